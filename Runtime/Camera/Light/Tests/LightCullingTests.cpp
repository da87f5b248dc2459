#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Light/LightCulling.h"
#include "Runtime/Camera/Light/Tests/LightTestSupport.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Lights on game objects culled by the scene culling driver, with job
// workers.
class LightCullingTest : public LightTest
{
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        CreateJobQueues(3);
        GetRendererScene();
    }
    void TearDown() override
    {
        results.reset();
        LightTest::TearDown();
        ShutdownJobQueues();
        DestroyJobQueues();
    }
    Light& MakeColoredLight(int32_t type, const ColorRGBAf& color, float intensity = 1.0f)
    {
        Light& light = MakeLight();
        light.SetType(type);
        light.SetColor(color);
        light.SetIntensity(intensity);
        return light;
    }
    CullResults& Cull()
    {
        results = std::make_unique<CullResults>();
        results->parameters.cullLights = 1;
        results->parameters.renderingPath = 1;
        size_t sizes[kRendererCullListCount] = {};
        results->AllocateVisibilityLists(sizes);
        CullScene(*results);
        SyncFence(results->lightCullingFinishFence);
        return *results;
    }
    std::unique_ptr<CullResults> results;
};

TEST_F(LightCullingTest, LightsTakingPartInACull)
{
    Light& light = MakeLight();
    LightRenderData& data = *light.GetSharedRenderData();
    const struct
    {
        const char* name;
        int32_t type;
        float intensity, range;
        uint32_t lightMask, cameraMask;
        LightBakingOutput bake;
        bool active;
    } cases[] = {
        {"real-time point", kLightPoint, 1.0f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, true},
        {"baked point", kLightPoint, 1.0f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 2, 2, 1}, false},
        {"mixed shadow-mask point", kLightPoint, 1.0f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 1, 1, 1}, true},
        {"area light", kLightRectangle, 1.0f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, false},
        {"masked", kLightPoint, 1.0f, 10.0f, 0x0000000Fu, 0x000000F0u, {-1, -1, 4, 2, 0}, false},
        {"dim", kLightPoint, 0.0009f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, false},
        {"just bright enough", kLightPoint, 0.001f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, true},
        {"no range", kLightPoint, 1.0f, 0.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, false},
        {"directional without range", kLightDirectional, 1.0f, 0.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, true},
    };
    for (const auto& c : cases)
    {
        data.type = c.type;
        data.intensity = c.intensity;
        data.range = c.range;
        data.cullingMask = c.lightMask;
        data.bakingOutput = c.bake;
        EXPECT_EQ(c.active, IsLightActiveForCulling(data, c.cameraMask)) << c.name;
    }
}

TEST_F(LightCullingTest, MainLightWeighsChannelsAndShadowsAndKeepsTheFirstOnATie)
{
    Light& red = MakeColoredLight(kLightDirectional, ColorRGBAf(1, 0, 0, 1));
    Light& green = MakeColoredLight(kLightDirectional, ColorRGBAf(0, 1, 0, 1));
    Light& blue = MakeColoredLight(kLightDirectional, ColorRGBAf(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(0.3f, GetLightImportance(red.GetRenderData()));
    EXPECT_FLOAT_EQ(0.59f, GetLightImportance(green.GetRenderData()));
    EXPECT_FLOAT_EQ(0.11f, GetLightImportance(blue.GetRenderData()));
    const LightRenderData* three[3] = {&red.GetRenderData(), &green.GetRenderData(), &blue.GetRenderData()};
    EXPECT_EQ(1, FindMainLight(three, 3));
    blue.SetShadowType(1);
    EXPECT_EQ(2, FindMainLight(three, 3)) << "0.11 x 16 beats 0.59";
    blue.SetRenderMode(2);
    EXPECT_EQ(1, FindMainLight(three, 3)) << "render mode 2 is never the main light";
    Light& secondGreen = MakeColoredLight(kLightDirectional, ColorRGBAf(0, 1, 0, 1));
    const LightRenderData* tie[2] = {&secondGreen.GetRenderData(), &green.GetRenderData()};
    EXPECT_EQ(0, FindMainLight(tie, 2));
    const LightRenderData* onlyModeTwo[1] = {&blue.GetRenderData()};
    EXPECT_EQ(-1, FindMainLight(onlyModeTwo, 1));

    EXPECT_EQ(&green, FindMainDirectionalLight(false, -1)) << "blue is kept out by its render mode; green comes before its twin";
    EXPECT_EQ(&green, GetRenderSettingsServices().findMainDirectionalLight(false, -1));
}

TEST_F(LightCullingTest, ACullListsTheDirectionalLightsMainFirstAndGivesEveryReferenceBack)
{
    Light& dim = MakeColoredLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1), 0.5f);
    Light& bright = MakeColoredLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1), 2.0f);
    bright.SetShadowType(2);
    Light& modeTwo = MakeColoredLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1), 8.0f);
    modeTwo.SetRenderMode(2);
    Light& point = MakeColoredLight(kLightPoint, ColorRGBAf(1, 1, 1, 1));
    Light& baked = MakeColoredLight(kLightPoint, ColorRGBAf(1, 1, 1, 1));
    baked.SetBakingOutput(LightBakingOutput{-1, -1, 2, 2, 1});
    Light& disabled = MakeColoredLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1), 100.0f);
    disabled.SetEnabled(false);

    CullResults& cull = Cull();
    ASSERT_EQ(3u, cull.visibleLights.size());
    EXPECT_EQ(bright.GetSharedRenderData(), cull.visibleLights[0].lightData);
    EXPECT_EQ(dim.GetSharedRenderData(), cull.visibleLights[1].lightData);
    EXPECT_EQ(modeTwo.GetSharedRenderData(), cull.visibleLights[2].lightData) << "still listed";
    EXPECT_EQ(1, cull.lightsBlock.hasMainLight);
    EXPECT_EQ(3, cull.lightsBlock.directionalCount);
    EXPECT_EQ(1, cull.lightsBlock.anyDirectionalShadows);
    const VisibleLight& main = cull.visibleLights[0];
    EXPECT_EQ(1, main.visible);
    EXPECT_EQ(1, main.castsVisibleShadows);
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), main.screenRects[0]);
    EXPECT_FLOAT_EQ(2.0f, main.importance);
    EXPECT_EQ(0, cull.visibleLights[1].shadowedLightIndex + 1) << "no shadows, no slot";
    EXPECT_EQ(0, main.shadowedLightIndex) << "the shadowed main light has the first slot";
    EXPECT_EQ(2, bright.GetRenderData().GetRefCount()) << "the cull holds one";
    EXPECT_EQ(1u, cull.fullShadowLights.size()) << "one byte for the one point light";

    // The finishing job gave back what gathering took; the results give
    // back the records' own.
    EXPECT_EQ(1, point.GetRenderData().GetRefCount());
    EXPECT_EQ(1, baked.GetRenderData().GetRefCount());
    results.reset();
    EXPECT_EQ(1, bright.GetRenderData().GetRefCount());
    EXPECT_EQ(1, dim.GetRenderData().GetRefCount());
}
} // namespace
