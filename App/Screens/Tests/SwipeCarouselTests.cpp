#include <string>
#include <vector>

#include "App/Screens/ScreensTexts.h"
#include "App/Screens/SwipeCarousel.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Input.h"

namespace
{
using managed::Ref;
using Screens::SwipeCarousel;
using screenstest::CountOf;
using VeltoEngine::Rect;
namespace texts = Screens::ScreensTexts;

constexpr float kScreenWidth = 1000.0f;
constexpr float kScreenHeight = 600.0f;
constexpr float kFrameSeconds = 1.0f / 16.0f;
// The positions that centre buttons 0 to 4 on a 1000 x 600 screen.
constexpr float kSnaps[] = {375.0f, 106.25f, -162.5f, -431.25f, -700.0f};

// Presses the rectangles it is told to, writes down every button drawn.
class ScriptedButtons final : public Screens::CarouselButtons
{
public:
    bool ImageButton(Rect position, VeltoEngine::Texture* image) override
    {
        drawn.push_back({position, image});
        const int index = static_cast<int>(drawn.size() - 1) % SwipeCarousel::kButtons;
        return index == pressed;
    }

    int pressed = -1;
    std::vector<std::pair<Rect, VeltoEngine::Texture*>> drawn;
};

// The carousel on a 1000 x 600 screen; one finger drags it through the input
// manager, whose first touch is mouse button 0 and whose movement is the
// pointer axis (0.1 per pixel).
class SwipeCarouselTest : public screenstest::ScreensTest
{
protected:
    Seam<Screens::CarouselButtons>::ScopedOverride m_CarouselButtonsSeam;
    void SetUp() override
    {
        ScreensTest::SetUp();
        screenstest::EngineDoubles().screenWidth = static_cast<int32_t>(kScreenWidth);
        screenstest::EngineDoubles().screenHeight = static_cast<int32_t>(kScreenHeight);
        m_Carousel = AddComponent<SwipeCarousel>(MakeGameObject("Carousel"));
        for (int i = 0; i < SwipeCarousel::kButtons; ++i)
        {
            m_Images.push_back(Ref<VeltoEngine::Texture>(managed::New<VeltoEngine::Texture2D>().Get()));
            (*m_Carousel->buttonImages)[i] = m_Images.back();
        }
        m_CarouselButtonsSeam.Install(&m_Buttons);
        m_Carousel->Start();
    }
    void TearDown() override
    {
        ScreensTest::TearDown();
    }
    void Frame(std::vector<::Touch> touches = {})
    {
        SetTouches(touches);
        m_Input->EmulateMouseFromTouches(touches.data(), touches.size(), kScreenHeight);
        m_Input->UpdateAxes(kFrameSeconds);
        m_Carousel->Update();
        SetTouches({});
        EndFrame();
    }
    // A finger put down at x, moved by each step (pixels) in a frame of its
    // own, then lifted; the lift's frame is the release frame.
    void Swipe(const std::vector<float>& steps, float x = 500.0f)
    {
        // Where the pointer is before the finger lands.
        Frame({MakeTouch(0, x, 300.0f, 0.0f, 0.0f, ::Touch::kPhaseEnded)});
        m_Input->ClearFrameInput();
        Frame({MakeTouch(0, x, 300.0f, 0.0f, 0.0f, ::Touch::kPhaseBegan)});
        for (float step : steps)
        {
            x += step;
            Frame({MakeTouch(0, x, 300.0f, step, 0.0f, ::Touch::kPhaseMoved)});
        }
        Frame({MakeTouch(0, x, 300.0f, 0.0f, 0.0f, ::Touch::kPhaseEnded)});
    }
    // The row held at x without a finger: the next lift snaps from there.
    void ReleaseAt(float x)
    {
        m_Carousel->rowX = x;
        SetPrimaryButton(true);
        EndFrame();
        SetPrimaryButton(false);
        Frame();
    }
    float RowX() const { return m_Carousel->rowX; }

    Ref<SwipeCarousel> m_Carousel;
    std::vector<Ref<VeltoEngine::Texture>> m_Images;
    ScriptedButtons m_Buttons;
};

TEST_F(SwipeCarouselTest, StartUpLaysTheRowOutAroundTheCentreSlot)
{
    EXPECT_FLOAT_EQ(m_Carousel->buttonWidth, 250.0f);
    EXPECT_FLOAT_EQ(m_Carousel->buttonHeight, 150.0f);
    EXPECT_FLOAT_EQ(m_Carousel->buttonY, 225.0f);
    EXPECT_FLOAT_EQ(m_Carousel->gap, 18.75f);
    EXPECT_FLOAT_EQ(m_Carousel->centreX, 375.0f);
    EXPECT_FLOAT_EQ(RowX(), 375.0f);
    ASSERT_EQ(m_Carousel->snapPositions->GetLength(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ((*m_Carousel->snapPositions)[i], kSnaps[i]) << i;
        const Rect r = (*m_Carousel->buttonRects)[i];
        EXPECT_FLOAT_EQ(r.get_x(), 375.0f + 268.75f * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(r.get_y(), 225.0f) << i;
        EXPECT_FLOAT_EQ(r.get_width(), 250.0f) << i;
        EXPECT_FLOAT_EQ(r.get_height(), 150.0f) << i;
    }
}

TEST_F(SwipeCarouselTest, StartUpLogsEverySnapPosition)
{
    LogCapture log;
    m_Carousel->Start();
    EXPECT_EQ(log.Messages(kLogTypeLog),
              (std::vector<std::string>{"Swipe carousel: snap position 0: 375, step 268.75", "Swipe carousel: snap position 1: 106.25, step 268.75",
                                        "Swipe carousel: snap position 2: -162.5, step 268.75", "Swipe carousel: snap position 3: -431.25, step 268.75",
                                        "Swipe carousel: snap position 4: -700, step 268.75"}));
}

TEST_F(SwipeCarouselTest, AHeldFingerScrollsTheRowByTheAxisTimesNinePointNine)
{
    // 20 pixels are 2 on the pointer axis, 19.8 on the row.
    Frame({MakeTouch(0, 500.0f, 300.0f, 0.0f, 0.0f, ::Touch::kPhaseEnded)});
    Frame({MakeTouch(0, 500.0f, 300.0f, 0.0f, 0.0f, ::Touch::kPhaseBegan)});
    EXPECT_FLOAT_EQ(RowX(), 375.0f);
    Frame({MakeTouch(0, 480.0f, 300.0f, -20.0f, 0.0f, ::Touch::kPhaseMoved)});
    EXPECT_FLOAT_EQ(RowX(), 375.0f - 19.8f);
    EXPECT_FLOAT_EQ((*m_Carousel->buttonRects)[0].get_x(), 375.0f - 19.8f);
    EXPECT_FLOAT_EQ((*m_Carousel->buttonRects)[1].get_x(), 375.0f - 19.8f + 268.75f);
    EXPECT_FALSE(m_Carousel->snapping);
    // Beyond the last position nothing holds the row while the finger is down.
    for (int i = 0; i < 10; ++i)
        Frame({MakeTouch(0, 480.0f - 100.0f * static_cast<float>(i + 1), 300.0f, -100.0f, 0.0f, ::Touch::kPhaseMoved)});
    EXPECT_NEAR(RowX(), 375.0f - 19.8f - 990.0f, 0.001f);
}

TEST_F(SwipeCarouselTest, AReleaseSnapsToTheNearestPositionOverTenFrames)
{
    struct Case
    {
        float releasedAt;
        float snapsTo;
    };
    for (const Case& c : {Case{200.0f, 106.25f}, Case{500.0f, 375.0f}, Case{241.0f, 375.0f}, Case{240.0f, 106.25f}, Case{-5000.0f, -700.0f}, Case{3000.0f, 375.0f},
                          Case{-300.0f, -431.25f}})
    {
        ReleaseAt(c.releasedAt);
        EXPECT_TRUE(m_Carousel->snapping) << c.releasedAt;
        EXPECT_FLOAT_EQ(RowX(), c.releasedAt + (c.snapsTo - c.releasedAt) * 0.1f) << c.releasedAt;
        for (int frame = 2; frame <= 9; ++frame)
            Frame();
        EXPECT_TRUE(m_Carousel->snapping) << c.releasedAt;
        EXPECT_NE(RowX(), c.snapsTo) << c.releasedAt;
        Frame();
        EXPECT_FLOAT_EQ(RowX(), c.snapsTo) << c.releasedAt;
        EXPECT_FALSE(m_Carousel->snapping) << c.releasedAt;
        EXPECT_FLOAT_EQ(m_Carousel->snapProgress, 0.0f) << c.releasedAt;
        EXPECT_FLOAT_EQ((*m_Carousel->snapPositions)[0], c.snapsTo) << c.releasedAt;
    }
}

TEST_F(SwipeCarouselTest, SwipesPageThroughTheRow)
{
    // Each swipe ends with the row's rest position; a finger's pixel moves
    // the row 0.99 pixels, and each swipe starts where the last one rested.
    struct Case
    {
        std::vector<float> steps;
        float restsAt;
    };
    const Case cases[] = {
        {{-100.0f, -100.0f}, 106.25f}, // 198 left from 375: the next page
        {{-100.0f}, 106.25f},          // 99 left: not past half a page
        {{-200.0f, -200.0f}, -162.5f}, // 396 left: one page, not two
        {{-1000.0f}, -700.0f},         // beyond the last: back to it
        {{600.0f, 600.0f}, 375.0f},    // beyond the first: back to it
    };
    for (const Case& c : cases)
    {
        Swipe(c.steps);
        for (int i = 0; i < 10; ++i)
            Frame();
        EXPECT_FLOAT_EQ(RowX(), c.restsAt) << c.steps.size() << " " << c.steps.front();
        EXPECT_FALSE(m_Carousel->snapping);
    }
}

TEST_F(SwipeCarouselTest, OnlyTheCentredButtonAnswersAPress)
{
    struct Case
    {
        float rowX;
        int pressed;
        int line;
    };
    const Case cases[] = {
        {375.0f, 0, 0},   {375.0f, 1, -1}, {106.25f, 1, 1}, {106.25f, 0, -1},
        {110.0f, 1, 1},   {111.25f, 1, -1}, {-700.0f, 4, 4}, {-695.5f, 4, 4},
    };
    for (const Case& c : cases)
    {
        m_Carousel->rowX = c.rowX;
        Frame();
        m_Buttons.pressed = c.pressed;
        m_Buttons.drawn.clear();
        LogCapture log;
        m_Carousel->OnGUI();
        ASSERT_EQ(m_Buttons.drawn.size(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(m_Buttons.drawn[static_cast<size_t>(i)].second, m_Images[static_cast<size_t>(i)].Get());
        EXPECT_FLOAT_EQ(m_Buttons.drawn[0].first.get_x(), c.rowX);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(CountOf(log, texts::kCarouselButtonLines[i], kLogTypeLog), i == c.line ? 1 : 0) << c.rowX << " " << i;
    }
}

TEST_F(SwipeCarouselTest, WithoutTheGUINothingIsPressed)
{
    m_CarouselButtonsSeam.Install(nullptr);
    LogCapture log;
    m_Carousel->OnGUI();
    EXPECT_TRUE(log.Messages().empty());
}
} // namespace
