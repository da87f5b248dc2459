// The second frame editor's project reset: the animation down to one frame,
// the camera, figure and the objects around it back to their start
// placement, the undo history emptied, both timelines back at frame 1 and the
// sketch strokes cleared. (The pose reset is with the undo actions.) Main
// thread only.
#include "App/Frames/EditorPartDragServices.h"
#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramePlaybackOps.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/New.h"

namespace Frames
{
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
Ref<Transform> ResetTransformOf(VeltoEngine::GameObject* gameObject, const char* what)
{
    return managed::Cast<Transform>(playback::Require(gameObject, what)->get_transform().Get());
}

// The figure's start placement faces Euler (0, 180, 0).
const Vector3 kStartFacing(0.0f, 180.0f, 0.0f);
} // namespace

void FrameEditorB::ResetProject(bool confirmed)
{
    if (!confirmed)
        return;
    // 1, 2. Record 0 kept, two new records after it.
    playback::HideGhosts(*this);
    const Ref<FrameSnapshot> startPose = frames->GetItem(0);
    const Ref<managed::String> startLine = frameLines->GetItem(0);
    frames->Clear();
    frameLines->Clear();
    for (int32_t i = 0; i < 2; ++i)
    {
        frames->Add(managed::New<FrameSnapshot>());
        frameLines->Add(managed::String::Create(""));
    }
    frames->SetItem(0, startPose);
    frameLines->SetItem(0, startLine);
    // 3 to 5.
    GetEditorService<EditorCameraRig>().ApplyStoredView(ServiceGameObject());
    frameCount = currentFrame = scrubLast = scrubFirst = 1;
    poseDirty = true;
    const Ref<Transform> followerTransform = ResetTransformOf(follower.Get(), "The follower is missing.");
    followerTransform->set_rotation(Quaternion::Euler(kStartFacing));
    followerTransform->set_position(markerStart);
    VeltoEngine::Resources::UnloadUnusedAssets();
    // 6, 7.
    if (!poseOffsetMode)
    {
        ResetTransformOf(figureRoot.Get(), "The figure's root part is missing.")->set_rotation(Quaternion::get_identity());
    }
    else
    {
        GetEditorService<EditorUndoManager>().Clear(ServiceGameObject());
        if (!resetTargets || resetTargets->GetLength() < 8)
            managed::RaiseNullReferenceException("The reset targets are missing.");
        for (int32_t t = 0; t < 8; ++t)
            ResetTransformOf((*resetTargets)[t].Get(), "A reset target is missing.")->set_localEulerAngles(kStartFacing);
        ResetTransformOf(resetTargetB.Get(), "The second reset target is missing.")->set_localEulerAngles(kStartFacing);
        GetPartDragServices().MarkDragging((*resetTargets)[3].Get());
        GetPartDragServices().MarkDragging((*resetTargets)[4].Get());
        GetPoseOffsetBone()->targetRotation = Vector3(0.0f, 0.0f, 0.0f);
        ResetTransformOf(pivot.Get(), "The pivot is missing.")->set_eulerAngles(Vector3(0.0f, 0.0f, 0.0f));
    }
    // 8, 9.
    managed::CollectGarbage();
    ApplyFrame(0);
    FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
    widgets.TimelineRefreshFromEditor(frameTimeline.Get());
    widgets.TimelineSetValue(frameTimeline.Get(), 1);
    widgets.TimelineBRefreshFromEditor(frameTimelineB.Get());
    widgets.TimelineBSetValue(frameTimelineB.Get(), 1);
    widgets.TimelineResetFlags(frameTimeline.Get());
    widgets.TimelineBResetFlags(frameTimelineB.Get());
    // 10. The strokes are cleared only while the overlay is enabled.
    EditorSketchOverlay& sketch = GetEditorService<EditorSketchOverlay>();
    VeltoEngine::GameObject* overlay = sketchOverlayObject.Get();
    const bool wasEnabled = sketch.IsEnabled(overlay);
    if (!wasEnabled)
        sketch.SetEnabled(overlay, true);
    sketch.ClearAllStrokes(overlay);
    if (!wasEnabled)
        sketch.SetEnabled(overlay, false);
}
} // namespace Frames
