/*
 * Publishes lists of touches to an InputManager and checks the mouse it makes of them: the buttons
 * held, the position with its delta, and the pointer events queued for the GUI. One Publish call
 * stands for the touches of one update. The manager remembers fingers and position between calls,
 * so within a test the order of the calls decides whether a touch gives a down, a drag, an up or
 * nothing. Events collect in the global GUI queue until TakeEvents or TakeEventTypes empties it.
 */
#include <cfloat>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Input/Tests/InputTestSupport.h"

using namespace inputtests;

namespace
{
// Touches and GetMousePosition count y from the bottom, the events from the top, so a touch at y
// 20 appears in an event at 100 - 20 = 80.
constexpr float kScreenHeight = 100.0f;

// The type keeps the default of Touch; tests that need an indirect touch set it afterwards. With
// the default phase a finger not seen before still counts as going down, as the two-finger test
// shows.
Touch Finger(float x, float y, int32_t phase = Touch::kPhaseMoved, int32_t tapCount = 1)
{
    Touch touch;
    touch.positionX = x;
    touch.positionY = y;
    touch.phase = phase;
    touch.tapCount = tapCount;
    return touch;
}

class MouseEmulationTest : public InputManagerFixture
{
protected:
    // An empty list is passed on with a count of 0, and its data pointer may then be null.
    void Publish(const std::vector<Touch>& touches)
    {
        m_Input->EmulateMouseFromTouches(touches.data(), touches.size(), kScreenHeight);
    }

    // Popping removes the events, so a second call returns only what was posted in between.
    std::vector<InputEventData> TakeEvents()
    {
        std::vector<InputEventData> events;
        InputEventData event;
        while (GetGUIEventManager().PopEvent(event))
            events.push_back(event);
        return events;
    }

    std::vector<int64_t> TakeEventTypes()
    {
        std::vector<int64_t> types;
        for (const InputEventData& event : TakeEvents())
            types.push_back(event.type);
        return types;
    }
};

TEST_F(MouseEmulationTest, FingersHoldTheMouseButtons)
{
    // The first finger down holds "mouse 0", the second "mouse 1", and so on.
    Publish({Finger(10, 10), Finger(30, 30)});
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse0));
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse1));
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse2));
    // Starts a new frame, so that the key-up checks below see only what the next Publish changes.
    m_Input->ClearFrameInput();

    // Lifting one finger releases "mouse 1" only.
    Publish({Finger(10, 10), Finger(30, 30, Touch::kPhaseEnded)});
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse0));
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse1));
    EXPECT_TRUE(m_Input->GetKeyUp(kKeyMouse1));
    EXPECT_FALSE(m_Input->GetKeyUp(kKeyMouse0));

    // Indirect and cancelled touches hold no button.
    Touch indirect = Finger(10, 10);
    indirect.type = Touch::kTypeIndirect;
    Publish({indirect, Finger(0, 0, Touch::kPhaseCanceled)});
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse0));
}

TEST_F(MouseEmulationTest, ThePositionIsTheMeanOfThePublishedTouches)
{
    Publish({Finger(10, 20), Finger(30, 40)});
    EXPECT_EQ(m_Input->GetMousePosition().x, 20.0f);
    EXPECT_EQ(m_Input->GetMousePosition().y, 30.0f);
    // A new manager's mouse is at 0, so the first delta is the whole position: 20 - 0.
    EXPECT_EQ(m_Input->GetMouseDelta().x, 20.0f);
    Publish({Finger(14, 20), Finger(30, 40)});
    // The mean x goes from 20 to (14 + 30) / 2 = 22, so a finger moving by 4 moves the mouse by 2.
    EXPECT_EQ(m_Input->GetMouseDelta().x, 2.0f);
    EXPECT_EQ(m_Input->GetMouseDelta().y, 0.0f);

    // An indirect touch adds no position but counts in the division.
    Touch indirect = Finger(1000, 1000);
    indirect.type = Touch::kTypeIndirect;
    Publish({Finger(30, 60), indirect});
    // Only the direct finger's 30 is summed, but both records divide it: 30 / 2 = 15.
    EXPECT_EQ(m_Input->GetMousePosition().x, 15.0f);

    // A cancelled touch puts the mouse far away.
    Publish({Finger(30, 60, Touch::kPhaseCanceled)});
    EXPECT_EQ(m_Input->GetMousePosition().x, FLT_MAX);

    // Nothing published: the position stays.
    m_Input->SetMousePosition(Vector2f(5, 5));
    Publish({});
    EXPECT_EQ(m_Input->GetMousePosition().x, 5.0f);
}

TEST_F(MouseEmulationTest, PointerEventsFollowTheFinger)
{
    m_Input->SetKeyPressed(kKeyLeftShift, true);
    Publish({Finger(10, 20, Touch::kPhaseBegan, 2)});
    std::vector<InputEventData> events = TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    // The move comes before the down, and both carry the same position, delta, click count and
    // modifiers.
    EXPECT_EQ(events[0].type, InputEventData::kMouseMove);
    EXPECT_EQ(events[1].type, InputEventData::kMouseDown);
    for (const InputEventData& event : events)
    {
        EXPECT_EQ(event.mousePosition[0], 10.0f);
        EXPECT_EQ(event.mousePosition[1], 80.0f); // from the top
        EXPECT_EQ(event.delta[0], 10.0f);
        // Unlike the position, the delta isn't turned over: y went from 0 to 20 and stays +20.
        EXPECT_EQ(event.delta[1], 20.0f);
        EXPECT_EQ(event.pressure, 1.0f);
        EXPECT_EQ(event.clickCount, 2);
        EXPECT_EQ(event.modifiers, 1);
        EXPECT_EQ(event.button, 0);
        EXPECT_EQ(event.displayIndex, 0);
    }

    m_Input->SetKeyPressed(kKeyLeftShift, false);
    m_Input->ClearFrameInput();
    m_Input->SetKeyPressed(kKeyRightControl, true);
    m_Input->SetKeyPressed(kKeyLeftCommand, true);
    // The finger is already down, so its way from x 10 to 12 is posted as a drag and not as a
    // move.
    Publish({Finger(12, 20)});
    events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEventData::kMouseDrag);
    // Control and command combine to 2 | 8 = 10; the shift bit, 1, went with the released key.
    EXPECT_EQ(events[0].modifiers, 2 | 8);
    // The count comes from the touch just published, not from the double tap that began the press.
    EXPECT_EQ(events[0].clickCount, 1);

    // Not moving: no move event.
    Publish({Finger(12, 20)});
    EXPECT_TRUE(TakeEvents().empty());

    // Lifted: a mouse up where the finger was, then one far away.
    Publish({Finger(12, 20, Touch::kPhaseEnded)});
    events = TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEventData::kMouseUp);
    EXPECT_EQ(events[0].mousePosition[1], 80.0f);
    EXPECT_EQ(events[1].type, InputEventData::kMouseUp);
    EXPECT_EQ(events[1].mousePosition[0], FLT_MAX);
    // The far y is FLT_MAX as well. Subtracted from the screen height like an ordinary y, it would
    // come out as -FLT_MAX.
    EXPECT_EQ(events[1].mousePosition[1], FLT_MAX);
}

TEST_F(MouseEmulationTest, SecondFingerDragsWithButtonOne)
{
    Publish({Finger(10, 10), Finger(20, 10)});
    // Two fingers share one mouse position, hence a single move, but each presses a button of its
    // own, hence two downs.
    EXPECT_EQ(TakeEventTypes(), (std::vector<int64_t>{InputEventData::kMouseMove, InputEventData::kMouseDown, InputEventData::kMouseDown}));
    Publish({Finger(12, 10), Finger(22, 10)});
    const std::vector<InputEventData> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEventData::kMouseDrag);
    EXPECT_EQ(events[0].button, 1);

    // A third finger holds "mouse 2" but posts no event of its own.
    Publish({Finger(12, 10), Finger(22, 10), Finger(2, 10)});
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse2));
    // The first two fingers stand still, yet the third pulls the mean x from 17 to (12 + 22 + 2) /
    // 3 = 12, and that change posts the drag.
    EXPECT_EQ(TakeEventTypes(), (std::vector<int64_t>{InputEventData::kMouseDrag}));
}

TEST_F(MouseEmulationTest, WithoutSimulationTheButtonsStayButEventsArePosted)
{
    // The switch governs the emulated button keys alone; the GUI still gets its move and down.
    m_Input->SetSimulateMouseWithTouches(false);
    Publish({Finger(10, 10)});
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse0));
    EXPECT_EQ(TakeEventTypes(), (std::vector<int64_t>{InputEventData::kMouseMove, InputEventData::kMouseDown}));
}
} // namespace

// The click count is the largest tap count of the first n records, n the
// fingers down, whichever records those are.
TEST_F(MouseEmulationTest, TheClickCountComesFromTheFirstRecordsAsManyAsFingersDown)
{
    struct Case
    {
        const char* name;
        std::vector<Touch> touches;
        int32_t clickCount;
    };
    // In the second row one finger is down, so one record is looked at: the first, with 1 tap. In
    // the third row one finger is down too, but the first record belongs to the lifted one, so its
    // 3 counts.
    const Case cases[] = {
        {"every record a finger down: the largest of all", {Finger(10, 20, Touch::kPhaseBegan, 2), Finger(30, 20, Touch::kPhaseBegan, 3)}, 3},
        {"a lifted finger after the one down: not counted", {Finger(10, 20, Touch::kPhaseBegan, 1), Finger(30, 20, Touch::kPhaseEnded, 3)}, 1},
        {"a lifted finger first: its record is the first one", {Finger(10, 20, Touch::kPhaseEnded, 3), Finger(30, 20, Touch::kPhaseBegan, 1)}, 3},
        {"tap counts below 1: at least 1", {Finger(10, 20, Touch::kPhaseBegan, 0)}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Publish(c.touches);
        const std::vector<InputEventData> events = TakeEvents();
        // Without this the loop below would pass on an empty list.
        ASSERT_FALSE(events.empty());
        for (const InputEventData& event : events)
            EXPECT_EQ(event.clickCount, c.clickCount);
        // Publishing nothing and dropping the resulting events keeps this row's fingers out of the
        // next row.
        Publish({});
        TakeEvents();
    }
}
