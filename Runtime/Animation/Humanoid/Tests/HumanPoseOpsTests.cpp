/*
 * Checks the operations on a whole human pose: masked copy and reset, weighted sums, blending and
 * layering by weight, difference and product, and clearing. FilledPose builds inputs whose values
 * grow from a seed, so two poses with different seeds differ in nearly every part and a result
 * shows which input it came from. The tests run one operation on such poses and compare the
 * outcome with ExpectPosesNear, adding separate checks for the parts that helper leaves out.
 * Weighted sums need a fixed order: zero the target, add the weighted poses, then finish with the
 * total weight.
 */
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"

using namespace gestalo;

namespace
{
// Absolute, not relative, so it suits the small values used here, which stay within single digits.
constexpr float kPoseOpsTolerance = 1e-5f;

// Compares w as well, so positions and scales must also agree in their fourth lane. The label is
// printed on failure to tell apart several calls in one test.
void ExpectVectorNear(const float4& actual, const float4& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kPoseOpsTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kPoseOpsTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kPoseOpsTolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, kPoseOpsTolerance) << what;
}

// Builds a quaternion in x, y, z, w order from an axis and an angle in radians. The axis must have
// unit length, otherwise the result is not a unit quaternion.
float4 Turn(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

// A pose with something in every part.
HumanPose FilledPose(float seed)
{
    HumanPose pose;
    pose.m_RootX.t = float3(seed, 2.0f * seed, -seed);
    pose.m_RootX.q = Turn(0.0f, 1.0f, 0.0f, 0.3f * seed);
    // The fourth argument sets w to 1, because scales are compared over four lanes and a unit
    // scale is expected as (1, 1, 1, 1).
    pose.m_RootX.s = float3(1.0f, 1.0f, 1.0f, 1.0f);
    pose.m_LookAtWeight = float4(seed, seed, seed, seed);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        HumanGoal& goal = pose.m_GoalArray[g];
        goal.m_X.t = float3(static_cast<float>(g), seed, 0.5f);
        // The angle depends on both seed and goal, so mixed-up goals are noticed: with seed 2,
        // goal 0 turns by 0.4 radians and goal 3 by 0.7.
        goal.m_X.q = Turn(1.0f, 0.0f, 0.0f, 0.2f * seed + 0.1f * static_cast<float>(g));
        goal.m_X.s = float3(1.0f, 1.0f, 1.0f, 1.0f);
        goal.m_WeightT = seed;
        goal.m_WeightR = seed;
    }
    for (uint32_t i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = seed + 0.01f * static_cast<float>(i);
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
    {
        // The hands get opposite signs and different sizes, so swapping left and right changes the
        // values.
        pose.m_LeftHandPose.m_DoFArray[i] = -seed;
        pose.m_RightHandPose.m_DoFArray[i] = seed * 0.5f;
    }
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        pose.m_TDoFArray[i] = float3(seed, 0.0f, static_cast<float>(i));
    return pose;
}

// Leaves out the look-at weight, the goal weights, the scales and the left hand's muscles. The
// masked operations treat some of these differently from the transforms, so a test that depends on
// them asserts them itself.
void ExpectPosesNear(const HumanPose& a, const HumanPose& b, const char* what)
{
    ExpectVectorNear(a.m_RootX.t, b.m_RootX.t, what);
    ExpectVectorNear(a.m_RootX.q, b.m_RootX.q, what);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        ExpectVectorNear(a.m_GoalArray[g].m_X.t, b.m_GoalArray[g].m_X.t, what);
        ExpectVectorNear(a.m_GoalArray[g].m_X.q, b.m_GoalArray[g].m_X.q, what);
    }
    for (uint32_t i = 0; i < kHumanMuscleCount; ++i)
        EXPECT_NEAR(a.m_DoFArray[i], b.m_DoFArray[i], kPoseOpsTolerance) << what << i;
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i], kPoseOpsTolerance) << what << i;
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        ExpectVectorNear(a.m_TDoFArray[i], b.m_TDoFArray[i], what);
}
} // namespace

TEST(HumanPoseOps, MaskBitsAndTheFullMask)
{
    const HumanPoseMask full = FullHumanPoseMask();
    // Bits 0 to 82 are the ones in use; bit 83 is the first one past them and stays clear even in
    // the full mask.
    EXPECT_TRUE(full.Test(0) && full.Test(82));
    EXPECT_FALSE(full.Test(83));
    HumanPoseMask mask;
    // Byte 7 with value 0x02 is bit 7 * 8 + 1 = 57 of the mask, which is bit 25 of word 1.
    mask.m_Words[1] = 0x02000000u; // byte 7 is 0x02
    EXPECT_TRUE(HumanPoseMaskHasRightFootGoal(mask));
    EXPECT_FALSE(HumanPoseMaskHasLeftFootGoal(mask));
}

TEST(HumanPoseOps, MaskedCopyWithTheFullMaskAndOneBitShort)
{
    const HumanPose source = FilledPose(2.0f);
    HumanPose full;
    HumanPoseCopyMasked(full, source, FullHumanPoseMask());
    // The look-at weight and the goal weights have no part in ExpectPosesNear, and they are copied
    // here because the mask is full.
    EXPECT_EQ(full.m_LookAtWeight.y, 2.0f);
    EXPECT_EQ(full.m_GoalArray[2].m_WeightT, 2.0f);
    ExpectPosesNear(full, source, "full mask");

    // Clearing a single muscle bit has two effects: that muscle is not copied, and the mask no
    // longer counts as full, so the look-at and goal weights stay behind although goal transforms
    // are still copied.
    HumanPoseMask shortMask = FullHumanPoseMask();
    shortMask.Set(kMaskFirstMuscleBit + 7, false);
    HumanPose partial;
    HumanPoseCopyMasked(partial, source, shortMask);
    // The target was freshly constructed, so a muscle that is not copied still reads 0. Its
    // neighbour 8 shows that the bit offset is not shifted by one.
    EXPECT_EQ(partial.m_DoFArray[7], 0.0f);
    EXPECT_EQ(partial.m_DoFArray[8], source.m_DoFArray[8]);
    EXPECT_EQ(partial.m_LookAtWeight.y, 0.0f) << "look-at not copied";
    EXPECT_EQ(partial.m_GoalArray[2].m_WeightT, 0.0f) << "goal weights not copied";
    ExpectVectorNear(partial.m_GoalArray[2].m_X.q, source.m_GoalArray[2].m_X.q, "goal transform copied");

    HumanPoseMask rootOnly;
    rootOnly.Set(kMaskRootBit, true);
    HumanPose reset = source;
    // Parts whose bit is clear become neutral, meaning an identity rotation for transforms and 0
    // for muscles. Goal weights are not reset with their goal and keep the source's 2.
    HumanPoseResetUnmasked(reset, rootOnly);
    ExpectVectorNear(reset.m_RootX.q, source.m_RootX.q, "kept");
    ExpectVectorNear(reset.m_GoalArray[0].m_X.q, float4(0.0f, 0.0f, 0.0f, 1.0f), "made neutral");
    EXPECT_EQ(reset.m_DoFArray[3], 0.0f);
    EXPECT_EQ(reset.m_GoalArray[0].m_WeightT, 2.0f) << "weights kept";
}

TEST(HumanPoseOps, WeightedSums)
{
    const HumanPose source = FilledPose(1.0f);
    // Starts from non-zero content so that HumanPoseZero has something to remove; leftovers from
    // seed 5 would show in the sum.
    HumanPose sum = FilledPose(5.0f);
    HumanPoseZero(sum);
    HumanPoseAddWeighted(sum, source, 0.4f);
    float total = 0.4f;
    HumanPoseFinishWeightedSum(sum, total);
    ExpectVectorNear(sum.m_RootX.t, blobmath::Mul(source.m_RootX.t, 0.4f), "positions at 0.4");
    const float4 q = source.m_RootX.q;
    // The total of 0.4 leaves 0.6 missing, which goes to the identity rotation by adding 0.6 to w
    // before normalizing. Positions and muscles are not rescaled and stay at 0.4 of the source.
    ExpectVectorNear(sum.m_RootX.q, blobmath::Normalize(float4(0.4f * q.x, 0.4f * q.y, 0.4f * q.z, 0.4f * q.w + 0.6f)), "identity fills");
    EXPECT_NEAR(sum.m_DoFArray[10], 0.4f * source.m_DoFArray[10], kPoseOpsTolerance);

    // A total above 1 leaves no share for the identity, so 1.5 q normalizes back to q.
    HumanPose heavy;
    HumanPoseZero(heavy);
    HumanPoseAddWeighted(heavy, source, 1.5f);
    total = 1.5f;
    HumanPoseFinishWeightedSum(heavy, total);
    ExpectVectorNear(heavy.m_RootX.q, q, "no identity added at total 1.5");

    // q and -q are the same rotation, but adding them directly would cancel to zero. The sum must
    // flip the second one first, which gives 0.5 q + 0.5 q = q even before finishing.
    HumanPose opposite = source;
    opposite.m_RootX.q = float4(-q.x, -q.y, -q.z, -q.w);
    HumanPose pair;
    HumanPoseZero(pair);
    HumanPoseAddWeighted(pair, source, 0.5f);
    HumanPoseAddWeighted(pair, opposite, 0.5f);
    ExpectVectorNear(pair.m_RootX.q, blobmath::Mul(q, 1.0f), "q and -q accumulate 2w q");
}

TEST(HumanPoseOps, MaskedBlendByWeight)
{
    const HumanPose start = FilledPose(1.0f);
    const HumanPose source = FilledPose(3.0f);
    const HumanPoseMask full = FullHumanPoseMask();
    // Weights at or below 0 leave the target as it was; a negative weight does not extrapolate
    // away from the source.
    for (float weight : {0.0f, -1.0f})
    {
        HumanPose blended = start;
        HumanPoseBlendMasked(blended, source, full, weight);
        ExpectPosesNear(blended, start, "no change");
    }
    // Weights from 1 upwards act as a copy, so 2 does not overshoot. Goal weights keep the
    // target's 1 instead of taking the source's 3, unlike in a copy with the full mask.
    for (float weight : {1.0f, 2.0f})
    {
        HumanPose blended = start;
        HumanPoseBlendMasked(blended, source, full, weight);
        ExpectPosesNear(blended, source, "copied");
        EXPECT_EQ(blended.m_GoalArray[1].m_WeightT, 1.0f) << "goal weights never touched";
    }
    HumanPose half = start;
    HumanPoseBlendMasked(half, source, full, 0.5f);
    // Halfway between 1 and 3.
    EXPECT_NEAR(half.m_DoFArray[0], 2.0f, kPoseOpsTolerance);
    EXPECT_NEAR(half.m_RootX.t.x, 2.0f, kPoseOpsTolerance);

    HumanPose layered = start;
    HumanPoseAddLayerMasked(layered, source, full, 0.0f);
    ExpectPosesNear(layered, start, "no layer at weight 0");
    // A layer adds to the pose where a blend would replace it: 1 + 1 * 3 = 4.
    HumanPoseAddLayerMasked(layered, source, full, 1.0f);
    EXPECT_NEAR(layered.m_DoFArray[0], 4.0f, kPoseOpsTolerance);
}

TEST(HumanPoseOps, DifferenceAndProductUndoEachOther)
{
    const HumanPose a = FilledPose(1.5f);
    const HumanPose b = FilledPose(0.5f);
    HumanPose self;
    // Subtracting a pose from itself gives the neutral pose: zero positions and muscles, identity
    // rotations, and scales of 1, since scales are divided out and not subtracted.
    HumanPoseSub(self, a, a);
    ExpectVectorNear(self.m_RootX.t, float4(0.0f, 0.0f, 0.0f, 0.0f), "zero translation");
    ExpectVectorNear(self.m_RootX.q, float4(0.0f, 0.0f, 0.0f, 1.0f), "identity rotation");
    ExpectVectorNear(self.m_GoalArray[3].m_X.s, float4(1.0f, 1.0f, 1.0f, 1.0f), "unit scale");
    EXPECT_EQ(self.m_DoFArray[20], 0.0f);
    EXPECT_EQ(self.m_LeftHandPose.m_DoFArray[4], 0.0f);
    ExpectVectorNear(self.m_TDoFArray[6], float4(0.0f, 0.0f, 0.0f, 0.0f), "zero translation DoF");

    HumanPose difference = a;
    // The target is also the first operand, so the operation has to work in place.
    HumanPoseSub(difference, difference, b);
    HumanPose back;
    // The order of the operands matters because rotations do not commute: b comes first and the
    // difference is applied on top. For muscle 0 this is 0.5 + (1.5 - 0.5) = 1.5.
    HumanPoseAdd(back, b, difference);
    ExpectPosesNear(back, a, "b ∘ (a relative to b) is a");

    HumanPose weighted;
    HumanPoseWeight(weighted, a, 0.0f);
    ExpectVectorNear(weighted.m_RootX.q, float4(0.0f, 0.0f, 0.0f, 1.0f), "identity rotation at weight 0");
    ExpectVectorNear(weighted.m_GoalArray[1].m_X.t, float4(0.0f, 0.0f, 0.0f, 0.0f), "zero position at weight 0");

    HumanPose cleared = a;
    // The grab value is a setting of the hand and not part of its muscles, so clearing must leave
    // it alone.
    cleared.m_LeftHandPose.m_Grab = 0.75f;
    HumanPoseClear(cleared);
    EXPECT_EQ(cleared.m_LeftHandPose.m_Grab, 0.75f) << "hand settings kept";
    EXPECT_EQ(cleared.m_LeftHandPose.m_DoFArray[0], 0.0f);
    EXPECT_EQ(cleared.m_GoalArray[0].m_WeightT, 0.0f);
    EXPECT_EQ(cleared.m_RootX.q.w, 1.0f);
}
