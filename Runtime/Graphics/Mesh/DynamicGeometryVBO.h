#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Utilities/dynamic_array.h"

// The device's dynamic VBO over the calling thread's geometry buffers: a
// chunk is reserved and mapped by GetChunk, closed by ReleaseChunk with the
// counts written and drawn by DrawChunk. One chunk at a time per object.
class DynamicGeometryVBO : public DynamicVBO
{
public:
    // Indices converted per quad chunk with supplied indices, and vertices per
    // draw of quads without indices.
    static constexpr uint32_t kMaxQuadIndices = 16384;
    static constexpr uint32_t kMaxQuadBatchVertices = 16384;

    explicit DynamicGeometryVBO(GfxDevice& device);

    // 16-bit indices.
    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                  void** outIndices) override;
    // Any index stride; quads on a device without them need 16-bit indices.
    bool GetChunk(uint32_t vertexStride, uint32_t maxVertices, uint32_t indexStride, uint32_t maxIndices, int topology, void** outVertices,
                  void** outIndices);
    // Counts above the chunk's maxima are clamped to them (with an error).
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(VertexDeclaration* vertexDecl) override;
    // Destroys the buffers of every thread.
    void ReleaseRetiredBuffers() override;

    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetIndexCount() const { return m_IndexCount; }
    int GetTopology() const { return m_Topology; }

private:
    void ConvertQuadsToTriangles();
    void ResetChunk();

    GeometryBufferRecord m_VertexRecord{};
    GeometryBufferRecord m_IndexRecord{};
    uint32_t m_VertexStride = 0;
    uint32_t m_IndexStride = 0;
    // The maxima while writing, the counts written after release.
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    uint32_t m_MaxVertices = 0;
    uint32_t m_MaxIndices = 0;
    int m_Topology = -1;
    bool m_HasIndices = false;
    // Quads drawn as triangles: the caller's indices wait in m_QuadIndices.
    bool m_EmulatedQuads = false;
    // The triangle indices were made from the vertex order (drawn in batches).
    bool m_GeneratedQuadIndices = false;
    bool m_VertexWriteOpen = false;
    bool m_IndexWriteOpen = false;
    dynamic_array<uint16_t> m_QuadIndices;
};

// A chunk of 16-bit indices from the VBO; true when every pointer asked for
// (vertices when maxVertices > 0, indices when maxIndices > 0) was obtained.
bool GetDynamicVBOChunk(DynamicVBO& vbo, uint32_t vertexStride, uint32_t maxVertices, uint32_t maxIndices, int topology,
                        void** outVertices, void** outIndices);
