/*
 * Drives a launched shell through device turns and orientation requests, and checks the root
 * controller, status bar, screen size and keyboard hooks after each. Requests and changes of the
 * allowed set take effect over later passes, so the tests run passes until nothing is pending;
 * device turns are checked straight after the call. The hooks write their snapshots to one shared
 * list, which has to be cleared before each turn whose steps are counted.
 */
#include <string>
#include <vector>

#include "Host/iOS/Device.h"
#include "Host/iOS/View.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/ScreenManagerIPhone.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Shell/SplashScreen.h"
#include "Shell/Tests/ShellScenarioSupport.h"
#include "Shell/VeltoViewControllers.h"

namespace
{
using namespace shell_tests;

// Sets the screen manager's autorotation set (bit orientation - 1).
void AllowOrientations(int bits)
{
    // Writes all four bits, so the new set replaces the old one instead of adding to it. With bits
    // 13, orientations 1, 3 and 4 are switched on and 2 is switched off.
    for (int bit : {1, 2, 4, 8})
        GetScreenManager()->SetAllowedOrientation(bit, (bits & bit) != 0);
}

// What the keyboard hooks saw around each interface rotation.
struct RotationStep
{
    std::string step;
    int appOrientation;
    int contentOrientation;
    bool viewRotating;
    bool animations;
    int statusBar;
};
// At file scope because the hooks are lambdas without captures and have nowhere else to write.
std::vector<RotationStep> s_RotationSteps;

void NoteRotationStep(const char* step)
{
    // Reads the live controller and view, so the hooks may fire only while a shell is launched.
    // Values are copied at that moment, which lets a test compare the state before and after a
    // turn.
    VeltoAppController* controller = GetShellState().appController;
    VeltoView* view = controller->GetVeltoView();
    s_RotationSteps.push_back({step, controller->InterfaceOrientation(), view->ContentOrientation(), view->IsRotating(),
                               ios::View::AreAnimationsEnabled(), ios::Application::Shared()->StatusBarOrientation()});
}

void WatchRotations(const Seam<ShellKeyboardServices>::ScopedOverride& hooks)
{
    // Removes steps left by earlier turns, so that one rotation gives exactly two entries: start,
    // then finish.
    s_RotationSteps.clear();
    hooks->startReorientation = [] { NoteRotationStep("start"); };
    hooks->finishReorientation = [] { NoteRotationStep("finish"); };
}

bool GameUIShown()
{
    return GetShellState().appReady;
}

bool RequestDone()
{
    // Both must be settled: a requested orientation and a changed allowed set are tracked
    // separately, and either can still be waiting for a pass.
    return !VeltoHasOrientationRequest() && !VeltoAutorotationChanged();
}

// Whatever the project asked for at start, the portrait-locked controller.
void StartLockedInPortrait()
{
    // Gives the tests a known starting point, orientation 1 with a controller that supports
    // nothing else.
    GetScreenManager()->RequestOrientation(1);
    ASSERT_TRUE(RunPassesUntil(&RequestDone));
    ASSERT_NE(dynamic_cast<VeltoPortraitOnlyViewController*>(GetShellState().appController->GetRootViewController()), nullptr);
}

// Bits (orientation - 1) of the allowed set.
constexpr int kPortrait = 1;
// Orientation 3 is bit 1 << 2 = 4, and orientation 4 is bit 1 << 3 = 8.
constexpr int kLandscapeRight = 4;
constexpr int kLandscapeLeft = 8;

TEST_F(ShellScenarioTest, AutorotationFollowsTheDeviceWithinTheAllowedOrientations)
{
    Seam<ShellKeyboardServices>::ScopedOverride shellKeyboardServicesSeam;
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            ASSERT_TRUE(RunPassesUntil(&GameUIShown));
            StartLockedInPortrait();
            // Request 5 leaves the choice to the allowed set, which is why the default controller
            // replaces the locked one below.
            GetScreenManager()->RequestOrientation(5);
            AllowOrientations(kPortrait | kLandscapeRight | kLandscapeLeft);
            ASSERT_TRUE(RunPassesUntil(&RequestDone));
            ASSERT_NE(dynamic_cast<VeltoDefaultViewController*>(shell.controller->GetRootViewController()), nullptr);
            // This mask uses bit 1 << orientation, one place higher than the allowed set:
            // orientations 1, 3 and 4 give 2, 8 and 16.
            EXPECT_EQ(shell.controller->GetRootViewController()->SupportedInterfaceOrientations(), 2 | 8 | 16);
            // Taken before the turn, to prove that the start hook runs while the status bar still
            // has its old orientation.
            const int before = shell.application->StatusBarOrientation();

            WatchRotations(shellKeyboardServicesSeam);
            GetPlatformPlayerSettings().useOSAutorotation = false;
            shell.application->DeviceOrientationChanged(4);
            ASSERT_EQ(s_RotationSteps.size(), 2u);
            // The keyboard hears of the turn before the will-change, with
            // animations off (the project does not use the OS autorotation).
            EXPECT_EQ(s_RotationSteps[0].appOrientation, 1);
            EXPECT_FALSE(s_RotationSteps[0].viewRotating);
            EXPECT_FALSE(s_RotationSteps[0].animations);
            EXPECT_EQ(s_RotationSteps[0].statusBar, before);
            // The completion: the interface has turned, the view's content
            // turned from 1 to 4 and its rotation finished.
            EXPECT_EQ(s_RotationSteps[1].appOrientation, 4);
            EXPECT_EQ(s_RotationSteps[1].contentOrientation, 4);
            EXPECT_FALSE(s_RotationSteps[1].viewRotating);
            EXPECT_EQ(s_RotationSteps[1].statusBar, 4);
            // Animations were off only for the turn and must be on again afterwards.
            EXPECT_TRUE(ios::View::AreAnimationsEnabled());

            GetPlatformPlayerSettings().useOSAutorotation = true;
            s_RotationSteps.clear();
            shell.application->DeviceOrientationChanged(1);
            ASSERT_EQ(s_RotationSteps.size(), 2u);
            // With the OS autorotation in use, the same path leaves animations on from the start
            // hook onwards.
            EXPECT_TRUE(s_RotationSteps[0].animations);
            EXPECT_EQ(shell.application->StatusBarOrientation(), 1);

            // Upside down is not allowed: nothing turns.
            s_RotationSteps.clear();
            // Orientation 2 needs bit 2, which the set 1 | 4 | 8 lacks.
            shell.application->DeviceOrientationChanged(2);
            EXPECT_TRUE(s_RotationSteps.empty());
            EXPECT_EQ(shell.application->StatusBarOrientation(), 1);
            VeltoShutdown();
        });
}

TEST_F(ShellScenarioTest, ARequestTurnsTheInterfaceThroughTheLockedController)
{
    Seam<ShellKeyboardServices>::ScopedOverride shellKeyboardServicesSeam;
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            ASSERT_TRUE(RunPassesUntil(&GameUIShown));
            // The launch screen and its indicator are gone with the game view shown.
            EXPECT_EQ(SplashScreenView::Instance(), nullptr);
            EXPECT_EQ(LaunchScreenController(), nullptr);
            EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
            GetScreenManager()->RequestOrientation(1);
            // Settles the first request before the hooks are watched, so its own turn cannot be
            // counted with the next one.
            ASSERT_TRUE(RunPassesUntil(&RequestDone));

            WatchRotations(shellKeyboardServicesSeam);
            RunPasses(5); // no request: nothing
            EXPECT_TRUE(s_RotationSteps.empty());

            GetScreenManager()->RequestOrientation(3);
            ASSERT_TRUE(RunPassesUntil(&RequestDone));
            ASSERT_EQ(s_RotationSteps.size(), 2u);
            EXPECT_EQ(s_RotationSteps[0].step, "start");
            EXPECT_EQ(s_RotationSteps[1].step, "finish");
            EXPECT_EQ(s_RotationSteps[1].statusBar, 3);
            EXPECT_EQ(s_RotationSteps[1].appOrientation, 3);
            ios::ViewController* root = shell.controller->GetRootViewController();
            ASSERT_NE(dynamic_cast<VeltoLandscapeRightOnlyViewController*>(root), nullptr);
            EXPECT_EQ(shell.controller->GetRootView()->Bounds(), shell.controller->GetWindow()->Bounds());
            EXPECT_EQ(shell.controller->GetWindow()->RootViewController(), root);
            // The screen bounds turn with the interface: the long side, 667, is now the width. The
            // system size checked further down is in pixels, twice that: 1334.
            EXPECT_EQ(ios::Screen::Main()->Bounds().size.width, 667.0);
            // The transition reported the landscape size and cleared the flags:
            // the requested orientation is the current one again.
            EXPECT_FALSE(ScreenManagerIPhone::IsOrientationRequestPending());
            EXPECT_EQ(ScreenManagerIPhone::GetRequestedOrientation(), 3);
            EXPECT_EQ(GetScreenManager()->GetScreenOrientation(), 3);
            EXPECT_GT(GetScreenManager()->GetWidth(), GetScreenManager()->GetHeight());
            int systemWidth = 0;
            int systemHeight = 0;
            ScreenManagerIPhone::GetSystemSize(&systemWidth, &systemHeight);
            EXPECT_EQ(systemWidth, 1334);
            EXPECT_EQ(systemHeight, 750);

            // A locked controller given another device orientation: no will-change, no completion.
            s_RotationSteps.clear();
            GetScreenManager()->RequestOrientation(1);
            ASSERT_TRUE(RunPassesUntil(&RequestDone));
            // The request for orientation 1 turned the interface and noted its own steps; they
            // must go before the device turn is judged.
            s_RotationSteps.clear();
            shell.application->DeviceOrientationChanged(3);
            EXPECT_TRUE(s_RotationSteps.empty());
            EXPECT_EQ(shell.application->StatusBarOrientation(), 1);

            // topMostController follows presented controllers.
            ios::Ref<ios::ViewController> first = ios::MakeRef<ios::ViewController>();
            ios::Ref<ios::ViewController> second = ios::MakeRef<ios::ViewController>();
            // Builds the chain root, first, second. The topmost controller is the end of the
            // chain, not merely what the root presents.
            shell.controller->GetWindow()->RootViewController()->PresentViewController(first);
            first->PresentViewController(second);
            EXPECT_EQ(shell.controller->TopMostController(), second.Get());
            VeltoShutdown();
        });
}

TEST_F(ShellScenarioTest, AnAllowedSetStillHoldingTheOrientationRetriesWithoutCommitting)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            ASSERT_TRUE(RunPassesUntil(&GameUIShown));
            StartLockedInPortrait();
            GetScreenManager()->RequestOrientation(5);
            AllowOrientations(kPortrait | kLandscapeLeft);
            ASSERT_TRUE(RunPassesUntil(&RequestDone));
            // Kept only to compare addresses later, to tell whether the controller was replaced.
            ios::ViewController* slot0 = shell.controller->GetRootViewController();

            // Swaps orientation 4 for 3 while the current orientation, 1, stays allowed. The
            // controller is then kept and the change stays pending.
            AllowOrientations(kPortrait | kLandscapeRight);
            // A fixed number of passes, because waiting for RequestDone could not succeed here:
            // the changed flag stays set.
            RunPasses(5);
            EXPECT_TRUE(VeltoAutorotationChanged());
            EXPECT_EQ(shell.controller->GetRootViewController(), slot0);

            // A set without the current orientation: slot 0 is replaced and the change committed.
            shell.application->DeviceOrientationChanged(3);
            // Only orientation 4 remains, so the interface cannot stay as it is, whether it stands
            // at 1 or 3.
            AllowOrientations(kLandscapeLeft);
            ASSERT_TRUE(RunPassesUntil(&RequestDone));
            EXPECT_NE(shell.controller->GetRootViewController(), slot0);
            VeltoShutdown();
        });
}
} // namespace
