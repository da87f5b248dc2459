/*
 * Tests how the mixer and the blend tree playable weigh and combine clip playables, and checks
 * that the mixer's ways of summing its inputs agree bit for bit. In the fixture the clips animate
 * the same bone, so one position slot shows the blend as plain arithmetic. Clips and their records
 * are made first, then playables are connected and weighted, then refreshed and evaluated. The bit
 * comparison builds its own clips and records, as it needs different bones per clip. A small
 * hand-made tree constant is taken through leaf assignment, weights and times, in that order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Data/StateMachine.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Utilities/Crc32.h"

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
        // Tree and mixer go before the leaves connected to them, and these playables before the
        // state, clip set and clips they were bound to. The layout belongs to the clip set, so the
        // set outlives the records made from it.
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

    // Call once per test and before MakeMixer, which takes the clips from here by index. Clip 2,
    // for example, ends at (2, 4, 6).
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
        // One leaf per weight, so there may not be more weights than clips. Appending with -1 in
        // this order makes the input index equal to the clip index.
        m_Mixer = std::make_unique<AnimationMixerPlayable>();
        for (size_t k = 0; k < weights.size(); ++k)
        {
            m_Leaves.push_back(std::make_unique<AnimationClipPlayable>());
            m_Leaves.back()->SetClip(m_Clips[k]);
            m_Leaves.back()->SetTime(1.0);
            EXPECT_TRUE(ConnectPlayables(m_Leaves.back().get(), m_Mixer.get(), 0, -1));
            m_Mixer->SetInputWeight(int(k), weights[k]);
        }
        // Binds the leaves to the clip set as well as giving the mixer its memory, so it has to
        // follow the last connection.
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

    // A thousandth below 1 is enough to bring the defaults in: x = 0.999 + 0.001 * 9 = 1.008 and z
    // = 2.997 + 0.009 = 3.006.
    mixer.SetInputWeight(0, 0.999f);
    Evaluate(mixer);
    EXPECT_NEAR(Position().x, 0.999f * 1.0f + 0.001f * 9.0f, 1e-5f);
    EXPECT_NEAR(Position().z, 0.999f * 3.0f + 0.001f * 9.0f, 1e-5f);

    // An additive input takes nothing from the defaults.
    m_Input.additive = true;
    // The missing thousandth is left out, not filled, so x is 0.999. The mask bit is still set,
    // since the clip did write the slot.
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
    // Seeds a motion so that the zero found afterwards proves it was cleared, not just never
    // written.
    m_State->motionPresent = true;
    m_State->motion->deltaPosition = float3(1, 1, 1);
    Evaluate(mixer);
    EXPECT_FALSE(m_State->valueMask->m_PositionValues[0]);
    EXPECT_FALSE(m_State->motionPresent);
    EXPECT_EQ(m_State->motion->deltaPosition.x, 0.0f);

    // A delayed input is not evaluated.
    mixer.SetInputWeight(0, 1.0f);
    // The leaf's time of 1 is past this delay, yet a delay still set keeps it out. With input 1 at
    // weight 0 nothing is evaluated and the mask stays empty.
    m_Leaves[0]->SetDelay(0.5);
    Evaluate(mixer);
    EXPECT_FALSE(m_State->valueMask->m_PositionValues[0]);
}

// A clip playable that always takes the scratch form: evaluated into the
// mixer's scratch state and accumulated from there.
class ScratchFormClipPlayable : public AnimationClipPlayable
{
public:
    // Returns false with the sums and weights untouched, so the mixer can still add this input by
    // its other route without counting it twice.
    bool AccumulateAnimation(const AnimationEvalConstant&, const AnimationEvalInput&, AnimationEvalOutput&, AnimationEvalState&,
                             ValueArrayWeights&, float) override
    {
        return false;
    }
    // Both answers have to be false: with this one true the mixer could take the single pass and
    // go round the scratch state.
    bool CanAccumulateAnimationInOnePass(const AnimationEvalConstant&, const AnimationEvalInput&, const AnimationEvalState&) const override
    {
        return false;
    }
};

// A clip playable that adds straight into the sums but not in the mixer's
// one pass, so that the mixer adds its inputs one after the other.
class InputByInputClipPlayable : public AnimationClipPlayable
{
public:
    // Only the question about the single pass is answered differently; AccumulateAnimation is
    // inherited and still adds directly. One such input is enough to take the whole mixer off the
    // single pass.
    bool CanAccumulateAnimationInOnePass(const AnimationEvalConstant&, const AnimationEvalInput&, const AnimationEvalState&) const override
    {
        return false;
    }
};

TEST_F(MixerTest, ALoneLayersSkeletonMaskLeavesOutTheBonesItDoesNotKeep)
{
    MakeClips(1);
    AnimationLayerMixerPlayable layers;
    auto leaf = std::make_unique<AnimationClipPlayable>();
    leaf->SetClip(m_Clips[0]);
    leaf->SetTime(1.0);
    ASSERT_TRUE(ConnectPlayables(leaf.get(), &layers, 0, -1));
    layers.SetInputWeight(0, 1.0f);
    memory::ChainedAllocator blob(1024, kMemAnimation);
    SkeletonMask mask;
    BlobArrayResize(mask.m_Data, mask.m_Count, blob, 1u);
    mask.m_Data[0].m_Weight = 1.0f;
    struct Case
    {
        const char* name;
        const char* path;
        bool masked;
        bool kept;
    };
    const Case cases[] = {
        {"no skeleton mask", "", false, true},
        {"a mask without the bone", "Spine", true, false},
        {"a mask with the bone", "Hips", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mask.m_Data[0].m_PathHash = ComputeCrc32(c.path, std::strlen(c.path));
        layers.SetLayerMask(0, FullHumanPoseMask(), c.masked ? &mask : nullptr);
        RefreshEvaluationMemory(layers, m_Constant);
        // Puts a value in the output that neither the clip (1) nor the defaults (9) give, so a
        // copy taken from stale output would show in the layer's state.
        m_Output.state->values->m_PositionValues[0] = float3(-1, -1, -1);
        Evaluate(layers);
        EXPECT_EQ(m_State->valueMask->m_PositionValues[0], c.kept);
        // A bone left out has the default 9 in the layer's copy, not the clip's 1, and its mask
        // bit in the output is off.
        EXPECT_EQ(layers.GetLayerState(0)->values->m_PositionValues[0].x, c.kept ? 1.0f : 9.0f) << "the layer's kept copy";
    }
    // Breaks the link while both ends still exist; leaf and layer mixer are locals and are
    // destroyed next.
    DisconnectInput(&layers, 0);
}

// The result of a floating-point sum depends on the order of its terms, so a route that added in
// another order could differ in the last bits. memcmp catches that, and it also tells -0 from 0,
// which == would not. The scratch form is the reference for the two direct routes. There is no
// fixture here, so the test makes and frees its records itself.
TEST(MixerClipInputs, AddedStraightIntoTheSumsTheyGiveTheBitsOfTheScratchForm)
{
    EnsureAnimationClassesForTests();
    InitializeMuscleCurveTable();
    memory::HeapAllocator allocator(kMemAnimation);
    // Three clips over different bones, so that each leaves slots unbound
    // that another animates: "Hips" position, "Spine" position and rotation,
    // "Spine" and "Head" scales.
    std::vector<AnimationClip*> clips;
    dynamic_array<Object*> list(kMemTempAlloc);
    for (int k = 0; k < 3; ++k)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        if (k == 0)
            clip->AddPositionCurve(Ramp(Vector3f(1.0f, -2.0f, 0.5f)), "Hips");
        if (k == 1)
        {
            clip->AddPositionCurve(Ramp(Vector3f(0.3f, 0.7f, -1.1f)), "Spine");
            AnimationCurveQuaternion rotation;
            KeyframeQuaternion key;
            key.value = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
            rotation.AddKey(key);
            key.time = 1.0f;
            key.value = Quaternionf(0.0f, 0.6f, 0.0f, 0.8f);
            rotation.AddKey(key);
            clip->AddRotationCurve(rotation, "Spine");
        }
        if (k == 2)
        {
            clip->AddScaleCurve(Ramp(Vector3f(2.0f, 2.0f, 2.0f)), "Spine");
            clip->AddScaleCurve(Ramp(Vector3f(0.5f, 1.5f, 1.0f)), "Head");
        }
        clip->GenerateMuscleClip();
        clips.push_back(clip);
        list.push_back(clip);
    }
    ClipSetBindings* bindings = CreateClipSetBindingsForClips(list, allocator);
    const ValueArrayConstant* layout = bindings->clipSet->m_Values;
    ValueArray* defaults = CreateValueArray(layout, allocator);
    ValueArray* kept = CreateValueArray(layout, allocator);
    // Defaults and kept values differ in every slot, so filling a gap from the wrong one changes
    // the numbers.
    for (uint32_t i = 0; i < defaults->m_PositionCount; ++i)
    {
        defaults->m_PositionValues[i] = float3(9.0f, 8.0f, 7.0f);
        kept->m_PositionValues[i] = float3(-4.0f, 0.25f, 3.0f);
    }
    for (uint32_t i = 0; i < defaults->m_QuaternionCount; ++i)
    {
        defaults->m_QuaternionValues[i] = float4(0.0f, 0.0f, 0.6f, 0.8f);
        // The negative of the default: the same rotation with the opposite sign, so the blend has
        // to deal with quaternions from opposite sides.
        kept->m_QuaternionValues[i] = float4(0.0f, 0.0f, -0.6f, -0.8f);
    }
    for (uint32_t i = 0; i < defaults->m_ScaleCount; ++i)
    {
        defaults->m_ScaleValues[i] = float3(1.0f, 1.0f, 1.0f);
        kept->m_ScaleValues[i] = float3(3.0f, 3.0f, 3.0f);
    }
    ValueArrayMask* every = CreateValueArrayMask(layout, allocator);
    ValueArrayMaskSetAll(*every, true);
    AnimationEvalConstant constant;
    constant.valueLayout = layout;
    constant.defaultValues = defaults;
    constant.bindings = bindings;

    // Each side has its own mixer, leaves and output state over the same clips, clip set and
    // defaults, so the way of summing is the only difference.
    struct Side
    {
        std::unique_ptr<AnimationMixerPlayable> mixer = std::make_unique<AnimationMixerPlayable>();
        std::vector<std::unique_ptr<AnimationClipPlayable>> leaves;
        AnimationEvalState* state = nullptr;
    };
    // Side 0 adds all inputs in one pass, side 1 takes the scratch form, side
    // 2 adds straight into the sums input by input (its middle input cannot
    // join a one pass).
    Side sides[3];
    for (int s = 0; s < 3; ++s)
    {
        for (int k = 0; k < 3; ++k)
        {
            if (s == 0 || (s == 2 && k != 1))
                sides[s].leaves.push_back(std::make_unique<AnimationClipPlayable>());
            else if (s == 2)
                sides[s].leaves.push_back(std::make_unique<InputByInputClipPlayable>());
            else
                sides[s].leaves.push_back(std::make_unique<ScratchFormClipPlayable>());
            sides[s].leaves.back()->SetClip(clips[k]);
            // The middle clip keeps what its unanimated slots had.
            sides[s].leaves.back()->SetWriteDefaultValues(k != 1);
            ASSERT_TRUE(ConnectPlayables(sides[s].leaves.back().get(), sides[s].mixer.get(), 0, -1));
        }
        RefreshEvaluationMemory(*sides[s].mixer, constant);
        sides[s].state = CreateAnimationEvalState(layout, false, false, allocator);
    }
    // The rows add up to 1, 0.75, 0.9 and 1.35: full weight, a share left over, a single active
    // input with a share left over, and more than full weight.
    const float weights[][3] = {{0.2f, 0.5f, 0.3f}, {0.6f, 0.0f, 0.15f}, {0.0f, 0.9f, 0.0f}, {0.45f, 0.45f, 0.45f}};
    for (int frame = 0; frame < 8; ++frame)
    {
        SCOPED_TRACE(frame);
        for (Side& side : sides)
        {
            for (int k = 0; k < 3; ++k)
            {
                // The leaves run at different times, from 0 up to 0.91 + 0.10 = 1.01 in the last
                // frame, just past the clips' end.
                side.leaves[k]->SetTime(0.13 * frame + 0.05 * k);
                side.mixer->SetInputWeight(k, weights[frame % 4][k]);
            }
            AnimationEvalInput input;
            input.valueMask = every;
            input.floatValues = frame % 4 >= 2;
            input.keptValues = kept;
            AnimationEvalOutput output;
            output.state = side.state;
            // Every other frame the motion pass runs first, as an animator runs it.
            if (frame % 2 == 0)
                side.mixer->ProcessMotion(constant, input, output);
            side.mixer->ProcessAnimation(constant, input, output);
        }
        for (int s : {0, 2})
        {
            SCOPED_TRACE(s == 0 ? "one pass" : "input by input");
            const ValueArray& direct = *sides[s].state->values;
            const ValueArray& scratch = *sides[1].state->values;
            // Guards the comparisons below: with a count of 0 memcmp would compare no bytes and
            // pass. Hips and Spine make two positions.
            ASSERT_GT(direct.m_PositionCount, 1u);
            EXPECT_EQ(std::memcmp(direct.m_PositionValues.Get(), scratch.m_PositionValues.Get(), sizeof(float3) * direct.m_PositionCount), 0);
            EXPECT_EQ(
                std::memcmp(direct.m_QuaternionValues.Get(), scratch.m_QuaternionValues.Get(), sizeof(float4) * direct.m_QuaternionCount), 0);
            EXPECT_EQ(std::memcmp(direct.m_ScaleValues.Get(), scratch.m_ScaleValues.Get(), sizeof(float3) * direct.m_ScaleCount), 0);
            const ValueArrayMask& directMask = *sides[s].state->valueMask;
            const ValueArrayMask& scratchMask = *sides[1].state->valueMask;
            EXPECT_EQ(std::memcmp(directMask.m_PositionValues.Get(), scratchMask.m_PositionValues.Get(), directMask.m_PositionCount), 0);
            EXPECT_EQ(std::memcmp(directMask.m_ScaleValues.Get(), scratchMask.m_ScaleValues.Get(), directMask.m_ScaleCount), 0);
        }
    }
    // The kept values reached the blend (the middle clip's unanimated slots).
    EXPECT_NE(sides[0].state->values->m_PositionValues[0].x, 9.0f);

    for (Side& side : sides)
    {
        side.leaves.clear();
        side.mixer.reset();
        DestroyAnimationEvalState(side.state, allocator);
    }
    DestroyValueArrayMask(every, allocator);
    allocator.Deallocate(kept);
    allocator.Deallocate(defaults);
    DestroyClipSetBindings(bindings, allocator);
    for (AnimationClip* clip : clips)
        Object::DeleteInstance(clip);
}

// A blend tree built by hand, with one parameter. Its records, the values included, come from the
// allocator member, which is declared first so that it exists before they are made; they go with
// it, so no destructor is written.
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
        // Must equal the parameter's m_ID set below, since the node finds its value by this id and
        // not by position.
        root->m_BlendEventID = 1;
        BlobArrayResize(root->m_ChildIndices, root->m_ChildCount, allocator, 3u);
        Blend1dDataConstant* data = NewBlobRecord<Blend1dDataConstant>(allocator);
        BlobArrayResize(data->m_ChildThresholdArray, data->m_ChildCount, allocator, 3u);
        root->m_Blend1dData.Set(data);
        nodes.push_back(root);
        for (uint32_t k = 0; k < 3; ++k)
        {
            // The root takes node 0, so leaf k is node k + 1.
            root->m_ChildIndices[k] = k + 1;
            data->m_ChildThresholdArray[k] = float(k);
            BlendTreeNodeConstant* leaf = NewBlobRecord<BlendTreeNodeConstant>(allocator);
            leaf->m_ClipID = k;
            leaf->m_Duration = 1.0f;
            leaf->m_CycleOffset = 0.1f * float(k);
            leaf->m_Mirror = k == 1;
            nodes.push_back(leaf);
        }
        // m_ChildIndices counts in this array, so the nodes have to be stored in the order they
        // were pushed, root first.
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
        // There are two inputs more than the tree has leaves. They hold clips too, so finding null
        // there later shows that the assignment cleared them.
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
    // Halfway between thresholds 0 and 1, so leaves 0 and 1 get 0.5 each and leaf 2 gets 0.
    constant.values->m_FloatValues[0] = 0.5f;
    BlendTreeSetLeafWeights(*m_Tree, constant.tree, state, *constant.parameters, *constant.values, *output, *workspace, BlendTreeClips{},
                            true, 0.25f);
    EXPECT_FLOAT_EQ(m_Tree->GetInputWeight(0), 0.5f);
    EXPECT_FLOAT_EQ(m_Tree->GetInputWeight(1), 0.5f);
    EXPECT_EQ(m_Tree->GetInputWeight(2), 0.0f);
    // The state's mirroring turns leaf 0 on and the already mirrored leaf 1 off.
    EXPECT_TRUE(m_Leaves[0]->GetMirror());
    EXPECT_FALSE(m_Leaves[1]->GetMirror());
    // Own offset plus the 0.25 passed in plus half a cycle for the mirroring: 0.75 for leaf 0 and
    // 0.85 for leaf 1.
    EXPECT_FLOAT_EQ(m_Leaves[0]->GetCycleOffset(), 0.0f + 0.25f + 0.5f);
    EXPECT_FLOAT_EQ(m_Leaves[1]->GetCycleOffset(), 0.1f + 0.25f + 0.5f);
    EXPECT_FLOAT_EQ(m_Leaves[0]->GetSpeed(), 2.0f);

    // A leaf the next evaluation leaves out drops to weight 0.
    constant.values->m_FloatValues[0] = 2.0f;
    BlendTreeSetLeafWeights(*m_Tree, constant.tree, state, *constant.parameters, *constant.values, *output, *workspace, BlendTreeClips{},
                            false, 0.0f);
    // The parameter now stands on the last threshold. Leaves 0 and 1 still held 0.5 from before,
    // so their weights must be written to 0, not skipped.
    EXPECT_EQ(m_Tree->GetInputWeight(0), 0.0f);
    EXPECT_EQ(m_Tree->GetInputWeight(1), 0.0f);
    EXPECT_EQ(m_Tree->GetInputWeight(2), 1.0f);
    EXPECT_FALSE(m_Leaves[2]->GetMirror());

    // Times without a time parameter: clip time from the normalized time,
    // and no previous parameter.
    m_Leaves[2]->SetTimeParameters(0.3f, 0.4f);
    // The time parameters were set just before, so the -1 read back, meaning none, has to come
    // from this call. The normalized times 0.5 and 0.25 become the same numbers of seconds, as the
    // clip lasts 1 s.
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
// Lookups stand between the changes, so an answer remembered across a connection, a disconnection
// or a playable's end would be found out. The leaves are given no clip, since only the connections
// matter.
TEST_F(MixerTest, ATreesClipInputsFollowEveryConnectionMadeBrokenOrEndedBetweenLookUps)
{
    MakeClips(1);
    m_Tree = std::make_unique<AnimationBlendTreePlayable>();
    for (int k = 0; k < 2; ++k)
    {
        m_Leaves.push_back(std::make_unique<AnimationClipPlayable>());
        ASSERT_TRUE(ConnectPlayables(m_Leaves.back().get(), m_Tree.get(), 0, -1));
    }
    EXPECT_EQ(m_Tree->GetClipInput(0), m_Leaves[0].get());
    EXPECT_EQ(m_Tree->GetClipInput(1), m_Leaves[1].get());
    EXPECT_EQ(m_Tree->GetClipInputCount(), 2);

    // Another clip playable on input 1.
    auto other = std::make_unique<AnimationClipPlayable>();
    DisconnectInput(m_Tree.get(), 1);
    EXPECT_EQ(m_Tree->GetClipInput(1), nullptr);
    ASSERT_TRUE(ConnectPlayables(other.get(), m_Tree.get(), 0, 1));
    EXPECT_EQ(m_Tree->GetClipInput(1), other.get());

    // A playable of another type on input 1 is no clip input, and a third
    // input counts once it is there.
    auto pose = std::make_unique<AnimationMixerPlayable>();
    DisconnectInput(m_Tree.get(), 1);
    ASSERT_TRUE(ConnectPlayables(pose.get(), m_Tree.get(), 0, 1));
    EXPECT_EQ(m_Tree->GetClipInput(1), nullptr);
    // The count ends at the last clip input, gaps included: clip, mixer gives 1, and clip, mixer,
    // clip gives 3. A loop up to it therefore has to expect null.
    EXPECT_EQ(m_Tree->GetClipInputCount(), 1);
    ASSERT_TRUE(ConnectPlayables(other.get(), m_Tree.get(), 0, -1));
    EXPECT_EQ(m_Tree->GetClipInput(2), other.get());
    EXPECT_EQ(m_Tree->GetClipInputCount(), 3);

    // A clip playable that ends leaves its input empty.
    other.reset();
    // The playable was destroyed while still connected: the tree's input 2 turns empty instead of
    // dangling, and input 0 is untouched.
    EXPECT_EQ(m_Tree->GetClipInput(2), nullptr);
    EXPECT_EQ(m_Tree->GetClipInput(0), m_Leaves[0].get());
}
} // namespace mixer_tests
