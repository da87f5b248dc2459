/*
 * Moves the editor between frames: single steps, timeline jumps, drag-scrubbing and a new frame
 * count typed into the field. Every move follows the same path: the frame being left is stored if
 * ShouldStoreLeftFrame says so, currentFrame changes, and ApplyFrame poses the figure from the
 * record reached. That order matters, because the figure holds the only copy of an unsaved pose
 * until the store. Most moves also leave an undo entry, which is skipped while undoing is set so
 * that running an undo does not record another. The last part refreshes the timelines and poses
 * the ghost figures from neighbouring records.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Screen.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;
namespace EditorTexts = FrameEditorTexts;

namespace
{
Ref<Transform> NavigationTransformOf(GameObject* gameObject)
{
    return managed::Cast<Transform>(gameObject->get_transform().Get());
}

// Returns a borrowed pointer; the array's own reference keeps the object alive.
GameObject* NavigationElement(const Ref<GameObjectArray>& array, int32_t index)
{
    return (*array)[index].Get();
}

// Clears the editor's busy flag however the command ends: a failed step
// must not leave every later command refused.
class StepBusyScope
{
public:
    // Sets the flag without looking at its old value, and the destructor clears it rather than
    // restoring it. It may therefore be entered only once the command guard has found busy false.
    explicit StepBusyScope(bool& busy) : m_Busy(busy) { m_Busy = true; }
    ~StepBusyScope() { m_Busy = false; }
    StepBusyScope(const StepBusyScope&) = delete;
    StepBusyScope& operator=(const StepBusyScope&) = delete;

private:
    bool& m_Busy;
};

// Accepts ASCII digits only; digits of other scripts end the number and lead to a format failure.
bool IsDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

bool IsBlank(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// A decimal integer with optional surrounding blanks and an optional sign:
// System.FormatException for anything else, System.OverflowException
// outside the 32-bit range.
int32_t ParseFrameCount(const String* text)
{
    // A null text is reported apart from an empty one, which has no digits and raises the format
    // failure below.
    if (text == nullptr)
        managed::RaiseArgumentNullException("s");
    const int32_t length = text->GetLength();
    const char16_t* units = text->GetChars();
    int32_t i = 0;
    while (i < length && IsBlank(units[i]))
        ++i;
    bool negative = false;
    if (i < length && (units[i] == u'-' || units[i] == u'+'))
        negative = units[i++] == u'-';
    const int32_t digitsStart = i;
    int64_t value = 0;
    while (i < length && IsDigit(units[i]))
    {
        value = value * 10 + (units[i++] - u'0');
        // The bound is one above the largest int32 so that the digits of -2147483648 get through;
        // the sign is applied later. Checking after each digit also keeps the 64-bit value from
        // overflowing on long input.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            managed::RaiseOverflowException();
    }
    const bool noDigits = i == digitsStart;
    while (i < length && IsBlank(units[i]))
        ++i;
    // Blanks may surround the number but not split it: for "12 3" the scan stops at index 3 of 4
    // and the text is refused, as is a lone sign.
    if (noDigits || i != length)
        managed::Raise<managed::FormatException>("Input string was not in a correct format.");
    if (negative)
        value = -value;
    // Catches the one value the loop lets through wrongly signed: 2147483648 without a minus.
    if (value > std::numeric_limits<int32_t>::max())
        managed::RaiseOverflowException();
    return static_cast<int32_t>(value);
}

Ref<String> NumberText(int32_t value)
{
    return managed::Strings::ToString(value);
}
} // namespace

// Gives code outside this anonymous namespace the same parsing rules and failures as the
// frame-count field.
int32_t ParseEntryInteger(const String* text)
{
    return ParseFrameCount(text);
}

// Never returns null: an unloaded table, an absent key and a null entry all give the empty string,
// so callers can pass the result straight on to messages and concatenation.
Ref<String> FrameEditorB::TableText(const char* key)
{
    Ref<String> value;
    if (textTable && textTable->TryGetValue(String::Create(key), value) && value)
        return value;
    return String::Create("");
}

// The last frame is stored on every leave, even when marked edited and unchanged. A frame before
// it is skipped only if it is marked edited and poseDirty is clear.
bool FrameEditorB::ShouldStoreLeftFrame()
{
    return poseDirty || currentFrame == frameCount || !frames->GetItem(currentFrame)->edited;
}

void FrameEditorB::LeaveCurrentFrame()
{
    // Read before the store, which overwrites the record with the figure's current pose;
    // afterwards the earlier position would be gone.
    savedPartPosition = (*frames->GetItem(currentFrame)->partPositions)[2];
    if (ShouldStoreLeftFrame())
        StoreFrame(currentFrame);
    updatedSinceStep = false;
}

// Moves one frame on, or adds a frame when already on the last one. Index 0 is the start pose, so
// frameCount 3 needs four records, and a fifth must exist before stepping to frame 4.
void FrameEditorB::StepForward()
{
    FrameEditorBCommands& commands = GetFrameEditorBCommands();
    bool spareExisted = true;
    if (frameCount + 1 >= frames->GetCount() && currentFrame == frameCount)
    {
        // The spare record has to be in the list before LeaveCurrentFrame: storing the last frame
        // also hands its pose to the unedited records after it, which is how the new frame gets
        // its starting pose. The line list grows with it to keep both indexes matched.
        frames->Add(managed::New<FrameSnapshot>());
        frameLines->Add(String::Create(""));
        spareExisted = false;
    }

    LeaveCurrentFrame();

    const int32_t current = currentFrame;
    const int32_t count = frameCount;
    bool arrivingAtLast = count == current + 1;
    if (current == count)
    {
        // At the limit nothing is added and no undo is recorded; the warning starts only if it is
        // not already showing.
        if (current == maxFrames)
        {
            if (!limitWarning || !limitWarning->get_activeSelf())
                commands.StartLimitWarningCoroutine(*this);
        }
        else
        {
            if (!undoing)
            {
                nextFrameUndoStack->Push(current + 1);
                commands.RecordUndo(*this, FrameUndoAction::AddFrame);
            }
            frameCount = current + 1;
            poseDirty = true;
            timelinesShown = true;
            // A spare that was already in the list may hold a pose of its own, so it must be
            // applied. A record added above already matches the figure and needs no ApplyFrame.
            if (spareExisted)
                arrivingAtLast = true;
        }
    }
    else if (!undoing)
    {
        commands.RecordUndo(*this, FrameUndoAction::NextStep);
    }

    // False only on the last frame at the limit: with maxFrames 999, frame 998 still moves to 999,
    // while 999 stays put.
    if (frameCount != maxFrames || currentFrame < frameCount)
        ++currentFrame;

    StartLabelPulse();
    poseDirty = false;
    if (arrivingAtLast || currentFrame < frameCount)
        ApplyFrame(currentFrame);
    ghostsDirty = true;
    commands.SetEditingVisible(*this, true);
}

void FrameEditorB::StepBack()
{
    StartLabelPulse();
    LeaveCurrentFrame();
    // Scrubbing records no undo per step, since UpdateScrubbing records one jump for the whole
    // drag.
    if (currentFrame != 1 && !undoing && !scrubbing)
        GetFrameEditorBCommands().RecordUndo(*this, FrameUndoAction::PreviousStep);
    if (!scrubbing)
    {
        if (currentFrame == 1)
            return;
        // Outside scrubbing the lower bound is frame 1, because frame 0 is the start pose. During
        // a scrub it is scrubFirst, where the frame is applied again without moving.
        --currentFrame;
    }
    else if (currentFrame != scrubFirst)
    {
        --currentFrame;
    }
    poseDirty = false;
    ApplyFrame(currentFrame);
    ghostsDirty = true;
}

bool FrameEditorB::StopsAtCommandGuard()
{
    // The common guard must come first because it acts as well as tests: a playback from
    // BeginPlayback holds busy, so testing busy first would keep these commands from stopping it.
    return StopsAtCommonGuard() || busy || modalOpen;
}

void FrameEditorB::GoToNextFrame()
{
    if (StopsAtCommandGuard())
        return;
    FrameEditorBCommands& commands = GetFrameEditorBCommands();
    // Taken after the guard, which would otherwise refuse this very command.
    StepBusyScope scope(busy);

    if (currentFrame < frameCount)
    {
        commands.ShowMessage(*this, TableText(FramesTexts::kNextFrameKey).Get());
    }
    else if (currentFrame == frameCount && currentFrame < maxFrames)
    {
        const Ref<String> text =
            managed::Strings::Concat(TableText(FramesTexts::kNewFrameKey).Get(), String::Create(FramesTexts::kNewFrameSeparator).Get(),
                                     NumberText(currentFrame + 1).Get());
        commands.ShowMessage(*this, text.Get());
    }
    if (currentFrame % 5 == 0)
        VeltoEngine::Resources::UnloadUnusedAssets();
    // Raised before the step, so handlers still see the frame being left as currentFrame.
    RaiseFrameChanged();
    StepForward();
}

void FrameEditorB::GoToPreviousFrame()
{
    if (StopsAtCommandGuard())
        return;
    FrameEditorBCommands& commands = GetFrameEditorBCommands();
    StepBusyScope scope(busy);

    if (currentFrame != 1)
    {
        commands.ShowMessage(*this, TableText(FramesTexts::kPreviousFrameKey).Get());
        if (currentFrame % 5 == 0)
            VeltoEngine::Resources::UnloadUnusedAssets();
    }
    StartLabelPulse();
    // Recorded while currentFrame still names the frame being left. On frame 1 the command records
    // nothing and does not move, but LeaveCurrentFrame below still runs.
    if (currentFrame != 1 && !undoing)
        commands.RecordUndo(*this, FrameUndoAction::PreviousStep);
    LeaveCurrentFrame();
    if (currentFrame != 1)
    {
        --currentFrame;
        poseDirty = false;
        ApplyFrame(currentFrame);
        ghostsDirty = true;
    }
}

// Moves straight to a frame without recording undo; UpdateScrubbing uses it for forward steps. The
// index is used as given, so the caller keeps it within the frame list.
void FrameEditorB::OnTimelineMoved(int32_t frame)
{
    if (playing)
        return;
    if (ShouldStoreLeftFrame())
        StoreFrame(currentFrame);
    // When updatedSinceStep is clear, position part 2 goes back to its saved position, in both the
    // figure and the record, undoing what the store above may have written there. The last frame
    // is exempt.
    if (!updatedSinceStep && currentFrame != frameCount)
    {
        NavigationTransformOf(NavigationElement(positionParts, 2))->set_position(savedPartPosition);
        (*frames->GetItem(currentFrame)->partPositions)[2] = savedPartPosition;
    }
    updatedSinceStep = false;
    poseDirty = false;
    currentFrame = frame;
    ApplyFrame(frame);
    ghostsDirty = true;
}

void FrameEditorB::JumpToFrame(int32_t frame)
{
    // During playback the request only stops it; the jump itself is dropped.
    if (playing)
    {
        GetFrameEditorBCommands().StopPlayback(*this);
        return;
    }
    if (currentFrame != 1 && !undoing)
        GetFrameEditorBCommands().RecordUndo(*this, FrameUndoAction::PreviousStep);
    savedPartPosition = (*frames->GetItem(currentFrame)->partPositions)[2];
    if (ShouldStoreLeftFrame())
        StoreFrame(currentFrame);
    if (!updatedSinceStep && currentFrame != frameCount)
    {
        NavigationTransformOf(NavigationElement(positionParts, 2))->set_position(savedPartPosition);
        (*frames->GetItem(currentFrame)->partPositions)[2] = savedPartPosition;
    }
    updatedSinceStep = false;
    // Unlike the steps, a jump arrives with poseDirty set, so the frame reached is stored again
    // when it is left.
    poseDirty = true;
    currentFrame = frame;
    ApplyFrame(frame);
    ghostsDirty = true;
}

void FrameEditorB::UpdateScrubbing()
{
    using VeltoEngine::Input;
    if (!scrubbing)
        return;
    if (Input::GetMouseButtonDown(0))
    {
        scrubStart = Input::get_mousePosition();
        scrubStartFrame = currentFrame;
    }
    if (Input::GetMouseButton(0) && !playing && (frameCount > 1 || scrubLast >= 1))
    {
        const Vector3 pointer = Input::get_mousePosition();
        const int32_t width = VeltoEngine::Screen::get_width();
        const int32_t moved = static_cast<int32_t>(std::trunc(pointer.x - scrubStart.x));
        // The drag as a percentage of the screen width, truncated towards zero: 30 pixels on a
        // 1000-pixel screen give 3, and 9 pixels either way give 0. The product is 64-bit to avoid
        // overflow, and a zero width counts as no movement.
        const int32_t percent = width == 0 ? 0 : static_cast<int32_t>(int64_t(moved) * 100 / width);
        // Forward moves one frame per call however large the percentage. At 0 neither branch runs
        // and scrubStart is kept, so slow movement adds up over several calls until it reaches one
        // percent.
        if (percent >= 1)
        {
            if (currentFrame + 1 <= scrubLast)
                OnTimelineMoved(currentFrame + 1);
            scrubStart = pointer;
        }
        else if (percent < 0)
        {
            // Backward speeds up with distance: -1 gives one step, -2 or -3 two, -4 or less three.
            // StepBack itself holds at scrubFirst, so the extra steps cannot pass it.
            if (currentFrame > scrubFirst)
            {
                StepBack();
                if (percent <= -2)
                    StepBack();
                if (percent <= -4)
                    StepBack();
            }
            scrubStart = pointer;
        }
    }
    else
    {
        // Without an active drag the start follows the pointer, so the next drag begins from zero
        // movement.
        scrubStart = Input::get_mousePosition();
    }
    if (Input::GetMouseButtonUp(0))
    {
        // One undo entry covers the whole drag: scrubbing from frame 4 to 9 pushes 4. Returning to
        // the starting frame records nothing.
        if (currentFrame != scrubStartFrame && !playing)
        {
            jumpUndoStack->Push(scrubStartFrame);
            GetFrameEditorBCommands().RecordUndo(*this, FrameUndoAction::Jump);
        }
        scrubbing = false;
    }
}

// Applies the typed count. Text that does not parse raises before anything has changed.
void FrameEditorB::SetFrameCountFromField()
{
    FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
    int32_t count = ParseFrameCount(frameCountField->get_text().Get());
    const int32_t oldCount = frameCount;
    const Ref<String> labels = managed::Strings::Concat(widgets.TimelineLabelText(frameTimeline.Get()).Get(), String::Create(" ").Get(),
                                                        widgets.TimelineBLabelText(frameTimelineB.Get()).Get());
    const Ref<String> record = managed::Strings::Concat(
        managed::Strings::Concat(String::Create(EditorTexts::kCountLogPrefix).Get(), NumberText(oldCount).Get(),
                                 String::Create(EditorTexts::kCountLogFrame).Get())
            .Get(),
        managed::Strings::Concat(NumberText(currentFrame).Get(), String::Create(EditorTexts::kCountLogLabels).Get(), labels.Get()).Get());
    VeltoEngine::Debug::Log(record.Get());

    const int32_t limit = get_MaxFrames();
    if (count > limit)
    {
        // The corrected number is written back to the field because ResizeToFieldCount parses the
        // field again instead of taking the count. With a limit of 999, typing 1200 leaves 999 in
        // both places.
        frameCountField->set_text(NumberText(limit).Get());
        count = limit;
        if (!limitWarning || !limitWarning->get_activeSelf())
            GetFrameEditorBCommands().StartLimitWarningCoroutine(*this);
    }
    if (count <= 0)
    {
        frameCountField->set_text(String::Create("1").Get());
        count = 1;
    }
    if (count == frameCount)
        return;

    RaiseFrameChanged();
    ResizeToFieldCount();

    countUndoStack->Push(oldCount);
    GetFrameEditorBCommands().RecordUndo(*this, FrameUndoAction::CountChange);
    // Going from 10 frames to 7 saves records 8, 9 and 10. They can still be read after the
    // resize, which lowers frameCount but leaves the list's length alone. Growing pushes empty
    // arrays, so these two stacks keep one entry for each entry on countUndoStack pushed here.
    const int32_t removed = count < oldCount ? oldCount - count : 0;
    Ref<SnapshotArray> removedFrames = managed::NewArray<Ref<FrameSnapshot>>(removed);
    Ref<LineArray> removedLines = managed::NewArray<Ref<String>>(removed);
    for (int32_t i = 0; i < removed; ++i)
    {
        (*removedFrames)[i] = managed::New<FrameSnapshot>(frames->GetItem(count + 1 + i).Get());
        (*removedLines)[i] = frameLines->GetItem(count + 1 + i);
    }
    removedFramesStack->Push(removedFrames);
    removedLinesStack->Push(removedLines);
}

// Expects the field to hold a count already brought into range. The current frame is stored first,
// since the editor ends up on the new last frame.
void FrameEditorB::ResizeToFieldCount()
{
    StoreFrame(currentFrame);
    const int32_t end = ParseFrameCount(frameCountField->get_text().Get());
    int32_t source = scrubLast;
    for (int32_t i = scrubLast + 1; i <= end; ++i)
    {
        // Records left from an earlier, larger count are reused as they are. With scrubLast 3,
        // records up to index 5 and a new count of 7, frames 4 and 5 come back and 6 and 7 become
        // copies of 5. When shrinking, the loop does not run.
        if (i < frames->GetCount())
        {
            source = i;
            continue;
        }
        frames->Add(managed::New<FrameSnapshot>());
        frameLines->Add(frameLines->GetItem(source));
        frames->GetItem(source)->CopyTo(frames->GetItem(i).Get());
    }
    frameCount = end;
    scrubLast = end;
    currentFrame = end;
    ghostsDirty = true;
    poseDirty = true;
    ApplyFrame(end);
    StartLabelPulse();
    RefreshTimelines();
}

// Expects currentFrame and frameCount to be final, because the labels are drawn from them;
// ResizeToFieldCount sets both before calling.
void FrameEditorB::RefreshTimelines()
{
    FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
    widgets.TimelineBShowCounter(frameTimelineB.Get());
    widgets.TimelineMarkChanged(frameTimeline.Get());
    widgets.TimelineRefreshFromEditor(frameTimeline.Get());
    widgets.TimelineUpdateLabel(frameTimeline.Get(), currentFrame);
    widgets.TimelineBRefreshFromEditor(frameTimelineB.Get());
    widgets.TimelineBUpdateLabel(frameTimelineB.Get());
    widgets.TimelineMarkChanged(frameTimeline.Get());
    pendingImport = true;
}

void FrameEditorB::RefreshOnionSkin()
{
    // All four figures are hidden first, so none keeps showing an old neighbour after ghosts are
    // turned off or an end of the animation is reached.
    ghostFigureA->SetActive(false);
    ghostFigureB->SetActive(false);
    ghostFigureC->SetActive(false);
    ghostFigureD->SetActive(false);
    FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
    if (ghostsEnabled)
    {
        // The start pose in record 0 is never shown as a neighbour. On frame 3 of 5, figure A
        // shows frame 2 and figure C frame 4; on frame 1 only C appears.
        if (currentFrame - 1 > 0)
        {
            widgets.SetCounterNumber(ghostLabelBefore.Get(), currentFrame - 1);
            PoseOnionFigure(currentFrame - 1, 0);
        }
        if (frameCount - currentFrame > 0)
        {
            widgets.SetCounterNumber(ghostLabelAfter.Get(), currentFrame + 1);
            PoseOnionFigure(currentFrame + 1, 2);
        }
    }
    if (timelinesShown)
    {
        widgets.TimelineRefreshFromEditor(frameTimeline.Get());
        widgets.TimelineUpdateLabel(frameTimeline.Get(), currentFrame);
        widgets.TimelineBRefreshFromEditor(frameTimelineB.Get());
    }
}

void FrameEditorB::PoseOnionFigure(int32_t index, int32_t which)
{
    GameObject* figures[] = {ghostFigureA.Get(), ghostFigureB.Get(), ghostFigureC.Get(), ghostFigureD.Get()};
    TransformArray* ghostBones[] = {ghostBonesA.Get(), ghostBonesB.Get(), ghostBonesC.Get(), ghostBonesD.Get()};
    // Any value outside 0 to 2 selects figure D.
    const int32_t slot = which >= 0 && which <= 2 ? which : 3;
    if (figures[slot] == nullptr)
        managed::RaiseNullReferenceException("The onion-skin figure is missing.");
    figures[slot]->SetActive(true);
    const Ref<FrameSnapshot> record = frames->GetItem(index);
    // The editor's own bone list sets the count, so the ghost's bone array and the record's arrays
    // must be at least that long and in the same bone order.
    const int32_t boneCount = bones->GetLength();
    for (int32_t k = 0; k < boneCount; ++k)
    {
        Transform* ghost = (*ghostBones[slot])[k].Get();
        ghost->set_position((*record->bonePositions)[k]);
        ghost->set_rotation((*record->boneRotations)[k]);
    }
}

void FrameEditorB::PoseOnionFigureBLogged(int32_t index)
{
    if (!ghostFigureB)
        managed::RaiseNullReferenceException("The onion-skin figure is missing.");
    ghostFigureB->SetActive(true);
    const Ref<FrameSnapshot> record = frames->GetItem(index);
    const int32_t boneCount = bones->GetLength();
    for (int32_t k = 0; k < boneCount; ++k)
    {
        Transform* ghost = (*ghostBonesB)[k].Get();
        Transform* bone = (*bones)[k].Get();
        // Built before the ghost bone moves, so the log shows its previous position beside the
        // figure's bone.
        const Ref<String> text = managed::Strings::Concat(
            managed::Strings::Concat(ghost->get_position().ToString().Get(), String::Create(" ").Get(), bone->ToString().Get()).Get(),
            bone->get_position().ToString().Get());
        VeltoEngine::Debug::Log(text.Get());
        ghost->set_position((*record->bonePositions)[k]);
        ghost->set_rotation((*record->boneRotations)[k]);
    }
}

void FrameEditorB::ColourFrameLabel()
{
    // Red marks a frame flagged as edited, white any other.
    const VeltoEngine::Color colour =
        IsCurrentFrameEdited() ? VeltoEngine::Color(1.0f, 0.0f, 0.0f, 1.0f) : VeltoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    frameLabelText->set_color(colour);
}

void FrameEditorB::StartLabelPulse()
{
    GetFrameEditorBCommands().StartAfterStepCoroutine(*this);
}
} // namespace Frames
