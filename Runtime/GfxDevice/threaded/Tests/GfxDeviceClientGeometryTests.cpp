#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/threaded/Tests/GfxDeviceWorkerTestSupport.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Utilities/StringFormat.h"

// Under the threaded client the thread's geometry reservation is a command:
// the render thread reserves the chunk in its own thread's buffer. A chunk
// acquired on the main thread must still name that buffer, so that halos,
// flares and the dynamic geometry draw what they write; the worker resolves
// the reference on replay.
TEST_F(GfxDeviceWorkerTest, AThreadGeometryChunkAcquiredOnTheMainThreadNamesTheBufferTheRenderThreadReserved)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    gfxDeviceServicesSeam->reserveThreadGeometry = &ReserveThreadGeometry;
    for (int frame = 0; frame < 2; ++frame)
    {
        const GeometryBufferRecord record = AcquireThreadGeometryBuffer(*m_Client, kGeometryBufferVertex, 16, 32);
        Stream().WriteSubmitData();
        GeometryBufferRecord resolved{};
        GfxBuffer* reserved = nullptr;
        std::thread renderThread(
            [&]
            {
                m_Worker->RunCommand(Stream());
                GfxDeviceWorker::PublishReadPosition(Stream());
                if (const ThreadGeometryBuffers* records = GetThreadGeometryBuffers())
                    reserved = records->slots[0].buffer;
                resolved = ResolveThreadGeometryBuffer(record);
            });
        renderThread.join();
        EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
        ASSERT_NE(reserved, nullptr) << "frame " << frame << ": the render thread reserved no vertex buffer";
        EXPECT_NE(record.buffer, nullptr) << "frame " << frame << ": the main thread was handed an empty reference";
        EXPECT_EQ(resolved.buffer, reserved) << "frame " << frame;
    }
    CleanupThreadGeometryBuffers();
}

namespace
{
// The chunks the back end's scheduler and draws were handed, as buffer+offset
// ("none" for an absent one).
std::vector<std::string> s_ChunksSeen;

std::string ChunkSeen(const GeometryBufferReference* chunk)
{
    if (chunk == nullptr)
        return "none";
    return Format("%p+%d", static_cast<void*>(chunk->buffer), static_cast<int>(chunk->offset)).c_str();
}

void SeeScheduledChunks(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
{
    s_ChunksSeen.push_back("schedule " + ChunkSeen(call.Get<GeometryBufferReference*>(6)) + " " +
                           ChunkSeen(call.Get<GeometryBufferReference*>(7)));
    const bool scheduled = true;
    std::memcpy(result, &scheduled, sizeof(scheduled));
}

void SeeDrawnChunks(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    s_ChunksSeen.push_back("draw " + ChunkSeen(&call.Get<const GeometryBufferReference&>(0)) + " " +
                           ChunkSeen(&call.Get<const GeometryBufferReference&>(2)));
}

void BuildNoGeometry(DynamicVBOGeometryJobEntry*, uint32_t) {}
} // namespace

// What halos and flares do under the threaded client: reserve a vertex and
// an index chunk, schedule the jobs that write them and draw them. The
// render thread hands the back end its own buffers at the chunks' offsets,
// frame after frame as the chunks move along the buffers. When the render
// thread cannot resolve a chunk, the back end never sees the reference: the
// jobs get no chunk and the draw only waits for its job.
TEST_F(GfxDeviceWorkerTest, TheRenderThreadSchedulesAndDrawsAMainThreadChunkFromItsOwnBufferAtTheChunksOffset)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    gfxDeviceServicesSeam->reserveThreadGeometry = &ReserveThreadGeometry;
    gfxDeviceServicesSeam->resolveThreadGeometry = &ResolveThreadGeometryBuffer;
    m_Backend->SetHook(kGfxOpScheduleDynamicVBOGeometryJobs, &SeeScheduledChunks, nullptr);
    m_Backend->SetHook(kGfxOpDrawBuffersFromGeometryJob, &SeeDrawnChunks, nullptr);
    DynamicVBOGeometryJobEntry entries[1] = {{nullptr, nullptr, 16, 6, 32, 2}};
    DrawBuffersRange range{};
    range.indexCount = 6;
    range.vertexCount = 16;
    range.instanceCount = 1;
    bool movedAlong = false;
    // Two frames, each with two batches (the second's chunks follow the
    // first's in the render thread's buffers), then one that cannot resolve.
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        const bool resolvable = frame < 2;
        if (!resolvable)
            gfxDeviceServicesSeam->resolveThreadGeometry = nullptr;
        const int batches = resolvable ? 2 : 1;
        s_ChunksSeen.clear();
        for (int batch = 0; batch < batches; ++batch)
        {
            const int job = frame * 2 + batch;
            GeometryBufferReference vertexChunk = AcquireThreadGeometryBuffer(*m_Client, kGeometryBufferVertex, 16, 32);
            GeometryBufferReference indexChunk = AcquireThreadGeometryBuffer(*m_Client, kGeometryBufferIndex, 6, 2);
            ASSERT_NE(vertexChunk.buffer, nullptr);
            ASSERT_NE(indexChunk.buffer, nullptr);
            EXPECT_TRUE(
                m_Client->ScheduleDynamicVBOGeometryJobs(job, &BuildNoGeometry, nullptr, nullptr, entries, 1, &vertexChunk, &indexChunk));
            m_Client->DrawBuffersFromGeometryJob(vertexChunk, 32, indexChunk, 2, job, &range, 1, 0);
        }
        const int waitsBefore = m_Backend->CountCalls(kGfxOpWaitGeometryJob);
        std::vector<std::string> expected;
        std::thread renderThread(
            [&]
            {
                for (int batch = 0; batch < batches; ++batch)
                {
                    Run(4);
                    const ThreadGeometryBuffers* records = GetThreadGeometryBuffers();
                    if (records == nullptr)
                        return;
                    const std::string chunks =
                        Format("%p+%d %p+%d", static_cast<void*>(records->slots[0].buffer), static_cast<int>(records->chunkOffset[0]),
                               static_cast<void*>(records->slots[1].buffer), static_cast<int>(records->chunkOffset[1]))
                            .c_str();
                    expected.push_back("schedule " + chunks);
                    expected.push_back("draw " + chunks);
                    movedAlong = movedAlong || (records->chunkOffset[0] != 0 && records->chunkOffset[1] != 0);
                }
            });
        renderThread.join();
        EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
        ASSERT_EQ(expected.size(), static_cast<size_t>(2 * batches)) << "the render thread reserved nothing";
        if (resolvable)
            EXPECT_EQ(s_ChunksSeen, expected);
        else
        {
            EXPECT_EQ(s_ChunksSeen, std::vector<std::string>{"schedule none none"});
            EXPECT_EQ(m_Backend->CountCalls(kGfxOpWaitGeometryJob), waitsBefore + 1);
        }
    }
    EXPECT_TRUE(movedAlong) << "every chunk started at 0: the offsets went untested";
    CleanupThreadGeometryBuffers();
}
