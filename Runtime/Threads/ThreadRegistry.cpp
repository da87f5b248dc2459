/*
 * Keeps a linked list of running threads and tells listeners of each new one. Thread::ThreadStart
 * links its object through ThreadStarted and unlinks it through ThreadEnded, both on the thread
 * itself. List and listeners share one recursive mutex, but the list lives outside the
 * ThreadRegistry object, so tracking goes on while no registry exists. The main thread is not in
 * the list and is reported separately.
 */
#include "Runtime/Threads/ThreadRegistry.h"

#include <atomic>
#include <new>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
const char kMainThreadName[] = "Main Thread";

struct RegistryState
{
    // Recursive: a listener may add or remove listeners.
    Mutex mutex;
    Thread* head = nullptr;
};

// Built on first use and never destroyed: threads may start and end during
// static initialisation and after static destruction began.
RegistryState& GetState()
{
    alignas(RegistryState) static unsigned char s_Storage[sizeof(RegistryState)];
    // The function-local static builds the state once even when several threads make the first
    // call; holding it by pointer means no destructor is run at exit.
    static RegistryState* s_State = new (s_Storage) RegistryState();
    return *s_State;
}

alignas(ThreadRegistry) unsigned char s_RegistryStorage[sizeof(ThreadRegistry)];
// Changed under the state's lock; read without it by GetThreadRegistry.
constinit std::atomic<ThreadRegistry*> s_Registry{nullptr};

// The name points into the Thread. For a listed thread it stays valid while the mutex is held,
// since the thread must pass ThreadEnded before its object can go.
ThreadDescription Describe(const Thread& thread)
{
    return ThreadDescription{thread.GetThreadID(), thread.GetName()};
}

ThreadDescription DescribeMainThread()
{
    return ThreadDescription{GetMainThreadID(), kMainThreadName};
}

// Before any module's own callbacks, so that their initialise callbacks find it.
constexpr int32_t kThreadRegistryInitOrder = -100;

// The initialise pass runs on the main thread: it is recorded as such before
// any module's callback may check for it.
void InitThreadRegistry(void*)
{
    SetCurrentThreadAsMainThread();
    CreateThreadRegistry();
}

void CleanupThreadRegistry(void*)
{
    DestroyThreadRegistry();
}

InitCleanupRegistration s_InitCleanupRecord;
InitCleanupAutoRegistration s_InitCleanup(s_InitCleanupRecord, InitThreadRegistry, CleanupThreadRegistry, kThreadRegistryInitOrder);
} // namespace

ThreadRegistry* GetThreadRegistry()
{
    return s_Registry.load(std::memory_order_acquire);
}

void CreateThreadRegistry()
{
    RegistryState& state = GetState();
    Mutex::AutoUnlock lock(state.mutex);
    if (s_Registry.load(std::memory_order_relaxed))
        return;
    // The release store pairs with the acquire in GetThreadRegistry, so a caller that sees the
    // pointer sees a fully built object.
    s_Registry.store(new (s_RegistryStorage) ThreadRegistry(), std::memory_order_release);
}

void DestroyThreadRegistry()
{
    RegistryState& state = GetState();
    Mutex::AutoUnlock lock(state.mutex);
    ThreadRegistry* registry = s_Registry.load(std::memory_order_relaxed);
    if (!registry)
        return;
    // New callers get null before the object is destroyed. Its storage is static, so
    // CreateThreadRegistry can later build another in the same place, without the old listeners.
    s_Registry.store(nullptr, std::memory_order_release);
    registry->~ThreadRegistry();
}

bool ThreadRegistry::AddThreadCreatedListener(ThreadCreatedCallback callback, void* userData)
{
    if (!callback)
        return false;
    RegistryState& state = GetState();
    Mutex::AutoUnlock lock(state.mutex);
    // Registration and the replay below happen under one hold of the mutex, so a thread starting
    // elsewhere is either already listed or reaches Invoke afterwards.
    if (!m_Listeners.Register(callback, userData))
        return false;
    callback(userData, DescribeMainThread());
    for (Thread* thread = state.head; thread; thread = thread->m_RegistryNext)
        callback(userData, Describe(*thread));
    return true;
}

void ThreadRegistry::RemoveThreadCreatedListener(ThreadCreatedCallback callback, void* userData)
{
    RegistryState& state = GetState();
    Mutex::AutoUnlock lock(state.mutex);
    m_Listeners.Unregister(callback, userData);
}

void ThreadRegistry::ForEachThread(void (*visit)(void* userData, const ThreadDescription& thread), void* userData) const
{
    RegistryState& state = GetState();
    Mutex::AutoUnlock lock(state.mutex);
    visit(userData, DescribeMainThread());
    for (Thread* thread = state.head; thread; thread = thread->m_RegistryNext)
        visit(userData, Describe(*thread));
}

// Links at the head, so walks meet the newest thread first. Listeners run with the mutex held: one
// that waits here for another engine thread to start or end would deadlock.
void ThreadRegistry::ThreadStarted(Thread& thread)
{
    RegistryState& state = GetState();
    Mutex::AutoUnlock lock(state.mutex);
    thread.m_RegistryPrevious = nullptr;
    thread.m_RegistryNext = state.head;
    if (state.head)
        state.head->m_RegistryPrevious = &thread;
    state.head = &thread;
    if (ThreadRegistry* registry = s_Registry.load(std::memory_order_relaxed))
        registry->m_Listeners.Invoke(Describe(thread));
}

// Runs before the join in WaitForExit can return, so a Thread is out of the list before its owner
// can destroy it.
void ThreadRegistry::ThreadEnded(Thread& thread)
{
    RegistryState& state = GetState();
    Mutex::AutoUnlock lock(state.mutex);
    if (thread.m_RegistryPrevious)
        thread.m_RegistryPrevious->m_RegistryNext = thread.m_RegistryNext;
    else
        state.head = thread.m_RegistryNext;
    if (thread.m_RegistryNext)
        thread.m_RegistryNext->m_RegistryPrevious = thread.m_RegistryPrevious;
    thread.m_RegistryPrevious = nullptr;
    thread.m_RegistryNext = nullptr;
}
