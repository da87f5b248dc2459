/*
 * Checks the light manager through one shared event log, written by both the test lights and the
 * test listener, so a test can compare refreshes and notifications in the order they happened. The
 * fixture creates the manager and adds the listener before each test, then takes the manager down
 * before the game objects go. The tests cover the life of the change system, list order, removal
 * of an unlisted light and refreshing after movement.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
std::vector<std::string> s_LightEvents;

class RecordingLight : public LightListEntry
{
public:
    RecordingLight(const char* name, Transform* transform) : m_Name(name), m_Transform(transform) {}
    Transform* GetLightTransform() const override { return m_Transform; }
    // Only logs, so the number of entries is the number of refreshes.
    void RefreshTransformData() override { s_LightEvents.push_back("refresh " + m_Name); }
    const std::string& Name() const { return m_Name; }

private:
    std::string m_Name;
    Transform* m_Transform;
};

class RecordingListener : public LightManagerListener
{
public:
    void OnLightAdded(LightListEntry& light) override { s_LightEvents.push_back("added " + Of(light)); }
    void OnLightRemoved(LightListEntry& light) override { s_LightEvents.push_back("removed " + Of(light)); }
    void OnLightChanged(LightListEntry& light) override { s_LightEvents.push_back("changed " + Of(light)); }

private:
    // The cast holds because the lights these tests hand to the manager are all RecordingLight
    // objects.
    static std::string Of(LightListEntry& light) { return static_cast<RecordingLight&>(light).Name(); }
};

class LightManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        LightManager::Initialize();
        GetLightManager()->AddListener(&m_Listener);
        // Cleared last, so events from an earlier test cannot leak into this one.
        s_LightEvents.clear();
    }
    void TearDown() override
    {
        // The manager goes first, while the listener it points to and the transforms it tracks
        // still exist.
        LightManager::Cleanup();
        for (GameObject* gameObject : m_Objects)
            DestroyObjectChecked(gameObject);
    }
    Transform& MakeTransform(const char* name)
    {
        GameObject& gameObject = MakeTestGameObject(name);
        m_Objects.push_back(&gameObject);
        return gameObject.GetTransform();
    }
    static std::vector<std::string> ListedNames()
    {
        std::vector<std::string> names;
        for (LightListEntry& light : GetLightManager()->GetAllLights())
            names.push_back(static_cast<RecordingLight&>(light).Name());
        return names;
    }
    // Asks the dispatch rather than the manager, so it shows the real effect of adding and
    // removing a light.
    static bool Interested(Transform& transform)
    {
        return GetTransformChangeDispatch().IsSystemInterested(transform.GetTransformAccess(), LightManager::GetTransformChangeSystem());
    }

    RecordingListener m_Listener;
    std::vector<GameObject*> m_Objects;
};

TEST_F(LightManagerTest, TheSystemIsRegisteredForMovesAndLeavesWithTheManager)
{
    // Copied before Cleanup, which resets the stored handle.
    const TransformChangeSystemHandle system = LightManager::GetTransformChangeSystem();
    ASSERT_NE(kInvalidTransformChangeSystem, system);
    EXPECT_STREQ("LightManager::kSystemTRS", GetTransformChangeDispatch().GetSystemName(system));
    EXPECT_EQ(1ull << system, GetTransformChangeDispatch().GetInterestMask(kTransformChangeTRS) & (1ull << system));
    EXPECT_TRUE(GetLightManager()->GetAllLights().empty());
    LightManager::Cleanup();
    EXPECT_EQ(nullptr, GetLightManager());
    EXPECT_EQ(kInvalidTransformChangeSystem, LightManager::GetTransformChangeSystem());
    // Gives TearDown a manager again. The fixture's listener is not added to this one.
    LightManager::Initialize();
}

TEST_F(LightManagerTest, ReAddingALightMovesItToTheEnd)
{
    RecordingLight a("a", &MakeTransform("A"));
    RecordingLight b("b", &MakeTransform("B"));
    RecordingLight c("c", &MakeTransform("C"));
    LightManager& manager = *GetLightManager();
    manager.AddLight(a);
    manager.AddLight(b);
    manager.AddLight(c);
    // Relinks the light without a removal: a, b, c becomes b, c, a, and the log gains a second
    // "added a" but no "removed a".
    manager.AddLight(a);
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), ListedNames());
    EXPECT_EQ((std::vector<std::string>{"added a", "added b", "added c", "added a"}), s_LightEvents);
    EXPECT_TRUE(Interested(*a.GetLightTransform()));
    manager.RemoveLight(c);
}

TEST_F(LightManagerTest, RemovingAnUnlistedLightOnlyClearsItsInterestAndNotifies)
{
    Transform& transform = MakeTransform("Lamp");
    RecordingLight listed("listed", &MakeTransform("Listed"));
    RecordingLight lamp("lamp", &transform);
    LightManager& manager = *GetLightManager();
    manager.AddLight(listed);
    // Interest is set by hand because the lamp was never added; without it the later check for
    // cleared interest would prove nothing.
    GetTransformChangeDispatch().SetSystemInterested(transform.GetTransformAccess(), LightManager::GetTransformChangeSystem(), true);
    // Drops the "added listed" event so the log holds only what the removal causes.
    s_LightEvents.clear();

    manager.RemoveLight(lamp);
    EXPECT_FALSE(Interested(transform));
    EXPECT_FALSE(lamp.IsInList());
    EXPECT_EQ((std::vector<std::string>{"listed"}), ListedNames());
    EXPECT_EQ((std::vector<std::string>{"removed lamp"}), s_LightEvents);

    manager.NotifyLightChanged(listed);
    manager.RemoveListener(&m_Listener);
    // The listener is gone by now, so this second notification must leave no entry; the log still
    // ends with a single "changed listed".
    manager.NotifyLightChanged(listed);
    EXPECT_EQ((std::vector<std::string>{"removed lamp", "changed listed"}), s_LightEvents);
    manager.RemoveLight(listed);
    // Clearing interest does not depend on listeners: none is left at this point.
    EXPECT_FALSE(Interested(*listed.GetLightTransform()));
}

TEST_F(LightManagerTest, OnlyMovedLightsAreRefreshedAndEachOnce)
{
    Transform& movedTransform = MakeTransform("Moved");
    Transform& stillTransform = MakeTransform("Still");
    RecordingLight moved("moved", &movedTransform);
    RecordingLight still("still", &stillTransform);
    RecordingLight unlisted("unlisted", &MakeTransform("Unlisted"));
    LightManager& manager = *GetLightManager();
    manager.AddLight(moved);
    manager.AddLight(still);
    // Drains whatever is pending from creating the transforms, and the clear below drops any
    // refreshes it logged, so the test starts from a settled state.
    manager.UpdateChangedLights();
    s_LightEvents.clear();
    EXPECT_TRUE(manager.IsLightTransformUpToDate(moved));
    EXPECT_FALSE(manager.IsLightTransformUpToDate(unlisted)) << "a light that is not listed is never up to date";

    // Two changes to one transform before the update must still give one refresh.
    movedTransform.SetLocalPosition(Vector3f(1, 2, 3));
    movedTransform.SetLocalScale(Vector3f(2, 2, 2));
    // This light was never added, so its transform has no listener and the move must not show up
    // in the log.
    unlisted.GetLightTransform()->SetLocalPosition(Vector3f(4, 5, 6));
    EXPECT_FALSE(manager.HasNoPendingTransformChange(moved));
    EXPECT_TRUE(manager.IsLightTransformUpToDate(still));
    // Goes through the second name for the update, as the check above does for the pending test,
    // so both aliases are covered.
    manager.ProcessTransformChanges();
    EXPECT_EQ((std::vector<std::string>{"refresh moved"}), s_LightEvents);
    EXPECT_TRUE(manager.IsLightTransformUpToDate(moved));

    manager.UpdateChangedLights();
    // The one entry is the earlier "refresh moved".
    EXPECT_EQ(1u, s_LightEvents.size()) << "nothing moved since";
    // The lights are locals, and their addresses are registered with the dispatch, so they are
    // removed before they go out of scope.
    manager.RemoveLight(moved);
    manager.RemoveLight(still);
}
} // namespace
