#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/Startup/EngineInitialization.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/PlayerFrame.h"
#include "Runtime/Misc/Startup/Tests/RecordingPlayerServices.h"
#include "Runtime/Misc/Startup/Tests/StartupTestSupport.h"

namespace
{
using namespace startup_tests;

std::vector<int> s_PauseNotifications;

void RecordPauseChange(bool paused)
{
    s_PauseNotifications.push_back(paused ? 1 : 0);
}

// Pause and focus act only once the build settings are loaded.
class PlayerPauseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesForTests();
        m_BuildSettings = Object::CreateInstanceOfType(TypeOf<GlobalGameManager>(), FindTypeByName("BuildSettings"));
        SetManagerInSlot(kBuildSettingsSlot, m_BuildSettings);
        SetPlayerPauseState(kPlayerRunning);
        CreateScreenManager();
        Journal().clear();
        s_PauseNotifications.clear();
        GetGlobalCallbacks().pauseChanged.Register(&RecordPauseChange);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().pauseChanged.Unregister(&RecordPauseChange);
        SetManagerInSlot(kBuildSettingsSlot, nullptr);
        Object::DeleteInstance(m_BuildSettings);
        SetPlayerPauseState(kPlayerRunning);
    }

    RecordingPlayerServices services;
    Object* m_BuildSettings = nullptr;
};

TEST_F(PlayerPauseTest, PausingByTheApplicationTellsAudioGraphsScreenAndListeners)
{
    SetPlayerPause(kPlayerPausedByApplication, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPausedByApplication);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"audio.SetPaused 1", "playables.SetAllGraphsPaused 1", "screen.SetAllowCursorLock 0",
                                                   "screen.SetBlockingFlag 2"}));
    EXPECT_EQ(s_PauseNotifications, (std::vector<int>{1}));

    // A request for state 1 while paused by the application does nothing.
    Journal().clear();
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPausedByApplication);
    EXPECT_TRUE(Journal().empty());

    // Back to running, without notification.
    SetPlayerPause(kPlayerRunning, false);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_EQ(RecordingPlayerServices::Screen()->GetBlockingFlags(), 0);
    EXPECT_EQ(s_PauseNotifications, (std::vector<int>{1}));
}

TEST_F(PlayerPauseTest, StateOneIsEnteredFromRunningAndNotifiesNobody)
{
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
    EXPECT_EQ(CountOf("audio.SetPaused 1"), 1);
    EXPECT_EQ(IndexOf("screen.SetAllowCursorLock 0"), -1);
    EXPECT_TRUE(s_PauseNotifications.empty());
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(s_PauseNotifications, (std::vector<int>{0}));
    // No change, no work.
    Journal().clear();
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(PlayerPauseTest, WithoutBuildSettingsPauseAndFocusOnlyTouchTheScreen)
{
    SetManagerInSlot(kBuildSettingsSlot, nullptr);
    SetPlayerPause(kPlayerPausedByApplication, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    SetPlayerFocus(false, true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"screen.SetBlockingFlag 16"}));
    SetPlayerFocus(true, true);
}

TEST_F(PlayerPauseTest, FocusChangesOnceUnlessForced)
{
    Seam<PlayerServices>::ScopedOverride playerServicesSeam;
    static int touchResets = 0;
    touchResets = 0;
    playerServicesSeam->resetTouches = [] { ++touchResets; };
    SetPlayerFocus(true, true);
    EXPECT_TRUE(GetPlayerFocus());
    SetPlayerFocus(false, false);
    EXPECT_FALSE(GetPlayerFocus());
    EXPECT_EQ(touchResets, 1);
    EXPECT_EQ(RecordingPlayerServices::Screen()->GetBlockingFlags(), kScreenBlockedByFocusLost);
    SetPlayerFocus(false, false);
    EXPECT_EQ(touchResets, 1);
    SetPlayerFocus(false, true);
    EXPECT_EQ(touchResets, 2);
    SetPlayerFocus(true, false);
    EXPECT_EQ(RecordingPlayerServices::Screen()->GetBlockingFlags(), 0);
}
} // namespace

namespace
{
using namespace startup_tests;

TEST(ResetEngineForNewSceneTest, RunsTheSceneResetListThenTheModulesResets)
{
    EnsureEngineClassesForTests();
    RecordingPlayerServices services;
    static bool sceneResetFirst = false;
    sceneResetFirst = false;
    void (*recordReset)() = [] { sceneResetFirst = Journal().empty(); };
    GetGlobalCallbacks().sceneReset.Register(recordReset);
    const ScopedComposedModuleForTests resettingModule("VeltoTestReset", [](ModuleRegistration& registration)
                                                      { registration.AtNewSceneReset([] { Note("module.AtNewSceneReset"); }); });

    ResetEngineForNewScene();
    GetGlobalCallbacks().sceneReset.Unregister(recordReset);

    EXPECT_TRUE(sceneResetFirst);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"image.ReleaseRenderBuffers 0", "device.NewScene", "module.AtNewSceneReset",
                                                   "camera.RunRendererTypeUpdates", "camera.ResetLightProbeProxyVolumes",
                                                   "camera.ReapplyQualityLevel"}));
}
} // namespace

namespace
{
TEST(PlayerLowMemoryTest, RunsTheLowMemoryList)
{
    static int heard = 0;
    heard = 0;
    void (*listener)() = [] { ++heard; };
    GetGlobalCallbacks().lowMemory.Register(listener);
    PlayerLowMemory();
    GetGlobalCallbacks().lowMemory.Unregister(listener);
    EXPECT_EQ(heard, 1);
}
} // namespace
