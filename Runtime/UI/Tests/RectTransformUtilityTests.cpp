#include <cmath>

#include "Runtime/UI/RectTransformUtility.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace
{
class RectTransformUtilityTest : public CanvasTest
{
protected:
    // A pixel-perfect overlay canvas of scale factor 2 whose rectangle starts
    // at (-50, -50), and an element at its origin.
    void MakePixelCanvas()
    {
        m_Canvas = &MakeCanvas("Pixels");
        m_Canvas->SetScaleFactor(2);
        m_Canvas->SetPixelPerfect(true);
        m_Element = &RectOf(MakeUIObject("Element", &m_Canvas->GetGameObject()));
    }
    static RectTransform& RectOf(GameObject& gameObject) { return *gameObject.QueryComponent<RectTransform>(); }

    Canvas* m_Canvas = nullptr;
    RectTransform* m_Element = nullptr;
};

TEST_F(RectTransformUtilityTest, PointsSnapToTheHalfUnitGridOfScaleFactorTwo)
{
    MakePixelCanvas();
    struct Case
    {
        float fromLeft;
        float snapped;
    };
    const Case cases[] = {{10.3f, 10.5f}, {10.2f, 10.0f}, {10.25f, 10.5f}, {0.0f, 0.0f}};
    for (const Case& k : cases)
    {
        const Vector2f result = UI::PixelAdjustPoint(Vector2f(-50.0f + k.fromLeft, 7.3f), m_Element, m_Canvas);
        EXPECT_NEAR(-50.0f + k.snapped, result.x, 1e-4f) << k.fromLeft;
        EXPECT_NEAR(7.5f, result.y, 1e-4f) << k.fromLeft;
    }

    // A point in a rotated and scaled element snaps on the canvas's grid and
    // comes back in the element's space.
    m_Element->SetLocalScale(Vector3f(4, 4, 1));
    const Vector2f scaled = UI::PixelAdjustPoint(Vector2f(1.3f, 0.0f), m_Element, m_Canvas);
    EXPECT_NEAR(1.25f, scaled.x, 1e-4f); // 5.2 canvas units snap to 5.0

    // Without pixel perfection, in world space, without a canvas or element,
    // and for an element scaled to nothing, the point is kept.
    const Vector2f p(-39.7f, 7.3f);
    EXPECT_EQ(p, UI::PixelAdjustPoint(p, nullptr, m_Canvas));
    EXPECT_EQ(p, UI::PixelAdjustPoint(p, m_Element, nullptr));
    m_Element->SetLocalScale(Vector3f(0, 1, 1));
    EXPECT_EQ(p, UI::PixelAdjustPoint(p, m_Element, m_Canvas));
    m_Element->SetLocalScale(Vector3f(1, 1, 1));
    m_Canvas->SetRenderMode(Canvas::kWorldSpace);
    EXPECT_EQ(p, UI::PixelAdjustPoint(p, m_Element, m_Canvas));
    m_Canvas->SetRenderMode(Canvas::kScreenSpaceOverlay);
    m_Canvas->SetPixelPerfect(false);
    EXPECT_EQ(p, UI::PixelAdjustPoint(p, m_Element, m_Canvas));
}

TEST_F(RectTransformUtilityTest, RectanglesSnapByTheirEdgeMidpoints)
{
    MakePixelCanvas();
    m_Element->SetSizeDelta(Vector2f(20.6f, 10.0f));
    const Rectf snapped = UI::PixelAdjustRect(m_Element, m_Canvas);
    EXPECT_NEAR(-10.5f, snapped.x, 1e-4f);
    EXPECT_NEAR(-5.0f, snapped.y, 1e-4f);
    EXPECT_NEAR(21.0f, snapped.width, 1e-4f);
    EXPECT_NEAR(10.0f, snapped.height, 1e-4f);

    m_Canvas->SetRenderMode(Canvas::kWorldSpace);
    const Rectf kept = UI::PixelAdjustRect(m_Element, m_Canvas);
    EXPECT_NEAR(-10.3f, kept.x, 1e-5f);
    EXPECT_NEAR(20.6f, kept.width, 1e-5f);
    const Rectf none = UI::PixelAdjustRect(nullptr, m_Canvas);
    EXPECT_EQ(0.0f, none.x);
    EXPECT_EQ(0.0f, none.width);
    EXPECT_EQ(0.0f, none.height);
}

TEST_F(RectTransformUtilityTest, WithoutACameraPointsAreTestedAgainstTheOutline)
{
    RectTransform& box = RectOf(MakeUIObject("Box"));
    box.SetSizeDelta(Vector2f(10, 10));
    struct Case
    {
        Vector2f point;
        bool straight;
        bool turned;
    };
    // Turned by 45 degrees the square becomes the diamond |x| + |y| <= 7.07.
    const Case cases[] = {
        {{0, 0}, true, true},       {{5, 0}, true, true},      {{5, 5}, true, false},   {{5.01f, 0}, false, true},
        {{6, 0}, false, true},      {{4.9f, 4.9f}, true, false}, {{-5, -2}, true, true}, {{0, 7.2f}, false, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.straight, UI::PointInRectangle(k.point, &box, nullptr)) << k.point.x << "," << k.point.y;
    box.SetLocalRotation(Quaternionf(0, 0, std::sin(3.14159265f / 8.0f), std::cos(3.14159265f / 8.0f)));
    for (const Case& k : cases)
        EXPECT_EQ(k.turned, UI::PointInRectangle(k.point, &box, nullptr)) << "turned " << k.point.x << "," << k.point.y;
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(0, 0), nullptr, nullptr));
}

TEST_F(RectTransformUtilityTest, WithACameraTheRayThroughThePointDecides)
{
    Camera& camera = MakeCamera();
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -10));
    RectTransform& box = RectOf(MakeUIObject("Box"));
    box.SetSizeDelta(Vector2f(10, 10));
    // The screen's centre looks at the box; pixel (3, 3) is inside the box's
    // numbers but its ray passes far from it.
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(512, 384), &box, &camera));
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(3, 3), &box, &camera));
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(3, 3), &box, nullptr));
    // Behind the camera the box is never hit.
    box.SetPosition(Vector3f(0, 0, -20));
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(512, 384), &box, &camera));
}
} // namespace
