/*
 * Tests light probe sampling and the state trackers that write lighting values for draws. The
 * sampling tests build small probe sets by hand, pass interpolations directly and compare with
 * sums worked out from the weights. The tracker tests keep one draw pending in a batcher, change a
 * value, and then look at two things: whether the pending draw was flushed, and what arrived in
 * the device's built-in values. Those values are read by the numeric indices that one test here
 * checks against the shader names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

namespace
{
using namespace RenderLoopTesting;

// A spherical-harmonics value whose every coefficient is the number.
SphericalHarmonicsL2 UniformSH(float value)
{
    // With all coefficients equal, a weighted sum of such values is again uniform, so one expected
    // number covers the whole result.
    SphericalHarmonicsL2 sh;
    for (float& coefficient : sh.sh)
        coefficient = value;
    return sh;
}

// Builds a record with up to two lights. Unused slots have light and channel -1 and value 0.
LightProbeOcclusion Occlusion(int32_t light0, float value0, int8_t channel0, int32_t light1 = -1, float value1 = 0.0f, int8_t channel1 = -1)
{
    LightProbeOcclusion record = {{light0, light1, -1, -1}, {value0, value1, 0.0f, 0.0f}, {channel0, channel1, -1, -1}};
    return record;
}

// Probes 0..3 in one inner cell (0) and one outer cell (1) over probes 0..2.
LightProbeData MakeTwoCellProbes()
{
    LightProbeData probes;
    for (int i = 0; i < 4; ++i)
        probes.positions.push_back(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
    LightProbeTetrahedron inner = {};
    inner.indices[0] = 0;
    inner.indices[1] = 1;
    inner.indices[2] = 2;
    inner.indices[3] = 3;
    LightProbeTetrahedron outer = inner;
    // The -1 in the fourth index is what makes this an outer cell: it has three probes and no
    // fourth one to read.
    outer.indices[3] = -1;
    probes.tetrahedra.push_back(inner);
    probes.tetrahedra.push_back(outer);
    return probes;
}

// Hands the sampling functions a chosen cell and weights without a search, so a test can also pass
// a cell index that does not exist.
ProbeInterpolation Cell(int32_t tetrahedron, const Vector4f& weights)
{
    ProbeInterpolation interpolation;
    interpolation.weights = weights;
    interpolation.tetrahedron = tetrahedron;
    interpolation.interpolated = 1;
    return interpolation;
}

ProbeInterpolation Single(int32_t probe)
{
    ProbeInterpolation interpolation;
    MakeSingleProbeInterpolation(probe, interpolation);
    return interpolation;
}

TEST(RendererLightingData, GetProbeSHAddsBakedAndWeightedRealtimeCoefficientsByMode)
{
    const SphericalHarmonicsL2 baked[2] = {UniformSH(1.0f), UniformSH(2.0f)};
    const SphericalHarmonicsL2 realtime[3] = {UniformSH(10.0f), UniformSH(20.0f), UniformSH(30.0f)};
    RendererLightingData data;
    data.bakedCoefficients = baked;
    data.bakedCoefficientCount = 2;
    data.realtimeCoefficients = realtime;
    data.realtimeCoefficientCount = 3;
    data.realtimeGIWeight = 0.5f;
    struct Case
    {
        int32_t probe;
        int32_t mode;
        float expected;
    };
    // Real-time values are scaled by the weight 0.5 and baked ones are not: probe 1 gives 2 from
    // the baked array, 20 * 0.5 = 10 from the real-time one, and 12 for both. Each array is
    // checked against its own count, so probe 2 still gets 30 * 0.5 = 15.
    const Case cases[] = {
        {1, kProbeSHBaked, 2.0f},
        {1, kProbeSHRealtime, 10.0f},
        {1, kProbeSHBakedAndRealtime, 12.0f},
        // Past the baked array: zero, plus the real-time part.
        {2, kProbeSHBaked, 0.0f},
        {2, kProbeSHRealtime, 15.0f},
        {2, kProbeSHBakedAndRealtime, 15.0f},
        {3, kProbeSHBakedAndRealtime, 0.0f},
        {-1, kProbeSHBakedAndRealtime, 0.0f},
        // Other modes sample nothing.
        {0, 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "probe " << c.probe << " mode " << c.mode);
        // Starts from a value no case expects, which shows that the output is overwritten, also
        // where the result is zero, and not added to.
        SphericalHarmonicsL2 out = UniformSH(-7.0f);
        GetProbeSH(data, c.probe, c.mode, out);
        EXPECT_EQ(out, UniformSH(c.expected));
    }
}

TEST(RendererLightingData, InterpolationWeighsTheCellsProbesAndAnOuterCellOnlyThree)
{
    const LightProbeData probes = MakeTwoCellProbes();
    const SphericalHarmonicsL2 baked[4] = {UniformSH(1.0f), UniformSH(2.0f), UniformSH(4.0f), UniformSH(8.0f)};
    RendererLightingData data;
    data.lightProbes = &probes;
    data.bakedCoefficients = baked;
    data.bakedCoefficientCount = 4;
    struct Case
    {
        const char* name;
        ProbeInterpolation interpolation;
        float expected;
    };
    // The inner cell gives 0.5 * 1 + 0.25 * 2 + 0.125 * 4 + 0.125 * 8 = 2.5. There are two cells,
    // so index 2 is the first one outside and gives zero, as a negative index does.
    const Case cases[] = {
        {"inner", Cell(0, Vector4f(0.5f, 0.25f, 0.125f, 0.125f)), 0.5f + 0.5f + 0.5f + 1.0f},
        // The fourth weight of an outer cell is not used.
        {"outer", Cell(1, Vector4f(0.5f, 0.25f, 0.25f, 100.0f)), 0.5f + 0.5f + 1.0f},
        {"cell outside the mesh", Cell(2, Vector4f(1, 1, 1, 1)), 0.0f},
        {"negative cell", Cell(-1, Vector4f(1, 1, 1, 1)), 0.0f},
        {"single probe", Single(3), 8.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SphericalHarmonicsL2 out;
        GetInterpolatedProbeSH(data, c.interpolation, kProbeSHBaked, out);
        EXPECT_EQ(out, UniformSH(c.expected));
    }
}

TEST(RendererLightingData, FindProbeInterpolationWithoutProbesGivesNoCell)
{
    RendererLightingData data;
    // Filled with a cell beforehand, so the checks below show that a failed search resets the
    // result instead of leaving the old cell in it.
    ProbeInterpolation out = Cell(5, Vector4f(1, 1, 1, 1));
    EXPECT_EQ(FindProbeInterpolation(data, Vector3f(0, 0, 0), 0, out), 0);
    EXPECT_EQ(out.tetrahedron, -1);
    EXPECT_EQ(out.interpolated, 0);

    const LightProbeData probes = MakeTwoCellProbes();
    data.lightProbes = &probes;
    EXPECT_EQ(FindProbeInterpolation(data, Vector3f(0, 0, 0), 0, out), 1);
    EXPECT_EQ(out.interpolated, 1);
}

TEST(RendererLightingData, TheNodesProbeFillSamplesTheLightingDatasCellAndWithoutProbesOnlySaysNone)
{
    RendererLightingData data;
    RenderNode node{};
    node.rendererFlags = 1u << kLightProbeUsageShift;
    node.worldBounds = AABB(Vector3f(0.5f, 0.25f, 0.0f), Vector3f(1, 1, 1));
    // Recognisable weights and a set valid flag: without probes the fill must leave both alone and
    // change only the cell index and the hint.
    node.lightProbeWeights = Vector4f(9, 9, 9, 9);
    node.lightProbeWeightsValid = 1;
    int32_t hint = 1;
    BaseRenderer::FillRenderNodeProbeData(kInstanceIDNone, hint, 0xFFFF, &data, node);
    EXPECT_EQ(node.lightProbeTetrahedron, -1);
    EXPECT_EQ(hint, -1);
    EXPECT_EQ(node.lightProbeWeights, Vector4f(9, 9, 9, 9));
    EXPECT_EQ(node.lightProbeWeightsValid, 1);

    const LightProbeData probes = MakeTwoCellProbes();
    data.lightProbes = &probes;
    ProbeInterpolation expected;
    // Searches from the same start cell, 1, that the hint passes to the fill below, so both
    // searches have the same input and must agree.
    ASSERT_EQ(FindProbeInterpolation(data, node.worldBounds.m_Center, 1, expected), 1);
    node.lightProbeWeightsValid = 0;
    hint = 1;
    BaseRenderer::FillRenderNodeProbeData(kInstanceIDNone, hint, 0xFFFF, &data, node);
    EXPECT_EQ(node.lightProbeTetrahedron, expected.tetrahedron);
    EXPECT_EQ(node.lightProbeWeights, expected.weights);
    EXPECT_EQ(node.lightProbeWeightsValid, 1);
    // The hint is passed by reference and comes back as the cell found, ready to start the next
    // search.
    EXPECT_EQ(hint, expected.tetrahedron);
}

TEST(RendererLightingData, WithoutOcclusionDataEveryLightIsFullyVisible)
{
    const LightProbeData probes = MakeTwoCellProbes();
    RendererLightingData data;
    data.lightProbes = &probes;
    for (int32_t light : {-1, 0, 3, 100})
    {
        // The answer is 1 for any light index, including -1 and one that no record could name
        // here.
        EXPECT_EQ(GetProbeOcclusion(data, Single(1), light), 1.0f);
        EXPECT_EQ(GetProbeOcclusion(data, Cell(0, Vector4f(0.25f, 0.25f, 0.25f, 0.25f)), light), 1.0f);
    }
    EXPECT_EQ(GetProbeOcclusionChannels(data, Single(1)), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(GetProbeOcclusionChannels(data, Cell(0, Vector4f(0.25f, 0.25f, 0.25f, 0.25f))), Vector4f(1, 1, 1, 1));
}

TEST(RendererLightingData, OcclusionWeighsTheProbesValuesOfTheLightAndSumsPerChannel)
{
    const LightProbeData probes = MakeTwoCellProbes();
    // Each record lists light, value and channel for one probe: probe 0 has lights 7 and 9, probe
    // 1 light 7, probe 2 light 9 and probe 3 light 5.
    const LightProbeOcclusion records[4] = {Occlusion(7, 0.5f, 0, 9, 0.25f, 2), Occlusion(7, 1.0f, 0), Occlusion(9, 0.0f, 2), Occlusion(5, 0.75f, 1)};
    RendererLightingData data;
    data.lightProbes = &probes;
    data.probeOcclusion = records;
    data.probeOcclusionCount = 4;
    const ProbeInterpolation inner = Cell(0, Vector4f(0.5f, 0.25f, 0.125f, 0.125f));
    struct Case
    {
        const char* name;
        ProbeInterpolation interpolation;
        int32_t light;
        float expected;
    };
    // A probe that does not list the light counts as fully visible with its whole weight. For
    // light 7 that is 0.25 + 0.25 from probes 0 and 1 plus 0.125 + 0.125 from the others, 0.75 in
    // all; for light 9 it is 0.125 + 0.25 + 0 + 0.125 = 0.5.
    const Case cases[] = {
        {"single probe, its light", Single(0), 9, 0.25f},
        {"single probe, another light", Single(0), 5, 1.0f},
        {"negative light", Single(0), -1, 1.0f},
        {"cell, light 7", inner, 7, 0.5f * 0.5f + 0.25f * 1.0f + 0.125f + 0.125f},
        {"cell, light 9", inner, 9, 0.5f * 0.25f + 0.25f + 0.0f + 0.125f},
        {"cell outside the mesh", Cell(9, Vector4f(1, 1, 1, 1)), 7, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(GetProbeOcclusion(data, c.interpolation, c.light), c.expected);
    }
    // Channel 0: probes 0 and 1; channel 1: probe 3; channel 2: probes 0 and
    // 2; channel 3: none.
    EXPECT_EQ(GetProbeOcclusionChannels(data, inner), Vector4f(0.5f * 0.5f + 0.25f * 1.0f, 0.125f * 0.75f, 0.5f * 0.25f + 0.0f, 1.0f));
    EXPECT_EQ(GetProbeOcclusionChannels(data, Single(3)), Vector4f(1.0f, 0.75f, 1.0f, 1.0f));
    EXPECT_EQ(GetProbeOcclusionChannels(data, Cell(9, Vector4f(1, 1, 1, 1))), Vector4f(1, 1, 1, 1));
}

// Lighting data read from a file may hold fewer occlusion records than
// probes; the records are sized exactly so that a read past them shows.
TEST(RendererLightingData, ProbesPastTheOcclusionRecordsCountAsProbesWithoutOcclusionData)
{
    const LightProbeData probes = MakeTwoCellProbes();
    std::unique_ptr<LightProbeOcclusion[]> records(new LightProbeOcclusion[2]{Occlusion(7, 0.5f, 0), Occlusion(7, 0.25f, 1)});
    RendererLightingData data;
    data.lightProbes = &probes;
    data.probeOcclusion = records.get();
    data.probeOcclusionCount = 2;
    const ProbeInterpolation inner = Cell(0, Vector4f(0.5f, 0.25f, 0.125f, 0.125f));
    EXPECT_EQ(GetProbeOcclusion(data, Single(3), 7), 1.0f);
    EXPECT_EQ(GetProbeOcclusion(data, Single(2), 7), 1.0f);
    // Probes 2 and 3 have no record and add their full weights: 0.25 + 0.0625 + 0.125 + 0.125 =
    // 0.5625.
    EXPECT_FLOAT_EQ(GetProbeOcclusion(data, inner, 7), 0.5f * 0.5f + 0.25f * 0.25f + 0.125f + 0.125f);
    EXPECT_EQ(GetProbeOcclusionChannels(data, Single(3)), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(GetProbeOcclusionChannels(data, inner), Vector4f(0.25f, 0.0625f, 1.0f, 1.0f));
}

TEST(RendererLightingData, BuiltinIndicesAreTheDevicesTable)
{
    // Fills the name tables, so it has to come before the lookups below.
    InitBuiltinShaderParamNames();
    struct Case
    {
        const char* name;
        int32_t index;
    };
    // The tracker tests further down read the device's values by these same numbers, so a change
    // in the table affects them too.
    const Case vectors[] = {{"_LightColor0", 35},
                            {"velto_WorldTransformParams", 37},
                            {"velto_OcclusionMaskSelector", 46},
                            {"velto_ProbesOcclusion", 47},
                            {"velto_LODFade", 64},
                            {"velto_LightmapST", 66},
                            {"velto_DynamicLightmapST", 67},
                            {"velto_SHAr", 68},
                            {"velto_SHC", 74},
                            {"velto_SpecCube0_HDR", 100},
                            {"velto_SpecCube1_ProbePosition", 107},
                            {"velto_ProbeVolumeMin", 111},
                            {"velto_ProbeVolumeSizeInv", 112},
                            {"velto_ProbeVolumeParams", 113}};
    for (const Case& c : vectors)
    {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinVector(c.name, &index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    const Case matrices[] = {{"velto_LightmapMatrix", 10}, {"velto_ProbeVolumeWorldToObject", 18}};
    for (const Case& c : matrices)
    {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinMatrix(c.name, &index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    const Case textures[] = {{"velto_Lightmap", 12},        {"velto_LightmapInd", 13},     {"velto_ShadowMask", 14},
                             {"velto_DynamicLightmap", 15}, {"velto_DynamicDirectionality", 16}, {"velto_SpecCube0", 22},
                             {"velto_SpecCube1", 23},       {"velto_ProbeVolumeSH", 24}};
    for (const Case& c : textures)
    {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinTexture(c.name, &index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
}

// The trackers on a batcher holding one pending draw: a write that ends the
// batch draws it.
class LightingTrackerTest : public RenderLoopBatcherTest
{
protected:
    // The base fixture comes first because the batcher is built on its context and queue. The node
    // added here has index 0, the one that Pend draws.
    void SetUp() override
    {
        RenderLoopBatcherTest::SetUp();
        shader = BuildBatchingShader();
        AddNode();
        batcher = std::make_unique<RenderLoopBatcher>(context, queue, true, true, false);
    }
    void TearDown() override
    {
        // The batcher was built on the base fixture's context and queue, so it goes before the
        // base class clears the queue and releases the material.
        batcher.reset();
        RenderLoopBatcherTest::TearDown();
    }
    // Leaves exactly one draw waiting. It must be called with nothing pending, or the count check
    // fails.
    void Pend()
    {
        ASSERT_TRUE(batcher->ApplyPass(context, *material, shader, FirstPass(shader), 0, kRenderNodeDrawMayBatch, false, false));
        batcher->AddDraw(0, 0);
        ASSERT_EQ(batcher->GetPendingCount(), 1u);
    }
    // Only tells something after Pend, since a batcher that never had a draw also has none
    // pending.
    bool BatchEnded() const { return batcher->GetPendingCount() == 0; }
    // Reads what has reached the device, not what the batcher still holds.
    const Vector4f& Vector(int32_t index) const { return device.GetBuiltinShaderValues().vectors[index]; }

    Shader* shader = nullptr;
    std::unique_ptr<RenderLoopBatcher> batcher;
};

TEST_F(LightingTrackerTest, LODFadeWritesOnlyWhenTheStepChanges)
{
    struct Case
    {
        float current;
        float next;
        bool writes;
    };
    // A positive fade is cut to sixteenths: 0.30 and 0.31 both fall in step 4 (4.8 and 4.96),
    // while 0.32 gives 5.12 and step 5. Going to or from zero writes even for a fade as small as
    // 0.01. At -0.5 a shift of 0.0000005 is ignored, but one of 0.00001 writes.
    const Case cases[] = {
        {0.30f, 0.31f, false},
        {0.30f, 0.32f, true},
        {-0.5f, -0.5000005f, false},
        {-0.5f, -0.50001f, true},
        {0.0f, 0.0f, false},
        {0.0f, 0.01f, true},
        {0.5f, -0.5f, true},
        {-0.01f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.next);
        LODFadeState state;
        InitLODFadeState(state, *batcher);
        // Sets the starting value before the draw is pending, so that only the second call can end
        // the batch.
        SetLODFade(state, c.current);
        Pend();
        SetLODFade(state, c.next);
        EXPECT_EQ(BatchEnded(), c.writes);
        // The tracker takes over the new fade even when it writes nothing to the device.
        EXPECT_EQ(state.current, c.next);
        // Cases that write nothing leave their draw pending, and the next Pend expects a count of
        // exactly one.
        batcher->Flush();
    }
    LODFadeState state;
    InitLODFadeState(state, *batcher);
    SetLODFade(state, 0.3f);
    // The first component is the fade and the second its step: 0.3 * 16 = 4.8, cut to 4.
    EXPECT_EQ(Vector(64), Vector4f(0.3f, 4.0f / 16.0f, 0.0f, 0.0f));
    SetLODFade(state, -1.0f);
    // A fade of -1 arrives as 1, and the step stops at 15 instead of reaching 16.
    EXPECT_EQ(Vector(64), Vector4f(1.0f, 15.0f / 16.0f, 0.0f, 0.0f));
    // This path goes straight to the device without the batcher, and the keyword follows whether
    // the fade is nonzero.
    SetLODFadeDirect(device, context.keywords, 0.5f);
    EXPECT_TRUE(context.keywords.IsEnabled(24));
    SetLODFadeDirect(device, context.keywords, 0.0f);
    EXPECT_FALSE(context.keywords.IsEnabled(24));
}

TEST_F(LightingTrackerTest, AProbeVolumeWithZeroExtentsKeepsTheUnitSizeInverse)
{
    ProbeVolumeState state;
    InitProbeVolumeState(state, *batcher);
    EXPECT_EQ(state.volumeIndex, -1);
    EXPECT_EQ(state.usage, 4);
    // With no volume set, the inverse size is one, the first parameter is 0 and the minimum lies
    // at minus infinity.
    EXPECT_EQ(Vector(112), Vector4f(1, 1, 1, 0));
    EXPECT_EQ(Vector(113), Vector4f(0, 1, 1, 0));
    EXPECT_EQ(Vector(111).x, -std::numeric_limits<float>::infinity());

    LightProbeProxyVolumeRecord volume;
    volume.texture = 31;
    volume.secondTexture = 32;
    volume.parameter = 0.5f;
    volume.flag = 0;
    volume.center = Vector3f(1, 2, 3);
    volume.extents = Vector3f(0, 0, 0);
    Pend();
    SetProbeVolume(*batcher, volume, 2, true);
    // The minimum is center - extents and the inverse size is 1 / (2 * extents). With zero extents
    // the minimum is the center itself, and the inverse stays at one where the division would have
    // no finite result.
    EXPECT_TRUE(BatchEnded());
    EXPECT_EQ(Vector(112), Vector4f(1, 1, 1, 0));
    EXPECT_EQ(Vector(111), Vector4f(1, 2, 3, 0));
    EXPECT_EQ(Vector(113), Vector4f(1, 0, 0.5f, 0));
    EXPECT_EQ(device.GetBuiltinShaderValues().textures[24].textureID, 31);

    volume.extents = Vector3f(2, 4, 8);
    SetProbeVolume(*batcher, volume, 3, true);
    // Extents of 2, 4 and 8 give sizes 4, 8 and 16, hence 0.25, 0.125 and 0.0625. The usage
    // argument, 3 here instead of 2, selects secondTexture.
    EXPECT_EQ(Vector(112), Vector4f(0.25f, 0.125f, 0.0625f, 0));
    EXPECT_EQ(device.GetBuiltinShaderValues().textures[24].textureID, 32);
    EXPECT_EQ(device.GetBuiltinShaderValues().textures[24].dimension, kTexDim3D);
}

TEST_F(LightingTrackerTest, TheReflectionProbePairGivesItsBoxesWithTheBlendInBoxMin0)
{
    ReflectionProbePair pair = {};
    pair.probes[0] = {Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2), 41, Vector4f(2, 1, 0, 0), Vector4f(1, 2, 3, 1)};
    pair.probes[1] = {Vector3f(-1, 0, 1), Vector3f(1, 1, 1), 42, Vector4f(3, 1, 0, 0), Vector4f(-1, 0, 1, 0)};
    pair.blend = 0.25f;
    ReflectionProbeState state;
    InitReflectionProbeState(state, *batcher, nullptr);
    EXPECT_EQ(Vector(101), Vector4f(0, 0, 0, 1));
    Pend();
    SetReflectionProbes(*batcher, pair);
    EXPECT_TRUE(BatchEnded());
    EXPECT_EQ(Vector(100), Vector4f(2, 1, 0, 0));
    // The box maximum is center + extents, (1 + 0.5, 2 + 1, 3 + 2), and the minimum below is
    // center - extents. The blend travels in the w of the first minimum only; the other box
    // vectors have 1 there.
    EXPECT_EQ(Vector(101), Vector4f(1.5f, 3, 5, 1));
    EXPECT_EQ(Vector(102), Vector4f(0.5f, 1, 1, 0.25f));
    EXPECT_EQ(Vector(103), Vector4f(1, 2, 3, 1));
    EXPECT_EQ(Vector(104), Vector4f(3, 1, 0, 0));
    EXPECT_EQ(Vector(105), Vector4f(0, 1, 2, 1));
    EXPECT_EQ(Vector(106), Vector4f(-2, -1, 0, 1));
    EXPECT_EQ(Vector(107), Vector4f(-1, 0, 1, 0));
    EXPECT_EQ(device.GetBuiltinShaderValues().textures[22].textureID, 41);
    EXPECT_EQ(device.GetBuiltinShaderValues().textures[23].dimension, kTexDimCube);
    // The values are also recorded in the batcher's property sheet, besides being set on the
    // device.
    EXPECT_GT(batcher->GetPropertySheet().GetPropertyCount(), 0);
}

TEST_F(LightingTrackerTest, APairFromReflectionDataCarriesTheBoxProjectionFlagInThePositionW)
{
    float values[kReflectionProbePairValueCount];
    // Each value equals its own index, so every expected number below is also the offset it was
    // read from. A probe takes 15 values: center 3, extents 3, texture 1, hdr 4 and position 4.
    // The second probe thus starts at 15, and the blend is the last value, at 30.
    for (int i = 0; i < kReflectionProbePairValueCount; ++i)
        values[i] = static_cast<float>(i);
    const ReflectionProbePair pair = MakeReflectionProbePair(values);
    EXPECT_EQ(Vector3f(0, 1, 2), pair.probes[0].center);
    EXPECT_EQ(Vector3f(3, 4, 5), pair.probes[0].extents);
    EXPECT_EQ(6, pair.probes[0].texture);
    EXPECT_EQ(Vector4f(7, 8, 9, 10), pair.probes[0].hdr);
    EXPECT_EQ(Vector4f(11, 12, 13, 14), pair.probes[0].position);
    EXPECT_EQ(Vector3f(15, 16, 17), pair.probes[1].center);
    EXPECT_EQ(21, pair.probes[1].texture);
    EXPECT_EQ(Vector4f(26, 27, 28, 29), pair.probes[1].position);
    EXPECT_EQ(30.0f, pair.blend);
    // Equal values give byte-equal pairs, so the loops' change test holds.
    const ReflectionProbePair again = MakeReflectionProbePair(values);
    // A comparison of bytes also covers any padding in the struct, so the pair has to be built the
    // same way in every byte and not just in its fields.
    EXPECT_EQ(0, std::memcmp(&pair, &again, sizeof(pair)));
}

TEST_F(LightingTrackerTest, SphericalHarmonicsGoThroughTheBatcherWithoutEndingTheBatch)
{
    SHState state;
    InitSHState(state, batcher.get(), device.GetBuiltinShaderValues(), context.keywords, nullptr);
    EXPECT_EQ(Vector(74), Vector4f(0, 0, 0, 1));
    EXPECT_FALSE(context.keywords.IsEnabled(16));
    Vector4f vectors[7];
    // The first component carries the vector's number, which shows where each one ends up.
    for (int i = 0; i < 7; ++i)
        vectors[i] = Vector4f(static_cast<float>(i), 1, 2, 3);
    Pend();
    SetSHThroughBatcher(*batcher, context.keywords, vectors, true);
    // Unlike the fade, volume and reflection probe writes above, this one leaves the draw pending,
    // although the device already has the new values.
    EXPECT_FALSE(BatchEnded());
    EXPECT_TRUE(context.keywords.IsEnabled(16));
    // The seven vectors go to consecutive indices from 68, so vector 2 is found at 70.
    EXPECT_EQ(Vector(70), Vector4f(2, 1, 2, 3));
    EXPECT_EQ(batcher->GetPropertySheet().GetPropertyCount(), 7);
}

TEST_F(LightingTrackerTest, OddNegativeScaleSetsTheSignOfTheTransformParameters)
{
    // Only the sign in w is checked: -1 for an odd negative scale and 1 otherwise. The second call
    // shows that the sign is set back and does not stick.
    SetOddNegativeScale(device, true);
    EXPECT_EQ(Vector(37).w, -1.0f);
    SetOddNegativeScale(device, false);
    EXPECT_EQ(Vector(37).w, 1.0f);
}
} // namespace
