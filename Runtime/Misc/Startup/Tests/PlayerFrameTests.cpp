/*
 * Drives the player's frame rendering and presenting against recording services and reads the
 * outcome from a journal of calls in the order they were made. Presenting depends on two
 * process-wide flags, so the fixture sets both before and after each test and clears the journal
 * once its own set-up is done. A test then shapes the device's answers, calls a frame function and
 * compares the whole journal, or just counts and relative positions where the rest of the sequence
 * does not matter.
 */
#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/PlayerFrame.h"
#include "Runtime/Misc/Startup/Tests/RecordingPlayerServices.h"

namespace
{
using namespace startup_tests;

// A module drawing over each display, as the immediate-mode GUI does.
void RegisterDisplayDrawing(ModuleRegistration& registration)
{
    // Note joins the name and the number, so drawing over display 0 is journalled as
    // "module.drawOverDisplay 0".
    registration.DrawOverDisplay([](int display) { Note("module.drawOverDisplay", display); });
}

class PlayerFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The present functions read and clear these flags, so a value left by another test would
        // change which frames are presented.
        SetPresentPending(true);
        SetInitialPresentPending(true);
        CreateScreenManager();
        // Cleared last, so that calls made while the screen manager is created do not show up in
        // the comparisons.
        Journal().clear();
    }
    void TearDown() override
    {
        SetPresentPending(true);
        SetInitialPresentPending(true);
    }
    // A member, so it is in place before SetUp creates the screen manager and lasts until TearDown
    // is over.
    RecordingPlayerServices services;
};

TEST_F(PlayerFrameTest, RendersEachEngineDisplayBetweenOffscreenCamerasAndTheWaitPoint)
{
    Seam<PlayerServices>::ScopedOverride playerServicesSeam;
    Seam<PlayerShellServices>::ScopedOverride playerShellServicesSeam;
    playerServicesSeam->renderDisplay = [](int display) { Note("hook.renderDisplay", display); };
    playerServicesSeam->drawOverlay = [](int display) { Note("hook.drawOverlay", display); };
    // Puts the drawing module into the composition for this scope only.
    const ScopedComposedModuleForTests drawingModule("VeltoTestDrawing", &RegisterDisplayDrawing);
    // Two displays; the engine renders only the main one.
    playerShellServicesSeam->displayCount = [] { return 2; };
    services.device.sRGBWrite = true;

    // With false the frame is rendered but neither ended nor presented, which is why the present
    // is still pending at the end.
    PlayerRenderFrame(false);

    // The exact sequence matters here. Two displays are reported, yet display 0 is the only one
    // that appears. The module draws after the overlay, and display 0 is selected once more after
    // the wait point.
    const std::vector<std::string> expected = {"device.IsValidState",
                                               "device.SetSRGBWrite 0",
                                               "camera.RenderOffscreenCameras",
                                               "texture.SetBackBufferActive",
                                               "device.BeginFrame",
                                               "screen.SelectDisplay 0",
                                               "device.SetActiveDisplay 0",
                                               "camera.RenderOnscreenCameras 0",
                                               "hook.renderDisplay 0",
                                               "device.SetSRGBWrite 0",
                                               "hook.drawOverlay 0",
                                               "image.DrawFrameOverlay 0",
                                               "device.SetSRGBWrite 0",
                                               "module.drawOverDisplay 0",
                                               "device.SyncAtWaitPoint 0",
                                               "texture.SetBackBufferActive",
                                               "screen.SelectDisplay 0"};
    EXPECT_EQ(Journal(), expected);
    EXPECT_TRUE(IsPresentPending());
}

TEST_F(PlayerFrameTest, OverlayKeepsTheSRGBModeAndRunsOncePerEyeInStereo)
{
    Seam<PlayerServices>::ScopedOverride playerServicesSeam;
    RecordingPlayerServices::Screen()->stereoscopic = true;
    services.camera.scriptablePipeline = true;
    // The device is already inside a frame, so no second BeginFrame may follow.
    services.device.insideFrame = true;

    const ScopedComposedModuleForTests drawingModule("VeltoTestDrawing", &RegisterDisplayDrawing);
    PlayerRenderFrame(true);

    EXPECT_EQ(IndexOf("device.BeginFrame"), -1);
    EXPECT_EQ(CountOf("image.DrawFrameOverlay 0"), 2);
    // The GUI repaints the display once, over both eyes' overlays.
    EXPECT_EQ(CountOf("module.drawOverDisplay 0"), 1);
    // Taken with the checks below, the order is an overlay, eye 1, back to eye 0, then the
    // module's drawing.
    EXPECT_LT(IndexOf("device.SetStereoEye 0"), IndexOf("module.drawOverDisplay 0"));
    const int eyeOne = IndexOf("device.SetStereoEye 1");
    // IndexOf gives -1 for a missing entry, which would slip through a less-than check on the left
    // side, so eye 1 has to be proven present first.
    ASSERT_GE(eyeOne, 0);
    EXPECT_LT(IndexOf("image.DrawFrameOverlay 0"), eyeOne);
    EXPECT_LT(eyeOne, IndexOf("device.SetStereoEye 0"));
    EXPECT_LT(IndexOf("device.SyncAtWaitPoint 0"), IndexOf("camera.RunCameraCallbackLists"));
    // Ended and presented with the end-and-present flag; the rendered frame
    // is no longer waiting for its present.
    EXPECT_LT(IndexOf("camera.RunCameraCallbackLists"), IndexOf("device.EndFrame"));
    EXPECT_LT(IndexOf("device.EndFrame"), IndexOf("device.PresentFrame"));
    EXPECT_FALSE(IsPresentPending());
}

TEST_F(PlayerFrameTest, LostDeviceSkipsTheFrameUnlessItRestores)
{
    {
        // The capture is confined to this block, so the second half of the test runs without it.
        LogCapture capture;
        services.device.validStates = {false};
        PlayerRenderFrame(true);
        const std::vector<LogCapture::Entry> records = capture.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
        EXPECT_EQ(records[0].type, kLogTypeLog);
        // The device is asked once for its state and once whether it can be restored. The refusal
        // ends the frame before a camera is touched.
        EXPECT_EQ(Journal(), (std::vector<std::string>{"device.IsValidState", "device.CanRestore"}));
    }

    Journal().clear();
    // The answers are used up in order: invalid, restore asked; invalid, restore asked again;
    // valid, so the frame is rendered. That makes two CanRestore calls.
    services.device.validStates = {false, false, true};
    services.device.canRestore = true;
    PlayerRenderFrame(false);
    EXPECT_EQ(CountOf("device.CanRestore"), 2);
    EXPECT_GE(IndexOf("camera.RenderOffscreenCameras"), 0);
}

TEST_F(PlayerFrameTest, PresentDecisionFollowsTheDeviceAnswer)
{
    Seam<PlayerServices>::ScopedOverride playerServicesSeam;
    playerServicesSeam->present = [](int phase) { Note("hook.present", phase); };
    // The hook is called on both sides of the device's present, with 1 before it and 0 after it.
    const std::vector<std::string> presented = {"hook.present 1", "device.PresentFrame", "hook.present 0"};

    // Answer 0: only the first frame is presented by the player.
    services.device.presentAnswer = 0;
    // SetUp left the initial present pending, so this call presents although the answer is 0. It
    // uses that flag up, and the next call does nothing.
    PlayerPresentAfterDraw();
    EXPECT_EQ(Journal(), presented);
    Journal().clear();
    PlayerPresentAfterDraw();
    EXPECT_TRUE(Journal().empty());

    // Answer 1: every frame, ending the device frame first.
    services.device.presentAnswer = 1;
    services.device.insideFrame = true;
    // The same call presents again under answer 1, although the initial present is long spent.
    PlayerPresentAfterDraw();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"device.EndFrame", "hook.present 1", "device.PresentFrame", "hook.present 0"}));
}

TEST_F(PlayerFrameTest, PresentBeforeUpdatePresentsALeftOverFrameWithAnswerZero)
{
    services.device.presentAnswer = 0;
    SetPresentPending(true);
    PlayerPresentBeforeUpdate();
    EXPECT_EQ(CountOf("device.PresentFrame"), 1);
    EXPECT_FALSE(IsPresentPending());
    // The first call cleared the pending flag, so this one adds nothing and the count stays at 1.
    PlayerPresentBeforeUpdate();
    EXPECT_EQ(CountOf("device.PresentFrame"), 1);

    services.device.presentAnswer = 1;
    SetPresentPending(true);
    PlayerPresentBeforeUpdate();
    // The journal is not cleared in between, so 1 is still the present from above. With answer 1 a
    // pending frame is not presented before the update.
    EXPECT_EQ(CountOf("device.PresentFrame"), 1);
}

TEST_F(PlayerFrameTest, TargetFrameRateReachesTheShell)
{
    Seam<PlayerShellServices>::ScopedOverride playerShellServicesSeam;
    // Static, so that the hook's lambda can write to it without a capture.
    static int told = 0;
    playerShellServicesSeam->framerateChanged = [](int frameRate) { told = frameRate; };
    SetPlayerTargetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    EXPECT_EQ(told, 30);
    // Keeps the rate of 30 from carrying over into later tests.
    SetPlayerTargetFrameRate(-1);
}
} // namespace
