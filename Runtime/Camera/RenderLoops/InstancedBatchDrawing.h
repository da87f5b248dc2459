#pragma once

#include "Runtime/Camera/RenderNodeQueue/InstancedNodeDrawing.h"

class GfxDevice;
class RenderNodeQueue;
struct RenderNodeBatch;

// Draws an instanced batch of the render loop with its instancing state's
// layout: one instance per draw, its built-in values from the batch, the
// material's values from the state (DrawInstancedNodes). False when the
// batch carries no layout (nothing drawn: the caller draws the nodes one by
// one).
bool DrawInstancedRenderNodeBatch(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeBatch& batch,
                                  const InstancedNodeDrawCallbacks& callbacks);
