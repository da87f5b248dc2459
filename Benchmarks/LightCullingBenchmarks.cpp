// A camera's culling of 1,000 point and spot lights, from scheduling the
// frustum jobs to the finished visible-light records (the jobs on as many
// workers as the machine has cores beside the main thread, then the combine
// and the record build), beside a plain single-threaded loop that does the
// same frustum test, screen rectangle and record per light.

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/Light/PointSpotLightCulling.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Sizes the scene and the block's capacity, and scales the item counts of both benchmarks.
constexpr int32_t kLightCullingBenchmarkLights = 1000;

// A perspective camera at the origin looking along +z (90 degrees, near 0.3,
// far 200) and lights spread over and around its frustum.
struct LightCullingBenchmarkScene
{
    // The block below holds raw pointers into these members, so a scene must stay where it was
    // built and its light, sphere, eye and value vectors must keep their size after the
    // constructor.
    CullResults results;
    std::vector<LightRenderData*> lights;
    std::vector<Vector4f> spheres;
    std::vector<LightCullingEyeRecord> eyes;
    std::vector<int32_t> values;
    LightCullingBlock block{};

    LightCullingBenchmarkScene()
    {
        Matrix4x4f projection;
        projection.SetPerspective(90.0f, 1.0f, 0.3f, 200.0f);
        Matrix4x4f worldToView = Matrix4x4f::identity;
        // View space looks along -z, so z is negated before projecting: a light at world z = 10
        // lands at view z = -10, in front of the camera.
        worldToView.Get(2, 2) = -1.0f;
        results.parameters.worldToClipMatrix = projection * worldToView;
        // Sine and cosine of 45 degrees, half the field of view. The normals point inwards: (0, 0,
        // 10) is about 7.07 inside each side plane, and (-10, 0, 10) lies exactly on the first.
        const float c = 0.70710678f;
        const Plane planes[6] = {{{c, 0, c}, 0}, {{-c, 0, c}, 0}, {{0, c, c}, 0}, {{0, -c, c}, 0}, {{0, 0, 1}, -0.3f}, {{0, 0, -1}, 200}};
        for (int i = 0; i < 6; ++i)
            results.parameters.cullingPlanes[i] = planes[i];
        results.parameters.cullingPlaneCount = 6;

        // The fixed seed gives both benchmarks the same lights, so their times and record counts
        // can be compared.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> side(-150.0f, 150.0f);
        // Depths run past the near and far planes at both ends, so some lights lie behind the
        // camera or beyond its reach.
        std::uniform_real_distribution<float> depth(-20.0f, 220.0f);
        std::uniform_real_distribution<float> range(1.0f, 12.0f);
        for (int32_t i = 0; i < kLightCullingBenchmarkLights; ++i)
        {
            LightRenderData* light = LightRenderData::Create(kMemDefault);
            light->type = (i & 1) != 0 ? kLightSpot : kLightPoint;
            light->range = range(random);
            light->localToWorldNoScale.SetPosition(Vector3f(side(random), side(random), depth(random)));
            // A spot's sphere is centred on its tip and has to reach the rim of the cone, which is
            // farther than the range: a range of 8 with an inverse cosine of 1.25 gives a radius
            // of 10.
            const float radius = light->type == kLightSpot ? light->range * light->invCosHalfSpotAngle : light->range;
            lights.push_back(light);
            spheres.emplace_back(light->localToWorldNoScale.GetPosition(), radius);
        }
        eyes.resize(lights.size());
        values.resize(lights.size() * 2);
        // The pointers are taken only now that the vectors have their final size, since a later
        // reallocation would leave them dangling.
        block.results = &results;
        block.eyeCount = 1;
        block.capacity = kLightCullingBenchmarkLights;
        block.count = kLightCullingBenchmarkLights;
        block.lights = lights.data();
        block.spheres = spheres.data();
        block.eyeRecords = eyes.data();
        // Views the 2,000 integers as 1,000 rows of two, one row per light.
        block.values = reinterpret_cast<int32_t(*)[2]>(values.data());
        // Reserving here keeps vector growth out of the timed loops.
        results.visibleLights.reserve(lights.size());
    }
    ~LightCullingBenchmarkScene()
    {
        ClearRecords();
        for (LightRenderData* light : lights)
            light->Release();
    }
    void ClearRecords()
    {
        // Each record's light is released before clear() discards the pointer to it.
        for (const VisibleLight& record : results.visibleLights)
            record.lightData->Release();
        results.visibleLights.clear();
    }
};

void BM_LightCullingJobs(benchmark::State& state)
{
    LightCullingBenchmarkScene scene;
    // The cast to int comes before the subtraction because hardware_concurrency may return 0: that
    // gives -1, which max raises to one worker, where unsigned arithmetic would wrap. Eight cores
    // give seven workers.
    CreateJobQueues(std::max(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1));
    for (auto _ : state)
    {
        // Dropping the previous pass's records first stops the list from growing, and leaves the
        // last pass's records for the counter after the loop.
        scene.ClearRecords();
        JobFence fence;
        PrepareLightCulling(scene.block);
        ScheduleLightCulling(scene.block, fence);
        // The records are built from what the jobs produce, so the main thread waits for them
        // here.
        SyncFence(fence);
        BuildVisibleLightRecords(scene.block);
        ReleaseLightCulling(scene.block);
        benchmark::DoNotOptimize(scene.results.visibleLights.data());
    }
    ShutdownJobQueues();
    DestroyJobQueues();
    state.SetItemsProcessed(state.iterations() * kLightCullingBenchmarkLights);
    state.counters["records"] = static_cast<double>(scene.results.visibleLights.size());
}
// Wall-clock time is needed because the main thread's CPU time would leave out work done on the
// workers.
BENCHMARK(BM_LightCullingJobs)->UseRealTime();

void BM_LightCullingPlainLoopBaseline(benchmark::State& state)
{
    LightCullingBenchmarkScene scene;
    ShadowCullData camera;
    FillLightCullingCameraFromParameters(scene.results, camera);
    LightCullingFrustumInfo info;
    FillLightCullingFrustumInfo(camera, info);
    const Plane* planes = scene.results.parameters.cullingPlanes;
    for (auto _ : state)
    {
        scene.ClearRecords();
        for (int32_t i = 0; i < kLightCullingBenchmarkLights; ++i)
        {
            const Vector4f& sphere = scene.spheres[static_cast<size_t>(i)];
            float closest = 0.0f;
            for (int p = 0; p < 6; ++p)
            {
                const float distance = planes[p].GetDistanceToPoint(sphere.xyz());
                if (distance < 0.0f && (closest == 0.0f || distance > closest))
                    closest = distance;
            }
            const float d = -closest;
            // With a radius of 4, a light at d = 3 is kept at full strength, one at d = 6 is kept
            // with a fade of 0.5, and one at d = 8 is skipped.
            if (d >= 2.0f * sphere.w)
                continue;
            Rectf rects[2] = {};
            // The mask stays zero when the rectangle is not computed, so a light in the fading
            // band still gets a record, but marked not visible.
            uint32_t mask = 0;
            if (d < sphere.w)
                ComputeLightScreenRect(camera, *scene.lights[static_cast<size_t>(i)], rects, mask);
            const bool visible = mask != 0;
            const float fade = d < sphere.w ? 1.0f : 1.0f - (d - sphere.w) / sphere.w;
            VisibleLight record;
            FillPointSpotLightRecord(info, camera, *scene.lights[static_cast<size_t>(i)], sphere, rects, false, visible, record, fade);
            scene.results.visibleLights.push_back(record);
        }
        benchmark::DoNotOptimize(scene.results.visibleLights.data());
    }
    state.SetItemsProcessed(state.iterations() * kLightCullingBenchmarkLights);
    state.counters["records"] = static_cast<double>(scene.results.visibleLights.size());
}
BENCHMARK(BM_LightCullingPlainLoopBaseline);
} // namespace
