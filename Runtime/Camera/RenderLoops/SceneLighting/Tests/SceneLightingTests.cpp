/*
 * Checks how lighting inputs reach the renderers: from render settings, lightmap data and probe
 * data into a RendererLightingData, and from there into render node preparation and the shared
 * renderer scene. SceneLightingTest puts a replaceable source behind the lighting data lookup, and
 * the tests steer it through one file-level pointer. SceneLightingPreparationTest adds job queues,
 * a scene and render settings in the manager slot, then records in s_Seen what the callbacks and
 * the fill were given. InstallSceneLightingSources changes process-wide seams, so the scoped
 * overrides that restore them must exist before it is called.
 */
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderNodePreparationTestSupport.h"
#include "Runtime/Camera/RenderLoops/SceneLighting/SceneLighting.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

namespace
{
void EnsureSceneLightingClassesForTests()
{
    // A function-local static runs its initialiser once per process, so later fixtures pass
    // straight through and the classes are not registered twice.
    static const bool registered = []
    {
        EnsureShaderClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(RenderSettings, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(QualitySettings, "Core");
        // Runs after both classes have been registered, so the registry is set up with them
        // present.
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Borrowed pointer to a LightingData on a test's stack. Null stands for a scene without lighting
// data, which is the state TearDown leaves behind.
LightingData* s_TestLightingData = nullptr;

class SceneLightingTest : public RuntimeShaderTest
{
    // InstallSceneLightingSources fills these; each test puts them back.
    Seam<PrepareRenderNodesServices>::ScopedOverride m_PrepareRenderNodesServicesSeam;
    Seam<SharedRendererSceneServices>::ScopedOverride m_SharedRendererSceneServicesSeam;

protected:
    void SetUp() override
    {
        RuntimeShaderTest::SetUp();
        EnsureSceneLightingClassesForTests();
        // The lambda reads the pointer at call time, so a test can switch lighting data halfway
        // through without installing the source again.
        m_LightingDataServicesSeam->source = [] { return s_TestLightingData; };
    }
    void TearDown() override
    {
        // Cleared before the base tears down, because the object it pointed to was a local of the
        // test body and is already gone.
        s_TestLightingData = nullptr;
        RuntimeShaderTest::TearDown();
    }
    // Creates an engine object from code and notes it in the inherited created list, so the test
    // body does not delete it itself.
    template <class T> T* Make()
    {
        T* object = CreateObjectFromCode<T>();
        created.push_back(object);
        return object;
    }
    Seam<LightingDataServices>::ScopedOverride m_LightingDataServicesSeam;
};

// Giving the coefficients one shared value makes a blend of two such probes uniform again, so the
// expected result can be written as a single number.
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
    LightmapRenderData lightmaps;
    lightmaps.realtimeGIWeight = 0.75f;

    // The probe the render settings made for rendering, not the stored one:
    // flat ambient is the sky colour alone.
    RendererLightingData data;
    settings->SetAmbientMode(kAmbientFlat);
    settings->SetAmbientSkyColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    settings->UpdateAmbientProbe();
    FillRendererLightingData(data, lightmaps, *settings);
    SphericalHarmonicsL2 flat;
    flat.SetZero();
    flat.AddAmbient(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(data.ambientProbe, flat);

    // Custom mode goes back to the stored probe. UpdateAmbientProbe has to follow the mode change,
    // since the fill takes the probe that call prepared.
    settings->SetAmbientMode(kAmbientCustom);
    settings->UpdateAmbientProbe();
    FillRendererLightingData(data, lightmaps, *settings);
    EXPECT_EQ(data.ambientProbe, ambient);
    // The fill must also leave the shader form of the same probe: seven vectors, compared with a
    // conversion done here.
    Vector4f expected[7];
    ambient.GetShaderConstants(expected);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(data.ambientSH[i], expected[i]) << i;
    EXPECT_EQ(data.realtimeGIWeight, 0.75f);
    EXPECT_EQ(data.lightProbes, nullptr);
    EXPECT_EQ(data.bakedCoefficients, nullptr);
    EXPECT_EQ(data.probeOcclusion, nullptr);
    EXPECT_EQ(data.flags, 0);

    // This lighting data has realtime coefficients but no probe positions yet, so the next fill
    // must still report no probes and no flags.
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
    // One occlusion record for two positions: the count below is 1, so it follows the occlusion
    // array's own size and not the number of probes.
    lighting.probeOcclusion.push_back({{1, -1, -1, -1}, {0.5f, 0, 0, 0}, {0, -1, -1, -1}});
    FillRendererLightingData(data, lightmaps, *settings);
    EXPECT_EQ(data.lightProbes, &lighting.probes);
    EXPECT_EQ(data.bakedCoefficients, nullptr);
    EXPECT_EQ(data.probeOcclusionCount, 1u);
    EXPECT_EQ(data.realtimeCoefficientCount, 1u);
    // Positions alone raise the first flag. The coefficient flag stays off because
    // bakedCoefficients is still empty, even though a realtime coefficient is present.
    EXPECT_EQ(data.flags, RendererLightingData::kHasLightingData);

    // One baked entry per position. Their arrival turns on the second flag and leaves the first
    // one set.
    lighting.bakedCoefficients.push_back(UniformSH(1.0f));
    lighting.bakedCoefficients.push_back(UniformSH(2.0f));
    FillRendererLightingData(data, lightmaps, *settings);
    EXPECT_EQ(data.bakedCoefficientCount, 2u);
    EXPECT_EQ(data.flags, RendererLightingData::kHasLightingData | RendererLightingData::kHasLightingDataCoefficients);
    SphericalHarmonicsL2 out;
    // Probe 0 has baked 1 and realtime 3 at weight 0.75, so each coefficient becomes 1 + 3 * 0.75
    // = 3.25. These values are exact in binary floating point, which is why plain equality works.
    GetProbeSH(data, 0, kProbeSHBakedAndRealtime, out);
    EXPECT_EQ(out, UniformSH(1.0f + 3.0f * 0.75f));
}

TEST_F(SceneLightingTest, SoftVegetationPassesAreSkippedWhenTheQualityLevelTurnsItOff)
{
    // Only this pass carries the option tag. It is placed second, so pass index 0 is the plain
    // pass and index 1 the soft one.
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
    // The level is pushed first, so index 0 names an existing entry when it becomes current.
    quality->SetCurrentIndexNoApply(0);
    struct Case
    {
        bool softVegetation;
        int32_t pass;
        bool enabled;
    };
    // Pass 0 stays enabled in both settings and pass 1 follows the setting. Index 5 is outside the
    // two-pass shader and counts as enabled even with soft vegetation off.
    const Case cases[] = {{false, 0, true}, {false, 1, false}, {true, 0, true}, {true, 1, true}, {false, 5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "soft " << c.softVegetation << " pass " << c.pass);
        // Changes the level in place. The next query must see it at once, with no apply step in
        // between.
        quality->GetLevels()[0].softVegetation = c.softVegetation;
        EXPECT_EQ(GetQualitySoftVegetation(), c.softVegetation);
        EXPECT_EQ(IsPassEnabledForSoftVegetation(c.pass, *material), c.enabled);
    }
    // The shader pointer is cleared first, so giving up the reference from Create acts on a
    // material that no longer names a shader.
    material->shader = nullptr;
    material->Release();
}

// Starts from a stale count of 3 to show that BeginFrame itself resets it to 0, rather than the
// count merely having been 0 from the start.
TEST_F(SceneLightingTest, ProxyVolumesAreNeverEnabledWithoutVolumes)
{
    LightProbeProxyVolumeManager manager;
    manager.volumeCount = 3;
    LightProbeProxyVolumeManager::BeginFrame(manager);
    EXPECT_EQ(manager.volumeCount, 0);
    EXPECT_FALSE(manager.enabled);
}

// Puts the texture sources InstallSceneLightingSources fills back as they
// were when it goes.
struct SceneLightingSourcesRestored
{
    Seam<LightmapWhiteTextureServices>::ScopedOverride whiteTexture;
    Seam<DefaultProxyVolumeServices>::ScopedOverride defaultVolume;
};

TEST_F(SceneLightingTest, TheFallbackTexturesAreNoneWithoutBuiltinTextures)
{
    EXPECT_EQ(GetVeltoWhiteTextureID(), 0);
    // Must come before the install: the overrides have to be in place when the sources are
    // written, or there would be nothing to put back.
    SceneLightingSourcesRestored restored;
    InstallSceneLightingSources();
    EXPECT_EQ(GetBuiltinWhiteTextureID(), 0);
    EXPECT_EQ(GetDefaultProxyVolumeRecord().texture, 0);
}

// What the preparation handed a renderer type: the lighting data of the
// data record in its job and main-thread callbacks, and the fill context's
// in the renderer's own fill (the type without callbacks).
struct SeenLighting
{
    // The three pointers serve for comparison only. The preparation frees its lighting data when
    // it ends, so they must not be followed afterwards.
    const RendererLightingData* job = nullptr;
    const RendererLightingData* mainThread = nullptr;
    const RendererLightingData* fill = nullptr;
    // Harmonics are copied by value during the callbacks, because the record they come from no
    // longer exists when the test checks them.
    Vector4f jobSH[SphericalHarmonicsL2::kShaderVectorCount];
    Vector4f fillSH[SphericalHarmonicsL2::kShaderVectorCount];
};
// Shared by the callbacks, which are plain functions and carry no test state. The fixture's SetUp
// resets it for the next test.
SeenLighting s_Seen;

// Type 11 gets callbacks in SetUp. Type 12 gets none, so its node goes through the renderer's own
// FillRenderNode.
constexpr uint32_t kRecordingType = 11;
constexpr uint32_t kFilledType = 12;

// Without lighting data it writes -1 in the four components of each vector, a value that cannot be
// mistaken for the zeros of an empty ambient probe.
void CopySH(const RendererLightingData* data, Vector4f out[SphericalHarmonicsL2::kShaderVectorCount])
{
    for (int i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
        out[i] = data != nullptr ? data->ambientSH[i] : Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
}

// Several jobs may run the recording callback at the same time. The lock keeps the pointer and the
// copied harmonics from being written by two of them at once.
std::mutex s_SeenInJobs;

void RecordJobLighting(PrepareRenderNodesContext& context)
{
    {
        std::lock_guard<std::mutex> lock(s_SeenInJobs);
        s_Seen.job = context.data->lightingData;
        CopySH(s_Seen.job, s_Seen.jobSH);
    }
    // Done outside the lock's scope, so that the jobs hold each other up only for the recording
    // and not for the preparation itself.
    preparation_test::PrepareTestRun<true, true>(context);
}

// Takes no lock, since it writes only mainThread, a field the job callback leaves alone.
void RecordMainThreadLighting(PrepareRenderNodesContext& context)
{
    s_Seen.mainThread = context.data->lightingData;
    preparation_test::PrepareTestRun<false, false>(context);
}

class LightingRecorderRenderer : public preparation_test::TestRenderer
{
public:
    LightingRecorderRenderer() : TestRenderer(kFilledType, 99) {}
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override
    {
        s_Seen.fill = context.lightingData;
        CopySH(context.lightingData, s_Seen.fillSH);
        // Passes on to the base after recording, so the node still enters the queue and is part of
        // the final node count.
        return TestRenderer::FillRenderNode(queue, context);
    }
};

// Fixture for whole preparations. Its settings use custom ambient, so the probe prepared for
// rendering equals the stored one and expectedSH can be worked out from ambient directly.
class SceneLightingPreparationTest : public SceneLightingTest
{
protected:
    void SetUp() override
    {
        SceneLightingTest::SetUp();
        preparation_test::MainThread() = std::this_thread::get_id();
        // The queues must be running before a test begins a preparation, which hands part of its
        // work to jobs.
        CreateJobQueues(3);
        RegisterRendererPrepareCallbacks(kRecordingType, &RecordMainThreadLighting, &RecordJobLighting);
        s_Seen = SeenLighting();
        settings = Make<RenderSettings>();
        // Code that fills from the current settings finds them through this slot and not through a
        // parameter. The last test empties the slot to get the case without settings.
        SetManagerInSlot(kRenderSettingsSlot, settings);
        ambient.SetZero();
        ambient.AddAmbient(ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
        settings->SetAmbientProbe(ambient);
        settings->SetAmbientMode(kAmbientCustom);
        settings->UpdateAmbientProbe();
        ambient.GetShaderConstants(expectedSH);
    }
    void TearDown() override
    {
        // The callback table outlives the fixture, so the recording type is unregistered here.
        // Otherwise a later test using type 11 would still write into s_Seen.
        RegisterRendererPrepareCallbacks(kRecordingType, nullptr, nullptr);
        queue.Clear(false);
        // The job queues are shut down before they are destroyed, and the base is torn down last,
        // when no job threads are left.
        ShutdownJobQueues();
        DestroyJobQueues();
        SceneLightingTest::TearDown();
    }
    void ExpectAmbientSH(const Vector4f* seen) const
    {
        for (int i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
            EXPECT_EQ(seen[i], expectedSH[i]) << i;
    }

    RenderSettings* settings = nullptr;
    SphericalHarmonicsL2 ambient;
    Vector4f expectedSH[SphericalHarmonicsL2::kShaderVectorCount];
    preparation_test::TestScene scene;
    RenderNodeQueue queue{kMemRenderer};
    // As a member it is built before the test body runs, so a test can call
    // InstallSceneLightingSources without a guard of its own.
    SceneLightingSourcesRestored m_SourcesRestored;
};

TEST_F(SceneLightingPreparationTest, APreparationHandsItsTypesTheAmbientHarmonicsAndFreesTheLightingData)
{
    InstallSceneLightingSources();
    // Two jobs' worth of the recording type, deferring every second entry,
    // then one renderer that only has its own fill.
    for (int i = 0; i < 300; ++i)
        scene.Add(0, kRecordingType);
    scene.Add(1, kFilledType);
    LightingRecorderRenderer filled;
    // The scene keeps a raw pointer to this local renderer, which therefore has to live until
    // EndPrepareRenderNodes has finished the fill.
    scene.nodes[1][0].renderer = &filled;

    // Baseline for the leak check at the end. It is taken before the preparation allocates from
    // the temporary job label.
    const int64_t liveBefore = GetMemoryManager().GetAllocationCount(kMemTempJobAlloc);
    IndexList lists[kPrepareRenderNodesListCount];
    RendererCullData arrays[kPrepareRenderNodesListCount];
    scene.Bind(lists, arrays);
    PrepareRenderNodesData* data = BeginPrepareRenderNodes(queue, lists, arrays, nullptr, 0, kPrepareFillProbeData);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->lightingData, nullptr);
    EXPECT_EQ(data->lightingData->ambientProbe, ambient);
    // The preparation's record and its lighting data at least.
    EXPECT_GE(GetMemoryManager().GetAllocationCount(kMemTempJobAlloc), liveBefore + 2);
    // The address is saved while data is still valid. EndPrepareRenderNodes releases the record,
    // and later lines only compare this pointer.
    const RendererLightingData* made = data->lightingData;
    EXPECT_TRUE(EndPrepareRenderNodes(data, nullptr));

    // 300 nodes of the recording type plus the one self-filling renderer.
    EXPECT_EQ(queue.GetNodeCount(), 301u);
    EXPECT_EQ(s_Seen.job, made);
    EXPECT_EQ(s_Seen.mainThread, made);
    EXPECT_EQ(s_Seen.fill, made);
    ExpectAmbientSH(s_Seen.jobSH);
    ExpectAmbientSH(s_Seen.fillSH);
    // Back to the baseline: both the preparation's record and its lighting data have been freed.
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemTempJobAlloc), liveBefore);
}

// The sources are not installed here. The preparation must still succeed, with null handed to both
// callbacks rather than an empty record.
TEST_F(SceneLightingPreparationTest, WithoutTheSceneLightingAPreparationHasNoLightingData)
{
    scene.Add(0, kRecordingType);
    EXPECT_TRUE(preparation_test::PrepareTestScene(scene, queue));
    EXPECT_EQ(s_Seen.job, nullptr);
    EXPECT_EQ(s_Seen.mainThread, nullptr);
}

TEST_F(SceneLightingPreparationTest, TheSharedRendererSceneIsFilledFromTheCurrentSettings)
{
    LightmapRenderData lightmaps;
    lightmaps.realtimeGIWeight = 0.5f;
    // Held in an optional so that the override can be ended in the middle of the test. It points
    // at the local above, which is declared first and so outlives it.
    std::optional<Seam<LightmapRenderData>::ScopedOverride> lightmapSettingsSeam(std::in_place, &lightmaps);
    InstallSceneLightingSources();
    CullResults* results = CreateCullResults();
    // Creating the shared scene is what fills its lighting data. The reference belongs to results,
    // so the checks come before DestroyCullResults.
    SharedRendererScene& shared = results->GetOrCreateSharedRendererScene();
    EXPECT_EQ(shared.lightingData.ambientProbe, ambient);
    ExpectAmbientSH(shared.lightingData.ambientSH);
    EXPECT_EQ(shared.lightingData.realtimeGIWeight, 0.5f);
    DestroyCullResults(results);
    lightmapSettingsSeam.reset();

    // Without render settings the ambient light is none.
    RendererLightingData data;
    // A non-zero start value proves that the fill really writes zeros when there are no settings,
    // instead of leaving the old content in place.
    data.ambientSH[0] = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
    SetManagerInSlot(kRenderSettingsSlot, nullptr);
    FillCurrentRendererLightingData(data);
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    EXPECT_EQ(data.ambientProbe, zero);
    EXPECT_EQ(data.ambientSH[0], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // With the lightmap override gone, the weight is 1 and not the 0.5 used above.
    EXPECT_EQ(data.realtimeGIWeight, 1.0f);
}
} // namespace
