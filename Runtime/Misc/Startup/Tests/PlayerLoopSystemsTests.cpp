/*
 * Runs single player loop systems straight from their slots and checks what they ask of recording
 * device, screen, image and camera services. The fixture puts the recorders behind the seams and
 * installs the player's own systems; a test that needs a module's system installs the
 * composition's on top. The recorders append to one shared list, so the order of calls across
 * different services can be compared. Slots, seams, batch mode and frame rendering are
 * process-wide, and TearDown resets them for the next test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/2D/Common/SortingGroupTracker.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/PlayerScreenManager.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Misc/Startup/Tests/StartupTestSupport.h"

namespace
{
// Shared by the recorders and the hooks. SetUp clears it, and tests clear it again between their
// steps so that each comparison covers one step.
std::vector<std::string> s_SystemCalls;

class RecordingPlayerGfxDevice : public IPlayerGfxDevice
{
public:
    bool Exists() override { return true; }
    int GetPresentAnswer() override { return presentAnswer; }
    void ResetFrameStats() override { s_SystemCalls.push_back("reset frame stats"); }
    void SyncAtWaitPoint(int waitPoint) override { s_SystemCalls.push_back("sync " + std::to_string(waitPoint)); }
    // Besides recording, BeginFrame and EndFrame keep inFrame up to date, so a later system that
    // asks IsInsideFrame gets an answer that fits the calls made so far.
    void BeginFrame() override
    {
        s_SystemCalls.push_back("begin frame");
        inFrame = true;
    }
    void EndFrame() override
    {
        s_SystemCalls.push_back("end frame");
        inFrame = false;
    }
    bool IsInsideFrame() override { return inFrame; }
    void PresentFrame() override { s_SystemCalls.push_back("present"); }

    bool inFrame = false;

    // Tests that do not set it run with answer 1, where the frame is presented after drawing.
    int presentAnswer = 1;
};

// Records pointer processing and resolution changes only. The other calls are accepted silently so
// that they do not disturb the expected lists.
class RecordingScreenManager : public IPlayerScreenManager
{
public:
    void SetBlockingFlag(int, bool) override {}
    int GetBlockingFlags() const override { return 0; }
    void SetAllowCursorLock(bool) override {}
    void SetRequestedCursorLock(int) override {}
    void SelectDisplay(int) override {}
    bool IsStereoscopic() const override { return false; }
    void ProcessPointer() override { s_SystemCalls.push_back("process pointer"); }
    void ApplyPendingResolution() override { s_SystemCalls.push_back("apply resolution"); }
};
RecordingScreenManager s_RecordingScreen;

class RecordingImageServices : public IPlayerImageServices
{
public:
    int ReleaseRenderBuffers(int idleFrames) override
    {
        // The argument becomes part of the entry, so a test can check it: 15 idle frames give
        // "release buffers idle 15".
        s_SystemCalls.push_back("release buffers idle " + std::to_string(idleFrames));
        return 3;
    }
};

class RecordingCameraServices : public IPlayerCameraServices
{
public:
    void RunCameraCallbackLists() override { s_SystemCalls.push_back("camera callback lists"); }
    void NotifyInvisibleRenderers() override { s_SystemCalls.push_back("notify invisible"); }
};

// Calls the function in a slot as the loop would. A failed assertion leaves only this helper, so
// the null function is not called, but the calling test carries on and is marked as failed.
void RunSystem(PlayerLoopSlot slot)
{
    PlayerLoopUpdateFunction function = GetPlayerLoopFunction(slot);
    ASSERT_NE(function, nullptr) << slot;
    function();
}

class PlayerLoopSystemsTest : public testing::Test
{
    // The overrides are declared before the recorders, and members are destroyed in reverse, so
    // the recorders die first. That is why TearDown takes the recorders out of the seams itself.
    Seam<IPlayerCameraServices>::ScopedOverride m_IPlayerCameraServicesSeam;
    Seam<IPlayerGfxDevice>::ScopedOverride m_IPlayerGfxDeviceSeam;
    Seam<PlayerScreenManagerServices>::ScopedOverride m_PlayerScreenManagerServicesSeam;
    Seam<IPlayerImageServices>::ScopedOverride m_IPlayerImageServicesSeam;
    Seam<PlayerServices>::ScopedOverride m_PlayerServicesSeam;

protected:
    void SetUp() override
    {
        // Some tests create engine objects such as sprites and game objects, which need their
        // classes.
        EnsureEngineClassesForTests();
        s_SystemCalls.clear();
        InstallPlayerLoopSystemFunctions();
        m_IPlayerGfxDeviceSeam.Install(&m_Device);
        m_IPlayerImageServicesSeam.Install(&m_Images);
        m_IPlayerCameraServicesSeam.Install(&m_Cameras);
        // The manager handed out is a file-scope object, not one from the heap, so the function
        // that gives it back does nothing.
        m_PlayerScreenManagerServicesSeam.Install(
            PlayerScreenManagerServices{[]() -> IPlayerScreenManager* { return &s_RecordingScreen; }, [](IPlayerScreenManager*) {}});
        // Comes after the services are installed, because creation has to go through them to reach
        // the recording screen.
        CreateScreenManager();
    }
    void TearDown() override
    {
        // Goes first, while the services that supplied the screen manager are still in place.
        DestroyScreenManager();
        m_IPlayerGfxDeviceSeam.Install(nullptr);
        m_IPlayerImageServicesSeam.Install(nullptr);
        m_IPlayerCameraServicesSeam.Install(nullptr);
        m_PlayerServicesSeam.Install(PlayerServices());
        // Tests switch batch mode on and frame rendering off and do not switch them back
        // themselves, so that is done here.
        SetIsBatchMode(false);
        SetFrameRenderingEnabled(true);
        // Empties each slot, including those a test filled from the composition.
        for (int slot = 0; slot < kPlayerLoopSlotCount; ++slot)
            SetPlayerLoopFunction(static_cast<PlayerLoopSlot>(slot), nullptr);
    }

    RecordingPlayerGfxDevice m_Device;
    RecordingImageServices m_Images;
    RecordingCameraServices m_Cameras;
};

// Checks both sides of the installation: slots that the player's systems take, and slots that must
// stay empty for modules or have no function at all.
TEST_F(PlayerLoopSystemsTest, TheInstallationFillsThePlayersSlotsOnly)
{
    EXPECT_NE(GetPlayerLoopFunction(kPlayerLoopInitializationPlayerUpdateTime), nullptr);
    EXPECT_NE(GetPlayerLoopFunction(kPlayerLoopPostLateUpdateMemoryFrameMaintenance), nullptr);
    EXPECT_EQ(GetPlayerLoopFunction(kPlayerLoopEarlyUpdateGpuTimestamp), nullptr);
    // The modules' systems are joined from their registrations.
    for (PlayerLoopSlot slot : {kPlayerLoopFixedUpdatePhysicsFixedUpdate, kPlayerLoopEarlyUpdateUpdateInputManager,
                                kPlayerLoopEarlyUpdateSpriteAtlasManagerUpdate, kPlayerLoopPostLateUpdateSortingGroupsUpdate,
                                kPlayerLoopEarlyUpdateUpdatePreloading, kPlayerLoopPostLateUpdateUpdateAllSkinnedMeshes,
                                kPlayerLoopEarlyUpdateUpdateCanvasRectTransform, kPlayerLoopPostLateUpdateUpdateCanvasRectTransform,
                                kPlayerLoopPostLateUpdatePlayerUpdateCanvases, kPlayerLoopPostLateUpdatePlayerEmitCanvasGeometry})
        EXPECT_EQ(GetPlayerLoopFunction(slot), nullptr) << slot;
    EXPECT_EQ(GetPlayerLoopFunction(kPlayerLoopPreLateUpdateUpdateHighLevelNetworking), nullptr);
    // Both dynamic-frame-rate systems share one function.
    EXPECT_EQ(GetPlayerLoopFunction(kPlayerLoopUpdateScriptRunDelayedDynamicFrameRate),
              GetPlayerLoopFunction(kPlayerLoopPostLateUpdateScriptRunDelayedDynamicFrameRate));
}

TEST_F(PlayerLoopSystemsTest, TheEarlyUpdateDispatchesTheAtlasRequests)
{
    // The fixture leaves the atlas slot empty; without this call RunSystem would find no function
    // there.
    InstallComposedModulePlayerLoopSystems();
    Sprite* sprite = CreateObjectFromCode<Sprite>();
    sprite->GetAtlasTags().push_back(core::string("ui"));
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    // The manager is shared, so requests left by other tests are dropped before this test counts
    // on its state.
    manager.Clear();
    manager.QueueAtlasRequest(sprite->GetInstanceID());
    EXPECT_TRUE(manager.AreRequestsPending());
    RunSystem(kPlayerLoopEarlyUpdateSpriteAtlasManagerUpdate);
    EXPECT_FALSE(manager.AreRequestsPending());
    // Cleared before the sprite is deleted, so that the manager keeps nothing that refers to it.
    manager.Clear();
    Object::DeleteInstance(sprite);
}

namespace
{
// A group inside another, so that marking it lists it for the update.
class CountingSortingGroup final : public TrackedSortingGroup
{
public:
    explicit CountingSortingGroup(GameObject& owner) : owner(owner) {}
    GameObject& GetSortingGroupOwner() const override { return owner; }
    bool IsSortingGroupEnabled() const override { return true; }
    bool IsSortingGroupActive() const override { return true; }
    uint32_t GetSortingGroupIndex() const override { return 0; }
    // Differs from the group's own index 0, and that difference is what makes it an inner group
    // rather than a root.
    uint32_t GetRootSortingGroupIndex() const override { return 1; }
    uint32_t GetSortingValue() const override { return 0; }
    void UpdateSortingGroup() override
    {
        ++updates;
        // The group takes its own node off the list that marking put it on, so one marking leads
        // to one update.
        m_DirtyNode.RemoveFromList();
    }
    GameObject& owner;
    int updates = 0;
};
} // namespace

TEST_F(PlayerLoopSystemsTest, TheLateUpdateUpdatesTheSortingGroups)
{
    InstallComposedModulePlayerLoopSystems();
    RunSystem(kPlayerLoopPostLateUpdateSortingGroupsUpdate); // no tracker: nothing to do
    CreateSortingGroupTracker();
    GameObject* owner = CreateObjectFromCode<GameObject>();
    CountingSortingGroup group(*owner);
    // The first entry of the new tracker's list, at position 0. That matches the index the group
    // reports and the one marked dirty on the next line.
    GetSortingGroupTracker()->GetGroups().push_back(&group);
    GetSortingGroupTracker()->MarkGroupDirty(0);
    RunSystem(kPlayerLoopPostLateUpdateSortingGroupsUpdate);
    EXPECT_EQ(1, group.updates);
    EXPECT_EQ(1u, GetSortingGroupTracker()->GetRootInfos().size());
    // The tracker holds a pointer to the group, a local, so it goes before the group and its owner
    // do.
    DestroySortingGroupTracker();
    Object::DeleteInstance(owner);
}

TEST_F(PlayerLoopSystemsTest, FrameStatisticsResetFollowsThePresentAnswer)
{
    // The statistics are reset once per frame, at a point that depends on the answer. With 0 the
    // early update resets them and the profiler's end of frame does not; with 1 it is the other
    // way round.
    for (int answer : {0, 1})
    {
        m_Device.presentAnswer = answer;
        s_SystemCalls.clear();
        RunSystem(kPlayerLoopEarlyUpdateResetFrameStatsAfterPresent);
        EXPECT_EQ(s_SystemCalls.size(), answer == 0 ? 1u : 0u) << answer;
        // Cleared between the two systems, so that each size counts the entries of one system.
        s_SystemCalls.clear();
        RunSystem(kPlayerLoopPostLateUpdateProfilerEndFrame);
        EXPECT_EQ(s_SystemCalls.size(), answer == 1 ? 1u : 0u) << answer;
    }
}

TEST_F(PlayerLoopSystemsTest, BatchModeAndFrameRenderingGateTheirSystems)
{
    RunSystem(kPlayerLoopEarlyUpdateProcessMouseInWindow);
    RunSystem(kPlayerLoopPostLateUpdateBatchModeUpdate);
    RunSystem(kPlayerLoopEarlyUpdateRendererNotifyInvisible);
    // Three systems ran but two left an entry: outside batch mode the batch mode update does
    // nothing.
    EXPECT_EQ(s_SystemCalls, (std::vector<std::string>{"process pointer", "notify invisible"}));

    s_SystemCalls.clear();
    SetIsBatchMode(true);
    RunSystem(kPlayerLoopEarlyUpdateProcessMouseInWindow);
    RunSystem(kPlayerLoopPostLateUpdateBatchModeUpdate);
    // In batch mode the pointer is no longer processed, and the batch update runs the camera
    // callback lists before it syncs.
    EXPECT_EQ(s_SystemCalls, (std::vector<std::string>{"camera callback lists", "sync 0"}));

    s_SystemCalls.clear();
    // Batch mode is still on here. Without frame rendering both the batch update and the renderer
    // notification fall silent, while a pending resolution is still applied.
    SetFrameRenderingEnabled(false);
    RunSystem(kPlayerLoopPostLateUpdateBatchModeUpdate);
    RunSystem(kPlayerLoopEarlyUpdateRendererNotifyInvisible);
    RunSystem(kPlayerLoopPostLateUpdateUpdateResolution);
    EXPECT_EQ(s_SystemCalls, (std::vector<std::string>{"apply resolution"}));
}

TEST_F(PlayerLoopSystemsTest, TheFrameIsRenderedAndPresentedOutsideBatchModeOnly)
{
    RunSystem(kPlayerLoopPostLateUpdateFinishFrameRendering);
    RunSystem(kPlayerLoopPostLateUpdatePresentAfterDraw);
    // Rendering begins the frame and syncs but leaves the frame open; the present step then ends
    // it before presenting. The recorder's inFrame carries that state from one system to the
    // other.
    const std::vector<std::string> expected = {"begin frame", "sync 0", "end frame", "present"};
    EXPECT_EQ(s_SystemCalls, expected);

    s_SystemCalls.clear();
    SetIsBatchMode(true);
    RunSystem(kPlayerLoopEarlyUpdatePresentBeforeUpdate);
    RunSystem(kPlayerLoopPostLateUpdateFinishFrameRendering);
    RunSystem(kPlayerLoopPostLateUpdatePresentAfterDraw);
    // In batch mode none of the three steps may reach the device, the present before the update
    // included.
    EXPECT_TRUE(s_SystemCalls.empty());
}

TEST_F(PlayerLoopSystemsTest, HooksRunInOrderWhereTheirSystemsCallThem)
{
    Seam<PlayerServices>::ScopedOverride playerServicesSeam;
    // A reference to the services inside the override, so the assignments below change what the
    // systems will call.
    PlayerServices& hooks = *playerServicesSeam;
    // Entries 0 and 3 are filled and the two between are left empty, so the system has to skip
    // gaps and still call the rest in index order.
    hooks.frameStarted[0] = [] { s_SystemCalls.push_back("frame started 1"); };
    hooks.frameStarted[3] = [] { s_SystemCalls.push_back("frame started 4"); };
    hooks.frameComplete = [] { s_SystemCalls.push_back("frame complete"); };
    hooks.framePostPresent = [] { s_SystemCalls.push_back("post present"); };
    // The module joins the composition for this test only, and its callback must come after the
    // idle render buffers are released.
    const ScopedComposedModuleForTests collectingModule(
        "VeltoTestCollecting", [](ModuleRegistration& registration)
        { registration.AfterIdleRenderBuffersReleased([] { s_SystemCalls.push_back("module after release"); }); });

    RunSystem(kPlayerLoopPostLateUpdatePlayerSendFrameStarted);
    RunSystem(kPlayerLoopEarlyUpdatePlayerCleanupCachedData);
    RunSystem(kPlayerLoopPostLateUpdatePlayerSendFrameComplete);
    RunSystem(kPlayerLoopPostLateUpdatePlayerSendFramePostPresent);
    // The first two entries come from one system, the release and the module's callback from the
    // next, and the last two from one system each.
    const std::vector<std::string> expected = {"frame started 1", "frame started 4", "release buffers idle 15", "module after release",
                                               "frame complete",  "post present"};
    EXPECT_EQ(s_SystemCalls, expected);

    s_SystemCalls.clear();
    SetFrameRenderingEnabled(false);
    RunSystem(kPlayerLoopPostLateUpdatePlayerSendFrameComplete);
    RunSystem(kPlayerLoopPostLateUpdatePlayerSendFramePostPresent);
    // The completion hooks are still set, so the empty list shows that frame rendering alone holds
    // them back.
    EXPECT_TRUE(s_SystemCalls.empty());
}
TEST_F(PlayerLoopSystemsTest, InputSystemsDriveTheInputManager)
{
    InstallComposedModulePlayerLoopSystems();
    // Without an input manager the systems do nothing.
    for (PlayerLoopSlot slot : {kPlayerLoopEarlyUpdateUpdateInputManager, kPlayerLoopPreUpdateCheckTexFieldInput,
                                kPlayerLoopPostLateUpdateInputEndFrame, kPlayerLoopPostLateUpdateResetInputAxis})
        RunSystem(slot);

    InputManager* input = CreateObjectFromCode<InputManager>();
    // The axis is set before the world plays, so the two updates below differ only in the playing
    // flag: the first must leave "Horizontal" at 0, the second must bring it to 1.
    input->SetJoystickAxisValue(1, 0, 1.0f);
    CacheWorldPlayingFlag(false);
    RunSystem(kPlayerLoopEarlyUpdateUpdateInputManager);
    EXPECT_EQ(input->AxisValue("Horizontal"), 0.0f);
    CacheWorldPlayingFlag(true);
    RunSystem(kPlayerLoopEarlyUpdateUpdateInputManager);
    EXPECT_EQ(input->AxisValue("Horizontal"), 1.0f);

    input->SetKeyPressed('k', true);
    RunSystem(kPlayerLoopPostLateUpdateInputEndFrame);
    // The end of the frame clears the "went down this frame" state but not the held state.
    EXPECT_FALSE(input->GetKeyDown('k'));
    EXPECT_TRUE(input->GetKey('k'));

    // A text field that takes input within the frame clears the live input.
    RunSystem(kPlayerLoopPreUpdateCheckTexFieldInput);
    // Set after the check system has run, so the change falls within the frame. The reset then
    // drops the held key, which the end of the frame had kept.
    input->SetTextFieldInput(true);
    RunSystem(kPlayerLoopPostLateUpdateResetInputAxis);
    EXPECT_FALSE(input->GetKey('k'));
    // TearDown does not touch this flag, so the test resets it itself.
    CacheWorldPlayingFlag(false);
    Object::DeleteInstance(input);
}
} // namespace

// The queued GUI events' step is the GUI module's (its registration joins the
// system); the player's own systems leave its slot to it.
TEST_F(PlayerLoopSystemsTest, TheQueuedGUIEventsStepIsTheGUIModules)
{
    // Holds the functions that SetUp installed, to be put back at the end.
    PlayerLoopUpdateFunction saved[kPlayerLoopSlotCount];
    for (int slot = 0; slot < kPlayerLoopSlotCount; ++slot)
        saved[slot] = GetPlayerLoopFunction(static_cast<PlayerLoopSlot>(slot));
    // Emptied before installing again, so that the null below shows that the player's own systems
    // leave this slot alone.
    SetPlayerLoopFunction(kPlayerLoopPreUpdateIMGUISendQueuedEvents, nullptr);
    InstallPlayerLoopSystemFunctions();
    EXPECT_EQ(GetPlayerLoopFunction(kPlayerLoopPreUpdateIMGUISendQueuedEvents), nullptr);
    InstallComposedModulePlayerLoopSystems();
    // The module is not initialised: its step does nothing.
    RunSystem(kPlayerLoopPreUpdateIMGUISendQueuedEvents);
    // The step ran from a filled slot, as RunSystem requires, and still asked nothing of the
    // recorded services.
    EXPECT_TRUE(s_SystemCalls.empty());
    for (int slot = 0; slot < kPlayerLoopSlotCount; ++slot)
        SetPlayerLoopFunction(static_cast<PlayerLoopSlot>(slot), saved[slot]);
}
