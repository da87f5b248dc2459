/*
 * Drives a splash screen on a clock that the tests set by hand and checks its states, timing and
 * drawn quads. TestSplash answers the splash's overridable calls from plain fields; FrameAt moves
 * the clock and draws, and the recorded quads and device calls are compared with worked numbers.
 * The helpers in the splash namespace are called directly with small cases. The main fixture
 * installs a recording device before each test, removes it afterwards and resets the file-wide
 * list of heard states.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/SplashScreen/SplashScreen.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Misc/PlayerSettings/SplashScreenSettings.h"

namespace
{
// Stand-ins for textures the splash only passes on.
char s_EngineTexture;
char s_LogoTexture;
char s_WhiteTexture;
Texture* Fake(char& tag)
{
    return reinterpret_cast<Texture*>(&tag);
}
constexpr InstanceID kEngineSprite = 1000;

struct Quad
{
    Rectf rect;
    Texture* texture;
    ColorRGBAf color;
};

// A splash on a virtual clock with its settings in the test, an engine logo
// of aspect 4 and list sprites by instance id; its quads are written down.
class TestSplash final : public SplashScreen
{
public:
    SplashScreenSettings settings;
    double now = 0.0;
    bool engineLogoThere = true;
    int unloads = 0;
    std::map<InstanceID, SplashLogoImage> sprites;
    // Kept in draw order, so the background comes before the logo; FrameAt empties the list before
    // it draws.
    std::vector<Quad> quads;
    // The expected logo sizes below are worked out from this square 400 by 400 screen.
    float width = 400.0f;
    float height = 400.0f;

protected:
    const SplashScreenSettings& GetSettings() override { return settings; }
    double Now() override { return now; }
    bool LoadEngineLogo(SplashLogoImage& logo) override
    {
        if (!engineLogoThere)
            return false;
        logo.texture = Fake(s_EngineTexture);
        logo.aspect = 4.0f;
        logo.sprite = kEngineSprite;
        return true;
    }
    void UnloadEngineLogo() override { ++unloads; }
    bool ResolveLogo(const PPtr<Sprite>& sprite, SplashLogoImage& logo) override
    {
        auto found = sprites.find(sprite.GetInstanceID());
        if (found == sprites.end())
            return false;
        logo = found->second;
        return true;
    }
    // The last rectangle is dropped, so cropping and zooming of the background are checked through
    // splash::BackgroundUVs instead.
    void DrawQuad(const Rectf& rect, Texture* texture, const ColorRGBAf& color, const Rectf&) override
    {
        quads.push_back({rect, texture, color});
    }
    Texture* GetWhiteTexture() override { return Fake(s_WhiteTexture); }
    void GetScreenSize(float& w, float& h) override
    {
        w = width;
        h = height;
    }
};

// The entry names its sprite by instance id alone. No sprite object is needed, because
// TestSplash::ResolveLogo looks the id up in its map.
SplashScreenLogo Logo(InstanceID sprite, float duration)
{
    SplashScreenLogo logo;
    logo.logo = PPtr<Sprite>::FromInstanceID(sprite);
    logo.duration = duration;
    return logo;
}

// File-wide because the callback is a plain function without user data; SetUp empties it so that
// no test sees the states of another.
std::vector<int> s_HeardStates;
void HearState(int state)
{
    s_HeardStates.push_back(state);
}

// The splash drawn on a recording device.
class SplashScreenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_Device.SetAnswer(kGfxOpIsDeviceUsable, true);
        // Mode 0 gives zero zoom for background and logo, so the quads can be compared with fixed
        // sizes.
        m_Splash.settings.m_SplashScreenAnimation = 0;
        s_HeardStates.clear();
    }
    void TearDown() override
    {
        // Done here and not in the test that registers, so the callback goes even when an
        // assertion ends that test early.
        GetGlobalCallbacks().splashScreenStateChanged.Unregister(&HearState);
        // The device is a member of the fixture and dies with it, so the global pointer is cleared
        // first.
        SetGfxDevice(nullptr);
    }

    // Runs the clock to the time and draws one frame (no clear).
    void FrameAt(double time)
    {
        m_Splash.now = time;
        m_Splash.quads.clear();
        m_Splash.DrawFrame(false);
    }

    // Declared first, so it is built before the device and the splash and destroyed after them.
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    TestSplash m_Splash;
};

// Finished and not started hold together here: IsFinished is true for a disabled splash although
// its state never moves. No engine logo was loaded, so none is unloaded.
TEST_F(SplashScreenTest, ADisabledSplashIsFinishedBeforeAnythingIsDrawn)
{
    m_Splash.settings.m_ShowVeltoSplashScreen = false;
    EXPECT_FALSE(m_Splash.IsEnabled());
    EXPECT_TRUE(m_Splash.IsFinished());
    EXPECT_EQ(m_Splash.GetState(), kSplashNotStarted);
    m_Splash.Draw();
    EXPECT_EQ(m_Splash.GetState(), kSplashNotStarted);
    EXPECT_TRUE(m_Splash.quads.empty());
    EXPECT_EQ(m_Splash.unloads, 0);
}

// The first logo asks for 1 s and is raised to 2 s, the second keeps its 5 s, which makes 7 s in
// all. Begun at 10, the logos change at 12 and end at 17, and the fade takes another 0.5 s.
TEST_F(SplashScreenTest, LogosShowAtLeastTwoSecondsEachThenTheSplashFades)
{
    GetGlobalCallbacks().splashScreenStateChanged.Register(&HearState);
    m_Splash.sprites[7] = SplashLogoImage{Fake(s_LogoTexture), Rectf(0, 0, 1, 1), 2.0f, 7};
    m_Splash.settings.m_SplashScreenLogos.push_back(Logo(7, 1.0f));
    m_Splash.settings.m_SplashScreenLogos.push_back(Logo(7, 5.0f));
    EXPECT_FALSE(m_Splash.IsFinished()) << "enabled, not begun";

    FrameAt(10.0);
    EXPECT_EQ(m_Splash.GetState(), kSplashShowingLogos);
    EXPECT_FLOAT_EQ(m_Splash.GetTotalLogoTime(), 7.0f);
    EXPECT_TRUE(m_Splash.IsEngineLogoBelow());
    EXPECT_EQ(m_Splash.GetLogoIndex(), 0);
    FrameAt(11.99);
    EXPECT_EQ(m_Splash.GetLogoIndex(), 0);
    FrameAt(12.0);
    EXPECT_EQ(m_Splash.GetLogoIndex(), 1);
    FrameAt(16.99);
    EXPECT_EQ(m_Splash.GetState(), kSplashShowingLogos);
    FrameAt(17.0);
    EXPECT_EQ(m_Splash.GetState(), kSplashFadingOut);
    EXPECT_TRUE(m_Splash.IsFadingOut());
    EXPECT_FALSE(m_Splash.IsFinished());
    m_Splash.now = 17.5;
    // No frame is drawn at 17.5, so the query itself moves the state on, and the third state is
    // heard from it.
    EXPECT_TRUE(m_Splash.IsFinished());
    EXPECT_EQ(s_HeardStates, (std::vector<int>{1, 2, 3}));

    // The engine logo goes at the first draw after the end, and nothing is
    // drawn any more.
    EXPECT_EQ(m_Splash.unloads, 0);
    m_Splash.quads.clear();
    m_Splash.Draw();
    EXPECT_EQ(m_Splash.unloads, 1);
    EXPECT_TRUE(m_Splash.quads.empty());
    // A second draw after the end must not unload the logo again.
    m_Splash.Draw();
    EXPECT_EQ(m_Splash.unloads, 1);
}

// The second logo runs from 2 to 3, stands still until 6 and then has 1 s left, so the logos end
// at 7 and not at 4.
TEST_F(SplashScreenTest, PausingStopsTheClockOfTheCurrentLogo)
{
    m_Splash.sprites[7] = SplashLogoImage{Fake(s_LogoTexture), Rectf(0, 0, 1, 1), 1.0f, 7};
    m_Splash.settings.m_SplashScreenLogos.push_back(Logo(7, 2.0f));
    m_Splash.settings.m_SplashScreenLogos.push_back(Logo(7, 2.0f));
    FrameAt(0.0);
    FrameAt(2.0);
    ASSERT_EQ(m_Splash.GetLogoIndex(), 1);
    FrameAt(3.0);
    m_Splash.Pause(true);
    FrameAt(6.0);
    m_Splash.Pause(false);
    FrameAt(6.99);
    EXPECT_EQ(m_Splash.GetState(), kSplashShowingLogos);
    FrameAt(7.0);
    EXPECT_EQ(m_Splash.GetState(), kSplashFadingOut) << "4 s of logos and 3 s paused";
}

TEST_F(SplashScreenTest, TheEngineLogoAloneShowsTwoSecondsInTheMiddle)
{
    FrameAt(0.0);
    EXPECT_FALSE(m_Splash.IsEngineLogoBelow());
    EXPECT_EQ(m_Splash.GetCurrentLogo().texture, Fake(s_EngineTexture));
    EXPECT_FLOAT_EQ(m_Splash.GetCurrentDuration(), 2.0f);
    EXPECT_EQ(m_Splash.GetCurrentColor().r, 1.0f) << "logo style 1: white";
    // Halfway through the 2 s the logo is fully opaque: fading in ended at 0.8 and fading out
    // starts at 1.2.
    FrameAt(1.0);
    // The background, then the logo: the logo area's width by 0.21 of the
    // screen, centred, the logo fitted at aspect 4 (400 x 84 gives 336 x 84).
    ASSERT_EQ(m_Splash.quads.size(), 2u);
    EXPECT_EQ(m_Splash.quads[0].texture, Fake(s_WhiteTexture));
    EXPECT_FLOAT_EQ(m_Splash.quads[0].rect.width, 400.0f);
    const Quad& logo = m_Splash.quads[1];
    EXPECT_EQ(logo.texture, Fake(s_EngineTexture));
    EXPECT_FLOAT_EQ(logo.rect.width, 336.0f);
    EXPECT_FLOAT_EQ(logo.rect.height, 84.0f);
    EXPECT_FLOAT_EQ(logo.rect.x + logo.rect.width / 2, 200.0f);
    EXPECT_FLOAT_EQ(logo.rect.y + logo.rect.height / 2, 200.0f);
    EXPECT_FLOAT_EQ(logo.color.a, 1.0f);
    FrameAt(2.0);
    EXPECT_EQ(m_Splash.GetState(), kSplashFadingOut);

    // Without engine logo and without logos the logos end at once.
    TestSplash bare;
    bare.engineLogoThere = false;
    bare.settings.m_ShowVeltoSplashLogo = false;
    // Update alone moves the state, with no drawing. With no time to fill, the logo phase is left
    // within the same call.
    bare.Update();
    EXPECT_EQ(bare.GetState(), kSplashFadingOut);
}

// The fade starts at 2 and lasts 0.5 s, so at 2.25 half of it is over and the background's alpha
// is 0.5.
TEST_F(SplashScreenTest, TheFadeOutShowsTheSceneThroughTheBackground)
{
    FrameAt(0.0);
    FrameAt(2.0);
    ASSERT_EQ(m_Splash.GetState(), kSplashFadingOut);
    FrameAt(2.25);
    ASSERT_EQ(m_Splash.quads.size(), 1u) << "only the background";
    EXPECT_FLOAT_EQ(m_Splash.quads[0].color.a, 0.5f);
    // The frame of the fade clears nothing.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpClear), 0);
}

// Mode 1 has fixed zooms and ignores the settings' 5 and 7, mode 2 takes them, and both 0 and the
// unknown mode 9 give none.
TEST_F(SplashScreenTest, ZoomsComeFromTheAnimationMode)
{
    SplashScreenSettings settings;
    settings.m_SplashScreenBackgroundAnimationZoom = 5.0f;
    settings.m_SplashScreenLogoAnimationZoom = 7.0f;
    struct Case
    {
        int mode;
        float background;
        float logo;
    };
    for (const Case& c : {Case{1, 0.2f, 0.6f}, Case{2, 5.0f, 7.0f}, Case{0, 0.0f, 0.0f}, Case{9, 0.0f, 0.0f}})
    {
        settings.m_SplashScreenAnimation = c.mode;
        // Starting from -1 shows an output that GetZooms leaves unwritten, which a start of 0
        // would hide in the cases without zoom.
        float background = -1.0f, logo = -1.0f;
        splash::GetZooms(settings, background, logo);
        EXPECT_EQ(background, c.background) << c.mode;
        EXPECT_EQ(logo, c.logo) << c.mode;
    }
    // Without zoom the background keeps its rectangle at every time.
    const Rectf uvs(0.0f, 0.0f, 1.0f, 1.0f);
    const Rectf still = splash::BackgroundUVs(uvs, 1.0f, 100.0f, 100.0f, 0.0f, 7.0f, 3.0f);
    EXPECT_FLOAT_EQ(still.width, 1.0f);
    EXPECT_FLOAT_EQ(still.height, 1.0f);
    const Rectf zoomed = splash::BackgroundUVs(uvs, 1.0f, 100.0f, 100.0f, 1.0f, 10.0f, 10.0f);
    // The zoom narrows the rectangle to 1 / 1.5, about 0.667, and x moves to about 0.167 so that
    // the centre stays at 0.5.
    EXPECT_FLOAT_EQ(zoomed.width, 1.0f / 1.5f);
    EXPECT_FLOAT_EQ(zoomed.x + zoomed.width / 2, 0.5f);
}

// The logo is shown from 10 to 12. At 10.4 the alpha is 0.4 / 0.8 = 0.5, and at 11.6 the 0.4 s
// left give 0.5 again. The tolerance is there because times such as 10.4 have no exact float.
TEST_F(SplashScreenTest, LogosFadeInAndOutOverPointEightSeconds)
{
    struct Case
    {
        float now;
        float alpha;
    };
    for (const Case& c : {Case{10.0f, 0.0f}, Case{10.4f, 0.5f}, Case{11.0f, 1.0f}, Case{11.6f, 0.5f}, Case{12.0f, 0.0f}})
        EXPECT_NEAR(splash::LogoAlpha(10.0f, 12.0f, c.now), c.alpha, 1e-5f) << c.now;
}

// An aspect of 2 is limited by the box's width, giving 400 by 200 with 100 left above and below.
// An aspect of 0.5 is limited by the height, giving 200 by 400 with 100 at each side.
TEST_F(SplashScreenTest, LogosKeepTheirAspectInTheirBox)
{
    const Rectf box(0.0f, 0.0f, 400.0f, 400.0f);
    const Rectf wide = splash::FitLogo(box, 2.0f, 1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(wide.width, 400.0f);
    EXPECT_FLOAT_EQ(wide.height, 200.0f);
    EXPECT_FLOAT_EQ(wide.y, 100.0f);
    const Rectf tall = splash::FitLogo(box, 0.5f, 1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(tall.width, 200.0f);
    EXPECT_FLOAT_EQ(tall.height, 400.0f);
    EXPECT_FLOAT_EQ(tall.x, 100.0f);
    // Bottom-aligned and scaled: the box sits on the rectangle's bottom.
    const Rectf low = splash::FitLogo(Rectf(0.0f, 200.0f, 400.0f, 200.0f), 1.0f, 0.8f, 1.0f, true);
    // The height of 200 times the scale 0.8 gives 160. The y stays at the rectangle's own 200, so
    // the bottom is the edge with the smaller y.
    EXPECT_FLOAT_EQ(low.height, 160.0f);
    EXPECT_FLOAT_EQ(low.y, 200.0f);
    // The logo area of a wide screen is centred.
    const Rectf area = splash::LogoArea(800.0f, 400.0f);
    EXPECT_FLOAT_EQ(area.x, 100.0f);
    EXPECT_FLOAT_EQ(area.width, 600.0f);
    EXPECT_FLOAT_EQ(area.y, 0.0f);
    EXPECT_FLOAT_EQ(area.height, 400.0f);
}

// At full opacity a white logo (style 1) pulls a light 0.9 down to 0.5, and a dark one (style 0)
// lifts 0.2 up to 0.5. Backgrounds that already contrast are kept, and so is any colour at opacity
// 0.
TEST_F(SplashScreenTest, TheBackgroundColourLeansAwayFromTheLogo)
{
    struct Case
    {
        float gray;
        int style;
        float opacity;
        float expected;
    };
    const Case cases[] = {
        {0.9f, 1, 1.0f, 0.5f}, {0.9f, 0, 1.0f, 0.9f}, {0.2f, 0, 1.0f, 0.5f},
        {0.2f, 1, 1.0f, 0.2f}, {0.9f, 1, 0.0f, 0.9f},
    };
    for (const Case& c : cases)
    {
        SplashScreenSettings settings;
        settings.m_SplashScreenBackgroundColor = ColorRGBAf(c.gray, c.gray, c.gray, 0.3f);
        settings.m_SplashScreenLogoStyle = c.style;
        settings.m_SplashScreenOverlayOpacity = c.opacity;
        const ColorRGBAf color = splash::BackgroundColor(settings, false);
        EXPECT_NEAR(color.r, c.expected, 1e-5f) << c.gray << " " << c.style;
        EXPECT_NEAR(color.b, c.expected, 1e-5f);
        // The 0.3 given as alpha is ignored: the background is opaque.
        EXPECT_EQ(color.a, 1.0f);
        EXPECT_EQ(splash::BackgroundColor(settings, true).r, 1.0f) << "white under an image";
    }
}

class SplashBackgroundImageTest : public TextureTest
{
};

TEST_F(SplashBackgroundImageTest, APortraitImageNeedsAPortraitScreen)
{
    Texture2D& landscape = NewTexture<Texture2D>("L");
    Texture2D& portrait = NewTexture<Texture2D>("P");
    SplashScreenSettings settings;
    EXPECT_EQ(splash::BackgroundImage(settings, 300.0f, 600.0f), nullptr);
    settings.m_SplashScreenBackgroundLandscape = &landscape;
    // Starts as true so that the false expected below must have been written by the call.
    bool isPortrait = true;
    EXPECT_EQ(splash::BackgroundImage(settings, 300.0f, 600.0f, &isPortrait), &landscape) << "no portrait image";
    EXPECT_FALSE(isPortrait);
    settings.m_SplashScreenBackgroundPortrait = &portrait;
    EXPECT_EQ(splash::BackgroundImage(settings, 600.0f, 300.0f, &isPortrait), &landscape) << "a landscape screen";
    EXPECT_FALSE(isPortrait);
    EXPECT_EQ(splash::BackgroundImage(settings, 300.0f, 600.0f, &isPortrait), &portrait);
    EXPECT_TRUE(isPortrait);

    // Cropped to fill: a 2:1 image on a square screen keeps half its width.
    const Rectf cropped = splash::BackgroundUVs(Rectf(0.0f, 0.0f, 1.0f, 1.0f), 2.0f, 100.0f, 100.0f, 0.0f, 2.0f, 0.0f);
    // The image is twice as wide as the screen needs, so half its width stays, and (1 - 0.5) / 2 =
    // 0.25 is cut from each side.
    EXPECT_FLOAT_EQ(cropped.width, 0.5f);
    EXPECT_FLOAT_EQ(cropped.x, 0.25f);
    EXPECT_FLOAT_EQ(cropped.height, 1.0f);
}
} // namespace
