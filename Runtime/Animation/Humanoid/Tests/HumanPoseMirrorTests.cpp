/*
 * Checks pose mirroring in two ways: applied twice it must give back the starting pose, and
 * applied once it must move known left values to the expected slots with the expected signs. The
 * first would also accept a wrong but symmetric pairing, so the second pins single results.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Humanoid/HumanPoseMirror.h"
#include "Runtime/Animation/Humanoid/HumanTables.h"

using namespace gestalo;

namespace
{
// Returns -1 for an unknown name, so check the result before using it as an index.
int32_t MuscleNamed(const char* name)
{
    for (int32_t i = 0; i < int32_t(kHumanMuscleCount); ++i)
        if (std::strcmp(human::GetMuscleName(i), name) == 0)
            return i;
    return -1;
}
} // namespace

TEST(HumanPoseMirror, MirroringTwiceRestoresThePose)
{
    HumanPose pose;
    for (uint32_t i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = 0.01f * float(i + 1);
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
    {
        // The hands differ, so a single swap would show.
        pose.m_LeftHandPose.m_DoFArray[i] = 0.1f + 0.01f * float(i);
        pose.m_RightHandPose.m_DoFArray[i] = -0.3f;
    }
    for (uint32_t g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X.t = float3(0.1f * float(g + 1), 0.2f, 0.3f);
        pose.m_GoalArray[g].m_X.q = float4(0.1f, 0.2f * float(g), 0.3f, 0.9f);
        const float4& q = pose.m_GoalArray[g].m_X.q;
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        pose.m_GoalArray[g].m_X.q = float4(q.x / length, q.y / length, q.z / length, q.w / length);
    }
    // The fourth components, 7 here and 5 below, must be cleared by mirroring: the checks expect w
    // = 0, not the original value.
    pose.m_RootX.t = float3(0.5f, 1.0f, -0.5f, 7.0f);
    pose.m_RootX.q = float4(0.0f, 0.6f, 0.0f, 0.8f);
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        pose.m_TDoFArray[i] = float3(float(i), 1.0f, 2.0f, 5.0f);
    const HumanPose original = pose;

    HumanPoseMirror(pose);
    HumanPoseMirror(pose);
    for (uint32_t i = 0; i < kHumanMuscleCount; ++i)
        EXPECT_FLOAT_EQ(pose.m_DoFArray[i], original.m_DoFArray[i]) << "muscle " << i;
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
        EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[i], original.m_LeftHandPose.m_DoFArray[i]);
    for (uint32_t g = 0; g < 4; ++g)
    {
        const xform& a = pose.m_GoalArray[g].m_X;
        const xform& b = original.m_GoalArray[g].m_X;
        EXPECT_FLOAT_EQ(a.t.x, b.t.x) << "goal " << g;
        EXPECT_EQ(a.t.w, 0.0f);
        // Compared by component, so coming back as -q would fail although it is the same rotation.
        EXPECT_NEAR(a.q.x, b.q.x, 1e-6f) << "goal " << g;
        EXPECT_NEAR(a.q.y, b.q.y, 1e-6f) << "goal " << g;
        EXPECT_NEAR(a.q.z, b.q.z, 1e-6f) << "goal " << g;
        EXPECT_NEAR(a.q.w, b.q.w, 1e-6f) << "goal " << g;
    }
    EXPECT_EQ(pose.m_RootX.t.x, 0.5f);
    EXPECT_EQ(pose.m_RootX.t.w, 0.0f);
    EXPECT_EQ(pose.m_RootX.q.y, 0.6f);
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
    {
        EXPECT_EQ(pose.m_TDoFArray[i].x, float(i));
        EXPECT_EQ(pose.m_TDoFArray[i].w, 0.0f);
    }
}

TEST(HumanPoseMirror, LeftBecomesRight)
{
    HumanPose pose;
    pose.m_GoalArray[0].m_X.t = float3(0.1f, 0.0f, 0.2f);
    pose.m_GoalArray[0].m_WeightT = 0.7f;
    const int32_t leftArmDownUp = MuscleNamed("Left Arm Down-Up");
    const int32_t rightArmDownUp = MuscleNamed("Right Arm Down-Up");
    const int32_t leftEyeInOut = MuscleNamed("Left Eye In-Out");
    ASSERT_EQ(leftArmDownUp, 39);
    ASSERT_EQ(rightArmDownUp, 48);
    ASSERT_GE(leftEyeInOut, 0);
    pose.m_DoFArray[leftArmDownUp] = 0.5f;
    pose.m_DoFArray[leftEyeInOut] = 0.3f;
    pose.m_LeftHandPose.m_DoFArray[3] = 0.4f;
    // Slot 5 pairs with slot 9, where x must arrive negated and y unchanged.
    pose.m_TDoFArray[5] = float3(1.0f, 2.0f, 3.0f);

    HumanPoseMirror(pose);
    const xform& rightFoot = pose.m_GoalArray[1].m_X;
    EXPECT_FLOAT_EQ(rightFoot.t.x, -0.1f);
    EXPECT_FLOAT_EQ(rightFoot.t.z, 0.2f);
    // The rotation was left at its default and must arrive as a half turn about y.
    EXPECT_EQ(rightFoot.q.x, 0.0f);
    EXPECT_EQ(rightFoot.q.y, 1.0f);
    EXPECT_EQ(rightFoot.q.z, 0.0f);
    EXPECT_EQ(rightFoot.q.w, 0.0f);
    // Goal weights stay in their slots.
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 0.7f);
    EXPECT_EQ(pose.m_DoFArray[rightArmDownUp], 0.5f);
    // The right arm's 0 must land on the left, so values are swapped, not copied.
    EXPECT_EQ(pose.m_DoFArray[leftArmDownUp], 0.0f);
    // The eye muscle stays in its slot and changes sign, while the arm changes sides and keeps its
    // sign.
    EXPECT_FLOAT_EQ(pose.m_DoFArray[leftEyeInOut], -0.3f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[3], 0.4f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[3], 0.0f);
    EXPECT_EQ(pose.m_TDoFArray[9].x, -1.0f);
    EXPECT_EQ(pose.m_TDoFArray[9].y, 2.0f);
}
