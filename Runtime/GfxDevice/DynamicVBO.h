#pragma once

#include <cstdint>

class GfxDevice;
class VertexDeclaration;

// A device's dynamic vertex and index buffer: geometry made at run time is
// written into a chunk of it, then drawn. The meshes module makes the real
// one (GfxDeviceServices::createDynamicVBO); the device draws through this.
class DynamicVBO
{
public:
    explicit DynamicVBO(GfxDevice& device) : m_Device(device) {}
    virtual ~DynamicVBO() = default;
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Reserves room for the vertices and indices (16-bit) of one draw of the
    // topology; false when none could be had.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                          void** outIndices) = 0;
    // Ends the writing: how many vertices and indices the chunk holds.
    virtual void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) = 0;
    // Draws the released chunk with the declaration.
    virtual void DrawChunk(VertexDeclaration* vertexDecl) = 0;
    // Frees buffers no draw uses any more.
    virtual void ReleaseRetiredBuffers() = 0;

    GfxDevice& GetDevice() const { return m_Device; }

protected:
    GfxDevice& m_Device;
};
