#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/PreloadManager/Tests/LoadingTestClasses.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"

namespace
{
class LevelManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePersistentTestClasses();
        InitializeManagerContext();
        InitSceneManager();
    }
    void TearDown() override
    {
        CleanupSceneManager();
        InitializeManagerContext();
    }
};

TEST_F(LevelManagerTest, ScenesTakeTheirManagersFromTheirObjectsOrMakeThem)
{
    const int slot = kRenderSettingsSlot;
    ASSERT_EQ(GetManagerSlotType(slot), TypeOf<LoadingTestRenderSettings>());
    RuntimeSceneManager& manager = GetSceneManager();
    // An empty scene makes the manager of every slot whose class exists.
    Scene* empty = manager.CreateEmptyActiveScene();
    Object* made = manager.GetLevelManager(*empty, slot);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), TypeOf<LoadingTestRenderSettings>());
    EXPECT_EQ(GetManagerFromSlot(slot), made); // installed with the active scene
    EXPECT_EQ(manager.GetLevelManager(*empty, kLightmapSettingsSlot), nullptr);

    // A scene's own managers come from its rank-0 objects; a second one of a
    // kind is refused and the first kept.
    Scene* loaded = manager.CreateScene(0);
    LoadingTestRenderSettings* first = CreateObjectFromCode<LoadingTestRenderSettings>();
    LoadingTestRenderSettings* second = CreateObjectFromCode<LoadingTestRenderSettings>();
    AwakeQueue queue;
    queue.Add(*first);
    queue.Add(*second);
    {
        LogCapture log;
        manager.AddLevelManagers(*loaded, queue);
        EXPECT_TRUE(log.Contains("Multiple managers are loaded of type: RenderSettings"));
    }
    EXPECT_EQ(manager.GetLevelManager(*loaded, slot), first);
    EXPECT_EQ(GetManagerFromSlot(slot), made);
    EXPECT_TRUE(manager.SetActiveScene(loaded));
    EXPECT_EQ(GetManagerFromSlot(slot), first);

    // Unloading a scene destroys its managers.
    const InstanceID madeID = made->GetInstanceID();
    EXPECT_TRUE(manager.UnloadScene(*empty, true));
    EXPECT_EQ(InstanceIDToObjectIfLoaded(madeID), nullptr);
    Object::DeleteInstance(second);
}
} // namespace
