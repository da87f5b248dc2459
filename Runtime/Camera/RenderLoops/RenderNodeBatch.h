#pragma once

#include <cstdint>

#include "Runtime/Math/Vector4.h"

class InstancingState;

// One pending draw of a batch: a node of the queue and its sub-mesh.
struct RenderNodeBatchDraw
{
    uint32_t nodeIndex;
    uint32_t subMeshIndex;
};

// Bytes of RenderNodeBatch::flags.
enum RenderNodeBatchFlag
{
    // The draws may be merged into one geometry (the batcher's merge switch,
    // and the material has one pass).
    kRenderNodeBatchMayMerge = 0,
    kRenderNodeBatchSinglePass = 1,
    // The render loop's own bit, handed through.
    kRenderNodeBatchLoopBit = 2,
    // Spherical harmonics are carried per instance but probe occlusion is not.
    kRenderNodeBatchSHWithoutOcclusion = 3,
    kRenderNodeBatchFlagCount = 4
};

// Draws of consecutive nodes that share their draw callbacks, as the render
// loop hands them to the nodes' multi-draw callback. When instanced, each
// draw's built-in values (instanceValueCount vectors, in the order the
// batcher appends them) follow one another in instanceValues.
struct RenderNodeBatch
{
    const RenderNodeBatchDraw* draws = nullptr;
    uint32_t drawCount = 0;
    // kRenderNodeBatchFlagCount bytes, or null.
    const uint8_t* flags = nullptr;
    // The batcher's instancing state when the batch is instanced, else null.
    const InstancingState* instancing = nullptr;
    const Vector4f* instanceValues = nullptr;
    uint32_t instanceValueCount = 0;
};
