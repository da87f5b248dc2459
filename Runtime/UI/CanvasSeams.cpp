#include "Runtime/UI/CanvasSeams.h"

#include "Runtime/UI/Canvas.h"

namespace
{
CanvasSeams s_CanvasSeams;
}

CanvasSeams& GetCanvasSeams()
{
    return s_CanvasSeams;
}

void BuildCanvasBatches(Canvas& canvas, const CanvasInstruction* records, int32_t recordCount, uint32_t totalVertices,
                        uint32_t totalIndices, const CanvasBatchSettings& settings)
{
    if (s_CanvasSeams.buildBatches != nullptr)
        s_CanvasSeams.buildBatches(canvas, records, recordCount, totalVertices, totalIndices, settings);
    else
        BuildCanvasBatches(canvas.GetBatchData(), records, recordCount, totalVertices, totalIndices, settings);
}

void ReleaseCanvasBatches(Canvas& canvas)
{
    if (s_CanvasSeams.releaseBatches != nullptr)
        s_CanvasSeams.releaseBatches(canvas);
    else
        ReleaseCanvasBatches(canvas.GetBatchData());
}

void WaitCanvasBatches(Canvas& canvas)
{
    if (s_CanvasSeams.waitBatches != nullptr)
        s_CanvasSeams.waitBatches(canvas);
    else
        WaitCanvasBatches(canvas.GetBatchData());
}

void SyncCanvasBatchFence(Canvas& canvas)
{
    if (s_CanvasSeams.syncBatchFence != nullptr)
    {
        s_CanvasSeams.syncBatchFence(canvas);
        return;
    }
    JobFence& fence = canvas.GetBatchJobFence();
    if (!fence.IsEmpty())
        SyncFence(fence);
}
