/*
 * Builds small blend trees node by node and checks the leaf weights and durations that
 * EvaluateBlendTree gives for chosen parameter values. A test first adds nodes with Inner and Leaf
 * and attaches blend data, then calls Finish, and only then Evaluate, since the output and
 * workspace do not exist earlier. A node's index is its place in creation order, so a parent made
 * first can name children that are made after it. Evaluate turns the packed leaf records back into
 * one weight per leaf, which ExpectWeights compares with hand-computed values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Data/BlendTreeWeights.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"

using namespace gestalo;

namespace blend_weight_tests
{
// A tree made node by node in one chained allocator, with float parameters
// 1, 2, 3, ... (ids) at float indices 0, 1, 2, ...
class TreeFixture
{
public:
    // Needs at least one parameter, because Evaluate writes float slot 0 without checking the
    // count.
    explicit TreeFixture(uint32_t parameterCount = 2)
    {
        m_Parameters = CreateValueArrayConstant(kFloatValue, parameterCount, m_Allocator);
        for (uint32_t i = 0; i < parameterCount; ++i)
            m_Parameters->m_ValueArray[i].m_ID = i + 1;
        m_Values = CreateValueArray(m_Parameters, m_Allocator);
    }

    // The children are node indices, that is, positions in m_Nodes. For a root made first, {1, 2,
    // 3} means the next three nodes created. The returned reference survives later additions,
    // because m_Nodes stores pointers and not the nodes themselves.
    BlendTreeNodeConstant& Inner(uint32_t type, std::vector<uint32_t> children)
    {
        BlendTreeNodeConstant& node = *NewBlobRecord<BlendTreeNodeConstant>(m_Allocator);
        node.m_BlendType = type;
        // Ids 1 and 2 are the parameters at float slots 0 and 1, so Evaluate's x and y drive the
        // node unless a test overrides the ids.
        node.m_BlendEventID = 1;
        node.m_BlendEventYID = 2;
        BlobArrayResize(node.m_ChildIndices, node.m_ChildCount, m_Allocator, uint32_t(children.size()));
        for (size_t k = 0; k < children.size(); ++k)
            node.m_ChildIndices[k] = children[k];
        m_Nodes.push_back(&node);
        return node;
    }
    BlendTreeNodeConstant& Leaf(uint32_t clip, float duration = 1.0f)
    {
        BlendTreeNodeConstant& node = *NewBlobRecord<BlendTreeNodeConstant>(m_Allocator);
        node.m_ClipID = clip;
        node.m_Duration = duration;
        m_Nodes.push_back(&node);
        return node;
    }
    // Threshold i belongs to the i-th entry of the node's child list, so both lists need the same
    // length and order.
    void Thresholds(BlendTreeNodeConstant& node, std::vector<float> values)
    {
        Blend1dDataConstant* data = NewBlobRecord<Blend1dDataConstant>(m_Allocator);
        BlobArrayResize(data->m_ChildThresholdArray, data->m_ChildCount, m_Allocator, uint32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            data->m_ChildThresholdArray[i] = values[i];
        node.m_Blend1dData.Set(data);
    }
    void Positions(BlendTreeNodeConstant& node, std::vector<float2> values)
    {
        Blend2dDataConstant* data = NewBlobRecord<Blend2dDataConstant>(m_Allocator);
        BlobArrayResize(data->m_ChildPositionArray, data->m_ChildPositionCount, m_Allocator, uint32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            data->m_ChildPositionArray[i] = values[i];
        node.m_Blend2dData.Set(data);
    }
    // ids[i] is the parameter whose value becomes the weight of child i. Here each child has its
    // own parameter, unlike the other blend types, which read m_BlendEventID.
    void Direct(BlendTreeNodeConstant& node, std::vector<uint32_t> ids, bool normalized)
    {
        BlendDirectDataConstant* data = NewBlobRecord<BlendDirectDataConstant>(m_Allocator);
        BlobArrayResize(data->m_ChildBlendEventIDArray, data->m_ChildBlendEventIDCount, m_Allocator, uint32_t(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            data->m_ChildBlendEventIDArray[i] = ids[i];
        data->m_NormalizedBlendValues = normalized;
        node.m_BlendDirectData.Set(data);
    }
    // Call once, after the last node is added: nodes made later would be missing from the tree,
    // and the output and workspace would be sized for too few.
    void Finish()
    {
        BlobArrayResize(m_Tree.m_NodeArray, m_Tree.m_NodeCount, m_Allocator, uint32_t(m_Nodes.size()));
        // The node array has to be filled before the leaves are counted, since the count is taken
        // from the tree and sets the output's capacity.
        for (size_t i = 0; i < m_Nodes.size(); ++i)
            m_Tree.m_NodeArray[i].Set(m_Nodes[i]);
        m_Output = CreateBlendTreeOutput(CountBlendTreeLeaves(m_Tree), m_Allocator);
        m_Workspace = CreateBlendTreeWorkspace(uint32_t(m_Nodes.size()), m_Allocator);
    }

    // The weight of every leaf ordinal (0 for leaves without a record).
    std::vector<float> Evaluate(float x, float y = 0.0f)
    {
        m_Values->m_FloatValues[0] = x;
        // With a single-parameter fixture there is no slot 1, and y is dropped.
        if (m_Values->m_FloatCount > 1)
            m_Values->m_FloatValues[1] = y;
        EvaluateBlendTree(m_Tree, *m_Parameters, *m_Values, *m_Output, *m_Workspace, m_Clips);
        std::vector<float> weights(m_Output->capacity, 0.0f);
        // Records are packed at the front and end at the first clipIndex of -1, or at capacity
        // when every leaf has one. The capacity test comes first so that an empty tree reads no
        // record. A record's position is not its leaf, hence the lookup through leafOrdinal.
        for (uint32_t i = 0; i < m_Output->capacity && m_Output->leaves[i].clipIndex != -1; ++i)
            weights[m_Output->leaves[i].leafOrdinal] = m_Output->leaves[i].weight;
        return weights;
    }

    memory::ChainedAllocator m_Allocator{4096, kMemAnimation};
    ValueArrayConstant* m_Parameters = nullptr;
    ValueArray* m_Values = nullptr;
    std::vector<BlendTreeNodeConstant*> m_Nodes;
    BlendTreeConstant m_Tree;
    BlendTreeOutput* m_Output = nullptr;
    BlendTreeWorkspace* m_Workspace = nullptr;
    // Empty unless a test assigns clips; the weight checks do not need them.
    BlendTreeClips m_Clips;
};

void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    // A size mismatch returns from this helper only, before the loop could index past the shorter
    // vector; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " child " << i;
}

TEST(BlendTreeWeights, OneDimensionalThresholdsClampTheParameter)
{
    TreeFixture f;
    f.Thresholds(f.Inner(0, {1, 2, 3}), {0.0f, 1.0f, 2.0f});
    f.Leaf(0), f.Leaf(1), f.Leaf(2);
    f.Finish();
    // 0.5 lies midway between thresholds 0 and 1, so those two children share equally. The next
    // inputs, -3 and 5, are outside the range 0 to 2 and give everything to the first and the last
    // child.
    ExpectWeights(f.Evaluate(0.5f), {0.5f, 0.5f, 0.0f}, "x 0.5");
    ExpectWeights(f.Evaluate(-3.0f), {1.0f, 0.0f, 0.0f}, "x -3");
    ExpectWeights(f.Evaluate(5.0f), {0.0f, 0.0f, 1.0f}, "x 5");
}

TEST(BlendTreeWeights, DirectionPairsShareTheInputBetweenTheCentreAndTwoNeighbours)
{
    TreeFixture f;
    f.Positions(f.Inner(1, {1, 2, 3}), {float2{0, 0}, float2{1, 0}, float2{0, 1}});
    f.Leaf(0), f.Leaf(1), f.Leaf(2);
    f.Finish();
    // (0.5, 0.5) is 0.5 × (1, 0) + 0.5 × (0, 1), which leaves nothing for the centre. For (0.1,
    // 0.05) the neighbours take 0.1 and 0.05, and the centre keeps 1 - 0.15 = 0.85.
    ExpectWeights(f.Evaluate(0.5f, 0.5f), {0.0f, 0.5f, 0.5f}, "(0.5, 0.5)");
    ExpectWeights(f.Evaluate(0.1f, 0.05f), {0.85f, 0.1f, 0.05f}, "(0.1, 0.05)");
    ExpectWeights(f.Evaluate(0.1f, 0.0f), {1.0f, 0.0f, 0.0f}, "(0.1, 0)");

    TreeFixture twoCentres;
    twoCentres.Positions(twoCentres.Inner(1, {1, 2}), {float2{0, 0}, float2{0, 0}});
    twoCentres.Leaf(0), twoCentres.Leaf(1);
    twoCentres.Finish();
    // Two children at the origin leave no direction to share between, and neither one is chosen as
    // the centre: both weights are 0.
    ExpectWeights(twoCentres.Evaluate(0.3f, 0.2f), {0.0f, 0.0f}, "two centres");
}

TEST(BlendTreeWeights, DirectTreesNormaliseOnlyWhenAskedAndNegativeParametersLowerTheTotal)
{
    struct Case
    {
        // The values given to parameters 1 and 2. In the first case they add up to 1.4, so
        // normalising gives about 0.571 and 0.429.
        float a, b;
        bool normalized;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {0.8f, 0.6f, true, {0.8f / 1.4f, 0.6f / 1.4f}},
        {0.8f, 0.6f, false, {0.8f, 0.6f}},
        // A total of 1.5 - 0.5 = 1 is not above 1: nothing is divided.
        {1.5f, -0.5f, true, {1.5f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // The normalise flag is part of the node's data, so each case builds its own tree.
        TreeFixture f;
        f.Direct(f.Inner(4, {1, 2}), {1, 2}, c.normalized);
        f.Leaf(0), f.Leaf(1);
        f.Finish();
        ExpectWeights(f.Evaluate(c.a, c.b), c.expected, c.normalized ? "normalised" : "raw");
    }
}

TEST(BlendTreeWeights, AllZeroLeavesGiveNoRecordsAndDurationOne)
{
    TreeFixture f;
    f.Direct(f.Inner(4, {1, 2}), {1, 2}, false);
    f.Leaf(0, 2.0f), f.Leaf(1, 2.0f);
    f.Finish();
    f.Evaluate(0.0f, 0.0f);
    // A leaf of zero weight gets no record, so the end marker is already in the first slot.
    EXPECT_EQ(f.m_Output->leaves[0].clipIndex, -1);
    EXPECT_EQ(f.m_Output->weightedDuration, 1.0f);

    // A leaf at half weight over a clip of length 3 and a leaf duration of 2
    // lasts 3 × 2 (the sum below 1 divides it out).
    ClipMuscleConstant clip;
    clip.m_StartTime = 0.0f;
    clip.m_StopTime = 3.0f;
    // Both leaves, clip ids 0 and 1, resolve to the same three-second clip.
    const ClipMuscleConstant* constants[] = {&clip, &clip};
    f.m_Clips = BlendTreeClips{constants, 2};
    f.Evaluate(0.5f, 0.0f);
    EXPECT_EQ(f.m_Output->leaves[0].clipIndex, 0);
    EXPECT_FLOAT_EQ(f.m_Output->leaves[0].timeScale, 0.5f);
    EXPECT_EQ(f.m_Output->leaves[1].clipIndex, -1);
    // 0.5 × 3 × 2 = 3, divided by the weight total of 0.5, gives 6.
    EXPECT_FLOAT_EQ(f.m_Output->weightedDuration, 6.0f);

    TreeFixture empty;
    empty.Finish();
    // A tree without nodes has capacity 0, so the weight vector is empty, and the duration falls
    // back to 1.
    EXPECT_TRUE(empty.Evaluate(1.0f).empty());
    EXPECT_EQ(empty.m_Output->weightedDuration, 1.0f);
}

TEST(BlendTreeWeights, ANodeWhoseParameterIsMissingGivesItsChildrenNothing)
{
    TreeFixture f(1);
    BlendTreeNodeConstant& node = f.Inner(0, {1, 2});
    // The fixture holds only the parameter with id 1, so 77 matches nothing. The node then yields
    // zero weights instead of blending as if the value were 0, which would give the first child 1.
    node.m_BlendEventID = 77;
    f.Thresholds(node, {0.0f, 1.0f});
    f.Leaf(0), f.Leaf(1);
    f.Finish();
    ExpectWeights(f.Evaluate(0.5f), {0.0f, 0.0f}, "missing parameter");
    EXPECT_EQ(f.m_Output->weightedDuration, 1.0f);
}

TEST(BlendTreeWeights, BandWeightsAreNormalisedOverTheChildren)
{
    // Planar bands between two children at x 0 and 1 with the pair vectors
    // of the offline build: the input halfway gives each half.
    TreeFixture f;
    BlendTreeNodeConstant& node = f.Inner(3, {1, 2});
    f.Positions(node, {float2{0, 0}, float2{1, 0}});
    Blend2dDataConstant& data = *node.m_Blend2dData;
    // A flat 2 × 2 table over ordered pairs: entry i + j * 2 holds the vector from child i to
    // child j. The two entries pairing a child with itself are not filled in.
    BlobArrayResize(data.m_ChildPairVectorArray, data.m_ChildPairVectorCount, f.m_Allocator, 4u);
    BlobArrayResize(data.m_ChildPairAvgMagInvArray, data.m_ChildPairAvgMagInvCount, f.m_Allocator, 4u);
    data.m_ChildPairVectorArray[0 + 1 * 2] = float2{1, 0};
    data.m_ChildPairVectorArray[1 + 0 * 2] = float2{-1, 0};
    data.m_ChildPairAvgMagInvArray[0 + 1 * 2] = 1.0f;
    data.m_ChildPairAvgMagInvArray[1 + 0 * 2] = 1.0f;
    BlobArrayResize(data.m_ChildNeighborListArray, data.m_ChildNeighborListCount, f.m_Allocator, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        BlobArrayResize(list.m_NeighborArray, list.m_Count, f.m_Allocator, 1u);
        // With two children, each one's only neighbour is the other: 1 for child 0 and 0 for child
        // 1.
        list.m_NeighborArray[0] = 1 - i;
    }
    f.Leaf(0), f.Leaf(1);
    f.Finish();
    ExpectWeights(f.Evaluate(0.5f, 0.0f), {0.5f, 0.5f}, "halfway");
    // A quarter of the way along the pair vector leaves the first child 1 - 0.25 = 0.75. At x = 2
    // the same sum is negative and counts as 0, so the second child takes the whole weight.
    ExpectWeights(f.Evaluate(0.25f, 0.0f), {0.75f, 0.25f}, "a quarter");
    ExpectWeights(f.Evaluate(2.0f, 0.0f), {0.0f, 1.0f}, "past the second");
}
} // namespace blend_weight_tests
