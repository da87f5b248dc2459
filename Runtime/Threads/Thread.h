#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/CoreString.h"

// Scheduling priority of an engine thread, 0 (lowest) to 5 (highest).
enum ThreadPriority : int32_t
{
    kLowestPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kAboveNormalPriority = 3,
    kHighPriority = 4,
    kRealtimePriority = 5,
};

// An engine thread: a name, a priority, the size of the thread's own "TempAlloc"
// allocator and a quit flag that the thread's loop reads. The thread gives
// itself that allocator before the entry function runs and tidies it after,
// and is listed in the thread registry while it runs.
//
// Name, allocator size and allocator name are set before Run. Run,
// WaitForExit and the destructor belong to the thread that owns the object;
// SignalQuit, IsQuitSignaled and SetPriority may be called from any thread.
class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    // No name, priority 2 (normal), a 64 KB temporary allocator.
    Thread();
    // Waits for a running thread to end, raising its quit flag first.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread on entry(userData) and marks it running. Stack size 0
    // takes the system default; a processor of -1 lets the system choose,
    // another value asks to keep the thread on that processor when allowed.
    // A thread that is already running is left alone (logged as an error).
    void Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int processor = -1);
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }

    // Raises the quit flag (a full barrier: what was written before is seen
    // by a thread that reads the flag raised).
    void SignalQuit();
    bool IsQuitSignaled() const { return m_QuitSignaled.load(std::memory_order_seq_cst); }
    // Raises the quit flag when asked, then waits for the thread to end and
    // marks it not running. Returns at once when it is not running.
    void WaitForExit(bool signalQuit = false);

    // Stored, and applied to the system thread while it runs (levels outside
    // 0..5 are clamped).
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority.load(std::memory_order_relaxed); }

    // The engine name, kept whole; the system gets at most 15 bytes of it.
    void SetName(const char* name);
    const char* GetName() const { return m_Name.c_str(); }

    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }
    // Display name of the thread's temporary allocator ("ALLOC_TEMP_THREAD";
    // the job system names its workers'). The text must outlive the thread.
    void SetTempAllocatorName(const char* name) { m_TempAllocatorName = name; }
    const char* GetTempAllocatorName() const { return m_TempAllocatorName; }

    // The running thread's id, kInvalidThreadId before Run.
    ThreadId GetThreadID() const { return m_ThreadID.load(std::memory_order_acquire); }
    bool IsCurrentThread() const;

    // Suspends the calling thread.
    static void Sleep(double seconds);

private:
    friend class ThreadRegistry;

    static void* ThreadStart(void* thread);
    void ApplyPriority();

    core::string m_Name;
    size_t m_TempAllocatorSize;
    const char* m_TempAllocatorName;
    std::atomic<ThreadPriority> m_Priority;
    std::atomic<bool> m_QuitSignaled{false};
    std::atomic<bool> m_Running{false};
    std::atomic<ThreadId> m_ThreadID{kInvalidThreadId};
    // The kernel's id of the running thread (0 when unknown), for priorities.
    std::atomic<int32_t> m_KernelThreadID{0};
    pthread_t m_Handle{};
    EntryFunction m_Entry = nullptr;
    void* m_UserData = nullptr;
    int m_Processor = -1;
    // Links of the thread registry's list, guarded by its lock.
    Thread* m_RegistryPrevious = nullptr;
    Thread* m_RegistryNext = nullptr;
};

// The name the system gets for an engine thread name: the name itself when it
// fits in 15 bytes, else its first and last bytes around a '~' (cut at UTF-8
// character boundaries) so that numbered names stay apart.
void MakeSystemThreadName(const char* name, char (&systemName)[16]);
