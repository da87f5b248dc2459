#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"

// What the second frame editor's navigation and the editor link ask of code
// that is not written yet: the editor's own commands around a step (undo,
// messages, playback, popups, the editing tools, the timed coroutines after
// a step), the timeline widgets and number labels of the scene, and the
// immediate-mode button. Each is a plain interface whose base does nothing
// and answers "no"; the code that owns the job installs its answers (a test
// its double), and null puts the base back. The installer keeps the object
// alive while it is installed.
namespace Frames
{
class FrameEditorB;

// The undo actions a move between frames records.
enum class FrameUndoAction : int32_t
{
    AddFrame = 0,
    NextStep = 1,
    PreviousStep = 2,
    Jump = 3,
    CountChange = 4,
    PoseChange = 5,
    DeleteFrame = 6,
};

// The editor's own answers by default (its undo push, message, popup close,
// playback's stop and toggle, editing tools and coroutines). Tests install
// recorders.
class FrameEditorBCommands
{
public:
    virtual ~FrameEditorBCommands() = default;

    // Pushes the action onto the undo manager's stack; the data it needs is
    // already on the editor's stacks.
    virtual void RecordUndo(FrameEditorB& editor, FrameUndoAction action);
    virtual void ShowMessage(FrameEditorB& editor, managed::String* text);
    virtual void ClosePopup(FrameEditorB& editor);
    virtual void StopPlayback(FrameEditorB& editor);
    // The play button's toggle of playback.
    virtual void TogglePlayback(FrameEditorB& editor);
    virtual void SetEditingVisible(FrameEditorB& editor, bool visible);
    // The after-step coroutine (frame number on the label, the label's
    // pulse while the timelines show the number).
    virtual void StartAfterStepCoroutine(FrameEditorB& editor);
    // The coroutine that shows the frame-limit warning for a while.
    virtual void StartLimitWarningCoroutine(FrameEditorB& editor);
};

VELTO_SEAM(FrameEditorBCommands, GetFrameEditorBCommands, "(tests)")

// The scene's timeline widgets (on the editor's frameTimeline and
// frameTimelineB objects) and number labels, by the object that carries
// them; both editors call them. The base does nothing; body-part
// manipulation installs the play-range knobs' answers (FrameTimeline,
// FrameTimelineB and the labels' text meshes).
class FrameDisplayWidgets
{
public:
    virtual ~FrameDisplayWidgets() = default;

    // The first timeline: step width from the editor's frame count, the
    // changed mark, the label placed at a frame.
    virtual void TimelineRefreshFromEditor(VeltoEngine::GameObject* timeline);
    virtual void TimelineMarkChanged(VeltoEngine::GameObject* timeline);
    virtual void TimelineUpdateLabel(VeltoEngine::GameObject* timeline, int32_t frame);
    // Moves the first timeline's knob to the frame.
    virtual void TimelineSetValue(VeltoEngine::GameObject* timeline, int32_t frame);
    // The second timeline: step width, counter, label, knob.
    virtual void TimelineBRefreshFromEditor(VeltoEngine::GameObject* timeline);
    virtual void TimelineBShowCounter(VeltoEngine::GameObject* timeline);
    virtual void TimelineBUpdateLabel(VeltoEngine::GameObject* timeline);
    virtual void TimelineBSetValue(VeltoEngine::GameObject* timeline, int32_t frame);
    // The two timelines' flags and bounds back to a one-frame animation
    // (the project reset).
    virtual void TimelineResetFlags(VeltoEngine::GameObject* timeline);
    virtual void TimelineBResetFlags(VeltoEngine::GameObject* timeline);
    // The texts of the two timelines' labels; empty in the base.
    virtual managed::Ref<managed::String> TimelineLabelText(VeltoEngine::GameObject* timeline);
    virtual managed::Ref<managed::String> TimelineBLabelText(VeltoEngine::GameObject* timeline);
    // Writes the number into the counter label the object carries.
    virtual void SetCounterNumber(VeltoEngine::GameObject* label, int32_t number);
};

VELTO_SEAM(FrameDisplayWidgets, GetFrameDisplayWidgets, "")

// The immediate-mode GUI's button: drawn in the rectangle with the caption,
// true when it was clicked. The base draws nothing and reports no click.
class ImmediateButtons
{
public:
    virtual ~ImmediateButtons() = default;
    virtual bool Button(VeltoEngine::Rect position, managed::String* caption);
};

VELTO_SEAM(ImmediateButtons, GetImmediateButtons, "")
} // namespace Frames
