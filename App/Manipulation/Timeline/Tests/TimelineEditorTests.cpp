/*
 * Runs the real FrameEditorA and FrameEditorB against the real strip knobs, with none of the
 * fixture's editor doubles installed. Control goes both ways: an editor's refresh reaches the
 * knobs through the frame display widgets, and a knob's press handlers reach the editor through
 * the timeline services of the active scene. Each test sets the editor's fields and tags first,
 * starts the knobs when it needs them, then compares frame numbers, label texts and screen
 * positions. The component on the tagged editor object and the scene name together decide which
 * editor answers.
 */
#include <gtest/gtest.h>

#include <string>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Timeline/Tests/TimelineTestSupport.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/TextRendering/TextComponents.h"

// The knobs over the two real frame editors: the editors keep the knobs in
// step with their frame lists through their timeline seams, and a drag moves
// the editor of the active scene.
namespace
{
using managed::Ref;
using timelinetest::TimelineStripTest;

class TimelineEditorTest : public TimelineStripTest
{
protected:
    // A text mesh on an object of its own.
    Ref<VeltoEngine::GameObject> MakeCounter(const char* name)
    {
        Ref<VeltoEngine::GameObject> counter = MakeObject(name);
        AddComponentInternal(Native(counter), TypeOf<TextMesh>(), nullptr);
        return counter;
    }
    // The object must carry a text mesh, as those of MakeCounter do: the component is used without
    // a check.
    static std::string TextOf(const Ref<VeltoEngine::GameObject>& counter)
    {
        return framestest::Utf8(counter->GetComponent<VeltoEngine::TextMesh>()->get_text().Get());
    }
    // The onion-skin figures of the second editor, the first and third posed
    // on a figure of their own.
    void GiveGhosts()
    {
        editor->ghostFigureA = MakeObject("GhostA");
        editor->ghostFigureB = MakeObject("GhostB");
        editor->ghostFigureC = MakeObject("GhostC");
        editor->ghostFigureD = MakeObject("GhostD");
        Ref<VeltoEngine::GameObject> figure = MakeObject("GhostFigure");
        Posing::BuildBipedFigure(framestest::TransformOf(figure).Get(), Posing::BipedFigureOptions());
        // The skeleton is child 0 of the figure's transform, so the figure has to be built before
        // this line reads it.
        Ref<VeltoEngine::Transform> skeleton = framestest::TransformOf(figure)->GetChild(0);
        editor->ghostBonesA = editor->ghostBonesC = skeleton->GetComponentsInChildren<VeltoEngine::Transform>();
        editor->ghostLabelBefore = MakeCounter("GhostLabelBefore");
        editor->ghostLabelAfter = MakeCounter("GhostLabelAfter");
        editor->ghostsEnabled = true;
    }
};

TEST_F(TimelineEditorTest, SteppingTheSecondEditorOntoANewLastFrameCarriesTheEndKnobThere)
{
    GiveGhosts();
    StartKnobs();
    // One frame at the outset, so that the 2 expected below can only come from the step.
    ASSERT_EQ(endKnob->frameCount, 1);

    editor->StepForward();
    editor->RefreshOnionSkin();

    ASSERT_EQ(editor->frameCount, 2);
    EXPECT_EQ(endKnob->frameCount, 2);
    EXPECT_EQ(endKnob->value, 2);
    // Two frames make each slot 525 pixels wide, so slot 2 is centred at 1.5 * 525 + 100 = 887.5.
    EXPECT_EQ(ScreenX(endObject), SlotCentre(100.0f, 525.0f, 2));
    EXPECT_EQ(LabelText(endObject), "2");
    EXPECT_EQ(editor->scrubLast, 2);
    EXPECT_EQ(TextOf(editor->ghostLabelBefore), "1");

    // With frame 2 of three current, the two labels name its neighbours, 1 and 3.
    MakeFrames(3, 2);
    editor->RefreshOnionSkin();
    EXPECT_EQ(TextOf(editor->ghostLabelBefore), "1");
    EXPECT_EQ(TextOf(editor->ghostLabelAfter), "3");
}

TEST_F(TimelineEditorTest, ADragMovesTheSecondEditorAndItsUndoBringsItBack)
{
    MakeFrames(4, 1);
    StartKnobs();
    // The press starts at the knob's own screen position; the move to 625 is the only travel of
    // this drag.
    Finger(ScreenX(endObject));
    endKnob->PressBegan();
    EXPECT_TRUE(editor->undoing) << "no undo steps of the editor's own while the knob is held";
    // With four frames a slot is 262.5 wide, and (625 - 100) / 262.5 is exactly 2: the finger is
    // on the right edge of slot 2, which still counts as frame 2.
    Finger(625.0f);
    endKnob->PressMoved();
    EXPECT_EQ(editor->currentFrame, 2);
    EXPECT_EQ(editor->scrubLast, 2);
    NoFinger();
    endKnob->PressEnded();
    EXPECT_FALSE(editor->undoing);
    // The whole drag leaves one history entry. The assertion stops the test here otherwise, since
    // RunNewestUndo pops an entry.
    ASSERT_EQ(UndoCount(), 1);

    // Both flags are set to the opposite of what is expected below, so the expectations show that
    // the undo action itself writes them.
    editor->busy = true;
    editor->ghostsDirty = false;
    RunNewestUndo();
    EXPECT_EQ(editor->currentFrame, 1);
    EXPECT_EQ(editor->scrubLast, 1);
    EXPECT_EQ(endKnob->value, 1);
    EXPECT_TRUE(editor->ghostsDirty);
    EXPECT_FALSE(editor->busy);
}

TEST_F(TimelineEditorTest, TheFirstEditorsRefreshCarriesTheEndKnobToItsLastFrame)
{
    // The scene name makes ActiveTimelineEditor answer A. It has to be in place before the knobs
    // start, as they ask for the active editor.
    framestest::Doubles().sceneName = Frames::FramesTexts::kFirstEditorScenes[0];
    // The second editor gives up its tag so that the lookup by editor tag can find only the new
    // host, which receives the tag below.
    SetTag(editor->get_gameObject(), 0);
    Ref<VeltoEngine::GameObject> host = MakeObject("EditorA");
    Ref<Frames::FrameEditorA> first = AddTo<Frames::FrameEditorA>(host);
    first->set_enabled(false);
    SetTag(host, kFrameEditorTagNumber);
    first->frameTimeline = endObject;
    first->frameTimelineB = startObject;
    StartKnobs();

    first->frameCount = 3;
    first->currentFrame = 3;
    first->RefreshTimelines();
    EXPECT_EQ(endKnob->frameCount, 3);
    EXPECT_EQ(endKnob->value, 3);
    // Three frames give slots of 350 pixels, so slot 3 is centred at 2.5 * 350 + 100 = 975.
    EXPECT_EQ(ScreenX(endObject), SlotCentre(100.0f, 350.0f, 3));
    EXPECT_EQ(LabelText(endObject), "3");
    EXPECT_EQ(LabelText(startObject), "1");
    EXPECT_EQ(first->rangeEnd, 3);
    EXPECT_TRUE(first->deferredUnload);

    // While it plays the knob changes only the range, with the editor's own
    // undo steps held back meanwhile.
    first->isPlaying = true;
    Finger(ScreenX(endObject));
    endKnob->PressBegan();
    EXPECT_TRUE(first->replayingUndo);
    // With three frames 625 is the centre of slot 2 (1.5 * 350 + 100), so the range ends at 2
    // while the current frame stays 3.
    Finger(625.0f);
    endKnob->PressMoved();
    NoFinger();
    endKnob->PressEnded();
    EXPECT_FALSE(first->replayingUndo);
    EXPECT_EQ(first->rangeEnd, 2);
    EXPECT_EQ(first->currentFrame, 3);

    // A delete below the play range's end puts the end knob on the new last
    // frame, and the range's end with it.
    first->isPlaying = false;
    first->frameCount = 1;
    first->currentFrame = 1;
    // The range end is left at 2 with only one frame in the list, so the refresh has to pull it
    // back to 1.
    first->rangeEnd = 2;
    Frames::GetFrameNavigationServices().RefreshTimelinesAfterDelete(*first);
    EXPECT_EQ(endKnob->value, 1);
    EXPECT_EQ(first->rangeEnd, 1);
    EXPECT_EQ(first->rangeStart, 1);

    Ref<VeltoEngine::GameObject> counter = MakeCounter("GhostCounter");
    Frames::GetFrameNavigationServices().SetGhostNumber(counter.Get(), 2);
    EXPECT_EQ(TextOf(counter), "2");
}

TEST_F(TimelineEditorTest, AnEditorWithoutAStripLeavesTheWidgetsAlone)
{
    editor->frameTimeline = nullptr;
    // A present object without a FrameTimelineB: the widgets' component lookup comes back empty
    // and the refresh passes it by, as it does the null end strip.
    editor->frameTimelineB = MakeObject("PlainObject");
    editor->RefreshTimelines();
    EXPECT_EQ(framestest::Utf8(Frames::GetFrameDisplayWidgets().TimelineBLabelText(editor->frameTimelineB.Get()).Get()), "");
}
} // namespace
