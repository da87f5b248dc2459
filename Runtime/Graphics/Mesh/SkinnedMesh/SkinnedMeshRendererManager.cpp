/*
 * Keeps a slot for each registered skinned mesh renderer and resolves its bones into a prepared
 * record, from which bone and skin matrices can be composed straight from the transform
 * hierarchy's arrays. PrepareDirtyRenderers builds records for dirty slots, and SetPreparedData
 * links each one into a hash chain keyed by its root object. Settings changes and hierarchy
 * callbacks free records and mark the slots dirty again, because a record holds a raw hierarchy
 * pointer and indices that go stale. The matrix functions use a record only while its slot is
 * clean, and otherwise ask the animation module or the live bones. Everything hangs off one global
 * instance, which StaticInitialize creates and StaticDestroy tears down.
 */
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRendererManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshAnimation.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
SkinnedMeshRendererManager* s_SkinnedMeshRendererManager = nullptr;

// Temporary arrays up to this size live on the stack.
constexpr size_t kManagerStackBytes = 1996;

// Scratch array that runs no element constructors or destructors, so it suits plain data whose
// elements are written before they are read. With 4-byte integers, 499 elements (1996 bytes) stay
// on the stack and 500 go to the temp allocator.
template <class T> class ManagerTempArray
{
public:
    explicit ManagerTempArray(size_t count)
    {
        if (count * sizeof(T) <= kManagerStackBytes)
            m_Data = reinterpret_cast<T*>(m_Stack);
        else
            m_Data = static_cast<T*>(VELTO_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(T), 16));
    }
    ~ManagerTempArray()
    {
        // Comparing the pointer with the inline buffer tells which of the two storages was chosen,
        // so no separate flag is kept.
        if (m_Data != reinterpret_cast<T*>(m_Stack))
            VELTO_FREE(kMemTempAlloc, m_Data);
    }
    // A copy would point into the other object's stack buffer or free the same heap block twice.
    ManagerTempArray(const ManagerTempArray&) = delete;
    ManagerTempArray& operator=(const ManagerTempArray&) = delete;
    T* Get() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    alignas(16) unsigned char m_Stack[kManagerStackBytes];
    T* m_Data;
};

// Rounds up to a multiple of 16: 0 stays 0, 16 stays 16, and 20 becomes 32.
size_t AlignRecordOffset(size_t offset)
{
    return (offset + 15) / 16 * 16;
}

// Gives null for key 0, which InitPreparedData stores when the root has no game object, and also
// when the object is not loaded or is not a GameObject. Callers treat null as nothing to do.
Transform* TransformOfRootKey(int32_t key)
{
    if (key == 0)
        return nullptr;
    Object* object = InstanceIDToObjectIfLoaded(key);
    GameObject* gameObject = object != nullptr && object->GetType()->IsDerivedFrom(TypeOf<GameObject>()) ? static_cast<GameObject*>(object) : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

SkinnedMeshRenderer* SkinnedRendererOfTransform(const TransformAccess& access)
{
    Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<SkinnedMeshRenderer>() : nullptr;
}
} // namespace

// One fully infinite corner is enough, but all three of its components must be infinite: a box
// with just m_Min.x at +infinity does not count as empty.
bool IsEmptyBoneBounds(const MinMaxAABB& box)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == kInfinity && box.m_Min.y == kInfinity && box.m_Min.z == kInfinity) ||
           (box.m_Max.x == -kInfinity && box.m_Max.y == -kInfinity && box.m_Max.z == -kInfinity);
}

SkinnedMeshRendererManager* GetSkinnedMeshRendererManager()
{
    return s_SkinnedMeshRendererManager;
}

// The arithmetic is unsigned so that overflow wraps and negative keys are valid input. The final
// mask keeps 0 to 1023, which has to match kHashBucketCount: changing one without the other would
// index outside m_Buckets or leave buckets unused.
int32_t SkinnedMeshRendererManager::HashRootKey(int32_t key)
{
    uint32_t a = static_cast<uint32_t>(key);
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return static_cast<int32_t>(a & 0x3ffu);
}

// The bit sets are built on m_Slots, so m_Slots must stay declared before them. m_Dirty is the one
// set constructed with true.
SkinnedMeshRendererManager::SkinnedMeshRendererManager()
    : m_Slots(kMemRenderer, 0), m_Dirty(m_Slots, true), m_Visible(m_Slots, false), m_Offscreen(m_Slots, false),
      m_AlwaysUpdate(m_Slots, false), m_UpdateThisFrame(m_Slots, false)
{
    m_Slots.AttachArray<SkinnedMeshRenderer*>(&m_Renderers, nullptr, nullptr);
    m_Slots.AttachArray<PreparedSkinnedRenderer*>(&m_Prepared, nullptr, nullptr);
    // Chains end in -1 rather than 0, because 0 is a valid slot number; the buckets are filled
    // with the same end mark.
    m_Slots.AttachArray<int32_t>(&m_ChainLinks, -1, -1);
    std::fill(m_Buckets, m_Buckets + kHashBucketCount, -1);
}

// Frees the records without unlinking them or withdrawing hierarchy interest. StaticDestroy has
// already unregistered both systems by then, and the chains go away with the object.
SkinnedMeshRendererManager::~SkinnedMeshRendererManager()
{
    for (uint32_t slot = 0; slot < m_Slots.GetSlotCount(); ++slot)
        if (m_Prepared != nullptr && m_Prepared[slot] != nullptr)
            FreeRecord(slot);
}

void SkinnedMeshRendererManager::AddRenderer(SkinnedMeshRenderer& renderer)
{
    const uint32_t slot = m_Slots.Allocate();
    renderer.SetManagerSlot(static_cast<int32_t>(slot));
    m_Renderers[slot] = &renderer;
    // The offscreen bit must be in place before UpdateAlwaysUpdateFlag, which reads it.
    m_Offscreen.Set(slot, renderer.GetUpdateWhenOffscreen());
    UpdateAlwaysUpdateFlag(slot);
}

void SkinnedMeshRendererManager::RemoveRenderer(SkinnedMeshRenderer& renderer)
{
    const int32_t slot = renderer.GetManagerSlot();
    if (slot < 0)
        return;
    // Must precede the release: it still needs the slot's record and renderer pointer to unlink
    // the chain and withdraw interest. Setting the renderer's slot to -1 afterwards turns a second
    // removal into a no-op.
    DestroyPreparedData(static_cast<uint32_t>(slot));
    m_Slots.Release(static_cast<uint32_t>(slot));
    renderer.SetManagerSlot(-1);
}

// The flag is derived from the root bone reference and the offscreen and visible bits, so whoever
// changes one of these has to call this afterwards. The slot must hold a renderer.
void SkinnedMeshRendererManager::UpdateAlwaysUpdateFlag(uint32_t slot)
{
    const SkinnedMeshRenderer& renderer = *m_Renderers[slot];
    m_AlwaysUpdate.Set(slot, renderer.GetRootBoneReference() != kInstanceIDNone || m_Offscreen.Test(slot) || m_Visible.Test(slot));
}

void SkinnedMeshRendererManager::SetVisible(SkinnedMeshRenderer& renderer, bool visible)
{
    const int32_t slot = renderer.GetManagerSlot();
    if (slot < 0)
        return;
    m_Visible.Set(static_cast<uint32_t>(slot), visible);
    UpdateAlwaysUpdateFlag(static_cast<uint32_t>(slot));
}

void SkinnedMeshRendererManager::RefreshRendererSettings(SkinnedMeshRenderer& renderer)
{
    const int32_t slot = renderer.GetManagerSlot();
    if (slot < 0)
        return;
    // The record caches settings such as boundsFromBones, so it is dropped here and built anew by
    // the next PrepareDirtyRenderers.
    InvalidateRenderer(renderer);
    m_Offscreen.Set(static_cast<uint32_t>(slot), renderer.GetUpdateWhenOffscreen());
    UpdateAlwaysUpdateFlag(static_cast<uint32_t>(slot));
}

// Can be called repeatedly: the dirty bit is simply set again, and DestroyPreparedData returns
// early when there is no record. Together they keep the rule that a dirty slot has no record.
void SkinnedMeshRendererManager::InvalidateRenderer(SkinnedMeshRenderer& renderer)
{
    const int32_t slot = renderer.GetManagerSlot();
    if (slot < 0)
        return;
    m_Dirty.Set(static_cast<uint32_t>(slot), true);
    DestroyPreparedData(static_cast<uint32_t>(slot));
}

// Patches the cached bounds in place, sparing a rebuild. A slot without a record needs nothing,
// since InitPreparedData reads the renderer's bounds when one is built.
void SkinnedMeshRendererManager::SetLocalAABB(SkinnedMeshRenderer& renderer, const AABB& bounds)
{
    const int32_t slot = renderer.GetManagerSlot();
    if (slot < 0 || m_Dirty.Test(static_cast<uint32_t>(slot)) || m_Prepared[slot] == nullptr)
        return;
    m_Prepared[slot]->localBounds = bounds;
}

void SkinnedMeshRendererManager::ClearUpdateThisFrame(uint32_t slotCount)
{
    for (uint32_t slot = 0; slot < slotCount; ++slot)
        m_UpdateThisFrame.Set(slot, false);
}

// Different keys can share a bucket, so the key itself is compared. The given slot is skipped,
// which lets callers ask whether the record they are adding or removing is the sole one for its
// root.
bool SkinnedMeshRendererManager::BucketHasOtherRecordWithKey(int32_t bucket, uint32_t slot, int32_t key) const
{
    for (int32_t other = m_Buckets[bucket]; other >= 0; other = m_ChainLinks[other])
        if (static_cast<uint32_t>(other) != slot && m_Prepared[other] != nullptr && m_Prepared[other]->rootKey == key)
            return true;
    return false;
}

// The key must be the one the record was linked under, as it selects the chain. Walking pointers
// to links makes the head and the middle the same case: in a chain 7, 4, 2, removing 4 writes 2
// into slot 7's link. If the slot is not found, nothing changes.
void SkinnedMeshRendererManager::UnlinkFromBucket(uint32_t slot, int32_t key)
{
    int32_t* link = &m_Buckets[HashRootKey(key)];
    while (*link >= 0)
    {
        if (static_cast<uint32_t>(*link) == slot)
        {
            *link = m_ChainLinks[slot];
            m_ChainLinks[slot] = -1;
            return;
        }
        link = &m_ChainLinks[*link];
    }
}

void SkinnedMeshRendererManager::SetRootInterest(int32_t key, bool interested)
{
    if (Transform* transform = TransformOfRootKey(key))
        GetTransformHierarchyChangeDispatch().SetSystemInterested(transform->GetTransformAccess(), m_RootSystem, interested);
}

// Expects the caller to deal with the hash chain and hierarchy interest. The record's arrays lie
// in its own block, so one free releases them; the animator and its bone map are borrowed and stay
// untouched.
void SkinnedMeshRendererManager::FreeRecord(uint32_t slot)
{
    PreparedSkinnedRenderer* record = m_Prepared[slot];
    m_Prepared[slot] = nullptr;
    if (record == nullptr)
        return;
    // The record was made with placement new, so its destructor is called by hand before the
    // memory is returned.
    record->~PreparedSkinnedRenderer();
    VELTO_FREE(kMemRenderer, record);
}

void SkinnedMeshRendererManager::DestroyPreparedData(uint32_t slot)
{
    PreparedSkinnedRenderer* record = m_Prepared[slot];
    if (record == nullptr)
        return;
    // Copied out first, because the key is still needed after the unlinking and the record is
    // about to go.
    const int32_t key = record->rootKey;
    UnlinkFromBucket(slot, key);
    // Root interest is shared by the records with the same root. It is withdrawn only when the
    // last of them leaves; otherwise the remaining ones would miss changes to that root.
    if (!BucketHasOtherRecordWithKey(HashRootKey(key), slot, key))
        SetRootInterest(key, false);
    if (SkinnedMeshRenderer* renderer = m_Renderers[slot])
        if (Transform* transform = renderer->GetTransformPtr())
            GetTransformHierarchyChangeDispatch().SetSystemInterested(transform->GetTransformAccess(), m_RendererSystem, false);
    FreeRecord(slot);
}

// Takes ownership of the record. The slot must not hold another one, since its pointer would be
// overwritten while still linked; building records just for dirty slots ensures this.
void SkinnedMeshRendererManager::SetPreparedData(uint32_t slot, PreparedSkinnedRenderer* record)
{
    m_Prepared[slot] = record;
    const int32_t bucket = HashRootKey(record->rootKey);
    // Only the first record for a root has to register interest; later ones share it.
    if (!BucketHasOtherRecordWithKey(bucket, slot, record->rootKey))
        SetRootInterest(record->rootKey, true);
    GetTransformHierarchyChangeDispatch().SetSystemInterested(TransformAccess{record->hierarchy, record->rendererTransformIndex},
                                                              m_RendererSystem, true);
    // Pushes the slot at the head of its chain. The old head has to be saved in the link before
    // the bucket is overwritten, or the rest of the chain would be lost.
    m_ChainLinks[slot] = m_Buckets[bucket];
    m_Buckets[bucket] = static_cast<int32_t>(slot);
}

// Drops the records that share this root in one walk over its bucket, unlinking as it goes. It
// does not call DestroyPreparedData for each, so the root's interest is withdrawn once, after the
// loop.
void SkinnedMeshRendererManager::InvalidateRoot(GameObject& gameObject)
{
    const int32_t key = gameObject.GetInstanceID();
    int32_t* link = &m_Buckets[HashRootKey(key)];
    while (*link >= 0)
    {
        const uint32_t slot = static_cast<uint32_t>(*link);
        PreparedSkinnedRenderer* record = m_Prepared[slot];
        if (record == nullptr || record->rootKey != key)
        {
            // A record of another root that hashed to the same bucket stays linked, so just the
            // link pointer moves on.
            link = &m_ChainLinks[slot];
            continue;
        }
        m_Dirty.Set(slot, true);
        if (SkinnedMeshRenderer* renderer = m_Renderers[slot])
            if (Transform* transform = renderer->GetTransformPtr())
                GetTransformHierarchyChangeDispatch().SetSystemInterested(transform->GetTransformAccess(), m_RendererSystem, false);
        // FreeRecord leaves the slot's chain link alone, so the successor can still be read from
        // it below. The link pointer itself does not advance, because it now names that successor,
        // which has yet to be checked.
        FreeRecord(slot);
        *link = m_ChainLinks[slot];
        m_ChainLinks[slot] = -1;
    }
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        GetTransformHierarchyChangeDispatch().SetSystemInterested(transform->GetTransformAccess(), m_RootSystem, false);
}

// A renderer whose preparation fails keeps its dirty bit and is tried again on the next call.
void SkinnedMeshRendererManager::PrepareDirtyRenderers()
{
    if (m_Dirty.GetCount() == 0)
        return;
    for (uint32_t slot = 0; slot < m_Slots.GetSlotCount(); ++slot)
        if (m_Dirty.Test(slot) && m_Renderers[slot] != nullptr)
            TryPrepareRenderer(slot);
}

void SkinnedMeshRendererManager::TryPrepareRenderer(uint32_t slot)
{
    SkinnedMeshRenderer& renderer = *m_Renderers[slot];
    // Listed bones decide for the bone path. Without any, a renderer with 40 bind poses goes to
    // the animator path, while one with no bind poses takes the bone path and gets a record with
    // node 0 alone. CalculateBoneWorldMatrices makes the same split.
    if (!renderer.GetBones().empty() || renderer.GetBindPoseCount() < 1)
        PrepareBoneRenderer(slot);
    else
        PrepareAnimatorBoundRenderer(slot);
}

// Lays out header, four int32_t arrays and the boxes in one block. With a header rounded to H, 3
// nodes, 2 bones and 2 bounds, the arrays start at H, H+12, H+24 and H+32, and the boxes at H+48,
// because H+40 is rounded up.
PreparedSkinnedRenderer* SkinnedMeshRendererManager::AllocateRecord(uint32_t nodeCount, int32_t boneCount, uint32_t boundsCount)
{
    const size_t header = AlignRecordOffset(sizeof(PreparedSkinnedRenderer));
    const size_t parents = header;
    const size_t transforms = parents + sizeof(int32_t) * nodeCount;
    const size_t bones = transforms + sizeof(int32_t) * nodeCount;
    const size_t boundsNodes = bones + sizeof(int32_t) * static_cast<size_t>(boneCount);
    const size_t boxes = AlignRecordOffset(boundsNodes + sizeof(int32_t) * boundsCount);
    const size_t size = boxes + sizeof(AABB) * boundsCount;
    void* memory = VELTO_MALLOC_ALIGNED(kMemRenderer, size, 16);
    if (memory == nullptr)
        return nullptr;
    // The order matters: clearing comes first, then construction of the header, then the array
    // pointers, since either earlier step would wipe them.
    std::memset(memory, 0, size);
    auto* record = new (memory) PreparedSkinnedRenderer();
    uint8_t* block = static_cast<uint8_t*>(memory);
    record->parentNode = reinterpret_cast<int32_t*>(block + parents);
    record->transformIndex = reinterpret_cast<int32_t*>(block + transforms);
    record->boneNode = reinterpret_cast<int32_t*>(block + bones);
    record->boundsNode = reinterpret_cast<int32_t*>(block + boundsNodes);
    record->boneBounds = reinterpret_cast<AABB*>(block + boxes);
    return record;
}

// Fills the part common to both kinds of record and resets the counts and animator fields, so
// callers set their own values after this call. The array pointers from AllocateRecord are kept.
void SkinnedMeshRendererManager::InitPreparedData(PreparedSkinnedRenderer& record, SkinnedMeshRenderer& renderer, Transform& root)
{
    // A renderer made in code has no stored bounds yet: they are taken from
    // its bones now, while its slot still answers bone by bone.
    renderer.RefreshDirtyLocalBounds();
    Mesh* mesh = renderer.GetMesh();
    const bool skinnedOrNoMesh = mesh == nullptr || mesh->HasBoneIndices();
    record.animatorBound = 0;
    record.scaleFree = skinnedOrNoMesh ? 1 : 0;
    record.multiBone = renderer.GetBonesPerVertex(true) != 1 ? 1 : 0;
    record.anyBonePresent = 0;
    // A renderer updated offscreen without a mesh does not get this far, because
    // SkinnedBoundsToReserve returns -1 and preparation stops.
    record.boundsFromBones = renderer.GetUpdateWhenOffscreen() && skinnedOrNoMesh ? 1 : 0;
    GameObject* rootObject = root.GetGameObjectPtr();
    // The key comes from the root argument, which can be an ancestor of the renderer's root bone;
    // rootIndex below is that of the root bone itself.
    record.rootKey = rootObject != nullptr ? rootObject->GetInstanceID() : 0;
    const TransformAccess own = renderer.GetTransformPtr()->GetTransformAccess();
    record.hierarchy = own.hierarchy;
    record.rendererTransformIndex = own.index;
    record.rootIndex = renderer.GetRootBoneTransform().GetTransformAccess().index;
    record.nodeCount = 0;
    record.boneCount = 0;
    record.boundsCount = 0;
    record.localBounds = renderer.GetLocalBounds();
    record.animator = nullptr;
    record.animatorBoneMap = nullptr;
    record.animatorRootIndex = 0;
}

namespace
{
// Bounds entries to reserve for a renderer whose bounds follow its bones;
// -1 when its mesh cannot give them.
int32_t SkinnedBoundsToReserve(SkinnedMeshRenderer& renderer, int32_t boneCount)
{
    if (!renderer.GetUpdateWhenOffscreen())
        return 0;
    Mesh* mesh = renderer.GetMesh();
    if (mesh == nullptr)
        return -1;
    if (!mesh->HasBoneIndices())
        return 0;
    // AppendBoneBounds walks the whole box list and uses the same index for the bone-to-node map,
    // so a list longer than boneCount would run past the reserved arrays.
    if (!mesh->VerifyBoneIndices(boneCount) || mesh->GetCachedBonesBounds().size() != static_cast<size_t>(boneCount))
        return -1;
    return boneCount;
}

void AppendBoneBounds(PreparedSkinnedRenderer& record, SkinnedMeshRenderer& renderer, int32_t nodeOffset, const int32_t* boneNodes)
{
    const dynamic_array<MinMaxAABB>& boxes = renderer.GetMesh()->GetCachedBonesBounds();
    for (size_t j = 0; j < boxes.size(); ++j)
    {
        const MinMaxAABB& box = boxes[j];
        // Besides adding nothing, such a box would spoil the result: the centre of +infinity and
        // -infinity is NaN.
        if (IsEmptyBoneBounds(box))
            continue;
        // With a map, the box takes its bone's node. Without one, the node is the box index plus
        // the offset, so with offset 1 box 0 belongs to node 1 and node 0 stays the root.
        record.boundsNode[record.boundsCount] = boneNodes != nullptr ? boneNodes[j] : static_cast<int32_t>(j) + nodeOffset;
        // Converts corners to centre and half size: -1 to 3 on an axis gives centre 1 and extent
        // 2. The index is boundsCount, not j, so skipped boxes leave no gaps.
        record.boneBounds[record.boundsCount] = AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
        ++record.boundsCount;
    }
}
} // namespace

// Builds the record from the listed bones. Every check that can fail comes before the record
// exists or is the allocation itself, so returning false leaks nothing and leaves the slot dirty
// for another try.
bool SkinnedMeshRendererManager::PrepareBoneRenderer(uint32_t slot)
{
    SkinnedMeshRenderer& renderer = *m_Renderers[slot];
    Transform* own = renderer.GetTransformPtr();
    if (own == nullptr)
        return false;
    TransformHierarchy* hierarchy = own->GetTransformAccess().hierarchy;
    Transform& rootBone = renderer.GetRootBoneTransform();
    // The record stores one hierarchy pointer and plain indices into it, so the root bone and the
    // bones must live in the same hierarchy as the renderer.
    if (rootBone.GetTransformAccess().hierarchy != hierarchy)
        return false;

    const dynamic_array<PPtr<Transform>>& bones = renderer.GetBones();
    const int32_t boneCount = static_cast<int32_t>(bones.size());
    ManagerTempArray<int32_t> boneIndices(static_cast<size_t>(std::max(boneCount, 1)));
    Transform* common = &rootBone;
    for (int32_t j = 0; j < boneCount; ++j)
    {
        Transform* bone = bones[static_cast<size_t>(j)].Get();
        if (bone == nullptr)
        {
            // A missing bone does not fail the preparation; it keeps its place and is mapped to
            // node 0 later.
            boneIndices[static_cast<size_t>(j)] = -1;
            continue;
        }
        const TransformAccess access = bone->GetTransformAccess();
        if (access.hierarchy != hierarchy)
            return false;
        boneIndices[static_cast<size_t>(j)] = access.index;
        // Climbs until the candidate covers this bone too. It only moves upwards, so it still
        // covers the bones checked before, and it ends as the object whose changes invalidate the
        // record.
        while (common != nullptr && !bone->IsChildOf(*common))
            common = common->GetParent();
        if (common == nullptr)
            return false;
    }

    // Nodes from the top down: each bone's unvisited ancestors, numbered
    // after the ones already numbered, parents first.
    const uint32_t capacity = hierarchy->capacity;
    // Holds 0 for an unvisited transform, -1 while it waits on the path, and its node number
    // afterwards. Numbers start at 1 because node 0 is the virtual root.
    ManagerTempArray<int32_t> nodeOf(capacity);
    std::fill(nodeOf.Get(), nodeOf.Get() + capacity, 0);
    ManagerTempArray<int32_t> path(capacity);
    int32_t counter = 1;
    for (int32_t j = 0; j < boneCount; ++j)
    {
        size_t length = 0;
        // Example: with bones at indices 5 and 3, where 5 and 3 both hang under 2 and 2 under 0,
        // the first walk collects 5, 2, 0 and numbers them backwards as 0→1, 2→2, 5→3. The second
        // walk stops at 2 and gives 3 the number 4, so the counter ends at 5, node 0 included.
        for (int32_t index = boneIndices[static_cast<size_t>(j)]; index >= 0 && nodeOf[static_cast<size_t>(index)] == 0;
             index = hierarchy->parentIndices[index])
        {
            nodeOf[static_cast<size_t>(index)] = -1;
            path[length++] = index;
        }
        while (length > 0)
            nodeOf[static_cast<size_t>(path[--length])] = counter++;
    }

    const int32_t reserve = SkinnedBoundsToReserve(renderer, boneCount);
    if (reserve < 0)
        return false;
    PreparedSkinnedRenderer* record = AllocateRecord(static_cast<uint32_t>(counter), boneCount, static_cast<uint32_t>(reserve));
    if (record == nullptr)
        return false;
    InitPreparedData(*record, renderer, *common);
    record->nodeCount = static_cast<uint32_t>(counter);
    record->boneCount = boneCount;
    record->parentNode[0] = 0;
    record->transformIndex[0] = 0;
    for (uint32_t index = 0; index < capacity; ++index)
    {
        const int32_t node = nodeOf[index];
        if (node <= 0)
            continue;
        record->transformIndex[node] = static_cast<int32_t>(index);
        const int32_t parent = hierarchy->parentIndices[index];
        // In the example above, index 5 gets parent node 2, and index 0, which has no parent, gets
        // node 0. A parent's number is always lower than its child's, which ComposeNodeMatrices
        // depends on.
        record->parentNode[node] = parent >= 0 ? nodeOf[static_cast<size_t>(parent)] : 0;
    }
    for (int32_t j = 0; j < boneCount; ++j)
    {
        const int32_t index = boneIndices[static_cast<size_t>(j)];
        // A missing bone uses node 0 and so takes the base matrix. anyBonePresent records whether
        // at least one bone was real, and the matrix functions return it as their result.
        record->boneNode[j] = index >= 0 ? nodeOf[static_cast<size_t>(index)] : 0;
        if (index >= 0)
            record->anyBonePresent = 1;
    }
    if (record->boundsFromBones != 0 && reserve > 0)
        AppendBoneBounds(*record, renderer, 0, record->boneNode);
    SetPreparedData(slot, record);
    m_Dirty.Set(slot, false);
    return true;
}

// Builds a record for a renderer without listed bones, whose pose comes from an animator. It needs
// the animation module, a bound animator with a bone map, and a pose source in the renderer's own
// hierarchy; otherwise the slot stays dirty.
bool SkinnedMeshRendererManager::PrepareAnimatorBoundRenderer(uint32_t slot)
{
    SkinnedMeshRenderer& renderer = *m_Renderers[slot];
    SkinnedMeshAnimation* animation = InstalledSkinnedMeshAnimation();
    if (animation == nullptr)
        return false;
    if (!renderer.IsBoundToAnimator())
        renderer.BindAnimator();
    Object* animator = renderer.GetBoundAnimator();
    if (animator == nullptr || renderer.GetAnimatorBoneMap().empty())
        return false;
    const TransformAccess source = animation->GetPoseSource(*animator);
    Transform* own = renderer.GetTransformPtr();
    if (own == nullptr || !source.IsValid() || source.hierarchy != own->GetTransformAccess().hierarchy)
        return false;
    Transform* sourceTransform = source.hierarchy->mainThreadOnlyTransformPointers[source.index];
    if (sourceTransform == nullptr)
        return false;
    const int32_t bindPoses = renderer.GetBindPoseCount();
    const int32_t reserve = SkinnedBoundsToReserve(renderer, bindPoses);
    if (reserve < 0)
        return false;
    // No room is reserved for nodes or bones, since the animation module supplies the matrices.
    // Such a record must therefore not be passed to ComposeNodeMatrices, even when its nodeCount
    // is not zero.
    PreparedSkinnedRenderer* record = AllocateRecord(0, 0, static_cast<uint32_t>(reserve));
    if (record == nullptr)
        return false;
    InitPreparedData(*record, renderer, *sourceTransform);
    record->animatorBound = 1;
    // Counts one node per bind pose plus the root, so 20 bind poses give 21. This matches the
    // offset of 1 passed to AppendBoneBounds below.
    record->nodeCount = record->boundsFromBones != 0 ? static_cast<uint32_t>(bindPoses) + 1 : 0;
    record->boneCount = 0;
    record->animator = animator;
    // Borrowed from the renderer, not copied, so the pointer is good only as long as the
    // renderer's map keeps its storage.
    record->animatorBoneMap = const_cast<uint16_t*>(renderer.GetAnimatorBoneMap().data());
    record->animatorRootIndex = renderer.GetAnimatorRootIndex();
    if (record->boundsFromBones != 0 && reserve > 0)
        AppendBoneBounds(*record, renderer, 1, nullptr);
    SetPreparedData(slot, record);
    m_Dirty.Set(slot, false);
    return true;
}

// Being static, the callback finds the instance through the global pointer and does nothing when
// there is none. Transforms without a skinned mesh renderer are skipped.
void SkinnedMeshRendererManager::OnRendererHierarchyInvalidated(const TransformAccess* transforms, size_t count)
{
    SkinnedMeshRendererManager* manager = s_SkinnedMeshRendererManager;
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        if (SkinnedMeshRenderer* renderer = SkinnedRendererOfTransform(transforms[i]))
            manager->InvalidateRenderer(*renderer);
}

// One changed root can free several records, since InvalidateRoot handles each renderer prepared
// under that game object.
void SkinnedMeshRendererManager::OnRootHierarchyInvalidated(const TransformAccess* transforms, size_t count)
{
    SkinnedMeshRendererManager* manager = s_SkinnedMeshRendererManager;
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->mainThreadOnlyTransformPointers[transforms[i].index];
        if (GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr)
            manager->InvalidateRoot(*gameObject);
    }
}

// A single forward pass is enough because parents have lower node numbers than their children. An
// identity base yields world matrices; another base is carried down the chains, giving base times
// world for each node.
void SkinnedMeshRendererManager::ComposeNodeMatrices(const PreparedSkinnedRenderer& record, const Matrix4x4f& base, Matrix4x4f* nodes) const
{
    nodes[0] = base;
    const TransformHierarchy& hierarchy = *record.hierarchy;
    for (uint32_t k = 1; k < record.nodeCount; ++k)
    {
        const int32_t index = record.transformIndex[k];
        const Vector4f& p = hierarchy.localPositions[index];
        const Vector4f& s = hierarchy.localScales[index];
        Matrix4x4f local;
        local.SetTRS(Vector3f(p.x, p.y, p.z), hierarchy.localRotations[index], Vector3f(s.x, s.y, s.z));
        MultiplyMatrices4x4(&nodes[record.parentNode[k]], &local, &nodes[k]);
    }
}

// Picks one of three sources: the animator, the live bone transforms when there is no usable
// record, or the prepared record. A false result can still leave matrices written to out, for
// instance when all bones are missing.
bool SkinnedMeshRendererManager::CalculateBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int32_t count) const
{
    if (renderer.GetBones().empty() && renderer.GetBindPoseCount() >= 1)
    {
        SkinnedMeshAnimation* animation = InstalledSkinnedMeshAnimation();
        Object* animator = renderer.GetBoundAnimator();
        if (animation == nullptr || animator == nullptr || renderer.GetAnimatorBoneMap().size() < static_cast<size_t>(count))
            return false;
        return animation->CalculateBoneWorldMatrices(*animator, renderer.GetAnimatorBoneMap().data(), static_cast<uint32_t>(count),
                                                     renderer.GetAnimatorRootIndex(), out);
    }
    const int32_t slot = renderer.GetManagerSlot();
    const PreparedSkinnedRenderer* record = slot >= 0 && !m_Dirty.Test(static_cast<uint32_t>(slot)) ? m_Prepared[slot] : nullptr;
    if (record == nullptr)
    {
        const dynamic_array<PPtr<Transform>>& bones = renderer.GetBones();
        if (count == 0 || bones.size() < static_cast<size_t>(count))
            return false;
        bool present = false;
        for (int32_t i = 0; i < count; ++i)
        {
            Transform* bone = bones[static_cast<size_t>(i)].Get();
            // Identity matches what the record path gives a missing bone, whose node 0 is the
            // identity base there.
            out[i] = bone != nullptr ? bone->GetLocalToWorldMatrix() : Matrix4x4f::identity;
            present = present || bone != nullptr;
        }
        return present;
    }
    if (record->boneCount < count)
        return false;
    ManagerTempArray<Matrix4x4f> nodes(std::max<uint32_t>(record->nodeCount, 1));
    ComposeNodeMatrices(*record, Matrix4x4f::identity, nodes.Get());
    for (int32_t i = 0; i < count; ++i)
        out[i] = nodes[static_cast<size_t>(record->boneNode[i])];
    return record->anyBonePresent != 0;
}

// Computes base times bone world matrix times bind pose, leaving out the last factor when
// bindPoses is null.
bool SkinnedMeshRendererManager::CalculateSkinMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& base, const Matrix4x4f* bindPoses,
                                                       Matrix4x4f* out, int32_t count) const
{
    const int32_t slot = renderer.GetManagerSlot();
    const PreparedSkinnedRenderer* record = slot >= 0 && !m_Dirty.Test(static_cast<uint32_t>(slot)) ? m_Prepared[slot] : nullptr;
    // Animator-bound records are excluded because they have no node arrays; they go through
    // CalculateBoneWorldMatrices below. Here the base is placed in node 0, which saves a separate
    // multiplication per bone.
    if (record != nullptr && record->animatorBound == 0)
    {
        if (record->boneCount < count)
            return false;
        ManagerTempArray<Matrix4x4f> nodes(std::max<uint32_t>(record->nodeCount, 1));
        ComposeNodeMatrices(*record, base, nodes.Get());
        for (int32_t i = 0; i < count; ++i)
        {
            const Matrix4x4f& node = nodes[static_cast<size_t>(record->boneNode[i])];
            if (bindPoses != nullptr)
                MultiplyMatrices4x4(&node, &bindPoses[i], &out[i]);
            else
                out[i] = node;
        }
        return record->anyBonePresent != 0;
    }
    // From here on, out serves as its own scratch space: it first receives the world matrices and
    // is then overwritten with the final products.
    if (!CalculateBoneWorldMatrices(renderer, out, count))
        return false;
    if (bindPoses != nullptr)
        MultiplyMatrixArrayWithBase4x4(&base, out, bindPoses, out, static_cast<size_t>(count));
    else
        for (int32_t i = 0; i < count; ++i)
            MultiplyMatrices4x4(&base, &out[i], &out[i]);
    return true;
}

void SkinnedMeshRendererManager::UpdateAllSkinnedMeshes(int mode, dynamic_array<SkinnedMeshRenderer*>* output)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const PlayerSettings* settings = GetPlayerSettings();
    const bool clamp = settings != nullptr && settings->GetLegacyClampBlendShapeWeights();
    // With clamping off, the limits are infinite, so code that applies them needs no separate case
    // for it.
    m_BlendShapeClamp[0] = clamp ? 0.0f : -kInfinity;
    m_BlendShapeClamp[1] = clamp ? 1.0f : kInfinity;

    dynamic_array<SkinnedMeshRenderer*> list(kMemTempAlloc);
    // The sum is an upper bound, because a renderer can be in both sets: 3 visible and 2 offscreen
    // with one in common reserve 5 entries for a list of 4.
    list.reserve(size_t{m_Visible.GetCount()} + m_Offscreen.GetCount());
    if (mode == 1)
        for (uint32_t slot = 0; slot < m_Slots.GetSlotCount(); ++slot)
            if ((m_Visible.Test(slot) || m_Offscreen.Test(slot)) && m_Renderers[slot] != nullptr)
                list.push_back(m_Renderers[slot]);
    // Modes other than 1 also end here, since the list is filled just for mode 1. In that case
    // output is left as it was.
    if (list.empty())
        return;
    SkinnedMeshRenderer::SkinBatch(mode, list.data(), list.size());
    if (output != nullptr)
        output->assign(list.begin(), list.end());
}

void SkinnedMeshRendererManager::StaticInitialize()
{
    if (s_SkinnedMeshRendererManager != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemRenderer, sizeof(SkinnedMeshRendererManager), 8);
    s_SkinnedMeshRendererManager = new (memory) SkinnedMeshRendererManager();
    RegisterSkinnedMeshRendererTypeUpdates();
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    // Records hold indices into the hierarchy's storage, so a rebuild makes them stale. The root
    // system below also listens for removed children, parent changes and destruction, which can
    // alter the chain between a root and its bones.
    s_SkinnedMeshRendererManager->m_RendererSystem = dispatch.RegisterSystem(
        "SkinnedMeshRendererManager::kHierarchySystemInvalidationRenderer", kHierarchyChangeStorageRebuilt, &OnRendererHierarchyInvalidated);
    s_SkinnedMeshRendererManager->m_RootSystem = dispatch.RegisterSystem(
        "SkinnedMeshRendererManager::kHierarchySystemInvalidationRoot",
        kHierarchyChangeStorageRebuilt | kHierarchyChangeChildRemoved | kHierarchyChangeParent | kHierarchyChangeDestroyed,
        &OnRootHierarchyInvalidated);
}

// Undoes StaticInitialize, and does nothing without an instance. The systems are unregistered
// while the manager is still whole, so no callback is left pointing at a destroyed one.
void SkinnedMeshRendererManager::StaticDestroy()
{
    SkinnedMeshRendererManager* manager = s_SkinnedMeshRendererManager;
    if (manager == nullptr)
        return;
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    dispatch.UnregisterSystem(&manager->m_RendererSystem);
    dispatch.UnregisterSystem(&manager->m_RootSystem);
    UnregisterSkinnedMeshRendererTypeUpdates();
    // The renderers outlive the manager here. With slot -1, their later calls to methods that
    // check the slot return early and do not index a freed array.
    for (uint32_t slot = 0; slot < manager->m_Slots.GetSlotCount(); ++slot)
        if (SkinnedMeshRenderer* renderer = manager->m_Renderers[slot])
            renderer->SetManagerSlot(-1);
    s_SkinnedMeshRendererManager = nullptr;
    // The instance was built with placement new in allocated memory, so it is destroyed by hand
    // and then freed under the same label.
    manager->~SkinnedMeshRendererManager();
    VELTO_FREE(kMemRenderer, manager);
}
