/*
 * Keeps, for up to kMaxSystems registered systems, a record of which transforms changed since each
 * system last asked. A system is one bit in 64-bit masks: each hierarchy slot holds an interested
 * mask and a changed mask, and the hierarchy holds a combined mask of pending bits. A hierarchy
 * with pending bits is put once into m_Queued. The query and job functions walk that queue through
 * ScanQueued, which hands out the matching slots and clears their bits, so a change is reported to
 * a system once. A system must register before its bit appears in the kind masks copied into the
 * hierarchies.
 */
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <algorithm>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Turns a single-bit kind into its place in m_KindMasks, for example 1 << 2 into 2. A value with
// no bit or several bits gives -1, which is no valid index, so callers that index directly must
// pass one of the single-kind constants.
int KindBitIndex(uint32_t kind)
{
    for (int bit = 0; bit < kTransformChangeKindCount; ++bit)
        if (kind == (1u << bit))
            return bit;
    return -1;
}

// What the listener jobs share, read only by them. The arrays belong to the scheduling function's
// frame, so that function has to wait for the jobs before it returns.
struct ListenerJobBatches
{
    TransformListenerJobCallback callback;
    void* userData;
    const TransformAccess* transforms;
    void* const* listeners;
    const KeyRange* ranges;
};

// Runs one batch: transforms and listeners are offset by the same begin, which keeps entry i of
// one matched to entry i of the other. A range of 5 to 9 passes four entries starting at the
// sixth.
void RunListenerJobBatch(void* userData, unsigned index)
{
    const ListenerJobBatches& batches = *static_cast<const ListenerJobBatches*>(userData);
    const KeyRange& range = batches.ranges[index];
    batches.callback(batches.userData, batches.transforms + range.begin, batches.listeners + range.begin, range.end - range.begin);
}

// Ranges of the changed transforms for the jobs: a hierarchy's transforms
// (adjacent, as the scan visits each hierarchy once) stay in one range.
size_t SplitChangedIntoBatches(const dynamic_array<TransformAccess>& transforms, dynamic_array<KeyRange>& ranges)
{
    // The hierarchy pointer serves as the key, so equal neighbouring keys mark transforms that
    // must not be divided between two jobs.
    dynamic_array<const void*> keys(kMemTempAlloc);
    keys.resize_uninitialized(transforms.size());
    for (size_t i = 0; i < transforms.size(); ++i)
        keys[i] = transforms[i].hierarchy;
    // Two batches per worker and two more; with 3 workers the limit is 8.
    size_t limit = static_cast<size_t>(GetJobWorkerThreadCount()) * 2 + 2;
    // One range per transform is the most a split can yield, so this size suffices whatever the
    // limit is.
    ranges.resize_uninitialized(transforms.size());
    return SplitSortedIntoBatches(keys.data(), keys.size(), limit, ranges.data());
}

// Whether the batches would all run on this thread one after the other: no
// job queue, or one without workers and with no work its jobs must wait
// behind. The callback then takes every changed transform as one batch (a
// hierarchy's transforms stay together in it), with no split and no jobs.
bool ChangeBatchesRunHere()
{
    const JobQueue* queue = GetJobQueue();
    return queue == nullptr || (queue->GetWorkerThreadCount() == 0 && queue->GetCurrentDependency().IsEmpty());
}

// The counterpart of ListenerJobBatches for callbacks that take no listeners, with the same
// lifetime rule.
struct ChangeJobBatches
{
    TransformChangeJobCallback callback;
    void* userData;
    const TransformAccess* transforms;
    const KeyRange* ranges;
};

void RunChangeJobBatch(void* userData, unsigned index)
{
    const ChangeJobBatches& batches = *static_cast<const ChangeJobBatches*>(userData);
    const KeyRange& range = batches.ranges[index];
    batches.callback(batches.userData, batches.transforms + range.begin, range.end - range.begin);
}
} // namespace

TransformChangeDispatch::TransformChangeDispatch() : m_Queued(kMemTransform) {}

// Built on the first call; the language guarantees a single construction even when first calls
// overlap.
TransformChangeDispatch& GetTransformChangeDispatch()
{
    static TransformChangeDispatch s_Dispatch;
    return s_Dispatch;
}

// Takes the lowest unused index as the handle and returns kInvalidTransformChangeSystem, after
// logging, when none is left. A null name is stored as an empty one.
TransformChangeSystemHandle TransformChangeDispatch::RegisterSystem(const char* name, uint32_t kindMask)
{
    for (int system = 0; system < kMaxSystems; ++system)
    {
        if (m_Systems[system].used)
            continue;
        m_Systems[system].used = true;
        m_Systems[system].name = name != nullptr ? name : "";
        m_Systems[system].kindMask = kindMask;
        // Adds the system's bit to the mask of each kind it asked for: system 3 with kind bits 0
        // and 2 adds 8 to m_KindMasks[0] and m_KindMasks[2]. Bits beyond the known kinds are
        // ignored here.
        for (int bit = 0; bit < kTransformChangeKindCount; ++bit)
            if (kindMask & (1u << bit))
                m_KindMasks[bit] |= 1ull << system;
        // Hierarchies hold copies of the kind masks, so those that already exist must be refreshed
        // or they would not know the new system.
        RefreshHierarchyMasks();
        return system;
    }
    ErrorString(Format("Only up to %d systems are supported in TransformChangeDispatch", kMaxSystems).c_str());
    return kInvalidTransformChangeSystem;
}

// Accepts null, out-of-range and unused handles without effect. On success the caller's handle is
// overwritten with the invalid value; other copies of it are not.
void TransformChangeDispatch::UnregisterSystem(TransformChangeSystemHandle* handle)
{
    if (handle == nullptr || *handle < 0 || *handle >= kMaxSystems || !m_Systems[*handle].used)
        return;
    int system = *handle;
    uint64_t keep = ~(1ull << system);
    m_Systems[system] = System();
    // The kind masks lose the bit before the loop below copies them into the hierarchies.
    for (uint64_t& mask : m_KindMasks)
        mask &= keep;
    {
        Mutex::AutoUnlock lock(m_HierarchiesMutex);
        for (ListNode<TransformHierarchy>& node : m_AllHierarchies)
        {
            TransformHierarchy& h = *node.GetData();
            // The slots are rewritten below, so jobs still working on this hierarchy must finish
            // first.
            SyncFence(h.fence);
            TransformHierarchyOps::RemoveListenerColumn(h, system);
            uint64_t combined = 0;
            // Goes through the whole capacity, not just the slots in use, so that no slot keeps a
            // bit that would pass to the next system given this index.
            for (uint32_t i = 0; i < h.capacity; ++i)
            {
                h.systemInterested[i] &= keep;
                h.systemChanged[i] &= keep;
                combined |= h.systemChanged[i];
            }
            // This may become 0 while the hierarchy is still queued; the next scan then drops it
            // from the queue.
            h.combinedSystemChanged = combined;
            CopyMasksInto(h);
        }
    }
    *handle = kInvalidTransformChangeSystem;
}

// The pointer refers to the stored name, so it must not be kept past the system's unregistering.
const char* TransformChangeDispatch::GetSystemName(TransformChangeSystemHandle system) const
{
    if (system < 0 || system >= kMaxSystems || !m_Systems[system].used)
        return nullptr;
    return m_Systems[system].name.c_str();
}

// Joins the systems registered for at least one of the given kinds. If systems 0 and 3 want one
// kind and 3 and 5 another, asking for both gives bits 0, 3 and 5, which is 41.
uint64_t TransformChangeDispatch::GetInterestMask(uint32_t kindMask) const
{
    uint64_t mask = 0;
    for (int bit = 0; bit < kTransformChangeKindCount; ++bit)
        if (kindMask & (1u << bit))
            mask |= m_KindMasks[bit];
    return mask;
}

// Has to run again for a hierarchy whenever m_KindMasks changes. The interest-gained mask is not
// copied, because SetSystemInterested reads it from m_KindMasks itself.
void TransformChangeDispatch::CopyMasksInto(TransformHierarchy& h) const
{
    h.systemMaskAny = m_KindMasks[KindBitIndex(kTransformChangeAnyKind)];
    h.systemMaskPosition = m_KindMasks[KindBitIndex(kTransformChangePosition)];
    h.systemMaskRotation = m_KindMasks[KindBitIndex(kTransformChangeRotation)];
    h.systemMaskScale = m_KindMasks[KindBitIndex(kTransformChangeScale)];
}

void TransformChangeDispatch::RefreshHierarchyMasks()
{
    Mutex::AutoUnlock lock(m_HierarchiesMutex);
    for (ListNode<TransformHierarchy>& node : m_AllHierarchies)
        CopyMasksInto(*node.GetData());
}

// Gives a new hierarchy the current masks and links it into the list that later registrations
// refresh.
void TransformChangeDispatch::AddHierarchy(TransformHierarchy& hierarchy)
{
    CopyMasksInto(hierarchy);
    Mutex::AutoUnlock lock(m_HierarchiesMutex);
    m_AllHierarchies.push_back(hierarchy.allNode);
}

// Must run before the hierarchy is freed, since both the list and m_Queued refer to it by address.
void TransformChangeDispatch::RemoveHierarchy(TransformHierarchy& hierarchy)
{
    {
        Mutex::AutoUnlock lock(m_HierarchiesMutex);
        hierarchy.allNode.RemoveFromList();
    }
    // The flag spares the linear search for a hierarchy that is not queued. Erasing keeps the
    // order of the others.
    if (hierarchy.queued)
    {
        auto it = std::find(m_Queued.begin(), m_Queued.end(), &hierarchy);
        if (it != m_Queued.end())
            m_Queued.erase(it);
        hierarchy.queued = false;
    }
}

// Dropping the interest also discards the slot's pending change and its listener for this system.
// An invalid access or an index out of range does nothing.
void TransformChangeDispatch::SetSystemInterested(TransformAccess access, TransformChangeSystemHandle system, bool interested)
{
    if (!access.IsValid() || system < 0 || system >= kMaxSystems)
        return;
    TransformHierarchy& h = *access.hierarchy;
    uint64_t bit = 1ull << system;
    bool was = (h.systemInterested[access.index] & bit) != 0;
    if (interested)
    {
        h.systemInterested[access.index] |= bit;
        // Only a real switch from off to on counts as gained, and only for systems registered for
        // that kind; repeating the call with true reports nothing new.
        if (!was && (m_KindMasks[KindBitIndex(kTransformChangeInterestGained)] & bit))
        {
            h.systemChanged[access.index] |= bit;
            h.combinedSystemChanged |= bit;
            QueueChangedHierarchy(h);
        }
    }
    else
    {
        h.systemInterested[access.index] &= ~bit;
        // combinedSystemChanged keeps the bit, as other slots may still need it. It can therefore
        // hold more than the slots do, and the next scan for this system works it out afresh.
        h.systemChanged[access.index] &= ~bit;
        TransformHierarchyOps::SetListener(h, access.index, system, nullptr);
    }
}

void TransformChangeDispatch::SetSystemListener(TransformAccess access, TransformChangeSystemHandle system, void* listener)
{
    if (!access.IsValid() || system < 0 || system >= kMaxSystems)
        return;
    // The first listener stays: a later call with another one leaves it in place until
    // SetSystemInterested with false clears it.
    if (TransformHierarchyOps::GetListener(*access.hierarchy, access.index, system) == nullptr)
        TransformHierarchyOps::SetListener(*access.hierarchy, access.index, system, listener);
    // Comes after the listener is stored, because gaining interest can mark the slot as changed
    // and queue it.
    SetSystemInterested(access, system, true);
}

void* TransformChangeDispatch::GetSystemListener(TransformAccess access, TransformChangeSystemHandle system) const
{
    if (!access.IsValid() || system < 0 || system >= kMaxSystems)
        return nullptr;
    return TransformHierarchyOps::GetListener(*access.hierarchy, access.index, system);
}

bool TransformChangeDispatch::IsSystemInterested(TransformAccess access, TransformChangeSystemHandle system) const
{
    if (!access.IsValid() || system < 0 || system >= kMaxSystems)
        return false;
    return (access.hierarchy->systemInterested[access.index] & (1ull << system)) != 0;
}

// The changed bits must be in combinedSystemChanged before this call, or it returns without
// queuing. The queued flag keeps a hierarchy from entering m_Queued twice.
void TransformChangeDispatch::QueueChangedHierarchy(TransformHierarchy& hierarchy)
{
    if (hierarchy.queued || hierarchy.combinedSystemChanged == 0)
        return;
    hierarchy.queued = true;
    m_Queued.push_back(&hierarchy);
}

// Does not wait for the fence, and does nothing for a transform that has no hierarchy yet.
void TransformChangeDispatch::QueueHierarchy(Transform& transform)
{
    TransformAccess access = transform.GetTransformAccessNoSync();
    if (access.IsValid())
        QueueChangedHierarchy(*access.hierarchy);
}

// Visits (hierarchy, slot, bits) of every queued transform changed for the
// mask, clearing those bits; hierarchies left without changes leave the queue.
template <class Visit> void TransformChangeDispatch::ScanQueued(uint64_t systemMask, Visit visit)
{
    // Hierarchies are blocks of their own: the record of one a few places
    // ahead and the changed masks and first listener column of a nearer one
    // are fetched early.
    constexpr size_t kRecordAhead = 16;
    // Reading the mask and listener addresses needs the record itself, so its distance is shorter:
    // a record fetched at step 0 for place 16 has eight steps to arrive before step 8 reads it.
    constexpr size_t kMasksAhead = 8;
    size_t kept = 0;
    // The count is fixed here and the queue is compacted in place, so visit must not queue or
    // remove hierarchies; an entry added meanwhile would be cut off by the final resize.
    const size_t queued = m_Queued.size();
    for (size_t q = 0; q < queued; ++q)
    {
        if (q + kRecordAhead < queued)
            __builtin_prefetch(m_Queued[q + kRecordAhead]);
        if (q + kMasksAhead < queued)
        {
            __builtin_prefetch(m_Queued[q + kMasksAhead]->systemChanged);
            __builtin_prefetch(m_Queued[q + kMasksAhead]->inlineListeners);
        }
        TransformHierarchy& h = *m_Queued[q];
        if (h.combinedSystemChanged & systemMask)
        {
            // Waits only for hierarchies with a change for this mask, before their slots are read.
            if (!h.fence.IsEmpty())
                SyncFence(h.fence);
            uint64_t combined = 0;
            // A hierarchy of the root alone (the common case for scene
            // objects) has nothing after slot 0 on the chain.
            if (h.transformCount == 1)
            {
                // With changed bits 0110 and a mask of 0010, visit receives 0010 and 0100 stays
                // for the other system.
                const uint64_t bits = h.systemChanged[0] & systemMask;
                if (bits != 0)
                {
                    h.systemChanged[0] &= ~systemMask;
                    visit(h, 0, bits);
                }
                combined = h.systemChanged[0];
            }
            else
            {
                // Follows the chain from slot 0 until a negative index; the count test keeps an
                // empty hierarchy from reading slot 0.
                for (int32_t i = 0; i >= 0 && h.transformCount != 0; i = h.nextIndices[i])
                {
                    const uint64_t bits = h.systemChanged[i] & systemMask;
                    if (bits != 0)
                    {
                        h.systemChanged[i] &= ~systemMask;
                        visit(h, i, bits);
                    }
                    // Gathers what is left in every slot, changed for this mask or not, so that
                    // other systems' bits keep the hierarchy queued.
                    combined |= h.systemChanged[i];
                }
            }
            h.combinedSystemChanged = combined;
        }
        // Moves the entries that stay to the front: from A, B, C with B drained, A and C remain
        // and kept is 2.
        if (h.combinedSystemChanged != 0)
            m_Queued[kept++] = &h;
        else
            h.queued = false;
    }
    m_Queued.resize_uninitialized(kept);
}

// Appends to out and returns only the number added: with 3 entries before and 2 changes found, out
// holds 5 and the result is 2. Other systems' pending bits are untouched.
size_t TransformChangeDispatch::GetChangedTransforms(TransformChangeSystemHandle system, dynamic_array<TransformAccess>& out)
{
    if (system < 0 || system >= kMaxSystems)
        return 0;
    size_t before = out.size();
    ScanQueued(1ull << system, [&out](TransformHierarchy& h, int32_t i, uint64_t) { out.push_back(TransformAccess{&h, i}); });
    return out.size() - before;
}

// Adds one listener for each transform, null where there is none, so the output arrays grow in
// step. The masks are optional.
size_t TransformChangeDispatch::GetChangedListeners(uint64_t systemMask, TransformChangeSystemHandle listenerSystem,
                                                    dynamic_array<TransformAccess>& out, dynamic_array<void*>& outListeners,
                                                    dynamic_array<uint64_t>* outMasks)
{
    const size_t before = out.size();
    const TransformHierarchy* columnOf = nullptr;
    void* const* column = nullptr;
    ScanQueued(systemMask,
               [&](TransformHierarchy& h, int32_t i, uint64_t bits)
               {
                   // The scan finishes one hierarchy before the next, so the column is looked up
                   // once per hierarchy rather than once per transform.
                   if (&h != columnOf)
                   {
                       columnOf = &h;
                       column = listenerSystem >= 0 && listenerSystem < kMaxSystems
                                    ? TransformHierarchyOps::FindListenerColumn(h, listenerSystem)
                                    : nullptr;
                   }
                   out.push_back(TransformAccess{&h, i});
                   outListeners.push_back(column != nullptr ? column[i] : nullptr);
                   if (outMasks != nullptr)
                       outMasks->push_back(bits);
               });
    return out.size() - before;
}

// Each mask holds just those bits of systemMask that were pending on the transform, so one scan
// can serve several systems.
size_t TransformChangeDispatch::GetChangedTransformsAndMasks(uint64_t systemMask, dynamic_array<TransformAccess>& out,
                                                             dynamic_array<uint64_t>& outMasks)
{
    size_t before = out.size();
    ScanQueued(systemMask,
               [&](TransformHierarchy& h, int32_t i, uint64_t bits)
               {
                   out.push_back(TransformAccess{&h, i});
                   outMasks.push_back(bits);
               });
    return out.size() - before;
}

// Asking consumes the changes: the scan clears the bits of systemMask, so a query for the same
// systems right after finds nothing until something changes again.
bool TransformChangeDispatch::HasChanges(uint64_t systemMask)
{
    bool any = false;
    ScanQueued(systemMask, [&any](TransformHierarchy&, int32_t, uint64_t) { any = true; });
    return any;
}

void TransformChangeDispatch::ProcessChangesInJobs(uint64_t systemMask, TransformChangeJobCallback callback, void* userData)
{
    // Returns before the scan, so without a callback the changes stay pending.
    if (callback == nullptr)
        return;
    dynamic_array<TransformAccess> transforms(kMemTempAlloc);
    // The bits are already cleared when the callback runs, so it must handle each transform it is
    // given; a skipped one is not offered again.
    ScanQueued(systemMask, [&transforms](TransformHierarchy& h, int32_t i, uint64_t) { transforms.push_back(TransformAccess{&h, i}); });
    if (transforms.empty())
        return;
    if (ChangeBatchesRunHere())
    {
        callback(userData, transforms.data(), transforms.size());
        return;
    }

    dynamic_array<KeyRange> ranges(kMemTempAlloc);
    size_t rangeCount = SplitChangedIntoBatches(transforms, ranges);

    ChangeJobBatches batches{callback, userData, transforms.data(), ranges.data()};
    JobFence fence;
    ScheduleJobForEach(fence, &RunChangeJobBatch, &batches, static_cast<int>(rangeCount), nullptr);
    // The jobs read transforms, ranges and batches, which live in this frame, so the wait cannot
    // be left to the caller.
    SyncFence(fence);
}

// Works as ProcessChangesInJobs does, and also passes the listeners that listenerSystem stored.
// The callback can meet null entries, for transforms without such a listener.
void TransformChangeDispatch::ProcessListenerChangesInJobs(uint64_t systemMask, TransformChangeSystemHandle listenerSystem,
                                                           TransformListenerJobCallback callback, void* userData)
{
    if (callback == nullptr)
        return;
    dynamic_array<TransformAccess> transforms(kMemTempAlloc);
    dynamic_array<void*> listeners(kMemTempAlloc);
    // Room up front for one change a queued hierarchy, the usual count.
    transforms.reserve(m_Queued.size());
    listeners.reserve(m_Queued.size());
    const TransformHierarchy* columnOf = nullptr;
    void* const* column = nullptr;
    ScanQueued(systemMask,
               [&](TransformHierarchy& h, int32_t i, uint64_t)
               {
                   if (&h != columnOf)
                   {
                       columnOf = &h;
                       // The inline column is compared first, which saves the lookup when it
                       // belongs to this system.
                       column = h.inlineListenerSystem == listenerSystem ? h.inlineListeners
                                                                          : TransformHierarchyOps::FindListenerColumn(h, listenerSystem);
                   }
                   transforms.push_back(TransformAccess{&h, i});
                   listeners.push_back(column != nullptr ? column[i] : nullptr);
               });
    if (transforms.empty())
        return;
    // The callback gets the full arrays in one call on this thread, so it must not rely on a
    // particular batch size.
    if (ChangeBatchesRunHere())
    {
        callback(userData, transforms.data(), listeners.data(), transforms.size());
        return;
    }

    dynamic_array<KeyRange> ranges(kMemTempAlloc);
    size_t rangeCount = SplitChangedIntoBatches(transforms, ranges);
    ListenerJobBatches batches{callback, userData, transforms.data(), listeners.data(), ranges.data()};
    JobFence fence;
    ScheduleJobForEach(fence, &RunListenerJobBatch, &batches, static_cast<int>(rangeCount), nullptr);
    SyncFence(fence);
}
