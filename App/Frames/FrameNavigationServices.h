#pragma once

#include <cstdint>

#include "App/Frames/FrameSnapshot.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Vector.h"

namespace VeltoEngine
{
class GameObject;
}
namespace managed
{
class String;
}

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
    // A pose put into the current frame (its earlier pose is on the
    // editor's pose-undo stack).
    PoseChange = 3,
    // A frame deleted (its number, record and text are on the editor's
    // deleted-frame stacks).
    DeleteFrame = 4,
    // A scrub or playback that ended on another frame (the frame it left is
    // on the editor's jump history).
    Jump = 5,
    // A change of the frame count (the old count and what it cut away are
    // on the editor's count-change stacks).
    FrameCountChange = 6,
};

// What the frame list's navigation asks of the editor's other work: putting
// the figure's pose into a frame and back, the part handles, ending playback
// and the undo entries its steps leave, and what the pose work asks of
// parts of the app that are not built yet. The pose work's answers and the
// free part's fade are the editor's own (FrameEditorAPose.cpp); body-part
// manipulation installs a subclass that has the figure rig capture its joint
// points. The orientation holder's hooks, the later set-up and the hand-over
// do nothing: no component of the app is an orientation holder or takes the
// hand-over, no work of the app runs after the start-up, and the editor's own
// scenes turn their root-orientation object instead. Tests of the navigation install hooks that record what it asked
// for.
class FrameNavigationServices
{
public:
    virtual ~FrameNavigationServices() = default;

    // The figure's pose into frame `frame` of the editor's list
    // (FrameEditorA::CaptureFigure).
    virtual void CaptureFrame(FrameEditorA& editor, int32_t frame);
    // Frame `frame` of the list onto the figure (FrameEditorA::PoseFigure).
    virtual void ApplyFrame(FrameEditorA& editor, int32_t frame, bool skipBoneRotations);
    // FrameEditorA::ShowHandles.
    virtual void SetHandlesVisible(FrameEditorA& editor, bool visible);
    // Ends a running playback, export or recording
    // (FrameEditorA::StopPlaybackNow).
    virtual void StopPlayback(FrameEditorA& editor);
    // One undo entry for the step just made, onto the scene's undo history
    // (FrameEditorA::PushUndoEntry).
    virtual void PushStepUndo(FrameEditorA& editor, FrameStepUndo kind);

    // The frame timelines and their labels after the start pose was
    // captured or a frame appended, and the number on a ghost's counter
    // label: through the scene's display widgets (GetFrameDisplayWidgets,
    // which the timeline knobs answer).
    virtual void RefreshTimelines(FrameEditorA& editor);
    virtual void RefreshTimelinesAfterAppend(FrameEditorA& editor, int32_t currentFrame);
    virtual void SetGhostNumber(VeltoEngine::GameObject* counterLabel, int32_t number);
    // The free part's first material (its renderer's own copy) in its own
    // colour with this alpha; a part without a renderer is left alone.
    virtual void FadeFreePart(VeltoEngine::GameObject* part, float alpha);
    // Outside the editor's own scenes: the reference rotation's Euler angles
    // into the orientation holder's vector; answers the holder's previous
    // yaw minus the new one (0 without a holder).
    virtual float TurnOrientationHolder(FrameEditorA&, VeltoEngine::Vector3) { return 0.0f; }
    // Starts the screen capture that ends in FrameEditorA::SaveCapturedImage
    // (FrameEditorA::StartThumbnailCapture).
    virtual void StartThumbnailCapture(FrameEditorA& editor);
    // The app object's background sound, through the audio source of the
    // view camera's object (EditorAudioSource): whether it has a clip,
    // playing (the clip of that name is the sound loader's to choose),
    // stopping.
    virtual bool HasBackgroundClip(FrameEditorA& editor);
    virtual void PlayBackgroundSound(FrameEditorA& editor, managed::String* name);
    virtual void ClearBackgroundClip(FrameEditorA& editor);
    // The scene's undo history emptied after a project load, and the side
    // objects closed after a save (FrameEditorA::SetSideObjects (false)).
    virtual void ClearUndoHistory(FrameEditorA& editor);
    virtual void CloseSideObjects(FrameEditorA& editor);
    // The animation an earlier form of the app kept in the preference store
    // restored (FrameEditorA::StoredFrameRestoreRoutine, started), and the
    // set-up that runs after start-up, which other work builds.
    virtual void RestoreStoredAnimation(FrameEditorA& editor);
    virtual void SetUpLater(FrameEditorA&) {}
    // Playback's start from the play input button (FrameEditorA::BeginPlayback).
    virtual void BeginPlayback(FrameEditorA& editor);
    // The figure rig's copy of the joint points after playback applied its
    // first frame and after every exported frame: body-part manipulation's
    // figure rig, which sits above the editors, answers it; the default does
    // nothing.
    virtual void CaptureJointPoints(FrameEditorA&) {}
    // Start-over's work on body-part manipulation: the orientation holder's
    // orientation vector zeroed. Waits for the holder; the default does
    // nothing. (The part controllers it marks dragging are reached through
    // PartDragServices, which body-part manipulation fills.)
    virtual void ZeroOrientationHolder(FrameEditorA&) {}
    // The animation handed to the hand-over component on the object: waits
    // for that component; the default does nothing.
    virtual void HandOverFrames(VeltoEngine::GameObject*, managed::Collections::Generic::List<managed::Ref<FrameSnapshot>>*) {}

    // The frame insert and delete coroutines: the current pose reset when
    // the last remaining frame is deleted (FrameEditorA::ResetCurrentPose,
    // confirmed), and the timelines
    // after a frame went in or out, through the display widgets as the
    // second editor's copies do, on this editor's play range.
    virtual void ResetCurrentPose(FrameEditorA& editor);
    virtual void RefreshTimelinesAfterInsert(FrameEditorA& editor);
    virtual void RefreshTimelinesAfterDelete(FrameEditorA& editor);
};

// The hooks every editor uses from now on; null puts back the ones that do
// nothing. The caller keeps the object alive while it is installed.
VELTO_SEAM(FrameNavigationServices, GetFrameNavigationServices, "VeltoAppPartControllers")
} // namespace Frames
