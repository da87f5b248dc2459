/*
 * Checks how a clip's flat value array becomes root transforms and human poses, how a normalized
 * time becomes a clip time, and what creating and preparing a clip constant records. Values are
 * reached through m_IndexArray: each slot names the value it reads, and a slot left unbound reads
 * as zero or as part of an identity. Slots must be bound before PrepareClipMuscleConstant, which
 * reads the start and stop poses through them. The delta pose it stores is what
 * SampleClipHumanPose blends in to close a loop.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/Humanoid/HumanPoseOps.h"

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/Tests/ClipTestSupport.h"
#include "Runtime/Animation/Humanoid/ClipMuscleValues.h"
#include "Runtime/Animation/Humanoid/ClipPreparation.h"

using namespace gestalo;

TEST(ClipMuscleValues, AnUnboundConstantReadsIdentityAndZero)
{
    const ClipMuscleConstant constant;
    // The 5 would show up in a result if an unbound slot read value 0 by mistake.
    const float values[1] = {5.0f};
    const xform root = GetValuesXform(constant, values, kRootTransformSlot);
    EXPECT_EQ(root.t.x, 0.0f);
    EXPECT_EQ(root.q.w, 1.0f);
    HumanPose pose;
    // Preset so that the zero below proves the muscle was written and not just skipped.
    pose.m_DoFArray[3] = 0.7f;
    GetHumanPoseFromValues(constant, values, pose);
    EXPECT_EQ(pose.m_DoFArray[3], 0.0f);
    EXPECT_FALSE(HasMotionCurves(constant));
    EXPECT_FALSE(HasRootCurves(constant));
    EXPECT_FALSE(HasHumanCurves(constant));
}

TEST(ClipMuscleValues, SlotsReadTheirBoundValues)
{
    ClipMuscleConstant constant;
    // Only "RootQ.w" at value 0.
    constant.m_IndexArray[kRootTransformSlot + 6] = 0;
    const float values[3] = {-3.0f, 0.25f, 0.5f};
    const xform root = GetValuesXform(constant, values, kRootTransformSlot);
    // With only w bound the other parts read 0, and (0, 0, 0, -3) is normalized to w = -1 with its
    // sign kept.
    EXPECT_EQ(root.q.w, -1.0f);
    EXPECT_EQ(root.q.x, 0.0f);
    EXPECT_TRUE(HasRootCurves(constant));
    EXPECT_FALSE(HasHumanCurves(constant));

    ClipMuscleConstant human;
    human.m_IndexArray[199] = 1;
    human.m_IndexArray[kFirstMuscleSlot + 10] = 2;
    // Slots may share a value: this one and slot 199 both read value 1, which is 0.25.
    human.m_IndexArray[kRightHandFirstSlot] = 1;
    EXPECT_TRUE(HasHumanCurves(human));
    HumanPose pose;
    // Goal weights are not among the values read here, so this one must survive the call.
    pose.m_GoalArray[0].m_WeightT = 0.3f;
    GetHumanPoseFromValues(human, values, pose);
    EXPECT_EQ(pose.m_TDoFArray[20].z, 0.25f);
    EXPECT_EQ(pose.m_DoFArray[10], 0.5f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[0], 0.25f);
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 0.3f);
}

TEST(ClipMuscleValues, ClipTimeLoopsClampsAndReverses)
{
    float cycleTime = 0.0f, cycles = 1.0f, duration = 0.0f;
    // With the fourth argument true, the fraction -0.25 is wrapped to 0.75, and 0.75 of the 2 s
    // clip is 1.5.
    EXPECT_FLOAT_EQ(ComputeClipTime(true, cycleTime, cycles, true, -0.25f, 0.0f, 2.0f, 0.0f, 1.0f, &duration), 1.5f);
    EXPECT_FLOAT_EQ(cycleTime, 0.75f);
    EXPECT_EQ(cycles, 0.0f);
    // EXPECT_EQ takes -0 and 0 as equal, so the sign has to be tested apart.
    EXPECT_TRUE(std::signbit(cycles));
    EXPECT_EQ(duration, 2.0f);
    // Without looping 1.7 is clamped to 1, the end at 2. A negative speed counts from the end, so
    // the same time gives 1 - 1 = 0.
    EXPECT_FLOAT_EQ(ComputeClipTime(false, cycleTime, cycles, false, 1.7f, 0.0f, 2.0f, 0.0f, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ(ComputeClipTime(false, cycleTime, cycles, false, 1.7f, 0.0f, 2.0f, 0.0f, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(ComputeClipTime(true, cycleTime, cycles, false, 2.25f, 0.0f, 2.0f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(cycles, 2.0f);
}

TEST(ClipMuscleValues, ALoopsCycleTimeAndCyclesAreTheFractionAndWholePartsOfTheNormalizedTime)
{
    // Chosen around the edges of whole-part arithmetic: signed zeros, denormals, and 8388607.5,
    // the largest float that still has a fraction. 2147483520 is the largest float below 2^31, and
    // the values after it no longer fit a 32-bit integer.
    const float values[] = {0.0f,        -0.0f,       0.25f,        -0.25f,      1.0f,         -1.0f,         2.75f,
                            -2.75f,      1e-30f,      -1e-30f,      1e-40f,      -1e-40f,      0.99999994f,   -0.99999994f,
                            8388607.5f,  -8388607.5f, 8388608.0f,   -8388608.0f, 16777216.0f,  3.0e9f,        -3.0e9f,
                            2147483520.0f, 1e38f,     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float value : values)
    {
        SCOPED_TRACE(value);
        float whole = 0.0f;
        const float fraction = std::modf(value, &whole);
        // Neither output is ever expected to be 7, so one left unwritten would be noticed.
        float cycleTime = 7.0f, cycles = 7.0f;
        // A cycle offset of -0 leaves every value as it is, -0 included.
        const float time = ComputeClipTime(true, cycleTime, cycles, false, value, 0.0f, 1.0f, -0.0f, 1.0f);
        // Compares bits, because an ordinary comparison would let 0 pass for -0.
        EXPECT_EQ(std::memcmp(&cycleTime, &fraction, sizeof(float)), 0) << cycleTime << " against " << fraction;
        EXPECT_EQ(std::memcmp(&cycles, &whole, sizeof(float)), 0) << cycles << " against " << whole;
        // Written out in full because adding 0 turns a fraction of -0 into +0, which the bit
        // comparison would otherwise report.
        const float expectedTime = 0.0f + (1.0f - 0.0f) * fraction;
        EXPECT_EQ(std::memcmp(&time, &expectedTime, sizeof(float)), 0);
    }
    float cycleTime = 0.0f, cycles = 0.0f;
    // Kept out of the table, since NaNs may differ in their bits and only being NaN matters.
    ComputeClipTime(true, cycleTime, cycles, false, std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(std::isnan(cycleTime));
    EXPECT_TRUE(std::isnan(cycles));
}

TEST(ClipMuscleValues, ANewConstantHasOneZeroDeltaPerValue)
{
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    Clip* clip = NewBlobRecord<Clip>(allocator);
    clip->m_StreamedClip.curveCount = 3;
    clip->m_DenseClip.m_CurveCount = 2;
    clip->m_ConstantClip.curveCount = 1;
    const ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, allocator);
    ASSERT_NE(constant, nullptr);
    // The count is the sum over the three parts of the clip: 3 + 2 + 1.
    ASSERT_EQ(constant->m_ValueArrayCount, 6u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(constant->m_ValueArrayDelta[i].m_Stop, 0.0f);
    EXPECT_EQ(constant->m_ValueArrayReferencePoseCount, 0u);
    EXPECT_TRUE(constant->m_KeepOriginalPositionY);
    EXPECT_EQ(GetClipCurveCount(*constant), 6u);
}

TEST(ClipHumanPose, TheLoopPoseClosesAtTheEndAndMirrorsCancel)
{
    // Slots: left foot goal position x at value 0, muscle 0 at value 1.
    ClipMuscleConstant constant;
    constant.m_IndexArray[kFirstGoalSlot] = 0;
    constant.m_IndexArray[kFirstMuscleSlot] = 1;
    constant.m_LoopTime = true;
    constant.m_LoopBlend = true;
    const float startValues[2] = {0.2f, 0.1f};
    const float stopValues[2] = {0.5f, 0.4f};
    HumanPose start, stop;
    GetHumanPoseFromValues(constant, startValues, start);
    GetHumanPoseFromValues(constant, stopValues, stop);
    // Start relative to stop, in that order: muscle 0 gets 0.1 - 0.4 = -0.3.
    HumanPoseSub(constant.m_DeltaPose, start, stop);

    ClipSampleInput input;
    // Just short of 1, where nearly the whole delta applies; a time of exactly 1 would have a
    // fraction of 0. The muscle becomes 0.4 - 0.3 = 0.1 and the goal 0.5 - 0.3 = 0.2, the start
    // values.
    input.normalizedTime = 0.9999999f;
    GenericRootOutput root;
    HumanPose pose;
    SampleClipHumanPose(constant, input, stopValues, root, pose);
    EXPECT_NEAR(pose.m_DoFArray[0], 0.1f, 1e-5f);
    EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.x, 0.2f, 1e-5f);

    // The clip's mirror and the playable's cancel; either alone mirrors.
    constant.m_LoopBlend = false;
    constant.m_Mirror = true;
    input.mirror = true;
    input.normalizedTime = 0.5f;
    SampleClipHumanPose(constant, input, startValues, root, pose);
    EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.x, 0.2f, 1e-6f);
    input.mirror = false;
    SampleClipHumanPose(constant, input, startValues, root, pose);
    // A mirrored left foot goal lands in the right foot's entry with x negated.
    EXPECT_NEAR(pose.m_GoalArray[1].m_X.t.x, -0.2f, 1e-6f);
}

TEST(ClipPreparation, AHumanoidClipRecordsItsDeltaPoseAndFootStarts)
{
    // Dense curves over 1 s: the left foot goal's x from 0.2 to 0.5 and
    // muscle 0 from 0.1 to 0.4.
    memory::ChainedAllocator allocator(16384, kMemAnimation);
    std::vector<float> samples;
    // Stores 31 frames with the two curves side by side in each, ending at 0.2 + 0.3 = 0.5 and 0.1
    // + 0.3 = 0.4.
    for (int f = 0; f <= 30; ++f)
    {
        samples.push_back(0.2f + 0.01f * float(f));
        samples.push_back(0.1f + 0.01f * float(f));
    }
    Clip* clip = cliptests::MakeClip(allocator, 0, {}, 2, 31, samples, {});
    // Makes a new constant per call, because preparation writes its results into the constant
    // while the clip itself is shared.
    auto prepared = [&](bool humanoid)
    {
        ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, allocator);
        constant->m_IndexArray[kFirstGoalSlot] = 0;
        constant->m_IndexArray[kFirstMuscleSlot] = 1;
        PrepareClipMuscleConstant(*constant, humanoid);
        return constant;
    };
    const ClipMuscleConstant* human = prepared(true);
    EXPECT_NEAR(human->m_ValueArrayDelta[0].m_Start, 0.2f, 1e-6f);
    EXPECT_NEAR(human->m_ValueArrayDelta[1].m_Stop, 0.4f, 1e-6f);
    // The delta pose is the start relative to the stop.
    EXPECT_NEAR(human->m_DeltaPose.m_DoFArray[0], -0.3f, 1e-6f);
    EXPECT_NEAR(human->m_DeltaPose.m_GoalArray[0].m_X.t.x, -0.3f, 1e-6f);
    EXPECT_NEAR(human->m_LeftFootStartX.t.x, 0.2f, 1e-6f);
    // The right foot has no bound slots, so its start stays at the identity position.
    EXPECT_EQ(human->m_RightFootStartX.t.x, 0.0f);

    const ClipMuscleConstant* generic = prepared(false);
    // Start and stop values are recorded for either kind of clip; the delta pose and the foot
    // starts only for a humanoid.
    EXPECT_NEAR(generic->m_ValueArrayDelta[0].m_Stop, 0.5f, 1e-6f);
    EXPECT_EQ(generic->m_DeltaPose.m_DoFArray[0], 0.0f);
    EXPECT_EQ(generic->m_LeftFootStartX.t.x, 0.0f);
}
