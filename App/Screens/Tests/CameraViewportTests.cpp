/*
 * Checks how a viewport component turns the device's safe area into a camera's normalized
 * rectangle. The fixture puts a camera and the component on one object, and the tests feed screen
 * size and safe area in pixels through the shared engine doubles before calling the component. The
 * component's camera reference starts out empty, so a test has to assign it, or let the rectangle
 * query find it, before applying.
 */
#include <string>

#include "App/Screens/CameraViewport.h"
#include "App/Screens/Tests/ScreensTestSupport.h"

namespace
{
using managed::Ref;
using Screens::CameraViewport;
using screenstest::EngineDoubles;
using screenstest::RaisedClass;
using VeltoEngine::Rect;

class CameraViewportTest : public screenstest::ScreensTest
{
protected:
    // The base set-up runs first because the objects are made through its helpers. The component's
    // camera field stays unset, which the last test relies on.
    void SetUp() override
    {
        ScreensTest::SetUp();
        GameObject& holder = MakeGameObject("Camera");
        m_Camera = AddCamera(holder);
        m_Viewport = AddComponent<CameraViewport>(holder);
    }
    void SetScreen(int32_t width, int32_t height, Rect safeArea)
    {
        EngineDoubles().screenWidth = width;
        EngineDoubles().screenHeight = height;
        EngineDoubles().safeArea = safeArea;
    }

    Ref<VeltoEngine::Camera> m_Camera;
    Ref<CameraViewport> m_Viewport;
};

void ExpectViewportRect(const Rect& actual, const Rect& expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.get_x(), expected.get_x()) << what;
    EXPECT_FLOAT_EQ(actual.get_y(), expected.get_y()) << what;
    EXPECT_FLOAT_EQ(actual.get_width(), expected.get_width()) << what;
    EXPECT_FLOAT_EQ(actual.get_height(), expected.get_height()) << what;
}

struct ScreenCase
{
    const char* what;
    int32_t width;
    int32_t height;
    Rect safeArea;
    Rect viewport;
};

TEST_F(CameraViewportTest, TheViewportIsTheNormalizedSafeAreaOnEveryScreen)
{
    // Pixels are divided by the screen size, with y counted from the bottom. With 44 at the top
    // and 34 below, y is 34 / 2436 and the height is (2436 - 44 - 34) / 2436.
    const ScreenCase cases[] = {
        {"no insets", 1024, 768, {0, 0, 1024, 768}, {0, 0, 1, 1}},
        {"portrait, top inset 44", 1125, 2436, {0, 0, 1125, 2392}, {0, 0, 1, 2392.0f / 2436.0f}},
        {"portrait, top 44 and home bar 34", 1125, 2436, {0, 34, 1125, 2358}, {0, 34.0f / 2436.0f, 1, 2358.0f / 2436.0f}},
        {"landscape, sides 132 and home bar 63", 2436, 1125, {132, 63, 2172, 1062}, {132.0f / 2436.0f, 63.0f / 1125.0f, 2172.0f / 2436.0f, 1062.0f / 1125.0f}},
        {"tablet, no insets", 2048, 1536, {0, 0, 2048, 1536}, {0, 0, 1, 1}},
        {"tablet landscape, home bar 40", 2388, 1668, {0, 40, 2388, 1628}, {0, 40.0f / 1668.0f, 1, 1628.0f / 1668.0f}},
    };
    m_Viewport->camera = m_Camera;
    for (const ScreenCase& c : cases)
    {
        SetScreen(c.width, c.height, c.safeArea);
        // Matches no case, so a result left from the previous pass cannot satisfy the check after
        // applying.
        m_Camera->set_rect(Rect(0.25f, 0.25f, 0.5f, 0.5f));
        ExpectViewportRect(m_Viewport->ComputeSafeAreaRect(), c.viewport, c.what);
        m_Viewport->ApplyViewportRect();
        ExpectViewportRect(m_Camera->get_rect(), c.viewport, c.what);
    }
}

TEST_F(CameraViewportTest, ACameraBaseRectangleIsPlacedInsideTheSafeArea)
{
    SetScreen(2436, 1125, Rect(132, 63, 2172, 1062));
    m_Viewport->camera = m_Camera;
    // The camera's current rectangle is now an input, so it must be set before applying. Its left
    // edge lands at pixel 132 + 0.5 * 2172 = 1218.
    m_Viewport->fullRect = false;
    m_Camera->set_rect(Rect(0.5f, 0.0f, 0.5f, 1.0f));
    const float sx = 132.0f / 2436.0f, sy = 63.0f / 1125.0f, sw = 2172.0f / 2436.0f, sh = 1062.0f / 1125.0f;
    m_Viewport->ApplyViewportRect();
    // The right half of the safe area, never wider than the screen.
    ExpectViewportRect(m_Camera->get_rect(), Rect(sx + 0.5f * sw, sy, 0.5f * sw, sh), "right half");
}

TEST_F(CameraViewportTest, WithoutTheSafeAreaTheViewportIsTheWholeScreenOrStays)
{
    SetScreen(1125, 2436, Rect(0, 34, 1125, 2358));
    m_Viewport->camera = m_Camera;
    m_Viewport->useSafeArea = false;
    m_Camera->set_rect(Rect(0.1f, 0.2f, 0.3f, 0.4f));
    m_Viewport->ApplyViewportRect();
    ExpectViewportRect(m_Camera->get_rect(), Rect(0, 0, 1, 1), "full rectangle");

    // With both switches off the rectangle stays; it is set again because the previous step
    // replaced it.
    m_Viewport->fullRect = false;
    m_Camera->set_rect(Rect(0.1f, 0.2f, 0.3f, 0.4f));
    m_Viewport->ApplyViewportRect();
    ExpectViewportRect(m_Camera->get_rect(), Rect(0.1f, 0.2f, 0.3f, 0.4f), "unchanged");
}

TEST_F(CameraViewportTest, TheRectangleQueryFindsTheOwnCameraButApplyingNeedsItSetFirst)
{
    m_Camera->set_rect(Rect(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(RaisedClass([&] { m_Viewport->ApplyViewportRect(); }), "System.NullReferenceException");
    ExpectViewportRect(m_Camera->get_rect(), Rect(0.1f, 0.2f, 0.3f, 0.4f), "untouched");

    // The query keeps the camera it finds in the field, so the same apply call succeeds
    // afterwards.
    ExpectViewportRect(m_Viewport->GetCameraRect(), Rect(0.1f, 0.2f, 0.3f, 0.4f), "own camera");
    EXPECT_EQ(m_Viewport->camera.Get(), m_Camera.Get());
    m_Viewport->ApplyViewportRect();
    ExpectViewportRect(m_Camera->get_rect(), Rect(0, 0, 1, 1), "applied");
}
} // namespace
