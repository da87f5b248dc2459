#pragma once

#include <cstdint>

class GfxDevice;
class MeshVertexFormat;

// A vertex of immediate-mode drawing (88 bytes, every component a float).
struct ImmediateVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertex) == 88);

// A device's immediate-mode drawing state: made with the device; the
// immediate-mode operations fill and draw it.
struct ImmediateModeState
{
    GfxDevice* device = nullptr;
    uint32_t channelMask = 0;
    MeshVertexFormat* vertexFormat = nullptr;
    uint8_t* writePointer = nullptr; // null while no chunk is open
    void* chunkVertices = nullptr;
    void* chunkIndices = nullptr;
    ImmediateVertex current = {};
    ImmediateVertex saved = {};
    int32_t mode = 0;
    int32_t vertexCount = 0;
    int32_t flags = 0;

    explicit ImmediateModeState(GfxDevice* owner) : device(owner) { ResetCurrentVertex(); }

    // Position and normal 0, colour (1, 1, 1, 1), every texture coordinate 0.
    void ResetCurrentVertex()
    {
        current = {};
        for (float& c : current.color)
            c = 1.0f;
    }
};
