#pragma once

#include <cstdint>

namespace Frames
{
class FrameEditorA;

// The kinds of undo entry a step of the frame list leaves behind.
enum class FrameStepUndo : int32_t
{
    // A step forward onto a frame that existed.
    Next = 0,
    // A step back.
    Previous = 1,
    // A step forward that appended a frame (its number is on the editor's
    // added-frames stack).
    AddFrame = 2,
};

// What the frame list's navigation asks of the editor's other work: putting
// the figure's pose into a frame and back, the part handles, ending playback
// and the undo entries its steps leave. Each answer does nothing until the
// work that owns it installs its own (InstallFrameEditorHooks); the
// navigation's bookkeeping is the same either way.
class FrameEditorHooks
{
public:
    virtual ~FrameEditorHooks() = default;

    // The figure's pose into frame `frame` of the editor's list.
    virtual void CaptureFrame(FrameEditorA&, int32_t) {}
    // Frame `frame` of the list onto the figure.
    virtual void ApplyFrame(FrameEditorA&, int32_t, bool) {}
    virtual void SetHandlesVisible(FrameEditorA&, bool) {}
    // Ends a running playback; the editor's flags are the playback's to
    // clear.
    virtual void StopPlayback(FrameEditorA&) {}
    // One undo entry for the step just made, onto the scene's undo history.
    virtual void PushStepUndo(FrameEditorA&, FrameStepUndo) {}
};

// The hooks every editor uses from now on; null puts back the ones that do
// nothing. The caller keeps the object alive while it is installed.
void InstallFrameEditorHooks(FrameEditorHooks* hooks);
FrameEditorHooks& GetFrameEditorHooks();
} // namespace Frames
