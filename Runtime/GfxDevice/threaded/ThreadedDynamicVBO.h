#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClientRecords.h"

class GfxDeviceClient;

// The dynamic vertex and index buffer of the threaded client: the main thread
// writes a chunk into memory of its own, which travels through the command
// stream into a chunk of the back end's dynamic buffer on the render thread.
// While the calling thread holds the back end (or no render thread exists)
// every operation goes to the back end's own dynamic buffer.
class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    // Vertex and index counts of 0 succeed with two null pointers.
    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                  void** outIndices) override;
    // Sends the chunk when it holds vertices (and indices, when it asked for
    // them); frees its memory in every case.
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(VertexDeclaration* vertexDecl) override;
    void ReleaseRetiredBuffers() override;

    // Index stride of every chunk: 16-bit indices.
    static constexpr uint32_t kIndexStride = 2;

private:
    // Whether the operation goes to the back end's own buffer.
    bool Forwards() const;
    void FreeScratch();

    GfxDeviceClient& m_Client;
    DynamicVBOChunkRecord m_Chunk{};
    void* m_Vertices = nullptr;
    void* m_Indices = nullptr;
    // The open chunk was taken from the back end's buffer.
    bool m_ChunkForwarded = false;
};
