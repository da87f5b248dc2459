#pragma once

#include <cstdint>

// Draws without vertex buffers, for the command buffers' DrawProcedural and
// DrawProceduralIndirect (the executor sets up the material pass first): the
// device's capability checks, quads emulated through the shared quad index
// buffer where the device has no quad topology, the device draw and the frame
// statistics. Refusals log an error and draw nothing.

// Topologies: 0 triangles, 1 triangle strip, 2 quads, 3 lines, 4 line strip,
// 5 points.
constexpr int kProceduralTopologyQuads = 2;

// The device capability bits the draws read from GraphicsCaps::shaderCaps:
// GPU instancing, and the two that together make indirect draws possible
// (compute shaders and random-write targets).
constexpr uint32_t kShaderCapsInstancing = 1u << 11;
constexpr uint32_t kShaderCapsIndirectDraws = (1u << 14) | (1u << 15);

void DrawProcedural(int topology, int vertexCount, int instanceCount);
// argsBuffer is the GPU buffer of the draw arguments; 0 is no buffer.
void DrawProceduralIndirect(int topology, uint32_t argsBuffer, uint32_t argsOffset);
