#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Data/StateMachine.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"

using namespace gestalo;

namespace mixer_tests
{
AnimationCurveVector3 Ramp(const Vector3f& end)
{
    AnimationCurveVector3 curve;
    KeyframeVector3 key;
    curve.AddKey(key);
    key.time = 1.0f;
    key.value = end;
    curve.AddKey(key);
    return curve;
}

// Clips animating "Hips"'s position towards (k, 2k, 3k), one clip set over
// them, and the evaluation records of its layout (defaults (9, 9, 9)).
class MixerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        InitializeMuscleCurveTable();
    }
    void TearDown() override
    {
        m_Tree.reset();
        m_Mixer.reset();
        m_Leaves.clear();
        DestroyAnimationEvalState(m_State, m_Allocator);
        if (m_Defaults != nullptr)
            m_Allocator.Deallocate(m_Defaults);
        DestroyValueArrayMask(m_Mask, m_Allocator);
        DestroyClipSetBindings(m_Bindings, m_Allocator);
        for (AnimationClip* clip : m_Clips)
            Object::DeleteInstance(clip);
    }

    void MakeClips(int count)
    {
        dynamic_array<Object*> list(kMemTempAlloc);
        for (int k = 1; k <= count; ++k)
        {
            AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
            clip->AddPositionCurve(Ramp(Vector3f(float(k), 2.0f * k, 3.0f * k)), "Hips");
            clip->GenerateMuscleClip();
            m_Clips.push_back(clip);
            list.push_back(clip);
        }
        m_Bindings = CreateClipSetBindingsForClips(list, m_Allocator);
        const ValueArrayConstant* layout = m_Bindings->clipSet->m_Values;
        m_Defaults = CreateValueArray(layout, m_Allocator);
        m_Defaults->m_PositionValues[0] = float3(9, 9, 9);
        m_Mask = CreateValueArrayMask(layout, m_Allocator);
        ValueArrayMaskSetAll(*m_Mask, true);
        m_State = CreateAnimationEvalState(layout, false, false, m_Allocator);
        m_Constant.valueLayout = layout;
        m_Constant.defaultValues = m_Defaults;
        m_Constant.bindings = m_Bindings;
        m_Input.valueMask = m_Mask;
        m_Output.state = m_State;
    }

    // A mixer over one clip playable per clip, each at time 1.
    AnimationMixerPlayable& MakeMixer(std::vector<float> weights)
    {
        m_Mixer = std::make_unique<AnimationMixerPlayable>();
        for (size_t k = 0; k < weights.size(); ++k)
        {
            m_Leaves.push_back(std::make_unique<AnimationClipPlayable>());
            m_Leaves.back()->SetClip(m_Clips[k]);
            m_Leaves.back()->SetTime(1.0);
            EXPECT_TRUE(ConnectPlayables(m_Leaves.back().get(), m_Mixer.get(), 0, -1));
            m_Mixer->SetInputWeight(int(k), weights[k]);
        }
        RefreshEvaluationMemory(*m_Mixer, m_Constant);
        return *m_Mixer;
    }

    void Evaluate(AnimationPlayable& playable)
    {
        playable.ProcessMotion(m_Constant, m_Input, m_Output);
        playable.ProcessAnimation(m_Constant, m_Input, m_Output);
    }
    const float3& Position() const { return m_State->values->m_PositionValues[0]; }

    memory::HeapAllocator m_Allocator{kMemAnimation};
    std::vector<AnimationClip*> m_Clips;
    ClipSetBindings* m_Bindings = nullptr;
    ValueArray* m_Defaults = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    AnimationEvalState* m_State = nullptr;
    AnimationEvalConstant m_Constant;
    AnimationEvalInput m_Input;
    AnimationEvalOutput m_Output;
    std::vector<std::unique_ptr<AnimationClipPlayable>> m_Leaves;
    std::unique_ptr<AnimationMixerPlayable> m_Mixer;
    std::unique_ptr<AnimationBlendTreePlayable> m_Tree;
};

TEST_F(MixerTest, OneInputAtWeightOneIsTheInputAndBelowOneTheDefaultsFillIn)
{
    MakeClips(1);
    AnimationMixerPlayable& mixer = MakeMixer({1.0f});
    Evaluate(mixer);
    EXPECT_EQ(Position().x, 1.0f);
    EXPECT_EQ(Position().z, 3.0f);
    EXPECT_TRUE(m_State->valueMask->m_PositionValues[0]);

    mixer.SetInputWeight(0, 0.999f);
    Evaluate(mixer);
    EXPECT_NEAR(Position().x, 0.999f * 1.0f + 0.001f * 9.0f, 1e-5f);
    EXPECT_NEAR(Position().z, 0.999f * 3.0f + 0.001f * 9.0f, 1e-5f);

    // An additive input takes nothing from the defaults.
    m_Input.additive = true;
    Evaluate(mixer);
    EXPECT_TRUE(m_State->valueMask->m_PositionValues[0]);
    EXPECT_NEAR(Position().x, 0.999f * 1.0f, 1e-5f);
}

TEST_F(MixerTest, TwoInputsBlendByWeightAndAllZeroClearsTheMaskAndTheMotion)
{
    MakeClips(2);
    AnimationMixerPlayable& mixer = MakeMixer({0.25f, 0.75f});
    Evaluate(mixer);
    EXPECT_NEAR(Position().x, 0.25f * 1.0f + 0.75f * 2.0f, 1e-5f);

    mixer.SetInputWeight(0, 0.0f);
    mixer.SetInputWeight(1, 0.0f);
    m_State->motionPresent = true;
    m_State->motion->deltaPosition = float3(1, 1, 1);
    Evaluate(mixer);
    EXPECT_FALSE(m_State->valueMask->m_PositionValues[0]);
    EXPECT_FALSE(m_State->motionPresent);
    EXPECT_EQ(m_State->motion->deltaPosition.x, 0.0f);

    // A delayed input is not evaluated.
    mixer.SetInputWeight(0, 1.0f);
    m_Leaves[0]->SetDelay(0.5);
    Evaluate(mixer);
    EXPECT_FALSE(m_State->valueMask->m_PositionValues[0]);
}

struct TreeConstant
{
    memory::ChainedAllocator allocator{4096, kMemAnimation};
    BlendTreeConstant tree;
    ValueArrayConstant* parameters = nullptr;
    ValueArray* values = nullptr;

    // A 1D node over leaves of clips 0, 1, 2 at thresholds 0, 1, 2 on
    // parameter id 1.
    TreeConstant()
    {
        std::vector<BlendTreeNodeConstant*> nodes;
        BlendTreeNodeConstant* root = NewBlobRecord<BlendTreeNodeConstant>(allocator);
        root->m_BlendEventID = 1;
        BlobArrayResize(root->m_ChildIndices, root->m_ChildCount, allocator, 3u);
        Blend1dDataConstant* data = NewBlobRecord<Blend1dDataConstant>(allocator);
        BlobArrayResize(data->m_ChildThresholdArray, data->m_ChildCount, allocator, 3u);
        root->m_Blend1dData.Set(data);
        nodes.push_back(root);
        for (uint32_t k = 0; k < 3; ++k)
        {
            root->m_ChildIndices[k] = k + 1;
            data->m_ChildThresholdArray[k] = float(k);
            BlendTreeNodeConstant* leaf = NewBlobRecord<BlendTreeNodeConstant>(allocator);
            leaf->m_ClipID = k;
            leaf->m_Duration = 1.0f;
            leaf->m_CycleOffset = 0.1f * float(k);
            leaf->m_Mirror = k == 1;
            nodes.push_back(leaf);
        }
        BlobArrayResize(tree.m_NodeArray, tree.m_NodeCount, allocator, uint32_t(nodes.size()));
        for (size_t i = 0; i < nodes.size(); ++i)
            tree.m_NodeArray[i].Set(nodes[i]);
        parameters = CreateValueArrayConstant(kFloatValue, 1, allocator);
        parameters->m_ValueArray[0].m_ID = 1;
        values = CreateValueArray(parameters, allocator);
    }
};

TEST_F(MixerTest, ABlendTreeAssignsItsLeavesAndLeavesFurtherClipInputsEmpty)
{
    MakeClips(3);
    m_Tree = std::make_unique<AnimationBlendTreePlayable>();
    for (int k = 0; k < 5; ++k)
    {
        m_Leaves.push_back(std::make_unique<AnimationClipPlayable>());
        m_Leaves.back()->SetClip(m_Clips[k % 3]);
        ASSERT_TRUE(ConnectPlayables(m_Leaves.back().get(), m_Tree.get(), 0, -1));
    }
    TreeConstant constant;
    StateConstant state;
    state.m_NameID = 11;
    state.m_Speed = 2.0f;
    state.m_Loop = true;
    BlendTreeAssignLeaves(*m_Tree, &constant.tree, &state, m_Bindings->clipSet);
    EXPECT_EQ(m_Tree->GetLeafCount(), 3u);
    EXPECT_EQ(m_Tree->GetStateSpeed(), 2.0f);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(m_Leaves[k]->GetClip(), m_Clips[k]) << k;
        EXPECT_EQ(m_Leaves[k]->GetStateInfo().nameHash, 11u);
        EXPECT_EQ(m_Leaves[k]->GetStateInfo().loop, 1);
    }
    EXPECT_EQ(m_Leaves[3]->GetClip(), nullptr);
    EXPECT_EQ(m_Leaves[4]->GetClip(), nullptr);
    EXPECT_TRUE(m_Leaves[3]->GetBindingsDirty());

    // Weights from the parameter; a mirrored state flips every mirror and
    // adds half a cycle.
    BlendTreeOutput* output = CreateBlendTreeOutput(3, m_Allocator);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(4, m_Allocator);
    constant.values->m_FloatValues[0] = 0.5f;
    BlendTreeSetLeafWeights(*m_Tree, constant.tree, state, *constant.parameters, *constant.values, *output, *workspace, BlendTreeClips{},
                            true, 0.25f);
    EXPECT_FLOAT_EQ(m_Tree->GetInputWeight(0), 0.5f);
    EXPECT_FLOAT_EQ(m_Tree->GetInputWeight(1), 0.5f);
    EXPECT_EQ(m_Tree->GetInputWeight(2), 0.0f);
    EXPECT_TRUE(m_Leaves[0]->GetMirror());
    EXPECT_FALSE(m_Leaves[1]->GetMirror());
    EXPECT_FLOAT_EQ(m_Leaves[0]->GetCycleOffset(), 0.0f + 0.25f + 0.5f);
    EXPECT_FLOAT_EQ(m_Leaves[1]->GetCycleOffset(), 0.1f + 0.25f + 0.5f);
    EXPECT_FLOAT_EQ(m_Leaves[0]->GetSpeed(), 2.0f);

    // A leaf the next evaluation leaves out drops to weight 0.
    constant.values->m_FloatValues[0] = 2.0f;
    BlendTreeSetLeafWeights(*m_Tree, constant.tree, state, *constant.parameters, *constant.values, *output, *workspace, BlendTreeClips{},
                            false, 0.0f);
    EXPECT_EQ(m_Tree->GetInputWeight(0), 0.0f);
    EXPECT_EQ(m_Tree->GetInputWeight(1), 0.0f);
    EXPECT_EQ(m_Tree->GetInputWeight(2), 1.0f);
    EXPECT_FALSE(m_Leaves[2]->GetMirror());

    // Times without a time parameter: clip time from the normalized time,
    // and no previous parameter.
    m_Leaves[2]->SetTimeParameters(0.3f, 0.4f);
    EXPECT_TRUE(BlendTreeSetLeafTimes(*m_Tree, 1.0f, 1.5f, false, 0.5f, 0.5f, 0.25f));
    EXPECT_EQ(m_Leaves[2]->GetPreviousTimeParameter(), -1.0f);
    EXPECT_DOUBLE_EQ(m_Leaves[2]->GetTime(), 0.5);
    EXPECT_FLOAT_EQ(m_Leaves[2]->GetPreviousTime(), 0.25f);
    EXPECT_EQ(m_Leaves[2]->GetStateInfo().speedMultiplier, 1.5f);
    EXPECT_EQ(m_Leaves[2]->GetStateInfo().speed, 2.0f);
    EXPECT_EQ(m_Leaves[0]->GetTime(), 0.0) << "a leaf of weight 0 keeps its time";

    DestroyBlendTreeOutput(output, m_Allocator);
    DestroyBlendTreeWorkspace(workspace, m_Allocator);
}
} // namespace mixer_tests
