/*
 * Exercises the GUI clip stack: how pushed rects are cut and nested, how the event's mouse is
 * carried into local coordinates and back, and what reaches the graphics device. The first fixture
 * holds one event and one clip state; Begin fills the event and opens a pass, and pushes, pops and
 * matrix changes then rewrite that same event in place. The geometry tests call the free functions
 * directly, without a stack. The device fixture adds a recording device and a fixed 200 by 100
 * screen, so a Repaint can be checked by the calls and matrices it leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/GUITexture/GUITextureDrawing.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/InputEventData.h"

namespace
{
// Begin has to come before Push: the clip state converts the mouse held in m_Event, and both must
// belong to the same pass.
class GUIClipTest : public testing::Test
{
protected:
    // A pass whose event has the mouse at (x, y), moved by (dx, dy).
    void Begin(int64_t type, float x, float y, float dx = 0.0f, float dy = 0.0f)
    {
        // The event is complete before BeginOnGUI sees it, since the position and delta given here
        // are the ones EndOnGUI must later put back.
        m_Event.type = type;
        m_Event.mousePosition[0] = x;
        m_Event.mousePosition[1] = y;
        m_Event.delta[0] = dx;
        m_Event.delta[1] = dy;
        m_Clip.BeginOnGUI(m_Event);
    }
    // The fourth and fifth arguments stay at zero and false, so these tests vary just the rect and
    // the scroll offset.
    void Push(const Rectf& rect, const Vector2f& scroll = Vector2f(0, 0))
    {
        m_Clip.Push(m_Event, rect, scroll, Vector2f(0, 0), false);
    }
    Vector2f Mouse() const { return Vector2f(m_Event.mousePosition[0], m_Event.mousePosition[1]); }
    Vector2f Delta() const { return Vector2f(m_Event.delta[0], m_Event.delta[1]); }

    InputEventData m_Event{0};
    GUIClipState m_Clip;
};

// Copies the value first, so the expression is evaluated once, and prints the four parts on
// failure. The do/while makes it one statement, usable under an if without braces.
#define EXPECT_RECT(actual, ex, ey, ew, eh)                                                                                                \
    do                                                                                                                                     \
    {                                                                                                                                      \
        const Rectf r_ = (actual);                                                                                                         \
        EXPECT_EQ(r_, Rectf(ex, ey, ew, eh)) << r_.x << " " << r_.y << " " << r_.width << " " << r_.height;                                \
    } while (0)

TEST_F(GUIClipTest, ANestedPushMovesTheRectAndTheMouseIntoLocalCoordinates)
{
    // Each level subtracts its own origin: (40, 50) less (5, 5) is (35, 45), and less (10, 20) is
    // (25, 25).
    Begin(kGUIEventMouseDown, 40.0f, 50.0f);
    Push(Rectf(5, 5, 200, 200));
    EXPECT_EQ(Mouse(), Vector2f(35.0f, 45.0f));
    Push(Rectf(10, 20, 100, 50));
    // physicalRect adds up the origins of the enclosing clips, 5 + 10 and 5 + 20, while screenRect
    // keeps the rect as it was pushed, relative to the parent.
    EXPECT_RECT(m_Clip.GetTop().physicalRect, 15, 25, 100, 50);
    EXPECT_RECT(m_Clip.GetTop().screenRect, 10, 20, 100, 50);
    EXPECT_EQ(Mouse(), Vector2f(25.0f, 25.0f));
    EXPECT_RECT(m_Clip.GetVisibleRect(), 0, 0, 100, 50);
    EXPECT_TRUE(m_Clip.IsMouseInside());

    m_Clip.Pop(m_Event);
    EXPECT_EQ(Mouse(), Vector2f(35.0f, 45.0f));
    // The outer clip is still pushed at this point. EndOnGUI unwinds it too, which moves the mouse
    // from (35, 45) back to (40, 50).
    m_Clip.EndOnGUI(m_Event);
    EXPECT_EQ(Mouse(), Vector2f(40.0f, 50.0f));
}

TEST_F(GUIClipTest, TheEnclosingClipCutsAPushedRect)
{
    struct Case
    {
        const char* what;
        Rectf pushed;
        Rectf physical;
        Vector2f scroll;
        Rectf visible;
    };
    // The outer clip is 100 by 100. A rect from -5 to 15 in height keeps 0 to 15, and one from 90
    // to 140 in width keeps 90 to 100. A rect wholly outside keeps its position at 200 with a
    // width of 0, and its visible rect collapses to zeros although the physical height is still
    // 50.
    const Case cases[] = {
        {"inside", Rectf(10, 10, 20, 20), Rectf(10, 10, 20, 20), Vector2f(0, 0), Rectf(0, 0, 20, 20)},
        // The width cut on the left moves into the scroll offset, so the
        // content keeps its place.
        {"left of the clip", Rectf(-20, 10, 50, 50), Rectf(0, 10, 30, 50), Vector2f(-20, 0), Rectf(20, 0, 30, 50)},
        {"above the clip", Rectf(10, -5, 20, 20), Rectf(10, 0, 20, 15), Vector2f(0, -5), Rectf(0, 5, 20, 15)},
        {"past the right edge", Rectf(90, 10, 50, 20), Rectf(90, 10, 10, 20), Vector2f(0, 0), Rectf(0, 0, 10, 20)},
        {"wholly outside", Rectf(200, 10, 50, 50), Rectf(200, 10, 0, 50), Vector2f(0, 0), Rectf(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Begin(kGUIEventMouseDown, 0.0f, 0.0f);
        Push(Rectf(0, 0, 100, 100));
        Push(c.pushed);
        const GUIClip& top = m_Clip.GetTop();
        EXPECT_EQ(top.physicalRect, c.physical) << c.what;
        EXPECT_EQ(top.scrollOffset, c.scroll) << c.what;
        EXPECT_EQ(m_Clip.GetVisibleRect(), c.visible) << c.what;
        // Both clips come off, so the next case starts on an empty stack; the checks on the top
        // entry have to run before this.
        m_Clip.Pop(m_Event);
        m_Clip.Pop(m_Event);
    }
}

TEST_F(GUIClipTest, AScrollOffsetMovesTheContentOfTheClip)
{
    // The scroll offset is subtracted along with the origin: 30 - 10 + 15 = 35 and 30 - 10 + 5 =
    // 25. The visible rect therefore starts at the negated offset, (15, 5).
    Begin(kGUIEventMouseDown, 30.0f, 30.0f);
    Push(Rectf(10, 10, 100, 100), Vector2f(-15, -5));
    EXPECT_EQ(Mouse(), Vector2f(35.0f, 25.0f));
    EXPECT_RECT(m_Clip.GetVisibleRect(), 15, 5, 100, 100);
    // A child is placed relative to the scrolled origin.
    Push(Rectf(20, 20, 10, 10));
    // Origin, scroll offset and the child's own position add up: 10 - 15 + 20 = 15 and 10 - 5 + 20
    // = 25.
    EXPECT_RECT(m_Clip.GetTop().physicalRect, 15, 25, 10, 10);
}

TEST_F(GUIClipTest, WithAnEmptyStackTheVisibleRectIsTheLimitRect)
{
    // No Push follows, so this pins down the fallback for code running outside a clip: a rect from
    // -10000 to 30000 on both axes, an unmoved mouse and a scale of 1.
    Begin(kGUIEventRepaint, 3.0f, 4.0f);
    EXPECT_RECT(m_Clip.GetVisibleRect(), -10000, -10000, 40000, 40000);
    EXPECT_EQ(Mouse(), Vector2f(3.0f, 4.0f));
    EXPECT_TRUE(m_Clip.IsMouseInside());
    EXPECT_EQ(m_Clip.GetMatrixScale(), 1.0f);
}

TEST_F(GUIClipTest, TheMouseIsInsideOnTheHalfOpenRect)
{
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The clip spans 10 to 30 on both axes. The low edge counts as inside and the high edge as
    // outside, so two clips sharing an edge cannot both claim a mouse lying on it.
    const Case cases[] = {{10, 10, true}, {29.5f, 29.5f, true}, {30, 20, false}, {20, 30, false}, {9.9f, 20, false}};
    for (const Case& c : cases)
    {
        Begin(kGUIEventMouseDown, c.x, c.y);
        Push(Rectf(10, 10, 20, 20));
        EXPECT_EQ(m_Clip.IsMouseInside(), c.inside) << c.x << "," << c.y;
        m_Clip.Pop(m_Event);
    }
}

TEST_F(GUIClipTest, AScrollWheelKeepsItsDeltaWhileOtherEventsGetLocalUnits)
{
    Matrix4x4f doubled;
    // Z keeps a scale of 1, because a zero there would make the matrix impossible to invert and
    // SetMatrix would refuse it.
    doubled.SetScale(Vector3f(2.0f, 2.0f, 1.0f));

    Begin(kGUIEventMouseDrag, 40.0f, 40.0f, 8.0f, 6.0f);
    m_Clip.SetMatrix(m_Event, doubled);
    Push(Rectf(5, 5, 50, 50));
    // The inverse matrix applies before the clip origin: 40 / 2 - 5 = 15. The delta is a distance,
    // so it is halved from (8, 6) to (4, 3) but takes no origin.
    EXPECT_EQ(Mouse(), Vector2f(15.0f, 15.0f));
    EXPECT_EQ(Delta(), Vector2f(4.0f, 3.0f));
    EXPECT_EQ(m_Clip.GetMatrixScale(), 2.0f);
    m_Clip.Pop(m_Event);
    m_Clip.EndOnGUI(m_Event);
    EXPECT_EQ(Mouse(), Vector2f(40.0f, 40.0f));
    EXPECT_EQ(Delta(), Vector2f(8.0f, 6.0f));
    EXPECT_EQ(m_Clip.GetMatrixScale(), 1.0f);

    Begin(kGUIEventScrollWheel, 40.0f, 40.0f, 0.0f, 3.0f);
    // EndOnGUI brought the scale back to 1, so the second pass must set the matrix again. With the
    // same doubling, a wheel delta of 3 stays 3.
    m_Clip.SetMatrix(m_Event, doubled);
    Push(Rectf(5, 5, 50, 50));
    EXPECT_EQ(Delta(), Vector2f(0.0f, 3.0f));
}

TEST_F(GUIClipTest, AMatrixThatCannotBeInvertedIsRefused)
{
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    Matrix4x4f flat;
    // A zero on the diagonal makes the determinant 0, even though x and y alone could still be
    // inverted.
    flat.SetScale(Vector3f(1.0f, 1.0f, 0.0f));

    Begin(kGUIEventMouseDown, 30.0f, 0.0f);
    m_Clip.SetMatrix(m_Event, moved);
    EXPECT_EQ(Mouse(), Vector2f(20.0f, 0.0f));
    // The capture starts after the accepted matrix, so the refusal must be the one message in it.
    LogCapture log;
    m_Clip.SetMatrix(m_Event, flat);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. "
                                                        "Did you scale by 0 on Z-axis?"}));
    // Refusal leaves the earlier matrix in force: the x translation is still 10, and the mouse
    // stays at 30 - 10 = 20 without being converted twice.
    EXPECT_EQ(m_Clip.GetMatrix().Get(0, 3), 10.0f);
    EXPECT_EQ(Mouse(), Vector2f(20.0f, 0.0f));
}

TEST_F(GUIClipTest, UnbalancedStacksAreReported)
{
    LogCapture log;
    Begin(kGUIEventMouseDown, 0.0f, 0.0f);
    // The stack is empty here. The extra Pop is logged and otherwise survived, so the pass can go
    // on to the Push below.
    m_Clip.Pop(m_Event);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Invalid GUIClip stack popping"}));

    Push(Rectf(0, 0, 10, 10));
    m_Clip.EndOnGUI(m_Event);
    // Messages accumulate in the one capture: the first came from the extra Pop, the second from
    // the clip left open. The leftover clip is also dropped, so the imbalance does not leak into
    // the next pass.
    EXPECT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages().back(), "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced.");
    EXPECT_EQ(m_Clip.GetCount(), 0u);

    // A used event may leave early; an exception empties the stack quietly.
    Begin(kGUIEventMouseDown, 0.0f, 0.0f);
    Push(Rectf(0, 0, 10, 10));
    // The type is changed after the Push, as when a control uses the event halfway through a pass
    // and the matching Pop is skipped.
    m_Event.type = kGUIEventUsed;
    m_Clip.EndOnGUI(m_Event);
    Push(Rectf(0, 0, 10, 10));
    m_Clip.EndThroughException();
    EXPECT_EQ(m_Clip.GetCount(), 0u);
    // Still the two messages from above: neither the used event nor the exception path added one.
    EXPECT_EQ(log.Messages().size(), 2u);
}

TEST(GUIClipGeometryTest, IntersectRectNeverLeavesANegativeSize)
{
    struct Case
    {
        Rectf rect, other, result;
    };
    // In the third case the left edge becomes 20 while the right edge stays at 10. The size of -10
    // is raised to 0, and the position stays at the other rect's corner.
    const Case cases[] = {
        {Rectf(0, 0, 10, 10), Rectf(5, 5, 10, 10), Rectf(5, 5, 5, 5)},
        {Rectf(0, 0, 10, 10), Rectf(2, 3, 4, 5), Rectf(2, 3, 4, 5)},
        {Rectf(0, 0, 10, 10), Rectf(20, 20, 5, 5), Rectf(20, 20, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // IntersectRect writes its result into the first argument, so it works on a copy of the
        // case.
        Rectf rect = c.rect;
        IntersectRect(rect, c.other);
        EXPECT_EQ(rect, c.result);
    }
}

TEST(GUIClipGeometryTest, TheClipTextureMatrixMapsTheRectToTheInnerTexels)
{
    // The corners go to 1/16 and 15/16, one texel in from each edge of a 16-texel texture. In x
    // that is a scale of 0.875 / 100 = 0.00875 and an offset of 0.0625 - 10 * 0.00875 = -0.025.
    const Matrix4x4f m = ComputeGUIClipTextureMatrix(Rectf(10, 20, 100, 50));
    const Vector3f lowCorner = m.MultiplyPoint3(Vector3f(10, 20, 0));
    const Vector3f highCorner = m.MultiplyPoint3(Vector3f(110, 70, 0));
    EXPECT_FLOAT_EQ(lowCorner.x, 0.0625f);
    EXPECT_FLOAT_EQ(lowCorner.y, 0.0625f);
    EXPECT_FLOAT_EQ(highCorner.x, 0.9375f);
    EXPECT_FLOAT_EQ(highCorner.y, 0.9375f);
    // With a z scale of 0 and a z offset of 1, the resulting z is 1 whatever depth goes in.
    EXPECT_EQ(m.Get(2, 2), 0.0f);
    EXPECT_EQ(m.Get(2, 3), 1.0f);
    EXPECT_EQ(m.Get(3, 3), 1.0f);
    // A width of 0 divides 0.875 by zero. The function returns the infinite scale instead of
    // reporting an error, so a caller with an empty rect has to expect it.
    EXPECT_TRUE(std::isinf(ComputeGUIClipTextureMatrix(Rectf(0, 0, 0, 5)).Get(0, 0)));
}

TEST(GUIClipGeometryTest, TheDeviceTransformPutsTheClipOnItsPixels)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    GUIClip entry;
    entry.physicalRect = Rectf(0, 0, 200, 100);
    entry.screenRect = entry.physicalRect;
    entry.scrollOffset = Vector2f(0, 0);
    entry.renderOffset = Vector2f(0, 0);
    // The clip fills the 200 by 100 target, so x becomes 2x / 200 - 1 and y becomes 1 - 2y / 100.
    // The sign of y flips because GUI coordinates grow downwards.
    const GUIDeviceTransform t = ComputeGUIDeviceTransform(entry, identity, Vector2f(200, 100), 1.0f);
    EXPECT_EQ(t.viewport, Rectf(0, 0, 200, 100));
    // The clip's top-left corner is the top-left of clip space, its
    // bottom-right the bottom-right.
    const Vector3f topLeft = t.projection.MultiplyPoint3(Vector3f(0, 0, 0));
    const Vector3f bottomRight = t.projection.MultiplyPoint3(Vector3f(200, 100, 0));
    EXPECT_FLOAT_EQ(topLeft.x, -1.0f);
    EXPECT_FLOAT_EQ(topLeft.y, 1.0f);
    EXPECT_FLOAT_EQ(bottomRight.x, 1.0f);
    EXPECT_FLOAT_EQ(bottomRight.y, -1.0f);
}
} // namespace

namespace
{
// Gives the same size for whatever display is asked for, so expected viewports do not depend on a
// real screen.
Vector2f ScreenOf200By100(int32_t)
{
    return Vector2f(200, 100);
}

// The engine's device side over a recording device: a Repaint loads the
// viewport, the projection and the clip-texture matrix, and the GUI texture
// drawing snaps through the pass's matrices until the call ends.
class GUIClipDeviceTest : public GUIClipTest
{
    Seam<GUIClipDeviceServices>::ScopedOverride m_GUIClipDeviceServicesSeam;
protected:
    void SetUp() override
    {
        InitBuiltinShaderParamNames();
        m_Device.SetRenderer(kGfxRendererNull);
        // Null records that there was no device before; TearDown hands the same value back.
        m_Previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&m_Device);
        m_GUIClipDeviceServicesSeam.Install(MakeEngineGUIClipDeviceServices());
        // Replaces one entry after the engine's services are installed. In the opposite order
        // Install would overwrite it.
        m_GUIClipDeviceServicesSeam->screenSize = &ScreenOf200By100;
    }
    void TearDown() override
    {
        m_GUIClipDeviceServicesSeam.Install(GUIClipDeviceServices{});
        SetGUIScreenSize(0, 0);
        // m_Device is a member and dies with the fixture, so the global device pointer has to
        // leave it here.
        SetGfxDevice(m_Previous);
        CleanupBuiltinShaderParamNames();
    }
    RecordingGfxDevice m_Device;
    GfxDevice* m_Previous = nullptr;
};

TEST_F(GUIClipDeviceTest, ARepaintLoadsTheDeviceAndTheClipRectUntilTheCallEnds)
{
    Begin(kGUIEventRepaint, 0, 0);
    // The counts are lower bounds: a pass may load the transform more than once, and the test just
    // needs it to have been loaded.
    EXPECT_GE(m_Device.CountCalls(kGfxOpSetViewport), 1);
    EXPECT_GE(m_Device.CountCalls(kGfxOpSetProjectionMatrix), 1);
    EXPECT_GE(m_Device.CountCalls(kGfxOpSetViewMatrix), 1);
    const dynamic_array<core::string> lines = m_Device.GetOuterCallLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), core::string("SetViewport(0,0,200,100)")), lines.end())
        << m_Device.GetLogText().c_str();

    Push(Rectf(10.3f, 20, 100, 50));
    // The clip texture is pointed at the visible rect snapped to whole
    // pixels: the clip's left edge at 10.3 lands on pixel 10, 0.3 left of the
    // clip's local origin.
    int32_t index = -1;
    // The assertion ends the test when the name is unknown, before the -1 in index could be used
    // to read the matrix array.
    ASSERT_TRUE(FindBuiltinMatrix("velto_GUIClipTextureMatrix", &index));
    const Matrix4x4f& clip = m_Device.GetBuiltinShaderValues().matrices[index];
    const Rectf visible = m_Clip.GetVisibleRect();
    EXPECT_EQ(visible, Rectf(0, 0, 100, 50));
    Rectf pixels;
    const Rectf snapped = SnapGUIRectToPixels(visible, &pixels);
    EXPECT_NEAR(snapped.x, -0.3f, 1e-3f);
    EXPECT_NEAR(snapped.y, 0.0f, 1e-3f);
    EXPECT_NEAR(pixels.x, 10.0f, 1e-3f);
    // The snapped corner, not the clip's own corner at 0, must land on 1/16. Otherwise the clip
    // texture's edge would sit 0.3 of a pixel off the drawn one.
    const Vector3f corner = clip.MultiplyPoint3(Vector3f(snapped.x, snapped.y, 0));
    EXPECT_NEAR(corner.x, 0.0625f, 1e-5f);
    EXPECT_NEAR(corner.y, 0.0625f, 1e-5f);
    EXPECT_TRUE(m_Device.GetBuiltinShaderValues().isDirty);
    m_Clip.Pop(m_Event);

    m_Clip.EndOnGUI(m_Event);
    // Outside a GUI call nothing snaps.
    EXPECT_EQ(SnapGUIRectToPixels(Rectf(0.2f, 0.2f, 10.6f, 10.6f), nullptr), Rectf(0.2f, 0.2f, 10.6f, 10.6f));
}

TEST_F(GUIClipDeviceTest, ATargetWithoutPixelsGetsNoTransformAndOtherEventsLeaveTheDevice)
{
    Seam<GUIClipDeviceServices>::ScopedOverride gUIClipDeviceServicesSeam;
    // The recorded calls build up over the whole test, so the Layout pass comes first, where a
    // count of zero still proves that neither Begin nor Push touched the viewport.
    Begin(kGUIEventLayout, 0, 0);
    Push(Rectf(0, 0, 50, 50));
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetViewport), 0);
    m_Clip.Pop(m_Event);
    m_Clip.EndOnGUI(m_Event);

    // A 0 by 0 target would mean dividing by zero in the projection. No projection is loaded, and
    // snapping returns its input even though the Repaint is still open.
    gUIClipDeviceServicesSeam->screenSize = [](int32_t) { return Vector2f(0, 0); };
    Begin(kGUIEventRepaint, 0, 0);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetProjectionMatrix), 0);
    EXPECT_EQ(SnapGUIRectToPixels(Rectf(0.2f, 0.2f, 1, 1), nullptr), Rectf(0.2f, 0.2f, 1, 1));
    m_Clip.EndOnGUI(m_Event);
}
} // namespace
