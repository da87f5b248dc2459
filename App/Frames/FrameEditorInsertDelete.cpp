// The frame insert, delete and remove-entry coroutines of both frame
// editors. The two editors' copies share one body per coroutine, written
// over FrameListOps<Editor>, which names each editor's members and says where
// the copies differ: the second editor copies a record without its bone
// arrays and applies plainly; the first copies every member, waits 0.1 s
// after storing the current frame, applies with its blend flag, logs the
// deleted index and reaches its undo history and timelines through its
// hooks. Main thread only.
#include <cmath>
#include <cstdint>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

namespace Frames
{
using managed::Ref;
using managed::String;
namespace ListTexts = FrameEditorBTexts;

namespace
{
// The oneShotFlags entries set while the coroutines run.
constexpr int32_t kInsertRunningFlag = 19;
constexpr int32_t kDeleteRunningFlag = 16;

// Declared without a body, so using a coroutine with an editor that has no specialization fails to
// compile.
template <class E> struct FrameListOps;

// Most accessors return references, so the shared bodies change the editor's own members through
// them. The lists and stacks are dereferenced directly and must exist before a coroutine starts.
template <> struct FrameListOps<FrameEditorB>
{
    static SnapshotList& Frames(FrameEditorB& e) { return *e.frames; }
    static LineList& Lines(FrameEditorB& e) { return *e.frameLines; }
    static int32_t& Count(FrameEditorB& e) { return e.frameCount; }
    static int32_t& Current(FrameEditorB& e) { return e.currentFrame; }
    static int32_t MaxFrames(FrameEditorB& e) { return e.maxFrames; }
    static bool& Undoing(FrameEditorB& e) { return e.undoing; }
    static bool& Busy(FrameEditorB& e) { return e.busy; }
    static bool& PoseDirty(FrameEditorB& e) { return e.poseDirty; }
    static bool& GhostsDirty(FrameEditorB& e) { return e.ghostsDirty; }
    static bool& Flag(FrameEditorB& e, int32_t k) { return (*e.oneShotFlags)[k]; }
    static IntStack& AddedFrames(FrameEditorB& e) { return *e.nextFrameUndoStack; }
    static IntStack& DeletedFrames(FrameEditorB& e) { return *e.previousFrameUndoStack; }
    static SnapshotStack& DeletedRecords(FrameEditorB& e) { return *e.snapshotStackA; }
    static LineStack& DeletedLines(FrameEditorB& e) { return *e.snapshotStackB; }
    static void RecordAddUndo(FrameEditorB& e) { GetFrameEditorBCommands().RecordUndo(e, FrameUndoAction::AddFrame); }
    static void RecordDeleteUndo(FrameEditorB& e) { GetFrameEditorBCommands().RecordUndo(e, FrameUndoAction::DeleteFrame); }
    static void StepForward(FrameEditorB& e) { e.StepForward(); }
    static void SaveCurrent(FrameEditorB& e) { e.SaveCurrentFrame(); }
    static void Apply(FrameEditorB& e, int32_t frame) { e.ApplyFrame(frame); }
    static void CopyRecord(FrameSnapshot* from, FrameSnapshot* to) { from->CopyPoseTo(to); }
    // Passing true counts as the user's confirmation. A running playback or an open escape panel
    // still makes the reset return early.
    static void ResetPose(FrameEditorB& e) { e.ResetCurrentPose(true); }
    static constexpr bool kWaitsAfterStore = false;
    static constexpr bool kLogsDeletedIndex = false;
    // Runs after the count has been raised, since the label is given frameCount.
    static void RefreshAfterInsert(FrameEditorB& e)
    {
        FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
        widgets.TimelineRefreshFromEditor(e.frameTimeline.Get());
        widgets.TimelineUpdateLabel(e.frameTimeline.Get(), e.frameCount);
        widgets.TimelineBRefreshFromEditor(e.frameTimelineB.Get());
        widgets.TimelineBUpdateLabel(e.frameTimelineB.Get());
    }
    static void RefreshAfterDelete(FrameEditorB& e)
    {
        VeltoEngine::Debug::Log(String::Create(ListTexts::kDeleteRefreshLog).Get());
        FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
        widgets.TimelineRefreshFromEditor(e.frameTimeline.Get());
        // When fewer frames remain than scrubLast, the timeline's value is moved to the new last
        // frame: with scrubLast 6 and 5 frames left it becomes 5. Otherwise only the label needs
        // updating.
        if (e.frameCount < e.scrubLast)
            widgets.TimelineSetValue(e.frameTimeline.Get(), e.frameCount);
        else
            widgets.TimelineUpdateLabel(e.frameTimeline.Get(), e.frameCount);
        widgets.TimelineBRefreshFromEditor(e.frameTimelineB.Get());
        // When both ends of the scrub range are the same frame, the second timeline moves to the
        // frame before the current one, but not below 1: current 4 gives 3, current 1 stays 1.
        if (e.scrubLast == e.scrubFirst)
            widgets.TimelineBSetValue(e.frameTimelineB.Get(), e.currentFrame == 1 ? 1 : e.currentFrame - 1);
        else
            widgets.TimelineBUpdateLabel(e.frameTimelineB.Get());
    }
    static Ref<VeltoEngine::Coroutine> StartRemoveEntry(FrameEditorB& e, int32_t i) { return e.StartRemoveEntry(i); }
};

// The same operations on the first editor's members: its texts stand in for lines, and
// captureOnLeave takes the part of poseDirty.
template <> struct FrameListOps<FrameEditorA>
{
    static FrameEditorA::SnapshotList& Frames(FrameEditorA& e) { return *e.frames; }
    static FrameEditorA::TextList& Lines(FrameEditorA& e) { return *e.frameTexts; }
    static int32_t& Count(FrameEditorA& e) { return e.frameCount; }
    static int32_t& Current(FrameEditorA& e) { return e.currentFrame; }
    static int32_t MaxFrames(FrameEditorA& e) { return e.maxFrames; }
    static bool& Undoing(FrameEditorA& e) { return e.replayingUndo; }
    static bool& Busy(FrameEditorA& e) { return e.isBusy; }
    static bool& PoseDirty(FrameEditorA& e) { return e.captureOnLeave; }
    static bool& GhostsDirty(FrameEditorA& e) { return e.ghostsDirty; }
    static bool& Flag(FrameEditorA& e, int32_t k) { return (*e.oneShotFlags)[k]; }
    static FrameEditorA::FrameNumberStack& AddedFrames(FrameEditorA& e) { return *e.addedFrames; }
    static FrameEditorA::FrameNumberStack& DeletedFrames(FrameEditorA& e) { return *e.deletedFrames; }
    static FrameEditorA::SnapshotStack& DeletedRecords(FrameEditorA& e) { return *e.deletedSnapshots; }
    static FrameEditorA::TextStack& DeletedLines(FrameEditorA& e) { return *e.deletedTexts; }
    static void RecordAddUndo(FrameEditorA& e) { GetFrameNavigationServices().PushStepUndo(e, FrameStepUndo::AddFrame); }
    static void RecordDeleteUndo(FrameEditorA& e) { GetFrameNavigationServices().PushStepUndo(e, FrameStepUndo::DeleteFrame); }
    static void StepForward(FrameEditorA& e) { e.StepForward(); }
    static void SaveCurrent(FrameEditorA& e) { e.SaveCurrentFrame(); }
    // The flag is true here, whereas JumpToFrame passes false.
    static void Apply(FrameEditorA& e, int32_t frame) { e.ApplyFrame(frame, true); }
    static void CopyRecord(FrameSnapshot* from, FrameSnapshot* to) { from->CopyTo(to); }
    static void ResetPose(FrameEditorA& e) { GetFrameNavigationServices().ResetCurrentPose(e); }
    static constexpr bool kWaitsAfterStore = true;
    static constexpr bool kLogsDeletedIndex = true;
    static void RefreshAfterInsert(FrameEditorA& e) { GetFrameNavigationServices().RefreshTimelinesAfterInsert(e); }
    static void RefreshAfterDelete(FrameEditorA& e)
    {
        VeltoEngine::Debug::Log(String::Create(ListTexts::kDeleteRefreshLog).Get());
        GetFrameNavigationServices().RefreshTimelinesAfterDelete(e);
    }
    static Ref<VeltoEngine::Coroutine> StartRemoveEntry(FrameEditorA& e, int32_t i) { return e.StartRemoveEntry(i); }
};

void LogSeconds(const char* text, float seconds)
{
    VeltoEngine::Debug::Log(managed::Strings::Concat(String::Create(text).Get(), managed::Strings::ToString(seconds).Get()).Get());
}

// The first half of the common finish: the log and the wait of
// |start - now + 0.15| seconds.
Ref<VeltoEngine::WaitForSeconds> FinishWait(const char* log, float start)
{
    // The time is read once so that the logged duration and the wait come from the same moment.
    const float now = VeltoEngine::Time::get_time();
    LogSeconds(log, now - start);
    // A run that took 0.05 s waits another 0.10 s, 0.15 s in all. One that took 0.40 s gives
    // -0.25, and the absolute value makes that a wait of 0.25 s.
    return managed::New<VeltoEngine::WaitForSeconds>(std::fabs(start - now + 0.15f));
}

// Kept apart from FinishWait because the yield between them has to stand in the coroutine's own
// body. Busy is cleared only here, after the wait; undoing is left to the bodies, which read it
// along the way.
template <class E> void FinishEnd(E& e, int32_t flag)
{
    using Ops = FrameListOps<E>;
    Ops::Busy(e) = false;
    Ops::GhostsDirty(e) = true;
    Ops::Flag(e, flag) = false;
}

// Puts a copy of frame i at i + 1 and moves onto it: with 5 frames and frame 2 current, i = 2
// makes a new frame 3, the count 6 and the current frame 3. In an undo run the deleted record
// replaces the copy.
template <class E> Ref<managed::IEnumerator> InsertFrame(E& e, int32_t i)
{
    using Ops = FrameListOps<E>;
    Ops::Flag(e, kInsertRunningFlag) = true;
    const float start = VeltoEngine::Time::get_time();
    Ops::PoseDirty(e) = true;

    // At the limit nothing is inserted. The only thing left to do is a step forward when the
    // current frame is the limit itself.
    if (Ops::Count(e) >= Ops::MaxFrames(e))
    {
        if (Ops::Current(e) == Ops::MaxFrames(e))
            Ops::StepForward(e);
    }
    else if (Ops::Current(e) == Ops::Count(e) && !Ops::Undoing(e))
    {
        // On the last frame the forward step adds the frame at the end.
        Ops::StepForward(e);
    }
    else
    {
        if (!Ops::Undoing(e))
        {
            // The number the new frame will have, which UndoAddFrame later pops and gives to
            // DeleteFrame. It is pushed before the entry that depends on it.
            Ops::AddedFrames(e).Push(i + 1);
            Ops::RecordAddUndo(e);
        }
        // Stored before the lists shift, while the current number still names the frame on the
        // figure. If that is frame i, the copy below would otherwise miss its latest edits.
        Ops::SaveCurrent(e);
        if constexpr (Ops::kWaitsAfterStore)
            co_yield managed::New<VeltoEngine::WaitForSeconds>(0.1f);
        // Both lists grow together so that one index means the same frame in each. The new record
        // stays blank until after the yield, and the count is raised later still, so for that time
        // the lists are one entry ahead of the count.
        Ops::Frames(e).Insert(i + 1, managed::New<FrameSnapshot>());
        Ops::Lines(e).Insert(i + 1, Ops::Lines(e).GetItem(i));
        co_yield nullptr;
        Ops::CopyRecord(Ops::Frames(e).GetItem(i).Get(), Ops::Frames(e).GetItem(i + 1).Get());
        ++Ops::Count(e);
        if (Ops::Undoing(e))
        {
            // The copy only filled the place; the deleted frame's own record and line now replace
            // it. Both stacks are popped together, as DeleteFrame pushed them together.
            Ops::Frames(e).SetItem(i + 1, Ops::DeletedRecords(e).Pop());
            Ops::Lines(e).SetItem(i + 1, Ops::DeletedLines(e).Pop());
            // Deleting the last frame had moved the current frame back by one, so restoring it
            // moves forward again: with i = 4 and the count now 5, current goes from 4 to 5.
            // Deleting a frame from elsewhere left the current number alone, and so does its undo.
            if (i + 1 == Ops::Count(e))
                ++Ops::Current(e);
            Ops::Undoing(e) = false;
        }
        else
        {
            ++Ops::Current(e);
        }
        // Applied once the current number is final, so the figure shows the copy or the frame the
        // undo ended on.
        Ops::Apply(e, Ops::Current(e));
        Ops::RefreshAfterInsert(e);
    }

    co_yield FinishWait(ListTexts::kInsertDoneLog, start);
    FinishEnd(e, kInsertRunningFlag);
}

// Removes frame i, with separate paths for a single frame, for standing on the last frame and for
// the rest. Away from the last frame the current number stays: deleting 3 of 5 while on 3 shows
// the old frame 4, which is now 3. On the last frame the current number drops with the count.
template <class E> Ref<managed::IEnumerator> DeleteFrame(E& e, int32_t i)
{
    using Ops = FrameListOps<E>;
    Ref<String> startLog = String::Create(ListTexts::kDeleteStartLog);
    if constexpr (Ops::kLogsDeletedIndex)
        startLog = managed::Strings::Concat(startLog.Get(), managed::Strings::ToString(i).Get());
    VeltoEngine::Debug::Log(startLog.Get());
    Ops::Flag(e, kDeleteRunningFlag) = true;
    const float start = VeltoEngine::Time::get_time();

    // The list keeps at least one frame, so deleting the only one resets its pose instead. In the
    // second editor that reset records its own PoseChange entry.
    if (Ops::Count(e) <= 1)
    {
        Ops::ResetPose(e);
    }
    else
    {
        // Decided before anything is removed, because the count and the current frame change
        // further down.
        const bool onLast = Ops::Current(e) == Ops::Count(e);
        // On the last frame, frame 1 is not removed: nothing to record.
        const bool removes = !onLast || i != 1;
        // An undo run saves and records nothing; recording would add a new entry for the very step
        // being taken back.
        if (!Ops::Undoing(e))
        {
            Ops::SaveCurrent(e);
            if (removes)
            {
                // One less than the deleted number, because InsertFrame inserts after its index:
                // deleting frame 4 pushes 3. The number, record and line are pushed as a set
                // before the entry is recorded, and the undo pops all three.
                Ops::DeletedFrames(e).Push(i - 1);
                // A new record is built from the frame's, after SaveCurrent has stored the pose,
                // so the undo holds its own object and not the list's.
                Ops::DeletedRecords(e).Push(managed::New<FrameSnapshot>(Ops::Frames(e).GetItem(i).Get()));
                Ops::DeletedLines(e).Push(Ops::Lines(e).GetItem(i));
                Ops::RecordDeleteUndo(e);
            }
        }
        Ops::PoseDirty(e) = true;

        if (!onLast)
        {
            // Waits for the nested coroutine, so the entry is already gone from both lists on
            // return. The count is lowered only further down.
            co_yield Ops::StartRemoveEntry(e, i);
            if (Ops::Undoing(e))
            {
                // The insertion being undone had moved the current frame forward by one, so this
                // moves it back: inserting after 2 left 3 current, and deleting 3 returns to 2.
                --Ops::Current(e);
                Ops::Apply(e, Ops::Current(e));
                // Cleared only now, since the test above still needed it after the yield.
                Ops::Undoing(e) = false;
                VeltoEngine::Debug::Log(String::Create(ListTexts::kDeleteUndoneLog).Get());
            }
            else
            {
                Ops::Apply(e, Ops::Current(e));
            }
            --Ops::Count(e);
            Ops::RefreshAfterDelete(e);
        }
        else
        {
            // Here the entries are removed directly, without the nested coroutine. With 5 frames,
            // frame 5 current and i = 5, both the count and the current frame become 4.
            if (i != 1)
            {
                Ops::Frames(e).RemoveAt(i);
                Ops::Lines(e).RemoveAt(i);
                --Ops::Count(e);
                --Ops::Current(e);
                Ops::Apply(e, Ops::Current(e));
                Ops::RefreshAfterDelete(e);
            }
            // Outside the test on i, so the flag is cleared even when nothing was removed.
            if (Ops::Undoing(e))
            {
                Ops::Undoing(e) = false;
                VeltoEngine::Debug::Log(String::Create(ListTexts::kDeleteUndoneLog).Get());
            }
        }
    }

    co_yield FinishWait(ListTexts::kDeleteDoneLog, start);
    FinishEnd(e, kDeleteRunningFlag);
}

// Takes entry i out of both lists and then yields once, which lets the engine move on a frame
// before DeleteFrame resumes. The count and the current frame are left for DeleteFrame to adjust.
template <class E> Ref<managed::IEnumerator> RemoveEntry(E& e, int32_t i)
{
    using Ops = FrameListOps<E>;
    Ops::Frames(e).RemoveAt(i);
    Ops::Lines(e).RemoveAt(i);
    co_yield nullptr;
}
} // namespace

Ref<managed::IEnumerator> FrameEditorB::InsertFrameRoutine(int32_t i)
{
    return InsertFrame(*this, i);
}

Ref<managed::IEnumerator> FrameEditorB::DeleteFrameRoutine(int32_t i)
{
    return DeleteFrame(*this, i);
}

Ref<managed::IEnumerator> FrameEditorB::RemoveEntryRoutine(int32_t i)
{
    return RemoveEntry(*this, i);
}

void FrameEditorB::StartInsertFrame(int32_t i)
{
    // Set before the coroutine starts, because FinishEnd inside it is what clears the flag. On the
    // undo path RequestUndo has set it already.
    busy = true;
    StartCoroutine(InsertFrameRoutine(i).Get());
}

void FrameEditorB::StartDeleteFrame(int32_t i)
{
    busy = true;
    StartCoroutine(DeleteFrameRoutine(i).Get());
}

// Returns the coroutine so that DeleteFrame can yield on it and continue once the entry is out.
Ref<VeltoEngine::Coroutine> FrameEditorB::StartRemoveEntry(int32_t i)
{
    return StartCoroutine(RemoveEntryRoutine(i).Get());
}

Ref<managed::IEnumerator> FrameEditorA::InsertFrameRoutine(int32_t i)
{
    // Qualified: the editor's InsertFrame entry hides the coroutine body.
    return Frames::InsertFrame(*this, i);
}

Ref<managed::IEnumerator> FrameEditorA::DeleteFrameRoutine(int32_t i)
{
    return DeleteFrame(*this, i);
}

Ref<managed::IEnumerator> FrameEditorA::RemoveEntryRoutine(int32_t i)
{
    return RemoveEntry(*this, i);
}

void FrameEditorA::StartInsertFrame(int32_t i)
{
    isBusy = true;
    StartCoroutine(InsertFrameRoutine(i).Get());
}

void FrameEditorA::StartDeleteFrame(int32_t i)
{
    isBusy = true;
    StartCoroutine(DeleteFrameRoutine(i).Get());
}

Ref<VeltoEngine::Coroutine> FrameEditorA::StartRemoveEntry(int32_t i)
{
    return StartCoroutine(RemoveEntryRoutine(i).Get());
}

// Pops the number InsertFrame pushed, i + 1, and deletes that frame. The flag is raised before the
// start so that DeleteFrame neither saves nor records, and the pop lies inside the failure scope.
void FrameEditorA::UndoAddFrame()
{
    VeltoEngine::Debug::Log(String::Create(ListTexts::kUndoAddLog).Get());
    UndoFailureScope failure(isBusy, replayingUndo);
    replayingUndo = true;
    StartDeleteFrame(addedFrames->Pop());
}

// Inserts after the popped number, one less than the deleted frame's. InsertFrame then pops the
// record and text itself, so they are not touched here.
void FrameEditorA::UndoDeleteFrame()
{
    VeltoEngine::Debug::Log(String::Create(ListTexts::kUndoDeleteLog).Get());
    UndoFailureScope failure(isBusy, replayingUndo);
    replayingUndo = true;
    StartInsertFrame(deletedFrames->Pop());
}
} // namespace Frames
