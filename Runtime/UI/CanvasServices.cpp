/*
 * Chooses a route for each batch operation at the moment of the call: the CanvasServices slot when
 * it is set, else the work on the canvas's own batch data. The slots are tested one by one, so a
 * replaced build can run beside the default wait or release.
 */
#include "Runtime/UI/CanvasServices.h"

#include "Runtime/UI/Canvas.h"

void BuildCanvasBatches(Canvas& canvas, const CanvasInstruction* records, int32_t recordCount, uint32_t totalVertices,
                        uint32_t totalIndices, const CanvasBatchSettings& settings)
{
    if (GetCanvasServices().buildBatches != nullptr)
        GetCanvasServices().buildBatches(canvas, records, recordCount, totalVertices, totalIndices, settings);
    else
        BuildCanvasBatches(canvas.GetBatchData(), records, recordCount, totalVertices, totalIndices, settings);
}

void ReleaseCanvasBatches(Canvas& canvas)
{
    if (GetCanvasServices().releaseBatches != nullptr)
        GetCanvasServices().releaseBatches(canvas);
    else
        ReleaseCanvasBatches(canvas.GetBatchData());
}

void WaitCanvasBatches(Canvas& canvas)
{
    if (GetCanvasServices().waitBatches != nullptr)
        GetCanvasServices().waitBatches(canvas);
    else
        WaitCanvasBatches(canvas.GetBatchData());
}

void SyncCanvasBatchFence(Canvas& canvas)
{
    if (GetCanvasServices().syncBatchFence != nullptr)
    {
        // An installed function takes over the whole wait; the canvas's own fence is not looked at
        // on this route.
        GetCanvasServices().syncBatchFence(canvas);
        return;
    }
    JobFence& fence = canvas.GetBatchJobFence();
    if (!fence.IsEmpty())
        SyncFence(fence);
}
