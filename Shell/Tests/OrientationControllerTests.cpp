/*
 * Checks how the shell turns interface orientations into rotations, masks and view controllers.
 * The first fixture covers the free functions, which map between orientation numbers 1 to 4 and
 * affine transforms; the second builds a VeltoAppController and works on the controllers it makes
 * for single orientations. Failed assertions in the shell surface as ShellAsserted exceptions,
 * whose text the tests compare.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Shell/OrientationSupport.h"
#include "Shell/Tests/ShellUnitSupport.h"
#include "Shell/VeltoAppController.h"
#include "Shell/VeltoViewControllers.h"

namespace
{
using ShellAsserted = shell_unit::Asserted;
using shell_unit::ShellUnitTest;

// Sets the screen manager's autorotation set (bit orientation - 1).
void AllowOrientations(int bits)
{
    // Writes all four bits, clearing those not in the set, so nothing is left over from an earlier
    // call.
    for (int bit : {1, 2, 4, 8})
        GetScreenManager()->SetAllowedOrientation(bit, (bits & bit) != 0);
}

ios::AffineTransform RotationByDegrees(double degrees)
{
    // The divisor is 180 / pi, which turns degrees into the radians that Rotation takes.
    return ios::AffineTransform::Rotation(degrees / 57.29577951308232);
}

class OrientationTest : public ShellUnitTest
{
};

TEST_F(OrientationTest, OrientationAfterTransformTurnsByWholeQuarterTurns)
{
    struct Case
    {
        int from;
        double degrees;
        int to;
    };
    // A turn of +90 degrees steps through the cycle 1, 3, 2, 4 and back to 1; -90 steps the other
    // way and 180 skips one. So 4 by 180 passes 1 and ends at 3. The 89.6 entry shows that the
    // angle is rounded to whole degrees before it is matched.
    const Case cases[] = {
        {2, 90, 4}, {3, -90, 1}, {4, 180, 3}, {1, -180, 2}, {2, 0, 2}, {1, 89.6, 3}, {1, 90, 3}, {1, -90, 4}, {3, 180, 4},
    };
    for (const Case& test : cases)
        EXPECT_EQ(OrientationAfterTransform(test.from, RotationByDegrees(test.degrees)), test.to) << test.from << " by " << test.degrees;

    testing::internal::CaptureStdout();
    // 0 is not in the cycle, so it comes back unchanged and a message is printed instead of an
    // assertion.
    EXPECT_EQ(OrientationAfterTransform(0, RotationByDegrees(90)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 90\n");

    try
    {
        // 45 degrees is no quarter turn and has to throw; the line after it is reached only if it
        // did not.
        OrientationAfterTransform(1, RotationByDegrees(45));
        ADD_FAILURE() << "45 degrees did not assert";
    }
    catch (const ShellAsserted& assertion)
    {
        EXPECT_STREQ(assertion.what(), "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    }
}

TEST_F(OrientationTest, ClampMaskAndTransforms)
{
    // Values outside 0 to 4 fall back to 1, while 0 passes through unchanged.
    EXPECT_EQ(ClampOrientation(5), 1);
    EXPECT_EQ(ClampOrientation(-1), 1);
    EXPECT_EQ(ClampOrientation(0), 0);
    EXPECT_EQ(ClampOrientation(4), 4);

    AllowOrientations(1 | 8); // portrait and landscape left
    // The screen manager's bits 1 and 8 stand for orientations 1 and 4. The mask uses 1 <<
    // orientation, so they become 2 + 16 = 18.
    EXPECT_EQ(EnabledOrientationMask(), 18);

    // Round trip over all 16 pairs, including from == to: the transform made for a pair must lead
    // the reverse lookup back to the same target.
    for (int from = 1; from <= 4; ++from)
        for (int to = 1; to <= 4; ++to)
            EXPECT_EQ(OrientationAfterTransform(from, TransformBetweenOrientations(from, to)), to) << from << "->" << to;
}

TEST_F(OrientationTest, OrientViewTurnsTransformAndBounds)
{
    LaunchApplication();
    ios::Ref<ios::ViewController> controller = ios::MakeRef<ios::ViewController>();
    ios::Ref<ios::View> view = ios::MakeRef<ios::View>(ios::Rect(0, 0, 375, 667));
    OrientView(controller.Get(), view.Get(), 4);
    // A quarter turn swaps width and height, 375 x 667 becoming 667 x 375.
    EXPECT_EQ(view->Bounds(), ios::Rect(0, 0, 667, 375));
    const ios::AffineTransform& turned = view->Transform();
    // For a pure rotation a is the cosine and b the sine, so atan2(b, a) recovers the angle. From
    // 1 to 4 it is -90, in line with the table of quarter turns.
    EXPECT_NEAR(std::atan2(turned.b, turned.a) * 57.29577951308232, -90.0, 1e-9);

    // Going back to 1 must undo both the swapped bounds and the turn, so the view's present
    // orientation has to be taken into account.
    OrientView(controller.Get(), view.Get(), 1);
    EXPECT_EQ(view->Bounds(), ios::Rect(0, 0, 375, 667));
    EXPECT_TRUE(view->Transform().IsIdentity());
}

TEST_F(OrientationTest, ViewControllerOrientationFollowsTheInterface)
{
    ios::Application& application = LaunchApplication();
    ios::Ref<ios::ViewController> controller = ios::MakeRef<ios::ViewController>();
    for (int orientation : {1, 3, 2, 4})
    {
        // The controller is not shown in any window, so the orientation it reports can only follow
        // the status bar's.
        application.SetStatusBarOrientation(orientation);
        EXPECT_EQ(ViewControllerOrientation(controller.Get()), orientation);
    }
}

class ViewControllerTest : public ShellUnitTest
{
protected:
    void SetUp() override
    {
        ShellUnitTest::SetUp();
        m_Controller = ios::MakeRef<VeltoAppController>();
        m_Controller->Init();
    }
    void TearDown() override
    {
        // Lets go of the app controller while the environment set up by the base fixture still
        // exists.
        m_Controller = nullptr;
        ShellUnitTest::TearDown();
    }
    // Returns the text of the assertion the call raises, or an empty string if it runs through, so
    // a test can compare for either outcome.
    std::string AssertionOf(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ShellAsserted& assertion)
        {
            return assertion.what();
        }
        return "";
    }
    ios::Ref<VeltoAppController> m_Controller;
};

TEST_F(ViewControllerTest, ControllerFactoriesAssertOnBadOrientationsAndMakeSlotsOnce)
{
    // The two factories differ in the first letter of their message, which tells which of them
    // asserted.
    EXPECT_EQ(AssertionOf([&] { m_Controller->CreateVeltoViewControllerForOrientation(6); }), "bad UIInterfaceOrientation provided");
    EXPECT_EQ(AssertionOf([&] { m_Controller->CreateRootViewControllerForOrientation(0); }), "Bad UIInterfaceOrientation provided");
    ios::Ref<ios::ViewController> first = m_Controller->CreateRootViewControllerForOrientation(3);
    EXPECT_EQ(m_Controller->CreateRootViewControllerForOrientation(3), first);
    // The mask is 1 << orientation, so a controller for 3 alone reports 1 << 3 = 8.
    EXPECT_EQ(first->SupportedInterfaceOrientations(), 8);
    EXPECT_NE(dynamic_cast<VeltoLandscapeRightOnlyViewController*>(first.Get()), nullptr);

    std::vector<ios::ViewController*> visited;
    m_Controller->CreateRootViewControllerForOrientation(2);
    m_Controller->ExecuteForEveryViewController([&](ios::ViewController* controller) { visited.push_back(controller); });
    // Two slots are filled, for orientations 3 and 2. The repeated request for 3 reused its slot,
    // and the rejected 0 left none behind.
    EXPECT_EQ(visited.size(), 2u);

    ios::Ref<ios::ViewController> fallback = m_Controller->CreateVeltoViewControllerDefault();
    EXPECT_EQ(AssertionOf([&] { fallback->SupportedInterfaceOrientations(); }),
              "VeltoDefaultViewController should be used only if velto is set to autorotate");
    // Requesting 5 switches to autorotation, after which the default controller answers without
    // asserting.
    GetScreenManager()->RequestOrientation(5);
    EXPECT_EQ(AssertionOf([&] { fallback->SupportedInterfaceOrientations(); }), "");
}

TEST_F(ViewControllerTest, StatusBarAndEdgesComeFromInfoAndSettings)
{
    ios::Ref<ios::Dictionary> info = ios::MakeRef<ios::Dictionary>();
    info->Set("UIStatusBarHidden", ios::Value(false));
    info->Set("UIStatusBarStyle", ios::Value("UIStatusBarStyleLightContent"));
    // Has to come before the first query in the process, because that query settles both answers.
    WriteInfo(info);
    VeltoPortraitOnlyViewController controller;
    // Read once for the process: a later change of the info is not seen.
    EXPECT_FALSE(controller.PrefersStatusBarHidden());
    EXPECT_EQ(controller.PreferredStatusBarStyle(), 1);
    WriteInfo(ios::MakeRef<ios::Dictionary>());
    EXPECT_FALSE(controller.PrefersStatusBarHidden());
    EXPECT_EQ(controller.PreferredStatusBarStyle(), 1);

    // Unlike the info values, these settings are read at each query. The edge bits pass through
    // unchanged: 1 | 8 = 9, top and right in UIKit's numbering.
    GetPlatformPlayerSettings().deferSystemGesturesMode = 1 | 8;
    GetPlatformPlayerSettings().hideHomeButton = true;
    EXPECT_EQ(controller.PreferredScreenEdgesDeferringSystemGestures(), 9);
    EXPECT_TRUE(controller.PrefersHomeIndicatorAutoHidden());
    GetPlatformPlayerSettings() = PlatformPlayerSettings();
}

TEST_F(ViewControllerTest, NotificationsFollowTheSuperclassWithTheRootControllerAsObject)
{
    ios::Ref<ios::ViewController> locked = m_Controller->CreateRootViewControllerForOrientation(3);
    std::vector<std::string> posted;
    // Starts at a value that is no orientation, so the check for 3 cannot pass unless a
    // notification was delivered.
    int orientationWhenPosted = -1;
    for (const char* name : {kVeltoViewWillLayoutSubviews, kVeltoViewDidLayoutSubviews, kVeltoViewWillAppear, kVeltoViewDidAppear,
                             kVeltoViewWillDisappear, kVeltoViewDidDisappear})
        ios::NotificationCenter::Default().AddObserver(this, name, nullptr,
                                                       [&](const ios::Notification& notification)
                                                       {
                                                           posted.push_back(notification.name);
                                                           EXPECT_EQ(notification.object.Get(), m_Controller->GetRootViewController());
                                                           orientationWhenPosted = m_Controller->InterfaceOrientation();
                                                       });
    locked->ViewWillLayoutSubviews();
    locked->ViewDidLayoutSubviews();
    locked->ViewWillAppear(false);
    EXPECT_EQ(orientationWhenPosted, 3); // updateAppOrientation: ran first
    locked->ViewDidAppear(false);
    locked->ViewWillDisappear(false);
    locked->ViewDidDisappear(false);
    EXPECT_EQ(posted, (std::vector<std::string>{"kVeltoViewWillLayoutSubviews", "kVeltoViewDidLayoutSubviews", "kVeltoViewWillAppear",
                                                "kVeltoViewDidAppear", "kVeltoViewWillDisappear", "kVeltoViewDidDisappear"}));
    // The observers capture locals of this test by reference, so they must be gone before it
    // returns.
    ios::NotificationCenter::Default().RemoveObserver(this);
}

TEST_F(ViewControllerTest, ALockedControllerIgnoresATransitionToAnotherOrientation)
{
    Seam<ShellKeyboardServices>::ScopedOverride shellKeyboardServicesSeam;
    LaunchApplication();
    // Static, so that the lambda below can count without capturing anything.
    static int started = 0;
    shellKeyboardServicesSeam->startReorientation = [] { ++started; };
    ios::Ref<ios::ViewController> portrait = m_Controller->CreateRootViewControllerForOrientation(1);
    ios::Ref<ios::TransitionCoordinator> coordinator = ios::MakeRef<ios::TransitionCoordinator>(RotationByDegrees(90));
    portrait->ViewWillTransitionToSize({667, 375}, coordinator.Get());
    // Runs the animation and completion blocks by hand, so that work the controller might have
    // deferred to them would show up too.
    coordinator->RunAnimations();
    coordinator->RunCompletions();
    EXPECT_EQ(started, 0);
    // The coordinator's turn of 90 degrees would lead from 1 to 3, but the orientation is still at
    // its initial 0.
    EXPECT_EQ(m_Controller->InterfaceOrientation(), 0);
}
} // namespace
