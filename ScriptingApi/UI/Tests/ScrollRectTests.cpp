/*
 * Tests a scroll view's movement, bounds, scrollbars and change event against positions worked out
 * by hand. MakeView builds the view and records its event, MakeBar adds scrollbars, and DragTo and
 * Wheel supply input straight to the view's handlers. Frame advances a fake clock and runs the
 * late update before the canvas update, so inertia, spring-back and scrollbar changes happen only
 * when a test asks for them. The clock, the recorded events, the watched bar and the bar counter
 * are function statics that outlive a test, so SetUp resets them. The helpers act on the view made
 * last, which is why tests that loop over cases destroy the root before building the next one.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "ScriptingApi/UI/Scrollbar.h"
#include "ScriptingApi/UI/Tests/ControlsTestSupport.h"
#include "ScriptingApi/UIModule/Canvas.h"

namespace
{
using namespace uicontroltest;
using Movement = ui::ScrollRect::MovementType;
using Visibility = ui::ScrollRect::ScrollbarVisibility;

// Seconds on the fake clock. Being a function static, it can be read by the clock lambda in SetUp,
// which captures nothing.
double& ScrollClock()
{
    static double s_Now = 0.0;
    return s_Now;
}

// What the view's event was raised with, and the vertical scrollbar's value
// at that moment.
struct Raise
{
    float x, y, barValue;
};
std::vector<Raise>& ScrollRaised()
{
    static std::vector<Raise> s_Raised;
    return s_Raised;
}
ui::Scrollbar*& WatchedBar()
{
    static ui::Scrollbar* s_Bar = nullptr;
    return s_Bar;
}
// One counter for the bars made by MakeBar: a raise from a horizontal or a vertical bar adds to
// the same number.
int& BarRaises()
{
    static int s_Count = 0;
    return s_Count;
}

// A scroll view of 100 x 100 at the canvas origin: a viewport of its size
// (point anchors, centred) holding a content rect hung from the viewport's
// top edge by a top pivot. Frames run on a clock the test advances by the
// unscaled time it wants: the late update, then the canvas update.
class ScrollRectTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ScrollRaised().clear();
        WatchedBar() = nullptr;
        BarRaises() = 0;
        ScrollClock() = 0.0;
        m_Time->SetCaptureFrameRate(0);
        // The longest frame in these tests is 1 second, so a limit of 10 keeps the time step from
        // being cut short.
        m_Time->SetMaximumTimestep(10.0f);
        m_Time->SetRealtimeClock([] { return ScrollClock(); });
        // Takes the reading at time 0, after the clock has been replaced, so that the first
        // Frame(0.1) measures 0.1 seconds and not a jump from some earlier time.
        m_Time->Update();
        ve::Canvas::SendWillRenderCanvases();
    }

    // The content starts aligned with the viewport's top at an anchored y of 0. A larger y moves
    // it up and shows lower parts: content 300 high in the view of 100 reaches its end at y = 200.
    // The call replaces m_Root, m_Viewport and m_Content, so Anchored, HungY, MoveContent and
    // DragTo no longer reach an earlier view.
    Ref<ui::ScrollRect> MakeView(float contentWidth, float contentHeight, bool horizontal = true, bool vertical = true,
                                 Movement movement = Movement::Elastic)
    {
        m_Root = &MakeUIObject("Scroll View", &m_Canvas->GetGameObject());
        Rect(*m_Root)->set_sizeDelta(ve::Vector2(100.0f, 100.0f));
        m_Viewport = &MakeUIObject("Viewport", m_Root);
        Rect(*m_Viewport)->set_sizeDelta(ve::Vector2(100.0f, 100.0f));
        m_Content = &MakeUIObject("Content", m_Viewport);
        Ref<ve::RectTransform> content = Rect(*m_Content);
        content->set_anchorMin(ve::Vector2(0.5f, 1.0f));
        content->set_anchorMax(ve::Vector2(0.5f, 1.0f));
        content->set_pivot(ve::Vector2(0.5f, 1.0f));
        content->set_sizeDelta(ve::Vector2(contentWidth, contentHeight));
        content->set_anchoredPosition(ve::Vector2(0.0f, 0.0f));
        Ref<ui::ScrollRect> view = Shell<ui::ScrollRect>(&AddScript(*m_Root, ui::ScrollRect::StaticClass()));
        view->set_horizontal(horizontal);
        view->set_vertical(vertical);
        view->set_movementType(movement);
        view->set_content(content.Get());
        view->set_viewport(Rect(*m_Viewport).Get());
        view->get_onValueChanged()->AddListener(ve::Events::EventCallback<ve::Vector2>::Create([](ve::Vector2 v) {
                                                     ui::Scrollbar* bar = WatchedBar();
                                                     // The bar is read while the event is running, which
                                                     // lets a test tell whether it was updated first. A
                                                     // value of -1 lies outside a scrollbar's range of 0
                                                     // to 1 and marks a raise with no bar watched.
                                                     ScrollRaised().push_back({v.x, v.y, bar != nullptr ? bar->get_value() : -1.0f});
                                                 }).Get());
        // One canvas update settles the new view before the test touches it.
        ve::Canvas::SendWillRenderCanvases();
        return view;
    }

    // A scrollbar on its own object under the parent; its handle is sized
    // by the bar's anchors.
    Ref<ui::Scrollbar> MakeBar(GameObject& parent, ui::Scrollbar::Direction direction, ve::Vector2 size)
    {
        Ref<ui::Scrollbar> bar = MakeControl<ui::Scrollbar>("Scrollbar", 0.0f, 0.0f, size.x, size.y, &parent);
        GameObject& area = MakeUIObject("Sliding Area", &ObjectOf(*bar));
        Rect(area)->set_sizeDelta(size);
        GameObject& handle = MakeUIObject("Handle", &area);
        Rect(handle)->set_sizeDelta(ve::Vector2(0.0f, 0.0f));
        bar->set_direction(direction);
        bar->set_handleRect(Rect(handle).Get());
        bar->get_onValueChanged()->AddListener(ve::Events::EventCallback<float>::Create([](float) { ++BarRaises(); }).Get());
        return bar;
    }

    // One frame of the unscaled length: late update, then the canvas update.
    void Frame(double seconds)
    {
        // The clock has to move before the time manager reads it, and the late update needs the
        // new frame time. The canvas update comes last, so it sees the content where the late
        // update left it.
        ScrollClock() += seconds;
        m_Time->Update();
        GetLateBehaviourManager().Update();
        ve::Canvas::SendWillRenderCanvases();
    }

    ve::Vector2 Anchored() { return Rect(*m_Content)->get_anchoredPosition(); }
    // The content's offset from the view's top edge by its local position,
    // which is what normalised positions move.
    float HungY() { return Rect(*m_Content)->get_localPosition().y - 50.0f; }
    void MoveContent(float x, float y) { Rect(*m_Content)->set_anchoredPosition(ve::Vector2(x, y)); }

    // A left drag from the view's centre to the offset (screen units, the
    // canvas unscaled), leaving the pointer down.
    Ref<ev::PointerEventData> DragTo(ui::ScrollRect* view, float dx, float dy, Ref<ev::PointerEventData> pointer = {})
    {
        const ve::Vector2 centre = At(*Rect(*m_Viewport), 0.0f, 0.0f);
        if (!pointer)
        {
            pointer = PressAt(m_System.Get(), centre);
            // The handlers run in the order of a real drag: potential drag, begin, then drag. The
            // pointer is still at the centre when the drag begins, so the whole offset counts as
            // movement.
            view->OnInitializePotentialDrag(pointer.Get());
            view->OnBeginDrag(pointer.Get());
        }
        pointer->position = ve::Vector2(centre.x + dx, centre.y + dy);
        view->OnDrag(pointer.Get());
        return pointer;
    }

    Ref<ev::PointerEventData> Wheel(float x, float y)
    {
        Ref<ev::PointerEventData> pointer = Pointer(m_System.Get());
        pointer->scrollDelta = ve::Vector2(x, y);
        return pointer;
    }

    GameObject* m_Root = nullptr;
    GameObject* m_Viewport = nullptr;
    GameObject* m_Content = nullptr;
    // Stays empty in these tests; the pointers are made with it as it is, because the view's
    // handlers are called directly.
    Ref<ev::EventSystem> m_System;
};

TEST_F(ScrollRectTest, RubberDeltaApproachesTheViewSize)
{
    struct Case
    {
        float overStretch, viewSize, expected;
    };
    // The expected values follow (1 - 1 / (|stretch| * 0.55 / size + 1)) * size with the sign of
    // the stretch. For 40 in a view of 100, 40 * 0.55 / 100 = 0.22, which gives about 18.03. A
    // stretch of a million gives 5500 + 1 as divisor and still stays just under 100.
    const Case cases[] = {
        {0.0f, 100.0f, 0.0f},
        {40.0f, 100.0f, (1.0f - 1.0f / 1.22f) * 100.0f},
        {-40.0f, 100.0f, -(1.0f - 1.0f / 1.22f) * 100.0f},
        {1.0e6f, 100.0f, (1.0f - 1.0f / 5501.0f) * 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.overStretch);
        EXPECT_FLOAT_EQ(ui::ScrollRect::RubberDelta(c.overStretch, c.viewSize), c.expected);
    }
}

TEST_F(ScrollRectTest, ShortContentGrowsToTheViewAwayFromItsPivot)
{
    // 100 x 40 content hung from the top of a 100 x 100 view.
    Ref<ui::ScrollRect> view = MakeView(100.0f, 40.0f);
    view->UpdateBounds();
    // The 60 units missing from the height are added below, since the pivot is at the top. The
    // content's centre was 30 above the view's centre and goes down by half of 60, to 0.
    EXPECT_EQ(view->m_ContentBounds.get_size().y, 100.0f);
    EXPECT_EQ(view->m_ContentBounds.get_center().y, 0.0f);
    EXPECT_EQ(view->m_ViewBounds.get_size().x, 100.0f);
    // Bounds of a view without content are zero; it is not active.
    view->set_content(nullptr);
    EXPECT_FALSE(view->IsActive());
    EXPECT_EQ(view->GetBounds().get_size().y, 0.0f);
}

TEST_F(ScrollRectTest, ADragOfShortContentStretchesByTheRubberBandAndSpringsBackBySmoothDamping)
{
    struct Case
    {
        const char* name;
        bool wheelInTheFrame;
        float smoothTime;
    };
    // A wheel scroll in the frame makes the spring three times slower for that frame, hence 0.3 in
    // place of 0.1.
    const Case cases[] = {{"plain frame", false, 0.1f}, {"frame with a wheel scroll", true, 0.3f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::ScrollRect> view = MakeView(100.0f, 50.0f, false, true);
        view->set_inertia(false);
        Ref<ev::PointerEventData> pointer = DragTo(view.Get(), 0.0f, -40.0f);
        // Content of 50 counts as filling the view of 100, so it has no room to scroll and the
        // whole pull of 40 is stretch. The rubber band lets through about 18.03 of it.
        const float pulled = -(1.0f - 1.0f / 1.22f) * 100.0f;
        EXPECT_NEAR(Anchored().y, pulled, 1e-4f);
        view->OnEndDrag(pointer.Get());
        if (c.wheelInTheFrame)
        {
            // With a sensitivity of 0 the wheel event marks the frame as scrolled without moving
            // the content, so only the smoothing time differs between the cases.
            view->set_scrollSensitivity(0.0f);
            view->OnScroll(Wheel(0.0f, 1.0f).Get());
        }
        const float from = Anchored().y;
        // No frame ran during the drag, so the spring starts from rest. SmoothDamp writes the new
        // speed back into this variable, and the velocity check below uses it.
        float speed = 0.0f;
        const float expected = ve::Mathf::SmoothDamp(from, 0.0f, speed, c.smoothTime, std::numeric_limits<float>::infinity(), 0.1f);
        Frame(0.1);
        EXPECT_FLOAT_EQ(Anchored().y, expected);
        // A speed below 1 unit per second is set to zero, so the spring comes to a full stop.
        EXPECT_EQ(view->get_velocity().y, std::fabs(speed) < 1.0f ? 0.0f : speed);
        for (int i = 0; i < 60; ++i)
            Frame(0.1);
        EXPECT_NEAR(Anchored().y, 0.0f, 1e-3f);
        EXPECT_EQ(Anchored().x, 0.0f);
        DestroyObjectChecked(m_Root);
    }
}

TEST_F(ScrollRectTest, InertiaDecaysByTheRateToThePowerOfTheFrameTimeAndStopsBelowOne)
{
    struct Case
    {
        float velocity;
        double seconds;
        float expectedVelocity;
    };
    // The velocity is multiplied by 0.135 to the power of the seconds passed. After 1 second 1000
    // becomes 135; after half a second -1000 becomes about -367.4. In the last case 7 * 0.135 =
    // 0.945 is below 1 and becomes 0.
    const Case cases[] = {
        {1000.0f, 1.0, 1000.0f * 0.135f},
        {-1000.0f, 0.5, -1000.0f * ve::Mathf::Pow(0.135f, 0.5f)},
        {7.0f, 1.0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.velocity);
        // Unrestricted movement keeps the spring and the clamp out of the result, leaving inertia
        // alone to move the content.
        Ref<ui::ScrollRect> view = MakeView(100.0f, 3000.0f, false, true, Movement::Unrestricted);
        MoveContent(0.0f, 1000.0f);
        ve::Canvas::SendWillRenderCanvases();
        view->set_velocity(ve::Vector2(0.0f, c.velocity));
        Frame(c.seconds);
        EXPECT_FLOAT_EQ(view->get_velocity().y, c.expectedVelocity);
        // The position moves by the velocity after decay, not before it: 1000 + 135 * 1 = 1135 in
        // the first case. In the last case the velocity is already 0, so the content stays at
        // 1000.
        EXPECT_FLOAT_EQ(Anchored().y, 1000.0f + c.expectedVelocity * static_cast<float>(c.seconds));
        DestroyObjectChecked(m_Root);
    }
}

TEST_F(ScrollRectTest, ClampedContentNeverLeavesTheView)
{
    // 300 high in a view of 100: the anchored y may go from 0 to 200.
    enum class Move
    {
        Drag,
        Wheel,
        Inertia
    };
    struct Case
    {
        const char* name;
        Move move;
        float amount;
        float expectedY;
    };
    // The amounts are far beyond the range so that the clamp decides the result. A velocity of
    // 5000 decays to about 4093 in 0.1 seconds and would carry the content some 409 units, but it
    // stops at 200. A negative wheel value scrolls down, so it raises y.
    const Case cases[] = {
        {"drag down past the top", Move::Drag, -80.0f, 0.0f},   {"drag up past the bottom", Move::Drag, 500.0f, 200.0f},
        {"drag inside", Move::Drag, 30.0f, 30.0f},              {"wheel down past the bottom", Move::Wheel, -1000.0f, 200.0f},
        {"wheel up past the top", Move::Wheel, 1000.0f, 0.0f}, {"inertia past the bottom", Move::Inertia, 5000.0f, 200.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::ScrollRect> view = MakeView(100.0f, 300.0f, false, true, Movement::Clamped);
        switch (c.move)
        {
        case Move::Drag:
            DragTo(view.Get(), 0.0f, c.amount);
            break;
        case Move::Wheel:
            view->OnScroll(Wheel(0.0f, c.amount).Get());
            break;
        case Move::Inertia:
            view->set_velocity(ve::Vector2(0.0f, c.amount));
            Frame(0.1);
            break;
        }
        EXPECT_NEAR(Anchored().y, c.expectedY, 1e-3f);
        view->UpdateBounds();
        // The content's top must be at or above the view's top, and its bottom at or below the
        // view's bottom. The 0.001 allows for rounding.
        EXPECT_GE(view->m_ContentBounds.get_max().y + 1e-3f, view->m_ViewBounds.get_max().y);
        EXPECT_LE(view->m_ContentBounds.get_min().y - 1e-3f, view->m_ViewBounds.get_min().y);
        DestroyObjectChecked(m_Root);
    }
}

TEST_F(ScrollRectTest, WheelMotionTurnsOntoTheOnlyAxisThatScrolls)
{
    struct Case
    {
        const char* name;
        bool horizontal, vertical;
        ve::Vector2 wheel;
        ve::Vector2 moved;
    };
    // Vertical wheel motion is negated before the axes are compared. With only the horizontal axis
    // on, (0, 30) becomes (0, -30), and the larger y replaces x, giving -30. Motion of (20, 10)
    // keeps x = 20 and drops y. Horizontal motion turned onto the vertical axis is not negated, so
    // (30, 0) gives +30.
    const Case cases[] = {
        {"horizontal only takes vertical motion", true, false, {0.0f, 30.0f}, {-30.0f, 0.0f}},
        {"horizontal only keeps its larger own motion", true, false, {20.0f, 10.0f}, {20.0f, 0.0f}},
        {"vertical only takes horizontal motion", false, true, {30.0f, 0.0f}, {0.0f, 30.0f}},
        {"both axes move on both", true, true, {10.0f, 20.0f}, {10.0f, -20.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::ScrollRect> view = MakeView(1000.0f, 1000.0f, c.horizontal, c.vertical, Movement::Unrestricted);
        view->set_scrollSensitivity(1.0f);
        view->OnScroll(Wheel(c.wheel.x, c.wheel.y).Get());
        EXPECT_EQ(Anchored().x, c.moved.x);
        EXPECT_EQ(Anchored().y, c.moved.y);
        DestroyObjectChecked(m_Root);
    }
}

TEST_F(ScrollRectTest, NormalizedPositionsMoveTheContentAndTheCurrentValueMovesNothing)
{
    Ref<ui::ScrollRect> view = MakeView(100.0f, 300.0f, false, true);
    struct Case
    {
        float value;
        float expectedY;
    };
    // A normalized value of 1 is the top and 0 the bottom. The hidden height is 300 - 100 = 200,
    // so y = (1 - value) * 200, and 0.5 gives 100.
    const Case cases[] = {{0.0f, 200.0f}, {1.0f, 0.0f}, {0.5f, 100.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        view->set_verticalNormalizedPosition(c.value);
        EXPECT_NEAR(HungY(), c.expectedY, 1e-3f);
        // The anchored position follows the moved content.
        EXPECT_NEAR(Anchored().y, c.expectedY, 1e-3f);
        EXPECT_NEAR(view->get_verticalNormalizedPosition(), c.value, 1e-5f);
    }
    // The current value, or one within 0.01 units of it, moves nothing and
    // keeps the velocity.
    MoveContent(0.0f, 100.004f);
    const float kept = HungY();
    EXPECT_NEAR(kept, 100.004f, 1e-4f);
    view->set_velocity(ve::Vector2(3.0f, 7.0f));
    view->set_normalizedPosition(view->get_normalizedPosition());
    // A value of 0.5 means y = 100, only 0.004 from where the content is and so under the 0.01
    // limit.
    view->set_verticalNormalizedPosition(0.5f);
    EXPECT_EQ(HungY(), kept);
    EXPECT_EQ(view->get_velocity().y, 7.0f);
    // This asks for y = 0.6 * 200 = 120, a real move, which also sets the velocity on that axis to
    // zero.
    view->set_verticalNormalizedPosition(0.4f);
    EXPECT_NEAR(HungY(), 120.0f, 1e-3f);
    EXPECT_NEAR(Anchored().y, 120.0f, 1e-3f);
    EXPECT_EQ(view->get_velocity().y, 0.0f);
}

TEST_F(ScrollRectTest, TheEventFiresOncePerChangedFrameAfterTheScrollbarsWereUpdated)
{
    Ref<ui::ScrollRect> view = MakeView(100.0f, 300.0f, false, true);
    Ref<ui::Scrollbar> bar = MakeBar(*m_Root, ui::Scrollbar::Direction::BottomToTop, ve::Vector2(20.0f, 100.0f));
    view->set_verticalScrollbar(bar.Get());
    WatchedBar() = bar.Get();
    // Frames that let the new scrollbar settle. Their raises and markers are thrown away, and one
    // more frame then shows that an unchanged view raises nothing.
    Frame(0.1);
    Frame(0.1);
    ScrollRaised().clear();
    uitest::ProfilerMarkers().clear();
    Frame(0.1);
    EXPECT_TRUE(ScrollRaised().empty());
    MoveContent(0.0f, 100.0f);
    Frame(0.1);
    ASSERT_EQ(ScrollRaised().size(), 1u);
    EXPECT_NEAR(ScrollRaised()[0].y, 0.5f, 1e-5f);
    // The bar already shows 0.5 inside the listener; had the event come first, it would still show
    // 1, the value for the top.
    EXPECT_NEAR(ScrollRaised()[0].barValue, 0.5f, 1e-5f);
    // The scrollbar's own marker comes first, from the update before the event.
    ASSERT_FALSE(uitest::ProfilerMarkers().empty());
    EXPECT_EQ(uitest::ProfilerMarkers().back().name, "ScrollRect.onValueChanged");
    EXPECT_EQ(uitest::ProfilerMarkers().back().object, view.Get());
    int viewMarkers = 0;
    for (const uitest::ProfilerMarker& marker : uitest::ProfilerMarkers())
        viewMarkers += marker.name == "ScrollRect.onValueChanged" ? 1 : 0;
    EXPECT_EQ(viewMarkers, 1);
    Frame(0.1);
    EXPECT_EQ(ScrollRaised().size(), 1u);
    // The static outlives this test's bar, so the raw pointer is dropped here.
    WatchedBar() = nullptr;
}

TEST_F(ScrollRectTest, ScrollbarsShowViewOverContentAndMoveTheContentWithoutFeedingBack)
{
    Ref<ui::ScrollRect> view = MakeView(100.0f, 400.0f);
    Ref<ui::Scrollbar> vertical = MakeBar(*m_Root, ui::Scrollbar::Direction::BottomToTop, ve::Vector2(20.0f, 100.0f));
    Ref<ui::Scrollbar> horizontal = MakeBar(*m_Root, ui::Scrollbar::Direction::LeftToRight, ve::Vector2(100.0f, 20.0f));
    view->set_verticalScrollbar(vertical.Get());
    view->set_horizontalScrollbar(horizontal.Get());
    Frame(0.1);
    // A bar's size is the view's share of the content: 100 / 400 = 0.25 in height and 100 / 100 =
    // 1 in width. The vertical value of 1 stands for the top.
    EXPECT_EQ(vertical->get_size(), 0.25f);
    EXPECT_EQ(horizontal->get_size(), 1.0f);
    EXPECT_EQ(vertical->get_value(), 1.0f);
    BarRaises() = 0;
    // The hidden height is 400 - 100 = 300, so half of it puts y at 150.
    vertical->set_value(0.5f);
    EXPECT_NEAR(HungY(), 150.0f, 1e-3f);
    EXPECT_NEAR(Anchored().y, 150.0f, 1e-3f);
    Frame(0.1);
    Frame(0.1);
    // The only raise is the one from set_value. In the two frames the view writes its position
    // back to the bars, and that must not raise their event again.
    EXPECT_EQ(BarRaises(), 1);
    EXPECT_NEAR(HungY(), 150.0f, 1e-3f);
    EXPECT_NEAR(Anchored().y, 150.0f, 1e-3f);
    EXPECT_EQ(Anchored().x, 0.0f);
    EXPECT_EQ(vertical->get_value(), 0.5f);
    // An old scrollbar no longer moves the view.
    view->set_verticalScrollbar(nullptr);
    // Were the bar still connected, a value of 0 would move the content to its end at y = 300.
    vertical->set_value(0.0f);
    EXPECT_NEAR(HungY(), 150.0f, 1e-3f);
}

TEST_F(ScrollRectTest, AutoHideShowsAScrollbarOnlyWhenTheContentDoesNotFit)
{
    struct Case
    {
        const char* name;
        Visibility visibility;
        bool vertical;
        float contentHeight;
        bool shown;
    };
    // Auto hide compares the content with the view, while permanent looks only at whether the axis
    // is on. So content of 50 keeps a permanent bar, and content of 400 shows none when vertical
    // scrolling is off.
    const Case cases[] = {
        {"auto hide, content fits", Visibility::AutoHide, true, 50.0f, false},
        {"auto hide, content taller", Visibility::AutoHide, true, 400.0f, true},
        {"permanent follows the axis", Visibility::Permanent, true, 50.0f, true},
        {"permanent on an axis that is off", Visibility::Permanent, false, 400.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::ScrollRect> view = MakeView(100.0f, c.contentHeight, true, c.vertical);
        Ref<ui::Scrollbar> bar = MakeBar(*m_Root, ui::Scrollbar::Direction::BottomToTop, ve::Vector2(20.0f, 100.0f));
        view->set_verticalScrollbar(bar.Get());
        view->set_verticalScrollbarVisibility(c.visibility);
        Frame(0.1);
        EXPECT_EQ(ObjectOf(*bar).IsSelfActive(), c.shown);
        DestroyObjectChecked(m_Root);
    }
}

TEST_F(ScrollRectTest, ExpandingViewportsShrinkByEachNeededBarAndItsSpacing)
{
    struct Case
    {
        const char* name;
        float contentSize;
        ve::Vector2 viewportSizeDelta;
        bool barsShown;
    };
    // The vertical bar takes its width of 20 and a spacing of 3 from the viewport's width; the
    // horizontal bar takes 20 + 5 from its height. Content of 50 fits both ways, so nothing is
    // taken.
    const Case cases[] = {
        {"both bars needed", 400.0f, {-23.0f, -25.0f}, true},
        {"content fits", 50.0f, {0.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::ScrollRect> view = MakeView(c.contentSize, c.contentSize);
        Ref<ve::RectTransform> viewport = Rect(*m_Viewport);
        // With anchors at the parent's corners, sizeDelta is the difference from the parent's
        // size: 0 fills the root, and -23 is 23 units narrower.
        viewport->set_anchorMin(ve::Vector2(0.0f, 0.0f));
        viewport->set_anchorMax(ve::Vector2(1.0f, 1.0f));
        viewport->set_sizeDelta(ve::Vector2(0.0f, 0.0f));
        Ref<ui::Scrollbar> vertical = MakeBar(*m_Root, ui::Scrollbar::Direction::BottomToTop, ve::Vector2(20.0f, 100.0f));
        Ref<ui::Scrollbar> horizontal = MakeBar(*m_Root, ui::Scrollbar::Direction::LeftToRight, ve::Vector2(100.0f, 20.0f));
        view->set_verticalScrollbar(vertical.Get());
        view->set_horizontalScrollbar(horizontal.Get());
        view->set_verticalScrollbarSpacing(3.0f);
        view->set_horizontalScrollbarSpacing(5.0f);
        view->set_verticalScrollbarVisibility(Visibility::AutoHideAndExpandViewport);
        view->set_horizontalScrollbarVisibility(Visibility::AutoHideAndExpandViewport);
        Frame(0.1);
        EXPECT_EQ(viewport->get_sizeDelta().x, c.viewportSizeDelta.x);
        EXPECT_EQ(viewport->get_sizeDelta().y, c.viewportSizeDelta.y);
        EXPECT_EQ(viewport->get_anchorMin().x, 0.0f);
        EXPECT_EQ(viewport->get_anchorMax().y, 1.0f);
        if (c.barsShown)
        {
            // Each bar leaves the other's corner free.
            EXPECT_EQ(Rect(ObjectOf(*horizontal))->get_sizeDelta().x, -23.0f);
            EXPECT_EQ(Rect(ObjectOf(*vertical))->get_sizeDelta().y, -25.0f);
        }
        EXPECT_EQ(ObjectOf(*vertical).IsSelfActive(), c.barsShown);
        EXPECT_EQ(ObjectOf(*horizontal).IsSelfActive(), c.barsShown);
        DestroyObjectChecked(m_Root);
    }
}

TEST_F(ScrollRectTest, WithoutContentNothingMovesAndNothingIsRaised)
{
    Ref<ui::ScrollRect> view = MakeView(100.0f, 300.0f);
    view->set_content(nullptr);
    EXPECT_FALSE(view->IsActive());
    // The handlers and setters run in one call, so an exception from one of them would end it and
    // come back as text.
    const std::string raised = uitest::CallAndCatch([&] {
        view->OnScroll(Wheel(0.0f, 50.0f).Get());
        DragTo(view.Get(), 0.0f, 50.0f);
        view->set_velocity(ve::Vector2(0.0f, 500.0f));
        view->set_verticalNormalizedPosition(0.0f);
        Frame(0.1);
    });
    EXPECT_EQ(raised, "");
    // m_Content still names the old content object, so this shows that the detached rect was left
    // where it was.
    EXPECT_EQ(Anchored().y, 0.0f);
    // DragTo never ends its drag, so the flag is false only because the begin was ignored by the
    // inactive view.
    EXPECT_FALSE(view->m_Dragging);
    EXPECT_TRUE(ScrollRaised().empty());
}

TEST_F(ScrollRectTest, AViewWithoutViewportUsesItsOwnRectAndAPlainTransformIsAnInvalidCast)
{
    Ref<ui::ScrollRect> view = MakeView(100.0f, 300.0f);
    view->m_Viewport = nullptr;
    // The resolved rect is cleared together with the viewport, so get_viewRect has to work it out
    // again and falls back to the root's own rect.
    view->m_ViewRect = nullptr;
    EXPECT_EQ(view->get_viewRect().Get(), Rect(*m_Root).Get());

    GameObject& plain = MakeTestGameObject("Plain", true);
    Ref<ui::ScrollRect> bare = Shell<ui::ScrollRect>(&AddScript(plain, ui::ScrollRect::StaticClass()));
    const std::string raised = uitest::CallAndCatch([&] { bare->get_viewRect(); });
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the exception's type name and leaves the message after it open.
    EXPECT_EQ(raised.rfind("System.InvalidCastException", 0), 0u) << raised;
    DestroyObjectChecked(&plain);
}

TEST_F(ScrollRectTest, AZeroLengthFrameInADragKeepsTheVelocityAndTheContentFinite)
{
    // Content of 1000 leaves 900 units to scroll, so drags of up to 40 stay inside the range and
    // no rubber band alters them.
    Ref<ui::ScrollRect> view = MakeView(100.0f, 1000.0f, false, true);
    Ref<ev::PointerEventData> pointer = DragTo(view.Get(), 0.0f, 10.0f);
    Frame(0.1);
    DragTo(view.Get(), 0.0f, 20.0f, pointer);
    Frame(0.1);
    const float before = view->get_velocity().y;
    EXPECT_GT(before, 0.0f);
    DragTo(view.Get(), 0.0f, 30.0f, pointer);
    // The content moved 10 units in a frame of 0 seconds. Distance over time has no finite value
    // here, so the velocity must keep what the last real frame gave it.
    Frame(0.0);
    EXPECT_EQ(view->get_velocity().y, before);
    DragTo(view.Get(), 0.0f, 40.0f, pointer);
    Frame(0.1);
    view->OnEndDrag(pointer.Get());
    for (int i = 0; i < 5; ++i)
        Frame(0.1);
    EXPECT_TRUE(std::isfinite(view->get_velocity().y));
    EXPECT_TRUE(std::isfinite(Anchored().y));
    // The last drag left the content at 40. A larger value shows that inertia carried it on after
    // release, so the velocity was not merely finite but still in use.
    EXPECT_GT(Anchored().y, 40.0f);
}
} // namespace
