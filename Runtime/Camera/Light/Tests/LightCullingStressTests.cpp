#include <memory>
#include <vector>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Light/Tests/LightTestSupport.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
using LightCullingStressTest = LightJobsTest<4>;

// Culls of many lights run their frustum jobs and finishing job while the
// main thread recolours every light: each cull's records keep the colour the
// lights had when it gathered them, every cull lists the same lights, and
// every reference comes back.
TEST_F(LightCullingStressTest, CullsKeepTheirLightsWhileTheMainThreadChangesThem)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 200; ++i)
    {
        Light& light = MakeLight();
        light.SetType(i % 2 == 0 ? kLightPoint : kLightSpot);
        light.GetGameObject().GetTransform().SetPosition(Vector3f(static_cast<float>(i % 20) - 10.0f, static_cast<float>(i / 20), 20.0f));
        light.SetRange(3.0f);
        lights.push_back(&light);
    }
    const Plane planes[6] = {{{1, 0, 0}, 10}, {{-1, 0, 0}, 10}, {{0, 1, 0}, 10}, {{0, -1, 0}, 10}, {{0, 0, 1}, -1}, {{0, 0, -1}, 100}};
    size_t expectedCount = 0;
    for (int round = 0; round < 30; ++round)
    {
        const float value = static_cast<float>(round) / 30.0f;
        for (Light* light : lights)
            light->SetColor(ColorRGBAf(value, 1.0f, 1.0f, 1.0f));
        auto results = std::make_unique<CullResults>();
        results->parameters.cullLights = 1;
        results->parameters.renderingPath = 1;
        for (int i = 0; i < 6; ++i)
            results->parameters.cullingPlanes[i] = planes[i];
        results->parameters.cullingPlaneCount = 6;
        size_t sizes[kRendererCullListCount] = {};
        results->AllocateVisibilityLists(sizes);
        CullScene(*results);
        // Recoloured while the jobs still hold the gathered records.
        for (Light* light : lights)
            light->SetColor(ColorRGBAf(value, 0.0f, 0.0f, 1.0f));
        SyncFence(results->lightCullingFinishFence);
        if (round == 0)
            expectedCount = results->visibleLights.size();
        EXPECT_EQ(expectedCount, results->visibleLights.size()) << round;
        EXPECT_LT(16u, results->visibleLights.size());
        for (const VisibleLight& record : results->visibleLights)
            EXPECT_EQ(ColorRGBAf(value, 1.0f, 1.0f, 1.0f), record.lightData->color) << round;
    }
    for (Light* light : lights)
        EXPECT_EQ(1, light->GetRenderData().GetRefCount());
}
} // namespace
