/*
 * Inserts and deletes frames in two editors and undoes the result, on animations where each frame
 * carries its own number, so that a list such as {1, 2, 2, 3, 4} shows what was copied or moved.
 * The work runs in coroutines: a test starts one, runs frames until the busy flag falls, and only
 * then compares the lists. FrameEditorB is undone through the history service. FrameEditorA talks
 * to recording hooks instead, and its undo methods are called directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/TimeManager.h"

namespace
{
using Frames::FrameEditorA;
using Frames::FrameSnapshot;
using framestest::FrameEditorSceneTest;
using framestest::Text;
using framestest::Utf8;
using managed::Ref;
using VeltoEngine::Vector3;

// Both numbers are indexes into `oneShotFlags`, where an entry is up for as long as its coroutine
// runs.
constexpr int32_t kInsertFlag = 19;
constexpr int32_t kDeleteFlag = 16;

class FrameEditorBInsertDeleteTest : public FrameEditorSceneTest
{
protected:
    // Runs frames until the editor is free again (at most `limit`).
    int RunUntilFree(int limit = 60)
    {
        // The limit keeps a coroutine that never frees the editor from hanging the test; `busy` is
        // then still up when the loop ends.
        int frames = 0;
        while (editor->busy && frames < limit)
        {
            Frame();
            ++frames;
        }
        return frames;
    }
    // Reads frames 1 to `frameCount`, so neither entry 0 nor a spare record past the count shows
    // up. The marks are rounded to three decimals to compare exactly with whole numbers.
    std::vector<float> Marks()
    {
        std::vector<float> marks;
        for (int32_t i = 1; i <= editor->frameCount; ++i)
            marks.push_back(std::round(MarkOf(i) * 1000.0f) / 1000.0f);
        return marks;
    }
};

// `index` is the frame given to the command and `current` the one shown; they differ when another
// frame than the shown one is deleted.
struct ListCase
{
    const char* name;
    bool insert;
    int32_t count, current, index;
    // After the coroutine, then after its undo (none when undoCount is 0).
    int32_t countAfter, currentAfter;
    std::vector<float> marksAfter;
    int32_t undoCount;
    int32_t countUndone, currentUndone;
    std::vector<float> marksUndone;
};

TEST_F(FrameEditorBInsertDeleteTest, InsertsAndDeletesFramesAndUndoesThem)
{
    // Inserting after frame 2 puts its copy at 3, moves the old 3 and 4 up and steps onto the
    // copy. Deleting frame 3 while 2 is shown keeps 2 current, while deleting the shown last frame
    // falls back from 5 to 4. The last row changes nothing and records no step.
    const ListCase cases[] = {
        {"insert after frame 2 of 4", true, 4, 2, 2, 5, 3, {1, 2, 2, 3, 4}, 1, 4, 2, {1, 2, 3, 4}},
        {"delete frame 3 of 5 at frame 2", false, 5, 2, 3, 4, 2, {1, 2, 4, 5}, 1, 5, 2, {1, 2, 3, 4, 5}},
        {"delete the current last frame", false, 5, 5, 5, 4, 4, {1, 2, 3, 4}, 1, 5, 5, {1, 2, 3, 4, 5}},
        {"delete frame 1 while the last is current (mended)", false, 3, 3, 1, 3, 3, {1, 2, 3}, 0, 0, 0, {}},
    };
    for (const ListCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeDistinctFrames(c.count, c.current);
        // Emptied after the animation is built, so that the counts below come from the command
        // alone.
        Frames::GetEditorService<Frames::EditorUndoManager>().Clear(nullptr);
        editor->nextFrameUndoStack->Clear();
        editor->previousFrameUndoStack->Clear();
        editor->snapshotStackA->Clear();
        editor->snapshotStackB->Clear();
        RunUntilFree();
        // Kept from before the command, because a delete takes this text out of the list and the
        // undo has to bring it back.
        const std::string lineOfIndex = framestest::Utf8Line(editor, c.index);

        if (c.insert)
            editor->StartInsertFrame(c.index);
        else
            editor->StartDeleteFrame(c.index);
        RunUntilFree();
        EXPECT_EQ(editor->frameCount, c.countAfter);
        EXPECT_EQ(editor->currentFrame, c.currentAfter);
        EXPECT_EQ(Marks(), c.marksAfter);
        EXPECT_EQ(services.UndoCount(), c.undoCount);
        // A command that puts no step on the history must leave these stacks empty too, or they
        // would hold entries that no step belongs to.
        if (c.undoCount == 0)
        {
            EXPECT_EQ(editor->previousFrameUndoStack->GetCount(), 0);
            EXPECT_EQ(editor->snapshotStackA->GetCount(), 0);
            continue;
        }

        // The undo is run here without a request, which would have raised `busy`. RunUntilFree
        // returns at once when the flag is down, so it has to be raised by hand.
        editor->busy = true;
        services.RunUndo();
        RunUntilFree();
        EXPECT_FALSE(editor->undoing);
        EXPECT_EQ(editor->frameCount, c.countUndone);
        EXPECT_EQ(editor->currentFrame, c.currentUndone);
        EXPECT_EQ(Marks(), c.marksUndone);
        if (!c.insert)
        {
            EXPECT_EQ(framestest::Utf8Line(editor, c.index), lineOfIndex) << "the deleted line is back";
        }
    }
}

// The source's first bone is set to 7, a value that a new record does not hold, so a copied bone
// would be seen. The copy has the part positions and the edited mark of frame 2, but its bone is
// still 0.
TEST_F(FrameEditorBInsertDeleteTest, TheInsertedCopyTakesThePoseButNotTheBones)
{
    MakeDistinctFrames(4, 2);
    (*editor->frames->GetItem(2)->bonePositions)[0] = Vector3(7.0f, 7.0f, 7.0f);
    editor->StartInsertFrame(2);
    RunUntilFree();
    const Ref<FrameSnapshot> copy = editor->frames->GetItem(3);
    EXPECT_FLOAT_EQ((*copy->partPositions)[0].x, 2.0f);
    EXPECT_TRUE(copy->edited);
    EXPECT_EQ((*copy->bonePositions)[0].x, 0.0f);
    // The text is the same as the source's although the record's bones are not.
    EXPECT_EQ(framestest::Utf8Line(editor, 3), framestest::Utf8Line(editor, 2));
}

TEST_F(FrameEditorBInsertDeleteTest, InsertingOnTheLastFrameStepsForward)
{
    MakeDistinctFrames(4, 4);
    editor->StartInsertFrame(4);
    RunUntilFree();
    EXPECT_EQ(editor->frameCount, 5);
    EXPECT_EQ(editor->currentFrame, 5);
    // Inserting on the last frame goes through the step forward, which adds the frame itself and
    // puts the new number, 5, on its own stack. One history entry in all shows that the insert
    // does not record the change a second time.
    ASSERT_EQ(editor->nextFrameUndoStack->GetCount(), 1);
    EXPECT_EQ(editor->nextFrameUndoStack->Peek(), 5);
    EXPECT_EQ(services.UndoCount(), 1);
}

TEST_F(FrameEditorBInsertDeleteTest, AtTheFrameLimitTheInsertAddsNothing)
{
    struct Case
    {
        int32_t current;
        bool warns;
    };
    // An insert in the middle stops at the limit silently. On the last frame it becomes a step
    // forward, and that step shows the warning.
    for (const Case& c : {Case{2, false}, Case{4, true}})
    {
        SCOPED_TRACE(c.current);
        MakeDistinctFrames(4, c.current);
        // The limit is set to the present count, so a fifth frame is the first to be refused.
        editor->maxFrames = 4;
        const int32_t records = editor->frames->GetCount();
        editor->StartInsertFrame(c.current);
        Frame();
        EXPECT_EQ(editor->limitWarning->get_activeSelf(), c.warns);
        // The warning is checked after a single frame and the counts only here, once the coroutine
        // has finished with the lists.
        RunUntilFree();
        EXPECT_EQ(editor->frameCount, 4);
        EXPECT_EQ(editor->frames->GetCount(), records + (c.warns ? 1 : 0)) << "only the forward step adds a spare record";
        Frames(90);
    }
}

TEST_F(FrameEditorBInsertDeleteTest, DeletingTheOnlyFrameResetsItsPose)
{
    MakeDistinctFrames(1, 1);
    // The count never falls to 0: deleting the only frame becomes a pose reset, which leaves
    // entries 0 and 1 in place.
    editor->StartDeleteFrame(1);
    RunUntilFree();
    EXPECT_EQ(editor->frameCount, 1);
    EXPECT_EQ(editor->frames->GetCount(), 2);
    EXPECT_NEAR(framestest::TransformOf((*editor->positionParts)[0])->get_position().x, MarkOf(0), 1e-4f) << "the start pose is applied";
    // The reset is recorded as a pose change, so the stack that a delete would use stays empty.
    EXPECT_EQ(editor->poseUndoStack->GetCount(), 1);
    EXPECT_EQ(editor->previousFrameUndoStack->GetCount(), 0);
}

TEST_F(FrameEditorBInsertDeleteTest, BusyAndTheRunningFlagHoldUntilTheFinishingWait)
{
    // One frame of work at 20 frames a second is 0.05 s (a wait of 0.1 s);
    // at 5 frames a second it is 0.2 s (a wait of 0.05 s).
    struct Case
    {
        int rate;
        bool insert;
        float wait;
    };
    // The expected times are 0.05 + 0.1 = 0.15 s at 20 frames a second and 0.2 + 0.05 = 0.25 s at
    // 5.
    for (const Case& c : {Case{20, true, 0.1f}, Case{5, true, 0.05f}, Case{20, false, 0.1f}})
    {
        SCOPED_TRACE(c.rate);
        MakeDistinctFrames(4, 2);
        m_Time->SetCaptureFrameRate(c.rate);
        framestest::LogCapture log;
        const float start = VeltoEngine::Time::get_time();
        const int32_t flag = c.insert ? kInsertFlag : kDeleteFlag;
        if (c.insert)
            editor->StartInsertFrame(2);
        else
            editor->StartDeleteFrame(3);
        EXPECT_TRUE(editor->busy);
        EXPECT_TRUE((*editor->oneShotFlags)[flag]);
        float freedAt = start;
        for (int i = 0; i < 20 && editor->busy; ++i)
        {
            Frame();
            // The running flag and `busy` must fall in the same frame, so they are compared after
            // each one and not only at the end.
            EXPECT_EQ((*editor->oneShotFlags)[flag], editor->busy);
            // Ends up as the time of the frame in which `busy` fell, since the loop stops there.
            freedAt = VeltoEngine::Time::get_time();
        }
        EXPECT_FALSE(editor->busy);
        const float work = 1.0f / static_cast<float>(c.rate);
        // A wait can end only on a frame, so the editor may be freed up to one frame late: at 5
        // frames a second, 0.25 s is passed at 0.4 s, below the upper bound of 0.45 s. The 1e-4
        // takes up float rounding.
        EXPECT_GE(freedAt - start + 1e-4f, work + c.wait);
        EXPECT_LT(freedAt - start, work + c.wait + work + 1e-4f);
        // The timing message may stand among others in the log, so every record is searched.
        bool logged = false;
        for (const framestest::LoggedRecord& r : log.records)
            logged = logged || r.message.find("took seconds") != std::string::npos;
        EXPECT_TRUE(logged);
        // The rate belongs to the time manager and not to the editor, so it is put back before the
        // next case builds its frames.
        m_Time->SetCaptureFrameRate(60);
    }
}

// The first editor's copies, over hooks that record what they are asked.
class RecordingEditorAHooks final : public Frames::FrameNavigationServices
{
public:
    // The hooks write down the call and leave the records alone, so the numbers set by
    // MakeAnimation change only through the editor's own list work.
    void CaptureFrame(FrameEditorA&, int32_t frame) override { calls.push_back("capture " + std::to_string(frame)); }
    void ApplyFrame(FrameEditorA&, int32_t frame, bool blend) override
    {
        calls.push_back("apply " + std::to_string(frame) + (blend ? " blend" : ""));
    }
    // Left out of the log, so that the exact call lists below do not depend on the handles.
    void SetHandlesVisible(FrameEditorA&, bool) override {}
    // The kind is logged as its number; in these tests an insert shows as "undo 2" and a delete as
    // "undo 4".
    void PushStepUndo(FrameEditorA&, Frames::FrameStepUndo kind) override { calls.push_back("undo " + std::to_string(static_cast<int>(kind))); }
    void ResetCurrentPose(FrameEditorA&) override { calls.push_back("reset pose"); }
    void RefreshTimelinesAfterInsert(FrameEditorA&) override { calls.push_back("timelines insert"); }
    void RefreshTimelinesAfterDelete(FrameEditorA&) override { calls.push_back("timelines delete"); }
    std::vector<std::string> calls;
};

class FrameEditorAInsertDeleteTest : public framestest::ComponentTest
{
protected:
    Seam<Frames::FrameNavigationServices>::ScopedOverride m_FrameNavigationServicesSeam;
    void SetUp() override
    {
        ComponentTest::SetUp();
        // The hooks are in place before the editor is made, so it cannot reach another
        // implementation first.
        m_FrameNavigationServicesSeam.Install(&hooks);
        editor = AddComponent<FrameEditorA>(MakeGameObject("EditorA"));
        // The component is disabled, yet its coroutines still advance with Frame(), which the
        // tests below depend on.
        editor->set_enabled(false);
        editor->maxReachedPopup = Shell(MakeGameObject("MaxReached", false));
    }
    void TearDown() override
    {
        editor = nullptr;
        ComponentTest::TearDown();
    }
    // Frames 1 to count with part position 2's x and bone 0's x the frame's
    // number, at `current`.
    void MakeAnimation(int32_t count, int32_t current)
    {
        editor->frames->Clear();
        editor->frameTexts->Clear();
        // The loop includes `count`, so four frames give five records, with entry 0 below the
        // first frame; the text list grows in step.
        for (int32_t i = 0; i <= count; ++i)
        {
            Ref<FrameSnapshot> snapshot = managed::New<FrameSnapshot>();
            snapshot->edited = true;
            (*snapshot->partPositions)[2] = Vector3(static_cast<float>(i), 0.0f, 0.0f);
            (*snapshot->bonePositions)[0] = Vector3(static_cast<float>(i), 0.0f, 0.0f);
            editor->frames->Add(snapshot);
            editor->frameTexts->Add(Text(("line " + std::to_string(i)).c_str()));
        }
        editor->frameCount = count;
        editor->currentFrame = current;
        // Cleared last, so that a test sees only the calls made by its own command.
        hooks.calls.clear();
    }
    // The marks are whole numbers that are written and copied but never calculated with, so they
    // need no rounding here.
    std::vector<float> Marks(bool bones)
    {
        std::vector<float> marks;
        for (int32_t i = 1; i <= editor->frameCount; ++i)
        {
            const Ref<FrameSnapshot> record = editor->frames->GetItem(i);
            marks.push_back(bones ? (*record->bonePositions)[0].x : (*record->partPositions)[2].x);
        }
        return marks;
    }
    void RunUntilFree()
    {
        // The bound of 60 frames ends the loop even if the editor never becomes free.
        for (int i = 0; i < 60 && editor->isBusy; ++i)
            Frame();
    }

    RecordingEditorAHooks hooks;
    Ref<FrameEditorA> editor;
};

TEST_F(FrameEditorAInsertDeleteTest, InsertsAndDeletesFramesWithTheirBonesAndUndoesThem)
{
    struct Case
    {
        const char* name;
        bool insert;
        int32_t count, current, index;
        int32_t countAfter, currentAfter;
        std::vector<float> marksAfter;
        const char* undoCall;
        int32_t countUndone, currentUndone;
        std::vector<float> marksUndone;
    };
    const Case cases[] = {
        {"insert after frame 2 of 4", true, 4, 2, 2, 5, 3, {1, 2, 2, 3, 4}, "undo 2", 4, 2, {1, 2, 3, 4}},
        {"delete frame 3 of 5 at frame 2", false, 5, 2, 3, 4, 2, {1, 2, 4, 5}, "undo 4", 5, 2, {1, 2, 3, 4, 5}},
        {"delete the current last frame", false, 5, 5, 5, 4, 4, {1, 2, 3, 4}, "undo 4", 5, 5, {1, 2, 3, 4, 5}},
        {"delete frame 1 while the last is current (mended)", false, 3, 3, 1, 3, 3, {1, 2, 3}, nullptr, 0, 0, {}},
    };
    // Each row starts from a fresh animation and an empty call log, so no case sees the frames or
    // calls of the one before.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeAnimation(c.count, c.current);
        if (c.insert)
            editor->StartInsertFrame(c.index);
        else
            editor->StartDeleteFrame(c.index);
        RunUntilFree();
        EXPECT_EQ(editor->frameCount, c.countAfter);
        EXPECT_EQ(editor->currentFrame, c.currentAfter);
        EXPECT_EQ(Marks(false), c.marksAfter);
        // The bones carry the same marks as the parts, so one expected list serves both.
        // FrameEditorB's insert, in contrast, leaves the copy's bones at their start values.
        EXPECT_EQ(Marks(true), c.marksAfter) << "the bones are copied too";
        // A row without an undo call searches for "undo 4", the entry of a delete, and expects not
        // to find it.
        const bool pushed = std::find(hooks.calls.begin(), hooks.calls.end(), c.undoCall ? c.undoCall : "undo 4") != hooks.calls.end();
        EXPECT_EQ(pushed, c.undoCall != nullptr);
        if (c.undoCall == nullptr)
            continue;
        // The frame that becomes current must also be applied, with blending: after the insert in
        // the first row this is "apply 3 blend".
        EXPECT_NE(std::find(hooks.calls.begin(), hooks.calls.end(), "apply " + std::to_string(c.currentAfter) + " blend"), hooks.calls.end());

        // The hook only logged the step and kept nothing to run, so the matching undo method is
        // called directly.
        if (c.insert)
            editor->UndoAddFrame();
        else
            editor->UndoDeleteFrame();
        RunUntilFree();
        EXPECT_FALSE(editor->replayingUndo);
        EXPECT_EQ(editor->frameCount, c.countUndone);
        EXPECT_EQ(editor->currentFrame, c.currentUndone);
        EXPECT_EQ(Marks(true), c.marksUndone);
    }
}

TEST_F(FrameEditorAInsertDeleteTest, TheFirstEditorWaitsAfterStoringAndResetsTheOnlyFrame)
{
    MakeAnimation(4, 2);
    editor->StartInsertFrame(2);
    // Both calls are made before StartInsertFrame returns, the undo step ahead of the capture.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"undo 2", "capture 2"}));
    EXPECT_EQ(editor->frames->GetCount(), 5) << "nothing is inserted during the 0.1 s wait";
    // Three frames are not enough to end the wait, so the list still has its five records. The
    // sixth appears once the coroutine has finished.
    Frames(3);
    EXPECT_EQ(editor->frames->GetCount(), 5);
    RunUntilFree();
    EXPECT_EQ(editor->frames->GetCount(), 6);

    MakeAnimation(1, 1);
    editor->StartDeleteFrame(1);
    RunUntilFree();
    // The reset is the whole log: deleting the only frame neither captures a pose nor pushes a
    // step of its own through the hooks.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"reset pose"}));
    EXPECT_EQ(editor->frameCount, 1);
}

TEST_F(FrameEditorAInsertDeleteTest, AFailedUndoStartLeavesTheEditorFree)
{
    MakeAnimation(3, 2);
    // No insert has run, so the undo finds nothing recorded and raises. The flag is set by hand to
    // show that it is lowered on that path as well.
    editor->isBusy = true;
    EXPECT_EQ(framestest::RaisedClass([&] { editor->UndoAddFrame(); }), "System.InvalidOperationException");
    EXPECT_FALSE(editor->isBusy);
    EXPECT_FALSE(editor->replayingUndo);
}
} // namespace
