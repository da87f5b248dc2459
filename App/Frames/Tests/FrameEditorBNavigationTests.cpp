/*
 * Drives FrameEditorB through stepping, timeline and dial jumps, drag scrubbing, onion skin, the
 * frame count field and the frame label. The base fixture supplies the editor, its bones and the
 * seams that record outside calls in order, while poses are really stored and applied, so tests
 * move a bone and compare it with the frame records. FrameNavigationTest adds message texts and a
 * counting handler, and FrameCountFieldTest builds on it with an input field. Expected poses are
 * read before a step, since the step may overwrite the record or the bones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Frames/FrameEditorB.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/Text.h"

namespace framestest
{
namespace
{
using Frames::FrameEditorB;
using managed::Ref;
using GameObjectShell = VeltoEngine::GameObject;
using TransformShell = VeltoEngine::Transform;
using VeltoEngine::Vector3;

using Calls = std::vector<std::string>;

// File level because the handler is made from a plain function. SetUp sets it back to zero.
int s_FrameChangedCalls = 0;
void CountFrameChanged()
{
    ++s_FrameChangedCalls;
}

// Subscribes a counting handler for the whole test and gives the editor the texts its step
// messages look up.
class FrameNavigationTest : public FrameEditorTest
{
protected:
    void SetUp() override
    {
        FrameEditorTest::SetUp();
        s_FrameChangedCalls = 0;
        m_Handler = FrameEditorB::FrameChangedHandler::Create(&CountFrameChanged);
        FrameEditorB::add_FrameChanged(m_Handler.Get());
        editor->textTable = managed::New<Frames::TextTable>();
        editor->textTable->Add(Text("NextFrame"), Text("Next frame"));
        editor->textTable->Add(Text("NewFrame"), Text("New frame"));
        editor->textTable->Add(Text("PreviousFrame"), Text("Previous frame"));
    }
    void TearDown() override
    {
        // The event is shared by the class, so the handler has to come off, or it would go on
        // counting in later tests.
        FrameEditorB::remove_FrameChanged(m_Handler.Get());
        m_Handler = nullptr;
        FrameEditorTest::TearDown();
    }

    Vector3 HeadPosition() { return Bone("Head")->get_position(); }
    // Entry 2 of partPositions is the one that follows the Head bone. Returned by value, so a
    // position read before a step stays as it was when the step rewrites the record.
    Vector3 StoredHead(int32_t frame) { return (*editor->frames->GetItem(frame)->partPositions)[2]; }

    Ref<FrameEditorB::FrameChangedHandler> m_Handler;
};

// Starting on frame 5 of 5, the step stores the pose, adds record 6 and raises the count. Moving
// the head first makes both results visible: the bone keeps its place and record 5 takes it over.
TEST_F(FrameNavigationTest, NextFrameAtTheLastFrameMakesANewFrameThatKeepsThePose)
{
    MakeFrames(5, 5);
    Bone("Head")->set_position(Vector3(0.2f, 1.6f, 0.0f));
    editor->GoToNextFrame();

    EXPECT_EQ(editor->currentFrame, 6);
    EXPECT_EQ(editor->frameCount, 6);
    // Records 1 to 6 and entry 0 make seven; frameLines is kept at the same length.
    EXPECT_EQ(editor->frames->GetCount(), 7) << "a new record when none was spare";
    EXPECT_EQ(editor->frameLines->GetCount(), 7);
    EXPECT_TRUE(NearVector(HeadPosition(), Vector3(0.2f, 1.6f, 0.0f))) << "the new frame is not applied";
    EXPECT_TRUE(NearVector(StoredHead(5), Vector3(0.2f, 1.6f, 0.0f))) << "the frame left is stored";
    EXPECT_EQ(s_FrameChangedCalls, 1);
    // Holds the number of the frame that was added, which is what undoing the step has to remove.
    EXPECT_EQ(editor->nextFrameUndoStack->Peek(), 6);
    EXPECT_EQ(seams.calls, (Calls{"message New frame 6", "undo AddFrame", "label pulse", "editing shown"}));
    EXPECT_EQ(Doubles().unloads, 1) << "frame 5 is a multiple of 5";
    EXPECT_FALSE(editor->busy);
    EXPECT_FALSE(editor->poseDirty);
    EXPECT_TRUE(editor->timelinesShown);
    EXPECT_TRUE(editor->ghostsDirty);
}

TEST_F(FrameNavigationTest, NextFrameInsideTheAnimationAppliesTheNextFrame)
{
    MakeFrames(3, 1);
    // Read before the step, as the pose the bones must have afterwards.
    const Vector3 second = StoredHead(2);
    Bone("Head")->set_position(Vector3(0.5f, 1.0f, 0.0f));
    // Frame 1 is already edited and not the last, so this flag is what makes the step store the
    // moved head.
    editor->poseDirty = true;
    editor->GoToNextFrame();

    EXPECT_EQ(editor->currentFrame, 2);
    EXPECT_EQ(editor->frameCount, 3);
    EXPECT_TRUE(NearVector(StoredHead(1), Vector3(0.5f, 1.0f, 0.0f))) << "a changed pose is stored into the frame it leaves";
    EXPECT_TRUE(NearVector(HeadPosition(), second));
    EXPECT_EQ(seams.calls, (Calls{"message Next frame", "undo NextStep", "label pulse", "editing shown"}));
    EXPECT_EQ(Doubles().unloads, 0);
    EXPECT_EQ(s_FrameChangedCalls, 1);
}

TEST_F(FrameNavigationTest, AnEditedUnchangedFrameIsNotStoredAgainWhenLeft)
{
    MakeFrames(3, 1);
    const std::string line = Utf8Line(editor, 1);
    // Moves the head away from the stored pose, so a store would change the line compared below.
    // The flag stays false, so the move is given up when the frame is left.
    Bone("Head")->set_position(Vector3(0.5f, 1.0f, 0.0f));
    editor->poseDirty = false;
    editor->GoToNextFrame();
    EXPECT_EQ(Utf8Line(editor, 1), line);

    // Second half of the leave rule: with the mark cleared, the frame is stored although the pose
    // is not flagged as changed.
    editor->frames->GetItem(2)->edited = false;
    Bone("Head")->set_position(Vector3(0.6f, 1.0f, 0.0f));
    editor->GoToNextFrame();
    EXPECT_TRUE(NearVector(StoredHead(2), Vector3(0.6f, 1.0f, 0.0f))) << "an unedited frame is stored";
    // The edited mark is the last character of the line. It is still '0', so storing an unedited
    // frame does not turn it into an edited one.
    EXPECT_EQ(Utf8Line(editor, 2).back(), '0');
}

// Without MakeFrames the editor has a single frame. Frame 1 is then also the last one, which is
// why leaving it stores the pose even though there is nowhere to go.
TEST_F(FrameNavigationTest, PreviousFrameAtFrameOneOnlyStoresTheFrame)
{
    Bone("Head")->set_position(Vector3(0.4f, 1.4f, 0.0f));
    editor->GoToPreviousFrame();
    EXPECT_EQ(editor->currentFrame, 1);
    EXPECT_TRUE(NearVector(StoredHead(1), Vector3(0.4f, 1.4f, 0.0f))) << "the last frame is stored by the leave rule";
    EXPECT_EQ(seams.calls, (Calls{"label pulse"})) << "no message, no undo";
    EXPECT_EQ(s_FrameChangedCalls, 0);
    // The frame did not change, so the onion skin has nothing to redraw.
    EXPECT_FALSE(editor->ghostsDirty);
}

TEST_F(FrameNavigationTest, PreviousFrameStepsBackWithoutRaisingTheEvent)
{
    MakeFrames(5, 5);
    const Vector3 fourth = StoredHead(4);
    editor->GoToPreviousFrame();
    EXPECT_EQ(editor->currentFrame, 4);
    EXPECT_TRUE(NearVector(HeadPosition(), fourth));
    // The undo entry comes last here, after the pulse, while a step forward records it before the
    // pulse.
    EXPECT_EQ(seams.calls, (Calls{"message Previous frame", "label pulse", "undo PreviousStep"}));
    EXPECT_EQ(Doubles().unloads, 1);
    EXPECT_EQ(s_FrameChangedCalls, 0);
    EXPECT_TRUE(editor->ghostsDirty);
}

// An open popup is closed and playback is stopped by the press, which does nothing more; busy and
// modal swallow it silently. In all four cases the frame stays and the event is not raised.
TEST_F(FrameNavigationTest, TheGuardsStopBothCommands)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*arrange)(FrameEditorB&);
        Calls calls;
    };
    const Case cases[] = {
        {"popup", [](FrameEditorB& e) { e.popupOpen = true; }, {"close popup"}},
        {"playing", [](FrameEditorB& e) { e.playing = true; }, {"stop playback"}},
        {"busy", [](FrameEditorB& e) { e.busy = true; }, {}},
        {"modal", [](FrameEditorB& e) { e.modalOpen = true; }, {}},
    };
    for (const Case& c : cases)
        for (bool next : {true, false})
        {
            MakeFrames(3, 2);
            // Clears what an earlier pass left behind, so the guard under test is the only one
            // set.
            editor->popupOpen = editor->playing = editor->busy = editor->modalOpen = false;
            c.arrange(*editor);
            s_FrameChangedCalls = 0;
            next ? editor->GoToNextFrame() : editor->GoToPreviousFrame();
            EXPECT_EQ(editor->currentFrame, 2) << c.name;
            EXPECT_EQ(seams.calls, c.calls) << c.name;
            EXPECT_EQ(s_FrameChangedCalls, 0) << c.name;
        }
}

TEST_F(FrameNavigationTest, AtTheFrameLimitNextFrameOnlyWarns)
{
    // A low limit, so that three frames are enough to reach it.
    editor->maxFrames = 3;
    MakeFrames(3, 3);
    editor->GoToNextFrame();
    editor->GoToNextFrame();
    EXPECT_EQ(editor->currentFrame, 3);
    EXPECT_EQ(editor->frameCount, 3);
    EXPECT_EQ(seams.Only("limit"), (Calls{"limit warning", "limit warning"})) << "once per press";
    EXPECT_TRUE(seams.Only("undo").empty());
    EXPECT_TRUE(seams.Only("message").empty()) << "no new-frame text at the limit";

    seams.calls.clear();
    // An active object in this field stands for a warning already on screen, and a further press
    // then stays quiet. In the first half the field was not set, so both presses warned.
    editor->limitWarning = MakeObject("Warning");
    editor->GoToNextFrame();
    EXPECT_TRUE(seams.Only("limit").empty()) << "not while the warning shows";
}

// Lowering frameCount from 4 to 3 leaves record 4 in the list as a spare. Stepping on from frame 3
// takes it over instead of adding one, so the list stays at five entries.
TEST_F(FrameNavigationTest, ASpareRecordIsReusedAndAppliedWhenStepping)
{
    MakeFrames(4, 4);
    const Vector3 spare = StoredHead(4);
    editor->frameCount = 3;
    editor->currentFrame = 3;
    // If the step kept the pose, as it does for a newly made record, the head would still be here
    // afterwards.
    Bone("Head")->set_position(Vector3(0.7f, 1.2f, 0.0f));
    editor->StepForward();
    EXPECT_EQ(editor->frames->GetCount(), 5) << "no record added";
    EXPECT_EQ(editor->currentFrame, 4);
    EXPECT_TRUE(NearVector(HeadPosition(), spare)) << "the spare record is applied";
}

// From frame 3 of 3 the forward step appends frame 4 and the step back returns to 3. Neither
// records anything, since replaying an undo must not add to the undo history.
TEST_F(FrameNavigationTest, UndoingStepsRecordNothing)
{
    MakeFrames(3, 3);
    editor->undoing = true;
    editor->StepForward();
    editor->StepBack();
    EXPECT_TRUE(seams.Only("undo").empty());
    EXPECT_EQ(editor->nextFrameUndoStack->GetCount(), 0);
    EXPECT_EQ(editor->currentFrame, 3);
}

TEST_F(FrameNavigationTest, AFailedStepLeavesTheCommandsUsable)
{
    MakeFrames(3, 1);
    // Keeps the array referenced while the editor's field is null, so it can be put back.
    Ref<Frames::GameObjectArray> parts = editor->positionParts;
    editor->positionParts = nullptr;
    EXPECT_EQ(RaisedClass([&] { editor->GoToNextFrame(); }), "System.NullReferenceException");
    // Had the failed step left this set, the busy guard would refuse the next press.
    EXPECT_FALSE(editor->busy);
    editor->positionParts = parts;
    editor->GoToNextFrame();
    // Frame 2, not 3: the step that failed had not advanced the current frame.
    EXPECT_EQ(editor->currentFrame, 2);
}

TEST_F(FrameNavigationTest, TheTimelineMovesToAFrameWithoutUndoOrMessage)
{
    MakeFrames(4, 2);
    const Vector3 fourth = StoredHead(4);
    editor->OnTimelineMoved(4);
    EXPECT_EQ(editor->currentFrame, 4);
    EXPECT_TRUE(NearVector(HeadPosition(), fourth));
    // Not even a label pulse: a timeline move goes through none of the recorded calls that a step
    // makes.
    EXPECT_TRUE(seams.calls.empty());
    EXPECT_TRUE(editor->ghostsDirty);

    editor->playing = true;
    editor->OnTimelineMoved(1);
    EXPECT_EQ(editor->currentFrame, 4) << "nothing during playback";
}

// While updatedSinceStep is false the saved position wins: the jump writes it into the record of
// frame 2, the frame being left.
TEST_F(FrameNavigationTest, TheTimelinePutsBackThePartMovedSinceTheLastStep)
{
    MakeFrames(4, 2);
    editor->savedPartPosition = Vector3(0.1f, 1.1f, 0.1f);
    editor->updatedSinceStep = false;
    editor->OnTimelineMoved(3);
    EXPECT_TRUE(NearVector(StoredHead(2), Vector3(0.1f, 1.1f, 0.1f)));
}

// The jump is recorded as PreviousStep although it goes forward, from 2 to 4. It also leaves
// poseDirty set, so the frame it lands on will be stored when it is left.
TEST_F(FrameNavigationTest, TheDialJumpRecordsAStepBackAndStopsPlayback)
{
    MakeFrames(4, 2);
    editor->JumpToFrame(4);
    EXPECT_EQ(editor->currentFrame, 4);
    EXPECT_TRUE(editor->poseDirty);
    EXPECT_EQ(seams.calls, (Calls{"undo PreviousStep"}));

    seams.calls.clear();
    editor->playing = true;
    editor->JumpToFrame(1);
    // During playback the jump only stops it; the requested frame is not taken up afterwards.
    EXPECT_EQ(editor->currentFrame, 4);
    EXPECT_EQ(seams.calls, (Calls{"stop playback"}));
}

// One Update of scrubbing with the pointer at x (held), after it went down
// at the start position.
void Point(bool down, bool held, bool up, float x)
{
    // Only sets the input doubles. The caller has to run UpdateScrubbing before the editor sees
    // them.
    Doubles().mouseDown = down;
    Doubles().mouseHeld = held;
    Doubles().mouseUp = up;
    Doubles().mouseX = x;
}

// Two updates: the press fixes the start position, then the held pointer is measured against it.
// The button stays down, so releasing is up to the test, and scrubbing must be set beforehand.
void Drag(FrameEditorB& editor, float startX, float x)
{
    Point(true, true, false, startX);
    editor.UpdateScrubbing();
    Point(false, true, false, x);
    editor.UpdateScrubbing();
}

// Half a percent (-5) does nothing, -10 steps once, -30 and -39 twice, -40 three times. At -100, a
// tenth of the width, it is still three, the most that one update takes.
TEST_F(FrameNavigationTest, DraggingLeftStepsBackByTheDistance)
{
    struct Case
    {
        float distance;
        int32_t frameAfter;
    };
    // 1000 pixels wide: 1 % is 10 pixels; back once below -1 %, twice from
    // -2 %, three times from -4 %.
    const Case cases[] = {{-5.0f, 8}, {-10.0f, 7}, {-30.0f, 6}, {-39.0f, 6}, {-40.0f, 5}, {-100.0f, 5}};
    for (const Case& c : cases)
    {
        MakeFrames(8, 8);
        editor->scrubbing = true;
        editor->scrubFirst = 1;
        Drag(*editor, 500.0f, 500.0f + c.distance);
        EXPECT_EQ(editor->currentFrame, c.frameAfter) << c.distance;
        EXPECT_TRUE(seams.Only("undo").empty()) << "drag steps record nothing while held";
        // A step moves the start to the pointer, to 490 for -10, so the next update measures from
        // there. Below the threshold the start stays at 500, so small movements add up.
        EXPECT_FLOAT_EQ(editor->scrubStart.x, c.distance <= -10.0f ? 500.0f + c.distance : 500.0f) << c.distance;
    }
}

// Moving 800 of 1000 pixels still gives a single step, from 2 to 3; to the right the distance does
// not multiply the steps.
TEST_F(FrameNavigationTest, DraggingRightAdvancesOneFramePerUpdateUpToTheRangeEnd)
{
    MakeFrames(4, 2);
    editor->scrubbing = true;
    editor->scrubLast = 3;
    Drag(*editor, 100.0f, 900.0f);
    EXPECT_EQ(editor->currentFrame, 3);
    // Still held and not pressed anew. Frame 4 exists, so it is scrubLast = 3 that stops the
    // second update.
    Point(false, true, false, 990.0f);
    editor->UpdateScrubbing();
    EXPECT_EQ(editor->currentFrame, 3) << "not past the play range";
}

TEST_F(FrameNavigationTest, DraggingBackStopsAtTheRangeStart)
{
    MakeFrames(6, 4);
    editor->scrubbing = true;
    editor->scrubFirst = 3;
    // Half the screen is worth three steps, which would lead from 4 to 1; scrubFirst cuts them
    // short at 3.
    Drag(*editor, 500.0f, 0.0f);
    EXPECT_EQ(editor->currentFrame, 3);
}

// Twenty pixels are 2 %, so the drag goes from 6 to 4 in two unrecorded steps. The release then
// records them as one jump that holds frame 6, where the drag began.
TEST_F(FrameNavigationTest, ReleasingADragRecordsTheJumpAndEndsScrubbing)
{
    MakeFrames(6, 6);
    editor->scrubbing = true;
    Drag(*editor, 500.0f, 480.0f);
    ASSERT_EQ(editor->currentFrame, 4);
    // Released at the same x, so this update adds no further step.
    Point(false, false, true, 480.0f);
    editor->UpdateScrubbing();
    EXPECT_FALSE(editor->scrubbing);
    EXPECT_EQ(editor->jumpUndoStack->Peek(), 6);
    EXPECT_EQ(seams.Only("undo"), (Calls{"undo Jump"}));

    seams.calls.clear();
    // Far enough for three steps, so the unchanged frame shows that the release ended scrubbing.
    Drag(*editor, 500.0f, 100.0f);
    EXPECT_EQ(editor->currentFrame, 4) << "no scrubbing after the release";
}

// The distance is taken as a share of the screen width, which has no meaning at width zero, so the
// drag must leave the frame alone.
TEST_F(FrameNavigationTest, ADragOnAScreenOfNoWidthDoesNothing)
{
    MakeFrames(3, 3);
    Doubles().screenWidth = 0;
    editor->scrubbing = true;
    Drag(*editor, 500.0f, 0.0f);
    EXPECT_EQ(editor->currentFrame, 3);
}

// Figure A shows the frame before the current one and figure C the frame after; RefreshOnionSkin
// hides B and D. At frame 1 there is no figure before, so entry 0 is not shown as a neighbour, and
// at the last frame there is none after.
TEST_F(FrameNavigationTest, TheOnionSkinShowsTheNeighbouringFrames)
{
    GameObjectShell* figures[4];
    Ref<GameObjectShell> ghostRoots[4];
    const int32_t boneCount = editor->bones->GetLength();
    for (int i = 0; i < 4; ++i)
    {
        ghostRoots[i] = MakeObject("Ghost");
        // As many ghost bones as the editor has, because a figure is posed bone by bone with the
        // same index.
        Ref<Frames::TransformArray> ghostBones = managed::NewArray<Ref<TransformShell>>(boneCount);
        for (int32_t k = 0; k < boneCount; ++k)
            (*ghostBones)[k] = TransformOf(MakeObject("GhostBone", TransformOf(ghostRoots[i]).Get()));
        figures[i] = ghostRoots[i].Get();
        if (i == 0)
            editor->ghostBonesA = ghostBones;
        else if (i == 1)
            editor->ghostBonesB = ghostBones;
        else if (i == 2)
            editor->ghostBonesC = ghostBones;
        else
            editor->ghostBonesD = ghostBones;
    }
    editor->ghostFigureA = ghostRoots[0];
    editor->ghostFigureB = ghostRoots[1];
    editor->ghostFigureC = ghostRoots[2];
    editor->ghostFigureD = ghostRoots[3];
    editor->ghostLabelBefore = MakeObject("Before");
    editor->ghostLabelAfter = MakeObject("After");
    // Bone 5 gets a different position in frames 1 and 3, so the figures reveal which frame they
    // were posed from.
    MakeFrames(3, 2);
    (*editor->frames->GetItem(1)->bonePositions)[5] = Vector3(1.0f, 2.0f, 3.0f);
    (*editor->frames->GetItem(3)->bonePositions)[5] = Vector3(4.0f, 5.0f, 6.0f);

    struct Case
    {
        int32_t count;
        int32_t current;
        bool enabled;
        bool shown[4];
        Calls counters;
    };
    const Case cases[] = {
        {3, 2, true, {true, false, true, false}, {"counter Before 1", "counter After 3"}},
        {3, 1, true, {false, false, true, false}, {"counter After 2"}},
        {3, 3, true, {true, false, false, false}, {"counter Before 2"}},
        {1, 1, true, {false, false, false, false}, {}},
        {3, 2, false, {false, false, false, false}, {}},
    };
    for (const Case& c : cases)
    {
        // All figures start visible, so a hidden one must have been hidden by the refresh.
        for (GameObjectShell* figure : figures)
            figure->SetActive(true);
        editor->frameCount = c.count;
        editor->currentFrame = c.current;
        editor->ghostsEnabled = c.enabled;
        editor->timelinesShown = false;
        seams.calls.clear();
        editor->RefreshOnionSkin();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(figures[i]->get_activeSelf(), c.shown[i]) << c.count << "/" << c.current << " figure " << i;
        EXPECT_EQ(seams.Only("counter"), c.counters) << c.count << "/" << c.current;
    }

    editor->frameCount = 3;
    editor->currentFrame = 2;
    editor->ghostsEnabled = true;
    editor->RefreshOnionSkin();
    EXPECT_TRUE(NearVector((*editor->ghostBonesA)[5]->get_position(), Vector3(1.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(NearVector((*editor->ghostBonesC)[5]->get_position(), Vector3(4.0f, 5.0f, 6.0f)));

    // With the timelines shown, the same refresh also updates both of them and writes the current
    // frame number, 2, on the first one's label.
    editor->timelinesShown = true;
    seams.calls.clear();
    editor->RefreshOnionSkin();
    EXPECT_EQ(seams.Only("timeline"), (Calls{"timeline refresh Timeline", "timeline label Timeline 2", "timelineB refresh TimelineB"}));

    // The first argument is the frame and the second the figure number, so D takes bone 5 from
    // frame 3.
    editor->PoseOnionFigure(3, 7);
    EXPECT_TRUE(figures[3]->get_activeSelf()) << "any other number poses the fourth figure";
    EXPECT_TRUE(NearVector((*editor->ghostBonesD)[5]->get_position(), Vector3(4.0f, 5.0f, 6.0f)));
}
} // namespace
} // namespace framestest

namespace framestest
{
namespace
{
// Adds the input field to the navigation fixture. Type enters a text and commits it by calling the
// editor itself, as no input event is involved.
class FrameCountFieldTest : public FrameNavigationTest
{
protected:
    void SetUp() override
    {
        FrameNavigationTest::SetUp();
        editor->frameCountField = AddTo<VeltoEngine::UI::InputField>(MakeObject("CountField"));
        // A fatal failure in SetUp makes gtest skip the test body, which would otherwise go
        // through an empty reference.
        ASSERT_TRUE(editor->frameCountField);
    }
    std::string FieldText() { return Utf8(editor->frameCountField->get_text().Get()); }
    void Type(const char* text)
    {
        editor->frameCountField->set_text(Text(text).Get());
        editor->SetFrameCountFromField();
    }
};

// Counts below 1 become 1 without a warning, while 1500 becomes 999 with one. " 7 " is valid
// despite its spaces, and since nothing was clamped the field keeps the text as typed.
TEST_F(FrameCountFieldTest, TypedCountsOutsideTheRangeAreWrittenBackClamped)
{
    struct Case
    {
        const char* typed;
        std::string written;
        int32_t count;
        int warnings;
    };
    const Case cases[] = {{"0", "1", 1, 0}, {"-4", "1", 1, 0}, {"1500", "999", 999, 1}, {" 7 ", " 7 ", 7, 0}};
    for (const Case& c : cases)
    {
        MakeFrames(3, 2);
        Type(c.typed);
        EXPECT_EQ(FieldText(), c.written) << c.typed;
        EXPECT_EQ(editor->frameCount, c.count) << c.typed;
        // A changed count moves the editor to the new last frame, and the end of the scrub range
        // follows.
        EXPECT_EQ(editor->currentFrame, c.count) << c.typed;
        EXPECT_EQ(editor->scrubLast, c.count) << c.typed;
        EXPECT_EQ(static_cast<int>(seams.Only("limit").size()), c.warnings) << c.typed;
    }
}

// Staying on frame 2 is the sign that nothing ran, since a changed count would have moved the
// editor to the last frame.
TEST_F(FrameCountFieldTest, TheSameCountChangesNothing)
{
    MakeFrames(3, 2);
    Type("3");
    EXPECT_EQ(editor->currentFrame, 2);
    EXPECT_EQ(s_FrameChangedCalls, 0);
    EXPECT_TRUE(seams.Only("undo").empty());
}

// Parsing fails before anything is changed, so the count and the current frame survive.
// "99999999999" is all digits but too large for 32 bits, which is why an overflow is accepted
// beside a format error.
TEST_F(FrameCountFieldTest, ATextThatIsNoNumberChangesNothing)
{
    MakeFrames(3, 2);
    for (const char* typed : {"", "abc", "4x", "+", "99999999999"})
    {
        editor->frameCountField->set_text(Text(typed).Get());
        const std::string raised = RaisedClass([&] { editor->SetFrameCountFromField(); });
        EXPECT_TRUE(raised == "System.FormatException" || raised == "System.OverflowException") << typed << ": " << raised;
        EXPECT_EQ(editor->frameCount, 3) << typed;
        EXPECT_EQ(editor->currentFrame, 2) << typed;
    }
}

// Going from 8 to 5 copies records 6 to 8 and their lines onto the removed stacks but leaves them
// in the list, so nine entries remain with entry 0. Going back to 8 finds them there and changes
// nothing in them.
TEST_F(FrameCountFieldTest, LoweringTheCountKeepsTheRecordsForRaisingItAgain)
{
    MakeFrames(8, 8);
    const std::string seventh = Utf8Line(editor, 7);
    Type("5");
    EXPECT_EQ(editor->frameCount, 5);
    EXPECT_EQ(editor->frames->GetCount(), 9) << "records 6 to 8 stay";
    // The count before the change, which an undo would have to restore.
    EXPECT_EQ(editor->countUndoStack->Peek(), 8);
    EXPECT_EQ(seams.Only("undo"), (Calls{"undo CountChange"}));
    EXPECT_EQ(s_FrameChangedCalls, 1);
    Ref<managed::ArrayBase> removed = editor->removedFramesStack->Peek();
    EXPECT_EQ(removed->GetLength(), 3);
    EXPECT_EQ(editor->removedLinesStack->Peek()->GetLength(), 3);
    // The cut-off lines start with frame 6, so index 1 is frame 7.
    EXPECT_EQ(Utf8(managed::Cast<Frames::LineArray>(editor->removedLinesStack->Peek().Get())->Data()[1].Get()), seventh);

    editor->scrubLast = 5;
    Type("8");
    EXPECT_EQ(editor->frameCount, 8);
    EXPECT_EQ(editor->frames->GetCount(), 9) << "reused, none added";
    EXPECT_EQ(Utf8Line(editor, 7), seventh) << "reused unchanged";
    // The raise pushes an entry too, an empty one.
    EXPECT_EQ(editor->removedFramesStack->Peek()->GetLength(), 0) << "raising the count cuts nothing off";
}

// From 2 to 4 there are no spare records, so 3 and 4 are made as copies of record 2 and the list
// grows from three entries to five.
TEST_F(FrameCountFieldTest, RaisingTheCountPastTheRecordsCopiesTheLastOne)
{
    MakeFrames(2, 2);
    const std::string second = Utf8Line(editor, 2);
    Type("4");
    EXPECT_EQ(editor->frames->GetCount(), 5);
    EXPECT_EQ(Utf8Line(editor, 3), Utf8Line(editor, 2));
    EXPECT_EQ(Utf8Line(editor, 4), Utf8Line(editor, 2));
    EXPECT_TRUE(editor->frames->GetItem(4)->edited) << "every member of the last record is copied";
    EXPECT_EQ(seams.Only("timeline").size(), 7u) << "the timelines are refreshed";
    EXPECT_TRUE(editor->pendingImport);
}
} // namespace
} // namespace framestest

namespace framestest
{
namespace
{
using FrameLabelTest = FrameEditorTest;

// The edited case runs first, so the white of the second one has to be written over red and cannot
// be a colour the label merely started with.
TEST_F(FrameLabelTest, TheFrameLabelIsRedOnAnEditedFrameAndWhiteOtherwise)
{
    editor->frameLabelText = AddTo<VeltoEngine::UI::Text>(MakeObject("FrameLabel"));
    ASSERT_TRUE(editor->frameLabelText);
    MakeFrames(2, 2);
    struct Case
    {
        bool edited;
        VeltoEngine::Color colour;
    };
    const Case cases[] = {{true, VeltoEngine::Color(1.0f, 0.0f, 0.0f, 1.0f)}, {false, VeltoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f)}};
    for (const Case& c : cases)
    {
        editor->SetCurrentFrameEdited(c.edited);
        editor->ColourFrameLabel();
        const VeltoEngine::Color colour = editor->frameLabelText->get_color();
        EXPECT_EQ(colour.r, c.colour.r) << c.edited;
        EXPECT_EQ(colour.g, c.colour.g) << c.edited;
        EXPECT_EQ(colour.b, c.colour.b) << c.edited;
        EXPECT_EQ(colour.a, c.colour.a) << c.edited;
    }
}

// Poses figure B from frame 2, makes it visible and writes one log record per bone. Bone 3 gets a
// position of its own, so the pose can be traced to that frame.
TEST_F(FrameLabelTest, TheLoggedOnionPoseLogsEveryBoneItMoves)
{
    const int32_t boneCount = editor->bones->GetLength();
    Ref<GameObjectShell> ghost = MakeObject("GhostB");
    Ref<Frames::TransformArray> ghostBones = managed::NewArray<Ref<TransformShell>>(boneCount);
    for (int32_t k = 0; k < boneCount; ++k)
        (*ghostBones)[k] = TransformOf(MakeObject("GhostBone", TransformOf(ghost).Get()));
    editor->ghostFigureB = ghost;
    editor->ghostBonesB = ghostBones;
    MakeFrames(2, 1);
    (*editor->frames->GetItem(2)->bonePositions)[3] = Vector3(7.0f, 8.0f, 9.0f);
    // Hidden first, so its being active afterwards is the work of the pose call.
    ghost->SetActive(false);

    // Starts after the setup, so the records counted below come from the pose call.
    LogCapture log;
    editor->PoseOnionFigureBLogged(2);
    EXPECT_TRUE(ghost->get_activeSelf());
    EXPECT_TRUE(NearVector((*ghostBones)[3]->get_position(), Vector3(7.0f, 8.0f, 9.0f)));
    ASSERT_EQ(static_cast<int32_t>(log.records.size()), boneCount);
    // rfind with position 0 tests for a prefix: the position with two decimals, the bone's name
    // and an opening bracket. What follows is left open.
    EXPECT_EQ(log.records[0].message.rfind("(0.00, 0.00, 0.00) Root (", 0), 0u) << log.records[0].message;
}
} // namespace
} // namespace framestest
