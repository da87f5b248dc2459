#pragma once

#include <cstdint>

// One pending draw of a batch: a node of the queue and its sub-mesh.
struct RenderNodeBatchDraw
{
    uint32_t nodeIndex;
    uint32_t subMeshIndex;
};

// Draws of consecutive nodes that share their draw callbacks, as the render
// loop hands them to the nodes' multi-draw callback.
struct RenderNodeBatch
{
    const RenderNodeBatchDraw* draws = nullptr;
    uint32_t drawCount = 0;
};
