// The first frame editor's entries that start and stop playback, start the
// video recording and the frame export, and change the frame list as a
// whole: deleting and inserting a frame, the frame-count entry, resetting
// the current pose, starting over, handing the animation over. The
// coroutines they start are the editors' shared copies
// (FramePlaybackRoutines.cpp, FrameExportRoutine.cpp, FrameRecordRoutine.cpp,
// FrameEditorInsertDelete.cpp). Main thread only.
#include "App/Frames/EditorPartDragServices.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/FramePlaybackOps.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::Vector3;

namespace playback
{
// Joins the separator text and the number, so the result can be appended to a table message.
Ref<String> ANumberSuffix(int32_t frame)
{
    return managed::Strings::Concat(Text(PlaybackTexts::kFrameSeparator).Get(), managed::Strings::ToString(frame).Get());
}

// A missing object raises with the given text instead of being dereferenced.
Ref<VeltoEngine::Transform> ATransform(VeltoEngine::GameObject* gameObject, const char* what)
{
    return managed::Cast<VeltoEngine::Transform>(Require(gameObject, what)->get_transform().Get());
}

// Turns a missing entry into a managed exception, so callers can use the returned reference
// without a check of their own.
VeltoEngine::UI::InputField& AEntry(FrameEditorA& e)
{
    if (!e.frameCountEntry)
        managed::RaiseNullReferenceException("The frame-count entry is missing.");
    return *e.frameCountEntry;
}
} // namespace playback

void FrameNavigationServices::StopPlayback(FrameEditorA& editor)
{
    editor.StopPlaybackNow();
}

void FrameNavigationServices::BeginPlayback(FrameEditorA& editor)
{
    editor.BeginPlayback();
}

// Passes true for confirmed, so callers on this path must have settled any question to the user
// beforehand.
void FrameNavigationServices::ResetCurrentPose(FrameEditorA& editor)
{
    editor.ResetCurrentPose(true);
}

// When StopPlaybackInstead returns true the press is used up and nothing new starts. A single
// frame is not played. Unlike PlayAnimation, this entry does not test isModal.
void FrameEditorA::BeginPlayback()
{
    if (StopPlaybackInstead() || frameCount < 2)
        return;
    // Set before the coroutine starts, so the routine's first step already finds it.
    playViaMainButton = true;
    playback::Audio().Play(playback::PlaybackOps<FrameEditorA>::ServiceObject(*this));
    StartCoroutine(PlaybackRoutine().Get());
}

// Shows a table message and leaves playViaMainButton as it is, which is how this path differs from
// BeginPlayback.
void FrameEditorA::PlayAnimation()
{
    if (StopPlaybackInstead() || frameCount < 2 || isModal)
        return;
    ShowTableMessage(PlaybackTexts::kPlayKey);
    playback::Audio().Play(playback::PlaybackOps<FrameEditorA>::ServiceObject(*this));
    StartCoroutine(PlaybackRoutine().Get());
}

// Sets the same playViaMainButton flag as BeginPlayback, but hands over to the recording routine
// and plays no sound here.
void FrameEditorA::BeginVideoRecording()
{
    if (StopPlaybackInstead() || frameCount < 2 || isModal)
        return;
    playback::Log(PlaybackTexts::kRecordBeginLog);
    playViaMainButton = true;
    playback::Log(PlaybackTexts::kRecordStartLog);
    StartCoroutine(VideoRecordRoutine().Get());
}

void FrameEditorA::BeginFrameExport()
{
    if (StopPlaybackInstead() || frameCount < 2 || isModal)
        return;
    // Set before the export's first step, which clears it again when the
    // export cannot start.
    exportRunning = true;
    StartCoroutine(FrameExportRoutine().Get());
}

void FrameEditorA::StopPlaybackNow()
{
    playback::StopPlaybackSteps(*this);
}

// The guards turn away a second press while an insert or delete is under way. isBusy is raised
// before the work starts and is not cleared in this method.
void FrameEditorA::DeleteCurrentFrame()
{
    if (StopPlaybackInstead() || isBusy || isModal || (*oneShotFlags)[playback::kDeleteRunningSwitch])
        return;
    isBusy = true;
    // With fewer than two frames only the message is left out; StartDeleteFrame is still called
    // and has to deal with that case.
    if (frameCount >= 2)
        ShowTableMessage(PlaybackTexts::kDeleteKey, playback::ANumberSuffix(currentFrame).Get());
    StartDeleteFrame(currentFrame);
}

// Mirrors DeleteCurrentFrame, but also raises its own one-shot switch here, before the work
// starts.
void FrameEditorA::InsertFrame()
{
    if (StopPlaybackInstead() || isBusy || isModal || (*oneShotFlags)[playback::kInsertRunningSwitch])
        return;
    isBusy = true;
    (*oneShotFlags)[playback::kInsertRunningSwitch] = true;
    // The message names the frame that will be new: inserting at frame 3 announces 4. At maxFrames
    // the message is skipped, yet StartInsertFrame still runs.
    if (currentFrame < maxFrames)
        ShowTableMessage(PlaybackTexts::kInsertKey, playback::ANumberSuffix(currentFrame + 1).Get());
    StartInsertFrame(currentFrame);
}

// Clamps the typed count, resizes the list through ResizeFrameList, then records what undo needs.
// ResizeFrameList parses the entry again instead of taking n, so each clamp must also rewrite the
// entry's text.
void FrameEditorA::SetFrameCountFromInput()
{
    // 1. A text that is not an integer raises here, before anything changes.
    int32_t n = ParseEntryInteger(playback::AEntry(*this).get_text().Get());
    const int32_t before = frameCount;
    FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
    // Built before any clamping, so the log shows the text as typed beside the old count, the
    // current frame and both timeline labels.
    Ref<String> record = managed::Strings::Concat(playback::Text(PlaybackTexts::kCountEntryLog).Get(), playback::AEntry(*this).get_text().Get(), playback::Text(" ").Get());
    record = managed::Strings::Concat(record.Get(), managed::Strings::ToString(frameCount).Get(), playback::Text(" ").Get());
    record = managed::Strings::Concat(record.Get(), managed::Strings::ToString(currentFrame).Get(), playback::Text(" ").Get());
    record = managed::Strings::Concat(record.Get(), widgets.TimelineLabelText(frameTimeline.Get()).Get(), playback::Text(" ").Get());
    VeltoEngine::Debug::Log(managed::Strings::Concat(record.Get(), widgets.TimelineBLabelText(frameTimelineB.Get()).Get()).Get());
    // 2, 3.
    const int32_t limit = get_FrameLimit();
    if (n > limit)
    {
        // With a limit of 50, typing 80 leaves "50" in the entry and 50 in n.
        playback::AEntry(*this).set_text(managed::Strings::ToString(limit).Get());
        n = limit;
        // The coroutine is not started again while the popup is already showing.
        if (!playback::Require(maxReachedPopup.Get(), "The maximum-reached popup is missing.")->get_activeSelf())
            StartCoroutineByName(playback::Text(FramesTexts::kMaxReachedCoroutine).Get());
    }
    // Zero and negative numbers become 1, so typing -3 gives one frame.
    if (n <= 0)
    {
        playback::Log(PlaybackTexts::kCountBelowOneLog);
        playback::AEntry(*this).set_text(playback::Text("1").Get());
        n = 1;
    }
    // 4, 5.
    if (n == before)
        return;
    // Handlers run while frameCount and the list still hold their old state; only the entry's text
    // may already be clamped.
    if (Ref<FrameChangedHandler> handlers = GetFrameChanged())
        handlers->Invoke();
    ResizeFrameList();
    playback::LogNumber(PlaybackTexts::kCountChangedLog, frameCount);
    // 6.
    countChanges->Push(before);
    GetFrameNavigationServices().PushStepUndo(*this, FrameStepUndo::FrameCountChange);
    if (n < before)
    {
        // Shrinking leaves the cut entries in the list, so they can still be read after the
        // resize. Going from 5 to 3 copies entries 4 and 5. The copies are separate snapshots,
        // because the list may reuse the originals later.
        Ref<SnapshotList> cutFrames = managed::New<SnapshotList>();
        Ref<TextList> cutTexts = managed::New<TextList>();
        for (int32_t i = n + 1; i <= before; ++i)
        {
            cutFrames->Add(managed::New<FrameSnapshot>(frames->GetItem(i).Get()));
            cutTexts->Add(frameTexts->GetItem(i));
        }
        countCutFrames->Push(cutFrames);
        countCutTexts->Push(cutTexts);
    }
    else
    {
        // Growing cuts nothing, but a null is pushed on both stacks so that they stay level with
        // countChanges, one entry per change.
        countCutFrames->Push(Ref<SnapshotList>());
        countCutTexts->Push(Ref<TextList>());
    }
}

// Entries past the new count are kept, never removed. After a cut from 5 to 3, growing back to 5
// finds entries 4 and 5 still there and reuses them.
void FrameEditorA::ResizeFrameList()
{
    // Stores the pose on screen before currentFrame moves, so the last edits reach both the copies
    // made below and the caller's undo copies.
    CaptureFrame(currentFrame);
    const int32_t a = rangeEnd;
    const int32_t end = ParseEntryInteger(playback::AEntry(*this).get_text().Get());
    // Index of the last entry that already existed, the source for new ones. With entries 0 to 3,
    // rangeEnd 3 and a new count of 5, frames 4 and 5 both copy frame 3. With an old entry 4
    // present, b moves to 4 and frame 5 copies that.
    int32_t b = a;
    for (int32_t i = a + 1; i <= end; ++i)
    {
        if (i < frames->GetCount())
        {
            b = i;
            continue;
        }
        frames->Add(managed::New<FrameSnapshot>());
        frameTexts->Add(frameTexts->GetItem(b));
        frames->GetItem(b)->CopyTo(frames->GetItem(i).Get());
    }
    // The editor jumps to the last frame, whichever frame was current before.
    frameCount = rangeEnd = currentFrame = end;
    ghostsDirty = true;
    captureOnLeave = true;
    ApplyFrame(end, false);
    StartCoroutineByName(playback::Text(FramesTexts::kPulseCoroutine).Get());
    RefreshTimelines();
}

// StopPlaybackInstead is asked first, so even an unconfirmed call can stop playback.
void FrameEditorA::ResetCurrentPose(bool confirmed)
{
    if (StopPlaybackInstead() || !confirmed || IsQuitQuestionUp())
        return;
    // 1, 2.
    ShowTableMessage(PlaybackTexts::kResetPoseKey);
    CaptureFrame(currentFrame);
    if (!editorLink)
        managed::RaiseNullReferenceException("The editor's frame-editor link is missing.");
    editorLink->NotifyPartEdited();
    // Relies on the capture above and must precede ApplyFrame, so that undo gets the pose as it
    // was before the reset.
    poseUndoCopies->Push(managed::New<FrameSnapshot>(frames->GetItem(currentFrame).Get()));
    GetFrameNavigationServices().PushStepUndo(*this, FrameStepUndo::PoseChange);
    // 3, 4.
    ApplyFrame(0, false);
    captureOnLeave = true;
    // The root is placed after entry 0 has been applied, so these values are the ones that stand.
    const Ref<VeltoEngine::Transform> root = playback::ATransform(rootHandle.Get(), "The root handle is missing.");
    root->set_eulerAngles(Vector3(0.0f, 270.0f, 0.0f));
    root->set_position(rootStartPosition);
}

// Cuts the project back to the start entry and one blank frame. The list is rebuilt before the
// counters, and the start pose and timelines are applied only once both agree.
void FrameEditorA::ResetProject(bool confirmed)
{
    if (!confirmed)
        return;
    // 1. Entry 0 kept, two fresh entries after it.
    if (ghosts)
        for (const Ref<FrameEditorAGhost>& ghost : *ghosts)
            if (ghost && ghost->figure)
                ghost->figure->SetActive(false);
    // These references keep the start entry and its text alive across the Clear calls.
    const Ref<FrameSnapshot> start = frames->GetItem(0);
    const Ref<String> startText = frameTexts->GetItem(0);
    frames->Clear();
    frameTexts->Clear();
    for (int32_t i = 0; i < 2; ++i)
    {
        frames->Add(managed::New<FrameSnapshot>());
        frameTexts->Add(playback::Text(""));
    }
    // Replaces the first blank entry, leaving two: the kept start at index 0 and an empty frame at
    // index 1, which matches the frameCount of 1 set below.
    frames->SetItem(0, start);
    frameTexts->SetItem(0, startText);
    // 2 to 4.
    GetEditorService<EditorCameraRig>().ApplyStoredView(playback::Require(serviceObject.Get(), "The frame editor has no service object."));
    frameCount = currentFrame = 1;
    rangeEnd = rangeStart = 1;
    captureOnLeave = true;
    const Ref<VeltoEngine::Transform> root = playback::ATransform(rootHandle.Get(), "The root handle is missing.");
    root->set_eulerAngles(Vector3(0.0f, 180.0f, 0.0f));
    root->set_position(rootStartPosition);
    VeltoEngine::Resources::UnloadUnusedAssets();
    // 5.
    GetFrameNavigationServices().ClearUndoHistory(*this);
    if (resetObjects)
    {
        for (int32_t i = 0; i < resetObjects->GetLength(); ++i)
        {
            const Ref<VeltoEngine::Transform> part = playback::ATransform((*resetObjects)[i].Get(), "An object start-over turns back is missing.");
            part->set_localEulerAngles(Vector3(0.0f, 180.0f, 0.0f));
            // Only the first two objects have their first child marked as dragging; an object
            // without children is just turned.
            if (i < 2 && part->get_childCount() > 0)
                GetPartDragServices().MarkDragging(part->GetChild(0)->get_gameObject().Get());
        }
    }
    GetFrameNavigationServices().ZeroOrientationHolder(*this);
    if (rootOrientation)
        rootOrientation->set_eulerAngles(Vector3(0.0f, 0.0f, 0.0f));
    // 6.
    managed::CollectGarbage();
    // Shows the start pose from entry 0 although currentFrame is 1, since frame 1 is still blank.
    ApplyFrame(0, false);
    FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
    widgets.TimelineRefreshFromEditor(frameTimeline.Get());
    widgets.TimelineSetValue(frameTimeline.Get(), 1);
    widgets.TimelineBRefreshFromEditor(frameTimelineB.Get());
    widgets.TimelineBSetValue(frameTimelineB.Get(), 1);
    // 7. The strokes cleared with the overlay enabled for the call.
    EditorSketchOverlay& sketch = GetEditorService<EditorSketchOverlay>();
    // The earlier state is remembered so that an overlay that was off goes off again, while one in
    // use stays on.
    const bool wasEnabled = sketch.IsEnabled(sketchObject.Get());
    if (!wasEnabled)
        sketch.SetEnabled(sketchObject.Get(), true);
    sketch.ClearAllStrokes(sketchObject.Get());
    if (!wasEnabled)
        sketch.SetEnabled(sketchObject.Get(), false);
}

// Captures the current pose first, so unsaved edits go along.
void FrameEditorA::HandOverFrames()
{
    CaptureFrame(currentFrame);
    const Ref<VeltoEngine::GameObject> holder = VeltoEngine::GameObject::FindWithTag(playback::Text(PlaybackTexts::kHandOverTag).Get());
    // The list can hold spare entries past the count, so the count travels in entry 0.
    frames->GetItem(0)->frameCount = frameCount;
    // A new list over the same snapshots: adding or removing entries in it leaves the editor's
    // list alone, but changes to a snapshot are seen through both.
    Ref<SnapshotList> list = managed::New<SnapshotList>();
    for (int32_t i = 0; i < frames->GetCount(); ++i)
        list->Add(frames->GetItem(i));
    GetFrameNavigationServices().HandOverFrames(playback::Require(holder.Get(), "The hand-over object is missing."), list.Get());
}

// Only creates the routine; the scene load does not proceed until the caller runs it as a
// coroutine.
Ref<managed::IEnumerator> FrameEditorA::LeaveLater()
{
    return DelayedSceneLoadRoutine();
}
} // namespace Frames
