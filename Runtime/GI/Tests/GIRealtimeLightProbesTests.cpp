/*
 * Checks how the probe coefficients that the GI runtime computes get into the scene's lighting
 * data, and that the lighting-data-changed callbacks run for each change. The fixture substitutes
 * its own lighting data through a seam but keeps the real probe services, so probe ranges are read
 * from that data and coefficients are written back to it. Runtime tests add their probes before
 * LoadAndSync, because the sync is where coefficients first arrive; later updates refresh them.
 * Changes are counted in a global that is reset for each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/GI/GIRealtimeLightProbes.h"
#include "Runtime/GI/Tests/EnlightenRuntimeManagerTestSupport.h"

namespace
{
using namespace gi_runtime_test;

// The service lambda captures nothing and cannot see the fixture, so it reaches the fixture's data
// through this pointer.
LightingData* g_LightingData = nullptr;
int g_LightingDataChanges = 0;

void CountLightingDataChange()
{
    ++g_LightingDataChanges;
}

// White albedo and zero emission, with 4 and 8 bytes to a texel respectively, so surfaces give off
// no light of their own.
bool WhiteMetaPass(const EnlightenSceneMapping&, const Hash128&, const GISystemData&, int32_t width, int32_t height, bool emission,
                   void* out)
{
    std::memset(out, emission ? 0 : 0xFF, static_cast<size_t>(width) * height * (emission ? 8 : 4));
    return true;
}

// The scene's lighting data with `probes` probes in one probe set (or
// none), its expected realtime hash set, and the lighting-data-changed
// callbacks counted.
class GIRealtimeLightProbesTest : public EnlightenRuntimeManagerTest
{
protected:
    void SetUp() override
    {
        EnlightenRuntimeManagerTest::SetUp();
        // The data is published after the base set-up, so the lighting service answers null while
        // that runs.
        g_LightingData = &m_Lighting;
        g_LightingDataChanges = 0;
        m_Lighting.expectedRealtimeProbeHash = Hash128(0x5E, 0x5E);
        GetGlobalCallbacks().lightingDataChanged.Register(&CountLightingDataChange);
    }
    void TearDown() override
    {
        // The record is the program's; nothing may keep pointing at it.
        SetGIRealtimeProbeCoefficients(nullptr, 0);
        GetGlobalCallbacks().lightingDataChanged.Unregister(&CountLightingDataChange);
        EnlightenRuntimeManagerTest::TearDown();
        // Cleared last, as the unset at the top still has to reach the lighting data.
        g_LightingData = nullptr;
    }
    // Appends to one flat list of positions, so `firstProbe` has to equal the number of probes
    // already there: after 3 probes the next set starts at 3.
    void AddProbes(int32_t count, const Hash128& set, int32_t firstProbe)
    {
        for (int32_t i = 0; i < count; ++i)
            m_Lighting.probes.positions.push_back(Vector3f(static_cast<float>(i), 1.0f, 0.0f));
        m_Lighting.probes.probeSets.push_back(LightProbeSet{set, firstProbe, 0});
    }

    LightingData m_Lighting;
    Seam<LightingDataServices>::ScopedOverride m_LightingSeam{LightingDataServices{[] { return g_LightingData; }}};
    // With the real services in place, ranges come from m_Lighting and coefficients go into it.
    Seam<GILightProbeServices>::ScopedOverride m_RealProbesSeam{GetGILightProbeServicesOfLightingData()};
    Seam<GIMetaPassServices>::ScopedOverride m_MetaPassSeam{GIMetaPassServices{&WhiteMetaPass}};
};

TEST_F(GIRealtimeLightProbesTest, TheRangesAreTheLightingDatasProbeSets)
{
    GILightProbeRanges ranges;
    g_LightingData = nullptr;
    EXPECT_FALSE(GetGILightProbeRanges(ranges));
    g_LightingData = &m_Lighting;
    EXPECT_FALSE(GetGILightProbeRanges(ranges)) << "lighting data without probes";
    AddProbes(3, Hash128(1, 2), 0);
    AddProbes(2, Hash128(3, 4), 3);
    ASSERT_TRUE(GetGILightProbeRanges(ranges));
    EXPECT_EQ(ranges.probeCount, 5);
    ASSERT_EQ(ranges.ranges.size(), 2u);
    EXPECT_EQ(ranges.ranges[1].probeSetHash, Hash128(3, 4));
    EXPECT_EQ(ranges.ranges[1].firstProbe, 3);
}

TEST_F(GIRealtimeLightProbesTest, CoefficientsAreTakenOnlyForEveryProbeAndRefreshedInPlace)
{
    AddProbes(2, Hash128(1, 2), 0);
    // 27 floats a probe, 9 for each of red, green and blue. Each float holds its own index, so a
    // misplaced copy shows in the value: probe 1's last blue is 27 + 2 x 9 + 8 = 53.
    std::vector<float> output(2 * 27);
    for (size_t i = 0; i < output.size(); ++i)
        output[i] = static_cast<float>(i);

    struct Refused
    {
        const float* coefficients;
        int32_t count;
    };
    // With two probes in the lighting data, one too few, one too many and none at all are refused.
    // A null pointer with count 0 is a different request, the unset at the end.
    for (const Refused& c : {Refused{output.data(), 1}, Refused{output.data(), 3}, Refused{output.data(), 0}})
        EXPECT_FALSE(SetGIRealtimeProbeCoefficients(c.coefficients, c.count)) << c.count;
    // A refusal leaves no trace: no record is attached and no callback runs.
    EXPECT_EQ(m_Lighting.realtimeProbes, nullptr);
    EXPECT_EQ(g_LightingDataChanges, 0);

    ASSERT_TRUE(SetGIRealtimeProbeCoefficients(output.data(), 2));
    ASSERT_EQ(m_Lighting.realtimeProbes, &GetGIRealtimeProbeRecord());
    EXPECT_EQ(m_Lighting.realtimeProbes->hash, m_Lighting.expectedRealtimeProbeHash);
    ASSERT_EQ(m_Lighting.realtimeProbes->coefficients.size(), 2u);
    EXPECT_EQ(m_Lighting.realtimeProbes->coefficients[1].GetCoefficient(0, 0), 27.0f); // probe 1's first red
    EXPECT_EQ(m_Lighting.realtimeProbes->coefficients[1].GetCoefficient(2, 8), 53.0f); // and its last blue
    EXPECT_EQ(g_LightingDataChanges, 1);

    // A refresh copies into the same storage: the render loops' pointer stays good.
    const SphericalHarmonicsL2* storage = m_Lighting.realtimeProbes->coefficients.data();
    output[0] = 100.0f;
    ASSERT_TRUE(SetGIRealtimeProbeCoefficients(output.data(), 2));
    EXPECT_EQ(m_Lighting.realtimeProbes->coefficients.data(), storage);
    EXPECT_EQ(storage[0].GetCoefficient(0, 0), 100.0f);
    EXPECT_EQ(g_LightingDataChanges, 2);

    // Unset: the renderers read no coefficients, and hear of it.
    EXPECT_TRUE(SetGIRealtimeProbeCoefficients(nullptr, 0));
    ASSERT_NE(m_Lighting.realtimeProbes, nullptr);
    EXPECT_TRUE(m_Lighting.realtimeProbes->coefficients.empty());
    EXPECT_EQ(g_LightingDataChanges, 3);
}

// The probe output reaches the lighting data at the sync and again on each
// frame whose probe output changed, and the callbacks run once per change.
TEST_F(GIRealtimeLightProbesTest, TheRuntimesProbeOutputIsCopiedIntoTheLightProbesOnEachChange)
{
    AddProbeSet(Data(7));
    // Two probes of a set that was not given to the runtime come first, so the runtime's own set
    // starts at probe 2 and its offset is tested as well.
    AddProbes(2, Hash128(9, 9), 0);
    AddProbes(kProbes, Data(7), 2);
    LoadAndSync();
    ASSERT_NE(Manager().FindProbeSetByDataHash(Data(7)), nullptr);
    ASSERT_EQ(m_Lighting.realtimeProbes, &GetGIRealtimeProbeRecord());
    ASSERT_EQ(m_Lighting.realtimeProbes->coefficients.size(), static_cast<size_t>(kProbes + 2));
    // The sync may run the callbacks more than once, so the later checks count from here.
    const int changesAtSync = g_LightingDataChanges;
    EXPECT_GE(changesAtSync, 1);

    const int32_t r = Manager().GetEnvironmentResolution();
    // 6 faces x 4 floats make 24 floats for each of the r x r texels.
    std::vector<float> sky(static_cast<size_t>(r * r * 24), 0.5f);
    ASSERT_TRUE(Manager().SetEnvironmentData(sky.data(), sky.size()));
    Manager().SetSynchronousMode(true);
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(g_LightingDataChanges, changesAtSync + 1);
    const SphericalHarmonicsL2& probe = m_Lighting.realtimeProbes->coefficients[2];
    EXPECT_GT(probe.GetCoefficient(0, 0), 0.0f) << "the environment lights the set's first probe";
    // The coefficients lie as 27 floats in a row in both places, so probe 2 is compared bit for
    // bit with the output from float 54 on.
    EXPECT_EQ(0, std::memcmp(&probe, Manager().GetProbeOutput().data() + 2 * 27, sizeof(probe)));

    // Copied by value: `probe` refers to storage that the next change overwrites in place.
    const float before = probe.GetCoefficient(0, 0);
    Manager().UpdateRealtimeGI(); // nothing changed
    EXPECT_EQ(g_LightingDataChanges, changesAtSync + 1);

    std::vector<float> brighter(sky.size(), 2.0f);
    ASSERT_TRUE(Manager().SetEnvironmentData(brighter.data(), brighter.size()));
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(g_LightingDataChanges, changesAtSync + 2);
    EXPECT_GT(m_Lighting.realtimeProbes->coefficients[2].GetCoefficient(0, 0), before);
    EXPECT_EQ(0, std::memcmp(m_Lighting.realtimeProbes->coefficients.data(), Manager().GetProbeOutput().data(),
                             Manager().GetProbeOutput().size() * sizeof(float)));
}

// Without light probes taking the output the change callbacks still run.
TEST_F(GIRealtimeLightProbesTest, AProbeOutputChangeRunsTheCallbacksWhenTheLightProbesTakeNothing)
{
    AddProbeSet(Data(7));
    AddProbes(kProbes, Data(7), 0);
    LoadAndSync();
    ASSERT_NE(Manager().FindProbeSetByDataHash(Data(7)), nullptr);
    const int changesAtSync = g_LightingDataChanges;
    // Installed after the sync and in force for the rest of this test: ranges are still answered,
    // but with a null second service nothing takes the coefficients.
    Seam<GILightProbeServices>::ScopedOverride refusing{GILightProbeServices{&GetGILightProbeRanges, nullptr}};
    Manager().SetSynchronousMode(true);
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(g_LightingDataChanges, changesAtSync + 1);
}
} // namespace
