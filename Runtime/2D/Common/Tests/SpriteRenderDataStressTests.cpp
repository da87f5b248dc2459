/*
 * Hands mesh references from the main thread to one job through a locked queue, while the main
 * thread regenerates the quad after each hand-over. The job checks that each mesh is a whole
 * square and releases it. Mismatches go into an atomic counter, read after the join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

namespace
{
// A rendering job reads meshes the main thread acquired for it while the main
// thread keeps replacing the record's mesh; each mesh must stay whole until
// the job drops it.
TEST(SpriteRenderDataStress, JobReadsAcquiredMeshesWhileTheMainThreadReplacesThem)
{
    SpriteRenderData renderData;
    renderData.GenerateQuad(Rectf(0, 0, 2, 2), Vector2f(0, 0), 1);
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<SharedMeshData*> queue;
    bool done = false;
    std::atomic<int> bad{0};

    std::thread job([&] {
        for (;;)
        {
            SharedMeshData* mesh = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return done || !queue.empty(); });
                // Empty after the wait means done is set, so the job leaves only once it has
                // released each queued mesh.
                if (queue.empty())
                    return;
                mesh = queue.front();
                queue.pop_front();
            }
            // A quad of side s has its first corner at (-s/2, s/2).
            float first[3];
            float last[3];
            const VertexData& data = mesh->m_VertexData;
            const uint8_t* position = const_cast<VertexData&>(data).GetChannelData(kVertexChannelPosition);
            const uint32_t stride = data.GetStream(0).stride;
            std::memcpy(first, position, sizeof(first));
            std::memcpy(last, position + 3 * stride, sizeof(last));
            if (data.GetVertexCount() != 4 || mesh->m_IndexBuffer.size() != 12 || first[0] != -first[1] || last[0] != first[1])
                ++bad;
            mesh->Release();
        }
    });

    for (int i = 0; i < 2000; ++i)
    {
        // The reference is taken before the mesh is queued; while the job holds it, GenerateQuad
        // below has to work on another mesh.
        SharedMeshData* mesh = renderData.AcquireMeshData();
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(mesh);
        }
        ready.notify_one();
        const float side = static_cast<float>(2 + i % 7);
        renderData.GenerateQuad(Rectf(0, 0, side, side), Vector2f(0, 0), 1);
        if (i % 3 == 0)
        {
            // The copy shares the mesh until its own GenerateQuad, which must leave renderData's
            // square alone.
            SpriteRenderData copy(renderData);
            copy.GenerateQuad(Rectf(0, 0, 4, 4), Vector2f(0, 0), 1);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ready.notify_one();
    job.join();
    EXPECT_EQ(0, bad.load());
    // The join comes first because a job still running could hold references; afterwards the
    // record's own is left.
    EXPECT_EQ(1, renderData.GetMeshData().GetRefCount());
}
} // namespace
