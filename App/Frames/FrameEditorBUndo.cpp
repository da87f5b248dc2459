// The second frame editor's undo: the user's request handed to the undo
// history on the service object, the actions the history runs (each bound to
// the editor, its data on the editor's own stacks) and the pose reset that
// records one. An action clears busy and undoing however it ends; the ones
// that start a coroutine leave them to the coroutine unless the start fails.
#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorB.h"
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
namespace UndoTexts = FrameEditorBTexts;

namespace
{
// Clears both flags when the action ends, normally or not.
class UndoEndScope
{
public:
    // Construction only binds the two flags; nothing is written until the destructor runs. An
    // action therefore still sets undoing itself, while busy was already set by RequestUndo.
    UndoEndScope(bool& busy, bool& undoing) : m_Busy(busy), m_Undoing(undoing) {}
    ~UndoEndScope() { m_Busy = m_Undoing = false; }
    UndoEndScope(const UndoEndScope&) = delete;
    UndoEndScope& operator=(const UndoEndScope&) = delete;

private:
    bool& m_Busy;
    bool& m_Undoing;
};

void UndoLog(const char* text)
{
    VeltoEngine::Debug::Log(String::Create(text).Get());
}

void UndoLogNumber(const char* text, int32_t number)
{
    VeltoEngine::Debug::Log(managed::Strings::Concat(String::Create(text).Get(), managed::Strings::ToString(number).Get()).Get());
}

using ActionMember = void (FrameEditorB::*)();

// The switch has no default, so a value outside the listed actions falls through to the raise
// instead of giving a null member pointer to bind.
ActionMember UndoActionOf(FrameUndoAction action)
{
    switch (action)
    {
    case FrameUndoAction::AddFrame:
        return &FrameEditorB::UndoAddFrame;
    case FrameUndoAction::NextStep:
        return &FrameEditorB::UndoNextStep;
    case FrameUndoAction::PreviousStep:
        return &FrameEditorB::UndoPreviousStep;
    case FrameUndoAction::Jump:
        return &FrameEditorB::UndoJump;
    case FrameUndoAction::CountChange:
        return &FrameEditorB::UndoCountChange;
    case FrameUndoAction::PoseChange:
        return &FrameEditorB::UndoPoseChange;
    case FrameUndoAction::DeleteFrame:
        return &FrameEditorB::UndoDeleteFrame;
    }
    managed::RaiseArgumentException("The undo action is not one of the editor's.");
}

Ref<FrameEditorLink> UndoEditorLinkOf(FrameEditorB& editor)
{
    Ref<FrameEditorLink> link = editor.get_gameObject()->GetComponent<FrameEditorLink>();
    if (!link)
        managed::RaiseNullReferenceException("The frame editor's object has no frame editor link.");
    return link;
}
} // namespace

VeltoEngine::GameObject* FrameEditorB::ServiceGameObject()
{
    if (!serviceObject)
        managed::RaiseNullReferenceException("The frame editor has no service object.");
    // The component's object lives as long as the component.
    return serviceObject->get_gameObject().Get();
}

// Only the member to call goes into the history, bound to this editor. The frame number, pose or
// count it needs must be on the matching editor stack as well, one item for each entry, because
// the action pops it when it runs.
void FrameEditorB::PushUndoAction(FrameUndoAction action)
{
    GetEditorService<EditorUndoManager>().Push(ServiceGameObject(), managed::Action<>::Create(this, UndoActionOf(action)).Get());
}

// An open popup or a running playback takes the request for itself: it is closed or stopped and
// the history stays untouched. While the editor is busy or a modal is open the request is dropped,
// not queued.
void FrameEditorB::RequestUndo()
{
    if (popupOpen)
    {
        GetFrameEditorBCommands().ClosePopup(*this);
        return;
    }
    if (playing)
    {
        GetFrameEditorBCommands().StopPlayback(*this);
        return;
    }
    if (busy || modalOpen)
        return;
    EditorUndoManager& manager = GetEditorService<EditorUndoManager>();
    VeltoEngine::GameObject* service = ServiceGameObject();
    // A disabled history (sketch mode) runs nothing: a request then would
    // leave busy set for good.
    if (!manager.IsEnabled(service))
        return;
    // The empty history is answered before busy is set, since no action would run to clear it.
    if (manager.Count(service) == 0)
    {
        ShowTableMessage(UndoTexts::kNothingToUndoKey);
        return;
    }
    // Set before the call, because the action's own end is what clears it. If the action ran
    // inside the call, setting busy afterwards would leave it set.
    busy = true;
    manager.RequestUndo(service);
}

void FrameEditorB::UndoNextStep()
{
    UndoEndScope end(busy, undoing);
    undoing = true;
    UndoLog(UndoTexts::kUndoNextLog);
    StepBack();
    GetFrameDisplayWidgets().TimelineMarkChanged(frameTimeline.Get());
}

void FrameEditorB::UndoPreviousStep()
{
    UndoEndScope end(busy, undoing);
    undoing = true;
    UndoLog(UndoTexts::kUndoPreviousLog);
    StepForward();
}

// Goes back to the frame the jump left. With 3 on the stack and frame 7 showing, 7 is stored, 3 is
// popped, made current and applied.
void FrameEditorB::UndoJump()
{
    UndoEndScope end(busy, undoing);
    // Peek leaves the number in place for the Pop below.
    UndoLogNumber(UndoTexts::kUndoJumpLog, jumpUndoStack->Peek());
    // Must come before currentFrame changes, so that the pose on the figure goes into the frame
    // being left.
    StoreFrame(currentFrame);
    undoing = true;
    currentFrame = jumpUndoStack->Pop();
    ApplyFrame(currentFrame);
    ghostsDirty = true;
}

// Undoes an insertion by deleting the frame whose number was recorded. The undoing flag has to
// outlive this method: DeleteFrame reads it after its yields to choose the undo path and then
// clears it.
void FrameEditorB::UndoAddFrame()
{
    UndoFailureScope failure(busy, undoing);
    UndoLog(UndoTexts::kUndoAddLog);
    undoing = true;
    StartDeleteFrame(nextFrameUndoStack->Pop());
}

// The stack holds the deleted frame's number less one, as InsertFrame puts its frame after the
// index it is given. Deleting frame 4 pushed 3, and inserting after 3 restores frame 4.
void FrameEditorB::UndoDeleteFrame()
{
    UndoFailureScope failure(busy, undoing);
    UndoLogNumber(UndoTexts::kUndoDeleteLog, previousFrameUndoStack->Peek());
    undoing = true;
    StartInsertFrame(previousFrameUndoStack->Pop());
}

void FrameEditorB::UndoPoseChange()
{
    UndoEndScope end(busy, undoing);
    UndoLogNumber(UndoTexts::kUndoPoseLog, currentFrame);
    undoing = true;
    const Ref<FrameSnapshot> before = poseUndoStack->Pop();
    // The popped pose has no frame number with it, so it goes into whichever frame is current.
    // This relies on later steps having been undone first.
    before->CopyPoseTo(frames->GetItem(currentFrame).Get());
    ApplyFrame(currentFrame);
    UndoEditorLinkOf(*this)->NotifyPartEditing();
    poseDirty = true;
}

// Restores an earlier frame count: puts back removed frames if there were any, cuts both lists to
// length and lands on the last frame.
void FrameEditorB::UndoCountChange()
{
    UndoEndScope end(busy, undoing);
    StoreFrame(currentFrame);
    const int32_t count = countUndoStack->Pop();
    UndoLogNumber(UndoTexts::kUndoCountLog, count);
    // Both arrays are popped even when they turn out empty or null, which keeps these stacks level
    // with countUndoStack.
    const Ref<managed::ArrayBase> removedFrames = removedFramesStack->Pop();
    const Ref<managed::ArrayBase> removedLines = removedLinesStack->Pop();
    const Ref<SnapshotArray> records = managed::As<SnapshotArray>(removedFrames.Get());
    const Ref<LineArray> lines = managed::As<LineArray>(removedLines.Get());
    if (records && records->GetLength() > 0)
    {
        const int32_t present = frameCount;
        // Overwrites entries that must already be in the lists; it adds none. With 3 frames
        // present and a count of 5, items 0 and 1 go to entries 4 and 5, and the loop stops at i =
        // 2.
        for (int32_t i = 0; present + i + 1 <= count; ++i)
        {
            (*records)[i]->CopyTo(frames->GetItem(present + i + 1).Get());
            frameLines->SetItem(present + i + 1, (*lines)[i]);
        }
    }
    const int32_t before = frames->GetCount();
    // Entry 0 comes before the numbered frames, so a count of 3 keeps four entries, 0 to 3. Each
    // pass removes one entry from both lists to keep their indices matched.
    while (frames->GetCount() > count + 1)
    {
        frames->RemoveAt(frames->GetCount() - 1);
        frameLines->RemoveAt(frameLines->GetCount() - 1);
    }
    VeltoEngine::Debug::Log(managed::Strings::Concat(
                                managed::Strings::Concat(String::Create(UndoTexts::kUndoCountRecordsLog).Get(), managed::Strings::ToString(before).Get(),
                                                         String::Create(" ").Get())
                                    .Get(),
                                managed::Strings::ToString(frames->GetCount()).Get())
                                .Get());
    // Set before ApplyFrame and the timeline refresh, so both run with the restored count and
    // position.
    frameCount = scrubLast = currentFrame = count;
    ghostsDirty = true;
    poseDirty = true;
    ApplyFrame(count);
    StartLabelPulse();
    RefreshTimelines();
}

void FrameEditorB::ResetCurrentPose(bool confirmed)
{
    if (playing)
    {
        GetFrameEditorBCommands().StopPlayback(*this);
        return;
    }
    if (!confirmed || (escapePanel && escapePanel->get_activeSelf()))
        return;
    ShowTableMessage(UndoTexts::kResetPoseKey);
    // The pose on the figure is stored first, so the copy taken for undo holds the latest edits.
    // That copy is pushed before the entry is recorded, so the entry has its data from the start.
    StoreFrame(currentFrame);
    UndoEditorLinkOf(*this)->NotifyPartEdited();
    Ref<FrameSnapshot> copy = managed::New<FrameSnapshot>();
    frames->GetItem(currentFrame)->CopyPoseTo(copy.Get());
    poseUndoStack->Push(copy);
    GetFrameEditorBCommands().RecordUndo(*this, FrameUndoAction::PoseChange);
    // Entry 0 supplies the reset pose. currentFrame does not change, so the figure shows that pose
    // while the editor stays on the same frame.
    ApplyFrame(0);
    poseDirty = true;
    if (!follower)
        managed::RaiseNullReferenceException("The follower is missing.");
    const Ref<VeltoEngine::Transform> followerTransform = managed::Cast<VeltoEngine::Transform>(follower->get_transform().Get());
    // The follower is turned 180 degrees about the y axis and then put back at markerStart.
    followerTransform->set_rotation(VeltoEngine::Quaternion::Euler(VeltoEngine::Vector3(0.0f, 180.0f, 0.0f)));
    followerTransform->set_position(markerStart);
}
} // namespace Frames
