/*
 * Drives the iOS screen manager from its two sides and checks where they meet. Engine requests go
 * in through the ScreenManager base pointer, while shell reports go in through the static
 * ScreenManagerIPhone functions or the Velto entry functions. Both sides work on state that
 * outlives a single test, so the fixture resets it before and after each one. In the assertions,
 * orientations 1 and 2 are portrait, 3 and 4 landscape, 5 asks for autorotation and 0 is unknown.
 * A requested resolution or orientation is only stored at first; the engine size moves when the
 * shell reports back.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/Application.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/Screen.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/ScreenManagerIPhone.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"

namespace
{
class ScreenManagerIPhoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Host, screen and device state are reset before the manager exists, so it starts from
        // defaults. InstallScreenManagerIPhone must come before Create, because it decides which
        // class Create makes.
        ios::CurrentHostConfiguration() = ios::HostConfiguration();
        ios::Screen::ResetScreens(ios::ScreenSpec());
        ResetDeviceInformationForTests();
        ResetPlatformScreenState();
        InstallScreenManagerIPhone();
        ScreenManager::Create();
        m_Screen = GetScreenManager();
    }
    void TearDown() override
    {
        ScreenManager::Destroy();
        ResetPlatformScreenState();
        ios::Application::SetIdleTimerDisabled(false);
        ios::CurrentHostConfiguration() = ios::HostConfiguration();
        ResetDeviceInformationForTests();
    }
    static std::vector<int> RequestedSize()
    {
        int width = 0;
        int height = 0;
        ScreenManagerIPhone::GetRequestedSize(&width, &height);
        return {width, height};
    }

    ScreenManager* m_Screen = nullptr;
    // As a member it is destroyed after TearDown, so an override set by a test is still in place
    // while ScreenManager::Destroy runs.
    Seam<ScreenManagerServices>::ScopedOverride m_ScreenManagerServicesSeam;
};

TEST_F(ScreenManagerIPhoneTest, CreateMakesTheDeviceForm)
{
    EXPECT_NE(dynamic_cast<ScreenManagerIPhone*>(m_Screen), nullptr);
}

TEST_F(ScreenManagerIPhoneTest, RequestedSizesFitTheOrientation)
{
    struct Case
    {
        int orientation;
        int width;
        int height;
        int storedWidth;
        int storedHeight;
    };
    // Each row gives the orientation, the size asked for and the size expected in the state. With
    // orientation 4, a request of 720 x 1280 is tall on a wide screen, so it is stored as 1280 x
    // 720. Rows that already have the right shape stay as they are, including those with a zero
    // side: 0 x 1280 counts as tall and 720 x 0 as wide. Orientation 0 gives no shape to fit to,
    // so nothing is swapped.
    const Case kCases[] = {
        {1, 1280, 720, 720, 1280}, {4, 720, 1280, 1280, 720}, {3, 1280, 720, 1280, 720},
        {2, 0, 1280, 0, 1280},     {4, 720, 0, 720, 0},       {0, 1280, 720, 1280, 720},
    };
    for (const Case& test : kCases)
    {
        ResetPlatformScreenState();
        // The orientation is written straight into the state, before the request, because the
        // fitting happens when the request is made.
        GetIPhoneScreenState().orientation = test.orientation;
        m_Screen->RequestResolution(test.width, test.height, 1, 60);
        EXPECT_EQ(GetIPhoneScreenState().requestedWidth, test.storedWidth) << test.orientation;
        EXPECT_EQ(GetIPhoneScreenState().requestedHeight, test.storedHeight) << test.orientation;
        EXPECT_EQ(m_Screen->GetRequestedWidth(), test.width) << "the base keeps the request as given";
    }
    EXPECT_TRUE(m_Screen->SetResolutionImmediate(1, 1, 1, 1));

    // A size report fits the request to the new orientation.
    ResetPlatformScreenState();
    // Under portrait 1 the request is first stored as 720 x 1280. The landscape report then turns
    // it to 1280 x 720, and the engine size becomes that request, not the reported 1334 x 750.
    GetIPhoneScreenState().orientation = 1;
    m_Screen->RequestResolution(1280, 720, 1, 60);
    EXPECT_EQ(ScreenManagerIPhone::SetSystemScreenSize(1334, 750, 3), 3);
    EXPECT_EQ(RequestedSize(), (std::vector<int>{1280, 720}));
    EXPECT_EQ(m_Screen->GetWidth(), 1280);
    EXPECT_EQ(m_Screen->GetHeight(), 720);
}

TEST_F(ScreenManagerIPhoneTest, SystemSizeReportsCorrectTheOrientationToTheAspect)
{
    // The size wins over the orientation passed with it: 1334 x 750 is wide, so portrait 2 becomes
    // 4, and 750 x 1334 is tall, so landscape 3 becomes 2. The corrected value is both returned
    // and stored, so the shell and the engine agree on it.
    EXPECT_EQ(ScreenManagerIPhone::SetSystemScreenSize(1334, 750, 2), 4);
    EXPECT_EQ(m_Screen->GetScreenOrientation(), 4);
    EXPECT_EQ(ScreenManagerIPhone::SetSystemScreenSize(750, 1334, 3), 2);
    EXPECT_EQ(m_Screen->GetScreenOrientation(), 2);
    EXPECT_EQ(m_Screen->GetWidth(), 750) << "without a request the engine size is the real size";
    // Orientation 0 is not corrected. The system size and the orientation are still stored, but
    // the engine keeps the 750 of the report before.
    EXPECT_EQ(ScreenManagerIPhone::SetSystemScreenSize(2436, 1125, 0), 0);
    int width = 0;
    int height = 0;
    ScreenManagerIPhone::GetSystemSize(&width, &height);
    EXPECT_EQ(std::vector<int>({width, height}), (std::vector<int>{2436, 1125}));
    EXPECT_EQ(m_Screen->GetScreenOrientation(), 0);
    EXPECT_EQ(m_Screen->GetWidth(), 750) << "an unknown orientation stops before the engine size";
}

TEST_F(ScreenManagerIPhoneTest, OrientationRequestsFollowTheShellsMask)
{
    // Sets the current orientation to 1, which GetRequestedOrientation falls back to once the
    // request is cleared.
    ScreenManagerIPhone::SetSystemScreenSize(750, 1334, 1);
    // Bit n of the mask stands for orientation n: 30 is 2 + 4 + 8 + 16, so orientations 1 to 4 are
    // all allowed.
    m_Screen->RequestOrientation(2);
    EXPECT_TRUE(ScreenManagerIPhone::IsOrientationRequestPending()) << "mask 30 allows upside down";
    EXPECT_EQ(ScreenManagerIPhone::GetRequestedOrientation(), 2);
    ScreenManagerIPhone::ClearOrientationRequest();
    EXPECT_EQ(ScreenManagerIPhone::GetRequestedOrientation(), 1) << "without a request: the current orientation";

    // 5 has no bit in mask 30 and is still accepted, since it asks for autorotation and not for
    // one fixed orientation.
    m_Screen->RequestOrientation(5);
    EXPECT_TRUE(ScreenManagerIPhone::IsOrientationRequestPending());
    EXPECT_TRUE(ScreenManagerIPhone::IsAutorotationRequested());
    ScreenManagerIPhone::ClearOrientationRequest();

    // Values outside 1 to 5 are refused and store nothing past the base's request.
    for (int refused : {0, 6, -1, 31, 32, 1000, -2147483647 - 1})
    {
        // Negative values and those from 32 up are no valid shift counts for a 32-bit mask, so the
        // range has to be checked before any mask bit is looked up. The last value is the smallest
        // int, written as a subtraction because 2147483648 does not fit an int literal.
        m_Screen->RequestOrientation(refused);
        EXPECT_FALSE(ScreenManagerIPhone::IsOrientationRequestPending()) << refused;
        EXPECT_EQ(GetIPhoneScreenState().requestedOrientation, 0) << refused;
        EXPECT_EQ(m_Screen->GetRequestedOrientation(), refused);
    }

    // The allowed set for autorotation flags its change for the shell.
    m_Screen->SetAllowedOrientation(kAllowLandscapeLeft, true);
    EXPECT_TRUE(ScreenManagerIPhone::AutorotationRulesChanged());
    // Landscape left is orientation 3. The codes 0 and 5 name no single orientation, so they are
    // never in the allowed set.
    EXPECT_TRUE(ScreenManagerIPhone::IsOrientationAllowedForAutorotation(3));
    EXPECT_FALSE(ScreenManagerIPhone::IsOrientationAllowedForAutorotation(4));
    EXPECT_FALSE(ScreenManagerIPhone::IsOrientationAllowedForAutorotation(0));
    EXPECT_FALSE(ScreenManagerIPhone::IsOrientationAllowedForAutorotation(5));
    // Clearing the orientation request also clears the flag for changed autorotation rules, so one
    // call acknowledges both.
    ScreenManagerIPhone::ClearOrientationRequest();
    EXPECT_FALSE(ScreenManagerIPhone::AutorotationRulesChanged());
}

TEST_F(ScreenManagerIPhoneTest, GenerationThirtyNineRefusesUpsideDown)
{
    // The device information is reset after the model changes, so that the mask is worked out for
    // this model and not for the default one from SetUp.
    ios::CurrentHostConfiguration().model = "iPhone10,3";
    ResetDeviceInformationForTests();
    // 26 is 2 + 8 + 16: orientations 1, 3 and 4 are allowed, and bit 2, worth 4, is missing.
    ASSERT_EQ(SupportedOrientationMask(), 26);
    ScreenManagerIPhone::SetSystemScreenSize(750, 1334, 1);
    m_Screen->RequestResolution(1334, 750, 1, 60);
    m_Screen->RequestOrientation(2);
    EXPECT_FALSE(ScreenManagerIPhone::IsOrientationRequestPending());
    EXPECT_EQ(RequestedSize(), (std::vector<int>{750, 1334})) << "refused: fitted to the current orientation";
    // An accepted request turns the requested size at once, before the shell reports any new size:
    // 750 x 1334 becomes 1334 x 750 while the screen is still in portrait.
    m_Screen->RequestOrientation(3);
    EXPECT_TRUE(ScreenManagerIPhone::IsOrientationRequestPending());
    EXPECT_EQ(ScreenManagerIPhone::GetRequestedOrientation(), 3);
    EXPECT_EQ(RequestedSize(), (std::vector<int>{1334, 750}));
    m_Screen->RequestOrientation(5);
    EXPECT_TRUE(ScreenManagerIPhone::IsAutorotationRequested());
    ResetDeviceInformationForTests();
}

TEST_F(ScreenManagerIPhoneTest, SleepTimeoutIsTheIdleTimer)
{
    EXPECT_EQ(m_Screen->GetSleepTimeout(), 15);
    // The host has only an on or off idle timer, so the number of seconds is not kept. -1 disables
    // the timer, and 30 enables it again but reads back as 15, the same value as at the start.
    m_Screen->SetSleepTimeout(-1);
    EXPECT_EQ(m_Screen->GetSleepTimeout(), -1);
    EXPECT_TRUE(ios::Application::IsIdleTimerDisabled());
    m_Screen->SetSleepTimeout(30);
    EXPECT_EQ(m_Screen->GetSleepTimeout(), 15);
    EXPECT_FALSE(ios::Application::IsIdleTimerDisabled());
}

TEST_F(ScreenManagerIPhoneTest, SafeAreaIsScaledToTheEngineSize)
{
    // No size has been reported yet, so scaling by the ratio of the engine size to the system size
    // must not let a zero size produce infinities or NaN.
    const Rectf before = m_Screen->GetSafeArea();
    EXPECT_TRUE(std::isfinite(before.x) && std::isfinite(before.y) && std::isfinite(before.width) && std::isfinite(before.height));
    ScreenManagerIPhone::SetSafeArea(0, 132, 1242, 2424);
    const Rectf unscaled = m_Screen->GetSafeArea();
    EXPECT_EQ(unscaled.y, 132.0f) << "before the shell reports a size, the axis is given as it is";
    EXPECT_EQ(unscaled.height, 2424.0f);

    ScreenManagerIPhone::SetSystemScreenSize(1242, 2688, 1);
    ScreenManagerIPhone::SetRenderingSize(621, 1344);
    const Rectf area = m_Screen->GetSafeArea();
    // The engine draws at half the system size, 621 / 1242 and 1344 / 2688, so y goes from 132 to
    // 66 and the height from 2424 to 1212.
    EXPECT_EQ(std::vector<float>({area.x, area.y, area.width, area.height}), (std::vector<float>{0, 66, 621, 1212}));
    float reported[4];
    VeltoReportedSafeArea(reported);
    EXPECT_EQ(reported[1], 132.0f) << "the shell reads its own numbers back";
}

// Kept outside the test so that a lambda without captures can count into it. It outlives the test,
// which therefore sets it to zero first.
int s_CameraAspectResets = 0;

TEST_F(ScreenManagerIPhoneTest, RenderingSizeAndResolutionsAndRefusedSetOrientation)
{
    s_CameraAspectResets = 0;
    // Installed before both shell calls, so the count of one covers the size report and the
    // rendering size together.
    m_ScreenManagerServicesSeam->resetCameraAspects = [] { ++s_CameraAspectResets; };
    ScreenManagerIPhone::SetSystemScreenSize(750, 1334, 1);
    ScreenManagerIPhone::SetRenderingSize(375, 667);
    EXPECT_EQ(s_CameraAspectResets, 1);
    EXPECT_EQ(m_Screen->GetWidth(), 375);
    EXPECT_EQ(m_Screen->GetHeight(), 667);
    // The current resolution is the size the engine draws at, while the list of resolutions holds
    // one entry with the full size of the system screen.
    const ScreenResolution current = m_Screen->GetCurrentResolution();
    EXPECT_EQ(std::vector<int>({current.width, current.height, current.refreshRate}), (std::vector<int>{375, 667, 60}));
    std::vector<ScreenResolution> display;
    m_Screen->GetResolutions(display);
    ASSERT_EQ(display.size(), 1u);
    EXPECT_EQ(std::vector<int>({display[0].width, display[0].height, display[0].refreshRate}), (std::vector<int>{750, 1334, 60}));
    EXPECT_GT(m_Screen->GetDPI(), 0.0f);

    testing::internal::CaptureStdout();
    // On this platform the call only prints its message and leaves the orientation at the 1 from
    // the size report. Capturing has to start before the call for the text to be seen.
    m_Screen->SetScreenOrientation(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(m_Screen->GetScreenOrientation(), 1);
}

// The shell's calls that move the engine size, each as the player makes it:
// one resize event for every change, none when a call leaves the size as it
// was, and a new size stamp with each event.
TEST_F(ScreenManagerIPhoneTest, EveryChangeOfTheEngineSizeRaisesOneResizeEvent)
{
    ASSERT_TRUE(m_Screen->AnnouncesResizes());
    // One call and what must hold after it: the engine size and the number of resize events this
    // call alone raises. The lambdas capture nothing, so they convert to the plain function
    // pointer.
    struct Step
    {
        const char* what;
        void (*change)(ScreenManager& screen);
        int width;
        int height;
        uint64_t events;
    };
    // The steps build on each other and cannot be reordered: each starts from the size,
    // orientation and request that the one before left behind. The 640 x 360 asked for by the
    // script is why the later turn to portrait gives 360 x 640 and not 828 x 1792.
    const Step steps[] = {
        {"the view laid out", [](ScreenManager&) { VeltoReportViewResize(750, 1334, 1); }, 750, 1334, 1},
        {"laid out again at its size", [](ScreenManager&) { VeltoReportViewResize(750, 1334, 1); }, 750, 1334, 0},
        {"the window resized", [](ScreenManager&) { VeltoReportViewResize(828, 1792, 1); }, 828, 1792, 1},
        {"turned to landscape", [](ScreenManager&) { VeltoReportViewResize(1792, 828, 3); }, 1792, 828, 1},
        {"turned over, same size", [](ScreenManager&) { VeltoReportViewResize(1792, 828, 4); }, 1792, 828, 0},
        {"a report without orientation", [](ScreenManager&) { VeltoReportViewResize(10, 20, 0); }, 1792, 828, 0},
        {"the surface drawn smaller", [](ScreenManager&) { VeltoReportRenderingSize(896, 414); }, 896, 414, 1},
        {"the surface at its size again", [](ScreenManager&) { VeltoReportRenderingSize(896, 414); }, 896, 414, 0},
        // A script's resolution is no resize until the shell has drawn the
        // surface at it and reported it.
        {"a resolution asked for by a script", [](ScreenManager& screen) { screen.RequestResolution(640, 360, 1, 60); }, 896, 414, 0},
        {"the shell drawing at the asked resolution",
         [](ScreenManager&)
         {
             // Reads the resolution the engine wants and reports it back as drawn. Only this
             // report changes the engine size from 896 x 414 to 640 x 360.
             int width = 0;
             int height = 0;
             VeltoRenderingResolution(&width, &height);
             VeltoReportRenderingSize(width, height);
         },
         640, 360, 1},
        // The asked size turns with the screen.
        {"turned to portrait with the resolution asked for", [](ScreenManager&) { VeltoReportViewResize(828, 1792, 1); }, 360, 640, 1},
        {"the orientation asked for, not yet carried out", [](ScreenManager& screen) { screen.RequestOrientation(3); }, 360, 640, 0},
    };
    for (const Step& step : steps)
    {
        // The resize count is a running total, so each step is judged by its difference. The stamp
        // is compared only for being different, as its value has no fixed step here.
        const uint64_t before = ScreenManager::GetResizeCount();
        const uint64_t stampBefore = ScreenManager::GetSizeStamp();
        step.change(*m_Screen);
        EXPECT_EQ(ScreenManager::GetResizeCount() - before, step.events) << step.what;
        EXPECT_EQ(ScreenManager::GetSizeStamp() != stampBefore, step.events != 0) << step.what;
        EXPECT_EQ(m_Screen->GetWidth(), step.width) << step.what;
        EXPECT_EQ(m_Screen->GetHeight(), step.height) << step.what;
    }

    // The state cleared (a new session of the shell) is a change back to 0 x 0.
    const uint64_t before = ScreenManager::GetResizeCount();
    ResetIPhoneScreenState();
    EXPECT_EQ(ScreenManager::GetResizeCount() - before, 1u);
    // The size is already 0 x 0, so a second reset raises nothing and the difference from the same
    // starting count stays at one.
    ResetIPhoneScreenState();
    EXPECT_EQ(ScreenManager::GetResizeCount() - before, 1u);
}
} // namespace
