#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "Runtime/2D/Common/SortingGroupTracker.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Transform/Transform.h"

VELTO_IMPLEMENT_OBJECT_CLASS(SortingTestRenderer, 900954, "")

namespace
{
// A sorting group as the tracker reads it.
class TestSortingGroup final : public TrackedSortingGroup
{
public:
    TestSortingGroup(GameObject& owner, uint32_t index, uint32_t root) : owner(owner), index(index), root(root) {}
    GameObject& GetSortingGroupOwner() const override { return owner; }
    bool IsSortingGroupEnabled() const override { return enabled; }
    // Follows the owner's state, so deactivating the game object is enough to make the group
    // inactive.
    bool IsSortingGroupActive() const override { return owner.IsActive(); }
    uint32_t GetSortingGroupIndex() const override { return index; }
    uint32_t GetRootSortingGroupIndex() const override { return root; }
    uint32_t GetSortingValue() const override { return value; }
    void UpdateSortingGroup() override
    {
        // The group clears its own flag and unlinks its own node. The empty dirty list expected
        // after Update rests on this, and the counter shows that the call was made.
        ++updates;
        m_Dirty = 0;
        m_DirtyNode.RemoveFromList();
    }

    GameObject& owner;
    uint32_t index;
    // Index of the group's root group, or kSortingGroupNone when the group is a root itself. Tests
    // change it to turn a root into a member.
    uint32_t root;
    bool enabled = true;
    uint32_t value = 0;
    int updates = 0;
};

// One group for each object: a second registration on the same owner replaces the first. The
// pointers belong to the fixture, and as the map outlives each test it has to be emptied in
// TearDown.
std::map<GameObject*, TestSortingGroup*>& GroupsByObject()
{
    static std::map<GameObject*, TestSortingGroup*> groups;
    return groups;
}

// GetComponentInParents for the test groups.
TrackedSortingGroup* FindTestGroupInParents(GameObject& gameObject)
{
    // Starts at the object itself and returns the nearest registered group, even a disabled or
    // inactive one. Passing over such groups is left to the tracker, which is what the tests
    // check.
    for (Transform* t = &gameObject.GetTransform(); t != nullptr; t = t->GetParent())
    {
        auto found = GroupsByObject().find(t->GetGameObjectPtr());
        if (found != GroupsByObject().end())
            return found->second;
    }
    return nullptr;
}

// Packs two signed values into one sorting value. The cast to 16 unsigned bits comes first, as
// sign extension of a negative low half would otherwise fill the high half with ones: Halves(-1,
// 2) is 0x0002FFFF.
uint32_t Halves(int16_t low, int16_t high)
{
    return static_cast<uint16_t>(low) | static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16;
}

class SortingGroupTrackerTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        CreateSortingGroupTracker();
        m_SortingGroupLookupServicesSeam->findInParents = &FindTestGroupInParents;
    }
    void TearDown() override
    {
        // The tracker goes first, while the groups and objects it points to still exist; the
        // groups live on until the fixture itself is destroyed.
        DestroySortingGroupTracker();
        GroupsByObject().clear();
        // A parent has to exist before its child is made, so children stand later in the list and
        // the reverse walk destroys them first.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectImmediate(*it);
        SpriteTest::TearDown();
    }

    // Dereferences the current tracker, so it must not be called between
    // DestroySortingGroupTracker and the next creation.
    SortingGroupTracker& Tracker() { return *GetSortingGroupTracker(); }

    GameObject& Object(const char* name, GameObject* parent = nullptr)
    {
        GameObject& gameObject = parent != nullptr ? MakeTestChild(*parent, name) : MakeTestGameObject(name);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    // A group on the game object, registered at its index.
    TestSortingGroup& Group(GameObject& owner, uint32_t index, uint32_t root)
    {
        // Each group is allocated on its own, so its address holds while the vector grows; the
        // map, the tracker and the tests' references all depend on that.
        m_Groups.push_back(std::make_unique<TestSortingGroup>(owner, index, root));
        TestSortingGroup& group = *m_Groups.back();
        GroupsByObject()[&owner] = &group;
        dynamic_array<TrackedSortingGroup*>& groups = Tracker().GetGroups();
        // Registering past the end fills the gap with null entries, so groups may be added in any
        // index order.
        if (groups.size() <= index)
            groups.resize_initialized(index + 1, nullptr);
        groups[index] = &group;
        return group;
    }
    // Copies the list from head to tail, which lets a test compare the order as well as the
    // members.
    std::vector<TrackedSortingGroup*> DirtyList()
    {
        std::vector<TrackedSortingGroup*> out;
        for (ListNode<TrackedSortingGroup>& node : Tracker().GetDirtyGroups())
            out.push_back(node.GetData());
        return out;
    }

    std::vector<GameObject*> m_GameObjects;
    std::vector<std::unique_ptr<TestSortingGroup>> m_Groups;
    Seam<SortingGroupLookupServices>::ScopedOverride m_SortingGroupLookupServicesSeam;
};
} // namespace

TEST_F(SortingGroupTrackerTest, RendererChangedFindsTheEnabledGroupAbove)
{
    GameObject& top = Object("Top");
    GameObject& middle = Object("Middle", &top);
    GameObject& leaf = Object("Leaf", &middle);
    TestSortingGroup& outer = Group(top, 0, kSortingGroupNone);
    TestSortingGroup& inner = Group(middle, 1, 0);
    // The lookup from the leaf meets the inner group first, so the tracker has to go on above it
    // to reach the outer one.
    inner.enabled = false;
    SortingTestRenderer& renderer = AddTestComponent<SortingTestRenderer>(leaf);

    Tracker().RendererChanged(renderer);
    EXPECT_EQ(1, outer.m_Dirty) << "the disabled group is passed over";
    EXPECT_EQ(0, inner.m_Dirty);
    EXPECT_TRUE(DirtyList().empty()) << "a root group is not listed";

    // Once enabled, the nearest group wins. Its root is 0 and not kSortingGroupNone, so it is
    // listed as well as flagged.
    inner.enabled = true;
    Tracker().RendererChanged(renderer);
    EXPECT_EQ(1, inner.m_Dirty);
    EXPECT_EQ(std::vector<TrackedSortingGroup*>{&inner}, DirtyList());
}

TEST_F(SortingGroupTrackerTest, ARendererWithNoGroupAboveLosesItsGroups)
{
    GameObject& top = Object("Top");
    GameObject& leaf = Object("Leaf", &top);
    TestSortingGroup& inactive = Group(top, 0, kSortingGroupNone);
    top.Deactivate();
    SortingTestRenderer& renderer = AddTestComponent<SortingTestRenderer>(leaf);
    // Planted values, so that the reset to kSortingGroupNone can be seen.
    renderer.groups[1] = 7;
    renderer.groups[2] = 9;
    Tracker().RendererChanged(renderer);
    EXPECT_EQ(0, inactive.m_Dirty) << "a group on an inactive object does not count";
    for (uint32_t group : renderer.groups)
        EXPECT_EQ(kSortingGroupNone, group);

    // A renderer that reports its group marks that one at once.
    GameObject& other = Object("Other");
    TestSortingGroup& reported = Group(other, 1, 0);
    // The other object is no parent of the leaf, so only this stored index can lead the tracker to
    // the group.
    renderer.groups[0] = 1;
    Tracker().RendererChanged(renderer);
    EXPECT_EQ(1, reported.m_Dirty);
}

TEST_F(SortingGroupTrackerTest, MarkGroupDirtyCases)
{
    GameObject& owner = Object("Owner");
    // Three groups share an owner, which leaves just the last in the map. That does no harm here,
    // as MarkGroupDirty works by index. No group stands at index 5; it only makes the first two
    // non-root.
    TestSortingGroup& a = Group(owner, 0, 5);
    TestSortingGroup& b = Group(owner, 1, 5);
    TestSortingGroup& root = Group(owner, 2, kSortingGroupNone);

    Tracker().MarkGroupDirty(0);
    Tracker().MarkGroupDirty(1);
    EXPECT_EQ((std::vector<TrackedSortingGroup*>{&b, &a}), DirtyList());
    Tracker().MarkGroupDirty(0);
    EXPECT_EQ((std::vector<TrackedSortingGroup*>{&a, &b}), DirtyList()) << "moved to the head, listed once";
    Tracker().MarkGroupDirty(0);
    EXPECT_EQ((std::vector<TrackedSortingGroup*>{&a, &b}), DirtyList()) << "already at the head";

    Tracker().MarkGroupDirty(2);
    EXPECT_EQ(1, root.m_Dirty);
    EXPECT_EQ(2u, DirtyList().size()) << "a root group is only flagged";

    Tracker().MarkGroupDirty(3); // equal to the group count
    Tracker().MarkGroupDirty(kSortingGroupNone);
    EXPECT_EQ(2u, DirtyList().size());
}

TEST_F(SortingGroupTrackerTest, UpdateRebuildsRootInfosOfRootGroupsOnly)
{
    GameObject& first = Object("First");
    GameObject& second = Object("Second");
    first.GetTransform().SetPosition(Vector3f(1, 2, 3));
    second.GetTransform().SetPosition(Vector3f(4, 5, 6));
    TestSortingGroup& rootGroup = Group(first, 0, kSortingGroupNone);
    TestSortingGroup& other = Group(second, 1, kSortingGroupNone);
    // The bias adds 0x8000 to each half: -1 becomes 0x7FFF and 2 becomes 0x8002, which gives the
    // key 0x7FFF8002 expected below.
    rootGroup.value = Halves(-1, 2);
    other.value = Halves(3, -4);

    Tracker().Update();
    ASSERT_EQ(2u, Tracker().GetRootInfos().size());
    // Taken by value, so these checks do not depend on the array that the second Update writes
    // again.
    const SortingGroupRootInfo info = Tracker().GetRootInfos()[0];
    EXPECT_EQ(Vector3f(1, 2, 3), info.position);
    EXPECT_EQ(Vector3f(1, 1, 1), info.extents);
    EXPECT_EQ(0x7FFF8002u, info.key) << "the biased low half above the biased high half";

    // The second group joins another: its entry is left as it was.
    other.root = 0;
    second.GetTransform().SetPosition(Vector3f(40, 50, 60));
    // The first group is not marked dirty after this move, yet its new position is expected: root
    // entries are refreshed on each Update.
    first.GetTransform().SetPosition(Vector3f(7, 8, 9));
    Tracker().MarkGroupDirty(1);
    Tracker().Update();
    EXPECT_EQ(1, other.updates) << "the dirty group updated itself";
    EXPECT_TRUE(DirtyList().empty());
    EXPECT_EQ(Vector3f(7, 8, 9), Tracker().GetRootInfos()[0].position);
    EXPECT_EQ(Vector3f(4, 5, 6), Tracker().GetRootInfos()[1].position);
    EXPECT_EQ(SortingGroupTracker::PackSortingKey(Halves(3, -4)), Tracker().GetRootInfos()[1].key);

    dynamic_array<SortingGroupRootInfo> copy(kMemTempAlloc);
    Tracker().CopyRootInfos(copy);
    ASSERT_EQ(2u, copy.size());
    EXPECT_EQ(Vector3f(7, 8, 9), copy[0].position);
}

TEST_F(SortingGroupTrackerTest, PackedKeysOrderByTheLowHalfThenTheHighHalf)
{
    struct Case
    {
        int16_t low, high;
        uint32_t key;
    };
    const Case cases[] = {{-1, 2, 0x7FFF8002u}, {0, 0, 0x80008000u}, {-32768, -32768, 0x00000000u}, {32767, 32767, 0xFFFFFFFFu}};
    for (const Case& c : cases)
        EXPECT_EQ(c.key, SortingGroupTracker::PackSortingKey(Halves(c.low, c.high))) << c.low << ", " << c.high;
    // The low half decides although the high halves are the other way round: 0x7FFB8064 is below
    // 0x7FFC7F9C.
    EXPECT_LT(SortingGroupTracker::PackSortingKey(Halves(-5, 100)), SortingGroupTracker::PackSortingKey(Halves(-4, -100)));
}

TEST_F(SortingGroupTrackerTest, TheSeamsReachTheTracker)
{
    GameObject& owner = Object("Owner");
    owner.GetTransform().SetPosition(Vector3f(2, 0, 0));
    TestSortingGroup& inner = Group(owner, 0, 1);
    Group(Object("Root"), 1, kSortingGroupNone).value = Halves(1, 1);
    GameObject& leaf = Object("Leaf", &owner);
    SortingTestRenderer& renderer = AddTestComponent<SortingTestRenderer>(leaf);
    // Index 0 is the inner group, so the sorting change below can mark it without a parent lookup.
    renderer.groups[0] = 0;
    renderer.SetSortingOrder(4);
    EXPECT_EQ(std::vector<TrackedSortingGroup*>{&inner}, DirtyList()) << "a member's sorting change marks its group";

    Tracker().Update();
    SharedRendererScene scene(kMemTempJobAlloc);
    ASSERT_NE(nullptr, GetSharedRendererSceneServices().copySortingGroups);
    GetSharedRendererSceneServices().copySortingGroups(scene);
    ASSERT_EQ(2u, scene.sortingGroups.size());
    EXPECT_EQ(SortingGroupTracker::PackSortingKey(Halves(1, 1)), scene.sortingGroups[1].sortingKey);
    EXPECT_EQ(Vector3f(1, 1, 1), scene.sortingGroups[1].bounds.GetExtent());

    DestroySortingGroupTracker();
    EXPECT_EQ(nullptr, GetSharedRendererSceneServices().copySortingGroups);
    EXPECT_EQ(nullptr, GetSortingGroupTracker());
    renderer.SetSortingOrder(5); // no tracker: nothing happens
    // TearDown destroys a tracker again, so one is put back for it.
    CreateSortingGroupTracker();
}

TEST_F(SortingGroupTrackerTest, StartUpAndShutDownCallbacks)
{
    // SetUp has already made a tracker. It is removed so that the one found after the initialize
    // callbacks must come from them.
    DestroySortingGroupTracker();
    RegisterSortingGroupTrackerCallbacks();
    // Registered twice on purpose: one invoke must still leave a tracker without groups, and one
    // cleanup must remove it.
    RegisterSortingGroupTrackerCallbacks();
    GetEngineLifecycleCallbacks().initialize.Invoke();
    ASSERT_NE(nullptr, GetSortingGroupTracker());
    EXPECT_EQ(0u, GetSortingGroupTracker()->GetGroupCount());
    GetEngineLifecycleCallbacks().cleanup.Invoke();
    EXPECT_EQ(nullptr, GetSortingGroupTracker());
    // The callback lists are shared by the whole program, so the entries are taken out before
    // other tests run.
    GetEngineLifecycleCallbacks().initialize.Unregister(&CreateSortingGroupTracker);
    GetEngineLifecycleCallbacks().cleanup.Unregister(&DestroySortingGroupTracker);
    CreateSortingGroupTracker();
}
