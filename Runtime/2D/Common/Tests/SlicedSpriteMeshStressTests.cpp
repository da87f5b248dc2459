#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/2D/Common/SlicedSpriteMesh.h"
#include "Runtime/2D/Common/SpriteMeshGenerator.h"
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// A sliced or tiled job for the mesh, its cells from the size (borders 1, a
// 4 x 4 sprite, texture coordinates over the unit square).
SlicedSpriteMeshJob MakeSlicedStressJob(SharedMeshData* mesh, const Vector2f& size, int mode)
{
    SlicedSpriteMeshJob job{};
    job.spriteSize = Vector2f(4, 4);
    job.outerUVs = Vector4f(0, 0, 1, 1);
    job.drawMode = mode;
    job.cellCount = ComputeSliceCells(Vector4f(1, 1, 1, 1), Vector2f(-size.x * 0.5f, -size.y * 0.5f), size, job.spriteSize, job.cells);
    uint64_t vertices = 0, indices = 0;
    CountSlicedSpriteGeometry(0.5f, mode, false, job.cells, job.cellCount, vertices, indices);
    ResizeSpriteMeshVertices(*mesh, static_cast<uint32_t>(vertices));
    ResizeSpriteMeshIndices(*mesh, static_cast<uint32_t>(indices));
    job.mesh = mesh;
    return job;
}

std::vector<uint8_t> SlicedMeshBytes(const SharedMeshData& mesh)
{
    const uint8_t* vertices = mesh.m_VertexData.GetData();
    std::vector<uint8_t> bytes(vertices, vertices + mesh.m_VertexData.GetDataSize());
    bytes.insert(bytes.end(), mesh.m_IndexBuffer.begin(), mesh.m_IndexBuffer.end());
    return bytes;
}

// Many renderers' meshes filled at once, each waited for by the main thread
// before it reads the mesh; each must equal the same fill run inline. The
// last 16 are tiled past kSlicedSpriteInlineFillVertices, so their fills run
// on the workers.
TEST(SlicedSpriteMeshStress, ScheduledFillsEqualInlineFillsAfterTheWait)
{
    CreateJobQueues(4);
    constexpr int kSmallRenderers = 48;
    constexpr int kRenderers = kSmallRenderers + 16;
    std::vector<SpriteRenderData> scheduled(kRenderers);
    std::vector<SpriteRenderData> reference(kRenderers);
    std::vector<JobFence> fences(kRenderers);
    for (int round = 0; round < 20; ++round)
    {
        for (int i = 0; i < kRenderers; ++i)
        {
            const bool large = i >= kSmallRenderers;
            const Vector2f size = large ? Vector2f(40.0f + 0.37f * float((i * 7 + round) % 23), 44.0f + 0.41f * float((i * 5 + round) % 19))
                                        : Vector2f(3.0f + 0.37f * float((i * 7 + round) % 23), 2.5f + 0.41f * float((i * 5 + round) % 19));
            const int mode = large || (i + round) % 2 != 0 ? kSpriteDrawModeTiled : kSpriteDrawModeSliced;
            SharedMeshData* inlineMesh = reference[i].AcquireWritableMeshData();
            WriteSlicedSpriteMesh(MakeSlicedStressJob(inlineMesh, size, mode));
            inlineMesh->Release();
            SharedMeshData* mesh = scheduled[i].AcquireWritableMeshData();
            const SlicedSpriteMeshJob job = MakeSlicedStressJob(mesh, size, mode);
            ASSERT_EQ(large, mesh->m_VertexData.GetVertexCount() > kSlicedSpriteInlineFillVertices) << "renderer " << i;
            ScheduleSlicedSpriteMeshJob(fences[i], mode, job);
        }
        for (int i = 0; i < kRenderers; ++i)
        {
            CompleteSlicedSpriteMesh(fences[i], scheduled[i]);
            ASSERT_EQ(SlicedMeshBytes(reference[i].GetMeshData()), SlicedMeshBytes(scheduled[i].GetMeshData())) << "round " << round << ", renderer " << i;
        }
    }
    ShutdownJobQueues();
    DestroyJobQueues();
}
} // namespace
