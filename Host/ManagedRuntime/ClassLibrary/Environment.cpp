#include "Host/ManagedRuntime/ClassLibrary/Environment.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

#include "Host/ManagedRuntime/ClassLibrary/AppDomain.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/StringFormat.h"

namespace managed
{
void Environment::Describe(ClassBuilder<Environment>& d)
{
    d.Name("System", "Environment", kCorlibFileName).Flags(kTypeAbstract | kTypeSealed);
    d.Property<&Environment::GetNewLine>("NewLine");
    d.Property<&Environment::GetCurrentManagedThreadId>("CurrentManagedThreadId");
}
MANAGED_CLASS_DEFINE(Environment)

Ref<String> Environment::GetNewLine()
{
    return String::Create("\n");
}

int32_t Environment::GetCurrentManagedThreadId()
{
    static std::atomic<int32_t> s_LastId{0};
    static thread_local int32_t t_Id = 0;
    if (t_Id == 0)
        t_Id = s_LastId.fetch_add(1) + 1;
    return t_Id;
}

struct Thread::NativeState
{
    // Guards `started` and `handle`.
    std::mutex stateLock;
    // Serialises joins and guards `joined`.
    std::mutex joinLock;
    pthread_t handle{};
    bool started = false;
    bool joined = false;
};

namespace
{
// What a new thread takes with it: the delegate's counted reference and the
// system name. The thread owns it and never touches its Thread object, which
// may go while it runs.
struct ManagedThreadLaunch
{
    Object* start = nullptr;
    char systemName[16] = {};
};

void FreeManagedThreadLaunch(ManagedThreadLaunch* launch)
{
    launch->~ManagedThreadLaunch();
    VELTO_FREE(kMemMono, launch);
}

void ReportUnhandledThreadException(Exception* exception)
{
    try
    {
        if (AppDomain::GetCurrentDomain()->RaiseUnhandledException(exception, false))
            return;
    }
    catch (const ManagedException&)
    {
        ErrorString("An unhandled-exception handler of a managed thread raised an exception.");
        return;
    }
    ErrorString(Format("A managed thread ended with an unhandled exception: %s: %s", exception->GetClass()->GetFullName().c_str(),
                       String::ToUTF8(exception->GetMessage().Get()).c_str())
                    .c_str());
}
} // namespace

void Thread::Describe(ClassBuilder<Thread>& d)
{
    d.Name("System.Threading", "Thread", kCorlibFileName).Flags(kTypeSealed);
    d.Field("m_Start", &Thread::m_Start, kFieldPrivate);
    d.Field("m_Name", &Thread::m_Name, kFieldPrivate);
    d.NativeField("m_State", &Thread::m_State, kFieldPrivate);
    d.Method<&Thread::Start>("Start");
    d.Method<&Thread::Join>("Join");
    d.Property<&Thread::GetName, &Thread::SetName>("Name");
    d.Method<&Thread::Sleep>("Sleep", kMethodPublic | kMethodStatic).Params({"millisecondsTimeout"});
}
MANAGED_CLASS_DEFINE(Thread)

Thread::Thread(ThreadStart* start)
{
    if (start == nullptr)
        RaiseArgumentNullException("start");
    m_Start = start;
    m_State = new (VELTO_MALLOC(kMemMono, sizeof(NativeState))) NativeState;
}

Thread::~Thread()
{
    if (m_State == nullptr)
        return;
    if (m_State->started && !m_State->joined)
        pthread_detach(m_State->handle);
    m_State->~NativeState();
    VELTO_FREE(kMemMono, m_State);
}

void Thread::Start()
{
    Ref<ThreadStart> handed = m_Start;
    ManagedThreadLaunch* launch = new (VELTO_MALLOC(kMemMono, sizeof(ManagedThreadLaunch))) ManagedThreadLaunch;
    if (m_Name)
        MakeSystemThreadName(String::ToUTF8(m_Name.Get()).c_str(), launch->systemName);
    bool alreadyStarted = false;
    int result = 0;
    {
        // No managed object is touched while the lock is held.
        std::lock_guard<std::mutex> guard(m_State->stateLock);
        alreadyStarted = m_State->started;
        if (!alreadyStarted)
        {
            launch->start = handed.DetachObject();
            result = pthread_create(&m_State->handle, nullptr, &Thread::Run, launch);
            m_State->started = result == 0;
        }
    }
    if (!alreadyStarted && result == 0)
        return;
    if (launch->start != nullptr)
        handed = Ref<ThreadStart>::Adopt(static_cast<ThreadStart*>(launch->start));
    FreeManagedThreadLaunch(launch);
    if (alreadyStarted)
        RaiseInvalidOperationException("Thread is running or terminated; it cannot restart.");
    RaiseOutOfMemoryException();
}

void Thread::Join()
{
    bool started = false;
    pthread_t handle{};
    {
        std::lock_guard<std::mutex> guard(m_State->stateLock);
        started = m_State->started;
        handle = m_State->handle;
    }
    if (!started)
        RaiseInvalidOperationException("Thread has not been started.");
    if (pthread_equal(handle, pthread_self()))
        RaiseInvalidOperationException("A thread cannot join itself.");
    NativeCodeScope native;
    std::lock_guard<std::mutex> guard(m_State->joinLock);
    if (!m_State->joined)
    {
        pthread_join(handle, nullptr);
        m_State->joined = true;
    }
}

void* Thread::Run(void* argument)
{
    ManagedThreadLaunch* launch = static_cast<ManagedThreadLaunch*>(argument);
    if (launch->systemName[0] != '\0')
        pthread_setname_np(pthread_self(), launch->systemName);
    Object* start = launch->start;
    FreeManagedThreadLaunch(launch);
    ThreadAttachScope attach;
    Ref<ThreadStart> delegate = Ref<ThreadStart>::Adopt(static_cast<ThreadStart*>(start));
    try
    {
        delegate->Invoke();
    }
    catch (const ManagedException& e)
    {
        ReportUnhandledThreadException(e.GetException().Get());
    }
    return nullptr;
}

void Thread::Sleep(int32_t millisecondsTimeout)
{
    if (millisecondsTimeout < -1)
        RaiseArgumentOutOfRangeException("millisecondsTimeout",
                                         "Number must be either non-negative and less than or equal to Int32.MaxValue or -1.");
    NativeCodeScope native;
    if (millisecondsTimeout == 0)
    {
        std::this_thread::yield();
        return;
    }
    if (millisecondsTimeout == -1)
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    std::this_thread::sleep_for(std::chrono::milliseconds(millisecondsTimeout));
}
} // namespace managed
