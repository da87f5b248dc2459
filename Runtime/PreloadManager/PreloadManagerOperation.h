#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/PreloadManager/AsyncOperation.h"
#include "Runtime/PreloadManager/SpscChunkedQueue.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct LoadProgress;

// An operation of the preload manager: Perform runs on the preload thread,
// the integration steps and completion on the main thread. State 0 queued or
// performing, 1 performed, 2 done; written after a barrier, read by the
// main thread before it integrates, so an operation completes at the
// earliest in the step after the one in which its Perform finished.
class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State : int32_t
    {
        kQueuedOrPerforming = 0,
        kPerformed = 1,
        kDone = 2,
    };

    explicit PreloadManagerOperation(MemLabelId label) : AsyncOperation(label) {}

    bool IsDone() const override { return GetState() == kDone; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() const override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    virtual void ReportTimings(float /*performMs*/, float /*finalStepMs*/, float /*timeSlicedMs*/, float /*totalMs*/) {}
    virtual void Perform() = 0;
    // True when nothing is left to integrate.
    virtual bool IntegrateTimeSliced(int /*budgetMs*/) { return true; }
    virtual void IntegrateMainThread() = 0;
    virtual bool MustCompleteNextFrame() { return false; }
    virtual bool CanPerformWhileIntegrating() { return true; }
    virtual core::string GetDebugName() { return core::string(); }

    State GetState() const { return static_cast<State>(m_State.load(std::memory_order_acquire)); }
    void SetState(State state) { m_State.store(state, std::memory_order_release); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

    uint64_t performStart = 0;
    uint64_t timeSlicedIntegration = 0;
    uint64_t performDuration = 0;

protected:
    std::atomic<int32_t> m_State{kQueuedOrPerforming};
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
};

// An object whose data waits for an asynchronous upload to the graphics
// device before it is integrated.
struct UploadWaitEntry
{
    const std::atomic<uint32_t>* uploadFence;
    uint32_t fence;
    InstanceID instanceID;
};

// Loads a list of objects on the preload thread and integrates them on the
// main thread within the frame's budget.
class LoadOperation : public PreloadManagerOperation
{
public:
    explicit LoadOperation(MemLabelId label);
    ~LoadOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override { FreeIntegrationQueues(); }

    dynamic_array<InstanceID>& GetInstanceIDsToLoad() { return m_InstanceIDs; }
    void SetKeepOrder(bool keepOrder) { m_KeepOrder = keepOrder; }
    bool HasIntegrationQueues() const { return m_AwakeQueue != nullptr; }

    // Called on the preload thread for each object right after it is read:
    // objects with a pending upload wait for it, clips, textures, audio clips
    // and meshes go to the awake queue at once, the rest wait for the end of
    // Perform.
    static void ClassifyLoadedObject(Object& object, void* operation);

protected:
    // Progress of a batch load (weight 0.9 into progressValue), each object
    // classified as it is read.
    void InitLoadProgress(LoadProgress& progress, float& progressValue, size_t total);
    // Every object now waiting in the activation queue, in awake-rank order.
    void CollectQueuedIntoAwakeQueue(uint32_t lockFlags = 0);
    void FreeIntegrationQueues();

    dynamic_array<InstanceID> m_InstanceIDs;
    bool m_KeepOrder = true;
    SpscChunkedQueue<InstanceID>* m_AwakeQueue = nullptr;
    SpscChunkedQueue<UploadWaitEntry>* m_UploadWaitQueue = nullptr;
};

// Closes unused files on the preload thread, then collects unused objects on
// the main thread. Nothing is loaded meanwhile: the preload thread waits until
// the main thread has run the final step.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    UnloadUnusedAssetsOperation(MemLabelId label, bool scanManagedHeap, bool keepRuntimeObjects)
        : PreloadManagerOperation(label), m_ScanManagedHeap(scanManagedHeap), m_KeepRuntimeObjects(keepRuntimeObjects)
    {
    }

    void Perform() override;
    void IntegrateMainThread() override;
    bool CanPerformWhileIntegrating() override { return false; }

    bool GetScanManagedHeap() const { return m_ScanManagedHeap; }
    bool GetKeepRuntimeObjects() const { return m_KeepRuntimeObjects; }

private:
    bool m_ScanManagedHeap;
    bool m_KeepRuntimeObjects;
};

// Rewrites a list of ids for loading: MonoScript objects first, then the
// rest, each group by file index and then path id, ascending (types and
// identifiers are read from the files, nothing is loaded). With scriptsOnly
// every id that is not a MonoScript is dropped.
void SortInstanceIDsForLoading(dynamic_array<InstanceID>& instanceIDs, bool scriptsOnly);

// The counter an object's pending upload to the graphics device moves past
// the value it holds now once the upload is done (`fence` gets that value);
// null when nothing is pending (only textures and meshes upload
// asynchronously). The texture module answers it from the upload manager.
using PendingAsyncUploadQuery = const std::atomic<uint32_t>* (*)(Object& object, uint32_t& fence);

// Null: nothing waits for an upload before it is integrated.
struct PendingAsyncUploadServices
{
    PendingAsyncUploadQuery pendingUpload = nullptr;
};
VELTO_SEAM_SHARED(PendingAsyncUploadServices, GetPendingAsyncUploadServices, "VeltoTexture")
