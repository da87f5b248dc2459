#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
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
constexpr int kGeometryStressChunks = 300;

// The first float of vertex i of chunk c of thread t.
float StressVertexId(int thread, int chunk, uint32_t vertex)
{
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
        uint32_t mode;
    };
    const Case cases[] = {{kGfxRendererOpenGLES3x, kGeometryBufferOrphan}, {kGfxRendererNull, kGeometryBufferAppend}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        GeometryTestDevice device(c.renderer);
        ScopedDynamicGeometry geometry(device);
        std::atomic<int> waiting{kGeometryStressThreads};
        std::vector<std::set<const GfxBuffer*>> used(kGeometryStressThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kGeometryStressThreads; ++t)
        {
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
                            std::memcpy(static_cast<uint8_t*>(vertices) + static_cast<size_t>(i) * stride, &id, sizeof(id));
                        }
                        vbo.ReleaseChunk(count, 0);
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
                    if (buffer != nullptr)
                    {
                        EXPECT_EQ(0u, used[static_cast<size_t>(b)].count(buffer)) << "threads " << a << " and " << b;
                    }
                }

        // Each chunk drew once (quads as triangles, strips as they are), its
        // values in the order of the topology.
        ASSERT_EQ(static_cast<size_t>(kGeometryStressThreads * kGeometryStressChunks), device.draws.size());
        std::set<int> seen;
        for (const GeometryTestDevice::Draw& draw : device.draws)
        {
            ASSERT_FALSE(draw.vertices.empty());
            const int first = static_cast<int>(draw.vertices[0]);
            const int thread = first / 1000000;
            const int chunk = first / 1000 % 1000;
            EXPECT_TRUE(seen.insert(thread * 1000 + chunk).second);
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
} // namespace
