/*
 * Drives the two knobs through presses, moves and releases, and checks where they land on screen,
 * what they write into the editor double and what they leave on the undo history. Most tests start
 * the knobs by hand, put a simulated finger at a screen x and call the press handlers in order.
 * The double keeps an ordered log of calls such as "moved 2" or "apply 1", so a test can tell a
 * frame that was shown from one that was skipped. Expected positions come from slot arithmetic on
 * a four-frame strip; tests that change the frame count work with another step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Manipulation/Timeline/Tests/TimelineTestSupport.h"
#include "ScriptingApi/Core/Transform.h"

namespace
{
using managed::Ref;
using timelinetest::TimelineStripTest;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;

// Four frames over the double: both slot widths are 262.5 pixels, the end
// knob's slots begin at 100, the start knob's at 75.
constexpr float kStep = 262.5f;
// Both steps end at 0.92 of the screen width, which is 1150 pixels here. The end knob has (1150 -
// 100) / 4 = 262.5, and the start knob, which also gives up its own 25 pixels, has (1150 - 75 -
// 25) / 4 = 262.5.
constexpr float kEndOffset = 100.0f;
constexpr float kStartOffset = 75.0f;

class FrameTimelineTest : public TimelineStripTest
{
protected:
    // The frame count has to be in the double before a test calls StartKnobs, because the knobs'
    // steps are checked against four frames right after that call.
    void SetUp() override
    {
        TimelineStripTest::SetUp();
        UseEditorDouble();
        editorDouble.frameCount = 4;
    }
    Vector3 PositionOf(const Ref<VeltoEngine::GameObject>& object) { return framestest::TransformOf(object)->get_position(); }
    // Valid for four frames only, since kStep is fixed: frame 3 is 100 + 2.5 * 262.5 = 756.25.
    // Tests with another frame count call SlotCentre with their own step.
    float EndSlot(int32_t frame) { return SlotCentre(kEndOffset, kStep, frame); }
    float StartSlot(int32_t frame) { return SlotCentre(kStartOffset, kStep, frame); }
};

TEST_F(FrameTimelineTest, TheKnobsStartAtTheirScreenFractionsAndMeasureTheirSlotsFromTheStartKnob)
{
    StartKnobs();

    EXPECT_EQ(ScreenX(endObject), 250.0f);
    EXPECT_EQ(ScreenX(startObject), 62.5f);
    // The strip camera maps one world unit to 100 pixels with world x 0 at pixel 400, so pixel 250
    // is world x -1.5. The same mapping turns slot centre 756.25 into the 3.5625 expected below.
    EXPECT_TRUE(framestest::NearVector(PositionOf(endObject), Vector3(-1.5f, -2.0f, 0.5f)));
    EXPECT_EQ(startKnob->offset, kStartOffset);
    EXPECT_EQ(startKnob->knobScreenWidth, 25.0f);
    EXPECT_EQ(endKnob->offset, kEndOffset);
    EXPECT_EQ(endKnob->step, (0.92f * timelinetest::kScreenWidth - endKnob->offset) / 4.0f);
    EXPECT_EQ(startKnob->step, (0.92f * timelinetest::kScreenWidth - startKnob->offset - startKnob->knobScreenWidth) / 4.0f);
    EXPECT_EQ(endKnob->step, kStep);
    EXPECT_EQ(endKnob->barWidth, 2.0f);

    // Snapping puts the knob on its slot's centre at the knob's own height
    // and depth.
    endKnob->SetValue(3);
    EXPECT_EQ(ScreenX(endObject), EndSlot(3));
    EXPECT_TRUE(framestest::NearVector(PositionOf(endObject), Vector3(3.5625f, -2.0f, 0.5f)));
    EXPECT_EQ(LabelText(endObject), "3");
    EXPECT_EQ(editorDouble.rangeEnd, 3);
    startKnob->SetValue(2);
    EXPECT_EQ(ScreenX(startObject), StartSlot(2));
    EXPECT_EQ(editorDouble.rangeStart, 2);
}

TEST_F(FrameTimelineTest, TheEngineStartsTheKnobsAndLaysTheBarOutEveryFrame)
{
    // Here the engine runs the components itself: enabling them and stepping one frame has to both
    // start the knobs and lay out the bar, with no direct call to either.
    endKnob->set_enabled(true);
    startKnob->set_enabled(true);
    Frame();
    EXPECT_EQ(ScreenX(endObject), 250.0f);
    EXPECT_EQ(ScreenX(startObject), 62.5f);
    // Knobs at -3.375 and -1.5, 0.25 wide: a gap of 1.625 over a bar 2 wide.
    EXPECT_TRUE(framestest::NearVector(framestest::TransformOf(bar)->get_localScale(), Vector3(0.8125f, 1.1f, 1.0f)));
    // The bar's centre is the midpoint of the knobs, (-3.375 - 1.5) / 2 = -2.4375, and its scale
    // is the gap over its width, 1.625 / 2 = 0.8125.
    EXPECT_TRUE(framestest::NearVector(PositionOf(bar), Vector3(-2.4375f, -2.0f, 0.75f)));

    // Moving the transform directly bypasses the knob's own methods, so only the per-frame layout
    // can pick the change up. The gap becomes 6.9375 - 0.25 = 6.6875, which gives a scale of
    // 3.34375.
    framestest::TransformOf(endObject)->set_position(Vector3(3.5625f, -2.0f, 0.5f));
    Frame();
    EXPECT_TRUE(framestest::NearVector(framestest::TransformOf(bar)->get_localScale(), Vector3(3.34375f, 1.1f, 1.0f)));
    EXPECT_TRUE(framestest::NearVector(PositionOf(bar), Vector3(0.09375f, -2.0f, 0.75f)));
}

TEST_F(FrameTimelineTest, AFingerOnASlotsRightEdgeTakesThatSlotAndOneLeftOfTheOffsetTakesNone)
{
    StartKnobs();
    Finger(ScreenX(endObject));
    endKnob->PressBegan();
    // Pixel 625 is the inclusive right edge of slot 2; one pixel further would already be slot 3.
    Finger(kEndOffset + 2.0f * kStep);
    endKnob->PressMoved();
    EXPECT_EQ(endKnob->dragFrame, 2);
    EXPECT_EQ(ScreenX(endObject), kEndOffset + 2.0f * kStep) << "inside its range the knob follows the finger";
    EXPECT_EQ(LabelText(endObject), "2");
    NoFinger();
    endKnob->PressEnded();

    // With one frame the end knob keeps the slot it computed.
    editorDouble.frameCount = 1;
    Finger(ScreenX(endObject));
    endKnob->PressBegan();
    Finger(kEndOffset - 1.0f);
    endKnob->PressMoved();
    // One pixel left of the offset lies before slot 1, so the computed frame is zero or less.
    // dragFrame keeps that raw result, while the knob's value is held, as the one-frame clamp case
    // below checks.
    EXPECT_LE(endKnob->dragFrame, 0);
}

// One drag: the frames both knobs stand on beforehand, which knob is dragged, the finger positions
// in order, and the value and screen x expected while the finger is still down.
struct ClampCase
{
    const char* name;
    int32_t frameCount;
    int32_t startValue;
    int32_t endValue;
    bool dragsEnd;
    std::vector<float> fingers;
    int32_t value;
    float screenX;
};

TEST_F(FrameTimelineTest, TheKnobsHoldInsideTheirAllowedFrames)
{
    // The pixels where Start puts the knobs. They are not slot centres, so a knob still standing
    // on one of them has not been snapped.
    const float endStart = 250.0f;
    const float startStart = 62.5f;
    const ClampCase cases[] = {
        // One frame: the end knob never moves, the start knob stays on 1.
        {"one frame, end knob below its bound", 1, 1, 1, true, {99.0f, 300.0f}, 1, endStart},
        {"one frame, start knob onto the end knob", 1, 1, 1, false, {600.0f}, 1, startStart},
        // Onto or left of the start knob: held on the frame after it.
        {"end knob onto the start knob", 4, 2, 4, true, {600.0f}, 3, SlotCentre(kEndOffset, kStep, 3)},
        {"end knob left of the start knob", 4, 2, 4, true, {300.0f}, 3, SlotCentre(kEndOffset, kStep, 3)},
        // Onto or right of the end knob: held on the frame before it.
        {"start knob onto the end knob", 4, 1, 3, false, {700.0f}, 2, SlotCentre(kStartOffset, kStep, 2)},
        {"start knob right of the end knob", 4, 1, 3, false, {1100.0f}, 2, SlotCentre(kStartOffset, kStep, 2)},
        {"start knob left of the strip", 4, 2, 4, false, {10.0f}, 1, SlotCentre(kStartOffset, kStep, 1)},
        // Past the last slot: held on the last frame.
        {"end knob past the last slot", 4, 1, 1, true, {1200.0f}, 4, SlotCentre(kEndOffset, kStep, 4)},
        // Back inside after a clamp's snap: at the finger.
        {"end knob back inside after a clamp", 4, 1, 1, true, {1200.0f, 625.0f}, 2, 625.0f},
    };
    // The finger's slot is worked out first and then held in range. The end knob at 600 is in slot
    // 2 (500 / 262.5 = 1.9), where the start knob stands, so it is held on 3; at 1200 it computes
    // slot 5 and is held on 4.
    for (const ClampCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh double drops the call log and play range of the previous case; the empty-log
        // check further down depends on it.
        editorDouble = timelinetest::EditorDouble();
        editorDouble.frameCount = c.frameCount;
        endKnob->ResetFlags();
        startKnob->ResetFlags();
        // The previous case may have left the start knob elsewhere, so it goes back to one fixed
        // place before the knobs are started again.
        framestest::TransformOf(startObject)->set_position(Vector3(-3.0f, -2.0f, 0.5f));
        StartKnobs();
        // Frame 1 is skipped because SetValue snaps to the slot centre: on four frames it would
        // put the end knob at 231.25 instead of the 250 that Start gave it.
        if (c.startValue != 1)
            startKnob->SetValue(c.startValue);
        if (c.endValue != 1)
            endKnob->SetValue(c.endValue);
        const float before = c.dragsEnd ? ScreenX(endObject) : ScreenX(startObject);
        const std::string labelBefore = LabelText(c.dragsEnd ? endObject : startObject);
        const int32_t rangeEndBefore = editorDouble.rangeEnd;

        Finger(before);
        if (c.dragsEnd)
            endKnob->PressBegan();
        else
            startKnob->PressBegan();
        for (float x : c.fingers)
        {
            Finger(x);
            if (c.dragsEnd)
                endKnob->PressMoved();
            else
                startKnob->PressMoved();
        }

        EXPECT_EQ(c.dragsEnd ? endKnob->value : startKnob->value, c.value);
        EXPECT_EQ(c.dragsEnd ? ScreenX(endObject) : ScreenX(startObject), c.screenX);
        // With a single frame the end knob has nowhere to go, so neither its label, the play range
        // nor the shown frame may be touched, even though the finger moved.
        if (c.frameCount == 1 && c.dragsEnd)
        {
            EXPECT_EQ(LabelText(endObject), labelBefore);
            EXPECT_EQ(editorDouble.rangeEnd, rangeEndBefore);
            EXPECT_EQ(editorDouble.calls, Calls{});
        }
        NoFinger();
        if (c.dragsEnd)
            endKnob->PressEnded();
        else
            startKnob->PressEnded();
    }
}

TEST_F(FrameTimelineTest, ADragWritesThePlayRangeAndShowsEachNewFrameInTheEditor)
{
    StartKnobs();
    Finger(ScreenX(endObject));
    endKnob->PressBegan();
    EXPECT_TRUE(editorDouble.suppressed);
    EXPECT_FALSE(rig->inputEnabled);
    EXPECT_FALSE(orbit->inputEnabled);
    EXPECT_EQ(Frames::GetEditorService<Frames::EditorSpriteRenderer>().GetSprite(endObject.Get()), heldSprite);
    // 625 is still slot 2, while 650 and 700 both fall in slot 3, so three moves log only two
    // shown frames. The press logs nothing because the editor already shows the knob's frame 1.
    for (float x : {625.0f, 650.0f, 700.0f})
    {
        Finger(x);
        endKnob->PressMoved();
    }
    EXPECT_EQ(editorDouble.rangeEnd, 3);
    EXPECT_TRUE(editorDouble.rangeChanged);
    EXPECT_EQ(editorDouble.calls, (Calls{"moved 2", "moved 3"})) << "a step onto the frame it shows moves nothing";
    EXPECT_EQ(editorDouble.currentFrame, 3);
    EXPECT_TRUE(editorDouble.suppressed);
    NoFinger();
    endKnob->PressEnded();
    EXPECT_FALSE(editorDouble.suppressed);
    EXPECT_TRUE(rig->inputEnabled);
    EXPECT_TRUE(orbit->inputEnabled);
    EXPECT_EQ(Frames::GetEditorService<Frames::EditorSpriteRenderer>().GetSprite(endObject.Get()), knobSprite);
    EXPECT_EQ(ScreenX(endObject), EndSlot(3)) << "the release snaps the knob onto its slot";
    EXPECT_FALSE(endKnob->dragging);

    editorDouble.calls.clear();
    // The editor was left on frame 3, so pressing the start knob first brings it to frame 1. Pixel
    // 400 is then slot 2, as (400 - 75) / 262.5 = 1.24 rounds up.
    DragStart({400.0f});
    EXPECT_EQ(editorDouble.rangeStart, 2);
    EXPECT_EQ(editorDouble.calls, (Calls{"moved 1", "moved 2"})) << "the press shows the knob's frame first";
}

TEST_F(FrameTimelineTest, WhilePlayingADragNeverMovesTheEditorAndItsUndoMovesOnlyTheKnob)
{
    StartKnobs();
    editorDouble.playing = true;
    editorDouble.currentFrame = 3;
    DragEnd({625.0f, 700.0f});
    EXPECT_EQ(editorDouble.rangeEnd, 3);
    EXPECT_EQ(editorDouble.calls, Calls{});
    // During playback the press stores no editor frame and the field stays 0. The undo below
    // accordingly logs "save" with no "apply", and playback stays on frame 3.
    EXPECT_EQ(endKnob->editorFrameAtPress, 0);
    ASSERT_EQ(UndoCount(), 1);

    // The test raises this flag itself before running the step, to show that Undo clears it when
    // it is done.
    editorDouble.undoInProgress = true;
    RunNewestUndo();
    EXPECT_EQ(editorDouble.calls, Calls{"save"});
    EXPECT_EQ(editorDouble.currentFrame, 3);
    EXPECT_EQ(endKnob->value, 1);
    EXPECT_EQ(editorDouble.rangeEnd, 1);
    EXPECT_TRUE(editorDouble.refreshPending);
    EXPECT_FALSE(editorDouble.undoInProgress);
}

TEST_F(FrameTimelineTest, AReleaseRecordsAStepOnlyWhenTheKnobOrTheEditorLeftItsFrame)
{
    StartKnobs();
    endKnob->SetValue(3);
    editorDouble.currentFrame = 3;
    // The drag passes through frame 2 and returns to 3. Only the state at press and at release is
    // compared, so the detour records nothing.
    DragEnd({625.0f, 700.0f});
    EXPECT_EQ(UndoCount(), 0) << "back on its start frame with the editor there";

    // The press moves the editor to the knob's frame: one step, which
    // returns the editor.
    editorDouble.currentFrame = 1;
    editorDouble.calls.clear();
    // Pixel 700 is slot 3, where the knob already stands, so the editor's jump from 1 to 3 is the
    // only change and is enough for a step.
    DragEnd({700.0f});
    EXPECT_EQ(editorDouble.calls, Calls{"moved 3"});
    ASSERT_EQ(UndoCount(), 1);
    editorDouble.calls.clear();
    editorDouble.undoInProgress = true;
    RunNewestUndo();
    EXPECT_EQ(editorDouble.calls, (Calls{"save", "apply 1"}));
    EXPECT_EQ(editorDouble.currentFrame, 1);
    EXPECT_EQ(endKnob->value, 3);
    EXPECT_TRUE(editorDouble.refreshPending);
    EXPECT_FALSE(editorDouble.undoInProgress);

    // A drag that moved the knob: undo puts knob, label and range back.
    editorDouble.currentFrame = 3;
    DragEnd({625.0f});
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_EQ(endKnob->value, 2);
    editorDouble.calls.clear();
    RunNewestUndo();
    EXPECT_EQ(editorDouble.calls, (Calls{"save", "apply 3"}));
    EXPECT_EQ(endKnob->value, 3);
    EXPECT_EQ(ScreenX(endObject), EndSlot(3));
    EXPECT_EQ(LabelText(endObject), "3");
    EXPECT_EQ(editorDouble.rangeEnd, 3);
    // Each recorded drag adds one entry to both stacks and its undo takes one from both. Entries
    // left over in either would pair a later undo with the wrong frame.
    EXPECT_EQ(endKnob->undoValues->GetCount(), 0);
    EXPECT_EQ(endKnob->undoEditorFrames->GetCount(), 0);
}

TEST_F(FrameTimelineTest, ATwoFingerPressAndItsReleaseLeaveTheUndoStackAsItWas)
{
    StartKnobs();
    DragEnd({625.0f});
    ASSERT_EQ(UndoCount(), 1);

    TwoFingers(ScreenX(endObject));
    endKnob->PressBegan();
    EXPECT_TRUE(endKnob->dragging);
    EXPECT_TRUE(rig->inputEnabled) << "the refused press switches nothing off";
    endKnob->PressMoved();
    NoFinger();
    endKnob->PressEnded();

    EXPECT_EQ(UndoCount(), 1);
    // The single entry belongs to the earlier one-finger drag; the refused press must neither add
    // to it nor remove it.
    EXPECT_EQ(endKnob->undoValues->GetCount(), 1);
    EXPECT_FALSE(endKnob->dragging);
    EXPECT_TRUE(rig->inputEnabled);
    EXPECT_EQ(Frames::GetEditorService<Frames::EditorSpriteRenderer>().GetSprite(endObject.Get()), knobSprite);
}

TEST_F(FrameTimelineTest, ATapLeavesTheKnobWhereItStandsAndRecordsNothing)
{
    StartKnobs();
    DragEnd({625.0f});
    ASSERT_EQ(UndoCount(), 1);
    // SetValue moves the knob without recording a step, so the count of 1 still comes from the
    // first drag. The editor is put on frame 4 as well, or the press alone would change its frame
    // and earn a step.
    endKnob->SetValue(4);
    editorDouble.currentFrame = 4;

    DragEnd({});

    EXPECT_EQ(endKnob->value, 4);
    EXPECT_EQ(ScreenX(endObject), EndSlot(4));
    EXPECT_EQ(UndoCount(), 1);
}

TEST_F(FrameTimelineTest, AnOpenPanelIgnoresThePressAndTheRelease)
{
    StartKnobs();
    editorDouble.panelOpen = true;
    Finger(ScreenX(endObject));
    endKnob->PressBegan();
    EXPECT_FALSE(endKnob->dragging);
    // The panel is checked separately at press and at release: closed now, the press is accepted,
    // and reopened before the release, it blocks that release.
    editorDouble.panelOpen = false;
    endKnob->PressBegan();
    editorDouble.panelOpen = true;
    NoFinger();
    endKnob->PressEnded();
    EXPECT_TRUE(endKnob->dragging) << "the ignored release leaves the knob held";
    EXPECT_FALSE(rig->inputEnabled);
}

TEST_F(FrameTimelineTest, UpdateLabelBumpsALoneFirstFrameAndFollowsTheEndAfterMarkChanged)
{
    StartKnobs();
    editorDouble.frameCount = 3;
    // The knob picks up the new count here: three frames give a step of 1050 / 3 = 350, hence slot
    // centres 625 for frame 2 and 975 for frame 3.
    endKnob->RefreshFromEditor();
    endKnob->followEnd = false;
    endKnob->UpdateLabel(1);
    EXPECT_EQ(endKnob->value, 2);
    EXPECT_EQ(editorDouble.rangeEnd, 2);
    EXPECT_EQ(LabelText(endObject), "2");
    EXPECT_EQ(ScreenX(endObject), SlotCentre(kEndOffset, 350.0f, 2));

    endKnob->MarkChanged();
    // The argument is the same as before, yet the knob now goes to frame 3: the following that
    // MarkChanged turns on decides the result, not the frame passed in.
    endKnob->UpdateLabel(1);
    EXPECT_EQ(endKnob->value, 3);
    EXPECT_EQ(editorDouble.rangeEnd, 3);
    EXPECT_EQ(LabelText(endObject), "3");
    EXPECT_EQ(ScreenX(endObject), SlotCentre(kEndOffset, 350.0f, 3));

    // A release away from the last frame stops the following.
    DragEnd({625.0f});
    EXPECT_FALSE(endKnob->followEnd);
    // Pixel 1200 lies past the last slot and is held on frame 3, the last one, so the release
    // turns the following on again.
    DragEnd({1200.0f});
    EXPECT_TRUE(endKnob->followEnd);
}

TEST_F(FrameTimelineTest, TheBarSpansTheKnobsAndTheMarkerSitsBetweenTheirLeftEdges)
{
    StartKnobs();
    endKnob->SetValue(3);
    startKnob->SetValue(1);
    endKnob->LayoutRangeBar();
    // Start knob at -1.9375, end knob at 3.5625, both 0.25 wide: a gap of
    // 5.25 over a bar 2 wide.
    EXPECT_TRUE(framestest::NearVector(framestest::TransformOf(bar)->get_localScale(), Vector3(2.625f, 1.1f, 1.0f)));
    EXPECT_TRUE(framestest::NearVector(PositionOf(bar), Vector3(0.8125f, -2.0f, 0.75f)));

    Finger(ScreenX(startObject));
    startKnob->PressBegan();
    // The left edges are half a knob width, 0.125, left of the centres: -2.0625 and 3.4375, with
    // their midpoint at 0.6875. The bar uses the centres instead and so sits at 0.8125.
    EXPECT_TRUE(framestest::NearVector(PositionOf(marker), Vector3(0.6875f, -1.0f, 0.25f)));
    NoFinger();
    startKnob->PressEnded();

    startKnob->SetValue(3);
    startKnob->ShowCounter();
    EXPECT_EQ(startKnob->value, 1);
    EXPECT_EQ(LabelText(startObject), "1");
}
} // namespace
