// The camera's node culling (plane test four planes at a time, then the
// per-layer distance) over 100,000 nodes with six planes, and the whole
// renderer-culling job group over the same scene (collection, planes and
// distances in ranges on the job workers, then the combine), each beside a
// plain single-threaded loop that tests each node's box against the six
// planes one at a time.

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Camera/Culling/CullingKernels.h"
#include "Runtime/Camera/Culling/RendererCullingJobs.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr size_t kCullingBenchmarkNodes = 100000;

class CullingBenchmarkRenderer : public BaseRenderer
{
public:
    CullingBenchmarkRenderer() : BaseRenderer(kRendererMesh) {}
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
};

struct CullingBenchmarkScene
{
    CullingBenchmarkRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    CullingParameters parameters;

    CullingBenchmarkScene() : nodes(kCullingBenchmarkNodes), bounds(kCullingBenchmarkNodes)
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f);
        std::uniform_real_distribution<float> size(0.1f, 2.0f);
        for (size_t i = 0; i < kCullingBenchmarkNodes; ++i)
        {
            nodes[i].renderer = &renderer;
            nodes[i].layer = static_cast<int32_t>(i % 8);
            bounds[i] = AABB(Vector3f(position(random), position(random), position(random)),
                             Vector3f(size(random), size(random), size(random)));
        }
        // A frustum-like set of six planes looking down +z from the origin,
        // seeing about a quarter of the scene.
        const float c = std::sqrt(0.5f);
        parameters.cullingPlanes[kCullingPlaneLeft] = Plane{Vector3f(c, 0, c), 0.0f};
        parameters.cullingPlanes[kCullingPlaneRight] = Plane{Vector3f(-c, 0, c), 0.0f};
        parameters.cullingPlanes[kCullingPlaneBottom] = Plane{Vector3f(0, c, c), 0.0f};
        parameters.cullingPlanes[kCullingPlaneTop] = Plane{Vector3f(0, -c, c), 0.0f};
        parameters.cullingPlanes[kCullingPlaneNear] = Plane{Vector3f(0, 0, 1), -0.3f};
        parameters.cullingPlanes[kCullingPlaneFar] = Plane{Vector3f(0, 0, -1), 1000.0f};
        parameters.cullingPlaneCount = 6;
        parameters.layerCull = kLayerCullSpherical;
        for (int layer = 0; layer < kCullingLayerCount; ++layer)
            parameters.layerFarCullDistances[layer] = layer == 0 ? 0.0f : 150.0f;
    }
};

void BM_CullNodesByPlanesAndLayerDistance(benchmark::State& state)
{
    CullingBenchmarkScene scene;
    std::vector<int32_t> storage(kCullingBenchmarkNodes);
    IndexList list{storage.data(), 0, static_cast<int32_t>(storage.size())};
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCullingBenchmarkNodes; ++i)
            storage[i] = static_cast<int32_t>(i);
        list.size = static_cast<int32_t>(kCullingBenchmarkNodes);
        CullNodesByPlanes(scene.parameters, scene.nodes.data(), scene.bounds.data(), list);
        CullNodesByLayerDistance(scene.parameters, scene.nodes.data(), scene.bounds.data(), list);
        benchmark::DoNotOptimize(list.size);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCullingBenchmarkNodes));
    state.counters["visible"] = static_cast<double>(list.size);
}
BENCHMARK(BM_CullNodesByPlanesAndLayerDistance);

// Baseline: one box-plane test per plane per node, survivors appended.
void BM_CullNodesPlainLoopBaseline(benchmark::State& state)
{
    CullingBenchmarkScene scene;
    std::vector<int32_t> storage(kCullingBenchmarkNodes);
    int32_t kept = 0;
    for (auto _ : state)
    {
        kept = 0;
        for (size_t i = 0; i < kCullingBenchmarkNodes; ++i)
        {
            const AABB& box = scene.bounds[i];
            bool inside = true;
            for (int p = 0; p < scene.parameters.cullingPlaneCount && inside; ++p)
            {
                const Plane& plane = scene.parameters.cullingPlanes[p];
                const float distance = Dot(plane.normal, box.m_Center) + plane.d;
                const float radius = Dot(Abs(plane.normal), box.m_Extent);
                inside = distance + radius >= 0.0f;
            }
            if (inside)
                storage[kept++] = static_cast<int32_t>(i);
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCullingBenchmarkNodes));
    state.counters["visible"] = static_cast<double>(kept);
}
BENCHMARK(BM_CullNodesPlainLoopBaseline);

// The renderer-culling job group over the same scene as one set of dynamic
// renderers, with as many workers as the machine has cores beside the main
// thread, waited for as the camera's cull does.
void BM_RendererCullingJobGroup(benchmark::State& state)
{
    CullingBenchmarkScene scene;
    scene.parameters.renderers[kCullDynamicRenderers] = RendererCullData{scene.bounds.data(), scene.nodes.data(), kCullingBenchmarkNodes};
    std::vector<int32_t> storage(kCullingBenchmarkNodes);
    IndexList lists[kRendererCullListCount] = {};
    lists[kCullDynamicRenderers] = IndexList{storage.data(), 0, static_cast<int32_t>(storage.size())};
    CreateJobQueues(std::max(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1));
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleRendererCulling(fence, scene.parameters, lists);
        SyncFence(fence);
        benchmark::DoNotOptimize(lists[kCullDynamicRenderers].size);
    }
    ShutdownJobQueues();
    DestroyJobQueues();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCullingBenchmarkNodes));
    state.counters["visible"] = static_cast<double>(lists[kCullDynamicRenderers].size);
}
BENCHMARK(BM_RendererCullingJobGroup)->UseRealTime();
} // namespace
