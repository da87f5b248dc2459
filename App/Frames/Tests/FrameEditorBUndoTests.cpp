/*
 * Each test makes a change that the editor can undo, then checks that the undo brings back the
 * frame count, the current frame and the frames' contents. A request raises `busy` and asks the
 * history service, the service runs the recorded step, and frames are then run until the editor is
 * free again. The tests of refused requests look at `services.undoRequested` to see whether the
 * history was asked at all. The last test skips the history and calls the undo actions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorB.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/InputField.h"

namespace
{
using framestest::Doubles;
using framestest::FrameEditorSceneTest;
using framestest::Text;
using framestest::Utf8;
using managed::Ref;

class FrameEditorBUndoTest : public FrameEditorSceneTest
{
protected:
    // The base set-up comes first because the editor that receives the field is used straight
    // after it.
    void SetUp() override
    {
        FrameEditorSceneTest::SetUp();
        editor->frameCountField = AddTo<VeltoEngine::UI::InputField>(MakeObject("CountField"));
    }
    void SetCount(const char* text)
    {
        editor->frameCountField->set_text(Text(text).Get());
        editor->SetFrameCountFromField();
    }
    // The user's undo: the request, then the history's next update.
    void Undo()
    {
        editor->RequestUndo();
        // An ASSERT in a helper leaves only the helper: the calling test goes on, and its own
        // checks then fail on the state that was not undone.
        ASSERT_TRUE(editor->busy);
        ASSERT_TRUE(services.undoRequested);
        services.RunUndo();
        // The bound of 60 frames keeps an undo that never finishes from hanging the run; the
        // callers check `busy` afterwards.
        for (int i = 0; i < 60 && editor->busy; ++i)
            Frame();
    }
    // Rounding to three decimals allows exact comparison with whole numbers: 5.9999 becomes
    // 5999.9, then 6000, then 6.
    float Mark(int32_t index) { return std::round(MarkOf(index) * 1000.0f) / 1000.0f; }
};

TEST_F(FrameEditorBUndoTest, EachUndoableChangeIsUndoneOnTheHistory)
{
    struct Case
    {
        const char* name;
        int32_t count, current;
        std::function<void()> change;
        int32_t countChanged, currentChanged;
        int32_t countUndone, currentUndone;
    };
    const Case cases[] = {
        {"next from the last frame adds a frame", 3, 3, [this] { editor->GoToNextFrame(); }, 4, 4, 3, 3},
        {"next in the middle", 4, 2, [this] { editor->GoToNextFrame(); }, 4, 3, 4, 2},
        {"previous frame", 4, 3, [this] { editor->GoToPreviousFrame(); }, 4, 2, 4, 3},
        {"lowering the count from 8 to 5", 8, 8, [this] { SetCount("5"); }, 5, 5, 8, 8},
        {"raising the count from 5 to 8", 5, 5, [this] { SetCount("8"); }, 8, 8, 5, 5},
        {"a drag from frame 7 to 3",
         8,
         3,
         [this]
         {
             // The drag is set up by hand as already running from frame 7 with frame 3 shown. Its
             // undo must go to 7, where the drag began, and not to the frame that was current
             // before the release.
             editor->scrubbing = true;
             editor->scrubStartFrame = 7;
             Doubles().mouseUp = true;
             editor->UpdateScrubbing();
             Doubles().mouseUp = false;
         },
         8,
         3,
         8,
         7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Frames::GetEditorService<Frames::EditorUndoManager>().Clear(nullptr);
        // Both lists are cut from the end in step, down to entries 0 and 1, so that long cases
        // leave no records for shorter ones.
        while (editor->frames->GetCount() > 2)
        {
            editor->frames->RemoveAt(editor->frames->GetCount() - 1);
            editor->frameLines->RemoveAt(editor->frameLines->GetCount() - 1);
        }
        MakeDistinctFrames(c.count, c.current);
        // The line is read only when frame 6 exists, as a shorter list has no such entry.
        const std::string line6 = c.count >= 6 ? framestest::Utf8Line(editor, 6) : "";
        c.change();
        EXPECT_EQ(editor->frameCount, c.countChanged);
        EXPECT_EQ(editor->currentFrame, c.currentChanged);
        ASSERT_EQ(services.UndoCount(), 1);

        // Lowering the count leaves the records past it in the list, so entry 6 can still be
        // reached. Spoiling it shows that the undo restores saved contents and does not merely
        // raise the count again.
        if (c.countChanged < c.count)
        {
            // The records cut off are overwritten before the undo.
            (*editor->frames->GetItem(6)->partPositions)[0].x = 99.0f;
            editor->frameLines->SetItem(6, Text("changed"));
        }
        Undo();
        EXPECT_FALSE(editor->busy);
        EXPECT_FALSE(editor->undoing);
        EXPECT_EQ(editor->frameCount, c.countUndone);
        EXPECT_EQ(editor->currentFrame, c.currentUndone);
        EXPECT_EQ(services.UndoCount(), 0) << "an undo records nothing";
        if (c.countChanged != c.count)
        {
            // One more than the frame count, for entry 0.
            EXPECT_EQ(editor->frames->GetCount(), c.countUndone + 1) << "the records are those of the old count";
        }
        if (c.countChanged < c.count)
        {
            // Frame 6 was overwritten and frame 8 was not; both must come back with their own
            // marks.
            EXPECT_EQ(Mark(6), 6.0f);
            EXPECT_EQ(Mark(8), 8.0f);
            EXPECT_EQ(framestest::Utf8Line(editor, 6), line6);
        }
    }
}

TEST_F(FrameEditorBUndoTest, APoseResetIsUndoneWithItsEditedMark)
{
    MakeDistinctFrames(3, 2);
    // The mark is cleared before the reset, because only then does the reset change it and give
    // the undo something to put back.
    editor->frames->GetItem(2)->edited = false;
    editor->ResetCurrentPose(true);
    EXPECT_TRUE(editor->IsCurrentFrameEdited()) << "the link marks the frame";
    // The reset takes the pose of entry 0; after the undo the part is back at x = 2, the mark of
    // frame 2.
    EXPECT_NEAR(framestest::TransformOf((*editor->positionParts)[0])->get_position().x, MarkOf(0), 1e-4f);
    Undo();
    EXPECT_FALSE(editor->IsCurrentFrameEdited());
    EXPECT_NEAR(framestest::TransformOf((*editor->positionParts)[0])->get_position().x, 2.0f, 1e-4f);
    EXPECT_TRUE(editor->poseDirty);
    EXPECT_FALSE(editor->busy);
}

TEST_F(FrameEditorBUndoTest, ARequestWithNothingToUndoOnlyShowsTheMessage)
{
    editor->RequestUndo();
    EXPECT_EQ(TextOf(editor->messageLabel), "NothingToUndo");
    EXPECT_FALSE(editor->busy);
    EXPECT_FALSE(services.undoRequested);
}

TEST_F(FrameEditorBUndoTest, ADisabledHistoryTakesNoRequest)
{
    MakeDistinctFrames(3, 2);
    editor->GoToNextFrame();
    services.undoEnabled = false;
    editor->RequestUndo();
    EXPECT_FALSE(editor->busy);
    EXPECT_FALSE(services.undoRequested);
    // The label still shows the text of the step forward, so the refused request did not write a
    // message of its own.
    EXPECT_EQ(TextOf(editor->messageLabel), "NextFrame");
}

TEST_F(FrameEditorBUndoTest, RequestsWaitForPopupsPlaybackAndBusyCommands)
{
    MakeDistinctFrames(3, 2);
    // The step gives the history an entry, so the refusals below cannot come from having nothing
    // to undo.
    editor->GoToNextFrame();
    editor->popupOpen = true;
    editor->RequestUndo();
    editor->popupOpen = false;
    editor->playing = true;
    editor->RequestUndo();
    editor->playing = false;
    editor->modalOpen = true;
    editor->RequestUndo();
    EXPECT_FALSE(services.undoRequested);
    // A request during playback stops the playback once and does not go on to the undo.
    EXPECT_EQ(seams.Only("stop playback").size(), 1u);
    EXPECT_FALSE(editor->busy);
}

// An action that fails half-way must not leave the editor refusing every
// later command.
TEST_F(FrameEditorBUndoTest, AFailedActionLeavesTheEditorFree)
{
    struct Case
    {
        const char* name;
        void (Frames::FrameEditorB::*action)();
    };
    for (const Case& c : {Case{"step back", &Frames::FrameEditorB::UndoNextStep}, Case{"added frame", &Frames::FrameEditorB::UndoAddFrame},
                          Case{"jump", &Frames::FrameEditorB::UndoJump}, Case{"count", &Frames::FrameEditorB::UndoCountChange}})
    {
        SCOPED_TRACE(c.name);
        MakeDistinctFrames(3, 2);
        // Frame 2 points past the list: every action's first step fails.
        editor->currentFrame = 40;
        // Raised by hand, as a request would have left it before the action runs; the action must
        // lower it even when it ends in an exception.
        editor->busy = true;
        // Which exception is raised does not matter here, only that there is one, so the check is
        // for a non-empty class name.
        EXPECT_NE(framestest::RaisedClass([&] { ((*editor).*c.action)(); }), "");
        EXPECT_FALSE(editor->busy);
        EXPECT_FALSE(editor->undoing);
    }
}
} // namespace
