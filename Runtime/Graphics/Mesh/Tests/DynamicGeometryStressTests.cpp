/*
 * Stresses the per-thread geometry buffers and checks their life across engine clean-up. In the
 * first test several threads fill and draw chunks at once on one test device, writing numbers that
 * name thread, chunk and vertex; after the join the recorded draws are decoded to prove that no
 * bytes were shared. The second test lets two threads reserve, cleans up from one of them, and
 * checks that both lose their record and start again in a new one. Promises and a join fix the
 * order of these steps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Graphics/Mesh/DynamicGeometryVBO.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/Tests/GeometryTestDevice.h"

namespace
{
constexpr int kGeometryStressThreads = 4;
// Must stay below 1000, because the vertex ids leave three digits for the chunk.
constexpr int kGeometryStressChunks = 300;

// The first float of vertex i of chunk c of thread t.
float StressVertexId(int thread, int chunk, uint32_t vertex)
{
    // The largest id is 3299115, from thread 3, chunk 299, vertex 115. That is below 2^24, so a
    // float holds each id exactly and the checks can compare for equality.
    return static_cast<float>(thread * 1000000 + chunk * 1000 + static_cast<int>(vertex));
}

// Threads that start together, each filling and drawing chunks through its
// own VBO on one device: every draw fetches exactly its own thread's values,
// and no buffer serves two threads.
TEST(DynamicGeometryStress, ThreadsFillingChunksAtOnceNeverShareBytes)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        // The buffer mode this renderer is expected to lead to; it is compared after the run, not
        // set.
        uint32_t mode;
    };
    const Case cases[] = {{kGfxRendererOpenGLES3x, kGeometryBufferOrphan}, {kGfxRendererNull, kGeometryBufferAppend}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        GeometryTestDevice device(c.renderer);
        ScopedDynamicGeometry geometry(device);
        // A start gate: each thread counts it down once its VBO exists and then spins until it
        // reaches zero, so that the threads really overlap.
        std::atomic<int> waiting{kGeometryStressThreads};
        // Sized before the threads start, and each thread touches its own element, so no lock is
        // needed. The main thread reads the sets after the join.
        std::vector<std::set<const GfxBuffer*>> used(kGeometryStressThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kGeometryStressThreads; ++t)
        {
            // The loop variable is captured by value, since it moves on while the thread is
            // already running.
            threads.emplace_back(
                [&, t]
                {
                    DynamicGeometryVBO vbo(device);
                    waiting.fetch_sub(1);
                    while (waiting.load() > 0)
                    {
                    }
                    for (int chunk = 0; chunk < kGeometryStressChunks; ++chunk)
                    {
                        // Sizes that keep the offsets of the threads apart.
                        const uint32_t count = 4 + static_cast<uint32_t>((chunk * 7 + t * 3) % 29) * 4;
                        // 8, 12, 16 or 20 bytes, a different stride for each thread.
                        const uint32_t stride = 8 + 4 * static_cast<uint32_t>(t);
                        const int topology = chunk % 2 == 0 ? kPrimitiveQuads : kPrimitiveTriangleStrip;
                        void* vertices = nullptr;
                        void* indices = nullptr;
                        if (!GetDynamicVBOChunk(vbo, stride, count, 0, topology, &vertices, &indices))
                        {
                            ADD_FAILURE() << "no chunk";
                            return;
                        }
                        for (uint32_t i = 0; i < count; ++i)
                        {
                            const float id = StressVertexId(t, chunk, i);
                            // Writes the first four bytes of each vertex; the rest of the stride
                            // is left alone, as the checks do not need it.
                            std::memcpy(static_cast<uint8_t*>(vertices) + static_cast<size_t>(i) * stride, &id, sizeof(id));
                        }
                        vbo.ReleaseChunk(count, 0);
                        // Noted by the thread itself, because the record looked up here belongs to
                        // the calling thread.
                        used[static_cast<size_t>(t)].insert(GetThreadGeometryBuffers()->slots[0].buffer);
                        used[static_cast<size_t>(t)].insert(GetThreadGeometryBuffers()->slots[1].buffer);
                        vbo.DrawChunk(nullptr);
                    }
                });
        }
        for (std::thread& thread : threads)
            thread.join();

        EXPECT_EQ(c.mode, GetGeometryBufferMode());
        for (int a = 0; a < kGeometryStressThreads; ++a)
            for (int b = a + 1; b < kGeometryStressThreads; ++b)
                for (const GfxBuffer* buffer : used[static_cast<size_t>(a)])
                {
                    // Slots can be empty, and an empty slot in two threads is not a shared buffer.
                    if (buffer != nullptr)
                    {
                        EXPECT_EQ(0u, used[static_cast<size_t>(b)].count(buffer)) << "threads " << a << " and " << b;
                    }
                }

        // Each chunk drew once (quads as triangles, strips as they are), its
        // values in the order of the topology.
        ASSERT_EQ(static_cast<size_t>(kGeometryStressThreads * kGeometryStressChunks), device.draws.size());
        // Together with the count above, distinct pairs of thread and chunk mean that no chunk was
        // lost or drawn twice.
        std::set<int> seen;
        for (const GeometryTestDevice::Draw& draw : device.draws)
        {
            ASSERT_FALSE(draw.vertices.empty());
            // An id such as 2017005 splits into thread 2 and chunk 17. Any vertex of the chunk
            // would do, as the last three digits drop out.
            const int first = static_cast<int>(draw.vertices[0]);
            const int thread = first / 1000000;
            const int chunk = first / 1000 % 1000;
            EXPECT_TRUE(seen.insert(thread * 1000 + chunk).second);
            // Quads arrive as indexed triangles, so the value fetched at position i must be the id
            // of the vertex that index i names, counted from the start of the chunk.
            if (draw.range.topology == kPrimitiveTriangles)
            {
                for (size_t i = 0; i < draw.vertices.size(); ++i)
                    EXPECT_EQ(StressVertexId(thread, chunk, draw.indices[i]), draw.vertices[i]);
            }
            else
            {
                for (size_t i = 0; i < draw.vertices.size(); ++i)
                    EXPECT_EQ(StressVertexId(thread, chunk, static_cast<uint32_t>(i)), draw.vertices[i]);
            }
        }
    }
}

// Engine clean-up frees every thread's record: no thread finds its old one
// afterwards, neither the cleaning thread nor one that found its record
// before, and each gets a fresh record (a new buffer, a chunk from 0) when it
// reserves again.
TEST(DynamicGeometryStress, AfterEngineCleanUpNoThreadFindsItsFreedRecordAndEachReservesInAFreshOne)
{
    GeometryTestDevice device;
    ScopedDynamicGeometry geometry(device);
    ASSERT_NE(nullptr, AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, 100, 1).buffer);
    ASSERT_NE(nullptr, AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, 50, 1).buffer);
    ASSERT_NE(nullptr, GetThreadGeometryBuffers());
    // The first request took 0 to 100, so the second begins at 100. An offset other than 0 is
    // needed here to tell an old record from a fresh one later.
    EXPECT_EQ(100u, GetThreadGeometryBuffers()->chunkOffset[0]);

    // The other thread reserves, waits while this one cleans up, then looks.
    std::promise<void> reserved;
    std::promise<void> cleaned;
    std::shared_future<void> cleanedSignal = cleaned.get_future().share();
    bool otherFoundNone = false;
    // Starts at 1, so that a thread which gave up early cannot pass the check for 0.
    uint64_t otherOffsetAfter = 1;
    bool otherBufferAfter = false;
    std::thread other(
        [&]
        {
            const bool got = AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, 100, 1).buffer != nullptr &&
                             AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, 70, 1).buffer != nullptr &&
                             GetThreadGeometryBuffers() != nullptr;
            // Signalled even if reserving failed, so that the main thread does not wait for
            // nothing.
            reserved.set_value();
            // The time limit turns a missing signal into a failed check instead of a hanging test.
            if (!got || cleanedSignal.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
                return;
            // Has to be looked up before the next request, which creates a new record.
            otherFoundNone = GetThreadGeometryBuffers() == nullptr;
            const GeometryBufferRecord again = AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, 40, 1);
            otherBufferAfter = again.buffer != nullptr;
            otherOffsetAfter = GetThreadGeometryOffset(again);
        });
    ASSERT_EQ(std::future_status::ready, reserved.get_future().wait_for(std::chrono::seconds(30)));
    DestroyGeometryBuffers();
    CleanupThreadGeometryBuffers();
    // Given after both clean-up calls, so the other thread looks when its record is already gone.
    cleaned.set_value();
    // The results are plain variables, so they may be read only once the thread has ended.
    other.join();

    EXPECT_EQ(nullptr, GetThreadGeometryBuffers()) << "the cleaning thread found a freed record";
    EXPECT_TRUE(otherFoundNone) << "the other thread found its freed record";
    EXPECT_TRUE(otherBufferAfter);
    EXPECT_EQ(0u, otherOffsetAfter) << "the other thread's next chunk starts a fresh buffer";
    // Taken after the other thread has made its new buffer, so the increase of one below belongs
    // to this thread alone.
    const int createdBefore = device.created;
    const GeometryBufferRecord record = AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, 30, 1);
    ASSERT_NE(nullptr, record.buffer);
    EXPECT_EQ(createdBefore + 1, device.created);
    ASSERT_NE(nullptr, GetThreadGeometryBuffers());
    EXPECT_EQ(0u, GetThreadGeometryBuffers()->chunkOffset[0]);
    // The new chunk covers 0 to 30, with no trace of the earlier offset 100.
    EXPECT_EQ(30u, GetThreadGeometryBuffers()->chunkEnd[0]);
}
} // namespace
