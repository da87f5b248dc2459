/*
 * Streams vertices into chunks of the shared dynamic VBO and draws them, in two independent ways.
 * In immediate mode, ImmediateBegin opens a chunk, the attribute calls edit a current vertex,
 * ImmediateVertex appends a copy of it, and ImmediateEnd draws what is left; a non-null
 * writePointer marks an open chunk. In dynamic batching, BeginDynamicBatching reserves one chunk,
 * DynamicBatchMesh appends meshes to it, and EndDynamicBatching draws them together;
 * m_DynamicBatch.active guards the last two calls.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Time.h"

// Immediate mode (vertices one by one, drawn through the dynamic VBO 768 at a
// time) and dynamic batching (small meshes transformed on the CPU into one
// draw).

namespace
{
// Divisible by 2, 3 and 4, so a full chunk ends on a whole line, triangle or quad (384, 256 or 192
// of them) and only strips need vertices carried over.
constexpr int kImmediateChunkVertices = 768;
constexpr uint32_t kImmediateVertexSize = sizeof(ImmediateVertex);

// The same numbers serve as the topology of dynamic batches.
enum ImmediatePrimitive
{
    kImmediateTriangles = 0,
    kImmediateTriangleStrip = 1,
    kImmediateQuads = 2,
    kImmediateLines = 3,
    kImmediateLineStrip = 4,
    kImmediatePoints = 5,
};

// Primitives of count vertices or indices of the topology.
int64_t PrimitiveCount(int topology, int64_t count)
{
    switch (topology)
    {
    case kImmediateTriangles:
        // Integer division drops an incomplete last primitive: 8 vertices make 2 triangles.
        return count / 3;
    case kImmediateTriangleStrip:
        // Fewer than two vertices would give a negative count; a full chunk of 768 gives 766
        // triangles.
        return count < 2 ? 0 : count - 2;
    case kImmediateQuads:
        return count / 4;
    case kImmediateLines:
        return count / 2;
    case kImmediateLineStrip:
        return count == 0 ? 0 : count - 1;
    case kImmediatePoints:
        return count;
    default:
        // An unknown topology counts as no primitives, which keeps DrawImmediateChunk from drawing
        // it.
        return 0;
    }
}
} // namespace

// Needs m_ImmediateMode to exist. On failure the state is left as it was, so writePointer remains
// null if the previous chunk was closed first.
bool GfxDevice::OpenImmediateChunk()
{
    ImmediateModeState& state = *m_ImmediateMode;
    DynamicVBO* vbo = GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (vbo == nullptr || !vbo->GetChunk(kImmediateVertexSize, kImmediateChunkVertices, 0, state.mode, &vertices, &indices))
        return false;
    state.chunkVertices = vertices;
    state.chunkIndices = indices;
    state.writePointer = static_cast<uint8_t*>(vertices);
    state.vertexCount = 0;
    return true;
}

void GfxDevice::ImmediateBegin(int mode, uint32_t channelMask)
{
    ImmediateModeState* state = m_ImmediateMode;
    // A begin inside an open chunk is ignored and the running primitive goes on with its own mode.
    if (state == nullptr || state->writePointer != nullptr)
        return;
    state->channelMask = channelMask;
    state->mode = mode;
    state->flags = 0;
    // The result can be ignored: without a chunk writePointer stays null, and the vertex and end
    // calls do nothing.
    OpenImmediateChunk();
    state->ResetCurrentVertex();
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    if (m_ImmediateMode == nullptr)
        return;
    // Attributes stay in the current vertex until they are set again, so one normal or colour
    // applies to all vertices that follow it.
    float* normal = m_ImmediateMode->current.normal;
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    if (m_ImmediateMode == nullptr)
        return;
    float* color = m_ImmediateMode->current.color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float s, float t, float r)
{
    if (m_ImmediateMode == nullptr)
        return;
    for (float* coords : m_ImmediateMode->current.texCoords)
    {
        coords[0] = s;
        coords[1] = t;
        coords[2] = r;
    }
}

void GfxDevice::ImmediateTexCoord(int unit, float s, float t, float r)
{
    if (m_ImmediateMode == nullptr || unit < 0 || unit > 3)
        return;
    float* coords = m_ImmediateMode->current.texCoords[unit];
    coords[0] = s;
    coords[1] = t;
    coords[2] = r;
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeState* state = m_ImmediateMode;
    if (state == nullptr || state->writePointer == nullptr)
        return;
    state->current.position[0] = x;
    state->current.position[1] = y;
    state->current.position[2] = z;
    // The whole current vertex is copied, so attributes must be set before the position call they
    // belong to.
    std::memcpy(state->writePointer, &state->current, kImmediateVertexSize);
    state->writePointer += kImmediateVertexSize;
    ++state->vertexCount;
    // The count has just reached 767, so this keeps the last vertex but one; the vertex after it
    // is still in current when the chunk is full.
    if (state->mode == kImmediateTriangleStrip && state->vertexCount == kImmediateChunkVertices - 1)
        state->saved = state->current;
    if (state->vertexCount < kImmediateChunkVertices)
        return;

    // A full chunk is drawn and the next one continues the strip: a triangle
    // strip with its last two vertices, a line strip with its last one.
    DrawImmediateChunk();
    // If no new chunk can be had, writePointer stays null and the rest of the primitive is
    // dropped.
    if (!OpenImmediateChunk())
        return;
    if (state->mode == kImmediateTriangleStrip)
    {
        // After vertices 0 to 767 the new chunk starts with 766 and 767, so vertex 768 completes
        // the next triangle. A full chunk holds an even number of triangles (766), so the winding
        // order carries over unchanged.
        std::memcpy(state->writePointer, &state->saved, kImmediateVertexSize);
        std::memcpy(state->writePointer + kImmediateVertexSize, &state->current, kImmediateVertexSize);
        state->writePointer += 2 * kImmediateVertexSize;
        state->vertexCount = 2;
    }
    else if (state->mode == kImmediateLineStrip)
    {
        std::memcpy(state->writePointer, &state->current, kImmediateVertexSize);
        state->writePointer += kImmediateVertexSize;
        state->vertexCount = 1;
    }
}

void GfxDevice::DrawImmediateChunk()
{
    ImmediateModeState& state = *m_ImmediateMode;
    const int64_t primitives = PrimitiveCount(state.mode, state.vertexCount);
    bool canDraw = true;
    // The shader check is skipped when bit 0 of flags is set; ImmediateBegin clears flags for each
    // primitive.
    if ((state.flags & 1) == 0 && !IsShaderStageActive(1))
    {
        ErrorString("GL.End requires material.SetPass before!");
        canDraw = false;
    }
    const GfxDeviceServices& services = GetGfxDeviceServices();
    VertexDeclaration* vertexDecl =
        services.immediateVertexDeclaration != nullptr ? services.immediateVertexDeclaration(*this, state.channelMask) : nullptr;
    DynamicVBO* vbo = GetDynamicVBO();
    // The chunk is released even if nothing will be drawn, because it has been taken from the VBO,
    // and with the count actually written instead of the 768 reserved.
    vbo->ReleaseChunk(static_cast<uint32_t>(state.vertexCount), 0);
    // An end right after a full chunk finds just the carried-over strip vertices, or none, which
    // make no primitive and are not drawn.
    if (canDraw && primitives > 0)
        vbo->DrawChunk(vertexDecl);
    state.vertexCount = 0;
    // Closes the chunk: vertices are ignored from here until another one is opened.
    state.writePointer = nullptr;
    state.chunkVertices = nullptr;
    state.chunkIndices = nullptr;
}

void GfxDevice::ImmediateEnd()
{
    if (m_ImmediateMode == nullptr || m_ImmediateMode->writePointer == nullptr)
        return;
    DrawImmediateChunk();
}

// Dynamic batching.

void GfxDevice::BeginDynamicBatching(uint32_t availableChannels, uint32_t channels, uint32_t stride, VertexDeclaration* vertexDecl,
                                     uint64_t vertexCapacity, uint64_t indexCapacity, int topology)
{
    DynamicBatchState& batch = m_DynamicBatch;
    // Clears the write pointers and counters of the previous batch, on which the offsets of the
    // first mesh depend.
    batch = DynamicBatchState();
    batch.startTicks = GetTimeStampTicks();
    batch.availableChannels = availableChannels;
    batch.channels = channels;
    batch.stride = stride;
    batch.vertexDecl = vertexDecl;
    batch.topology = topology;
    // Quads are drawn as two triangles, so 400 quad indices need room for 600.
    const uint64_t indices = topology == kImmediateQuads ? indexCapacity / 4 * 6 : indexCapacity;
    batch.vertexCapacity = static_cast<uint32_t>(std::min<uint64_t>(vertexCapacity, UINT32_MAX));
    batch.indexCapacity = static_cast<uint32_t>(std::min<uint64_t>(indices, UINT32_MAX));
    DynamicVBO* vbo = GetDynamicVBO();
    void* vertices = nullptr;
    void* indexData = nullptr;
    // The VBO is told triangles, while batch.topology keeps saying quads so that DynamicBatchMesh
    // knows to convert.
    const int chunkTopology = topology == kImmediateQuads ? kImmediateTriangles : topology;
    // If no chunk can be had the batch is inactive, and the later mesh and end calls return
    // without a message.
    batch.active =
        vbo != nullptr && vbo->GetChunk(stride, batch.vertexCapacity, batch.indexCapacity, chunkTopology, &vertices, &indexData);
    batch.vertexWrite = static_cast<uint8_t*>(vertices);
    batch.indexWrite = static_cast<uint16_t*>(indexData);
}

namespace
{
// Whether the mesh fits what is left of the batch, its indices after the
// offset included.
bool DynamicBatchMeshFits(const DynamicBatchState& batch, uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                          uint32_t indexCount, uint64_t indicesToWrite)
{
    // The sum is made in 64 bits so that it cannot wrap and pass the test.
    if (static_cast<uint64_t>(batch.verticesWritten) + vertexCount > batch.vertexCapacity)
        return false;
    if (batch.indicesWritten + indicesToWrite > batch.indexCapacity)
        return false;
    // Rebases indices from the mesh's first vertex to its place in the batch: with 100 vertices
    // written and firstVertex 20 the offset is 80, and index 25 becomes 105.
    const int64_t offset = static_cast<int64_t>(batch.verticesWritten) - firstVertex;
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        const int64_t index = indices[i] + offset;
        // The indices are stored in 16 bits, so a value outside this range would wrap to another
        // vertex.
        if (index < 0 || index > 0xFFFF)
            return false;
    }
    return true;
}

void WriteIndexPairs(uint16_t*& write, const uint16_t* source, uint32_t count, int32_t offset)
{
    uint32_t i = 0;
    for (; i + 1 < count; i += 2)
    {
        // Two indices are packed into one 32-bit store, the first in the low half, which puts them
        // in order in little-endian memory. Source 3, 4, 5 with offset 10 gives the pair 13, 14
        // and then a single 15.
        const uint32_t pair = static_cast<uint16_t>(source[i] + offset) | static_cast<uint32_t>(static_cast<uint16_t>(source[i + 1] + offset))
                                                                             << 16;
        // Copied with memcpy because the write position may be aligned to 2 bytes only.
        std::memcpy(write + i, &pair, sizeof(pair));
    }
    if (i < count)
        write[i] = static_cast<uint16_t>(source[i] + offset);
    // The pointer is passed by reference, so the caller's write position moves on.
    write += count;
}
} // namespace

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t firstVertex, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount, const VertexStreamsLayout& layout)
{
    DynamicBatchState& batch = m_DynamicBatch;
    if (!batch.active)
        return;
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.transformBatchVertexData == nullptr)
        return;

    const bool quads = batch.topology == kImmediateQuads;
    const bool strip = batch.topology == kImmediateTriangleStrip;
    // One to three indices left over after the last whole quad are ignored.
    const uint32_t sourceCount = quads ? indexCount / 4 * 4 : indexCount;
    uint64_t indicesToWrite = quads ? static_cast<uint64_t>(indexCount) / 4 * 6 : indexCount;
    const bool joinStrips = strip && batch.indicesWritten > 0 && indexCount > 0;
    // Two joining indices plus padding for an odd strip keep the running total even, so each strip
    // starts at an even position and keeps its winding. A 5-index strip added to a non-empty batch
    // takes 5 + 2 + 1 = 8.
    if (strip)
        indicesToWrite += (joinStrips ? 2 : 0) + (indexCount % 2);
    // Checked before anything is written, so a refused mesh leaves the batch intact for the next
    // one.
    if (!DynamicBatchMeshFits(batch, firstVertex, vertexCount, indices, sourceCount, indicesToWrite))
    {
        ErrorString("DynamicBatchMesh: mesh does not fit the batch");
        return;
    }

    const int32_t offset = static_cast<int32_t>(batch.verticesWritten) - static_cast<int32_t>(firstVertex);
    if (quads)
    {
        const uint32_t triangleCount = indexCount / 4 * 6;
        // At least one element is requested, so a mesh without a whole quad does not ask for zero
        // bytes.
        uint16_t* triangles = static_cast<uint16_t*>(VELTO_MALLOC(kMemTempAlloc, std::max<size_t>(triangleCount, 1) * sizeof(uint16_t)));
        for (uint32_t q = 0; q < indexCount / 4; ++q)
        {
            const uint16_t* quad = indices + q * 4;
            uint16_t* out = triangles + q * 6;
            // Quad 10, 11, 12, 13 becomes triangles 10, 11, 12 and 10, 12, 13, which share a
            // diagonal and keep the winding.
            out[0] = quad[0];
            out[1] = quad[1];
            out[2] = quad[2];
            out[3] = quad[0];
            out[4] = quad[2];
            out[5] = quad[3];
        }
        WriteIndexPairs(batch.indexWrite, triangles, triangleCount, offset);
        FreeMemory(triangles, kMemTempAlloc);
    }
    else
    {
        // Joining requires indices already written, so the read at -1 stays inside the chunk. A
        // strip ending in 7 followed by one starting at 20 gives 7, 7, 20, 20, whose triangles
        // have no area.
        if (joinStrips)
        {
            // Two indices join this strip to the previous one with degenerate
            // triangles.
            batch.indexWrite[0] = batch.indexWrite[-1];
            batch.indexWrite[1] = static_cast<uint16_t>(indices[0] + offset);
            batch.indexWrite += 2;
        }
        WriteIndexPairs(batch.indexWrite, indices, indexCount, offset);
        if (strip && indexCount % 2 == 1)
        {
            // Repeats the last index as padding; an odd count is at least 1, so that index has
            // just been written.
            batch.indexWrite[0] = batch.indexWrite[-1];
            batch.indexWrite += 1;
        }
    }
    services.transformBatchVertexData(vertices, firstVertex, vertexCount, layout, matrix, batch.channels, batch.vertexWrite);
    batch.vertexWrite += static_cast<size_t>(vertexCount) * batch.stride;
    // Must equal the distance indexWrite moved, joining and padding included, since both the
    // capacity test and the final draw use it.
    batch.indicesWritten += static_cast<uint32_t>(indicesToWrite);
    // Advanced last, because the index offset above relies on the count before this mesh.
    batch.verticesWritten += vertexCount;
    ++batch.meshesBatched;
}

void GfxDevice::EndDynamicBatching(int transformType)
{
    DynamicBatchState& batch = m_DynamicBatch;
    if (!batch.active)
        return;
    DynamicVBO* vbo = GetDynamicVBO();
    vbo->ReleaseChunk(batch.verticesWritten, batch.indicesWritten);
    // The matrix of each mesh was already given to the vertex transform, so the batch is drawn
    // with an identity world matrix.
    SetWorldMatrixAndType(Matrix4x4f::identity, transformType);
    vbo->DrawChunk(batch.vertexDecl);

    const int64_t indices = batch.indicesWritten;
    const int64_t primitives = FrameStatsPrimitiveCount(batch.topology, indices);
    GfxFrameStats& stats = m_Stats;
    ++stats.dynamicBatches;
    stats.dynamicBatchedMeshes += static_cast<int32_t>(batch.meshesBatched);
    stats.dynamicBatchedVertices += batch.verticesWritten;
    stats.dynamicBatchedPrimitives += primitives;
    // Covers the whole span since BeginDynamicBatching, including time spent between the meshes.
    stats.dynamicBatchingTicks += GetTimeStampTicks() - batch.startTicks;
    // Meshes sent after this are ignored until the next begin.
    batch.active = false;
    batch.vertexWrite = nullptr;
    batch.indexWrite = nullptr;
}
