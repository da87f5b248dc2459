/*
 * Loads objects on the preload thread and hands their ids to the main thread through two queues,
 * one for objects waiting on an upload and one for those ready to integrate. Perform fills the
 * queues while reading and adds the remaining objects at the end; IntegrateTimeSliced drains them
 * within a time budget, uploads first, and the final step frees them. Also here are the sorting of
 * ids before a load and the two halves of unloading unused assets.
 */
#include "Runtime/PreloadManager/PreloadManagerOperation.h"

#include <algorithm>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/PreloadManager/UnusedAssetCollector.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Threads/Time.h"

namespace
{

// Derived types count too, and a name with no registered type is passed over.
bool IsIntegratedEarlyType(const Type* type)
{
    static const char* const kEarlyTypeNames[] = {"AnimationClip", "Texture", "AudioClip", "Mesh"};
    for (const char* name : kEarlyTypeNames)
    {
        const Type* early = FindTypeByName(name);
        if (early != nullptr && type->IsDerivedFrom(early))
            return true;
    }
    return false;
}

double LoadOperationElapsedMs(uint64_t start)
{
    return TicksToSeconds(static_cast<int64_t>(GetTimeStampTicks() - start)) * 1000.0;
}
} // namespace

LoadOperation::LoadOperation(MemLabelId label) : PreloadManagerOperation(label), m_InstanceIDs(label)
{
    m_AwakeQueue = new (VELTO_MALLOC_ALIGNED(kMemSerialization, sizeof(SpscChunkedQueue<InstanceID>), 64)) SpscChunkedQueue<InstanceID>();
    m_UploadWaitQueue =
        new (VELTO_MALLOC_ALIGNED(kMemSerialization, sizeof(SpscChunkedQueue<UploadWaitEntry>), 64)) SpscChunkedQueue<UploadWaitEntry>();
}

LoadOperation::~LoadOperation()
{
    FreeIntegrationQueues();
}

void LoadOperation::FreeIntegrationQueues()
{
    // Runs from the final step and again from the destructor, so each pointer is cleared once
    // freed. A null awake queue also tells IntegrateTimeSliced that nothing is left.
    if (m_AwakeQueue != nullptr)
    {
        m_AwakeQueue->~SpscChunkedQueue();
        VELTO_FREE(kMemSerialization, m_AwakeQueue);
        m_AwakeQueue = nullptr;
    }
    if (m_UploadWaitQueue != nullptr)
    {
        m_UploadWaitQueue->~SpscChunkedQueue();
        VELTO_FREE(kMemSerialization, m_UploadWaitQueue);
        m_UploadWaitQueue = nullptr;
    }
}

void LoadOperation::ClassifyLoadedObject(Object& object, void* userData)
{
    LoadOperation& operation = *static_cast<LoadOperation*>(userData);
    if (PendingAsyncUploadQuery query = GetPendingAsyncUploadServices().pendingUpload)
    {
        uint32_t fence = 0;
        if (const std::atomic<uint32_t>* word = query(object, fence))
        {
            // A fence of 0 is treated as no pending upload, and the object falls through to the
            // type check.
            if (fence != 0)
            {
                operation.m_UploadWaitQueue->Push(UploadWaitEntry{word, fence, object.GetInstanceID()});
                return;
            }
        }
    }
    // Other types are not lost: Perform picks them up through CollectQueuedIntoAwakeQueue after
    // the load.
    if (IsIntegratedEarlyType(object.GetType()))
        operation.m_AwakeQueue->Push(object.GetInstanceID());
}

void LoadOperation::CollectQueuedIntoAwakeQueue(uint32_t lockFlags)
{
    dynamic_array<InstanceID> queued(kMemTempAlloc);
    GetPersistentManager().CollectQueuedInstanceIDs(queued, lockFlags);
    for (InstanceID id : queued)
        m_AwakeQueue->Push(id);
}

void LoadOperation::InitLoadProgress(LoadProgress& progress, float& progressValue, size_t total)
{
    progress.output = &progressValue;
    progress.weight = 0.9f;
    progress.total = static_cast<float>(total);
    progress.callbacks.push_back(LoadProgress::Callback{&LoadOperation::ClassifyLoadedObject, this});
}

void LoadOperation::Perform()
{
    LoadProgress progress;
    float progressValue = 0.0f;
    InitLoadProgress(progress, progressValue, m_InstanceIDs.size());
    GetPersistentManager().LoadObjects(m_InstanceIDs.data(), m_InstanceIDs.size(), progress, !m_KeepOrder, kLockFlagNone);
    SetProgress(progressValue);
    // Must finish before Perform returns, because the operation is then marked performed and empty
    // queues are taken to mean that all is integrated.
    CollectQueuedIntoAwakeQueue();
    m_InstanceIDs.clear_dealloc();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int budgetMs)
{
    if (m_AwakeQueue == nullptr)
        return true;
    const uint64_t start = GetTimeStampTicks();
    PersistentManager& manager = GetPersistentManager();
    while (LoadOperationElapsedMs(start) < budgetMs)
    {
        const UploadWaitEntry* entry = m_UploadWaitQueue->Front();
        if (entry == nullptr)
            break;
        // The upload is pending while the counter still equals the stored fence: with fence 7, a
        // counter at 7 waits and one at 8 goes on. Returning here leaves the entry in front, so
        // later uploads and the whole awake queue wait behind it.
        if (entry->uploadFence->load(std::memory_order_acquire) == entry->fence || !manager.TryLockIntegration())
            return false;
        manager.IntegrateQueuedObject(entry->instanceID);
        // Popped only after integration, since entry points into the queue and an early return
        // must leave it there for the next step.
        m_UploadWaitQueue->Pop();
    }
    // Shares the start time with the loop above, so both together keep to one budget.
    while (LoadOperationElapsedMs(start) < budgetMs)
    {
        const InstanceID* id = m_AwakeQueue->Front();
        if (id == nullptr)
            break;
        if (!manager.TryLockIntegration())
            return false;
        manager.IntegrateQueuedObject(*id);
        m_AwakeQueue->Pop();
    }
    // Also true when the queues are empty for the moment while Perform is still loading, which is
    // why the caller checks the state as well.
    return m_UploadWaitQueue->IsEmpty() && m_AwakeQueue->IsEmpty();
}

void SortInstanceIDsForLoading(dynamic_array<InstanceID>& instanceIDs, bool scriptsOnly)
{
    dynamic_array<const Type*> types(kMemTempAlloc);
    dynamic_array<SerializedObjectIdentifier> identifiers(kMemTempAlloc);
    GetPersistentManager().GetSerializedTypes(instanceIDs.data(), instanceIDs.size(), types, identifiers);
    const Type* script = FindTypeByName("MonoScript");
    struct Entry
    {
        bool isScript;
        SerializedObjectIdentifier identifier;
        InstanceID instanceID;
    };
    dynamic_array<Entry> entries(kMemTempAlloc);
    entries.reserve(instanceIDs.size());
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        // An id whose type is unknown counts as no script: it sorts with the rest, or is dropped
        // with scriptsOnly.
        const bool isScript = script != nullptr && types[i] != nullptr && types[i]->IsDerivedFrom(script);
        if (isScript || !scriptsOnly)
            entries.push_back(Entry{isScript, identifiers[i], instanceIDs[i]});
    }
    // For example, script 9, texture 3 and script 1 (path ids in one file) become 1, 9, 3. Equal
    // entries, such as a repeated id, keep their order and are not merged.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.isScript != b.isScript)
            return a.isScript;
        return a.identifier < b.identifier;
    });
    instanceIDs.clear();
    for (const Entry& entry : entries)
        instanceIDs.push_back(entry.instanceID);
}

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadUnusedStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // Perform reports no progress, so it stays at 0 until this collection ends and then jumps to
    // 1.
    CollectUnusedObjects(m_ScanManagedHeap, m_KeepRuntimeObjects);
    SetProgress(1.0f);
}
