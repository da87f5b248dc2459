/*
 * Keeps a use-counted cache of the world positions of anchor transforms, keyed by instance id.
 * AddAnchor reads the position at once when the transform is loaded and otherwise puts the id in
 * the pending set, which Update tries again on each call. After that the change dispatch reports
 * moves to UpdatePositionsJob, while OnHierarchyChanged sends an anchor back to the pending set.
 * Create has to run before anchors are added, because it registers both change systems, and each
 * AddAnchor needs a matching RemoveAnchor.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeAnchorManager.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
ReflectionProbeAnchorManager* s_AnchorManager = nullptr;

// The hierarchy changes after which an anchor's transform is looked up
// again: rebuilt storage, a new parent, destruction, another scene.
constexpr uint32_t kAnchorHierarchyKinds =
    kHierarchyChangeStorageRebuilt | kHierarchyChangeParent | kHierarchyChangeDestroyed | kHierarchyChangeScene;

// Looks among loaded objects and does not trigger a load. An id that belongs to another type gives
// null as well, which Update treats as not available yet.
Transform* LoadedTransform(InstanceID id)
{
    Object* object = InstanceIDToObjectIfLoaded(id);
    return object != nullptr && object->IsDerivedFrom<Transform>() ? static_cast<Transform*>(object) : nullptr;
}

// Setting an interest gives the transform its hierarchy.
void SetInterests(Transform& transform, bool interested)
{
    // Without a hierarchy there is no interest to clear, and going on would create one for
    // nothing.
    if (!interested && !transform.HasHierarchy())
        return;
    const TransformAccess access = transform.GetTransformAccess();
    if (ReflectionProbeAnchorManager::GetChangeSystem() != kInvalidTransformChangeSystem)
        GetTransformChangeDispatch().SetSystemInterested(access, ReflectionProbeAnchorManager::GetChangeSystem(), interested);
    if (ReflectionProbeAnchorManager::GetHierarchyChangeSystem() != -1)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(access, ReflectionProbeAnchorManager::GetHierarchyChangeSystem(), interested);
}
} // namespace

TransformChangeSystemHandle ReflectionProbeAnchorManager::s_ChangeSystem = kInvalidTransformChangeSystem;
TransformHierarchyChangeSystemHandle ReflectionProbeAnchorManager::s_HierarchyChangeSystem = -1;

ReflectionProbeAnchorManager::ReflectionProbeAnchorManager() : m_Pending(kMemDefault), m_Anchors(kMemDefault) {}

ReflectionProbeAnchorManager::~ReflectionProbeAnchorManager() = default;

ReflectionProbeAnchorManager* ReflectionProbeAnchorManager::Get()
{
    return s_AnchorManager;
}

void ReflectionProbeAnchorManager::Create()
{
    if (s_AnchorManager != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemDefault, sizeof(ReflectionProbeAnchorManager), alignof(ReflectionProbeAnchorManager));
    s_AnchorManager = new (memory) ReflectionProbeAnchorManager();
    // Position is the one transform value an anchor caches, so other kinds of change are not asked
    // for.
    s_ChangeSystem = GetTransformChangeDispatch().RegisterSystem("ReflectionProbeAnchorManager::kChangeSystem", kTransformChangePosition);
    s_HierarchyChangeSystem = GetTransformHierarchyChangeDispatch().RegisterSystem("ReflectionProbeAnchorManager::kHierarchyChangeSystem",
                                                                                   kAnchorHierarchyKinds, &OnHierarchyChanged);
}

void ReflectionProbeAnchorManager::Destroy()
{
    if (s_AnchorManager == nullptr)
        return;
    // The object was built with placement new, so its destructor is called by hand before the
    // memory goes back under the same label.
    s_AnchorManager->~ReflectionProbeAnchorManager();
    VELTO_FREE(kMemDefault, s_AnchorManager);
    // Cleared before the systems are unregistered, so a hierarchy callback arriving in between
    // finds no manager and returns.
    s_AnchorManager = nullptr;
    if (s_ChangeSystem != kInvalidTransformChangeSystem)
        GetTransformChangeDispatch().UnregisterSystem(&s_ChangeSystem);
    if (s_HierarchyChangeSystem != -1)
        GetTransformHierarchyChangeDispatch().UnregisterSystem(&s_HierarchyChangeSystem);
    s_ChangeSystem = kInvalidTransformChangeSystem;
    s_HierarchyChangeSystem = -1;
}

void ReflectionProbeAnchorManager::Resolve(Transform& transform, Anchor& anchor)
{
    // Interest is set before the position is read, so that a move after the read is still
    // reported.
    SetInterests(transform, true);
    anchor.position = transform.GetPosition();
    anchor.pending = 0;
}

void ReflectionProbeAnchorManager::MarkPending(InstanceID id)
{
    // An existing entry keeps its use count and last position, so readers go on getting the old
    // position until Update resolves the anchor again.
    auto found = m_Anchors.Insert(id, Anchor()).first;
    found->value.pending = 1;
    m_Pending.Insert(id);
}

void ReflectionProbeAnchorManager::AddAnchor(InstanceID id)
{
    if (id == kInstanceIDNone)
        return;
    auto found = m_Anchors.Insert(id, Anchor()).first;
    Anchor& anchor = found->value;
    // The first use alone does the lookup; later ones just raise the count. After two AddAnchor
    // calls the count is 2, the first RemoveAnchor leaves the entry in place and the second erases
    // it.
    if (anchor.useCount == 0)
    {
        if (Transform* transform = LoadedTransform(id))
            Resolve(*transform, anchor);
        else
        {
            anchor.pending = 1;
            m_Pending.Insert(id);
        }
    }
    ++anchor.useCount;
}

void ReflectionProbeAnchorManager::RemoveAnchor(InstanceID id)
{
    if (id == kInstanceIDNone)
        return;
    auto found = m_Anchors.Find(id);
    if (found == m_Anchors.end())
        return;
    Anchor& anchor = found->value;
    if (anchor.useCount > 0)
        --anchor.useCount;
    if (anchor.useCount != 0)
        return;
    // A pending anchor has no interests to clear: it was either not resolved yet or lost them in
    // OnHierarchyChanged. A resolved one whose transform is no longer loaded needs nothing either.
    if (anchor.pending != 0)
        m_Pending.Erase(id);
    else if (Transform* transform = LoadedTransform(id))
        SetInterests(*transform, false);
    // Comes last because the anchor reference above points into this entry.
    m_Anchors.Erase(found);
}

void ReflectionProbeAnchorManager::Update()
{
    if (!m_Pending.empty())
    {
        // Ids are collected first and erased after the loop, since erasing from the set while
        // iterating over it could invalidate the iteration.
        dynamic_array<int32_t> resolved(kMemTempAlloc);
        for (int32_t id : m_Pending)
        {
            Transform* transform = LoadedTransform(id);
            // Stays in the set and is tried again at the next Update.
            if (transform == nullptr)
                continue;
            Anchor& anchor = m_Anchors.Insert(id, Anchor()).first->value;
            Resolve(*transform, anchor);
            resolved.push_back(id);
        }
        for (int32_t id : resolved)
            m_Pending.Erase(id);
    }
    // The dispatch takes a bit mask of systems, so handle 3 becomes 8. The pending anchors are
    // resolved first, so their entries are ready when changes are processed.
    if (s_ChangeSystem != kInvalidTransformChangeSystem)
        GetTransformChangeDispatch().ProcessChangesInJobs(1ull << s_ChangeSystem, &UpdatePositionsJob, this);
}

void ReflectionProbeAnchorManager::UpdatePositionsJob(void* userData, const TransformAccess* transforms, size_t count)
{
    ReflectionProbeAnchorManager& manager = *static_cast<ReflectionProbeAnchorManager*>(userData);
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess access = transforms[i];
        const Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
        if (transform == nullptr)
            continue;
        // Looks up without inserting, so the jobs do not reshape the map they share. A transform
        // that is no longer an anchor is skipped.
        auto found = manager.m_Anchors.Find(transform->GetInstanceID());
        if (found != manager.m_Anchors.end())
            found->value.position = TransformAccessOps::GetPosition(access);
    }
}

void ReflectionProbeAnchorManager::OnHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    if (s_AnchorManager == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess access = transforms[i];
        Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
        if (transform == nullptr)
            continue;
        // Both interests are dropped here and set again by Resolve once Update finds the transform
        // loaded.
        if (s_ChangeSystem != kInvalidTransformChangeSystem)
            GetTransformChangeDispatch().SetSystemInterested(access, s_ChangeSystem, false);
        GetTransformHierarchyChangeDispatch().SetSystemInterested(access, s_HierarchyChangeSystem, false);
        s_AnchorManager->MarkPending(transform->GetInstanceID());
    }
}

const ReflectionProbeAnchorManager::Anchor* ReflectionProbeAnchorManager::FindAnchor(InstanceID id) const
{
    // The pointer leads into the map, so it should not be kept across AddAnchor or RemoveAnchor.
    auto found = m_Anchors.Find(id);
    return found != m_Anchors.end() ? &found->value : nullptr;
}

bool ReflectionProbeAnchorManager::IsAnchor(const Transform& transform) const
{
    return FindAnchor(transform.GetInstanceID()) != nullptr;
}

Vector3f ReflectionProbeAnchorManager::GetAnchorPosition(const Transform& transform) const
{
    const Anchor* anchor = FindAnchor(transform.GetInstanceID());
    // An unknown transform gives the origin, which looks like a real position; IsAnchor tells the
    // two apart.
    return anchor != nullptr ? anchor->position : Vector3f(0.0f, 0.0f, 0.0f);
}

const ReflectionProbe* ReflectionProbeAnchorManager::GetAnchorBounds(const Transform* anchor, const AABB& rendererBounds, AABB& bounds,
                                                                     int16_t& probeIndex, int16_t& probeImportance) const
{
    // These defaults are the full answer when there is no anchor: the renderer's own box, and -1
    // for both index and importance.
    bounds = rendererBounds;
    probeIndex = -1;
    probeImportance = -1;
    if (anchor == nullptr)
        return nullptr;
    const Vector3f position = GetAnchorPosition(*anchor);
    const GameObject* gameObject = anchor->GetGameObjectPtr();
    const ReflectionProbe* probe = gameObject != nullptr ? gameObject->QueryComponent<ReflectionProbe>() : nullptr;
    // An anchor whose object carries a type 0 probe with a data record selects that probe
    // directly, and the bounds stay the renderer's. With dataIndex 3 and importance 1 the outputs
    // are 3 and 1.
    if (probe != nullptr && probe->m_Type == 0 && probe->dataIndex >= 0)
    {
        probeIndex = static_cast<int16_t>(probe->dataIndex);
        probeImportance = probe->m_Importance;
        return probe;
    }
    // The renderer's box is moved to the anchor with its size kept: extents (1, 2, 1) and an
    // anchor at (5, 0, 0) give a box from (4, -2, -1) to (6, 2, 1).
    bounds = AABB(position, rendererBounds.GetExtent());
    return nullptr;
}
