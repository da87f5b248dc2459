// One directional light's shadow-caster culling over 100,000 scene nodes,
// from scheduling its jobs to the finished caster list (the planes of the
// light and camera, the node filter, the plane test and the caster filter,
// on as many workers as the machine has cores beside the main thread), beside
// a plain single-threaded loop that does the same plane test per node.

#include <algorithm>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/Light/ShadowCasterCulling.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr int32_t kShadowCasterBenchmarkNodes = 100000;

// The least a node needs to point at: fixed answers and no materials. One instance serves all the
// nodes.
class ShadowCasterBenchmarkRenderer : public BaseRenderer
{
public:
    ShadowCasterBenchmarkRenderer() : BaseRenderer(kRendererMesh) {}
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
};

// A perspective camera at the origin looking along +z (60 degrees, near
// 0.3, far 200, shadow distance 100), a light slanting down through it, and
// casters spread over and around the frustum.
struct ShadowCasterBenchmarkScene
{
    CullResults results;
    ShadowCasterBenchmarkRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    LightRenderData* light = nullptr;

    ShadowCasterBenchmarkScene()
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 200.0f);
        Matrix4x4f worldToView = Matrix4x4f::identity;
        // Flips z, so a point at world z = 10 lands at view z = -10, in front of a camera that
        // looks down its negative z axis.
        worldToView.Get(2, 2) = -1.0f;
        // Constructed in place in job-allocator memory with the type's own alignment, then handed
        // to results below.
        void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), alignof(ShadowCullData));
        ShadowCullData* block = new (memory) ShadowCullData();
        block->worldToClipMatrix = projection * worldToView;
        Matrix4x4f::InvertFull(block->worldToClipMatrix, block->shadowClipToWorld);
        FrustumPlane frustum[kFrustumPlaneCount];
        ExtractProjectionPlanes(block->worldToClipMatrix, frustum);
        // The same six planes go to the shadow block's two lists and to the culling parameters, so
        // the three views of the camera agree; cullingPlaneCount below has to match.
        for (int i = 0; i < 6; ++i)
        {
            block->shadowCullingPlanes[i] = Plane{frustum[i].normal, frustum[i].distance};
            block->cameraCullingPlanes[i] = block->shadowCullingPlanes[i];
            results.parameters.cullingPlanes[i] = block->shadowCullingPlanes[i];
        }
        block->nearClip = 0.3f;
        block->farClip = 200.0f;
        block->shadowDistance = 100.0f;
        block->projectionShadowDistance = 200.0f;
        results.shadowCullData = block;
        results.parameters.cullingPlaneCount = 6;
        results.parameters.worldToClipMatrix = block->worldToClipMatrix;
        results.parameters.renderingPath = 1;

        // A fixed seed gives both benchmarks the same nodes, so their caster counts can be
        // compared.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> side(-150.0f, 150.0f);
        // Reaches behind the camera and past the far plane at 200, so some boxes lie outside the
        // frustum in depth too.
        std::uniform_real_distribution<float> depth(-50.0f, 250.0f);
        std::uniform_real_distribution<float> size(0.2f, 3.0f);
        for (int32_t i = 0; i < kShadowCasterBenchmarkNodes; ++i)
        {
            SceneNode node;
            node.renderer = &renderer;
            // Every node is marked as a shadow caster, so the baseline can leave out a test of
            // this flag.
            node.flags = 1u << kSceneNodeCastShadowsShift;
            nodes.push_back(node);
            bounds.emplace_back(Vector3f(side(random), side(random), depth(random)), Vector3f(size(random), size(random), size(random)));
        }
        // Raw pointers into both vectors, taken only after the loop because push_back may move the
        // storage. Neither vector may grow after this.
        results.parameters.renderers[kCullStaticRenderers] = RendererCullData{bounds.data(), nodes.data(), nodes.size()};

        light = LightRenderData::Create(kMemDefault);
        light->type = kLightDirectional;
        // Normalized to about (0.28, -0.94, 0.19) and stored as the matrix's third column, which
        // carries the light's direction.
        const Vector3f direction = Normalize(Vector3f(0.3f, -1.0f, 0.2f));
        light->localToWorldNoScale.Get(0, 2) = direction.x;
        light->localToWorldNoScale.Get(1, 2) = direction.y;
        light->localToWorldNoScale.Get(2, 2) = direction.z;
        VisibleLight visible;
        visible.lightData = light;
        results.visibleLights.push_back(visible);
        // Index 0 is the visible light pushed just above.
        results.shadowedLights.emplace_back().visibleLightIndex = 0;
    }
    // The body runs before any member is destroyed, so the fences are synced while nodes and
    // bounds still exist.
    ~ShadowCasterBenchmarkScene()
    {
        // The cull results release the visible light's reference.
        results.SyncFences();
    }
};

void BM_CullShadowCasters(benchmark::State& state)
{
    ShadowCasterBenchmarkScene scene;
    // One worker fewer than the hardware threads, as the main thread takes part: 8 give 7.
    // hardware_concurrency may return 0, and max then still yields one worker.
    CreateJobQueues(std::max(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1));
    ShadowedLightCullRecord& record = scene.results.shadowedLights[0];
    for (auto _ : state)
    {
        CullShadowCasters(scene.results, 1);
        // The caster list is complete only after this wait; without it the loop would time little
        // more than the scheduling.
        SyncFence(record.casterCullingFence);
        benchmark::DoNotOptimize(record.casterLists[kCullStaticRenderers].indices);
    }
    ShutdownJobQueues();
    DestroyJobQueues();
    state.SetItemsProcessed(state.iterations() * kShadowCasterBenchmarkNodes);
    state.counters["casters"] = static_cast<double>(record.casterLists[kCullStaticRenderers].size);
    state.counters["planes"] = static_cast<double>(record.cullingParameters.cullingPlaneCount);
}
// Wall-clock time, because the main thread's CPU time would leave out the work done on the job
// threads.
BENCHMARK(BM_CullShadowCasters)->UseRealTime();

void BM_CullShadowCastersPlainLoopBaseline(benchmark::State& state)
{
    ShadowCasterBenchmarkScene scene;
    // The light's planes as the caster culling makes them.
    CullShadowCasters(scene.results, 1);
    ShadowedLightCullRecord& record = scene.results.shadowedLights[0];
    SyncFence(record.casterCullingFence);
    // Points into the record, so the scene must not be culled again while the loop uses it.
    const Plane* planes = record.cullingParameters.cullingPlanes;
    const int planeCount = record.cullingParameters.cullingPlaneCount;
    // Sized for the case where every node passes, so the loop writes by index without growing the
    // vector.
    std::vector<int32_t> casters(scene.nodes.size());
    int32_t count = 0;
    for (auto _ : state)
    {
        // Reset on every pass, so the counter reported at the end is one pass's casters and not a
        // running total.
        count = 0;
        for (int32_t i = 0; i < kShadowCasterBenchmarkNodes; ++i)
            if (IntersectAABBPlanes(scene.bounds[static_cast<size_t>(i)], planes, planeCount))
                casters[static_cast<size_t>(count++)] = i;
        benchmark::DoNotOptimize(casters.data());
    }
    state.SetItemsProcessed(state.iterations() * kShadowCasterBenchmarkNodes);
    state.counters["casters"] = static_cast<double>(count);
    state.counters["planes"] = static_cast<double>(planeCount);
}
BENCHMARK(BM_CullShadowCastersPlainLoopBaseline);
} // namespace
