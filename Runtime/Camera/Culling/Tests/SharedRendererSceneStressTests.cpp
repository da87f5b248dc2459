/*
 * Races the destruction of a cull against jobs that hold its shared renderer scene, and counts
 * light references to see that the scene gives its own back exactly once. In each round the count
 * goes from 3 (the cull) to 6 (cull and scene) and must be 0 once the jobs are done; 3 left would
 * mean a leaked scene, a negative count a double release.
 */
#include <atomic>

#include <gtest/gtest.h>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
std::atomic<int> s_StressLightReferences{0};

void RetainStressLight(LightRenderData*)
{
    s_StressLightReferences.fetch_add(1);
}
void ReleaseStressLight(LightRenderData*)
{
    s_StressLightReferences.fetch_sub(1);
}

constexpr int kSharedSceneHolders = 16;

// A render-loop job: takes and drops references many times, then drops the
// one it was handed. Whichever job is last destroys the scene.
void HoldSharedSceneJob(void* data, unsigned)
{
    SharedRendererScene& scene = *static_cast<SharedRendererScene*>(data);
    for (int i = 0; i < 2000; ++i)
    {
        // The job still holds the reference it was handed, so this pair never brings the count to
        // zero.
        scene.AddRef();
        scene.Release();
    }
    scene.Release();
}

TEST(SharedRendererSceneStressTest, ReferencesDroppedOnJobsWhileTheCullIsDestroyedFreeTheSceneOnce)
{
    Seam<LightRenderDataServices>::ScopedOverride lightRenderDataServicesSeam;
    CreateJobQueues(3);
    lightRenderDataServicesSeam->retain = RetainStressLight;
    lightRenderDataServicesSeam->release = ReleaseStressLight;
    int lightTags[3] = {};
    for (int round = 0; round < 20; ++round)
    {
        // The cull's own references.
        s_StressLightReferences = 3;
        CullResults* results = CreateCullResults();
        results->parameters.perObjectLists = 0;
        for (int& tag : lightTags)
        {
            VisibleLight light;
            // The tag's address only serves as a distinct non-null pointer; the two counting
            // functions never read through it.
            light.lightData = reinterpret_cast<LightRenderData*>(&tag);
            results->visibleLights.push_back(light);
        }
        results->lightsBlock.directionalCount = 3;
        SharedRendererScene& scene = results->GetOrCreateSharedRendererScene();
        EXPECT_EQ(s_StressLightReferences.load(), 6);
        // Taken before scheduling, so that the scene cannot die before a late job has started.
        for (int i = 0; i < kSharedSceneHolders; ++i)
            scene.AddRef();
        JobFence fence;
        ScheduleJobForEach(fence, HoldSharedSceneJob, &scene, kSharedSceneHolders, nullptr);
        DestroyCullResults(results);
        SyncFence(fence);
        EXPECT_EQ(s_StressLightReferences.load(), 0) << round;
    }
    DestroyJobQueues();
}
} // namespace
