#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/SlotAllocator.h"

class GameObject;
class SkinnedMeshRenderer;
struct TransformHierarchy;
struct TransformInfo;

// A renderer's bones resolved once into its transform hierarchy: the chain
// of nodes whose matrices compose the bones' world matrices (node 0 a virtual
// root), the bone-to-node map and the bones' boxes. One block; the arrays
// follow the header.
struct PreparedSkinnedRenderer
{
    uint8_t animatorBound;
    uint8_t scaleFree;
    uint8_t multiBone;
    uint8_t anyBonePresent;
    uint8_t boundsFromBones;
    int32_t rootKey;
    TransformHierarchy* hierarchy;
    int32_t rendererTransformIndex;
    int32_t rootIndex;
    uint32_t nodeCount;
    int32_t boneCount;
    uint32_t boundsCount;
    int32_t* parentNode;
    int32_t* transformIndex;
    int32_t* boneNode;
    int32_t* boundsNode;
    AABB* boneBounds;
    AABB localBounds;
    // Set while this record's bounds come from an animator pose.
    Object* animator;
    uint16_t* animatorBoneMap;
    int32_t animatorRootIndex;
};

// Knows every skinned mesh renderer in the renderer scene: per slot its
// flags and its prepared record; each frame it brings their transform data
// up to date (in jobs grouped by hierarchy where a record exists, on the main
// thread otherwise), computes bone and skin matrices and hands the renderers
// to be skinned to SkinnedMeshRenderer::SkinBatch.
//
// Threads: main thread; the update jobs read the sets and records and write
// only their renderers' transform data.
class SkinnedMeshRendererManager
{
public:
    static constexpr int kHashBucketCount = 1024;
    static constexpr int kMaxUpdateBatches = 16;

    SkinnedMeshRendererManager();
    ~SkinnedMeshRendererManager();
    SkinnedMeshRendererManager(const SkinnedMeshRendererManager&) = delete;
    SkinnedMeshRendererManager& operator=(const SkinnedMeshRendererManager&) = delete;

    // Registration and flags.
    void AddRenderer(SkinnedMeshRenderer& renderer);
    void RemoveRenderer(SkinnedMeshRenderer& renderer);
    void SetVisible(SkinnedMeshRenderer& renderer, bool visible);
    void InvalidateRenderer(SkinnedMeshRenderer& renderer);
    void RefreshRendererSettings(SkinnedMeshRenderer& renderer);
    void SetLocalAABB(SkinnedMeshRenderer& renderer, const AABB& bounds);
    void UpdateAlwaysUpdateFlag(uint32_t slot);

    // Preparation.
    void PrepareDirtyRenderers();
    void TryPrepareRenderer(uint32_t slot);
    bool PrepareBoneRenderer(uint32_t slot);
    bool PrepareAnimatorBoundRenderer(uint32_t slot);
    void DestroyPreparedData(uint32_t slot);
    void InvalidateRoot(GameObject& gameObject);

    // Per-frame updates.
    void ScheduleAlwaysUpdated();
    void UpdateUnpreparedRenderers(SkinnedMeshRenderer* const* renderers, size_t count, AABB* sceneBounds, int32_t frameIndex);
    void UpdateRemainingRenderers(const uint32_t* slots, size_t count, AABB* sceneBounds, int32_t frameIndex);
    void UpdateRendererTransform(SkinnedMeshRenderer& renderer, TransformInfo& info, AABB* sceneBoundsEntry) const;
    static void CommitTransformUpdate(SkinnedMeshRenderer& renderer, TransformInfo& info, int32_t frameIndex, const Matrix4x4f& savedMatrix);

    // Matrices.
    bool CalculateBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int32_t count) const;
    bool CalculateSkinMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& base, const Matrix4x4f* bindPoses, Matrix4x4f* out,
                               int32_t count) const;

    // The skinning step: mode 1 skins the visible and offscreen-updated
    // renderers; the list is copied to output when given.
    void UpdateAllSkinnedMeshes(int mode, dynamic_array<SkinnedMeshRenderer*>* output);

    // Reads of the state.
    uint32_t GetSlotCount() const { return m_Slots.GetSlotCount(); }
    bool IsDirty(uint32_t slot) const { return m_Dirty.Test(slot); }
    bool IsVisible(uint32_t slot) const { return m_Visible.Test(slot); }
    bool IsOffscreen(uint32_t slot) const { return m_Offscreen.Test(slot); }
    bool IsAlwaysUpdated(uint32_t slot) const { return m_AlwaysUpdate.Test(slot); }
    bool IsUpdatedThisFrame(uint32_t slot) const { return m_UpdateThisFrame.Test(slot); }
    uint32_t GetDirtyCount() const { return m_Dirty.GetCount(); }
    uint32_t GetUpdateThisFrameCount() const { return m_UpdateThisFrame.GetCount(); }
    SkinnedMeshRenderer* GetRenderer(uint32_t slot) const { return m_Renderers[slot]; }
    const PreparedSkinnedRenderer* GetPrepared(uint32_t slot) const { return m_Prepared[slot]; }
    int32_t GetBucketHead(int32_t bucket) const { return m_Buckets[bucket]; }
    int32_t GetChainLink(uint32_t slot) const { return m_ChainLinks[slot]; }
    float GetMinBlendShapeWeight() const { return m_BlendShapeClamp[0]; }
    float GetMaxBlendShapeWeight() const { return m_BlendShapeClamp[1]; }
    void ClearUpdateThisFrame(uint32_t slotCount);

    TransformHierarchyChangeSystemHandle GetRendererSystem() const { return m_RendererSystem; }
    TransformHierarchyChangeSystemHandle GetRootSystem() const { return m_RootSystem; }

    // The bucket of a root key: Robert Jenkins' 32-bit integer hash, masked.
    static int32_t HashRootKey(int32_t key);

    static void StaticInitialize();
    static void StaticDestroy();

private:
    void SetPreparedData(uint32_t slot, PreparedSkinnedRenderer* record);
    bool BucketHasOtherRecordWithKey(int32_t bucket, uint32_t slot, int32_t key) const;
    void UnlinkFromBucket(uint32_t slot, int32_t key);
    void SetRootInterest(int32_t key, bool interested);
    PreparedSkinnedRenderer* AllocateRecord(uint32_t nodeCount, int32_t boneCount, uint32_t boundsCount);
    void InitPreparedData(PreparedSkinnedRenderer& record, SkinnedMeshRenderer& renderer, Transform& root);
    void FreeRecord(uint32_t slot);
    // Node matrices of a prepared record, node 0 the base; nodes must hold
    // nodeCount matrices.
    void ComposeNodeMatrices(const PreparedSkinnedRenderer& record, const Matrix4x4f& base, Matrix4x4f* nodes) const;

    static void OnRendererHierarchyInvalidated(const TransformAccess* transforms, size_t count);
    static void OnRootHierarchyInvalidated(const TransformAccess* transforms, size_t count);

    SlotAllocator m_Slots;
    SlotBitSet m_Dirty;
    SlotBitSet m_Visible;
    SlotBitSet m_Offscreen;
    SlotBitSet m_AlwaysUpdate;
    SlotBitSet m_UpdateThisFrame;
    SkinnedMeshRenderer** m_Renderers = nullptr;
    PreparedSkinnedRenderer** m_Prepared = nullptr;
    int32_t* m_ChainLinks = nullptr;
    int32_t m_Buckets[kHashBucketCount];
    float m_BlendShapeClamp[2] = {0.0f, 1.0f};
    TransformHierarchyChangeSystemHandle m_RendererSystem = -1;
    TransformHierarchyChangeSystemHandle m_RootSystem = -1;
};

// A mesh's cached box of a bone no vertex is weighted to (minimum +infinity
// or maximum -infinity): it adds nothing to bounds from bones.
bool IsEmptyBoneBounds(const MinMaxAABB& box);

// Null before the skinned mesh renderer's class initialisation.
SkinnedMeshRendererManager* GetSkinnedMeshRendererManager();

// The renderer-type-2 callbacks (SkinnedMeshRendererUpdates.cpp).
void RegisterSkinnedMeshRendererTypeUpdates();
void UnregisterSkinnedMeshRendererTypeUpdates();
