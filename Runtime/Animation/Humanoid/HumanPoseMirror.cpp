/*
 * Mirrors a human pose in place across the x = 0 plane. Centre muscles change sign where needed,
 * paired muscles and goals change sides, and transforms are reflected.
 */
#include "Runtime/Animation/Humanoid/HumanPoseMirror.h"

#include <cmath>
#include <utility>

namespace gestalo
{
namespace
{
// Signs of the spine, chest, neck, head, eye and jaw muscles (0 to 20).
constexpr float kCentreMuscleSigns[21] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
// The muscle blocks adjoin: legs at 21 to 28 and 29 to 36, arms at 37 to 45 and 46 to 54.
constexpr int kLeftLegFirst = 21, kRightLegFirst = 29, kLegMuscles = 8;
constexpr int kLeftArmFirst = 37, kRightArmFirst = 46, kArmMuscles = 9;
constexpr int kLeftLegTDoF = 5, kRightLegTDoF = 9, kLeftArmTDoF = 13, kRightArmTDoF = 17, kChainTDoFs = 4;
constexpr int kLeftFootGoal = 0, kRightFootGoal = 1, kLeftHandGoal = 2, kRightHandGoal = 3;

void ReflectX(xform& x)
{
    // Keeping x and w of the rotation and flipping y and z mirrors it: 30 degrees about y becomes
    // -30, while a turn about x is unchanged.
    x.t = float3(-x.t.x, x.t.y, x.t.z, 0.0f);
    x.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
}

float4 NormalizedRotation(const float4& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero rotation becomes the identity instead of dividing by zero.
    return length > 0.0f ? float4(q.x / length, q.y / length, q.z / length, q.w / length) : float4(0.0f, 0.0f, 0.0f, 1.0f);
}
} // namespace

void HumanPoseMirror(HumanPose& pose)
{
    for (int i = 0; i < 21; ++i)
        pose.m_DoFArray[i] *= kCentreMuscleSigns[i];
    // Limb muscles only change sides and keep their signs.
    for (int i = 0; i < kArmMuscles; ++i)
        std::swap(pose.m_DoFArray[kLeftArmFirst + i], pose.m_DoFArray[kRightArmFirst + i]);
    for (int i = 0; i < kLegMuscles; ++i)
        std::swap(pose.m_DoFArray[kLeftLegFirst + i], pose.m_DoFArray[kRightLegFirst + i]);

    std::swap(pose.m_GoalArray[kLeftFootGoal].m_X, pose.m_GoalArray[kRightFootGoal].m_X);
    std::swap(pose.m_GoalArray[kLeftHandGoal].m_X, pose.m_GoalArray[kRightHandGoal].m_X);
    for (HumanGoal& goal : pose.m_GoalArray)
        ReflectX(goal.m_X);
    // A half turn about y for the feet, about z for the hands.
    for (int goal : {kLeftFootGoal, kRightFootGoal})
    {
        // Equals m × (0, 1, 0, 0), a half turn in the goal's own frame, applied after the
        // reflection.
        const float4 m = pose.m_GoalArray[goal].m_X.q;
        pose.m_GoalArray[goal].m_X.q = NormalizedRotation(float4(-m.z, m.w, m.x, -m.y));
    }
    for (int goal : {kLeftHandGoal, kRightHandGoal})
    {
        // Equals m × (0, 0, 1, 0).
        const float4 m = pose.m_GoalArray[goal].m_X.q;
        pose.m_GoalArray[goal].m_X.q = NormalizedRotation(float4(m.y, -m.x, m.w, -m.z));
    }
    ReflectX(pose.m_RootX);

    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);

    for (float3& dof : pose.m_TDoFArray)
        dof = float3(-dof.x, dof.y, dof.z, 0.0f);
    // Entries 5 to 20 change sides in blocks of four; entries 0 to 4 stay in place with only x
    // negated.
    for (int i = 0; i < kChainTDoFs; ++i)
    {
        std::swap(pose.m_TDoFArray[kLeftLegTDoF + i], pose.m_TDoFArray[kRightLegTDoF + i]);
        std::swap(pose.m_TDoFArray[kLeftArmTDoF + i], pose.m_TDoFArray[kRightArmTDoF + i]);
    }
}
} // namespace gestalo
