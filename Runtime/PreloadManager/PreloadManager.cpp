/*
 * Moves operations from a queued list to a started list on the preload thread and completes them
 * on the main thread. AddToQueue signals the work semaphore, and the first main-thread step that
 * finds something queued starts the thread. Each wake-up performs one operation and marks it
 * performed; the single step integrates the front started operation, runs its final step and
 * completion, and drops the list's reference. An operation that must not overlap integration holds
 * the thread on a second semaphore until its final step has run.
 */
#include "Runtime/PreloadManager/PreloadManager.h"

#include <atomic>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/ManagedTempMem/ManagedTempMemScope.h"
#include "Runtime/Threads/Time.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
PreloadManager* s_PreloadManager = nullptr;

// One of the preload thread's waits, declared to the managed runtime.
class NativeWait
{
public:
    NativeWait() : m_Hooks(GetPreloadManagerServices())
    {
        if (m_Hooks.beginNativeWait != nullptr)
            m_Hooks.beginNativeWait();
    }
    ~NativeWait()
    {
        if (m_Hooks.endNativeWait != nullptr)
            m_Hooks.endNativeWait();
    }
    NativeWait(const NativeWait&) = delete;
    NativeWait& operator=(const NativeWait&) = delete;

private:
    // Held by reference, so the end hook is looked up in the table when the wait ends, not when it
    // begins.
    const PreloadManagerServices& m_Hooks;
};

float PreloadTicksToMs(uint64_t ticks)
{
    return static_cast<float>(TicksToSeconds(static_cast<int64_t>(ticks)) * 1000.0);
}
} // namespace

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = new (VELTO_MALLOC_ALIGNED(kMemManager, sizeof(PreloadManager), alignof(PreloadManager))) PreloadManager();
    return *s_PreloadManager;
}

void CleanupPreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    // The pointer is cleared only after the destructor, so while Stop completes the started
    // operations GetPreloadManager still returns this manager instead of creating another.
    s_PreloadManager->~PreloadManager();
    VELTO_FREE(kMemManager, s_PreloadManager);
    s_PreloadManager = nullptr;
}

PreloadManager::PreloadManager()
{
    m_Thread.SetName("VeltoPreload");
    m_Thread.SetPriority(kBelowNormalPriority);
    m_Thread.SetTempAllocatorSize(kThreadTempAllocatorSize);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

// UpdatePreloading passes the thread's priority, so changing that priority also changes how long
// the main thread may integrate per frame. Any value other than 0, 2 or 4 gives 4 ms.
int PreloadManager::GetIntegrationBudgetMs(int threadPriority)
{
    switch (threadPriority)
    {
        case 0:
            return 2;
        case 2:
            return 10;
        case 4:
            return 50;
        default:
            return 4;
    }
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    CheckOrReturn(operation != nullptr, "PreloadManager::AddToQueue: no operation");
    {
        Mutex::AutoUnlock lock(m_QueueLock);
        // The list's own reference, taken before the thread can see the operation. It moves along
        // to the started list and is dropped by the single step, or by Stop if the operation never
        // started.
        operation->Retain();
        m_Queued.push_back(operation);
    }
    // One signal per operation, because the thread performs at most one per wake-up. The thread
    // may not be running yet; the semaphore keeps the count until it waits.
    m_WorkSemaphore.Signal();
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoUnlock lock(m_QueueLock);
    return !m_Queued.empty() || !m_Started.empty();
}

int32_t PreloadThreadStackSize(int32_t requested)
{
    // For example, 16384 is raised to 65536, while 0 or a negative value passes through unchanged
    // and selects the default size.
    if (requested <= 0 || requested >= kMinimumPreloadThreadStackSize)
        return requested;
    static std::atomic<bool> s_Warned{false};
    if (!s_Warned.exchange(true))
        WarningString(Format("%s %d is below the stack that loading needs; using %d bytes", BootConfigKeys::kPreloadManagerThreadStackSize,
                             requested, kMinimumPreloadThreadStackSize)
                          .c_str());
    return kMinimumPreloadThreadStackSize;
}

void PreloadManager::StartThreadIfNeeded()
{
    if (m_Thread.IsRunning() || m_Stopping)
        return;
    {
        Mutex::AutoUnlock lock(m_QueueLock);
        if (m_Queued.empty())
            return;
    }
    BootIntOption stackSize(GetBootConfigData(), BootConfigKeys::kPreloadManagerThreadStackSize, 0);
    const int32_t stack = PreloadThreadStackSize(stackSize.Get());
    const PreloadManagerServices& hooks = GetPreloadManagerServices();
    m_ManagedDomain = hooks.captureManagedDomain != nullptr ? hooks.captureManagedDomain() : nullptr;
    // Set before Run, so that Stop cannot take a thread that is still starting for one that has
    // ended.
    m_ThreadActive.store(true, std::memory_order_release);
    m_Thread.Run(&PreloadManager::ThreadEntry, this, stack > 0 ? static_cast<uint32_t>(stack) : 0, 1);
}

void* PreloadManager::ThreadEntry(void* manager)
{
    PreloadManager& self = *static_cast<PreloadManager*>(manager);
    self.ThreadLoop();
    self.m_ThreadActive.store(false, std::memory_order_release);
    return nullptr;
}

void PreloadManager::ThreadLoop()
{
    const PreloadManagerServices& hooks = GetPreloadManagerServices();
    const bool attached = m_ManagedDomain != nullptr && hooks.attachThreadToManagedDomain != nullptr;
    if (attached)
        hooks.attachThreadToManagedDomain(m_ManagedDomain);
    for (;;)
    {
        {
            NativeWait waiting;
            m_WorkSemaphore.WaitForSignal();
        }
        bool quit = false;
        {
            ManagedTempMemScope temporaryMemory;
            GetGlobalCallbacks().preloadThreadBackgroundWork.Invoke();
            // Checked after the wake-up because Stop signals quit first and the semaphore second.
            // Operations still queued then stay unperformed, and Stop cancels them.
            quit = m_Thread.IsQuitSignaled();
            if (!quit)
                PerformNextOperation();
        }
        if (quit)
            break;
    }
    if (attached && hooks.detachThreadFromManagedDomain != nullptr)
        hooks.detachThreadFromManagedDomain();
}

void PreloadManager::PerformNextOperation()
{
    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoUnlock lock(m_QueueLock);
        // The list's size stands for "none chosen yet", so the first entry is taken even when its
        // priority is negative. The strict comparison keeps the earlier of two equals: priorities
        // 0, 5, 5 choose index 1.
        size_t best = m_Queued.size();
        for (size_t i = 0; i < m_Queued.size(); ++i)
            if (best == m_Queued.size() || m_Queued[i]->GetPriority() > m_Queued[best]->GetPriority())
                best = i;
        if (best == m_Queued.size())
            return;
        operation = m_Queued[best];
        m_Queued.erase(m_Queued.begin() + best);
        // Both lists change under one lock, so IsLoadingOrQueued cannot miss an operation on its
        // way between them.
        m_Started.push_back(operation);
    }
    operation->performStart = GetTimeStampTicks();
    operation->Perform();
    operation->performDuration = GetTimeStampTicks() - operation->performStart;
    // Asked before the state is set: once the operation is marked performed, the main thread may
    // complete and release it, so the thread must not touch it afterwards.
    const bool overlap = operation->CanPerformWhileIntegrating();
    operation->SetState(PreloadManagerOperation::kPerformed);
    if (!overlap)
    {
        NativeWait waiting;
        m_IntegrationSemaphore.WaitForSignal();
    }
}

bool PreloadManager::UpdatePreloadingSingleStep(uint32_t flags, int budgetMs)
{
    if ((flags & kStepStopping) == 0)
        StartThreadIfNeeded();
    if (const auto apply = GetPreloadManagerServices().applyAsyncUploadSettings)
        apply();
    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoUnlock lock(m_QueueLock);
        if (m_Started.empty())
            return false;
        // Stays valid after the unlock, because the list's reference keeps it alive and entries
        // leave the started list only in this method.
        operation = m_Started[0];
    }
    // Read before the slice on purpose. If Perform ends during the slice, it may have queued
    // objects after the slice found nothing left; the earlier state puts completion off to the
    // next step, which sees them.
    const PreloadManagerOperation::State state = operation->GetState();
    const uint64_t sliceStart = GetTimeStampTicks();
    const bool integrated = operation->IntegrateTimeSliced(budgetMs);
    operation->timeSlicedIntegration += GetTimeStampTicks() - sliceStart;
    if (!integrated)
        return false;
    // An operation whose activation is held back stays at the front, so those started after it
    // wait too, unless a flag overrides the hold.
    if (state != PreloadManagerOperation::kPerformed ||
        ((flags & (kStepStopping | kStepFinishAll)) == 0 && !operation->GetAllowSceneActivation()))
        return false;
    {
        Mutex::AutoUnlock lock(m_QueueLock);
        // Taken off the list before the final step and the completion callbacks, so a nested step
        // made from them does not pick this operation again.
        m_Started.erase(m_Started.begin());
    }
    const uint64_t finalStart = GetTimeStampTicks();
    operation->IntegrateMainThread();
    const uint64_t finalEnd = GetTimeStampTicks();
    // Signalled only for operations the thread waits on; a surplus count would let a later wait
    // pass before its final step had run.
    if (!operation->CanPerformWhileIntegrating())
        m_IntegrationSemaphore.Signal();
    operation->ReportTimings(PreloadTicksToMs(operation->performDuration), PreloadTicksToMs(finalEnd - finalStart),
                             PreloadTicksToMs(operation->timeSlicedIntegration), PreloadTicksToMs(finalEnd - operation->performStart));
    // Set before completion, so the waiter and the managed event see IsDone return true.
    operation->SetState(PreloadManagerOperation::kDone);
    operation->InvokeCompletion();
    // May free the operation, so nothing may use it after this.
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoUnlock lock(m_QueueLock);
        for (PreloadManagerOperation* operation : m_Queued)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_Started)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        // Runs the loadingUpdate callbacks itself, so the budgeted path below is skipped for this
        // frame.
        WaitForAllAsyncOperationsToComplete();
        return;
    }
    const int budget = GetIntegrationBudgetMs(m_Thread.GetPriority());
    const uint64_t start = GetTimeStampTicks();
    for (;;)
    {
        // Elapsed time is cut to whole milliseconds: with a budget of 4 and 1.7 ms spent, 3 remain
        // for the next step.
        const int remaining = budget - static_cast<int>(PreloadTicksToMs(GetTimeStampTicks() - start));
        if (remaining <= 0 || !UpdatePreloadingSingleStep(0, remaining))
            break;
    }
    GetGlobalCallbacks().loadingUpdate.Invoke(false);
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    const ThreadPriority previous = m_Thread.GetPriority();
    m_Thread.SetPriority(kHighPriority);
    // Operations queued by completions during the wait are waited for as well, since the loop ends
    // only when both lists are empty.
    while (IsLoadingOrQueued())
    {
        UpdatePreloadingSingleStep(kStepFinishAll, 16);
        Thread::Sleep(0.010);
        Thread::Sleep(0.001);
        GetGlobalCallbacks().loadingUpdate.Invoke(IsLoadingOrQueued());
    }
    m_Thread.SetPriority(previous);
}

void PreloadManager::Stop()
{
    m_Stopping = true;
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();
    // Steps instead of joining at once: a thread held on the integration semaphore goes on only
    // when a step finishes its operation, so a plain join would wait forever.
    for (;;)
    {
        bool started = false;
        {
            Mutex::AutoUnlock lock(m_QueueLock);
            started = !m_Started.empty();
        }
        if (!m_ThreadActive.load(std::memory_order_acquire) && !started)
            break;
        if (!UpdatePreloadingSingleStep(kStepStopping, 0x7FFFFFFF))
            Thread::Sleep(0.010);
    }
    m_Thread.WaitForExit();
    dynamic_array<PreloadManagerOperation*> never(kMemTempAlloc);
    {
        Mutex::AutoUnlock lock(m_QueueLock);
        // The list's references pass to the copy, so the clean-up callbacks and releases below run
        // without the queue lock.
        never.assign(m_Queued.begin(), m_Queued.end());
        m_Queued.clear_dealloc();
        m_ManagedDomain = nullptr;
    }
    for (PreloadManagerOperation* operation : never)
    {
        operation->CancelCompletion();
        operation->Release();
    }
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool scanManagedHeap, bool keepRuntimeObjects)
{
    // The count starts at 1 for the caller and AddToQueue makes it 2, so completion cannot free
    // the operation while the caller still holds it.
    UnloadUnusedAssetsOperation* operation = NewAsyncOperation<UnloadUnusedAssetsOperation>(kMemDefault, scanManagedHeap, keepRuntimeObjects);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
