// The first frame editor's rotary-dial jump: the second editor's JumpToFrame
// on the first editor's members, with its own undo entry, stop, capture and
// application. Main thread only.
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameNavigationServices.h"
#include "Host/ManagedRuntime/Exception.h"

namespace Frames
{
void FrameEditorA::JumpToFrame(int32_t frame)
{
    if (isPlaying)
    {
        StopPlayback();
        return;
    }
    if (currentFrame != 1 && !replayingUndo)
        GetFrameNavigationServices().PushStepUndo(*this, FrameStepUndo::Previous);
    anchorCache = (*CurrentSnapshot().partPositions)[2];
    CaptureLeftFrame();
    if (!updatedSinceStep && currentFrame != frameCount)
    {
        if (!positionedParts)
            managed::RaiseNullReferenceException("The editor has no positioned parts.");
        const managed::Ref<VeltoEngine::Transform> anchor = (*positionedParts)[2];
        if (!anchor)
            managed::RaiseNullReferenceException("The anchor part is missing.");
        anchor->set_position(anchorCache);
        (*CurrentSnapshot().partPositions)[2] = anchorCache;
    }
    updatedSinceStep = false;
    captureOnLeave = true;
    currentFrame = frame;
    ApplyFrame(frame, false);
    ghostsDirty = true;
}
} // namespace Frames
