/*
 * Brings the world matrix, transform type and bounds of skinned renderers up to date in passes. A
 * pass begins by preparing dirty renderers and allocating a context; the change jobs then compute
 * the renderers that have a record and defer the others; the end step works through the deferred
 * list and whatever is left in the manager's update-this-frame set. Each path copies the old world
 * matrix before overwriting it and hands the copy to CommitTransformUpdate, which makes it the
 * previous matrix at most once per frame. The context belongs to the pass, and the end step frees
 * it.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshAnimation.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/RendererUpdates/RendererTransformUpdates.h"
#include "Runtime/Jobs/JobBatch.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

// The per-frame transform update of renderer type 2. Renderers with a
// prepared record are computed from the hierarchy's records (in the change
// scan's jobs, or afterwards in jobs of whole hierarchies); the others take
// the renderer's own slow path on the main thread.

namespace
{
// One pass's context. The slots the scan updated are marked in one shared
// row of atomic words, so that the finish leaves them out of the
// update-this-frame set.
struct SkinnedMeshUpdateContext : RendererTypeUpdateContext
{
    std::atomic<uint32_t>* updatedRow = nullptr;
    uint32_t rowWords = 0;
    // Slot count taken when the context is made. It bounds the bits that may be set in the row and
    // the slots that the finish walks.
    uint32_t slotCount = 0;
    bool rowsActive = false;
    SkinnedMeshRenderer** deferred = nullptr;
    int32_t deferredCapacity = 0;
    // Counts attempts, not stored entries: it goes on rising after the list is full, so a reader
    // has to clamp it to deferredCapacity.
    std::atomic<int32_t> deferredCount{0};
};

SkinnedMeshUpdateContext* MakeSkinnedMeshUpdateContext(uint32_t slotCount, bool rowsActive, int32_t deferredCapacity)
{
    // One bit per slot, rounded up to whole words, plus a spare word so that the row is not empty
    // while active. 40 slots give 71 / 32 = 2, plus 1, so 3 words.
    const uint32_t words = rowsActive ? (slotCount + 31) / 32 + 1 : 0;
    deferredCapacity = std::max(deferredCapacity, 0);
    // The context, the row and the deferred list share one allocation. Each offset is rounded up
    // to a multiple of 16, so the later parts keep the alignment of the block: a context of 100
    // bytes would put the row at 112.
    const size_t rowOffset = (sizeof(SkinnedMeshUpdateContext) + 15) / 16 * 16;
    const size_t deferredOffset = rowOffset + (sizeof(std::atomic<uint32_t>) * words + 15) / 16 * 16;
    const size_t size = deferredOffset + sizeof(SkinnedMeshRenderer*) * static_cast<size_t>(deferredCapacity);
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, size, 16);
    auto* context = new (memory) SkinnedMeshUpdateContext();
    uint8_t* block = static_cast<uint8_t*>(memory);
    context->sceneBounds = GetRendererScene().GetBounds();
    context->updatedRow = reinterpret_cast<std::atomic<uint32_t>*>(block + rowOffset);
    for (uint32_t i = 0; i < words; ++i)
        new (&context->updatedRow[i]) std::atomic<uint32_t>(0);
    context->rowWords = words;
    context->slotCount = slotCount;
    context->rowsActive = rowsActive;
    context->deferred = reinterpret_cast<SkinnedMeshRenderer**>(block + deferredOffset);
    context->deferredCapacity = deferredCapacity;
    return context;
}

// The row and the deferred list live inside the same block, so this one free releases them too and
// their pointers die with the context. Placement new built the context, hence the explicit
// destructor call.
void FreeSkinnedMeshUpdateContext(SkinnedMeshUpdateContext* context)
{
    context->~SkinnedMeshUpdateContext();
    VELTO_FREE(kMemTempJobAlloc, context);
}

// Gives null when there is no bounds array or the renderer has no scene handle. The handle is the
// index into the array, so callers test the result before they write.
AABB* SceneBoundsEntry(AABB* sceneBounds, const SkinnedMeshRenderer& renderer)
{
    const RendererSceneHandle handle = renderer.GetRendererSceneHandle();
    return sceneBounds != nullptr && handle != kInvalidRendererSceneHandle ? &sceneBounds[handle] : nullptr;
}

void ScheduleAlwaysUpdatedCallback(void*, uint32_t)
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->ScheduleAlwaysUpdated();
}

RendererTypeUpdateContext* BeginUpdate(void*)
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    if (manager == nullptr)
        return nullptr;
    // Preparing comes first because it settles which renderers stay dirty. The count read below it
    // then sizes the deferred list, and the row is made only if the update-this-frame set holds
    // something.
    manager->PrepareDirtyRenderers();
    return MakeSkinnedMeshUpdateContext(manager->GetSlotCount(), manager->GetUpdateThisFrameCount() != 0,
                                        static_cast<int32_t>(manager->GetDirtyCount()));
}

RendererTypeUpdateContext* BeginSingleUpdate(void*, BaseRenderer& base)
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    if (manager == nullptr)
        return nullptr;
    SkinnedMeshRenderer& renderer = static_cast<SkinnedMeshRenderer&>(base);
    const int32_t slot = renderer.GetManagerSlot();
    // The sign is tested before the cast, since a slot of -1 would turn into a huge unsigned
    // index.
    if (slot >= 0 && manager->IsDirty(static_cast<uint32_t>(slot)))
        manager->TryPrepareRenderer(static_cast<uint32_t>(slot));
    // With the row inactive, EndUpdate leaves the update-this-frame set as it is for the next full
    // pass. One deferred entry is enough for the one renderer.
    return MakeSkinnedMeshUpdateContext(manager->GetSlotCount(), false, 1);
}

// A changed transform without a registered renderer (interest set by other
// means) finds the renderer through its game object.
SkinnedMeshRenderer* SkinnedMeshRendererOfTransform(const TransformAccess& access)
{
    const Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<SkinnedMeshRenderer>() : nullptr;
}

// The change walk hands over each changed transform's registered renderer.
void TransformChangedJob(RendererTypeUpdateContext* base, const TransformAccess* transforms, void* const* registered, size_t count,
                         uint64_t)
{
    SkinnedMeshUpdateContext& context = *static_cast<SkinnedMeshUpdateContext*>(base);
    const SkinnedMeshRendererManager& manager = *GetSkinnedMeshRendererManager();
    const int32_t frame = static_cast<int32_t>(context.value);
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess access = transforms[i];
        SkinnedMeshRenderer* renderer = ListenedRenderer<SkinnedMeshRenderer>(registered[i]);
        if (renderer == nullptr)
            renderer = SkinnedMeshRendererOfTransform(access);
        if (renderer == nullptr)
            continue;
        const int32_t slot = renderer->GetManagerSlot();
        // Without a slot, or with a dirty or absent record, there is nothing a job could compute
        // from, so the renderer waits for EndUpdate. The slot test must stay first because the
        // other two index by slot.
        if (slot < 0 || manager.IsDirty(static_cast<uint32_t>(slot)) || manager.GetPrepared(static_cast<uint32_t>(slot)) == nullptr)
        {
            // The atomic add gives each caller an entry of its own, so jobs can append without a
            // lock. An index at or past the capacity is dropped instead of written.
            const int32_t entry = context.deferredCount.fetch_add(1, std::memory_order_relaxed);
            if (entry < context.deferredCapacity)
                context.deferred[entry] = renderer;
            continue;
        }
        TransformInfo& info = renderer->GetRendererData().transformInfo;
        // Must be copied before the update overwrites it; afterwards the old matrix is gone and
        // the previous matrix could not be set.
        const Matrix4x4f saved = info.worldMatrix;
        manager.UpdateRendererTransform(*renderer, info, SceneBoundsEntry(context.sceneBounds, *renderer));
        SkinnedMeshRendererManager::CommitTransformUpdate(*renderer, info, frame, saved);
        // Slot 37 sets bit 5 of word 1. Slots 32 to 63 share that word and may be handled by other
        // jobs, so the bit is set with an atomic OR rather than a plain write.
        if (context.rowsActive && static_cast<uint32_t>(slot) < context.slotCount)
            context.updatedRow[slot / 32].fetch_or(1u << (slot % 32), std::memory_order_relaxed);
    }
}

void EndUpdate(RendererTypeUpdateContext* base)
{
    SkinnedMeshUpdateContext* context = static_cast<SkinnedMeshUpdateContext*>(base);
    SkinnedMeshRendererManager& manager = *GetSkinnedMeshRendererManager();
    const int32_t frame = static_cast<int32_t>(context->value);
    const int32_t deferred = std::min(context->deferredCount.load(std::memory_order_acquire), context->deferredCapacity);
    // A renderer whose transform changed more than once in the pass is
    // listed once per change.
    std::sort(context->deferred, context->deferred + deferred);
    // std::unique drops only neighbouring duplicates, which is why the list is sorted first. The
    // entries A, A, B become A, B, and the count is 2.
    const int32_t unique = static_cast<int32_t>(std::unique(context->deferred, context->deferred + deferred) - context->deferred);
    manager.UpdateUnpreparedRenderers(context->deferred, static_cast<size_t>(unique), context->sceneBounds, frame);
    if (context->rowsActive)
    {
        dynamic_array<uint32_t> remaining(kMemTempAlloc);
        for (uint32_t slot = 0; slot < context->slotCount; ++slot)
        {
            if (!manager.IsUpdatedThisFrame(slot))
                continue;
            // Deferred renderers have no bit here, so one that is also in the set is updated a
            // second time below. CommitTransformUpdate sees the same frame number and keeps the
            // previous matrix.
            const bool updated = (context->updatedRow[slot / 32].load(std::memory_order_relaxed) >> (slot % 32) & 1u) != 0;
            if (!updated && manager.GetRenderer(slot) != nullptr)
                remaining.push_back(slot);
        }
        // Clearing has to follow the loop above, which reads the very flags that this empties. The
        // slots still to do are already copied into remaining.
        manager.ClearUpdateThisFrame(context->slotCount);
        manager.UpdateRemainingRenderers(remaining.data(), remaining.size(), context->sceneBounds, frame);
    }
    FreeSkinnedMeshUpdateContext(context);
}

// The inverse of the 3x3 part, taken at unit size: scaled by the reciprocal
// square root of the mean squared column length, the SVD form when nearly
// singular, then scaled back. Zero for a vanishing matrix.
Matrix3x3f InverseRotationScale(const Matrix4x4f& matrix)
{
    float mean = 0.0f;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            mean += matrix(row, column) * matrix(row, column);
    mean /= 3.0f;
    // Also keeps the reciprocal square root below from dividing by zero.
    if (mean < 1e-30f)
        return Matrix3x3f::zero;
    const float scale = 1.0f / std::sqrt(mean);
    Matrix3x3f scaled;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            scaled(row, column) = matrix(row, column) * scale;
    Matrix3x3f inverse = scaled;
    // At unit size this threshold measures how flat the matrix is, not how small. A uniform scale
    // of 0.001 has determinant 1e-9 as it stands but 1 after scaling, so it takes the ordinary
    // inverse; scales of 1, 1 and 0 give 0 and take the SVD form.
    if (std::fabs(scaled.GetDeterminant()) > 1e-6f)
        inverse.Invert();
    else
    {
        Vector4f rows[3];
        Vector4f inverted[3];
        for (int row = 0; row < 3; ++row)
            rows[row] = Vector4f(scaled(row, 0), scaled(row, 1), scaled(row, 2), 0.0f);
        InvertMatrix3x3SVD(rows, inverted);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                inverse(row, column) = inverted[row][column];
    }
    // The inverse of s times M is the inverse of M divided by s, so multiplying by s restores it.
    // For a uniform scale of 2 the mean is 4 and s is 0.5; the scaled matrix is a pure rotation,
    // and its inverse times 0.5 undoes the 2.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            inverse(row, column) *= scale;
    return inverse;
}

void SkinnedUpdateRenderersJob(void* userData);

// One job's share of the prepared renderers. It owns nothing: the array behind renderers, and the
// batch itself, must stay alive until the job's fence has been synced.
struct SkinnedUpdateBatch
{
    const SkinnedMeshRendererManager* manager;
    AABB* sceneBounds;
    int32_t frameIndex;
    SkinnedMeshRenderer* const* renderers;
    size_t count;
};

// Runs on worker threads without a lock. The ranges do not overlap, so each job writes only the
// transform info and scene bounds of its own renderers.
void SkinnedUpdateRenderersJob(void* userData)
{
    const SkinnedUpdateBatch& batch = *static_cast<const SkinnedUpdateBatch*>(userData);
    for (size_t i = 0; i < batch.count; ++i)
    {
        SkinnedMeshRenderer& renderer = *batch.renderers[i];
        TransformInfo& info = renderer.GetRendererData().transformInfo;
        const Matrix4x4f saved = info.worldMatrix;
        batch.manager->UpdateRendererTransform(renderer, info, SceneBoundsEntry(batch.sceneBounds, renderer));
        SkinnedMeshRendererManager::CommitTransformUpdate(renderer, info, batch.frameIndex, saved);
    }
}
} // namespace

// Adds to the update-this-frame set without clearing it, so slots marked by others stay in. It has
// to run before BeginUpdate reads the size of the set, or the pass would have no row and would
// skip them.
void SkinnedMeshRendererManager::ScheduleAlwaysUpdated()
{
    if (m_AlwaysUpdate.GetCount() == 0)
        return;
    for (uint32_t slot = 0; slot < m_Slots.GetSlotCount(); ++slot)
        if (m_AlwaysUpdate.Test(slot))
            m_UpdateThisFrame.Set(slot, true);
}

void SkinnedMeshRendererManager::CommitTransformUpdate(SkinnedMeshRenderer& renderer, TransformInfo& info, int32_t frameIndex,
                                                       const Matrix4x4f& savedMatrix)
{
    const int32_t last = renderer.GetLastTransformUpdateFrame();
    // A second update in the same frame must not get further. If x was 1 last frame and is 3 now,
    // the first call stores 1; a repeat would bring 3 as the saved matrix and wipe out the motion.
    // It would also swap the vertex buffers back.
    if (last == frameIndex)
        return;
    // A stamp of -1 means no earlier update, so the saved matrix holds no real position. Using the
    // current matrix for both makes the first frame show no motion.
    info.prevWorldMatrix = last == -1 ? info.worldMatrix : savedMatrix;
    info.frameStamp = static_cast<uint32_t>(frameIndex);
    if (renderer.GetSkinnedMotionVectors())
        renderer.SwapSkinnedVertexBuffers();
    renderer.SetLastTransformUpdateFrame(frameIndex);
}

// The slow path: the renderer works out its own transform info, without a prepared record. The
// scene's copy of the bounds is written here afterwards.
void SkinnedMeshRendererManager::UpdateUnpreparedRenderers(SkinnedMeshRenderer* const* renderers, size_t count, AABB* sceneBounds,
                                                           int32_t frameIndex)
{
    for (size_t i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer& renderer = *renderers[i];
        TransformInfo& info = renderer.GetRendererData().transformInfo;
        const Matrix4x4f saved = info.worldMatrix;
        renderer.UpdateTransformInfo();
        CommitTransformUpdate(renderer, info, frameIndex, saved);
        if (AABB* entry = SceneBoundsEntry(sceneBounds, renderer))
            *entry = info.worldAABB;
    }
}

void SkinnedMeshRendererManager::UpdateRemainingRenderers(const uint32_t* slots, size_t count, AABB* sceneBounds, int32_t frameIndex)
{
    dynamic_array<SkinnedMeshRenderer*> unprepared(kMemTempAlloc);
    dynamic_array<SkinnedMeshRenderer*> prepared(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t slot = slots[i];
        SkinnedMeshRenderer* renderer = m_Renderers[slot];
        if (renderer == nullptr)
            continue;
        if (m_Dirty.Test(slot) || m_Prepared[slot] == nullptr)
            unprepared.push_back(renderer);
        else
            prepared.push_back(renderer);
    }
    // With no prepared renderer there is nothing to sort or schedule.
    if (prepared.empty())
    {
        UpdateUnpreparedRenderers(unprepared.data(), unprepared.size(), sceneBounds, frameIndex);
        return;
    }
    auto hierarchyOf = [this](const SkinnedMeshRenderer* renderer)
    { return reinterpret_cast<uintptr_t>(m_Prepared[renderer->GetManagerSlot()]->hierarchy); };
    // Puts renderers of one hierarchy next to each other, as the split into batches and the
    // duplicate test on the hierarchy list both require.
    std::sort(prepared.begin(), prepared.end(),
              [&hierarchyOf](const SkinnedMeshRenderer* a, const SkinnedMeshRenderer* b) { return hierarchyOf(a) < hierarchyOf(b); });
    dynamic_array<const void*> keys(kMemTempAlloc);
    keys.resize_uninitialized(prepared.size());
    for (size_t i = 0; i < prepared.size(); ++i)
        keys[i] = m_Prepared[prepared[i]->GetManagerSlot()]->hierarchy;
    KeyRange ranges[kMaxUpdateBatches];
    const size_t batchCount = SplitSortedIntoBatches(keys.data(), keys.size(), kMaxUpdateBatches, ranges);

    SkinnedUpdateBatch batches[kMaxUpdateBatches];
    JobFence fences[kMaxUpdateBatches];
    {
        JobBatch jobs(kMaxUpdateBatches);
        for (size_t b = 0; b < batchCount; ++b)
        {
            dynamic_array<TransformHierarchy*> hierarchies(kMemTempAlloc);
            for (size_t i = ranges[b].begin; i < ranges[b].end; ++i)
            {
                TransformHierarchy* hierarchy = m_Prepared[prepared[i]->GetManagerSlot()]->hierarchy;
                // Comparing with the last entry is enough in sorted order: H1, H1, H2 yields H1,
                // H2.
                if (hierarchies.empty() || hierarchies.back() != hierarchy)
                    hierarchies.push_back(hierarchy);
            }
            dynamic_array<JobFence> pending(kMemTempAlloc);
            pending.resize_initialized(hierarchies.size());
            const int taken = TransformHierarchyOps::TakeJobFences(hierarchies.data(), static_cast<int>(hierarchies.size()), pending.data());
            // The job reads transforms, so it waits for the fences taken from every hierarchy in
            // its batch.
            const JobFence dependency = CombineJobFences(pending.data(), taken);
            batches[b] = SkinnedUpdateBatch{this, sceneBounds, frameIndex, prepared.data() + ranges[b].begin, ranges[b].end - ranges[b].begin};
            jobs.ScheduleJobDepends(fences[b], &SkinnedUpdateRenderersJob, &batches[b], dependency);
        }
        // The jobs are started before the slow path below, so workers compute the prepared
        // renderers while this thread handles the others.
        jobs.KickJobs();
    }
    UpdateUnpreparedRenderers(unprepared.data(), unprepared.size(), sceneBounds, frameIndex);
    // The batches, the renderer array and the fences are locals of this function, so it must not
    // return while a job can still read them.
    SyncFences(fences, static_cast<int>(batchCount));
}

// Computes matrix, type and bounds from the prepared record. The record is dereferenced unchecked,
// so callers first rule out slots that are dirty or have none. It changes only the given info and
// bounds entry, which lets jobs call it for different renderers at once.
void SkinnedMeshRendererManager::UpdateRendererTransform(SkinnedMeshRenderer& renderer, TransformInfo& info, AABB* sceneBoundsEntry) const
{
    const PreparedSkinnedRenderer& record = *m_Prepared[renderer.GetManagerSlot()];
    const TransformHierarchy& hierarchy = *record.hierarchy;
    const Matrix4x4f root = CalculateGlobalMatrix(hierarchy, record.rootIndex);
    const uint8_t fullType = TransformHierarchyOps::GetWorldTransformType(hierarchy, record.rootIndex);
    Matrix4x4f scalePart = Matrix4x4f::identity;
    // The full matrix is used only if the root has a transform type other than 0 and the record
    // does not ask for a matrix free of scale. Otherwise the world matrix gets position and
    // rotation alone.
    if (fullType != 0 && record.scaleFree == 0)
    {
        info.worldMatrix = root;
        info.transformType = fullType;
    }
    else
    {
        Vector3f position;
        Quaternionf rotation;
        CalculateGlobalPositionAndRotation(hierarchy, record.rootIndex, position, rotation);
        Matrix4x4f rotationPosition;
        rotationPosition.SetTranslateRotate(position, rotation);
        info.worldMatrix = rotationPosition;
        info.transformType = fullType & kOddNegativeScaleTransform;
        if (fullType != 0)
        {
            Matrix4x4f inverse;
            Matrix4x4f::InvertAffine(rotationPosition, inverse);
            // What remains of the root matrix once position and rotation are taken out, so that
            // rotationPosition times scalePart gives root again. With a root scale of 2, a local
            // extent of 1 becomes 2 below and still matches the unscaled world matrix.
            scalePart = inverse * root;
        }
    }
    if (record.multiBone != 0)
        info.transformType |= kNonUniformScaleTransform;

    AABB world;
    AABB local;
    bool haveBounds = true;
    if (record.boundsFromBones != 0)
    {
        ManagerTempArray<Matrix4x4f> nodes(std::max<uint32_t>(record.nodeCount, 1));
        if (record.animatorBound != 0)
        {
            // Node 0 is the virtual root and is filled in here; the animation writes the others
            // from nodes + 1 on. With nodeCount 6 it delivers 5 matrices, for nodes 1 to 5.
            nodes[0] = Matrix4x4f::identity;
            SkinnedMeshAnimation* animation = InstalledSkinnedMeshAnimation();
            if (animation == nullptr || record.animator == nullptr || record.nodeCount < 1 ||
                !animation->CalculateBoneWorldMatrices(*record.animator, record.animatorBoneMap, record.nodeCount - 1, record.animatorRootIndex,
                                                       nodes.Get() + 1))
                haveBounds = false;
        }
        else
            ComposeNodeMatrices(record, Matrix4x4f::identity, nodes.Get());
        constexpr float kInfinity = std::numeric_limits<float>::infinity();
        // Starting from the inverted infinite box lets the first bone box replace both corners.
        // Boxes spanning 0 to 1 and 3 to 4 on an axis give min 0 and max 4, so centre 2 and extent
        // 2.
        Vector3f min(kInfinity, kInfinity, kInfinity);
        Vector3f max(-kInfinity, -kInfinity, -kInfinity);
        for (uint32_t i = 0; haveBounds && i < record.boundsCount; ++i)
        {
            const AABB box = TransformAABB(record.boneBounds[i], nodes[static_cast<size_t>(record.boundsNode[i])]);
            min = Min(min, box.GetMin());
            max = Max(max, box.GetMax());
        }
        // No valid entry keeps the bounds the renderer had.
        if (record.boundsCount == 0)
            haveBounds = false;
        if (haveBounds)
        {
            world = AABB((min + max) * 0.5f, (max - min) * 0.5f);
            const Matrix3x3f inverse = InverseRotationScale(root);
            const Vector3f offset = world.GetCenter() - root.GetPosition();
            Vector3f centre;
            Vector3f extent;
            for (int row = 0; row < 3; ++row)
            {
                centre[row] = inverse(row, 0) * offset.x + inverse(row, 1) * offset.y + inverse(row, 2) * offset.z;
                // Absolute values keep the extent positive and make the box enclose the rotated
                // one. For a quarter turn about z, a world extent of (1, 2, 3) becomes (2, 1, 3).
                extent[row] = std::fabs(inverse(row, 0)) * world.GetExtent().x + std::fabs(inverse(row, 1)) * world.GetExtent().y +
                              std::fabs(inverse(row, 2)) * world.GetExtent().z;
            }
            local = AABB(centre, extent);
        }
    }
    else
    {
        local = TransformAABB(record.localBounds, scalePart);
        world = TransformAABB(record.localBounds, root);
    }
    // The matrix and type set above stay in force; only the bounds, in the info and in the scene,
    // keep their old values.
    if (!haveBounds)
        return;
    info.worldAABB = world;
    info.localAABB = local;
    if (sceneBoundsEntry != nullptr)
        *sceneBoundsEntry = world;
}

// The type is registered first, and the scan and pre-update callbacks are then attached to it.
// Unregistering runs the other way round and clears the pre-update callback before it removes the
// type.
void RegisterSkinnedMeshRendererTypeUpdates()
{
    RendererTypeUpdates& updates = GetRendererTypeUpdates();
    updates.RegisterRendererType(kRendererSkinnedMesh, 0, nullptr, &BeginUpdate, &BeginSingleUpdate, &EndUpdate);
    updates.SetListenerScanCallback(kRendererSkinnedMesh, &TransformChangedJob);
    updates.SetPreUpdateCallback(kRendererSkinnedMesh, &ScheduleAlwaysUpdatedCallback);
}

void UnregisterSkinnedMeshRendererTypeUpdates()
{
    RendererTypeUpdates& updates = GetRendererTypeUpdates();
    updates.SetPreUpdateCallback(kRendererSkinnedMesh, nullptr);
    updates.UnregisterRendererType(kRendererSkinnedMesh);
}
