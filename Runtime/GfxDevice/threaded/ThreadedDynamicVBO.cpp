/*
 * Lends out memory for one chunk of vertices and indices at a time, then sends the filled chunk
 * and its draw through the client's command stream, or hands each step to the back end's own
 * dynamic buffer. GetChunk chooses the route and stores it in m_ChunkForwarded, and ReleaseChunk
 * and DrawChunk follow that stored choice, so a chunk ends where it began even if the client's
 * recording state changes in between. Calls must run in the order GetChunk, ReleaseChunk,
 * DrawChunk, since the release sets the vertex count that the draw tests.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client) : DynamicVBO(client), m_Client(client)
{
    m_Chunk.topology = -1;
}

ThreadedDynamicVBO::~ThreadedDynamicVBO()
{
    FreeScratch();
}

bool ThreadedDynamicVBO::Forwards() const
{
    // Commands are written only when the client is both threaded and recording; if either is
    // false, the back end is called directly.
    return !(m_Client.IsThreaded() && m_Client.IsRecordingCommands());
}

void ThreadedDynamicVBO::FreeScratch()
{
    if (m_Vertices != nullptr)
        FreeMemory(m_Vertices, kMemTempAlloc);
    if (m_Indices != nullptr)
        FreeMemory(m_Indices, kMemTempAlloc);
    // Clearing both pointers lets GetChunk, ReleaseChunk and the destructor all call this without
    // freeing twice.
    m_Vertices = m_Indices = nullptr;
}

bool ThreadedDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                                  void** outIndices)
{
    // Drops the memory of an earlier chunk that was taken but not released.
    FreeScratch();
    m_ChunkForwarded = Forwards();
    if (m_ChunkForwarded)
    {
        DynamicVBO* backend = m_Client.GetRealGfxDevice() != nullptr ? m_Client.GetRealGfxDevice()->GetDynamicVBO() : nullptr;
        if (backend == nullptr)
        {
            if (outVertices != nullptr)
                *outVertices = nullptr;
            if (outIndices != nullptr)
                *outIndices = nullptr;
            return false;
        }
        return backend->GetChunk(vertexStride, vertexCount, indexCount, topology, outVertices, outIndices);
    }
    if (outVertices != nullptr)
        *outVertices = nullptr;
    if (outIndices != nullptr)
        *outIndices = nullptr;
    // The written counts start at 0, so a draw before ReleaseChunk sends nothing; the requested
    // counts are kept as upper limits for the release.
    m_Chunk = DynamicVBOChunkRecord{vertexStride, kIndexStride, 0, 0, topology, vertexCount, indexCount, 0};
    bool ok = true;
    if (vertexCount > 0)
    {
        m_Vertices = AllocateMemory(size_t(vertexCount) * vertexStride, 32, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        ok = m_Vertices != nullptr;
        if (outVertices != nullptr)
            *outVertices = m_Vertices;
    }
    if (ok && indexCount > 0)
    {
        m_Indices = AllocateMemory(size_t(indexCount) * kIndexStride, 32, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        ok = m_Indices != nullptr;
        if (outIndices != nullptr)
            *outIndices = m_Indices;
    }
    if (!ok)
    {
        // If the index allocation fails, the vertex block already obtained is freed too, so the
        // caller gets both blocks or neither.
        FreeScratch();
        m_Chunk = DynamicVBOChunkRecord{};
        m_Chunk.topology = -1;
        if (outVertices != nullptr)
            *outVertices = nullptr;
        if (outIndices != nullptr)
            *outIndices = nullptr;
    }
    return ok;
}

void ThreadedDynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (m_ChunkForwarded)
    {
        if (DynamicVBO* backend = m_Client.GetRealGfxDevice() != nullptr ? m_Client.GetRealGfxDevice()->GetDynamicVBO() : nullptr)
            backend->ReleaseChunk(verticesWritten, indicesWritten);
        return;
    }
    // Never more than the chunk asked for: the bytes past it are not ours.
    m_Chunk.vertexCount = verticesWritten < m_Chunk.maxVertices ? verticesWritten : m_Chunk.maxVertices;
    m_Chunk.indexCount = indicesWritten < m_Chunk.maxIndices ? indicesWritten : m_Chunk.maxIndices;
    // With 4 vertices and 6 indices requested, writing 4 and 0 sends nothing; with 4 and 0
    // requested, the 4 vertices go out unindexed.
    if (m_Chunk.vertexCount > 0 && (m_Chunk.indexCount > 0 || m_Chunk.maxIndices == 0))
    {
        m_Client.WriteDynamicVBOChunk(m_Chunk, m_Vertices, m_Indices);
    }
    else
    {
        // A count of 0 makes the following DrawChunk skip its command, as no chunk was sent for it
        // to draw.
        m_Chunk.vertexCount = 0;
    }
    FreeScratch();
}

void ThreadedDynamicVBO::DrawChunk(VertexDeclaration* vertexDecl)
{
    if (m_ChunkForwarded)
    {
        if (DynamicVBO* backend = m_Client.GetRealGfxDevice() != nullptr ? m_Client.GetRealGfxDevice()->GetDynamicVBO() : nullptr)
            backend->DrawChunk(vertexDecl);
        return;
    }
    if (m_Chunk.vertexCount != 0)
        m_Client.WriteDynamicVBODrawChunk(vertexDecl);
}

void ThreadedDynamicVBO::ReleaseRetiredBuffers()
{
    // Belongs to no chunk, so the route is worked out afresh here.
    if (Forwards())
    {
        if (DynamicVBO* backend = m_Client.GetRealGfxDevice() != nullptr ? m_Client.GetRealGfxDevice()->GetDynamicVBO() : nullptr)
            backend->ReleaseRetiredBuffers();
        return;
    }
    m_Client.WriteDynamicVBOReleaseRetiredBuffers();
}
