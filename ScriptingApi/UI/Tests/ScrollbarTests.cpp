/*
 * Exercises a scrollbar by calling its setters and event handlers directly and reading back value,
 * size, anchors and selection. The fixture builds a bar with a sliding area and a handle, and a
 * listener on the bar appends raised values to one static list, which is emptied before a test
 * starts. Pointer and move tests add an event system. After the press itself, paging advances
 * through Tick, so a test decides how many frames pass.
 */
#include <string>
#include <vector>

#include "ScriptingApi/UI/Scrollbar.h"
#include "ScriptingApi/UI/Tests/ControlsTestSupport.h"

namespace scrollbartest
{
using namespace uicontroltest;
using BarDirection = ui::Scrollbar::Direction;

// The list sits behind a function because the listener is a lambda without captures and can't
// reach a fixture member. Bars made in the same test share it.
std::vector<float>& BarRaised()
{
    static std::vector<float> s_Raised;
    return s_Raised;
}

// A scrollbar at the origin, 200 long along its axis and 20 across, with a
// sliding area of its size and a handle stretched by its anchors.
class ScrollbarTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The static list outlives a test, so without this, values raised in an earlier one would
        // be counted here.
        BarRaised().clear();
    }

    // The listener is added last, so nothing raised while the bar is being built lands in the
    // list. Value, size and step count are left at their defaults.
    Ref<ui::Scrollbar> MakeScrollbar(BarDirection direction)
    {
        const bool vertical = direction == BarDirection::BottomToTop || direction == BarDirection::TopToBottom;
        const ve::Vector2 size = vertical ? ve::Vector2(20.0f, 200.0f) : ve::Vector2(200.0f, 20.0f);
        Ref<ui::Scrollbar> bar = MakeControl<ui::Scrollbar>("Scrollbar", 0.0f, 0.0f, size.x, size.y);
        GameObject& area = MakeUIObject("Sliding Area", &ObjectOf(*bar));
        Rect(area)->set_sizeDelta(size);
        GameObject& handle = MakeUIObject("Handle", &area);
        // With no size of its own the handle gets its extent from its anchors alone: at size 0.2
        // it is 40 long in the 200 long area, which leaves 160 to travel.
        Rect(handle)->set_sizeDelta(ve::Vector2(0.0f, 0.0f));
        bar->set_direction(direction);
        bar->set_handleRect(Rect(handle).Get());
        bar->get_onValueChanged()->AddListener(ve::Events::EventCallback<float>::Create([](float v) { BarRaised().push_back(v); }).Get());
        return bar;
    }
};

// Reading the value rounds it to a whole number of intervals. With 5 steps an interval is 0.25, so
// 0.375 is 1.5 intervals and rounds to 2, giving 0.5, while 0.625 is 2.5 and also rounds to 2.
// With 0 or 1 steps the value comes back as stored.
TEST_F(ScrollbarTest, StepsSnapTheStoredValueWithHalvesToEven)
{
    struct Case
    {
        int32_t steps;
        float stored;
        float expected;
    };
    const Case cases[] = {
        {5, 0.3f, 0.25f}, {5, 0.375f, 0.5f}, {5, 0.125f, 0.0f}, {5, 0.625f, 0.5f}, {5, 1.0f, 1.0f},
        {2, 0.5f, 0.0f},  {2, 0.75f, 1.0f},  {3, 0.75f, 1.0f},  {0, 0.3f, 0.3f},  {1, 0.3f, 0.3f},
    };
    Ref<ui::Scrollbar> bar = MakeScrollbar(BarDirection::LeftToRight);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.steps << " steps, " << c.stored);
        // The fields are written directly to keep the setters out of it: the rounding under test
        // happens on reading.
        bar->m_NumberOfSteps = c.steps;
        bar->m_Value = c.stored;
        EXPECT_EQ(bar->get_value(), c.expected);
    }
    bar->m_NumberOfSteps = 5;
    EXPECT_EQ(bar->get_stepSize(), 0.25f);
    // Five steps have four intervals, hence 1 / 4 above; without steps a fixed 0.1 is used.
    bar->m_NumberOfSteps = 0;
    EXPECT_EQ(bar->get_stepSize(), 0.1f);
}

// With 0.3 stored, 0.26 snaps to 0.25, which differs, so 0.25 is raised. Now 0.26 is stored, and
// 0.25 differs from that too, so it is raised again. The third call finds 0.25 already stored and
// stays silent.
TEST_F(ScrollbarTest, TheEventComparesThePreviousStoredValueWithTheNewSnappedOne)
{
    Ref<ui::Scrollbar> bar = MakeScrollbar(BarDirection::LeftToRight);
    bar->set_numberOfSteps(5);
    bar->set_value(0.3f);
    BarRaised().clear();
    uitest::ProfilerMarkers().clear();
    // 0.26 snaps to the same step as 0.3, yet raises again.
    bar->set_value(0.26f);
    bar->set_value(0.25f);
    bar->set_value(0.25f);
    EXPECT_EQ(BarRaised(), (std::vector<float>{0.25f, 0.25f}));
    ASSERT_EQ(uitest::ProfilerMarkers().size(), 2u);
    EXPECT_EQ(uitest::ProfilerMarkers()[0].name, "Scrollbar.onValueChanged");
    EXPECT_EQ(uitest::ProfilerMarkers()[0].object, bar.Get());
}

TEST_F(ScrollbarTest, SizeIsStoredClampedToZeroAndOne)
{
    struct Case
    {
        float input;
        float stored;
    };
    const Case cases[] = {{-1.0f, 0.0f}, {2.0f, 1.0f}, {0.5f, 0.5f}};
    Ref<ui::Scrollbar> bar = MakeScrollbar(BarDirection::LeftToRight);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        bar->set_size(c.input);
        EXPECT_EQ(bar->get_size(), c.stored);
    }
    // A negative size ends up as 0, so both anchors meet and the handle has no width, instead of
    // its maximum falling left of its minimum.
    bar->set_size(-1.0f);
    EXPECT_EQ(bar->get_handleRect()->get_anchorMin().x, bar->get_handleRect()->get_anchorMax().x);
}

// The free part of the track is 1 - 0.2 = 0.8, and 0.25 of it is 0.2, so the handle spans 0.2 to
// 0.4. The reversed directions measure from the other end: 1 - 0.4 = 0.6 to 1 - 0.2 = 0.8. The
// size isn't set here, so the numbers depend on its default of 0.2.
TEST_F(ScrollbarTest, TheHandleAnchorsFollowValueAndSizeInEachDirection)
{
    struct Case
    {
        BarDirection direction;
        float minX, minY, maxX, maxY;
    };
    // value 0.25, size 0.2: the handle starts 0.2 along its axis.
    const Case cases[] = {
        {BarDirection::LeftToRight, 0.2f, 0.0f, 0.4f, 1.0f},
        {BarDirection::RightToLeft, 0.6f, 0.0f, 0.8f, 1.0f},
        {BarDirection::BottomToTop, 0.0f, 0.2f, 1.0f, 0.4f},
        {BarDirection::TopToBottom, 0.0f, 0.6f, 1.0f, 0.8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.direction));
        Ref<ui::Scrollbar> bar = MakeScrollbar(c.direction);
        bar->set_value(0.25f);
        Ref<ve::RectTransform> handle = bar->get_handleRect();
        EXPECT_FLOAT_EQ(handle->get_anchorMin().x, c.minX);
        EXPECT_FLOAT_EQ(handle->get_anchorMin().y, c.minY);
        EXPECT_FLOAT_EQ(handle->get_anchorMax().x, c.maxX);
        EXPECT_FLOAT_EQ(handle->get_anchorMax().y, c.maxY);
        DestroyObjectImmediate(&ObjectOf(*bar));
    }
}

// A page equals the handle's size, 0.2, and the press point is at -90 on a track from -100 to 100.
// After four pages the handle spans -68 to -28 and misses the point; after the fifth it spans -100
// to -60 and covers it. The repeated last value shows paging has stopped although the button is
// still held.
TEST_F(ScrollbarTest, PressingTheTrackPagesOncePerFrameUntilTheHandleCoversThePoint)
{
    struct Case
    {
        const char* name;
        BarDirection direction;
        float start;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"bottom to top lowers", BarDirection::BottomToTop, 1.0f, {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f}},
        {"top to bottom raises", BarDirection::TopToBottom, 0.0f, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f}},
    };
    Ref<ev::EventSystem> system = MakeSystem();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::Scrollbar> bar = MakeScrollbar(c.direction);
        bar->set_value(c.start);
        // Near the bottom of the track; the handle starts at the top.
        Ref<ev::PointerEventData> pointer = PressAt(system.Get(), At(*bar, 0.0f, -90.0f));
        bar->OnPointerDown(pointer.Get());
        // The press itself pages once, so the first expected value is read before any Tick.
        std::vector<float> values{bar->get_value()};
        for (size_t frame = 1; frame < c.values.size(); ++frame)
        {
            Tick();
            values.push_back(bar->get_value());
        }
        ASSERT_EQ(values.size(), c.values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.values[i], 1e-6f) << "frame " << i;
        // The handle covers the press point now; releasing ends the repeat.
        const float last = bar->get_value();
        bar->OnPointerUp(pointer.Get());
        // Gives a repeat that was still running a frame in which to move the value.
        Tick();
        EXPECT_FALSE(bar->m_PointerDownRepeat);
        EXPECT_EQ(bar->get_value(), last);
        system->SetSelectedGameObject(nullptr);
        DestroyObjectImmediate(&ObjectOf(*bar));
    }
}

TEST_F(ScrollbarTest, BeginningADragStopsPaging)
{
    Ref<ev::EventSystem> system = MakeSystem();
    Ref<ui::Scrollbar> bar = MakeScrollbar(BarDirection::BottomToTop);
    bar->set_value(1.0f);
    Ref<ev::PointerEventData> pointer = PressAt(system.Get(), At(*bar, 0.0f, -90.0f));
    bar->OnPointerDown(pointer.Get());
    EXPECT_FLOAT_EQ(bar->get_value(), 0.8f);
    // Were paging to go on, the two frames below would take the value from 0.8 to 0.4.
    bar->OnBeginDrag(pointer.Get());
    Tick();
    Tick();
    EXPECT_FLOAT_EQ(bar->get_value(), 0.8f);
    EXPECT_FALSE(bar->m_PointerDownRepeat);
}

// Moving 32 of 160 gives 0.2. A handle of size 1 has nowhere to travel, so the value has to stay 0
// instead of coming from a division by zero.
TEST_F(ScrollbarTest, DraggingMovesTheHandleWithThePointerUnlessItFillsTheTrack)
{
    struct Case
    {
        const char* name;
        float size;
        float expected;
    };
    // The handle of size 0.2 spans -100..-60; grabbed at its centre and
    // moved 32 of the 160 it can travel.
    const Case cases[] = {{"a fifth of the track", 0.2f, 0.2f}, {"the whole track", 1.0f, 0.0f}};
    Ref<ev::EventSystem> system = MakeSystem();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::Scrollbar> bar = MakeScrollbar(BarDirection::LeftToRight);
        bar->set_size(c.size);
        Ref<ev::PointerEventData> pointer = PressAt(system.Get(), At(*bar, -80.0f, 0.0f));
        bar->OnInitializePotentialDrag(pointer.Get());
        EXPECT_FALSE(pointer->useDragThreshold);
        bar->OnBeginDrag(pointer.Get());
        pointer->position = At(*bar, -48.0f, 5.0f);
        bar->OnDrag(pointer.Get());
        EXPECT_FLOAT_EQ(bar->get_value(), c.expected);
        DestroyObjectImmediate(&ObjectOf(*bar));
    }
}

// Left and right change the value by 0.1, the step size used without steps, and keep the selection
// on the bar. Up and down leave the value alone and move the selection.
TEST_F(ScrollbarTest, AHorizontalBarTakesLeftAndRightAndPassesUpAndDownOn)
{
    struct Case
    {
        const char* name;
        ev::MoveDirection move;
        float value;
        const char* selected;
    };
    const Case cases[] = {
        {"left lowers", ev::MoveDirection::Left, 0.4f, "Scrollbar"},
        {"right raises", ev::MoveDirection::Right, 0.6f, "Scrollbar"},
        {"up goes to the neighbour", ev::MoveDirection::Up, 0.5f, "Above"},
        {"down goes to the neighbour", ev::MoveDirection::Down, 0.5f, "Below"},
    };
    Ref<ev::EventSystem> system = MakeSystem();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::Scrollbar> bar = MakeScrollbar(BarDirection::LeftToRight);
        Ref<ui::Selectable> above = MakeControl<ui::Selectable>("Above", 0.0f, 300.0f);
        Ref<ui::Selectable> below = MakeControl<ui::Selectable>("Below", 0.0f, -300.0f);
        // Stands where a search to the right could find it, so the empty result below comes from
        // the bar keeping its own axis, not from a lack of candidates.
        Ref<ui::Selectable> right = MakeControl<ui::Selectable>("Right", 400.0f, 0.0f);
        bar->set_value(0.5f);
        system->SetSelectedGameObject(ManagedObjectOf(*bar).Get());
        Ref<ev::AxisEventData> move = managed::New<ev::AxisEventData>(system.Get());
        move->set_moveDir(c.move);
        bar->OnMove(move.Get());
        EXPECT_FLOAT_EQ(bar->get_value(), c.value);
        EXPECT_EQ(std::string(managed::String::ToUTF8(system->get_currentSelectedGameObject()->get_name().Get()).c_str()), c.selected);
        EXPECT_FALSE(bar->FindSelectableOnRight());
        system->SetSelectedGameObject(nullptr);
        // Neighbours left over would be candidates in the next case's search.
        for (ve::Component* made : {static_cast<ve::Component*>(bar.Get()), static_cast<ve::Component*>(above.Get()),
                                    static_cast<ve::Component*>(below.Get()), static_cast<ve::Component*>(right.Get())})
            DestroyObjectImmediate(&ObjectOf(*made));
    }
}
} // namespace scrollbartest
