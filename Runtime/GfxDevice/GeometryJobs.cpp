/*
 * Schedules jobs that fill buffer memory and tracks each one in a table record under its job
 * index. Scheduling grows the table, maps or allocates the memory, notes it in the record, starts
 * the job and then marks the record active. Completion waits for the job's fence, ends the buffer
 * writes or uploads the block, and marks the record inactive again. A draw completes its job first
 * and then shifts its ranges to where the chunks lie in their buffers. The device's shared quad
 * index buffers are also built here, on demand.
 */
#include "Runtime/GfxDevice/GeometryJobs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

// Geometry jobs: jobs that write vertices and indices into mapped buffers,
// dynamic-VBO chunks or compute buffers, completed before their draw or at
// the frame wait point; and the draws that read what they wrote.

namespace
{
// Empties a record of the kind; the fence stays (a completer may read it).
void ClearGeometryRecord(GeometryJobRecord& record, GeometryJobKind kind)
{
    // The active flag is left alone too: the schedulers set it once the record is filled, and
    // completion clears it after this call.
    record.kind = kind;
    record.vertexBuffer = nullptr;
    record.indexBuffer = nullptr;
    record.computeBuffer = nullptr;
    record.computeData = nullptr;
    record.vertexBytes = 0;
    record.indexBytes = 0;
}

} // namespace

GeometryJobTable::~GeometryJobTable()
{
    // The records were built by placement new in raw memory, so each block needs its destructors
    // run by hand before the memory is freed.
    for (GeometryJobRecord* block : m_Blocks)
    {
        std::destroy_n(block, kBlockSize);
        FreeMemory(block, kMemGfxDevice);
    }
}

void GeometryJobTable::EnsureCapacity(int jobIndex)
{
    // Rounds up to whole blocks: index 0 needs one block, index kBlockSize already needs two. The
    // first test takes no lock, so a table that is large enough costs one atomic read.
    const int needed = (jobIndex / kBlockSize + 1) * kBlockSize;
    if (GetCapacity() >= needed)
        return;
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    // The size is tested again under the lock, as another thread may have grown the table
    // meanwhile. Growth adds blocks and moves none, so references handed out by GetRecord stay
    // valid.
    while (static_cast<int>(m_Blocks.size()) * kBlockSize < needed)
    {
        void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GeometryJobRecord) * kBlockSize, alignof(GeometryJobRecord));
        GeometryJobRecord* block = static_cast<GeometryJobRecord*>(memory);
        for (int i = 0; i < kBlockSize; ++i)
            new (block + i) GeometryJobRecord();
        m_Blocks.push_back(block);
    }
    // Published after the blocks are in place, so a thread that reads the new capacity can also
    // reach the records it promises.
    m_Capacity.store(static_cast<int>(m_Blocks.size()) * kBlockSize, std::memory_order_release);
}

GeometryJobRecord& GeometryJobTable::GetRecord(int jobIndex)
{
    // The lock guards the block list, which may reallocate while it grows, not the record itself.
    // There is no range check: the caller must have ensured the capacity. Index 2 * kBlockSize + 3
    // is record 3 of block 2.
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return m_Blocks[static_cast<size_t>(jobIndex / kBlockSize)][jobIndex % kBlockSize];
}

void GeometryJobTable::Complete(GfxDevice& device, int jobIndex)
{
    // An index beyond the capacity has no record yet, so there is nothing to complete.
    if (jobIndex < 0 || jobIndex >= GetCapacity())
        return;
    GeometryJobRecord& record = GetRecord(jobIndex);
    if (!record.active.load(std::memory_order_acquire))
        return;
    // The job runs on this thread when it has not started.
    WaitForJobGroup(record.fence);

    // Taken after the wait, so a long job does not hold up threads that complete other records.
    SimpleLock::AutoLock lock(m_CompletionLock);
    // Two threads can both pass the first test and wait on the same fence. The second to get the
    // lock must stop here, because the first has already ended the writes and emptied the record.
    if (!record.active.load(std::memory_order_acquire))
        return;
    // A compute job wrote into a temporary block, which is uploaded now that the job is done;
    // vertexBytes holds the block's size. The block is freed even when no upload service is
    // installed.
    if (record.kind == kGeometryJobComputeBuffer)
    {
        const GfxDeviceServices& services = GetGfxDeviceServices();
        if (record.computeBuffer != nullptr && record.computeData != nullptr && services.setComputeBufferData != nullptr)
            services.setComputeBufferData(record.computeBuffer, record.computeData, record.vertexBytes);
        FreeMemory(record.computeData, kMemTempJobAlloc);
    }
    else
    {
        // A buffer is named in the record when its memory was obtained at scheduling; a null one
        // has no write to end.
        if (record.vertexBuffer != nullptr)
            device.EndBufferWrite(record.vertexBuffer, record.vertexBytes);
        if (record.indexBuffer != nullptr)
            device.EndBufferWrite(record.indexBuffer, record.indexBytes);
    }
    // Emptied before the flag drops, so whoever sees the record inactive does not find buffers of
    // the finished job in it.
    ClearGeometryRecord(record, static_cast<GeometryJobKind>(record.kind));
    record.active.store(false, std::memory_order_release);
}

GeometryJobTable& GetGeometryJobTable()
{
    // Built on the first call; the language makes that initialization safe when several threads
    // arrive together.
    static GeometryJobTable s_Table;
    return s_Table;
}

int AcquireGeometryJobFence(GeometryJobTable& table)
{
    if (CurrentThreadIsMainThread() && HasGfxDevice())
    {
        // The main thread takes the pending wait point and waits for it before it gets a new
        // index; 0 means there is none. Other threads go straight to the index.
        const uint32_t fence = table.TakeWaitPointFence();
        if (fence != 0)
            GetGfxDevice().WaitOnCPUFence(fence);
    }
    return table.NextJobIndex();
}

uint64_t MakeGeometryJobDrawInfo(VertexDeclaration* vertexDecl, bool addDefaultStream)
{
    // Packs the flag into bit 0 of the pointer, which works because a declaration's address is
    // even. A declaration at 0x1000 with the default stream gives 0x1001; the two readers below
    // mask the parts apart again.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(vertexDecl)) | (addDefaultStream ? 1u : 0u);
}

VertexDeclaration* GetGeometryJobDrawInfoDeclaration(uint64_t drawInfo)
{
    return reinterpret_cast<VertexDeclaration*>(static_cast<uintptr_t>(drawInfo & ~uint64_t(1)));
}

bool GetGeometryJobDrawInfoAddsDefaultStream(uint64_t drawInfo)
{
    return (drawInfo & 1u) != 0;
}

namespace
{
// Maps a buffer range; the job data gets the pointer and size only when the
// mapping gave one.
void* MapGeometryRange(GfxDevice& device, GfxBuffer* buffer, uint64_t offset, uint32_t bytes)
{
    return buffer != nullptr ? device.BeginBufferWrite(buffer, offset, bytes) : nullptr;
}

// The arguments of one parallel dynamic-VBO geometry job; freed by its
// combine step.
struct DynamicVBOJobArguments
{
    GeometryJobForEachFunction jobFunction;
    GeometryJobCombineFunction combineFunction;
    // The caller's array, not a copy: it has to stay alive until the combine step has run.
    DynamicVBOGeometryJobEntry* entries;
};

void RunDynamicVBOGeometryJobEntry(void* userData, unsigned index)
{
    // Adapts the job system's untyped callback: all indices share one argument block and pick
    // their own entry by index.
    const DynamicVBOJobArguments& arguments = *static_cast<DynamicVBOJobArguments*>(userData);
    arguments.jobFunction(arguments.entries, index);
}

void CombineDynamicVBOGeometryJob(void* userData)
{
    DynamicVBOJobArguments* arguments = static_cast<DynamicVBOJobArguments*>(userData);
    // The combine function is optional, but this step runs either way, as it is the last user of
    // the arguments and has to free them.
    if (arguments->combineFunction != nullptr)
        arguments->combineFunction(arguments->entries);
    FreeMemory(arguments, kMemTempJobAlloc);
}

uint64_t AlignUpToStride(uint64_t offset, int32_t stride)
{
    // Divides and multiplies rather than masking bits, since a stride need not be a power of two:
    // offset 100 with stride 24 gives 123 / 24 = 5, so 120.
    return stride > 0 ? (offset + static_cast<uint64_t>(stride) - 1) / static_cast<uint64_t>(stride) * static_cast<uint64_t>(stride) : 0;
}

// Where the next entry of a packed chunk starts and where the one after it
// may start: each entry at the running offset rounded up to its own stride;
// an entry of stride 0 holds nothing and sits at 0.
uint64_t PackedEntryStart(uint64_t& running, int32_t count, int32_t stride)
{
    if (stride <= 0)
        return 0;
    // Starting on a multiple of the stride lets the entry's place be expressed as a whole number
    // of vertices or indices. From a running offset of 100, ten elements of stride 24 start at 120
    // and leave the running offset at 360. A negative count takes no room.
    const uint64_t start = AlignUpToStride(running, stride);
    running = start + static_cast<uint64_t>(std::max(count, 0)) * static_cast<uint64_t>(stride);
    return start;
}

void* MapGeometryChunk(GfxDevice& device, GeometryBufferReference* chunk, uint64_t bytes)
{
    // A reference of the threaded client that no render thread resolved
    // holds a marker, not a buffer.
    if (chunk == nullptr || chunk->flag == kGeometryReferenceRenderThread)
        return nullptr;
    // A chunk that arrives already mapped is used as it is; mapping it a second time would begin
    // another write on the same buffer.
    if (chunk->mappedData != nullptr)
        return chunk->mappedData;
    return chunk->buffer != nullptr ? device.BeginBufferWrite(chunk->buffer, chunk->offset, bytes) : nullptr;
}

// Grows the table for the entries' highest job index; false when an index is
// negative.
template <class Entry> bool GrowGeometryJobTableFor(GeometryJobTable& table, const Entry* entries, int count)
{
    // All indices are checked before the table grows or a job starts, so a bad entry rejects the
    // whole call instead of leaving half of it scheduled. Growing once for the highest index also
    // spares a lock for each entry.
    int highest = -1;
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].jobIndex < 0)
            return false;
        highest = std::max(highest, entries[i].jobIndex);
    }
    table.EnsureCapacity(highest);
    return true;
}

// The record of a job about to be scheduled, emptied, and its job data's
// header cleared.
GeometryJobRecord& StartGeometryJob(GeometryJobTable& table, int jobIndex, GeometryJobKind kind, void* jobData)
{
    // The job data must begin with a GeometryJobData, as the cast relies on it. Resetting that
    // header means a job whose memory could not be mapped finds the defaults, not pointers left
    // from an earlier use.
    GeometryJobRecord& record = table.GetRecord(jobIndex);
    ClearGeometryRecord(record, kind);
    if (jobData != nullptr)
        *static_cast<GeometryJobData*>(jobData) = GeometryJobData{};
    return record;
}
} // namespace

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunction function, const GeometryJobEntry* entries, int count)
{
    if (count <= 0)
        return;
    CheckOrReturn(entries != nullptr && function != nullptr, "ScheduleGeometryJobs: no jobs given");
    GeometryJobTable& table = GetGeometryJobTable();
    CheckOrReturn(GrowGeometryJobTableFor(table, entries, count), "ScheduleGeometryJobs: negative job index");

    JobBatch batch(JobBatch::kDefaultCapacity);
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobEntry& entry = entries[i];
        GeometryJobRecord& record = StartGeometryJob(table, entry.jobIndex, kGeometryJobMappedBuffers, entry.jobData);
        GeometryJobData* data = static_cast<GeometryJobData*>(entry.jobData);
        // Vertex and index ranges are mapped independently, and the job is scheduled even if one
        // or both fail. The record names a buffer only when its mapping worked, so completion does
        // not end a write that never began.
        if (void* vertices = MapGeometryRange(*this, entry.vertexBuffer, entry.vertexOffset, entry.vertexBytes))
        {
            record.vertexBuffer = entry.vertexBuffer;
            record.vertexBytes = entry.vertexBytes;
            if (data != nullptr)
            {
                data->vertexData = vertices;
                data->vertexBytes = entry.vertexBytes;
            }
        }
        if (void* indices = MapGeometryRange(*this, entry.indexBuffer, entry.indexOffset, entry.indexBytes))
        {
            record.indexBuffer = entry.indexBuffer;
            record.indexBytes = entry.indexBytes;
            if (data != nullptr)
            {
                data->indexData = indices;
                data->indexBytes = entry.indexBytes;
            }
        }
        // The job may start at once, so its data has to be complete by now. The empty fence means
        // it depends on no other job.
        batch.ScheduleJobDepends(record.fence, function, entry.jobData, JobFence());
        // Set last, with release order: a thread that sees the flag in Complete also sees the
        // buffers, sizes and fence written above.
        record.active.store(true, std::memory_order_release);
    }
}

bool GfxDevice::ScheduleComputeGeometryJobs(GeometryJobFunction function, GeometryJobFenceCallback fenceCallback,
                                            const ComputeGeometryJobEntry* entries, int count)
{
    // An empty request counts as success; false is kept for missing arguments or a negative index.
    if (count <= 0)
        return true;
    CheckOrReturnValue(entries != nullptr && function != nullptr, false, "ScheduleComputeGeometryJobs: no jobs given");
    GeometryJobTable& table = GetGeometryJobTable();
    CheckOrReturnValue(GrowGeometryJobTableFor(table, entries, count), false, "ScheduleComputeGeometryJobs: negative job index");

    JobBatch batch(JobBatch::kDefaultCapacity);
    for (int i = 0; i < count; ++i)
    {
        const ComputeGeometryJobEntry& entry = entries[i];
        GeometryJobRecord& record = StartGeometryJob(table, entry.jobIndex, kGeometryJobComputeBuffer, entry.jobData);
        GeometryJobData* data = static_cast<GeometryJobData*>(entry.jobData);
        if (entry.buffer != nullptr)
        {
            // The job writes to this temporary block instead of mapped memory, and Complete
            // uploads and frees it. At least one byte is requested, so an entry of size 0 still
            // gets a real allocation.
            void* block = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, std::max<uint32_t>(entry.size, 1), 16);
            record.computeBuffer = entry.buffer;
            record.computeData = block;
            record.vertexBytes = entry.size;
            if (data != nullptr)
            {
                data->vertexData = block;
                data->vertexBytes = entry.size;
            }
        }
        batch.ScheduleJobDepends(record.fence, function, entry.jobData, JobFence());
        // Hands out the fence of each job as it is scheduled, so the caller can make other work
        // depend on it.
        if (fenceCallback != nullptr)
            fenceCallback(record.fence);
        record.active.store(true, std::memory_order_release);
    }
    return true;
}

bool GfxDevice::ScheduleDynamicVBOGeometryJobs(int jobIndex, GeometryJobForEachFunction jobFunction,
                                               GeometryJobCombineFunction combineFunction, GeometryJobFenceCallback fenceCallback,
                                               DynamicVBOGeometryJobEntry* entries, int count, GeometryBufferReference* vertexChunk,
                                               GeometryBufferReference* indexChunk)
{
    CheckOrReturnValue(jobIndex >= 0, false, "ScheduleDynamicVBOGeometryJobs: negative job index");
    CheckOrReturnValue(jobFunction != nullptr && (entries != nullptr || count <= 0), false, "ScheduleDynamicVBOGeometryJobs: no jobs given");
    count = std::max(count, 0);

    // The first pass adds up the room that all entries need, because the chunks are mapped once
    // for the whole job. Ten vertices of stride 24 followed by five of stride 32 occupy 0 to 240
    // and 256 to 416, so 416 bytes are mapped.
    uint64_t vertexBytes = 0;
    uint64_t indexBytes = 0;
    for (int i = 0; i < count; ++i)
    {
        PackedEntryStart(vertexBytes, entries[i].vertexCount, entries[i].vertexStride);
        PackedEntryStart(indexBytes, entries[i].indexCount, entries[i].indexStride);
    }
    uint8_t* vertexBase = static_cast<uint8_t*>(MapGeometryChunk(*this, vertexChunk, vertexBytes));
    uint8_t* indexBase = static_cast<uint8_t*>(MapGeometryChunk(*this, indexChunk, indexBytes));
    uint64_t vertexRunning = 0;
    uint64_t indexRunning = 0;
    // The second pass repeats the same walk from 0, so each start matches the layout just
    // measured. If a chunk has no memory, its pointers become null and the job function has to
    // cope with that.
    for (int i = 0; i < count; ++i)
    {
        DynamicVBOGeometryJobEntry& entry = entries[i];
        const uint64_t vertexStart = PackedEntryStart(vertexRunning, entry.vertexCount, entry.vertexStride);
        const uint64_t indexStart = PackedEntryStart(indexRunning, entry.indexCount, entry.indexStride);
        entry.vertexData = vertexBase != nullptr ? vertexBase + vertexStart : nullptr;
        entry.indexData = indexBase != nullptr ? indexBase + indexStart : nullptr;
    }

    GeometryJobTable& table = GetGeometryJobTable();
    table.EnsureCapacity(jobIndex);
    // No job data is passed, since the pointers travel in the entries. One record and one fence
    // stand for all entries together.
    GeometryJobRecord& record = StartGeometryJob(table, jobIndex, kGeometryJobMappedBuffers, nullptr);
    if (vertexBase != nullptr)
    {
        // The buffer is noted for a chunk that came in mapped as well, so completion ends its
        // write with the packed size.
        record.vertexBuffer = vertexChunk->buffer;
        record.vertexBytes = static_cast<uint32_t>(vertexBytes);
    }
    if (indexBase != nullptr)
    {
        record.indexBuffer = indexChunk->buffer;
        record.indexBytes = static_cast<uint32_t>(indexBytes);
    }

    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(DynamicVBOJobArguments), alignof(DynamicVBOJobArguments));
    DynamicVBOJobArguments* arguments = new (memory) DynamicVBOJobArguments{jobFunction, combineFunction, entries};
    // From here the arguments belong to the job, and the combine step frees them.
    ScheduleJobForEach(record.fence, &RunDynamicVBOGeometryJobEntry, arguments, count, &CombineDynamicVBOGeometryJob);
    if (fenceCallback != nullptr)
        fenceCallback(record.fence);
    record.active.store(true, std::memory_order_release);
    return true;
}

void GfxDevice::WaitGeometryJob(int& jobIndex)
{
    // The caller's index is reset to -1 after the wait, so waiting again through the same variable
    // does nothing.
    if (jobIndex == -1)
        return;
    GetGeometryJobTable().Complete(*this, jobIndex);
    jobIndex = -1;
}

void GfxDevice::WaitAllGeometryJobs(int count)
{
    GeometryJobTable& table = GetGeometryJobTable();
    // Clamped to the capacity, as higher indices have no records. Inactive records return from
    // Complete at once.
    const int end = std::min(count, table.GetCapacity());
    for (int i = 0; i < end; ++i)
        table.Complete(*this, i);
}

void GfxDevice::DrawBuffersFromGeometryJob(const GeometryBufferReference& vertexChunk, uint64_t vertexStride,
                                           const GeometryBufferReference& indexChunk, uint64_t indexStride, int jobIndex,
                                           const DrawBuffersRange* ranges, uint64_t rangeCount, uint64_t drawInfo)
{
    // The wait comes before the argument checks, so the job is completed and its buffer writes are
    // ended even when nothing gets drawn.
    int waitIndex = jobIndex;
    WaitGeometryJob(waitIndex);
    CheckOrReturn(ranges != nullptr || rangeCount == 0, "DrawBuffersFromGeometryJob: no draw ranges");
    // Unresolved references of the threaded client name no buffer to draw.
    if (vertexChunk.flag == kGeometryReferenceRenderThread || indexChunk.flag == kGeometryReferenceRenderThread)
        return;

    VertexStreamSource streams[2] = {{vertexChunk.buffer, static_cast<uint32_t>(vertexStride)}, {nullptr, 0}};
    int streamCount = 1;
    if (GetGeometryJobDrawInfoAddsDefaultStream(drawInfo))
    {
        uint64_t vertexCount = 0;
        for (uint64_t i = 0; i < rangeCount; ++i)
        {
            // Summed in 64 bits so that large values do not wrap, and an end below 0 counts as 0.
            // Base vertex 100, first vertex 4 and 50 vertices give 154.
            const int64_t end = static_cast<int64_t>(ranges[i].baseVertex) + ranges[i].firstVertex + ranges[i].vertexCount;
            vertexCount = std::max<uint64_t>(vertexCount, static_cast<uint64_t>(std::max<int64_t>(end, 0)));
        }
        uint32_t stride = 0;
        streams[1].buffer = GetDefaultVertexStream(kGfxDefaultStreamColor, static_cast<uint32_t>(vertexCount), stride);
        streams[1].stride = stride;
        streamCount = 2;
    }
    GfxBuffer* indexBuffer = indexChunk.buffer;
    VertexDeclaration* vertexDecl = GetGeometryJobDrawInfoDeclaration(drawInfo);
    const int count = static_cast<int>(rangeCount);
    // With both chunks at the start of their buffers the caller's ranges are already right and are
    // passed on without a copy.
    if (vertexChunk.offset == 0 && indexChunk.offset == 0)
    {
        DrawBuffers(indexBuffer, static_cast<uint32_t>(indexStride), streams, streamCount, ranges, count, vertexDecl);
        return;
    }

    // The caller's ranges are const, so the shifted ones need a copy: on the stack up to about
    // 2000 bytes, in temporary memory beyond that.
    constexpr size_t kStackRanges = 2000 / sizeof(DrawBuffersRange);
    DrawBuffersRange stackRanges[kStackRanges];
    DrawBuffersRange* shifted = rangeCount <= kStackRanges
                                    ? stackRanges
                                    : static_cast<DrawBuffersRange*>(VELTO_MALLOC(kMemTempAlloc, sizeof(DrawBuffersRange) * rangeCount));
    // A stride of 0 has no vertex to count the offset in.
    const int32_t vertexShift = vertexStride != 0 ? static_cast<int32_t>(vertexChunk.offset / vertexStride) : 0;
    // The index offset is added in bytes, the vertex offset in whole vertices: a chunk at byte 480
    // with stride 24 shifts by 20. Indexed draws take that shift in the base vertex, which leaves
    // the stored indices untouched; draws without indices have to start at a later first vertex
    // instead.
    for (uint64_t i = 0; i < rangeCount; ++i)
    {
        shifted[i] = ranges[i];
        shifted[i].firstIndexByte += static_cast<int32_t>(indexChunk.offset);
        if (indexBuffer != nullptr)
            shifted[i].baseVertex += vertexShift;
        else
            shifted[i].firstVertex += vertexShift;
    }
    DrawBuffers(indexBuffer, static_cast<uint32_t>(indexStride), streams, streamCount, shifted, count, vertexDecl);
    // Only the heap copy is freed. It is released right after the draw call, so DrawBuffers must
    // not need the ranges once it returns.
    if (shifted != stackRanges)
        FreeMemory(shifted, kMemTempAlloc);
}

void GfxDevice::DrawBuffersWithIndexBuffer(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                           const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* vertexDecl)
{
    // The index size comes from the buffer's own description. Without an index buffer there is
    // none to read, and 2 is passed.
    const uint32_t indexStride = indexBuffer != nullptr ? indexBuffer->GetDesc().stride : 2;
    DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount, vertexDecl);
}

namespace
{
// 0, 1, 2, 0, 2, 3 for every quad, 4 higher each quad.
template <class Index> GfxBuffer* MakeQuadIndexBuffer(GfxDevice& device, uint64_t quadCount)
{
    const uint64_t indexCount = quadCount * 6;
    GfxBufferDesc desc;
    desc.size = indexCount * sizeof(Index);
    desc.target = kGfxBufferTargetIndex;
    desc.stride = sizeof(Index);
    Index* indices = static_cast<Index*>(VELTO_MALLOC(kMemTempAlloc, desc.size));
    for (uint64_t q = 0; q < quadCount; ++q)
    {
        // Each quad owns four consecutive vertices, so quad 1 gets 4, 5, 6, 4, 6, 7. The highest
        // index is quadCount * 4 - 1 and has to fit the index type: 16 bits reach 16384 quads,
        // whose last index is 65535.
        const Index base = static_cast<Index>(q * 4);
        Index* out = indices + q * 6;
        out[0] = base;
        out[1] = static_cast<Index>(base + 1);
        out[2] = static_cast<Index>(base + 2);
        out[3] = base;
        out[4] = static_cast<Index>(base + 2);
        out[5] = static_cast<Index>(base + 3);
    }
    GfxBuffer* buffer = device.CreateBuffer(desc);
    // If the buffer could not be made, the upload is skipped and null is returned; the temporary
    // indices are freed in both cases.
    if (buffer != nullptr)
        device.UpdateBuffer(buffer, indices, 0);
    FreeMemory(indices, kMemTempAlloc);
    return buffer;
}
} // namespace

GfxBuffer* GfxDevice::GetQuadIndexBuffer(int quadCount)
{
    // The 16-bit buffer is built once at its full size, so one buffer serves every count up to the
    // limit. After a failed creation the pointer stays null and the next call tries again.
    if (quadCount <= kQuadIndexBuffer16Quads)
    {
        if (m_QuadIndexBuffer16 == nullptr)
            m_QuadIndexBuffer16 = MakeQuadIndexBuffer<uint16_t>(*this, kQuadIndexBuffer16Quads);
        return m_QuadIndexBuffer16;
    }
    // Larger counts need 32-bit indices, so callers must be ready for null on hardware without
    // them.
    if (!GetGraphicsCaps().has32BitIndexBuffer)
        return nullptr;
    if (m_QuadIndexBuffer32 != nullptr && m_QuadIndexBuffer32Capacity >= quadCount)
        return m_QuadIndexBuffer32;
    // The 32-bit buffer grows by replacement: a request for more quads deletes the old one, so a
    // pointer from an earlier call must not be kept across calls. Smaller requests reuse the
    // larger buffer.
    if (m_QuadIndexBuffer32 != nullptr)
        DeleteBuffer(m_QuadIndexBuffer32);
    m_QuadIndexBuffer32 = MakeQuadIndexBuffer<uint32_t>(*this, static_cast<uint64_t>(quadCount));
    // The capacity falls to 0 together with a null buffer, so the pair stays consistent and the
    // next request builds anew.
    m_QuadIndexBuffer32Capacity = m_QuadIndexBuffer32 != nullptr ? quadCount : 0;
    return m_QuadIndexBuffer32;
}
