// The first frame editor's undo entries: the user's request handed to the
// undo history on the service object, one parameterless action per step kind
// bound to the editor (its data on the editor's own stacks), and the
// entries the history runs. An entry that ends by an exception clears busy
// and undoing so that the editor stays usable.
#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"

namespace Frames
{
using managed::Ref;
using managed::String;
namespace UTexts = FrameEditorATexts;

namespace
{
void AUndoLog(const char* text)
{
    VeltoEngine::Debug::Log(String::Create(text).Get());
}

// The text and the number are joined with nothing between them, so a text that needs a space or a
// colon before the number must end with it.
void AUndoLogNumber(const char* text, int32_t number)
{
    VeltoEngine::Debug::Log(managed::Strings::Concat(String::Create(text).Get(), managed::Strings::ToString(number).Get()).Get());
}

using AEntry = void (FrameEditorA::*)();

// Maps a step kind to the editor method that reverses it. A value outside the listed kinds raises
// an argument exception, so no null method is ever bound into an action. A new kind needs its case
// here before anything pushes it.
AEntry AEntryOf(FrameStepUndo kind)
{
    switch (kind)
    {
    case FrameStepUndo::Next:
        return &FrameEditorA::UndoNext;
    case FrameStepUndo::Previous:
        return &FrameEditorA::UndoPrevious;
    case FrameStepUndo::AddFrame:
        return &FrameEditorA::UndoAddFrame;
    case FrameStepUndo::PoseChange:
        return &FrameEditorA::UndoPoseChange;
    case FrameStepUndo::DeleteFrame:
        return &FrameEditorA::UndoDeleteFrame;
    case FrameStepUndo::Jump:
        return &FrameEditorA::UndoJump;
    case FrameStepUndo::FrameCountChange:
        return &FrameEditorA::UndoFrameCountChange;
    }
    managed::RaiseArgumentException("The undo entry is not one of the editor's.");
}

// Takes the newest item of one of the editor's data stacks. A missing stack and an empty one raise
// the same "Stack empty." exception, so an entry without its data stops before it changes any
// frame by a made-up value.
template <class T> T APop(managed::Collections::Generic::Stack<T>* stack)
{
    if (stack == nullptr || stack->GetCount() == 0)
        managed::RaiseInvalidOperationException("Stack empty.");
    return stack->Pop();
}
} // namespace

void FrameNavigationServices::PushStepUndo(FrameEditorA& editor, FrameStepUndo kind)
{
    editor.PushUndoEntry(kind);
}

void FrameNavigationServices::ClearUndoHistory(FrameEditorA& editor)
{
    // An editor that never started has no history to clear.
    if (editor.serviceObject)
        GetEditorService<EditorUndoManager>().Clear(editor.serviceObject.Get());
}

void FrameNavigationServices::CloseSideObjects(FrameEditorA& editor)
{
    editor.SetSideObjects(false);
}

// The pushed action carries the method but no data. A kind that needs data must have it on its own
// stack, one item per entry and in the same order. ScrubWithPointer shows the pattern: it pushes
// pressFrame on jumpHistory, then pushes the Jump entry.
void FrameEditorA::PushUndoEntry(FrameStepUndo kind)
{
    // Before start-up found the service object there is no history.
    if (!serviceObject)
        return;
    GetEditorService<EditorUndoManager>().Push(serviceObject.Get(), managed::Action<>::Create(this, AEntryOf(kind)).Get());
}

void FrameEditorA::RequestUndo()
{
    if (StopPlaybackInstead())
        return;
    AUndoLogNumber(UTexts::kUndoBusyLog, isBusy ? 1 : 0);
    if (isBusy || isModal)
        return;
    if (!serviceObject)
        managed::RaiseNullReferenceException("The frame editor has no service object.");
    EditorUndoManager& manager = GetEditorService<EditorUndoManager>();
    // Tested before isBusy is set: with an empty history no entry would run, and so nothing would
    // clear the flag again.
    if (manager.Count(serviceObject.Get()) == 0)
    {
        ShowTableMessage(UTexts::kNothingToUndoKey);
        return;
    }
    // Set before the history is asked, because the entry clears it when it ends. Set afterwards,
    // it could stay on for good if the history ran the entry within the call.
    isBusy = true;
    manager.RequestUndo(serviceObject.Get());
}

void FrameEditorA::UndoNext()
{
    UndoFailureScope failure(isBusy, replayingUndo);
    AUndoLog(UTexts::kUndoNextLog);
    replayingUndo = true;
    StepBackward();
    isBusy = replayingUndo = false;
    if (frameTimeline)
        GetFrameDisplayWidgets().TimelineMarkChanged(frameTimeline.Get());
}

void FrameEditorA::UndoPrevious()
{
    UndoFailureScope failure(isBusy, replayingUndo);
    replayingUndo = true;
    AUndoLog(UTexts::kUndoPreviousLog);
    StepForward();
    isBusy = replayingUndo = false;
}

// Returns to the frame the jump left. After scrubbing from frame 3 to frame 7 the stack holds 3:
// the pose on screen is captured into 7, then 3 becomes current and is applied.
void FrameEditorA::UndoJump()
{
    UndoFailureScope failure(isBusy, replayingUndo);
    const int32_t frame = APop(jumpHistory.Get());
    AUndoLogNumber(UTexts::kUndoJumpLog, frame);
    // Must come before currentFrame changes and ApplyFrame poses the figure anew, or the pose on
    // screen would be lost or stored under the wrong frame.
    CaptureFrame(currentFrame);
    replayingUndo = true;
    currentFrame = frame;
    ApplyFrame(currentFrame, false);
    isBusy = false;
    ghostsDirty = true;
    replayingUndo = false;
}

// Writes the saved copy over the current snapshot, without capturing the pose on screen first,
// since that pose is what is being undone. The entry stores no frame number: it relies on later
// entries being undone first, which brings currentFrame back to the changed frame.
void FrameEditorA::UndoPoseChange()
{
    UndoFailureScope failure(isBusy, replayingUndo);
    const Ref<FrameSnapshot> copy = APop(poseUndoCopies.Get());
    AUndoLogNumber(UTexts::kUndoPoseLog, currentFrame);
    replayingUndo = true;
    copy->CopyTo(&CurrentSnapshot());
    ApplyFrame(currentFrame, false);
    if (!editorLink)
        managed::RaiseNullReferenceException("The editor's frame-editor link is missing.");
    editorLink->NotifyPartEditing();
    isBusy = replayingUndo = false;
    captureOnLeave = true;
}

// Restores an earlier frame count. The lists hold entry 0 plus frames 1 to the count, so a count
// of 5 means 6 entries. Lowered from 5 to 3, the two cut frames return to indices 4 and 5. Raised
// from 3 to 5, there are no cut frames and the trim below leaves 4 entries.
void FrameEditorA::UndoFrameCountChange()
{
    UndoFailureScope failure(isBusy, replayingUndo);
    CaptureFrame(currentFrame);
    // The three stacks are popped together, so a count change must push one item on each, with a
    // null list of frames when nothing was cut.
    const int32_t before = APop(countChanges.Get());
    const Ref<SnapshotList> cutFrames = APop(countCutFrames.Get());
    const Ref<TextList> cutTexts = APop(countCutTexts.Get());
    if (cutFrames)
    {
        // The count had been lowered: entries frameCount + 1 .. before come
        // back, appended where the list has none.
        for (int32_t i = 0; i < cutFrames->GetCount(); ++i)
        {
            const int32_t index = frameCount + 1 + i;
            // A cut frame without a text gets an empty one, so that frames and frameTexts stay the
            // same length and share their indices.
            const Ref<String> text = cutTexts && i < cutTexts->GetCount() ? cutTexts->GetItem(i) : String::Create("");
            if (index < frames->GetCount())
            {
                frames->SetItem(index, cutFrames->GetItem(i));
                frameTexts->SetItem(index, text);
            }
            else
            {
                frames->Add(cutFrames->GetItem(i));
                frameTexts->Add(text);
            }
        }
    }
    AUndoLogNumber(UTexts::kUndoCountLog, frames->GetCount());
    while (frames->GetCount() > before + 1)
    {
        frames->RemoveAt(frames->GetCount() - 1);
        frameTexts->RemoveAt(frameTexts->GetCount() - 1);
    }
    AUndoLogNumber(UTexts::kUndoCountLog, frames->GetCount());
    // The editor lands on the last frame of the restored count, not on the frame it showed before.
    // This follows the list repair because ApplyFrame below reads entry "before".
    frameCount = rangeEnd = currentFrame = before;
    ghostsDirty = true;
    captureOnLeave = true;
    ApplyFrame(before, false);
    StartNamedCoroutine(FramesTexts::kPulseCoroutine);
    RefreshTimelines();
    isBusy = replayingUndo = false;
}
} // namespace Frames
