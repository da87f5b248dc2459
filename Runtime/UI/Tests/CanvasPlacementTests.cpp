/*
 * Tests how a root canvas drives its own RectTransform from a display or a camera, and which
 * canvases are left undriven. The tests set up a canvas, call DriveCanvasRectTransform or
 * PlaceCameraCanvas directly, and read back size, scale and position. The fixture lets camera
 * placement run for real but keeps visits to nested canvases recorded, so a drive call covers one
 * level of the hierarchy at a time.
 */
#include <cmath>

#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/UI/CanvasPlacement.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace
{
// Steps to the next representable float the given number of times. The target 2 * value + 1 lies
// above any value greater than -1, so such values move upwards: 0.5 steps towards 2, and five
// steps give about 0.5000003. A count of zero or less returns the value unchanged.
float PlacementUlpsAway(float value, int ulps)
{
    for (int i = 0; i < ulps; ++i)
        value = std::nextafter(value, 2.0f * value + 1.0f);
    return value;
}

// Compares each component on its own, so the tolerance is not a limit on the distance between the
// vectors. It absorbs rounding from the transform calculations.
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

class CanvasPlacementTest : public CanvasTest
{
    Seam<CanvasServices>::ScopedOverride m_CanvasServicesSeam;
    Seam<PlayerShellServices>::ScopedOverride m_PlayerShellServicesSeam;

protected:
    void SetUp() override
    {
        // The base set-up goes first, so nothing in it can refill the slot that is emptied below.
        CanvasTest::SetUp();
        // The camera placement runs for real; nested canvases are still
        // visited through the recording slot.
        m_CanvasServicesSeam->placeInFrontOfCamera = nullptr;
    }
    void TearDown() override
    {
        CanvasTest::TearDown();
    }
    // Dereferences the component without a check, so the canvas must have a RectTransform.
    static RectTransform& RectOf(Canvas& canvas) { return *canvas.GetGameObject().QueryComponent<RectTransform>(); }

};

// The size is the display's pixels divided by the scale factor, 2048 / 2 by 1536 / 2, while the
// position is the centre in pixels (1024, 768). The scale of 2 makes the rect cover the whole
// display again.
TEST_F(CanvasPlacementTest, AnOverlayCanvasCoversItsDisplayAtItsScaleFactor)
{
    Seam<PlayerShellServices>::ScopedOverride playerShellServicesSeam;
    CameraTestScreen::width = 2048;
    CameraTestScreen::height = 1536;
    Canvas& canvas = MakeCanvas("Overlay");
    canvas.SetScaleFactor(2);
    RectTransform& rect = RectOf(canvas);
    // A pivot within 10 units in the last place of the centre is left alone.
    const float nearHalf = PlacementUlpsAway(0.5f, 5);
    // A pivot that is nearly equal to the current one is ignored, as the later SetPivot check
    // shows. Going through 0.25 makes both calls real changes, so the inexact value is stored
    // whatever the pivot was before.
    rect.SetPivot(Vector2f(nearHalf, 0.25f));
    rect.SetPivot(Vector2f(nearHalf, nearHalf));

    DriveCanvasRectTransform(canvas, true);
    EXPECT_EQ(Vector2f(0, 0), rect.GetAnchorMin());
    EXPECT_EQ(Vector2f(0, 0), rect.GetAnchorMax());
    EXPECT_EQ(nearHalf, rect.GetPivot().x);
    // False means that the pivot counts as unchanged, although it is a few steps away from 0.5.
    EXPECT_FALSE(rect.SetPivot(Vector2f(0.5f, 0.5f)));
    EXPECT_EQ(Vector2f(1024, 768), rect.GetSizeDelta());
    ExpectVectorNear(Vector3f(1024, 768, 0), rect.GetPosition());
    ExpectVectorNear(Vector3f(2, 2, 2), rect.GetWorldScaleLossy());
    EXPECT_EQ(Quaternionf::identity(), rect.GetRotation());

    // Target display 1 takes that display's record; without the shell's
    // record the size is 0.
    playerShellServicesSeam->displayCount = [] { return 2; };
    playerShellServicesSeam->displaySize = [](int index, int32_t* width, int32_t* height)
    {
        if (index != 1)
            return false;
        *width = 800;
        *height = 600;
        return true;
    };
    canvas.SetTargetDisplay(1);
    DriveCanvasRectTransform(canvas, true);
    // 800 by 600 at scale factor 2 gives 400 by 300 units, and the centre in pixels happens to be
    // (400, 300) too.
    EXPECT_EQ(Vector2f(400, 300), rect.GetSizeDelta());
    ExpectVectorNear(Vector3f(400, 300, 0), rect.GetPosition());
    EXPECT_EQ(Vector2f(800, 600), GetDisplaySize(1));
    EXPECT_EQ(Vector2f(2048, 1536), GetDisplaySize(0));
    // Index 2 is past the display count of 2 and falls back to the screen's size, the same result
    // as for display 0.
    EXPECT_EQ(Vector2f(2048, 1536), GetDisplaySize(2));
    playerShellServicesSeam->displaySize = nullptr;
    EXPECT_EQ(Vector2f(0, 0), GetDisplaySize(1));
}

// The local scale converts canvas units to world units at the plane, so the size delta stays in
// pixels. At distance 100 the view is about 115.47 units high, which makes one of the 768 pixels
// about 0.1504 units.
TEST_F(CanvasPlacementTest, ACameraCanvasFillsTheViewAtItsPlaneDistance)
{
    Camera& camera = MakeCamera();
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -10));
    Canvas& canvas = MakeCanvas("View", nullptr, Canvas::kScreenSpaceCamera);
    canvas.SetCamera(&camera);
    canvas.SetPlaneDistance(100);
    RectTransform& rect = RectOf(canvas);

    DriveCanvasRectTransform(canvas, true);
    // 60 degrees high: 2 * 100 * tan(30) units over 768 pixels.
    const float unit = 200.0f * std::tan(3.14159265f / 6.0f) / 768.0f;
    EXPECT_NEAR(1024.0f, rect.GetSizeDelta().x, 0.01f);
    EXPECT_NEAR(768.0f, rect.GetSizeDelta().y, 0.01f);
    ExpectVectorNear(Vector3f(unit, unit, unit), rect.GetLocalScale(), 1e-5f);
    // The camera stands at z -10 and looks along z, so a plane distance of 100 puts the canvas at
    // 90.
    ExpectVectorNear(Vector3f(0, 0, 90), rect.GetPosition());

    // Without placement the canvas stays where it is.
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(5, 0, 0));
    DriveCanvasRectTransform(canvas, false);
    ExpectVectorNear(Vector3f(0, 0, 90), rect.GetPosition());
    // Placement alone catches up with the moved camera: x follows to 5 and z becomes 0 + 100.
    PlaceCameraCanvas(canvas);
    ExpectVectorNear(Vector3f(5, 0, 100), rect.GetPosition());

    // A camera whose pixel rect has no height: the rect's size, unit factor 1.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 0));
    canvas.SetScaleFactor(2);
    DriveCanvasRectTransform(canvas, true);
    // The width is 1024 / 2 and the height 0 / 2. Dividing the view height by zero pixels would
    // give no usable unit, so the scale is just the scale factor, 1 * 2.
    EXPECT_EQ(Vector2f(512, 0), rect.GetSizeDelta());
    EXPECT_EQ(Vector3f(2, 2, 2), rect.GetLocalScale());
}

// Moving the canvas would carry its child camera along, so the canvas could never reach its
// distance from it. Placement leaves such a canvas alone.
TEST_F(CanvasPlacementTest, ACameraCanvasAboveItsOwnCameraNeverMoves)
{
    Canvas& canvas = MakeCanvas("Holder", nullptr, Canvas::kScreenSpaceCamera);
    Camera& camera = Add<Camera>(MakeUIObject("Inner", &canvas.GetGameObject()), "Camera");
    camera.GetGameObject().GetTransform().SetLocalPosition(Vector3f(0, 0, -50));
    canvas.SetCamera(&camera);
    canvas.GetGameObject().GetTransform().SetPosition(Vector3f(3, 4, 5));
    PlaceCameraCanvas(canvas);
    ExpectVectorNear(Vector3f(3, 4, 5), canvas.GetGameObject().GetTransform().GetPosition());
}

// Driving Top records Middle but not Lower, because the recording slot doesn't go down further.
// Both entries end in 1 although the second call passes false, so the argument isn't simply handed
// on to nested canvases.
TEST_F(CanvasPlacementTest, ANestedCanvasIsNeverDrivenButItsNestedCanvasesAreVisited)
{
    Canvas& top = MakeCanvas("Top");
    Canvas& middle = MakeCanvas("Middle", &top.GetGameObject());
    Canvas& lower = MakeCanvas("Lower", &middle.GetGameObject());
    (void)lower;
    ASSERT_EQ(1u, middle.GetNestedCanvases().size());
    RectTransform& rect = RectOf(middle);
    rect.SetSizeDelta(Vector2f(30, 40));
    CanvasSeamJournal::Entries().clear();

    DriveCanvasRectTransform(top, true);
    EXPECT_EQ(std::vector<std::string>{"rect Middle 1"}, CanvasSeamJournal::With("rect"));
    CanvasSeamJournal::Entries().clear();
    DriveCanvasRectTransform(middle, false);
    EXPECT_EQ(std::vector<std::string>{"rect Lower 1"}, CanvasSeamJournal::With("rect"));
    EXPECT_EQ(Vector2f(30, 40), rect.GetSizeDelta());
    // Driving an overlay root sets the anchors to 0, so 0.5 shows that Middle was left untouched.
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.GetAnchorMin());

    // A world canvas is never driven.
    Canvas& world = MakeCanvas("World", nullptr, Canvas::kWorldSpace);
    RectOf(world).SetSizeDelta(Vector2f(7, 9));
    DriveCanvasRectTransform(world, true);
    EXPECT_EQ(Vector2f(7, 9), RectOf(world).GetSizeDelta());
}
} // namespace
