#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

// The preload thread's stack, from the boot option
// "preload-manager-thread-stack-size" (0 or less: the system's default size).
// Loading a scene on the thread needs 24 KB in the sanitizer build (20 KB
// overflows), so a smaller size is raised to this floor, with one warning that
// names the option and the size used.
constexpr int32_t kMinimumPreloadThreadStackSize = 64 * 1024;
int32_t PreloadThreadStackSize(int32_t requested);

// Runs load operations: the "VeltoPreload" thread performs them one at a time,
// the highest priority first (the first queued among equals); the main thread
// integrates the first started one within a per-frame budget and completes
// them in the order they were started. Each list holds one reference on each
// operation in it; the queue lock guards both and is never held while an
// operation runs.
class PreloadManager
{
public:
    enum StepFlags : uint32_t
    {
        kStepStopping = 0x1,  // start no thread; complete regardless of activation
        kStepFinishAll = 0x2, // complete regardless of activation
    };

    static constexpr size_t kThreadTempAllocatorSize = 0x40000;

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    void AddToQueue(PreloadManagerOperation* operation);
    // Once per frame on the main thread.
    void UpdatePreloading();
    // True when an operation completed.
    bool UpdatePreloadingSingleStep(uint32_t flags, int budgetMs);
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();
    // Completes started operations and releases never-started ones (their
    // cancellation callback only); the thread ends.
    void Stop();

    Thread& GetThread() { return m_Thread; }
    // The per-frame budget for the thread's priority.
    static int GetIntegrationBudgetMs(int threadPriority);

private:
    static void* ThreadEntry(void* manager);
    void ThreadLoop();
    void PerformNextOperation();
    void StartThreadIfNeeded();

    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    Semaphore m_IntegrationSemaphore;
    Mutex m_QueueLock;
    dynamic_array<PreloadManagerOperation*> m_Queued{kMemDynamicArray};
    dynamic_array<PreloadManagerOperation*> m_Started{kMemDynamicArray};
    bool m_Stopping = false;
    // From Run until the thread's loop has ended.
    std::atomic<bool> m_ThreadActive{false};
    void* m_ManagedDomain = nullptr;
};

// What the preload thread and the integration step ask of modules above this
// layer; every member may be null and is then skipped.
struct PreloadManagerServices
{
    // The managed domain the thread attaches to for its whole life, captured
    // on the main thread when the thread starts.
    void* (*captureManagedDomain)() = nullptr;
    void (*attachThreadToManagedDomain)(void* domain) = nullptr;
    void (*detachThreadFromManagedDomain)() = nullptr;
    // Around each of the attached thread's waits (for work, for the main
    // thread's integration): it touches no managed object meanwhile, so a
    // collection the main thread runs need not wait for it.
    void (*beginNativeWait)() = nullptr;
    void (*endNativeWait)() = nullptr;
    // The quality settings' asynchronous-upload time slice and buffer size,
    // handed to the graphics device before each integration step.
    void (*applyAsyncUploadSettings)() = nullptr;
};
// Installed by the bindings module's registration (Runtime/Export/ExportModule.h);
// the table must outlive its installation. Read on the preload thread.
VELTO_SEAM_SHARED(PreloadManagerServices, GetPreloadManagerServices, "")

// Created on first use.
PreloadManager& GetPreloadManager();
// At shut-down: stops and destroys the manager when it exists.
void CleanupPreloadManager();

// Creates, queues and answers an unload-unused-assets operation; the caller
// holds one reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool scanManagedHeap, bool keepRuntimeObjects);
