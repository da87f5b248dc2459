/*
 * Hands out one chunk of vertex and index memory at a time from the calling thread's geometry
 * buffers and draws it. The calls run in order: GetChunk reserves and maps the ranges, the caller
 * fills them, ReleaseChunk ends the writes with the counts really written, and DrawChunk turns the
 * stored records and counts into draw ranges. The member fields carry the chunk's state between
 * those calls. Where the device has no native quads, supplied quad indices wait in CPU memory and
 * become triangle indices at release, while quads without indices get a generated pattern that is
 * drawn in batches.
 */
#include "Runtime/Graphics/Mesh/DynamicGeometryVBO.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Whether the declaration reads a channel from the stream after the chunk's
// own: the device's default stream.
bool DeclarationReadsDefaultStream(const VertexDeclaration* vertexDecl)
{
    // Stream 0 is the chunk's own vertex buffer, so stream 1 is the default one. A null
    // declaration counts as not reading it.
    return vertexDecl != nullptr && vertexDecl->IsStreamRead(1);
}

// Where a reservation just acquired starts: the offset its record carries,
// which is the thread's write offset for the kind until the next
// reservation (GetThreadGeometryOffset, without finding the thread's record
// again).
uint64_t AcquiredOffset(const GeometryBufferRecord& record)
{
    return record.flag == 0 && record.buffer != nullptr ? record.offset : 0;
}

// The two triangles of each quad: (a, b, c) and (a, c, d).
void WriteQuadTriangleIndices(uint16_t* out, const uint16_t* quadIndices, uint32_t quadCount)
{
    // Each quad takes four source vertices and writes six indices. Without supplied indices, quad
    // 1 covers vertices 4 to 7 and writes 4, 5, 6, 4, 6, 7.
    for (uint32_t quad = 0; quad < quadCount; ++quad, out += 6)
    {
        uint16_t a, b, c, d;
        if (quadIndices != nullptr)
        {
            a = quadIndices[quad * 4];
            b = quadIndices[quad * 4 + 1];
            c = quadIndices[quad * 4 + 2];
            d = quadIndices[quad * 4 + 3];
        }
        else
        {
            // Vertices past 65535 are never reached: such quads draw in
            // batches that restart from the first indices.
            a = static_cast<uint16_t>(quad * 4);
            b = static_cast<uint16_t>(quad * 4 + 1);
            c = static_cast<uint16_t>(quad * 4 + 2);
            d = static_cast<uint16_t>(quad * 4 + 3);
        }
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = a;
        out[4] = c;
        out[5] = d;
    }
}
} // namespace

DynamicGeometryVBO::DynamicGeometryVBO(GfxDevice& device) : DynamicVBO(device), m_QuadIndices(kMemGfxDevice) {}

// Only forgets the state; it ends no buffer write. A chunk with open writes has to pass through
// ReleaseChunk before this runs, because the open flags and the records needed to close them are
// lost here.
void DynamicGeometryVBO::ResetChunk()
{
    m_VertexRecord = GeometryBufferRecord{};
    m_IndexRecord = GeometryBufferRecord{};
    m_VertexStride = 0;
    m_IndexStride = 0;
    m_VertexCount = 0;
    m_IndexCount = 0;
    m_MaxVertices = 0;
    m_MaxIndices = 0;
    m_Topology = -1;
    m_HasIndices = false;
    m_EmulatedQuads = false;
    m_GeneratedQuadIndices = false;
    m_VertexWriteOpen = false;
    m_IndexWriteOpen = false;
    m_QuadIndices.clear();
}

bool DynamicGeometryVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                                  void** outIndices)
{
    return GetChunk(vertexStride, vertexCount, 2, indexCount, topology, outVertices, outIndices);
}

bool DynamicGeometryVBO::GetChunk(uint32_t vertexStride, uint32_t maxVertices, uint32_t indexStride, uint32_t maxIndices, int topology,
                                  void** outVertices, void** outIndices)
{
    ResetChunk();
    if (outVertices != nullptr)
        *outVertices = nullptr;
    if (outIndices != nullptr)
        *outIndices = nullptr;
    m_VertexStride = vertexStride;
    m_IndexStride = indexStride;
    m_VertexCount = maxVertices;
    m_IndexCount = maxIndices;
    // The maxima are kept apart from the counts because ReleaseChunk overwrites the counts but
    // still needs the reserved sizes to clamp against.
    m_MaxVertices = maxVertices;
    m_MaxIndices = maxIndices;
    m_Topology = topology;
    m_HasIndices = maxIndices > 0;

    bool ok = true;
    // Quad indices can't go straight to the index buffer here: four of them become six triangle
    // indices, and how many were written is known only at release. The caller therefore gets a
    // pointer into m_QuadIndices, and no index buffer is reserved yet.
    if (topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuad)
    {
        m_EmulatedQuads = true;
        // m_QuadIndices holds 16-bit values, so another stride fails the chunk, even when no
        // indices are asked for.
        if (indexStride != 2)
            ok = false;
        else if (maxIndices > 0)
        {
            m_QuadIndices.resize_uninitialized(maxIndices);
            if (outIndices != nullptr)
                *outIndices = m_QuadIndices.data();
        }
    }

    // Widened before multiplying so that a large count times the stride doesn't wrap at 32 bits.
    const uint64_t vertexBytes = static_cast<uint64_t>(maxVertices) * vertexStride;
    // A chunk of zero vertex bytes still succeeds, but has no vertex buffer and a null vertex
    // pointer; DrawChunk then draws nothing.
    if (ok && vertexBytes > 0)
    {
        m_VertexRecord = AcquireThreadGeometryBuffer(m_Device, kGeometryBufferVertex, maxVertices, vertexStride);
        void* vertices = m_VertexRecord.buffer != nullptr
                             ? m_Device.BeginBufferWrite(m_VertexRecord.buffer, AcquiredOffset(m_VertexRecord), vertexBytes)
                             : nullptr;
        m_VertexWriteOpen = vertices != nullptr;
        if (outVertices != nullptr)
            *outVertices = vertices;
        ok = vertices != nullptr;
    }

    const uint64_t indexBytes = static_cast<uint64_t>(maxIndices) * indexStride;
    if (ok && !m_EmulatedQuads && indexBytes > 0)
    {
        m_IndexRecord = AcquireThreadGeometryBuffer(m_Device, kGeometryBufferIndex, maxIndices, indexStride);
        void* indices = m_IndexRecord.buffer != nullptr
                            ? m_Device.BeginBufferWrite(m_IndexRecord.buffer, AcquiredOffset(m_IndexRecord), indexBytes)
                            : nullptr;
        m_IndexWriteOpen = indices != nullptr;
        if (outIndices != nullptr)
            *outIndices = indices;
        ok = indices != nullptr;
    }

    if (ok)
        return true;
    // Nothing of a failed chunk stays open or drawable.
    m_EmulatedQuads = false;
    // Reached with the vertex write possibly open, when only the index reservation failed; this
    // ends it with zero bytes. The quad flag is cleared first so that the release doesn't start a
    // conversion, which could reserve an index buffer.
    ReleaseChunk(0, 0);
    ResetChunk();
    // The vertex pointer may already have been handed out before the indices failed, so it is
    // taken back.
    if (outVertices != nullptr)
        *outVertices = nullptr;
    if (outIndices != nullptr)
        *outIndices = nullptr;
    return false;
}

void DynamicGeometryVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    // The writes end over the ranges GetChunk opened, never past them: bytes
    // beyond belong to the next chunk.
    if (verticesWritten > m_MaxVertices)
    {
        ErrorString(
            Format("DynamicVBO: %u vertices released from a chunk of %u; only %u are kept", verticesWritten, m_MaxVertices, m_MaxVertices)
                .c_str());
        verticesWritten = m_MaxVertices;
    }
    if (indicesWritten > m_MaxIndices)
    {
        ErrorString(
            Format("DynamicVBO: %u indices released from a chunk of %u; only %u are kept", indicesWritten, m_MaxIndices, m_MaxIndices).c_str());
        indicesWritten = m_MaxIndices;
    }
    m_VertexCount = verticesWritten;
    m_IndexCount = indicesWritten;
    // Has to come before the writes are ended: the conversion opens the index write itself and
    // sets the index count and stride that determine how many bytes are closed below.
    if (m_EmulatedQuads)
    {
        ConvertQuadsToTriangles();
        m_QuadIndices.clear();
    }
    if (m_VertexWriteOpen)
        m_Device.EndBufferWrite(m_VertexRecord.buffer, static_cast<uint64_t>(m_VertexCount) * m_VertexStride);
    if (m_IndexWriteOpen)
        m_Device.EndBufferWrite(m_IndexRecord.buffer, static_cast<uint64_t>(m_IndexCount) * m_IndexStride);
    m_VertexWriteOpen = false;
    m_IndexWriteOpen = false;
}

void DynamicGeometryVBO::ConvertQuadsToTriangles()
{
    // Supplied indices beyond kMaxQuadIndices are dropped, so at most 4096 quads are converted,
    // giving 24576 triangle indices. The division discards an incomplete last quad: 10 vertices
    // give 2 quads and 12 indices.
    const uint32_t quadSource = m_HasIndices ? std::min(m_IndexCount, kMaxQuadIndices) : m_VertexCount;
    const uint32_t quadCount = quadSource / 4;
    const uint32_t triangleIndices = quadCount * 6;
    m_GeneratedQuadIndices = !m_HasIndices;
    m_IndexStride = 2;
    // Stays zero until the triangle indices are really written, so each early return below leaves
    // a chunk that DrawChunk skips.
    m_IndexCount = 0;
    m_Topology = kPrimitiveTriangles;
    if (quadCount == 0)
        return;
    m_IndexRecord = AcquireThreadGeometryBuffer(m_Device, kGeometryBufferIndex, triangleIndices, 2);
    if (m_IndexRecord.buffer == nullptr)
        return;
    // Twelve bytes per quad: six indices of two bytes.
    uint16_t* out = static_cast<uint16_t*>(
        m_Device.BeginBufferWrite(m_IndexRecord.buffer, AcquiredOffset(m_IndexRecord), static_cast<uint64_t>(quadCount) * 12));
    if (out == nullptr)
        return;
    m_IndexWriteOpen = true;
    WriteQuadTriangleIndices(out, m_HasIndices ? m_QuadIndices.data() : nullptr, quadCount);
    m_IndexCount = triangleIndices;
}

void DynamicGeometryVBO::DrawChunk(VertexDeclaration* vertexDecl)
{
    if (m_Topology < 0 || m_VertexCount == 0 || m_VertexRecord.buffer == nullptr)
        return;
    // Indices that were wanted but not obtained still count as indexed, so the check below skips
    // the draw instead of drawing the vertices unindexed.
    const bool indexed = m_IndexRecord.buffer != nullptr || m_HasIndices || m_EmulatedQuads;
    if (indexed && (m_IndexRecord.buffer == nullptr || m_IndexCount == 0))
        return;
    const uint64_t vertexOffset = GetThreadGeometryOffset(m_VertexRecord);
    // A stream source carries only a buffer and a stride, so the chunk's start is passed as a
    // vertex number: byte offset 96 at stride 32 gives 3. The index start stays in bytes.
    const int32_t baseVertex = m_VertexStride != 0 ? static_cast<int32_t>((vertexOffset + m_VertexStride - 1) / m_VertexStride) : 0;
    const int32_t firstIndexByte = indexed ? static_cast<int32_t>(GetThreadGeometryOffset(m_IndexRecord)) : 0;
    const bool defaultStream = DeclarationReadsDefaultStream(vertexDecl);

    VertexStreamSource streams[2] = {{m_VertexRecord.buffer, m_VertexStride}, {nullptr, 0}};
    // vertexEnd is one past the last vertex counted from the start of the buffer, not of the
    // chunk, since the default stream is indexed with the same base vertex.
    auto draw = [&](const DrawBuffersRange& range, uint32_t vertexEnd)
    {
        int streamCount = 1;
        if (defaultStream)
        {
            streams[1].buffer = m_Device.GetDefaultVertexStream(kGfxDefaultStreamColor, vertexEnd, streams[1].stride);
            streamCount = 2;
        }
        m_Device.DrawBuffers(indexed ? m_IndexRecord.buffer : nullptr, m_IndexStride, streams, streamCount, &range, 1, vertexDecl);
    };

    if (m_GeneratedQuadIndices)
    {
        // Every batch reads the same first indices, shifted by its base vertex.
        for (uint32_t drawn = 0; drawn < m_VertexCount;)
        {
            // 40000 vertices draw as batches of 16384, 16384 and 7232, with the base vertex moved
            // by 0, 16384 and 32768. Indices within a batch stay below 16384 and so fit 16 bits.
            const uint32_t batch = std::min(m_VertexCount - drawn, kMaxQuadBatchVertices);
            // The batch limit is a multiple of four, so only the last batch can hold an incomplete
            // quad; a remainder under four vertices draws nothing.
            if (batch < 4)
                break;
            DrawBuffersRange range{};
            range.topology = kPrimitiveTriangles;
            range.firstIndexByte = firstIndexByte;
            range.indexCount = static_cast<int32_t>(batch / 4 * 6);
            range.baseVertex = baseVertex + static_cast<int32_t>(drawn);
            range.vertexCount = static_cast<int32_t>(batch);
            draw(range, static_cast<uint32_t>(range.baseVertex) + batch);
            drawn += batch;
        }
        return;
    }

    DrawBuffersRange range{};
    range.topology = m_Topology;
    // Supplied indices count from the chunk's first vertex, so the base vertex shifts them to its
    // place in the buffer. An unindexed draw starts there directly.
    if (indexed)
    {
        range.firstIndexByte = firstIndexByte;
        range.indexCount = static_cast<int32_t>(m_IndexCount);
        range.baseVertex = baseVertex;
    }
    else
        range.firstVertex = baseVertex;
    range.vertexCount = static_cast<int32_t>(m_VertexCount);
    draw(range, static_cast<uint32_t>(baseVertex) + m_VertexCount);
}

void DynamicGeometryVBO::ReleaseRetiredBuffers()
{
    ReleaseThreadGeometryBuffers();
}

bool GetDynamicVBOChunk(DynamicVBO& vbo, uint32_t vertexStride, uint32_t maxVertices, uint32_t maxIndices, int topology,
                        void** outVertices, void** outIndices)
{
    // Local pointers let the result be checked even when the caller passes null for an output it
    // doesn't want.
    void* vertices = nullptr;
    void* indices = nullptr;
    const bool got = vbo.GetChunk(vertexStride, maxVertices, maxIndices, topology, &vertices, &indices);
    if (outVertices != nullptr)
        *outVertices = vertices;
    if (outIndices != nullptr)
        *outIndices = indices;
    return got && (maxVertices == 0 || vertices != nullptr) && (maxIndices == 0 || indices != nullptr);
}
