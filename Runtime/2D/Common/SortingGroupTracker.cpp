/*
 * Queues sorting groups that need an update and turns the root groups into position and key
 * records for the renderer sorter and the culling scene. Renderer changes arrive through
 * RendererChanged or the resort hook and end in MarkDirty, which lists nested groups. Update
 * drains that list first and then rebuilds the records, which CopySortingGroupsToScene later
 * copies out. One global tracker backs all of this; the hooks are installed when it is created and
 * withdrawn before it is destroyed.
 */
#include "Runtime/2D/Common/SortingGroupTracker.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
SortingGroupTracker* s_SortingGroupTracker = nullptr;

// Installed as a plain function pointer, so it looks the tracker up on each call and does nothing
// while there is none.
void MarkGroupDirtyForRenderer(uint32_t groupIndex)
{
    if (s_SortingGroupTracker != nullptr)
        s_SortingGroupTracker->MarkGroupDirty(groupIndex);
}

void CopySortingGroupsToScene(SharedRendererScene& scene)
{
    // Without a tracker the scene's list stays as it was; it is not emptied.
    if (s_SortingGroupTracker == nullptr)
        return;
    const dynamic_array<SortingGroupRootInfo>& infos = s_SortingGroupTracker->GetRootInfos();
    scene.sortingGroups.resize_uninitialized(infos.size());
    // Records keep the group index as their position, so null and nested groups still take up a
    // slot.
    for (size_t i = 0; i < infos.size(); ++i)
        scene.sortingGroups[i] = SortingGroupRecord{AABB(infos[i].position, infos[i].extents), infos[i].key};
}
} // namespace

SortingGroupTracker::SortingGroupTracker() : m_Groups(kMemDynamicArray), m_RootInfos(kMemDynamicArray) {}

uint32_t SortingGroupTracker::PackSortingKey(uint32_t value)
{
    // The signed shift brings down the high half with its sign, and the bias moves it to
    // 0..0xFFFF, so it cannot spill into the low half's bits. Compared as unsigned numbers, keys
    // then order like the signed halves: 0 packs to 0x80008000, while 0x0001FFFF (high 1, low -1)
    // packs to 0x7FFF8001 and sorts before it.
    const int32_t signedValue = static_cast<int32_t>(value);
    return ((value << 16) ^ 0x80000000u) | static_cast<uint32_t>((signedValue >> 16) + 0x8000);
}

void SortingGroupTracker::MarkDirty(TrackedSortingGroup& group)
{
    group.m_Dirty = 1;
    // A root group gets only the dirty byte: Update reads its position and value afresh without
    // needing it listed.
    if (group.GetRootSortingGroupIndex() != kSortingGroupNone)
        m_DirtyGroups.insert(m_DirtyGroups.begin(), group.m_DirtyNode);
}

void SortingGroupTracker::MarkGroupDirty(uint32_t groupIndex)
{
    if (groupIndex == kSortingGroupNone || groupIndex >= m_Groups.size() || m_Groups[groupIndex] == nullptr)
        return;
    MarkDirty(*m_Groups[groupIndex]);
}

void SortingGroupTracker::RendererChanged(Renderer& renderer)
{
    const uint32_t reported = renderer.GetSortingGroupID(0);
    // Entry 0 stands for the whole renderer here: if it names a group, the hierarchy is not
    // searched.
    if (reported != kSortingGroupNone)
    {
        MarkGroupDirty(reported);
        return;
    }
    TrackedSortingGroup* found = nullptr;
    GameObject* from = renderer.GetGameObjectPtr();
    while (from != nullptr && GetSortingGroupLookupServices().findInParents != nullptr)
    {
        TrackedSortingGroup* group = GetSortingGroupLookupServices().findInParents(*from);
        if (group == nullptr)
            break;
        // A disabled, inactive or unindexed group does not count, and the search goes on above it.
        if (group->IsSortingGroupEnabled() && group->IsSortingGroupActive() && group->GetSortingGroupIndex() != kSortingGroupNone)
        {
            found = group;
            break;
        }
        // Continues from the parent of the group's owner, since searching from the owner again
        // would find the same group.
        Transform* parent = group->GetSortingGroupOwner().GetTransform().GetParent();
        from = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    if (found != nullptr)
    {
        MarkDirty(*found);
        return;
    }
    // No usable group above: the ID is cleared on every sorting entry, not just on the one read at
    // the start.
    for (int32_t entry = 0; entry < renderer.GetSortingEntryCount(); ++entry)
        renderer.SetSortingGroupID(kSortingGroupNone, entry);
}

void SortingGroupTracker::Update()
{
    if (m_Groups.empty())
        return;
    while (!m_DirtyGroups.empty())
    {
        ListNode<TrackedSortingGroup>& node = m_DirtyGroups.front();
        node.GetData()->UpdateSortingGroup();
        // A group whose update left it listed is taken off here, so the loop
        // always ends.
        if (!m_DirtyGroups.empty() && &m_DirtyGroups.front() == &node)
            node.RemoveFromList();
    }
    // Runs after the dirty groups have updated, so the root test and the sorting values below are
    // current. The array stays parallel to m_Groups.
    m_RootInfos.resize_initialized(m_Groups.size(), SortingGroupRootInfo{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0});
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        TrackedSortingGroup* group = m_Groups[i];
        if (group == nullptr || group->GetRootSortingGroupIndex() != kSortingGroupNone)
            continue;
        m_RootInfos[i] = SortingGroupRootInfo{group->GetSortingGroupOwner().GetTransform().GetPosition(), Vector3f(1, 1, 1),
                                              PackSortingKey(group->GetSortingValue())};
    }
}

void SortingGroupTracker::CopyRootInfos(dynamic_array<SortingGroupRootInfo>& out) const
{
    out.assign(m_RootInfos.begin(), m_RootInfos.end());
}

SortingGroupTracker* GetSortingGroupTracker()
{
    return s_SortingGroupTracker;
}

void CreateSortingGroupTracker()
{
    if (s_SortingGroupTracker != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(SortingGroupTracker), 16, kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
    s_SortingGroupTracker = new (memory) SortingGroupTracker();
    GetSortingGroupResortServices().resort = &MarkGroupDirtyForRenderer;
    GetSharedRendererSceneServices().copySortingGroups = &CopySortingGroupsToScene;
}

void DestroySortingGroupTracker()
{
    if (s_SortingGroupTracker == nullptr)
        return;
    GetSortingGroupResortServices().resort = nullptr;
    SharedRendererSceneServices& services = GetSharedRendererSceneServices();
    // Cleared only while it is still this file's function, so a hook installed by someone else
    // survives.
    if (services.copySortingGroups == &CopySortingGroupsToScene)
        services.copySortingGroups = nullptr;
    SortingGroupTracker* tracker = s_SortingGroupTracker;
    // The global goes null before the destructor runs, so a lookup made during destruction finds
    // no tracker.
    s_SortingGroupTracker = nullptr;
    // Placement new built the object, so the destructor call and the release of its memory are
    // separate steps.
    tracker->~SortingGroupTracker();
    FreeMemory(tracker, kMemManager, __FILE__, __LINE__);
}

void RegisterSortingGroupTrackerCallbacks()
{
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    // The check keeps a repeated call from registering a callback twice.
    if (!callbacks.initialize.IsRegistered(&CreateSortingGroupTracker))
        callbacks.initialize.Register(&CreateSortingGroupTracker);
    if (!callbacks.cleanup.IsRegistered(&DestroySortingGroupTracker))
        callbacks.cleanup.Register(&DestroySortingGroupTracker);
}

void UpdateSortingGroupTracker()
{
    if (s_SortingGroupTracker != nullptr)
        s_SortingGroupTracker->Update();
}
