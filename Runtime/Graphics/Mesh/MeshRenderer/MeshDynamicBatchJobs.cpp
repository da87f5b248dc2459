/*
 * Packs small meshes into temporary vertex and index buffers and draws each packed group with one
 * call. ScheduleAndDrawDynamicBatch gathers meshes into blocks and blocks into groups, copies what
 * the jobs need into one allocation, and schedules one WriteDynamicBatchBlock per block. Base
 * vertices and counts are settled before scheduling, so the counting there and the writing in the
 * jobs must agree exactly. The callbacks receive only the entries pointer and find the rest of the
 * allocation from it.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshDynamicBatchJobs.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxFrameStats.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshNodeBatching.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// A job block: its meshes are meshes[firstMesh, firstMesh + meshCount) of
// the group; baseVertex is where its vertices start in the batch.
struct DynamicBatchBlock
{
    int32_t topology;
    uint32_t baseVertex;
    uint32_t channels;
    uint32_t stride;
    uint32_t meshCount;
    uint32_t firstMesh;
};

// One mesh of a block as the job reads it.
struct DynamicBatchMeshEntry
{
    Matrix4x4f worldMatrix;
    // Both pointers are borrowed from the shared mesh data; the entry does not own them.
    const uint8_t* vertices;
    const uint16_t* indices;
    uint32_t indexCount;
    uint32_t firstVertex;
    uint32_t vertexCount;
    VertexStreamsLayout layout;
    uint32_t transformFlags;
};

// A group's job data, one "TempJobAlloc" block: the geometry-job entries
// first (the jobs find the data from them), the blocks, then the meshes.
struct alignas(16) DynamicBatchJobData
{
    // Must stay the first member, because JobDataOf casts the entries pointer straight back to
    // this struct.
    DynamicVBOGeometryJobEntry entries[kDynamicBatchBlocksPerGroup];
    DynamicBatchBlock blocks[kDynamicBatchBlocksPerGroup];
    uint32_t blockCount;
    uint32_t meshCount;
    // The mesh entries lie directly behind the struct in the same allocation, which has to be
    // sized for both. The struct's alignment, checked below, keeps that address suitable for them.
    DynamicBatchMeshEntry* Meshes() { return reinterpret_cast<DynamicBatchMeshEntry*>(this + 1); }
};
static_assert(alignof(DynamicBatchMeshEntry) <= alignof(DynamicBatchJobData));

DynamicBatchJobData& JobDataOf(DynamicVBOGeometryJobEntry* entries)
{
    return *reinterpret_cast<DynamicBatchJobData*>(entries);
}

bool Flipped(uint32_t transformFlags)
{
    return (transformFlags & kDynamicBatchOddNegativeScale) != 0;
}

// The indices a mesh adds to a batch: strips join the previous mesh with two
// and even themselves out with one (a flipped strip starts with its first
// index twice); quads become two triangles each.
uint32_t BatchIndexCount(int32_t topology, uint32_t indexCount, bool firstOfBatch, bool flipped)
{
    if (topology == kPrimitiveTriangleStrip)
    {
        // A strip of 5 indices that is neither flipped nor first is padded to 6 and gets 2 joining
        // indices, 8 in all; flipped, its extra first index already makes it 6, again 8 with the
        // join. The even length lets the next strip start on the same parity.
        // WriteDynamicBatchBlock has to emit exactly this many, since the buffer size comes from
        // here.
        const uint32_t own = indexCount + (flipped ? 1u : 0u);
        return own + (own % 2) + (firstOfBatch ? 0u : 2u);
    }
    // The division drops an incomplete quad: 10 indices hold 2 quads and give 12 indices.
    if (topology == kPrimitiveQuads)
        return indexCount / 4 * 6;
    return indexCount;
}

// Triangles with the offset; flipped: each whole triangle's last two indices
// swapped.
void WriteIndices(uint16_t*& write, const uint16_t* source, uint32_t count, int32_t offset, bool flipped)
{
    // The offset may be negative; the sum has to fit 16 bits, as the cast would wrap it.
    for (uint32_t i = 0; i < count; ++i)
        write[i] = static_cast<uint16_t>(source[i] + offset);
    if (flipped)
        for (uint32_t t = 0; t + 3 <= count; t += 3)
            std::swap(write[t + 1], write[t + 2]);
    write += count;
}

void ReleaseReferencedMeshes(GfxDevice& device, const dynamic_array<const SharedMeshData*>& meshes)
{
    // Each listed mesh was referenced once, so each is released once, through the device if that
    // service is installed and directly otherwise.
    const bool throughDevice = GetGfxDeviceServices().releaseSharedMeshData != nullptr;
    for (const SharedMeshData* mesh : meshes)
    {
        SharedMeshData* held = const_cast<SharedMeshData*>(mesh);
        if (throughDevice)
            device.ReleaseSharedMeshData(held);
        else
            held->Release();
    }
}
} // namespace

uint32_t GetDynamicBatchBlockIndexBudget(int workerCount)
{
    // Zero or negative counts are taken as one worker, which also avoids a division by zero. With
    // a maximum of 32,000, 4 workers give 8,000 indices, while 16 give the minimum of 4,000
    // instead of 2,000.
    const uint32_t workers = static_cast<uint32_t>(std::max(workerCount, 1));
    return std::max(kDynamicBatchMinBlockIndices, kDynamicBatchMaxIndices / workers);
}

void WriteDynamicBatchBlock(DynamicVBOGeometryJobEntry* entries, uint32_t index)
{
    DynamicBatchJobData& data = JobDataOf(entries);
    const DynamicBatchBlock& block = data.blocks[index];
    uint8_t* vertexWrite = static_cast<uint8_t*>(entries[index].vertexData);
    uint16_t* indexWrite = static_cast<uint16_t*>(entries[index].indexData);
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (vertexWrite == nullptr || indexWrite == nullptr || block.meshCount == 0 || services.transformBatchVertexData == nullptr)
        return;
    const DynamicBatchMeshEntry* meshes = data.Meshes() + block.firstMesh;
    // Quads are turned into triangles in a block sized for the largest mesh.
    uint16_t* triangles = nullptr;
    if (block.topology == kPrimitiveQuads)
    {
        uint32_t largest = 0;
        for (uint32_t m = 0; m < block.meshCount; ++m)
            largest = std::max(largest, meshes[m].indexCount / 4 * 6);
        // At least one element is requested, so the size stays above zero even if no mesh holds a
        // whole quad.
        triangles = static_cast<uint16_t*>(VELTO_MALLOC(kMemTempAlloc, std::max<size_t>(largest, 1) * sizeof(uint16_t)));
    }
    uint32_t vertex = block.baseVertex;
    for (uint32_t m = 0; m < block.meshCount; ++m)
    {
        const DynamicBatchMeshEntry& mesh = meshes[m];
        // Moves indices from the mesh's own vertex range to its place in the batch. With vertex
        // 100 and firstVertex 40 the offset is 60, so source index 43 becomes 103. It is signed
        // because firstVertex can be the larger of the two.
        const int32_t offset = static_cast<int32_t>(vertex) - static_cast<int32_t>(mesh.firstVertex);
        const bool flipped = Flipped(mesh.transformFlags);
        if (block.topology == kPrimitiveQuads)
        {
            const uint32_t quads = mesh.indexCount / 4;
            for (uint32_t q = 0; q < quads; ++q)
            {
                const uint16_t* quad = mesh.indices + q * 4;
                uint16_t* out = triangles + q * 6;
                // The quad is cut along its 0-2 diagonal and both triangles keep its winding;
                // WriteIndices reverses them afterwards for a flipped mesh.
                out[0] = quad[0];
                out[1] = quad[1];
                out[2] = quad[2];
                out[3] = quad[0];
                out[4] = quad[2];
                out[5] = quad[3];
            }
            WriteIndices(indexWrite, triangles, quads * 6, offset, flipped);
        }
        else if (block.topology == kPrimitiveTriangleStrip)
        {
            // Two degenerate triangles join this strip to the one before it;
            // an odd strip repeats its last index to keep the winding. A
            // flipped strip writes its first index once more, which moves
            // every triangle of it to the other parity.
            if (m > 0 || block.baseVertex > 0)
            {
                // Reading the previous index stays inside this job's range: the first mesh of a
                // group skips the join, and a strip group has only one block.
                indexWrite[0] = indexWrite[-1];
                indexWrite[1] = static_cast<uint16_t>(mesh.indices[0] + offset);
                indexWrite += 2;
            }
            if (flipped)
            {
                indexWrite[0] = static_cast<uint16_t>(mesh.indices[0] + offset);
                indexWrite += 1;
            }
            // Flipping is passed as false because swapping inside triples would break a strip,
            // whose neighbouring triangles share indices. For strip 10 11 12 after a strip ending
            // in 9, the output is 9 10 10 11 12 12, or 9 10 10 10 11 12 when flipped.
            WriteIndices(indexWrite, mesh.indices, mesh.indexCount, offset, false);
            if ((mesh.indexCount + (flipped ? 1u : 0u)) % 2 == 1)
            {
                indexWrite[0] = indexWrite[-1];
                indexWrite += 1;
            }
        }
        else
        {
            WriteIndices(indexWrite, mesh.indices, mesh.indexCount, offset, flipped);
        }
        services.transformBatchVertexData(mesh.vertices, mesh.firstVertex, mesh.vertexCount, mesh.layout, mesh.worldMatrix, block.channels,
                                          vertexWrite);
        // The write position and the vertex number advance by the same count; if they drifted
        // apart, the next mesh's indices would point at the wrong vertices.
        vertexWrite += static_cast<size_t>(mesh.vertexCount) * block.stride;
        vertex += mesh.vertexCount;
    }
    if (triangles != nullptr)
        FreeMemory(triangles, kMemTempAlloc);
}

void FreeDynamicBatchData(DynamicVBOGeometryJobEntry* entries)
{
    // The entries sit at the start of the allocation, so this one call frees the blocks and mesh
    // entries too.
    VELTO_FREE(kMemTempJobAlloc, &JobDataOf(entries));
}

uint32_t ScheduleAndDrawDynamicBatch(GfxDevice& device, const DynamicBatchMesh* meshes, uint32_t count, uint32_t channels, uint32_t stride,
                                     VertexDeclaration* declaration, int32_t topology, uint32_t blockIndexBudget)
{
    if (meshes == nullptr || count == 0 || stride == 0)
        return 0;
    const uint32_t budget = std::max(blockIndexBudget, 1u);
    const bool strip = topology == kPrimitiveTriangleStrip;
    dynamic_array<const SharedMeshData*> referenced(kMemTempAlloc);
    dynamic_array<DynamicBatchMeshEntry> groupMeshes(kMemTempAlloc);
    dynamic_array<DynamicBatchBlock> blocks(kMemTempAlloc);
    dynamic_array<uint32_t> blockVertices(kMemTempAlloc);
    dynamic_array<uint32_t> blockIndices(kMemTempAlloc);
    // Advances only when a group has been drawn or a run of empty meshes passed over, so a failure
    // hands the caller a whole group back, never part of one.
    uint32_t drawn = 0;
    uint32_t i = 0;
    while (i < count)
    {
        groupMeshes.clear();
        blocks.clear();
        blockVertices.clear();
        blockIndices.clear();
        uint32_t groupVertices = 0;
        uint32_t groupIndices = 0;
        bool open = false;
        bool groupFull = false;
        const uint32_t groupStart = i;
        while (i < count && !groupFull)
        {
            const DynamicBatchMesh& source = meshes[i];
            const SubMesh& subMesh = *source.subMesh;
            // A skipped mesh still moves i on, so it counts as handled once its group is drawn.
            if (source.mesh == nullptr || subMesh.vertexCount == 0 || subMesh.indexCount == 0)
            {
                ++i;
                continue;
            }
            // One reference is taken per distinct mesh data, however many entries use it. This
            // comes before the size test, so a mesh that ends the group may already be listed; the
            // next group finds it here and does not reference it again.
            if (std::find(referenced.begin(), referenced.end(), source.mesh) == referenced.end())
            {
                const_cast<SharedMeshData*>(source.mesh)->AddRef();
                referenced.push_back(source.mesh);
            }
            const uint32_t indices = BatchIndexCount(topology, subMesh.indexCount, groupMeshes.empty(), Flipped(source.transformFlags));
            // The mesh is not consumed and becomes the first candidate of the next group. With a
            // limit of 32,000, a group at 31,000 indices refuses a mesh of 1,000, because the
            // total must stay below the limit.
            if (groupIndices + indices >= kDynamicBatchMaxIndices)
                break;
            // A block is opened only once a mesh has been accepted, so no block is empty, and
            // groupVertices at this moment is its base vertex.
            if (!open)
            {
                blocks.push_back({topology, groupVertices, channels, stride, 0, static_cast<uint32_t>(groupMeshes.size())});
                blockVertices.push_back(0);
                blockIndices.push_back(0);
                open = true;
            }
            DynamicBatchMeshEntry& entry = groupMeshes.emplace_back();
            entry.worldMatrix = source.worldMatrix;
            entry.vertices = source.mesh->m_VertexData.GetData();
            // firstByte is a byte offset, applied before the cast. The indices are read as 16 bits
            // without conversion, so the caller must pass only meshes stored that way.
            entry.indices = reinterpret_cast<const uint16_t*>(source.mesh->m_IndexBuffer.data() + subMesh.firstByte);
            entry.indexCount = subMesh.indexCount;
            entry.firstVertex = subMesh.firstVertex;
            entry.vertexCount = subMesh.vertexCount;
            entry.layout = VertexStreamsLayout{};
            entry.layout.channelMasks[0] = source.meshChannels;
            entry.transformFlags = source.transformFlags;
            DynamicBatchBlock& block = blocks.back();
            ++block.meshCount;
            blockVertices.back() += subMesh.vertexCount;
            blockIndices.back() += indices;
            groupVertices += subMesh.vertexCount;
            groupIndices += indices;
            ++i;
            // The test follows the addition, so a block can overshoot: with a budget of 8,000, a
            // block at 7,900 still takes 300 more and closes at 8,200.
            if (blockIndices.back() >= budget || block.meshCount == kDynamicBatchMeshesPerBlock)
            {
                open = false;
                // A strip group ends with its first block, because joining strips reads the index
                // written just before, which a second block would find in another job's output.
                groupFull = strip || blocks.size() == kDynamicBatchBlocksPerGroup;
            }
        }
        if (blocks.empty())
        {
            // Only meshes without geometry: drawn as nothing; a mesh that
            // fits no batch stops the batching.
            if (i == groupStart)
                break;
            // If empty meshes were passed before one that is too large, they count as drawn here;
            // the next pass then starts at the large mesh, makes no progress and stops at the
            // check above.
            drawn = i;
            continue;
        }

        GeometryBufferRecord vertexBuffer = AcquireTempGeometryBuffer(device, kGeometryBufferVertex, static_cast<uint64_t>(groupVertices) * stride);
        GeometryBufferRecord indexBuffer = AcquireTempGeometryBuffer(device, kGeometryBufferIndex, static_cast<uint64_t>(groupIndices) * 2);
        if (vertexBuffer.buffer == nullptr || indexBuffer.buffer == nullptr)
        {
            i = drawn;
            break;
        }
        const size_t bytes = sizeof(DynamicBatchJobData) + groupMeshes.size() * sizeof(DynamicBatchMeshEntry);
        void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, alignof(DynamicBatchJobData));
        DynamicBatchJobData* data = new (memory) DynamicBatchJobData();
        data->blockCount = static_cast<uint32_t>(blocks.size());
        data->meshCount = static_cast<uint32_t>(groupMeshes.size());
        // The jobs get their own copy because the temporary arrays are cleared and refilled for
        // the next group.
        std::memcpy(static_cast<void*>(data->Meshes()), groupMeshes.data(), groupMeshes.size() * sizeof(DynamicBatchMeshEntry));
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            data->blocks[b] = blocks[b];
            data->entries[b] = DynamicVBOGeometryJobEntry{nullptr, nullptr, static_cast<int32_t>(blockVertices[b]), static_cast<int32_t>(blockIndices[b]),
                                                          static_cast<int32_t>(stride), 2};
        }
        const int jobIndex = AcquireGeometryJobFence(GetGeometryJobTable());
        // Once scheduled, the data belongs to the jobs and is freed by the FreeDynamicBatchData
        // callback, so it must not be touched after success. Only a refused schedule frees it
        // here.
        if (!device.ScheduleDynamicVBOGeometryJobs(jobIndex, &WriteDynamicBatchBlock, &FreeDynamicBatchData, nullptr, data->entries,
                                                   static_cast<int>(blocks.size()), &vertexBuffer, &indexBuffer))
        {
            FreeDynamicBatchData(data->entries);
            i = drawn;
            break;
        }
        // The jobs already apply each mesh's world matrix; another one here would transform the
        // vertices twice.
        device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
        DrawBuffersRange range{};
        range.topology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
        range.indexCount = static_cast<int32_t>(groupIndices);
        range.vertexCount = static_cast<int32_t>(groupVertices);
        range.instanceCount = 1;
        device.DrawBuffersFromGeometryJob(vertexBuffer, stride, indexBuffer, 2, jobIndex, &range, 1, MakeGeometryJobDrawInfo(declaration, false));

        GfxFrameStats& stats = device.GetFrameStats();
        ++stats.dynamicBatches;
        stats.dynamicBatchedMeshes += static_cast<int32_t>(groupMeshes.size());
        stats.dynamicBatchedVertices += groupVertices;
        stats.dynamicBatchedPrimitives += FrameStatsPrimitiveCount(range.topology, groupIndices);
        drawn = i;
    }
    // Every exit from the loop arrives here, so the references are given back after a failure as
    // well.
    ReleaseReferencedMeshes(device, referenced);
    return drawn;
}
