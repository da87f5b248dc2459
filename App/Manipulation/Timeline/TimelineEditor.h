#pragma once

#include <cstdint>

#include "ScriptingApi/Core/EngineClasses.h"

// The frame editor as the play-range knobs use it: one small interface per
// editor, every call on the editor component of `editorObject` (the object
// the knob found by the editor tag). The defaults answer through the scene's
// FrameEditorA and FrameEditorB; a missing object or editor is the managed
// null-reference failure. A test installs its double.
//
// How the knobs' flags map onto the two editors' fields:
//
// | role                         | FrameEditorA        | FrameEditorB     |
// |------------------------------|---------------------|------------------|
// | current frame, frame count   | currentFrame, frameCount | currentFrame, frameCount |
// | playing                      | isPlaying           | playing          |
// | panel open (a popup is up)   | touchOpened         | popupOpen        |
// | undo recording suppressed    | replayingUndo       | undoing          |
// | refresh pending              | ghostsDirty         | ghostsDirty      |
// | undo in progress             | isBusy              | busy             |
// | play-range start, end        | rangeStart, rangeEnd | scrubFirst, scrubLast |
// | play-range changed           | (none: playback reads the range at every step) | (none, likewise) |
//
// OnTimelineMoved, SaveCurrentFrame and ApplyFrame (without blending) are the
// editors' own operations of those names.
namespace Manipulation
{
enum class TimelineEditorId
{
    A,
    B,
};

class TimelineEditorServices
{
public:
    virtual ~TimelineEditorServices() = default;

    virtual int32_t GetFrameCount(VeltoEngine::GameObject* editorObject) = 0;
    virtual int32_t GetCurrentFrame(VeltoEngine::GameObject* editorObject) = 0;
    virtual void SetCurrentFrame(VeltoEngine::GameObject* editorObject, int32_t frame) = 0;
    virtual bool IsPlaying(VeltoEngine::GameObject* editorObject) = 0;
    virtual bool IsPanelOpen(VeltoEngine::GameObject* editorObject) = 0;
    // While set the editor records no undo step of its own for the frame
    // moves a knob's drag causes.
    virtual void SetUndoRecordingSuppressed(VeltoEngine::GameObject* editorObject, bool suppressed) = 0;
    // The editor refreshes its strip and timelines at its next update.
    virtual void SetRefreshPending(VeltoEngine::GameObject* editorObject) = 0;
    // A knob's undo action has finished.
    virtual void ClearUndoInProgress(VeltoEngine::GameObject* editorObject) = 0;
    virtual void SetPlayRangeStart(VeltoEngine::GameObject* editorObject, int32_t frame) = 0;
    virtual void SetPlayRangeEnd(VeltoEngine::GameObject* editorObject, int32_t frame) = 0;
    // A running playback keeps its frame inside the new range.
    virtual void SetPlayRangeChanged(VeltoEngine::GameObject* editorObject) = 0;
    // Unless playing: the current frame stored when needed, the frame made
    // current and applied, the refresh pending.
    virtual void OnTimelineMoved(VeltoEngine::GameObject* editorObject, int32_t frame) = 0;
    virtual void SaveCurrentFrame(VeltoEngine::GameObject* editorObject) = 0;
    // The stored frame onto the figure, without blending.
    virtual void ApplyFrame(VeltoEngine::GameObject* editorObject, int32_t frame) = 0;
};

// The installed answers for the editor, or its default.
TimelineEditorServices& GetTimelineEditor(TimelineEditorId editor);
// Installs a double (null puts the default back); the caller keeps it alive
// while it is installed.
void InstallTimelineEditor(TimelineEditorId editor, TimelineEditorServices* services);
// The active scene's editor, read afresh at every call: A in either of the
// first editor's two scenes, B everywhere else.
TimelineEditorId ActiveTimelineEditor();
TimelineEditorServices& GetActiveTimelineEditor();
} // namespace Manipulation
