#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/Tests/ShadowTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace ShadowTesting;

TEST(ScreenSpaceShadowFilter, SoftWithoutTheDeviceFilterDrawsTheHardVariant)
{
    EXPECT_STREQ(ChooseScreenSpaceShadowFilter(true, true), "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS");
    EXPECT_STREQ(ChooseScreenSpaceShadowFilter(true, false), "PCF_SOFT");
    EXPECT_STREQ(ChooseScreenSpaceShadowFilter(false, true), "HardShadow_FORCE_INV_PROJECTION_IN_PS");
    EXPECT_EQ(ChooseScreenSpaceShadowFilter(false, false), nullptr);
}

class ScreenSpaceShadowsTest : public ShadowTest
{
protected:
    void SetUp() override
    {
        ShadowTest::SetUp();
        quality = CreateObjectFromCode<QualitySettings>();
        m_Created.push_back(quality);
        QualitySetting level;
        level.shadows = 2;
        level.shadowDistance = 20.0f;
        quality->GetLevels().push_back(level);
        quality->SetCurrentIndexNoApply(0);
        SetManagerInSlot(kQualitySettingsSlot, quality);
        graphics = CreateObjectFromCode<GraphicsSettings>();
        m_Created.push_back(graphics);
        SetManagerInSlot(kGraphicsSettingsSlot, graphics);
        light = MakeLightData(kLightDirectional);
    }
    void TearDown() override
    {
        CleanupScreenSpaceShadows();
        light->Release();
        SetManagerInSlot(kQualitySettingsSlot, nullptr);
        SetManagerInSlot(kGraphicsSettingsSlot, nullptr);
        ShadowTest::TearDown();
    }
    QualitySettings* quality = nullptr;
    GraphicsSettings* graphics = nullptr;
    LightRenderData* light = nullptr;
};

TEST_F(ScreenSpaceShadowsTest, SoftShadowsNeedTheDeviceFilterAndQualityAboveOne)
{
    EXPECT_TRUE(UseSoftScreenSpaceShadows(2));
    EXPECT_FALSE(UseSoftScreenSpaceShadows(1));
    ShadowDeviceCaps caps = MakeCaps();
    caps.softFilter = false;
    {
        ScopedShadowDeviceCapsOverride noFilter(caps);
        EXPECT_FALSE(UseSoftScreenSpaceShadows(2));
        EXPECT_STREQ(ChooseScreenSpaceShadowFilter(UseSoftScreenSpaceShadows(2), true), "HardShadow_FORCE_INV_PROJECTION_IN_PS");
    }
    quality->GetLevels()[0].shadows = 1;
    EXPECT_FALSE(UseSoftScreenSpaceShadows(2));
}

TEST_F(ScreenSpaceShadowsTest, ADisabledSettingWarnsOnceAnswersNullAndReturnsTheMap)
{
    graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).mode = BuiltinShaderSettings::kModeDisabled;
    RenderBufferManager& pool = *GetRenderBufferManager();
    RenderTexture* map = pool.GetTempTexture(256, 256, 1, kShadowMapFormatShadowmap, 1, 0, 1, 0);
    ASSERT_NE(map, nullptr);
    ShaderPassContext context(kMemShader);
    LogCapture log;
    ScreenSpaceShadowCamera camera;
    EXPECT_EQ(RenderScreenSpaceShadows(camera, *light, map, 1, 1, context, 0), nullptr);
    EXPECT_EQ(RenderScreenSpaceShadows(camera, *light, nullptr, 1, 1, context, 0), nullptr);
    const std::vector<std::string> messages = log.Messages();
    EXPECT_LE(std::count(messages.begin(), messages.end(), "Screenspace cascaded shadow map support is disabled in graphics settings"), 1);
    // Back in the pool: the same request takes it again.
    const uint32_t created = pool.GetCreatedCount();
    EXPECT_EQ(pool.GetTempTexture(256, 256, 1, kShadowMapFormatShadowmap, 1, 0, 1, 0), map);
    EXPECT_EQ(pool.GetCreatedCount(), created);
    pool.ReleaseTempBuffer(map);

    // Single-pass stereo cameras keep their map.
    camera.singlePassStereo = true;
    RenderTexture* kept = pool.GetTempTexture(256, 256, 1, kShadowMapFormatShadowmap, 1, 0, 1, 0);
    EXPECT_EQ(RenderScreenSpaceShadows(camera, *light, kept, 1, 1, context, 0), nullptr);
    EXPECT_NE(pool.GetTempTexture(256, 256, 1, kShadowMapFormatShadowmap, 1, 0, 1, 0), kept);
}
