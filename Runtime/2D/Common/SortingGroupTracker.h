#pragma once

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class Renderer;

// No sorting group (20-bit group indices).
constexpr uint32_t kSortingGroupNone = 0xFFFFF;

// What the tracker reads of a sorting group. The sorting-group component
// derives from it; the tracker keeps the dirty byte and the list node.
class TrackedSortingGroup
{
public:
    TrackedSortingGroup() : m_DirtyNode(this) {}
    virtual ~TrackedSortingGroup() = default;

    virtual GameObject& GetSortingGroupOwner() const = 0;
    virtual bool IsSortingGroupEnabled() const = 0;
    // The owning game object is active.
    virtual bool IsSortingGroupActive() const = 0;
    virtual uint32_t GetSortingGroupIndex() const = 0;
    // kSortingGroupNone for a root group (one inside no other group).
    virtual uint32_t GetRootSortingGroupIndex() const = 0;
    // Two signed 16-bit halves.
    virtual uint32_t GetSortingValue() const = 0;
    // Brings the group up to date; takes it off the dirty list.
    virtual void UpdateSortingGroup() = 0;

    uint8_t m_Dirty = 0;
    ListNode<TrackedSortingGroup> m_DirtyNode;
};

// What the renderer sorter reads of a root group.
struct SortingGroupRootInfo
{
    Vector3f position;
    Vector3f extents; // always (1, 1, 1)
    uint32_t key;
};

// The nearest sorting group on the game object or its parents, or null.
// The sorting-group component installs it; until then no renderer has a
// group above it.
using FindSortingGroupInParents = TrackedSortingGroup* (*)(GameObject& gameObject);

struct SortingGroupLookupServices
{
    FindSortingGroupInParents findInParents = nullptr;
};
VELTO_SEAM(SortingGroupLookupServices, GetSortingGroupLookupServices, "VeltoSpriteRenderer")

// The one list of sorting groups: marks groups dirty as renderers below them
// change, updates the dirty ones once a frame and publishes the root groups'
// sorting data. Main thread only.
class SortingGroupTracker
{
public:
    SortingGroupTracker();

    // Indexed by group index; the sorting-group component keeps it.
    dynamic_array<TrackedSortingGroup*>& GetGroups() { return m_Groups; }
    uint64_t GetGroupCount() const { return m_Groups.size(); }
    const dynamic_array<SortingGroupRootInfo>& GetRootInfos() const { return m_RootInfos; }
    List<ListNode<TrackedSortingGroup>>& GetDirtyGroups() { return m_DirtyGroups; }

    void RendererChanged(Renderer& renderer);
    // Sets the group's dirty byte and, for a group inside another, moves it
    // to the head of the dirty list; an index past the groups marks nothing.
    void MarkGroupDirty(uint32_t groupIndex);
    // Once a frame: the dirty groups update, then the root groups' infos.
    void Update();
    void CopyRootInfos(dynamic_array<SortingGroupRootInfo>& out) const;

    // ((value << 16) ^ 0x80000000) | ((value >> 16) + 0x8000): both halves
    // biased, low half first.
    static uint32_t PackSortingKey(uint32_t value);

private:
    void MarkDirty(TrackedSortingGroup& group);

    dynamic_array<TrackedSortingGroup*> m_Groups;
    dynamic_array<SortingGroupRootInfo> m_RootInfos;
    List<ListNode<TrackedSortingGroup>> m_DirtyGroups;
};

// The tracker while it exists (between the start-up and shut-down
// callbacks), else null.
SortingGroupTracker* GetSortingGroupTracker();
// The start-up callback: makes the tracker ("Manager") and fills the
// renderers' and the culling's sorting-group seams. The shut-down callback
// empties them and frees it.
void CreateSortingGroupTracker();
void DestroySortingGroupTracker();
// Registers both callbacks with the engine's start-up and clean-up.
void RegisterSortingGroupTrackerCallbacks();
// The frame's step ("PostLateUpdate/SortingGroupsUpdate"): the tracker's
// update when it exists.
void UpdateSortingGroupTracker();
