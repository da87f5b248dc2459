/*
 * Runs the probe blending functions on hand-built probes and compares the floats they write with
 * literal values. Calculate lists the fixture's probes as candidates and fills m_Out from them;
 * Texture, Blend and SlotIsDefault then read m_Out, so they describe the latest call. The output
 * holds two records of kReflectionProbeEntryValueCount floats, one per slot, with the blend factor
 * as its last float. Two tests go round Calculate: one passes boxes and weights straight to
 * ComputeProbeBlendFactor, the other goes through ComputeRendererReflectionData with per-node
 * index lists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/ReflectionProbes/ReflectionProbeBlending.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"

// A renderer's two probes and their blend from its candidates: the order by
// importance, overlap and nearness, the defaults for missing slots, the
// anchor's probe, the blend factor's cases and the box projection.
namespace
{
// The texture number is what the tests recognise a probe by in the output, so probes in one test
// need different ones. tableIndex is separate from the probe's place in m_Probes and may differ
// from it.
VisibleReflectionProbe MakeProbe(int64_t tableIndex, const Vector3f& center, const Vector3f& extents, int32_t importance,
                                 int32_t texture, bool boxProjection = false)
{
    VisibleReflectionProbe probe;
    probe.tableIndex = tableIndex;
    probe.bounds = AABB(center, extents);
    probe.data.importance = importance;
    probe.data.textureID = texture;
    probe.data.hdrDecodeValues = Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
    // The probe's position is put one unit above its box centre, so that a record which mixed up
    // the two would not match.
    probe.data.probeMatrix.SetTranslate(center + Vector3f(0.0f, 1.0f, 0.0f));
    probe.data.boxProjection = boxProjection ? 1 : 0;
    probe.visible = 1;
    return probe;
}

class ReflectionProbeBlendingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Distinct values, so that a default copied to the wrong place shows: value 6 is 1006 in
        // slot 0, while the same field of slot 1 is 1021.
        for (int i = 0; i < kReflectionProbeDataValueCount; ++i)
            m_Defaults[i] = 1000.0f + static_cast<float>(i);
    }

    // The data of a renderer of that box and usage, every probe a candidate.
    void Calculate(const AABB& box, uint32_t usage, int32_t fixedProbe = -1, int32_t fixedImportance = 0)
    {
        RendererReflectionProbeInput input;
        input.usage = usage;
        input.bounds = box;
        input.fixedProbe = fixedProbe;
        input.fixedImportance = fixedImportance;
        // Candidates are positions in m_Probes, not tableIndex values. With no probes both counts
        // are zero and the data() pointers may be null.
        std::vector<int32_t> candidates;
        for (size_t i = 0; i < m_Probes.size(); ++i)
            candidates.push_back(static_cast<int32_t>(i));
        CalculateRendererReflectionProbes(m_Defaults, m_Probes.data(), m_Probes.size(), input, candidates.data(), candidates.size(), m_Out);
    }

    // Value 6 of a record is the texture, after three floats of box centre and three of box
    // extents.
    float Texture(int slot) const { return m_Out[slot * kReflectionProbeEntryValueCount + 6]; }
    float Blend() const { return m_Out[kReflectionProbeDataValueCount - 1]; }
    bool SlotIsDefault(int slot) const
    {
        const int at = slot * kReflectionProbeEntryValueCount;
        // Compares bytes, so the defaults must have been copied unchanged; a recomputed value that
        // is merely close fails.
        return std::memcmp(m_Out + at, m_Defaults + at, sizeof(float) * kReflectionProbeEntryValueCount) == 0;
    }

    float m_Defaults[kReflectionProbeDataValueCount];
    float m_Out[kReflectionProbeDataValueCount] = {};
    std::vector<VisibleReflectionProbe> m_Probes;
};

TEST_F(ReflectionProbeBlendingTest, ARendererTouchingNoProbeGetsTheDefaultsInBothSlots)
{
    // The probe spans 9 to 11 in x and the renderer -1 to 1, so the probe is a candidate whose
    // overlap is empty.
    m_Probes.push_back(MakeProbe(0, Vector3f(10.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 1, 7));
    Calculate(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), kReflectionProbeUsageBlendProbes);
    EXPECT_EQ(0, std::memcmp(m_Out, m_Defaults, sizeof(m_Out)));

    m_Probes.clear();
    Calculate(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), kReflectionProbeUsageBlendProbes);
    EXPECT_EQ(0, std::memcmp(m_Out, m_Defaults, sizeof(m_Out))) << "no candidates at all";
}

TEST_F(ReflectionProbeBlendingTest, OneProbeFillsSlotZeroWithItsRecordAndTheSecondSlotKeepsTheDefault)
{
    // Table index 3 with a single probe in the array: the record must be found through the
    // candidate's position, not through tableIndex.
    m_Probes.push_back(MakeProbe(3, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(5.0f, 5.0f, 5.0f), 1, 7));
    Calculate(AABB(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), kReflectionProbeUsageBlendProbes);
    // In order: box centre, box extents, texture, four HDR decode values, probe position and the
    // box projection flag, 15 floats in all. The position is 0, 1, 0 because MakeProbe raises it
    // by one. The comparison is bytewise, so a negative zero would fail here.
    const float expected[kReflectionProbeEntryValueCount] = {0, 0, 0, 5, 5, 5, 7, 2, 1, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(m_Out, expected, sizeof(expected)));
    EXPECT_TRUE(SlotIsDefault(1));
    EXPECT_EQ(1.0f, Blend()) << "one probe outside the skybox mode takes everything";
}

TEST_F(ReflectionProbeBlendingTest, ProbesAreOrderedByImportanceThenOverlapThenNearness)
{
    const AABB renderer(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    struct Case
    {
        const char* name;
        VisibleReflectionProbe a;
        VisibleReflectionProbe b;
        float first;
    };
    // The renderer has a volume of 8. In the second case A spans 0.5 to 2.5 in x and overlaps by
    // 0.5 * 2 * 2 = 2, while B covers the whole 8. In the third both boxes cover the renderer, so
    // the overlaps tie at 8 and the centre distances, 3 against 2, decide for B.
    const Case cases[] = {
        {"higher importance first, though smaller", MakeProbe(0, Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f), 1, 10),
         MakeProbe(1, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(8.0f, 8.0f, 8.0f), 2, 11), 11.0f},
        {"equal importance: the larger overlap", MakeProbe(0, Vector3f(1.5f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 1, 10),
         MakeProbe(1, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(8.0f, 8.0f, 8.0f), 1, 11), 11.0f},
        {"equal overlap: the nearer centre", MakeProbe(0, Vector3f(3.0f, 0.0f, 0.0f), Vector3f(4.0f, 4.0f, 4.0f), 1, 10),
         MakeProbe(1, Vector3f(-2.0f, 0.0f, 0.0f), Vector3f(4.0f, 4.0f, 4.0f), 1, 11), 11.0f},
    };
    for (const Case& c : cases)
    {
        m_Probes = {c.a, c.b};
        Calculate(renderer, kReflectionProbeUsageBlendProbes);
        EXPECT_EQ(c.first, Texture(0)) << c.name;
        EXPECT_EQ(c.first == 10.0f ? 11.0f : 10.0f, Texture(1)) << c.name;
        // The same pair in reverse order must give the same winner, so the result cannot come from
        // the order of the candidates.
        m_Probes = {c.b, c.a};
        Calculate(renderer, kReflectionProbeUsageBlendProbes);
        EXPECT_EQ(c.first, Texture(0)) << c.name << " (listed the other way round)";
    }
}

TEST_F(ReflectionProbeBlendingTest, TheAnchorsProbeOverridesTheOverlapTestWithSimpleBlending)
{
    m_Probes.push_back(MakeProbe(0, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(5.0f, 5.0f, 5.0f), 9, 10));
    m_Probes.push_back(MakeProbe(4, Vector3f(50.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 1, 11));
    // The fixed probe 4 is matched by tableIndex: m_Probes has two entries, so 4 is no position in
    // it. The other probe covers the renderer and has importance 9 against the 3 passed here, yet
    // it gets neither slot. The blend stays 1 although the usage asks for the sky.
    Calculate(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), kReflectionProbeUsageBlendProbesAndSkybox, 4, 3);
    EXPECT_EQ(11.0f, Texture(0)) << "its box does not touch the renderer";
    EXPECT_TRUE(SlotIsDefault(1));
    EXPECT_EQ(1.0f, Blend());
}

TEST_F(ReflectionProbeBlendingTest, TheBlendFactorsOfTheSecondProbeCases)
{
    // Renderer volume 8.
    const AABB renderer(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    // The box of small lies wholly inside big, while small and beside overlap only from 0.5 to 1
    // in x, so neither holds the other. These relations choose the branch in the cases below.
    const AABB big(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(4.0f, 4.0f, 4.0f));
    const AABB small(Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.5f, 2.0f, 2.0f));
    const AABB beside(Vector3f(3.0f, 0.0f, 0.0f), Vector3f(2.5f, 2.0f, 2.0f));
    struct Case
    {
        const char* name;
        int32_t importanceA;
        AABB boxA;
        int32_t importanceB;
        AABB boxB;
        uint32_t usage;
        float weightA;
        float weightB;
        float expected;
    };
    // An importance of -1 for B means there is no second probe. The weights are given directly and
    // need not match the boxes. Traced: 2 / 8 = 0.25, 4 / 8 = 0.5, 3 / (3 + 1) = 0.75 and 1 - 2 /
    // 8 = 0.75. With the sky 4 / 8 = 0.5, and 20 / 8 = 2.5 is cut to 1.
    const Case cases[] = {
        {"B less important: A's share of the renderer", 2, big, 1, small, 1, 2.0f, 4.0f, 0.25f},
        {"A inside B: A's share of the renderer", 1, small, 1, big, 1, 4.0f, 8.0f, 0.5f},
        {"neither inside the other: A's share of both", 1, small, 1, beside, 1, 3.0f, 1.0f, 0.75f},
        {"B inside A: one less B's share", 1, big, 1, small, 1, 8.0f, 2.0f, 0.75f},
        {"one probe blending with the sky: its share", 1, small, -1, big, 2, 4.0f, 0.0f, 0.5f},
        {"one probe blending with the sky: at most 1", 1, big, -1, big, 2, 20.0f, 0.0f, 1.0f},
        {"one probe without the sky: 1", 1, small, -1, big, 1, 4.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, ComputeProbeBlendFactor(c.importanceA, c.boxA, c.importanceB, c.boxB, renderer, c.usage, c.weightA, c.weightB))
            << c.name;
    // A flat renderer counts a volume of at least 0.00001.
    const AABB flat(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 1.0f));
    // The height is zero, so the plain volume would be a divisor of 0. With the floor the share is
    // 0.00001 / 0.00001 = 1.
    EXPECT_FLOAT_EQ(1.0f, ComputeProbeBlendFactor(1, big, -1, big, flat, 2, 0.00001f, 0.0f));
}

TEST_F(ReflectionProbeBlendingTest, ABoxProjectedProbesBoxGrowsToHoldTheRenderer)
{
    m_Probes.push_back(MakeProbe(0, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 2.0f, 2.0f), 1, 10, true));
    m_Probes.push_back(MakeProbe(1, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 2.0f, 2.0f), 0, 11, false));
    Calculate(AABB(Vector3f(2.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), kReflectionProbeUsageBlendProbes);
    // In x the probe spans -2 to 2 and the renderer 1 to 3. Their union is -2 to 3, which gives
    // centre 0.5 and extent 2.5; y and z already hold the renderer and stay at 2.
    const float grown[6] = {0.5f, 0.0f, 0.0f, 2.5f, 2.0f, 2.0f};
    EXPECT_EQ(0, std::memcmp(m_Out, grown, sizeof(grown)));
    EXPECT_EQ(1.0f, m_Out[14]);
    const float kept[6] = {0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f};
    EXPECT_EQ(0, std::memcmp(m_Out + kReflectionProbeEntryValueCount, kept, sizeof(kept))) << "without box projection";
}

TEST_F(ReflectionProbeBlendingTest, TheNodeEntryReadsItsOwnCandidatesAndIgnoresAnOutOfRangeList)
{
    m_Probes.push_back(MakeProbe(0, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(5.0f, 5.0f, 5.0f), 1, 10));
    m_Probes.push_back(MakeProbe(1, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(5.0f, 5.0f, 5.0f), 2, 11));
    PerObjectProbeData lists;
    // Node 0: probe 0 only; node 1: none; node 2: probe 1 and a stale index.
    for (int32_t index : {0, 1, 7})
        lists.indices.push_back(index);
    // Node n owns the indices from offsets[n] up to, but not including, offsets[n + 1], so the
    // list has one more offset than nodes. Node 1 runs from 1 to 1 and is empty; node 3 would need
    // a fifth offset.
    for (uint32_t offset : {0u, 1u, 1u, 3u})
        lists.offsets.push_back(offset);
    RenderNode node{};
    node.rendererFlags = 1u << 13;
    // With -1 in both places no anchor's probe replaces the candidate lists.
    node.reflectionProbeIndices[0] = -1;
    node.reflectionProbeIndices[1] = -1;
    node.reflectionProbeBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));

    ComputeRendererReflectionData(m_Defaults, m_Probes.data(), m_Probes.size(), lists, node, 0, m_Out);
    EXPECT_EQ(10.0f, Texture(0));
    ComputeRendererReflectionData(m_Defaults, m_Probes.data(), m_Probes.size(), lists, node, 1, m_Out);
    EXPECT_EQ(0, std::memcmp(m_Out, m_Defaults, sizeof(m_Out)));
    ComputeRendererReflectionData(m_Defaults, m_Probes.data(), m_Probes.size(), lists, node, 2, m_Out);
    EXPECT_EQ(11.0f, Texture(0));
    EXPECT_TRUE(SlotIsDefault(1)) << "the index past the probes is skipped";
    ComputeRendererReflectionData(m_Defaults, m_Probes.data(), m_Probes.size(), lists, node, 3, m_Out);
    EXPECT_EQ(0, std::memcmp(m_Out, m_Defaults, sizeof(m_Out))) << "a node past the lists";
}
} // namespace
