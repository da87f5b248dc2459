/*
 * Sends the four batch operations on a canvas to the function installed in the matching
 * GetCanvasSeams slot or, where that slot is null, to the overload that takes the canvas's batch
 * data. The argument type picks the overload, so these inner calls do not recurse.
 */
#include "Runtime/UI/CanvasSeams.h"

#include "Runtime/UI/Canvas.h"

void BuildCanvasBatches(Canvas& canvas, const CanvasInstruction* records, int32_t recordCount, uint32_t totalVertices,
                        uint32_t totalIndices, const CanvasBatchSettings& settings)
{
    if (GetCanvasSeams().buildBatches != nullptr)
        GetCanvasSeams().buildBatches(canvas, records, recordCount, totalVertices, totalIndices, settings);
    else
        BuildCanvasBatches(canvas.GetBatchData(), records, recordCount, totalVertices, totalIndices, settings);
}

void ReleaseCanvasBatches(Canvas& canvas)
{
    if (GetCanvasSeams().releaseBatches != nullptr)
        GetCanvasSeams().releaseBatches(canvas);
    else
        ReleaseCanvasBatches(canvas.GetBatchData());
}

void WaitCanvasBatches(Canvas& canvas)
{
    if (GetCanvasSeams().waitBatches != nullptr)
        GetCanvasSeams().waitBatches(canvas);
    else
        WaitCanvasBatches(canvas.GetBatchData());
}

void SyncCanvasBatchFence(Canvas& canvas)
{
    if (GetCanvasSeams().syncBatchFence != nullptr)
    {
        GetCanvasSeams().syncBatchFence(canvas);
        return;
    }
    // Waits for the batch fence alone: the geometry may still be being written afterwards, and
    // WaitCanvasBatches is the call that covers it.
    JobFence& fence = canvas.GetBatchJobFence();
    if (!fence.IsEmpty())
        SyncFence(fence);
}
