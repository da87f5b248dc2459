#include <gtest/gtest.h>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/LightmapSettings.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderLoops/SceneLighting/SceneLighting.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

namespace
{
void EnsureSceneLightingClassesForTests()
{
    static const bool registered = []
    {
        EnsureShaderClassesForTests();
        RegisterClass_RenderSettings("Core");
        RegisterClass_QualitySettings("Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

LightingData* s_TestLightingData = nullptr;

class SceneLightingTest : public RuntimeShaderTest
{
protected:
    void SetUp() override
    {
        RuntimeShaderTest::SetUp();
        EnsureSceneLightingClassesForTests();
        SetLightingDataSource([] { return s_TestLightingData; });
    }
    void TearDown() override
    {
        SetLightingDataSource(nullptr);
        s_TestLightingData = nullptr;
        RuntimeShaderTest::TearDown();
    }
    template <class T> T* Make()
    {
        T* object = CreateObjectFromCode<T>();
        created.push_back(object);
        return object;
    }
};

SphericalHarmonicsL2 UniformSH(float value)
{
    SphericalHarmonicsL2 sh;
    for (float& coefficient : sh.sh)
        coefficient = value;
    return sh;
}

TEST_F(SceneLightingTest, TheLightingDataTakesTheAmbientProbeAndTheLightingDataArrays)
{
    RenderSettings* settings = Make<RenderSettings>();
    SphericalHarmonicsL2 ambient;
    ambient.SetZero();
    ambient.AddAmbient(ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
    settings->SetAmbientProbe(ambient);
    LightmapSettings lightmaps;
    lightmaps.realtimeGIWeight = 0.75f;

    RendererLightingData data;
    FillRendererLightingData(data, lightmaps, *settings);
    EXPECT_EQ(data.ambientProbe, ambient);
    Vector4f expected[7];
    ambient.GetShaderConstants(expected);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(data.ambientSH[i], expected[i]) << i;
    EXPECT_EQ(data.realtimeGIWeight, 0.75f);
    EXPECT_EQ(data.lightProbes, nullptr);
    EXPECT_EQ(data.bakedCoefficients, nullptr);
    EXPECT_EQ(data.probeOcclusion, nullptr);
    EXPECT_EQ(data.flags, 0);

    LightingData lighting;
    RealtimeLightProbeData realtime;
    realtime.coefficients.push_back(UniformSH(3.0f));
    lighting.realtimeProbes = &realtime;
    s_TestLightingData = &lighting;
    // Lighting data without probes counts as none.
    FillRendererLightingData(data, lightmaps, *settings);
    EXPECT_EQ(data.lightProbes, nullptr);
    EXPECT_EQ(data.flags, 0);

    lighting.probes.positions.push_back(Vector3f(0, 0, 0));
    lighting.probes.positions.push_back(Vector3f(1, 0, 0));
    lighting.probeOcclusion.push_back({{1, -1, -1, -1}, {0.5f, 0, 0, 0}, {0, -1, -1, -1}});
    FillRendererLightingData(data, lightmaps, *settings);
    EXPECT_EQ(data.lightProbes, &lighting.probes);
    EXPECT_EQ(data.bakedCoefficients, nullptr);
    EXPECT_EQ(data.probeOcclusionCount, 1u);
    EXPECT_EQ(data.realtimeCoefficientCount, 1u);
    EXPECT_EQ(data.flags, RendererLightingData::kHasLightingData);

    lighting.bakedCoefficients.push_back(UniformSH(1.0f));
    lighting.bakedCoefficients.push_back(UniformSH(2.0f));
    FillRendererLightingData(data, lightmaps, *settings);
    EXPECT_EQ(data.bakedCoefficientCount, 2u);
    EXPECT_EQ(data.flags, RendererLightingData::kHasLightingData | RendererLightingData::kHasLightingDataCoefficients);
    SphericalHarmonicsL2 out;
    GetProbeSH(data, 0, kProbeSHBakedAndRealtime, out);
    EXPECT_EQ(out, UniformSH(1.0f + 3.0f * 0.75f));
}

TEST_F(SceneLightingTest, SoftVegetationPassesAreSkippedWhenTheQualityLevelTurnsItOff)
{
    SerializedPass soft = MakePass("Soft", nullptr);
    SetPassTag(soft, "RequireOptions", "SoftVegetation");
    Shader* shader = BuildShader(MakeParsedShader("Vegetation", {MakeSubShader({MakePass("Plain", nullptr), soft})}));
    SharedMaterialData* material = SharedMaterialData::Create(kMemShader);
    material->shader = shader;

    // No quality settings: soft vegetation is off.
    EXPECT_FALSE(GetQualitySoftVegetation());
    QualitySettings* quality = Make<QualitySettings>();
    QualitySetting level;
    quality->GetLevels().push_back(level);
    quality->SetCurrentIndexNoApply(0);
    struct Case
    {
        bool softVegetation;
        int32_t pass;
        bool enabled;
    };
    const Case cases[] = {{false, 0, true}, {false, 1, false}, {true, 0, true}, {true, 1, true}, {false, 5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "soft " << c.softVegetation << " pass " << c.pass);
        quality->GetLevels()[0].softVegetation = c.softVegetation;
        EXPECT_EQ(GetQualitySoftVegetation(), c.softVegetation);
        EXPECT_EQ(IsPassEnabledForSoftVegetation(c.pass, *material), c.enabled);
    }
    material->shader = nullptr;
    material->Release();
}

TEST_F(SceneLightingTest, ProxyVolumesAreNeverEnabledWithoutVolumes)
{
    LightProbeProxyVolumeManager manager;
    manager.volumeCount = 3;
    LightProbeProxyVolumeManager::BeginFrame(manager);
    EXPECT_EQ(manager.volumeCount, 0);
    EXPECT_FALSE(manager.enabled);
}

TEST_F(SceneLightingTest, TheFallbackTexturesAreNoneWithoutBuiltinTextures)
{
    EXPECT_EQ(GetVeltoWhiteTextureID(), 0);
    InstallSceneLightingSources();
    EXPECT_EQ(GetBuiltinWhiteTextureID(), 0);
    EXPECT_EQ(GetDefaultProxyVolumeRecord().texture, 0);
    SetBuiltinWhiteTextureSource(nullptr);
    SetDefaultProxyVolumeTextureSource(nullptr);
}
} // namespace
