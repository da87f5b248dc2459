/*
 * Follows geometry jobs on a recording device from the reserved index through scheduling and
 * waiting to the ended buffer writes and the draws that use the result. Hooks stand in for the
 * graphics back end: one hands out mapped memory, another copies the arguments of draws, and the
 * device's log tells which writes were opened and ended. A test reserves its job indices in the
 * global table first, schedules with them, and then waits before it reads what a job wrote. The
 * fixture restarts that table's indices around each test, because the table outlives the devices.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Memory the device maps: BeginBufferWrite answers a pointer into it at the
// offset, or null for the buffer marked unmappable.
struct MappedMemory
{
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1024, 0);
    GfxBuffer* unmappable = nullptr;

    // The hook keeps this object's address, so the object must stay in place for as long as the
    // device may open writes.
    explicit MappedMemory(RecordingGfxDevice& device) { device.SetHook(kGfxOpBeginBufferWrite, &Map, this); }

    // Argument 0 of the recorded call is the buffer and argument 1 the byte offset. The answer is
    // copied as raw bytes, since a hook gets its result slot untyped.
    static void Map(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
    {
        MappedMemory& memory = *static_cast<MappedMemory*>(self);
        void* pointer = call.Get<GfxBuffer*>(0) == memory.unmappable ? nullptr : memory.bytes.data() + call.Get<uint64_t>(1);
        std::memcpy(result, &pointer, sizeof(pointer));
    }
};

struct EndedWrite
{
    GfxBuffer* buffer;
    uint64_t bytes;
    bool operator==(const EndedWrite&) const = default;
};

// Keeps the order of the log, so comparing with an expected list checks the order of completion as
// well as the bytes.
std::vector<EndedWrite> EndedWrites(const RecordingGfxDevice& device)
{
    std::vector<EndedWrite> writes;
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpEndBufferWrite)
            writes.push_back(EndedWrite{call.Get<GfxBuffer*>(0), call.Get<uint64_t>(1)});
    return writes;
}

// Each test starts with job indices from 0 and leaves none pending.
class GeometryJobTest : public ::testing::Test
{
protected:
    GeometryJobTest() { GetGeometryJobTable().TakeJobCount(); }
    // Runs before the members are destroyed, so the device and both buffers still exist while
    // leftover jobs are completed.
    ~GeometryJobTest() override { m_Device.WaitAllGeometryJobs(GetGeometryJobTable().TakeJobCount()); }

    // Declared before the device, so it is set up first and taken down last.
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    GfxBuffer m_VertexBuffer{GfxBufferDesc{}};
    GfxBuffer m_IndexBuffer{GfxBufferDesc{}};
};

// Either pointer may be null when a range was not asked for or could not be mapped; the job then
// leaves that half alone.
void FillWithSeven(void* data)
{
    GeometryJobData& job = *static_cast<GeometryJobData*>(data);
    if (job.vertexData != nullptr)
        std::memset(job.vertexData, 7, job.vertexBytes);
    if (job.indexData != nullptr)
        std::memset(job.indexData, 7, job.indexBytes);
}
} // namespace

TEST_F(GeometryJobTest, TheTableGrowsBy128AndRecordsStayPut)
{
    GeometryJobTable table;
    EXPECT_EQ(0, table.GetCapacity());
    // The argument is an index that must fit, not a count: 0 needs one block of 128, 128 needs a
    // second, and 300 needs three, which gives 384.
    table.EnsureCapacity(0);
    EXPECT_EQ(128, table.GetCapacity());
    // Taken before the table grows and compared afterwards: threads may hold a record while
    // another thread adds blocks, so growth must not move it.
    GeometryJobRecord* first = &table.GetRecord(127);
    table.EnsureCapacity(128);
    EXPECT_EQ(256, table.GetCapacity());
    table.EnsureCapacity(300);
    EXPECT_EQ(384, table.GetCapacity());
    EXPECT_EQ(first, &table.GetRecord(127));
    EXPECT_FALSE(table.GetRecord(383).active.load());
}

TEST_F(GeometryJobTest, MappedRangesReachTheJobDataAndEndWithTheWrittenBytes)
{
    MappedMemory memory(m_Device);
    // Makes the index mapping of the first job fail while its vertex mapping works, so one job
    // covers both outcomes.
    memory.unmappable = &m_IndexBuffer;
    GeometryJobData data[2] = {};
    const int first = AcquireGeometryJobFence(GetGeometryJobTable());
    const int second = AcquireGeometryJobFence(GetGeometryJobTable());
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, second);
    const GeometryJobEntry entries[] = {
        {first, &data[0], &m_VertexBuffer, 16, 32, &m_IndexBuffer, 0, 12},
        {second, &data[1], &m_VertexBuffer, 100, 8, nullptr, 0, 0},
    };
    m_Device.ScheduleGeometryJobs(&FillWithSeven, entries, 2);
    EXPECT_EQ(memory.bytes.data() + 16, data[0].vertexData);
    EXPECT_EQ(32u, data[0].vertexBytes);
    EXPECT_EQ(nullptr, data[0].indexData); // the mapping gave nothing
    EXPECT_EQ(0u, data[0].indexBytes);

    int waited = first;
    m_Device.WaitGeometryJob(waited);
    // A wait clears the caller's index, so waiting again through the same variable does nothing.
    EXPECT_EQ(-1, waited);
    // The range starts at 16 and has 32 bytes: byte 47 is the last one written and byte 48 must
    // still be 0.
    EXPECT_EQ(7, memory.bytes[16 + 31]);
    EXPECT_EQ(0, memory.bytes[16 + 32]);
    // Only the vertex write is ended; the index mapping that failed was never open and must not
    // appear here.
    EXPECT_EQ((std::vector<EndedWrite>{{&m_VertexBuffer, 32}}), EndedWrites(m_Device));
    // A completed record and -1 do nothing more.
    waited = first;
    m_Device.WaitGeometryJob(waited);
    waited = -1;
    m_Device.WaitGeometryJob(waited);
    EXPECT_EQ(1u, EndedWrites(m_Device).size());

    // The wait point completes the rest and restarts the indices.
    EXPECT_EQ(2, GetPendingGeometryJobCount());
    m_Device.WaitAllGeometryJobs(GetGeometryJobTable().TakeJobCount());
    EXPECT_EQ((std::vector<EndedWrite>{{&m_VertexBuffer, 32}, {&m_VertexBuffer, 8}}), EndedWrites(m_Device));
    // The second job writes 8 bytes from offset 100, so 107 is its last byte.
    EXPECT_EQ(7, memory.bytes[107]);
    EXPECT_EQ(0, AcquireGeometryJobFence(GetGeometryJobTable()));
}

TEST_F(GeometryJobTest, ComputeJobsCopyTheirBlockThroughTheSeam)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    // Static because the lambdas below capture nothing and can reach only objects of static
    // storage. They are cleared by hand, since they keep their contents when the test is repeated
    // in one process.
    static std::vector<uint8_t> s_Copied;
    static ComputeBuffer* s_Buffer;
    static std::vector<JobFence> s_Fences;
    s_Copied.clear();
    s_Buffer = nullptr;
    s_Fences.clear();
    gfxDeviceServicesSeam->setComputeBufferData = [](ComputeBuffer* buffer, const void* data, uint32_t size) {
        s_Buffer = buffer;
        s_Copied.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    };
    // A made-up address that serves only as an identity to compare; there is no object behind it.
    ComputeBuffer* const buffer = reinterpret_cast<ComputeBuffer*>(uintptr_t(0x4000));
    GeometryJobData data[2] = {};
    const ComputeGeometryJobEntry entries[] = {{0, &data[0], buffer, 5}, {1, &data[1], nullptr, 0}};
    // Reserves indices 0 and 1 in one step, which the entries above name directly instead of
    // acquiring them one by one.
    GetGeometryJobTable().AddJobCount(2);
    EXPECT_TRUE(m_Device.ScheduleComputeGeometryJobs(
        &FillWithSeven, [](const JobFence& fence) { s_Fences.push_back(fence); }, entries, 2));
    // The entry without a buffer gets a fence too; it only has no block to write into.
    EXPECT_EQ(2u, s_Fences.size());
    EXPECT_NE(nullptr, data[0].vertexData);
    EXPECT_EQ(nullptr, data[1].vertexData);
    m_Device.WaitAllGeometryJobs(GetGeometryJobTable().TakeJobCount());
    EXPECT_EQ(buffer, s_Buffer);
    // The job filled a block in ordinary memory, and its 5 bytes reach the compute buffer through
    // the replaced service, so the log holds no ended buffer write.
    EXPECT_EQ((std::vector<uint8_t>{7, 7, 7, 7, 7}), s_Copied);
    EXPECT_TRUE(EndedWrites(m_Device).empty());
}

TEST_F(GeometryJobTest, RefusedComputeJobsScheduleNothingAndLeaveTheirDataToTheCaller)
{
    static int s_FenceCalls;
    s_FenceCalls = 0;
    ComputeBuffer* const buffer = reinterpret_cast<ComputeBuffer*>(uintptr_t(0x4000));
    GeometryJobData data[2] = {};
    // The first entry is valid and the second has index -1: one bad entry refuses the whole batch,
    // so the first must be left untouched as well.
    const ComputeGeometryJobEntry entries[] = {{0, &data[0], buffer, 5}, {-1, &data[1], buffer, 5}};
    LogCapture log;
    EXPECT_FALSE(m_Device.ScheduleComputeGeometryJobs(
        &FillWithSeven, [](const JobFence&) { ++s_FenceCalls; }, entries, 2));
    // A missing job function is refused too, which accounts for the second of the two logged
    // messages.
    EXPECT_FALSE(m_Device.ScheduleComputeGeometryJobs(nullptr, nullptr, entries, 1));
    EXPECT_EQ(0, s_FenceCalls);
    EXPECT_EQ(nullptr, data[0].vertexData) << "no block was made for a refused entry";
    EXPECT_EQ(2u, log.Messages().size());
    EXPECT_TRUE(m_Device.ScheduleComputeGeometryJobs(&FillWithSeven, nullptr, entries, 0)) << "nothing to schedule is no refusal";
}

namespace
{
// Writes index + 1 rather than the index, so the first entry's bytes also differ from the zeroed
// memory and each byte tells which entry wrote it.
void MarkEntry(DynamicVBOGeometryJobEntry* entries, uint32_t index)
{
    DynamicVBOGeometryJobEntry& entry = entries[index];
    if (entry.vertexData != nullptr && entry.vertexCount > 0 && entry.vertexStride > 0)
        std::memset(entry.vertexData, static_cast<int>(index + 1), static_cast<size_t>(entry.vertexCount) * entry.vertexStride);
}

int s_Combined = 0;
void CountCombine(DynamicVBOGeometryJobEntry*)
{
    ++s_Combined;
}
} // namespace

TEST_F(GeometryJobTest, DynamicVBOEntriesArePackedAtTheirStridesWithOneMapping)
{
    MappedMemory memory(m_Device);
    uint16_t indexMemory[16] = {};
    GeometryBufferReference vertexChunk = {&m_VertexBuffer, 1, 0, 200, nullptr};
    // This chunk brings its own memory, so the device has no reason to map the index buffer.
    GeometryBufferReference indexChunk = {&m_IndexBuffer, 1, 0, 0, indexMemory};
    // The numbers are vertex count, index count, vertex stride and index stride. Changing strides
    // force padding between entries, and the third entry has neither vertex bytes nor indices.
    DynamicVBOGeometryJobEntry entries[] = {
        {nullptr, nullptr, 3, 3, 12, 2},
        {nullptr, nullptr, 2, 2, 16, 2},
        {nullptr, nullptr, 5, 0, 0, 2},
        {nullptr, nullptr, 1, 1, 12, 4},
    };
    s_Combined = 0;
    int jobIndex = AcquireGeometryJobFence(GetGeometryJobTable());
    EXPECT_TRUE(m_Device.ScheduleDynamicVBOGeometryJobs(jobIndex, &MarkEntry, &CountCombine, nullptr, entries, 4, &vertexChunk, &indexChunk));
    uint8_t* const base = memory.bytes.data() + 200;
    uint8_t* const indexBase = reinterpret_cast<uint8_t*>(indexMemory);
    EXPECT_EQ(base + 0, entries[0].vertexData);
    // The first entry ends at 3 * 12 = 36, and the next multiple of the second's stride of 16 is
    // 48. That entry ends at 80, which rounds up to 84 for the fourth's stride of 12.
    EXPECT_EQ(base + 48, entries[1].vertexData);
    // With a stride of 0 there is nothing to round to and no space is used, so the entry gets the
    // start of the chunk.
    EXPECT_EQ(base + 0, entries[2].vertexData);
    EXPECT_EQ(base + 84, entries[3].vertexData);
    EXPECT_EQ(indexBase + 0, entries[0].indexData);
    EXPECT_EQ(indexBase + 6, entries[1].indexData);
    EXPECT_EQ(indexBase + 10, entries[2].indexData);
    // The indices end at 6 + 2 * 2 = 10, and the fourth entry's stride of 4 moves its start up to
    // 12.
    EXPECT_EQ(indexBase + 12, entries[3].indexData);
    ASSERT_EQ(1, m_Device.CountCalls(kGfxOpBeginBufferWrite)); // the index chunk came mapped
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpBeginBufferWrite)
        {
            EXPECT_EQ(200u, call.Get<uint64_t>(1));
            // One mapping covers all entries with their padding: the fourth starts at 84 and has
            // one vertex of 12 bytes.
            EXPECT_EQ(96u, call.Get<uint64_t>(2));
        }

    m_Device.WaitGeometryJob(jobIndex);
    EXPECT_EQ(1, s_Combined);
    // The last byte of the second entry, 2 vertices of 16 bytes from 48; its value 2 shows that
    // the next entry did not overwrite it.
    EXPECT_EQ(2, base[48 + 31]);
    EXPECT_EQ(4, base[84]);
    // The index write is ended as well, although this device call did not open it: whoever
    // schedules the job hands over the end of a mapped chunk's write.
    EXPECT_EQ((std::vector<EndedWrite>{{&m_VertexBuffer, 96}, {&m_IndexBuffer, 16}}), EndedWrites(m_Device));
}

TEST_F(GeometryJobTest, AChunkLentMappedOnAScratchDeviceIsEndedOnceByItsJobPairingTheLendsWrite)
{
    // Scratch-backed devices lend temporary chunks already mapped: the lend
    // opens the write through BeginGeometryBufferWrite (BeginBufferWrite of
    // the whole buffer), and the job that fills the chunk ends it.
    m_Device.SetRenderer(kGfxRendererMetal);
    MappedMemory memory(m_Device);
    void* lent = m_Device.BeginGeometryBufferWrite(&m_VertexBuffer);
    ASSERT_EQ(lent, memory.bytes.data());
    GeometryBufferReference vertexChunk = {&m_VertexBuffer, 1, 1, 0, lent};
    // 4 vertices of 12 bytes and no indices, which gives the 48 bytes expected at the end and
    // makes byte 47 the last one written.
    DynamicVBOGeometryJobEntry entries[] = {{nullptr, nullptr, 4, 0, 12, 2}};
    int jobIndex = AcquireGeometryJobFence(GetGeometryJobTable());
    ASSERT_TRUE(m_Device.ScheduleDynamicVBOGeometryJobs(jobIndex, &MarkEntry, nullptr, nullptr, entries, 1, &vertexChunk, nullptr));
    m_Device.WaitGeometryJob(jobIndex);

    int opened = 0;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpBeginBufferWrite && call.Get<GfxBuffer*>(0) == &m_VertexBuffer)
            ++opened;
    EXPECT_EQ(opened, 1) << "only the lend opened the write";
    EXPECT_EQ((std::vector<EndedWrite>{{&m_VertexBuffer, 48}}), EndedWrites(m_Device)) << "and the job ended it once";
    EXPECT_EQ(memory.bytes[47], 1) << "the job wrote into the lent memory";
}

namespace
{
struct CapturedDraw
{
    GfxBuffer* indexBuffer;
    uint32_t indexStride;
    std::vector<VertexStreamSource> streams;
    std::vector<DrawBuffersRange> ranges;
    VertexDeclaration* vertexDecl;
};

// Copies the streams and ranges during the call, because the recorded pointers may refer to
// temporary arrays that are gone once the draw returns. Each draw replaces the one captured
// before.
void CaptureDraw(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    CapturedDraw& draw = *static_cast<CapturedDraw*>(self);
    const VertexStreamSource* streams = call.Get<const VertexStreamSource*>(2);
    const DrawBuffersRange* ranges = call.Get<const DrawBuffersRange*>(4);
    draw = CapturedDraw{call.Get<GfxBuffer*>(0), call.Get<uint32_t>(1), std::vector<VertexStreamSource>(streams, streams + call.Get<int>(3)),
                        std::vector<DrawBuffersRange>(ranges, ranges + call.Get<int>(5)), call.Get<VertexDeclaration*>(6)};
}
} // namespace

TEST_F(GeometryJobTest, DrawsFromAJobShiftTheirRangesByTheChunkOffsets)
{
    CapturedDraw draw;
    m_Device.SetHook(kGfxOpDrawBuffers, &CaptureDraw, &draw);
    GfxBuffer defaultStream{GfxBufferDesc{}};
    m_Device.SetAnswer(kGfxOpGetDefaultVertexStream, &defaultStream);
    VertexDeclaration* const decl = reinterpret_cast<VertexDeclaration*>(uintptr_t(0x800));
    // The third last non-zero fields matter together: base vertex, first vertex and vertex count
    // decide how many vertices the default stream must cover, here 1 + 2 + 3 = 6 and 10 + 0 + 5 =
    // 15.
    const DrawBuffersRange ranges[] = {{0, 4, 6, 1, 2, 3, 0, 0}, {0, 0, 3, 10, 0, 5, 0, 0}};
    GeometryBufferReference vertexChunk = {&m_VertexBuffer, 1, 0, 96, nullptr};
    GeometryBufferReference indexChunk = {&m_IndexBuffer, 1, 0, 20, nullptr};

    m_Device.DrawBuffersFromGeometryJob(vertexChunk, 12, indexChunk, 2, -1, ranges, 2, MakeGeometryJobDrawInfo(decl, true));
    EXPECT_EQ(&m_IndexBuffer, draw.indexBuffer);
    EXPECT_EQ(2u, draw.indexStride);
    EXPECT_EQ(decl, draw.vertexDecl);
    ASSERT_EQ(2u, draw.streams.size());
    EXPECT_EQ(&m_VertexBuffer, draw.streams[0].buffer);
    EXPECT_EQ(12u, draw.streams[0].stride);
    EXPECT_EQ(&defaultStream, draw.streams[1].buffer);
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpGetDefaultVertexStream)
        {
            EXPECT_EQ(15u, call.Get<uint32_t>(1));
        } // 10 + 0 + 5
    ASSERT_EQ(2u, draw.ranges.size());
    // The index chunk's offset is added in bytes: 4 + 20 = 24.
    EXPECT_EQ(24, draw.ranges[0].firstIndexByte);
    // The vertex offset becomes whole vertices, 96 / 12 = 8, and is added to the base vertex: 1 +
    // 8 here and 10 + 8 for the second range. The first vertex stays as it was, or the shift would
    // count twice.
    EXPECT_EQ(9, draw.ranges[0].baseVertex);
    EXPECT_EQ(2, draw.ranges[0].firstVertex);
    EXPECT_EQ(18, draw.ranges[1].baseVertex);

    // Without an index buffer the first vertex moves; without the flag one stream.
    indexChunk.buffer = nullptr;
    m_Device.DrawBuffersFromGeometryJob(vertexChunk, 12, indexChunk, 2, -1, ranges, 2, MakeGeometryJobDrawInfo(decl, false));
    EXPECT_EQ(1u, draw.streams.size());
    EXPECT_EQ(1, draw.ranges[0].baseVertex);
    // Draws without indices do not use the base vertex, so the 8 vertices go to the first vertex
    // instead: 2 + 8 = 10.
    EXPECT_EQ(10, draw.ranges[0].firstVertex);

    // At offset 0 the ranges go as they are.
    vertexChunk.offset = 0;
    indexChunk.offset = 0;
    m_Device.DrawBuffersFromGeometryJob(vertexChunk, 12, indexChunk, 2, -1, ranges, 2, 0);
    EXPECT_EQ(4, draw.ranges[0].firstIndexByte);
    // A draw info of 0 carries no vertex declaration.
    EXPECT_EQ(nullptr, draw.vertexDecl);

    // Many ranges go through a temporary block, a stride of 0 shifts nothing.
    std::vector<DrawBuffersRange> many(100, ranges[0]);
    vertexChunk.offset = 96;
    m_Device.DrawBuffersFromGeometryJob(vertexChunk, 0, indexChunk, 2, -1, many.data(), many.size(), 0);
    ASSERT_EQ(100u, draw.ranges.size());
    // The chunk offset of 96 cannot be turned into vertices without a stride, so even the last of
    // the 100 ranges keeps its first vertex.
    EXPECT_EQ(2, draw.ranges[99].firstVertex);
}

// A reference of the threaded client that no render thread resolved holds a
// marker, not a buffer: the device writes nothing through it, its jobs get
// no write pointers, and its draw waits for the job and draws nothing.
TEST_F(GeometryJobTest, AnUnresolvedReferenceOfTheThreadedClientIsNeitherWrittenNorDrawn)
{
    MappedMemory memory(m_Device);
    CapturedDraw draw{};
    m_Device.SetHook(kGfxOpDrawBuffers, &CaptureDraw, &draw);
    const GeometryBufferReference unresolved = {GetRenderThreadGeometryMarker(), kGeometryReferenceRenderThread, 1, 0, nullptr};
    GeometryBufferReference vertexChunk = unresolved;
    GeometryBufferReference indexChunk = {&m_IndexBuffer, 1, 2, 0, nullptr};
    // The vertex pointer starts as a non-null dummy, so the null expected later proves that the
    // device cleared it. The job writes through any non-null pointer, so a dummy left in place
    // would be used as memory.
    DynamicVBOGeometryJobEntry entries[] = {{reinterpret_cast<void*>(1), nullptr, 4, 6, 12, 2}};
    int jobIndex = AcquireGeometryJobFence(GetGeometryJobTable());
    ASSERT_TRUE(m_Device.ScheduleDynamicVBOGeometryJobs(jobIndex, &MarkEntry, nullptr, nullptr, entries, 1, &vertexChunk, &indexChunk));
    const DrawBuffersRange range = {0, 0, 6, 4, 0, 1, 0, 0};
    // Takes the job's index and waits for it itself, so the entries can be read right after the
    // call without a separate wait.
    m_Device.DrawBuffersFromGeometryJob(vertexChunk, 12, indexChunk, 2, jobIndex, &range, 1, 0);
    EXPECT_EQ(nullptr, entries[0].vertexData);
    EXPECT_NE(nullptr, entries[0].indexData) << "the resolved chunk beside it is still written";
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetOperation() == kGfxOpBeginBufferWrite)
        {
            EXPECT_NE(GetRenderThreadGeometryMarker(), call.Get<GfxBuffer*>(0)) << "a write was opened through the marker";
        }
    }
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpDrawBuffers));
    EXPECT_TRUE(draw.streams.empty());
}

TEST_F(GeometryJobTest, DrawBuffersWithIndexBufferUsesItsStride)
{
    CapturedDraw draw;
    m_Device.SetHook(kGfxOpDrawBuffers, &CaptureDraw, &draw);
    GfxBufferDesc desc;
    desc.stride = 4;
    GfxBuffer wide(desc);
    const VertexStreamSource stream = {&m_VertexBuffer, 12};
    const DrawBuffersRange range = {};
    m_Device.DrawBuffersWithIndexBuffer(&wide, &stream, 1, &range, 1, nullptr);
    EXPECT_EQ(4u, draw.indexStride);
    // With no index buffer to ask, the stride falls back to 2 bytes.
    m_Device.DrawBuffersWithIndexBuffer(nullptr, &stream, 1, &range, 1, nullptr);
    EXPECT_EQ(2u, draw.indexStride);
}
