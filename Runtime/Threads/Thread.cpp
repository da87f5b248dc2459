/*
 * Runs an entry function on a pthread and keeps the object's state in step with it. Run fills the
 * fields, marks the thread running and creates it; ThreadStart, on the new thread, publishes its
 * ids, applies name, processor and priority, sets up the allocator and registry entry, then calls
 * the entry. The running mark stays up after the entry returns, until WaitForExit joins the
 * thread, so a Thread can be run again only after that wait.
 */
#include "Runtime/Threads/Thread.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits.h>
#include <limits>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ThreadRegistry.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Linux schedules ordinary threads by their nice value; the levels map onto it
// from the most yielding (19) to the most demanding (-20). Level 2 is the
// system's normal 0.
constexpr int kNiceForPriority[] = {19, 10, 0, -5, -10, -20};

// 7 head bytes, the '~' and 7 tail bytes make 15, which with the terminator fills the 16 bytes
// Linux allows.
constexpr size_t kSystemNameBytes = 15;
constexpr size_t kSystemNameHeadBytes = 7;
constexpr size_t kSystemNameTailBytes = 7;

bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// ApplyPriority indexes kNiceForPriority with the stored level, so a value outside 0..5 would read
// past the table.
ThreadPriority ClampPriority(ThreadPriority priority)
{
    return static_cast<ThreadPriority>(std::clamp<int32_t>(priority, kLowestPriority, kRealtimePriority));
}
} // namespace

void MakeSystemThreadName(const char* name, char (&systemName)[16])
{
    if (!name)
        name = "";
    const size_t length = strlen(name);
    if (length <= kSystemNameBytes)
    {
        memcpy(systemName, name, length + 1);
        return;
    }
    // "BackgroundWorker12" (18 bytes) becomes "Backgro~orker12". The head shrinks and the tail
    // starts later when a cut lands inside a character, so the result can be shorter than 15 bytes
    // but not longer.
    size_t head = kSystemNameHeadBytes;
    while (head > 0 && IsUtf8Continuation(name[head]))
        --head;
    size_t tail = length - kSystemNameTailBytes;
    while (tail < length && IsUtf8Continuation(name[tail]))
        ++tail;
    memcpy(systemName, name, head);
    systemName[head] = '~';
    memcpy(systemName + head + 1, name + tail, length - tail);
    systemName[head + 1 + length - tail] = '\0';
}

Thread::Thread()
    : m_Name(kMemThread), m_TempAllocatorSize(kTempAllocatorSizeDefault), m_TempAllocatorName(kAllocatorNameTempThread),
      m_Priority(kNormalPriority)
{
}

Thread::~Thread()
{
    WaitForExit(true);
}

void Thread::SetName(const char* name)
{
    // The new thread and the registry's listeners read the text of m_Name while the thread runs,
    // so it must not be replaced under them.
    if (IsRunning())
    {
        ErrorString("Thread::SetName: a running thread keeps its name");
        return;
    }
    m_Name = name ? name : "";
}

void Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int processor)
{
    if (IsRunning())
    {
        ErrorString("Thread::Run: the thread is already running");
        return;
    }
    m_Entry = entry;
    m_UserData = userData;
    m_Processor = processor;
    m_QuitSignaled.store(false, std::memory_order_seq_cst);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
    {
        const long pageSize = sysconf(_SC_PAGESIZE);
        // Raised to the system minimum, then rounded up to whole pages: with 4096-byte pages and a
        // 16384-byte minimum, 20000 becomes 20480.
        size_t size = std::max<size_t>(stackSize, PTHREAD_STACK_MIN);
        size = (size + pageSize - 1) / pageSize * pageSize;
        pthread_attr_setstacksize(&attributes, size);
    }
    // Set before creation so that the entry function already finds IsRunning and IsCurrentThread
    // true; a failed start takes it back.
    m_Running.store(true, std::memory_order_release);
    const int result = pthread_create(&m_Handle, &attributes, &Thread::ThreadStart, this);
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        m_Running.store(false, std::memory_order_release);
        ErrorString(Format("Thread::Run: could not start thread '%s' (error %d)", m_Name.c_str(), result).c_str());
    }
}

void* Thread::ThreadStart(void* argument)
{
    Thread& thread = *static_cast<Thread*>(argument);
    // The thread stores its own id because m_Handle is written by the creating thread, perhaps
    // later than this. Until then GetThreadID gives kInvalidThreadId, even if Run has returned.
    thread.m_ThreadID.store(pthread_self(), std::memory_order_release);
    thread.m_KernelThreadID.store(static_cast<int32_t>(gettid()), std::memory_order_release);

    char systemName[16];
    MakeSystemThreadName(thread.m_Name.c_str(), systemName);
    if (systemName[0] != '\0')
        pthread_setname_np(pthread_self(), systemName);
    if (thread.m_Processor >= 0 && thread.m_Processor < CPU_SETSIZE)
    {
        // A hint: a processor the process may not use leaves the choice to the system.
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(thread.m_Processor, &set);
        pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
    }
    // A thread at the normal level keeps the scheduling it inherits.
    if (thread.GetPriority() != kNormalPriority)
        thread.ApplyPriority();

    // The allocator is there before the listeners and the entry function run on this thread, and
    // the end undoes the steps in reverse.
    GetMemoryManager().ThreadInitialize(thread.m_TempAllocatorSize, thread.m_TempAllocatorName);
    ThreadRegistry::ThreadStarted(thread);
    void* result = thread.m_Entry(thread.m_UserData);
    ThreadRegistry::ThreadEnded(thread);
    GetMemoryManager().ThreadCleanup();
    return result;
}

void Thread::SignalQuit()
{
    m_QuitSignaled.store(true, std::memory_order_seq_cst);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (!IsRunning())
        return;
    if (signalQuit)
        SignalQuit();
    if (pthread_equal(GetThreadID(), pthread_self()))
    {
        ErrorString(Format("Thread::WaitForExit: thread '%s' cannot wait for itself", m_Name.c_str()).c_str());
        return;
    }
    pthread_join(m_Handle, nullptr);
    // The ids are cleared after the join but before m_Running, so whoever sees the thread not
    // running also sees them gone. The zero keeps a later ApplyPriority away from an id the kernel
    // may have reused.
    m_KernelThreadID.store(0, std::memory_order_release);
    m_ThreadID.store(kInvalidThreadId, std::memory_order_release);
    m_Running.store(false, std::memory_order_release);
}

void Thread::SetPriority(ThreadPriority priority)
{
    m_Priority.store(ClampPriority(priority), std::memory_order_relaxed);
    if (IsRunning())
        ApplyPriority();
}

// On Linux, setpriority with a thread's kernel id changes that thread alone. While the id is 0 the
// level just stays stored, for ThreadStart to apply.
void Thread::ApplyPriority()
{
    const int32_t kernelThreadID = m_KernelThreadID.load(std::memory_order_acquire);
    if (kernelThreadID == 0)
        return;
    // Raising a thread above normal needs the privilege to; without it the
    // thread keeps the nice value it has.
    setpriority(PRIO_PROCESS, static_cast<id_t>(kernelThreadID), kNiceForPriority[GetPriority()]);
}

bool Thread::IsCurrentThread() const
{
    return IsRunning() && pthread_equal(GetThreadID(), pthread_self());
}

void Thread::Sleep(double seconds)
{
    // Written as a negation so that NaN, for which every ordered comparison is false, returns here
    // too.
    if (!(seconds > 0.0))
        return;
    const double whole = std::floor(seconds);
    timespec request;
    // Converting a double beyond time_t's range is undefined, so huge times are capped. In the
    // other branch 1.25 becomes 1 s and 250000000 ns.
    if (whole >= static_cast<double>(std::numeric_limits<time_t>::max()))
    {
        request.tv_sec = std::numeric_limits<time_t>::max();
        request.tv_nsec = 0;
    }
    else
    {
        request.tv_sec = static_cast<time_t>(whole);
        request.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    }
    timespec remaining;
    // A signal handler can cut nanosleep short; remaining then holds the time still to sleep.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}
