/*
 * Checks how the launch screen is chosen, shown and taken away, together with the loading
 * indicator placed on it. LaunchImageNames is tested alone as a table from device to candidate
 * names. The fixture tests write files or settings into the bundle, make a window on a chosen
 * screen, call ShowLaunchScreen and inspect the shared splash or storyboard instances. Those
 * instances outlive a single call, so each must be removed before another launch screen is shown
 * and again at the end of a test.
 */
#include <string>
#include <vector>

#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/ShellPreparation.h"
#include "Shell/SplashScreen.h"
#include "Shell/Tests/ShellUnitSupport.h"

namespace
{
using shell_unit::ShellUnitTest;

// The smallest whole PNG: one opaque pixel.
const unsigned char kOnePixelPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF,
    0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60,
    0x82,
};

TEST(LaunchImageNamesTest, NamesByDeviceSizeScaleAndOrientation)
{
    struct Case
    {
        int idiom, mask;
        ios::Size size;
        int orientation;
        double scale;
        std::vector<std::string> names;
    };
    // Names are listed from the most specific to the plain "LaunchImage", and this order is the
    // search order. On a 375 x 667 screen, scale 1 tries the unscaled name before the @2x one,
    // while scale 2 starts at @2x. The 736 rows give the size in both orientations and still get
    // the 736h names. The last row has a size without names of its own, which leaves only the
    // general ones.
    const Case cases[] = {
        {0, 2, {320, 568}, 1, 2, {"LaunchImage-700-568h@2x", "LaunchImage~568h", "LaunchImage@2x", "LaunchImage"}},
        {0, 2, {375, 667}, 1, 1, {"LaunchImage-800-667h", "LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage"}},
        {0, 2, {375, 667}, 1, 2, {"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"}},
        {0, 2, {375, 812}, 1, 3, {"LaunchImage-1100-Portrait-2436h@3x", "LaunchImage@2x", "LaunchImage"}},
        {0, 24, {736, 414}, 3, 2,
         {"LaunchImage-800-Landscape-736h", "LaunchImage-800-Landscape-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}},
        {0, 24, {414, 736}, 3, 3, {"LaunchImage-800-Landscape-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}},
        {1, 30, {768, 1024}, 3, 1, {"LaunchImage-700-Landscape~ipad", "LaunchImage"}},
        {1, 2, {768, 1024}, 1, 2, {"LaunchImage-700-Portrait@2x~ipad", "LaunchImage"}},
        {0, 30, {390, 844}, 1, 3, {"LaunchImage@2x", "LaunchImage"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(LaunchImageNames(test.idiom, test.mask, test.size, test.orientation, test.scale), test.names)
            << test.size.width << "x" << test.size.height << "@" << test.scale;
}

class LaunchScreenTest : public ShellUnitTest
{
protected:
    // The indicator goes before the launch screen that may hold it. The version flags are restored
    // because one of the tests lowers them.
    void TearDown() override
    {
        HideActivityIndicator();
        RemoveLaunchScreen();
        SetOSVersionFlags("12.4");
        ShellUnitTest::TearDown();
    }
    // A shown window on a phone of the given screen, as createUI has it.
    ios::Ref<ios::Window> ShownWindow(const ios::ScreenSpec& spec)
    {
        // The screen must be replaced before the application launches and before the window takes
        // its bounds, or the window would have the size of the old screen.
        ios::Screen::ResetScreens(spec);
        LaunchApplication();
        ios::Ref<ios::Window> window = ios::MakeRef<ios::Window>(ios::Screen::Main()->Bounds());
        window->MakeKeyAndVisible();
        return window;
    }
    void WriteOrientations(std::vector<const char*> names, int indicatorStyle = -1)
    {
        std::vector<ios::Value> values(names.begin(), names.end());
        ios::Ref<ios::Dictionary> info = ios::MakeRef<ios::Dictionary>();
        info->Set("UISupportedInterfaceOrientations", ios::Value(ios::MakeRef<ios::Array>(values)));
        // A negative style leaves the key out of the dictionary altogether, which is different
        // from writing a negative value.
        if (indicatorStyle >= 0)
            info->Set("Velto_LoadingActivityIndicatorStyle", ios::Value(indicatorStyle));
        WriteInfo(info);
    }
};

TEST_F(LaunchScreenTest, TheFirstLaunchImageFoundIsShownAndGarbledOnesAreSkipped)
{
    // For 375 x 667 at scale 2 the first candidate, "LaunchImage-800-667h@2x", is absent, so the
    // search has to go on to this second name.
    WriteBundleFile("LaunchImage~667h.png", std::string(reinterpret_cast<const char*>(kOnePixelPng), sizeof(kOnePixelPng)));
    WriteOrientations({"UIInterfaceOrientationPortrait"});
    ios::Ref<ios::Window> window = ShownWindow({375, 667, 2, 60});
    ShowLaunchScreen(window.Get());
    ASSERT_NE(SplashScreenView::Instance(), nullptr);
    ASSERT_NE(SplashScreenView::Instance()->ImageView(), nullptr);
    EXPECT_EQ(SplashScreenView::Instance()->ImageView()->GetImage()->Width(), 1);
    int width = 0;
    int height = 0;
    VeltoViewSize(&width, &height);
    // The size is in pixels, not points: 375 x 2 = 750 and 667 x 2 = 1334.
    EXPECT_EQ(width, 750);
    EXPECT_EQ(height, 1334);
    EXPECT_EQ(window->RootViewController(), SplashScreenController::Instance());
    RemoveLaunchScreen();

    // Overwrites the same file with text. The name is still found but cannot be decoded, and the
    // splash view must appear without an image instead of failing.
    WriteBundleFile("LaunchImage~667h.png", "not a picture");
    ShowLaunchScreen(window.Get());
    ASSERT_NE(SplashScreenView::Instance(), nullptr);
    EXPECT_EQ(SplashScreenView::Instance()->ImageView(), nullptr);
}

TEST_F(LaunchScreenTest, OrientationsAndRotationFollowTheInfoAndTheScreen)
{
    SetOSVersionFlags("10.3");
    WriteOrientations({"UIInterfaceOrientationLandscapeRight"});
    ios::Ref<ios::Window> window = ShownWindow({414, 736, 3, 60});
    ShowLaunchScreen(window.Get());
    // The mask has one bit for each orientation, and landscape right is 1 << 3 = 8. Nothing else
    // is set, because the info lists only that one.
    EXPECT_EQ(SplashScreenController::Instance()->SupportedInterfaceOrientations(), 8);
    EXPECT_TRUE(GetLaunchScreenSettings().rotating);
    RemoveLaunchScreen();
    // The first application must be shut down before ShownWindow launches another on a different
    // screen, and the fixture's pointer to it is cleared.
    ios::Application::Shutdown();
    m_Application = nullptr;

    window = ShownWindow({375, 667, 2, 60});
    ShowLaunchScreen(window.Get());
    EXPECT_FALSE(GetLaunchScreenSettings().rotating);
}

TEST_F(LaunchScreenTest, AStoryboardReplacesTheSplashScreenAndTheIndicatorHasNoParent)
{
    // The compiled storyboard is a directory, and its presence in the bundle is enough to have it
    // used instead of the splash view.
    ios::MakeDirectories(m_Bundle + "/LaunchScreen.storyboardc");
    ios::Ref<ios::Window> window = ShownWindow({375, 667, 2, 60});
    ShowLaunchScreen(window.Get());
    EXPECT_EQ(SplashScreenView::Instance(), nullptr);
    ASSERT_NE(LaunchScreenController(), nullptr);
    EXPECT_EQ(window->RootViewController(), LaunchScreenController());
    // With a storyboard there is no splash view, so the parent passed here is null. The indicator
    // is still created, but belongs to no view.
    ShowActivityIndicator(SplashScreenView::Instance(), 2);
    ASSERT_NE(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance()->Parent(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance()->Superview(), nullptr);
}

TEST_F(LaunchScreenTest, TheIndicatorIsCentredOnTheLaunchScreenUntilHidden)
{
    ios::Ref<ios::Window> window = ShownWindow({375, 667, 3, 60});
    ShowLaunchScreen(window.Get());
    // A negative style means no indicator, so nothing is created; the call with style 2 then makes
    // one.
    ShowActivityIndicator(SplashScreenView::Instance(), -1);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    ShowActivityIndicator(SplashScreenView::Instance(), 2);
    ActivityIndicator* indicator = ActivityIndicator::Instance();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->Superview(), SplashScreenView::Instance());
    EXPECT_EQ(indicator->ContentScaleFactor(), 3.0);
    EXPECT_TRUE(indicator->IsAnimating());
    // The centre is set during layout, so a layout is forced before it is read. The middle of the
    // screen is at 187.5 and 333.5 points.
    indicator->LayoutIfNeeded();
    EXPECT_EQ(indicator->Center(), (ios::Point{375 / 2.0, 667 / 2.0}));

    HideActivityIndicator();
    RemoveLaunchScreen();
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(SplashScreenView::Instance(), nullptr);
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
}
} // namespace
