/*
 * Tests three playables: the layer mixer, the pose playable that captures and replays a state, and
 * the state machine mixer that reorders its inputs during transitions. The layer tests share a
 * fixture with two clips in one clip set, so both write the same root slot and the same float
 * slot, and the number read there tells which layer won. Inputs are connected and weighted first,
 * then the mixer is refreshed, and then it is evaluated. The state machine tests need no clips, as
 * they look at which playable stands at which input.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/ControllerConstant.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Utilities/Crc32.h"

using namespace gestalo;

namespace layer_tests
{
// Skeleton ids and mask elements name bones by this hash of the path, so both sides of a
// comparison must be made the same way. The terminating zero is not hashed.
uint32_t Hash(const char* path)
{
    return ComputeCrc32(path, std::strlen(path));
}

// Clip k (1-based) moves the root "" to (k, 0, 0) and a float "Speed" to
// k over one second; one clip set over them and the records of its layout.
class LayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        InitializeMuscleCurveTable();
        dynamic_array<Object*> list(kMemTempAlloc);
        for (int k = 1; k <= 2; ++k)
        {
            AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
            AnimationCurveVector3 position;
            KeyframeVector3 key;
            position.AddKey(key);
            key.time = 1.0f;
            key.value = Vector3f(float(k), 0, 0);
            position.AddKey(key);
            clip->AddPositionCurve(position, "");
            AnimationCurve speed;
            Keyframe f;
            speed.AddKey(f);
            f.time = 1.0f;
            f.value = float(k);
            speed.AddKey(f);
            clip->AddFloatCurve(speed, "", TypeOf<Animator>(), "Speed", 0);
            clip->GenerateMuscleClip();
            m_Clips.push_back(clip);
            list.push_back(clip);
        }
        // One set for both clips gives one layout: the root position in slot 0 and Speed in float
        // slot 0, whichever clip is played.
        m_Bindings = CreateClipSetBindingsForClips(list, m_Allocator);
        const ValueArrayConstant* layout = m_Bindings->clipSet->m_Values;
        m_Defaults = CreateValueArray(layout, m_Allocator);
        m_Mask = CreateValueArrayMask(layout, m_Allocator);
        ValueArrayMaskSetAll(*m_Mask, true);
        m_State = CreateAnimationEvalState(layout, false, false, m_Allocator);
        m_Constant.valueLayout = layout;
        m_Constant.defaultValues = m_Defaults;
        m_Constant.bindings = m_Bindings;
        m_Constant.rootPositionIndex = 0;
        m_Constant.hasRootBindings = true;
        m_Input.valueMask = m_Mask;
        m_Input.floatValues = true;
        m_Output.state = m_State;
    }
    void TearDown() override
    {
        // The mixer goes before the leaves connected to it, and the playables before the state,
        // clip set and clips they work on.
        m_Mixer.reset();
        m_Leaves.clear();
        DestroyAnimationEvalState(m_State, m_Allocator);
        m_Allocator.Deallocate(m_Defaults);
        DestroyValueArrayMask(m_Mask, m_Allocator);
        DestroyClipSetBindings(m_Bindings, m_Allocator);
        for (AnimationClip* clip : m_Clips)
            Object::DeleteInstance(clip);
    }

    AnimationLayerMixerPlayable& MakeLayers(int count)
    {
        // At most two layers, since each takes the clip of its index and SetUp makes two.
        m_Mixer = std::make_unique<AnimationLayerMixerPlayable>();
        for (int k = 0; k < count; ++k)
            AddLayer(k);
        RefreshEvaluationMemory(*m_Mixer, m_Constant);
        return *m_Mixer;
    }
    void AddLayer(int k)
    {
        m_Leaves.push_back(std::make_unique<AnimationClipPlayable>());
        m_Leaves.back()->SetClip(m_Clips[k]);
        // Time 1 is the end of the ramps, so layer k gives exactly k + 1.
        m_Leaves.back()->SetTime(1.0);
        // An input index of -1 appends, so the new input gets index k only when layers are added
        // in the order 0, 1; the weight set next relies on that.
        EXPECT_TRUE(ConnectPlayables(m_Leaves.back().get(), m_Mixer.get(), 0, -1));
        m_Mixer->SetInputWeight(k, 1.0f);
    }
    void Evaluate(AnimationPlayable& playable)
    {
        playable.ProcessMotion(m_Constant, m_Input, m_Output);
        playable.ProcessAnimation(m_Constant, m_Input, m_Output);
    }
    float RootX() const { return m_State->values->m_PositionValues[0].x; }
    float Speed() const { return m_State->values->m_FloatValues[0]; }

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
    std::unique_ptr<AnimationLayerMixerPlayable> m_Mixer;
};

TEST_F(LayerTest, OneOverridingLayerPassesStraightThroughAndKeepsACopy)
{
    AnimationLayerMixerPlayable& mixer = MakeLayers(1);
    Evaluate(mixer);
    EXPECT_EQ(RootX(), 1.0f);
    EXPECT_EQ(Speed(), 1.0f);
    // This is the layer's own copy, apart from the output state, so it can still be read after
    // later evaluations.
    const AnimationEvalState* kept = mixer.GetLayerState(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->values->m_PositionValues[0].x, 1.0f);
    EXPECT_EQ(kept->values->m_FloatValues[0], 1.0f);
    EXPECT_TRUE(kept->valueMask->m_PositionValues[0]);
}

TEST_F(LayerTest, ALayerOfWeightZeroOrStillDelayedContributesNothingAndKeepsItsState)
{
    AnimationLayerMixerPlayable& mixer = MakeLayers(2);
    Evaluate(mixer);
    EXPECT_EQ(RootX(), 2.0f) << "the second layer overrides at weight 1";
    EXPECT_EQ(mixer.GetLayerState(1)->values->m_PositionValues[0].x, 2.0f);

    // Without the second layer the output falls back to the first layer's 1, while the second
    // layer's own state is not cleared.
    mixer.SetInputWeight(1, 0.0f);
    Evaluate(mixer);
    EXPECT_EQ(RootX(), 1.0f);
    EXPECT_EQ(mixer.GetLayerState(1)->values->m_PositionValues[0].x, 2.0f);

    mixer.SetInputWeight(1, 1.0f);
    m_Leaves[1]->SetDelay(1.0);
    // Sampled at 0.5, clip 2 would give x = 1; the layer state still holding 2 shows that the
    // delayed leaf was not sampled.
    m_Leaves[1]->SetTime(0.5);
    Evaluate(mixer);
    EXPECT_EQ(RootX(), 1.0f);
    EXPECT_EQ(mixer.GetLayerState(1)->values->m_PositionValues[0].x, 2.0f);
    EXPECT_EQ(mixer.GetLayerWeight(1), 1.0f);
}

TEST_F(LayerTest, ASkeletonMaskWithoutTheRootNodeKeepsTheRootButNeverTheFloats)
{
    // A generic avatar whose root-motion node is node 0, path "Root".
    memory::ChainedAllocator blob(1024, kMemAnimation);
    AvatarConstant avatar;
    Skeleton* skeleton = NewBlobRecord<Skeleton>(blob);
    BlobArrayResize(skeleton->m_ID, skeleton->m_Count, blob, 1u);
    skeleton->m_ID[0] = Hash("Root");
    avatar.m_AvatarSkeleton.Set(skeleton);
    avatar.m_RootMotionBoneIndex = 0;
    m_Constant.avatar = &avatar;
    m_Input.writeRoot = true;

    AnimationLayerMixerPlayable& mixer = MakeLayers(2);
    SkeletonMask mask;
    SkeletonMaskElement elements[1];
    // The mask names only Arm, so the root-motion node, Root, is outside it and layer 1 may not
    // move the root.
    elements[0].m_PathHash = Hash("Arm");
    elements[0].m_Weight = 1.0f;
    BlobArrayResize(mask.m_Data, mask.m_Count, blob, 1u);
    mask.m_Data[0] = elements[0];
    mixer.SetLayerMask(1, FullHumanPoseMask(), &mask);
    EXPECT_TRUE(mixer.GetBindingsDirty());
    // A new mask takes effect with the refresh, after which each layer can tell whether it reaches
    // the root.
    RefreshEvaluationMemory(mixer, m_Constant);
    EXPECT_TRUE(mixer.LayerAffectsRoot(0));
    EXPECT_FALSE(mixer.LayerAffectsRoot(1));
    // The root-motion pass writes the root: the second layer leaves it.
    mixer.ProcessMotion(m_Constant, m_Input, m_Output);
    EXPECT_EQ(RootX(), 1.0f) << "the first layer's root";
    // Clip 2 ends at x = 2 and Speed = 2. The mask holds back the first and lets the second
    // through.
    EXPECT_EQ(Speed(), 2.0f) << "floats pass any skeleton mask";

    // With the root node in the mask the second layer moves it.
    mask.m_Data[0].m_PathHash = Hash("Root");
    mixer.SetLayerMask(1, FullHumanPoseMask(), &mask);
    RefreshEvaluationMemory(mixer, m_Constant);
    EXPECT_TRUE(mixer.LayerAffectsRoot(1));
}

TEST_F(LayerTest, AddingAnInputGrowsTheLayersAndTheNextAllocationRebuildsThem)
{
    AnimationLayerMixerPlayable& mixer = MakeLayers(1);
    EXPECT_FALSE(mixer.GetBindingsDirty());
    // Connects a layer without refreshing: the count is 2 at once, but the new layer has no state
    // until the refresh below.
    AddLayer(1);
    EXPECT_EQ(mixer.GetLayerCount(), 2);
    EXPECT_TRUE(mixer.GetBindingsDirty());
    EXPECT_EQ(mixer.GetLayerState(1), nullptr);
    RefreshEvaluationMemory(mixer, m_Constant);
    ASSERT_NE(mixer.GetLayerState(1), nullptr);
    EXPECT_FALSE(mixer.GetBindingsDirty());
    EXPECT_EQ(mixer.GetLayer(1).weight, 1.0f);
    EXPECT_EQ(&mixer.GetLayer(1), &mixer.GetLayerConst(1));
    EXPECT_EQ(mixer.GetLayer(1).reserved, 0);
}

TEST_F(LayerTest, APosePlayableReplaysItsCaptureWithRootMotion)
{
    AnimationPosePlayable pose;
    RefreshEvaluationMemory(pose, m_Constant);
    // Written by hand and above anything the clips reach (2 at most), so a match later can only be
    // the replayed capture.
    m_State->values->m_PositionValues[0] = float3(4, 5, 6);
    m_State->values->m_FloatValues[0] = 7.0f;
    ValueArrayMaskSetAll(*m_State->valueMask, true);
    m_State->motion->deltaPosition = float3(0.5f, 0, 0);
    pose.SetCaptureRequested(true);
    // Copies the state into the pose because a capture was asked for, and clears the request, so
    // one request gives one capture.
    pose.FinishEvaluation(m_Constant, *m_State);
    EXPECT_FALSE(pose.GetCaptureRequested());

    // A separate state, so nothing read from it can be left over in m_State. TearDown does not
    // know it, so the test frees it itself.
    AnimationEvalState* replay = CreateAnimationEvalState(m_Constant.valueLayout, false, false, m_Allocator);
    AnimationEvalOutput output;
    output.state = replay;
    m_Input.motionRequested = true;
    // The root-motion pass gives the root and the motion back; the pose pass
    // the other values (the root is the first pass's).
    pose.ProcessMotion(m_Constant, m_Input, output);
    EXPECT_EQ(replay->values->m_PositionValues[0].x, 4.0f);
    EXPECT_EQ(replay->values->m_PositionValues[0].z, 6.0f);
    EXPECT_TRUE(replay->valueMask->m_PositionValues[0]);
    EXPECT_EQ(replay->motion->deltaPosition.x, 0.5f);
    EXPECT_TRUE(replay->motionPresent);
    pose.ProcessAnimation(m_Constant, m_Input, output);
    EXPECT_EQ(replay->values->m_FloatValues[0], 7.0f);
    EXPECT_TRUE(replay->valueMask->m_FloatValues[0]);
    // The pose pass turns the root's mask bit off again, leaving the root to the motion pass that
    // ran before it.
    EXPECT_FALSE(replay->valueMask->m_PositionValues[0]);
    DestroyAnimationEvalState(replay, m_Allocator);
}

TEST(StateMachineMixerTest, InterruptingInModeTwoFreezesThePoseAndCompletingRestoresTheLayout)
{
    AnimationStateMachineMixerPlayable mixer;
    AnimationBlendTreePlayable current, next;
    AnimationPosePlayable frozen;
    ASSERT_TRUE(ConnectAnimationPlayables(&current, &mixer, 0, -1));
    ASSERT_TRUE(ConnectAnimationPlayables(&next, &mixer, 0, -1));
    ASSERT_TRUE(ConnectAnimationPlayables(&frozen, &mixer, 0, -1));
    mixer.SetMode(2);
    mixer.SetInputWeight(1, 0.5f);

    // Inputs (current, next, frozen) become (frozen, next, current): the first and the third
    // change places, the mode goes from 2 to 0 and the interrupted tree's weight drops to 0.
    mixer.UpdateTransition(true, true);
    EXPECT_EQ(mixer.GetMode(), 0);
    EXPECT_EQ(mixer.GetInput(0).playable, &frozen);
    EXPECT_EQ(mixer.GetInput(1).playable, &next);
    EXPECT_EQ(mixer.GetInput(2).playable, &current);
    EXPECT_EQ(mixer.GetInputWeight(2), 0.0f);
    EXPECT_TRUE(frozen.GetFootIK());
    // The reordering is the mixer's own doing and does not count as a changed connection.
    EXPECT_FALSE(mixer.HasConnectionsChanged());

    // Now (frozen, next, current) becomes (next, current, frozen). The next tree has moved up to
    // the first input, and the other two get weight 0.
    mixer.UpdateTransition(false, false);
    EXPECT_EQ(mixer.GetMode(), 2);
    EXPECT_EQ(mixer.GetInput(0).playable, &next);
    EXPECT_EQ(mixer.GetInput(1).playable, &current);
    EXPECT_EQ(mixer.GetInput(2).playable, &frozen);
    EXPECT_EQ(mixer.GetInputWeight(1), 0.0f);
    EXPECT_EQ(mixer.GetInputWeight(2), 0.0f);
    EXPECT_FALSE(frozen.GetFootIK());

    // A normal completion swaps the two trees.
    mixer.CompleteTransition();
    EXPECT_EQ(mixer.GetInput(0).playable, &current);
    EXPECT_EQ(mixer.GetInput(1).playable, &next);
    mixer.SetMode(4);
    EXPECT_EQ(mixer.GetMode(), 1);
}

// The lookup gives null for an index outside the inputs and for an input that is not a blend tree,
// so a caller must check the result even where an input is connected. It is read between the
// reconnections, so that an answer remembered from before would show.
TEST(StateMachineMixerTest, TheTreeInputsFollowEveryReconnection)
{
    AnimationStateMachineMixerPlayable mixer;
    AnimationBlendTreePlayable current, next;
    AnimationPosePlayable frozen;
    EXPECT_EQ(mixer.GetTreeInput(0), nullptr) << "no inputs";
    ASSERT_TRUE(ConnectAnimationPlayables(&current, &mixer, 0, -1));
    EXPECT_EQ(mixer.GetTreeInput(0), &current);
    EXPECT_EQ(mixer.GetTreeInput(1), nullptr) << "one input";
    ASSERT_TRUE(ConnectAnimationPlayables(&next, &mixer, 0, -1));
    ASSERT_TRUE(ConnectAnimationPlayables(&frozen, &mixer, 0, -1));
    EXPECT_EQ(mixer.GetTreeInput(0), &current);
    EXPECT_EQ(mixer.GetTreeInput(1), &next);
    EXPECT_EQ(mixer.GetTreeInput(2), nullptr) << "the pose input is no tree input";
    EXPECT_EQ(mixer.GetTreeInput(-1), nullptr);

    // Interrupted in mode 2 the frozen pose stands first: no current tree.
    mixer.SetMode(2);
    mixer.UpdateTransition(true, true);
    EXPECT_EQ(mixer.GetTreeInput(0), nullptr);
    EXPECT_EQ(mixer.GetTreeInput(1), &next);
    mixer.UpdateTransition(false, false);
    EXPECT_EQ(mixer.GetTreeInput(0), &next);
    EXPECT_EQ(mixer.GetTreeInput(1), &current);
    // A completed transition swaps them back.
    mixer.CompleteTransition();
    EXPECT_EQ(mixer.GetTreeInput(0), &current);
    EXPECT_EQ(mixer.GetTreeInput(1), &next);
}
} // namespace layer_tests
