/*
 * Runs overlapping scene culls over one fixed set of lights and boxes and checks that they end
 * with the same shadow caster lists. A new cull starts before the previous one is synced, so the
 * jobs of two culls can be in flight while the main thread writes to the lights. The lists of the
 * first cull become the reference for the later ones. Lists are read after SyncFences, and the
 * lights' reference counts are checked once the last results are gone.
 */
#include <memory>
#include <vector>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Light/Tests/LightTestSupport.h"
#include "Runtime/Camera/Light/Tests/ShadowCasterTestSupport.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
using ShadowCasterCullingStressTest = LightJobsTest<4>;

// Flattens the lists light by light, then set by set, so equality also covers the order of the
// lights and of the casters in a list. The indices are copied and outlive the results they came
// from.
std::vector<std::vector<int32_t>> CasterListsOf(const CullResults& results)
{
    std::vector<std::vector<int32_t>> lists;
    for (const ShadowedLightCullRecord& record : results.shadowedLights)
        for (const IndexList& list : record.casterLists)
            lists.emplace_back(list.indices, list.indices + list.size);
    return lists;
}

// Two culls at a time run the caster jobs of a directional, two spot and two
// point lights over several ranges per set (the spot and point lights' jobs
// started from the light finishing job) while the main thread recolours the
// lights: every cull finds the same casters.
TEST_F(ShadowCasterCullingStressTest, OverlappingCullsFindTheSameCasters)
{
    struct LightSetup
    {
        int32_t type;
        Vector3f position;
        float pitch;
        float range;
    };
    const LightSetup setups[] = {{kLightDirectional, {0, 0, 0}, 70.0f, 10.0f},
                                 {kLightSpot, {0, 20, 40}, 90.0f, 30.0f},
                                 {kLightSpot, {5, 15, 35}, 80.0f, 25.0f},
                                 {kLightPoint, {0, 0, 30}, 0.0f, 8.0f},
                                 {kLightPoint, {-5, 3, 20}, 0.0f, 6.0f}};
    std::vector<Light*> lights;
    for (const LightSetup& setup : setups)
    {
        Light& light = MakeLight();
        light.SetType(setup.type);
        light.SetRange(setup.range);
        light.SetShadowType(1);
        Transform& transform = light.GetGameObject().GetTransform();
        transform.SetPosition(setup.position);
        transform.SetRotation(EulerToQuaternion(Vector3f(Deg2Rad(setup.pitch), 0.0f, 0.0f), kOrderDefault));
        lights.push_back(&light);
    }
    ShadowCasterTestSet sets[2];
    uint32_t state = 777u;
    auto next = [&state](float low, float high)
    {
        // Unsigned arithmetic wraps modulo 2^32. The upper 24 bits fit a float exactly, so the
        // factor stays below 1.
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 9000; ++i)
            sets[s].Add(AABB(Vector3f(next(-20, 20), next(-20, 30), next(-5, 110)), Vector3f(0.5f, 0.5f, 0.5f)));

    std::vector<std::vector<int32_t>> expected;
    std::unique_ptr<CullResults> previous;
    for (int round = 0; round < 12; ++round)
    {
        GetLightManager()->ProcessTransformChanges();
        auto results = std::make_unique<CullResults>();
        PrepareOrthoShadowCull(*results, sets, 2, 1);
        CullScene(*results);
        for (Light* light : lights)
            light->SetColor(ColorRGBAf(static_cast<float>(round) / 12.0f, 1.0f, 1.0f, 1.0f));
        if (previous != nullptr)
        {
            // previous is the cull of the round before, hence round - 1 in the message. Round 1
            // takes the reference from round 0; the cull of round 11 is compared after the loop.
            previous->SyncFences();
            const std::vector<std::vector<int32_t>> lists = CasterListsOf(*previous);
            if (expected.empty())
                expected = lists;
            EXPECT_EQ(expected, lists) << "round " << round - 1;
        }
        previous = std::move(results);
    }
    previous->SyncFences();
    EXPECT_EQ(expected, CasterListsOf(*previous));
    ASSERT_EQ(5u * kRendererCullListCount, expected.size()) << "every light shadowed";
    size_t casters = 0;
    for (const std::vector<int32_t>& list : expected)
        casters += list.size();
    EXPECT_GT(casters, 1000u);
    // The count can only be back at 1 when no results hold the render data any more, so the last
    // ones go first.
    previous.reset();
    for (Light* light : lights)
        EXPECT_EQ(1, light->GetRenderData().GetRefCount());
}
} // namespace
