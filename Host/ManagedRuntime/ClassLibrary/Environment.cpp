#include "Host/ManagedRuntime/ClassLibrary/Environment.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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

namespace
{
// What a thread shares with its Thread object and with itself while it runs:
// counted, since either may end first.
struct ThreadRunState
{
    std::atomic<int32_t> references{1};
    std::atomic<bool> alive{false};
    std::mutex lock;
    std::condition_variable wake;
    bool interruptPending = false;
};

ThreadRunState* NewThreadRunState()
{
    return new (VELTO_MALLOC(kMemMono, sizeof(ThreadRunState))) ThreadRunState;
}

void RetainThreadRunState(ThreadRunState* state)
{
    state->references.fetch_add(1);
}

void ReleaseThreadRunState(ThreadRunState* state)
{
    if (state->references.fetch_sub(1) != 1)
        return;
    state->~ThreadRunState();
    VELTO_FREE(kMemMono, state);
}

thread_local ThreadRunState* t_RunState = nullptr;
} // namespace

struct Thread::NativeState
{
    // Guards `started` and `handle`.
    std::mutex stateLock;
    // Serialises joins and guards `joined`.
    std::mutex joinLock;
    pthread_t handle{};
    bool started = false;
    bool joined = false;
    ThreadRunState* run = nullptr;
};

namespace
{
// What a new thread takes with it: the delegate's and the argument's counted
// references, its run state and the system name. The thread owns it and
// never touches its Thread object, which may go while it runs.
struct ManagedThreadLaunch
{
    Object* start = nullptr;
    Object* argument = nullptr;
    bool parameterized = false;
    ThreadRunState* run = nullptr;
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
    d.Field("m_ParameterizedStart", &Thread::m_ParameterizedStart, kFieldPrivate);
    d.Field("m_Name", &Thread::m_Name, kFieldPrivate);
    d.NativeField("m_State", &Thread::m_State, kFieldPrivate);
    d.Method<static_cast<void (Thread::*)()>(&Thread::Start)>("Start");
    d.Method<static_cast<void (Thread::*)(Object*)>(&Thread::Start)>("Start").Params({"parameter"});
    d.Method<&Thread::Join>("Join");
    d.Method<&Thread::Interrupt>("Interrupt");
    d.Property<&Thread::GetIsAlive>("IsAlive");
    d.Property<&Thread::GetName, &Thread::SetName>("Name");
    d.Method<&Thread::Sleep>("Sleep", kMethodPublic | kMethodStatic).Params({"millisecondsTimeout"});
}
MANAGED_CLASS_DEFINE(Thread)

void ThreadInterruptedException::Describe(ClassBuilder<ThreadInterruptedException>& d)
{
    d.Name("System.Threading", "ThreadInterruptedException", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(ThreadInterruptedException)

core::string ThreadInterruptedException::GetDefaultMessage()
{
    return "Thread was interrupted from a waiting state.";
}

void RaiseThreadInterruptedException()
{
    Raise<ThreadInterruptedException>(nullptr);
}

bool TakeThreadInterrupt()
{
    ThreadRunState* state = t_RunState;
    if (state == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(state->lock);
    const bool pending = state->interruptPending;
    state->interruptPending = false;
    return pending;
}

Thread::Thread(ThreadStart* start)
{
    if (start == nullptr)
        RaiseArgumentNullException("start");
    m_Start = start;
    m_State = new (VELTO_MALLOC(kMemMono, sizeof(NativeState))) NativeState;
    m_State->run = NewThreadRunState();
}

Thread::Thread(ParameterizedThreadStart* start)
{
    if (start == nullptr)
        RaiseArgumentNullException("start");
    m_ParameterizedStart = start;
    m_State = new (VELTO_MALLOC(kMemMono, sizeof(NativeState))) NativeState;
    m_State->run = NewThreadRunState();
}

Thread::~Thread()
{
    if (m_State == nullptr)
        return;
    if (m_State->started && !m_State->joined)
        pthread_detach(m_State->handle);
    ReleaseThreadRunState(m_State->run);
    m_State->~NativeState();
    VELTO_FREE(kMemMono, m_State);
}

void Thread::Start()
{
    if (!m_Start)
        RaiseInvalidOperationException("The thread was created with a delegate that takes a parameter: start it with one.");
    StartWith(m_Start.Get(), nullptr);
}

void Thread::Start(Object* argument)
{
    if (!m_ParameterizedStart)
        RaiseInvalidOperationException("The thread was created with a delegate that does not take a parameter.");
    StartWith(m_ParameterizedStart.Get(), argument);
}

void Thread::StartWith(Object* start, Object* argument)
{
    Ref<Object> handed = start;
    Ref<Object> handedArgument = argument;
    ManagedThreadLaunch* launch = new (VELTO_MALLOC(kMemMono, sizeof(ManagedThreadLaunch))) ManagedThreadLaunch;
    launch->parameterized = static_cast<bool>(m_ParameterizedStart);
    launch->run = m_State->run;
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
            launch->argument = handedArgument.DetachObject();
            RetainThreadRunState(launch->run);
            launch->run->alive.store(true);
            result = pthread_create(&m_State->handle, nullptr, &Thread::Run, launch);
            m_State->started = result == 0;
            if (result != 0)
            {
                launch->run->alive.store(false);
                ReleaseThreadRunState(launch->run);
            }
        }
    }
    if (!alreadyStarted && result == 0)
        return;
    if (launch->start != nullptr)
        handed = Ref<Object>::Adopt(launch->start);
    if (launch->argument != nullptr)
        handedArgument = Ref<Object>::Adopt(launch->argument);
    FreeManagedThreadLaunch(launch);
    if (alreadyStarted)
        RaiseInvalidOperationException("Thread is running or terminated; it cannot restart.");
    RaiseOutOfMemoryException();
}

bool Thread::GetIsAlive() const
{
    return m_State->run->alive.load();
}

void Thread::Interrupt()
{
    ThreadRunState* state = m_State->run;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->interruptPending = true;
    }
    state->wake.notify_all();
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
    Object* startArgument = launch->argument;
    const bool parameterized = launch->parameterized;
    ThreadRunState* run = launch->run;
    FreeManagedThreadLaunch(launch);
    t_RunState = run;
    {
        ThreadAttachScope attach;
        Ref<Object> delegate = Ref<Object>::Adopt(start);
        Ref<Object> delegateArgument = startArgument != nullptr ? Ref<Object>::Adopt(startArgument) : Ref<Object>();
        try
        {
            if (parameterized)
                static_cast<ParameterizedThreadStart*>(delegate.Get())->Invoke(delegateArgument.Get());
            else
                static_cast<ThreadStart*>(delegate.Get())->Invoke();
        }
        catch (const ManagedException& e)
        {
            ReportUnhandledThreadException(e.GetException().Get());
        }
    }
    t_RunState = nullptr;
    run->alive.store(false);
    ReleaseThreadRunState(run);
    return nullptr;
}

void Thread::Sleep(int32_t millisecondsTimeout)
{
    if (millisecondsTimeout < -1)
        RaiseArgumentOutOfRangeException("millisecondsTimeout",
                                         "Number must be either non-negative and less than or equal to Int32.MaxValue or -1.");
    ThreadRunState* state = t_RunState;
    if (state == nullptr)
    {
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
        return;
    }
    bool interrupted = false;
    {
        NativeCodeScope native;
        std::unique_lock<std::mutex> guard(state->lock);
        const auto pending = [state] { return state->interruptPending; };
        if (millisecondsTimeout == -1)
            state->wake.wait(guard, pending);
        else if (millisecondsTimeout == 0)
        {
            guard.unlock();
            std::this_thread::yield();
            guard.lock();
        }
        else
            state->wake.wait_for(guard, std::chrono::milliseconds(millisecondsTimeout), pending);
        interrupted = state->interruptPending;
        state->interruptPending = false;
    }
    if (interrupted)
        RaiseThreadInterruptedException();
}
} // namespace managed
