/*
 * Carries a blended human pose through goal preparation, inverse kinematics and the write into the
 * avatar's skeleton pose. PrepareHumanGoals fills the workspace poses and the goal pose,
 * RunHumanGoalPass adjusts the local pose towards goals that have weight, and
 * WriteHumanToAvatarPose maps that local pose onto the avatar, so they run in this order. The goal
 * weights last for one pass: they are cleared before stabilisation and again after solving. The
 * foot transforms kept in the evaluation memory link one evaluation to the next, as stabilisation
 * starts from them.
 */
#include "Runtime/Animation/Data/HumanGoalPass.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/PolynomialSine.h"
#include "Runtime/Animation/Humanoid/HumanIK.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"
#include "Runtime/Animation/Humanoid/HumanRetarget.h"
#include "Runtime/Animation/Humanoid/HumanTwist.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

namespace gestalo
{
namespace
{
constexpr float kGoalPassPi = 3.14159265358979f;

float VectorNorm(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void ClearGoalWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
}

bool HumanReady(const AvatarConstant& constant, const AvatarEvalOutput& output, const AvatarEvalWorkspace& workspace)
{
    return constant.IsHuman() && output.m_HumanPose != nullptr && output.m_HumanPoseBase != nullptr && output.m_HumanPoseGoal != nullptr &&
           workspace.m_LocalPose != nullptr && workspace.m_GlobalPose != nullptr && workspace.m_ScratchPose != nullptr;
}

// Angles already inside the range, both ends included, come back unchanged. Others lose whole
// turns: 4 gives floor(7.14 / 6.28) = 1, so 4 - 6.28 = -2.28.
float WrapToPi(float angle)
{
    if (angle >= -kGoalPassPi && angle <= kGoalPassPi)
        return angle;
    return angle - 2.0f * kGoalPassPi * std::floor((angle + kGoalPassPi) / (2.0f * kGoalPassPi));
}
} // namespace

float4 RotationVector(const float4& r)
{
    // Keeps the divisions finite near a half turn: (1, 0, 0, 0) gives 2 atan(1000000), just under
    // pi. Dividing by w also makes r and -r give the same vector outside this threshold.
    const float w = std::fabs(r.w) < 1e-6f ? 1e-6f : r.w;
    return float4(2.0f * std::atan(r.x / w), 2.0f * std::atan(r.y / w), 2.0f * std::atan(r.z / w), 0.0f);
}

void StabiliseFootGoal(int32_t foot, const AvatarConstant& constant, const AvatarEvalInput& input, AvatarEvalMemory& memory,
                       AvatarEvalWorkspace& workspace, AvatarEvalOutput& output)
{
    if (!constant.IsHuman() || output.m_HumanPoseGoal == nullptr)
        return;
    const bool left = foot == kStabiliseLeftFoot;
    HumanGoal& goal = output.m_HumanPoseGoal->m_GoalArray[left ? 0 : 1];
    // Full weights make the later goal pass count as active, even when the speed limit below is
    // skipped.
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;

    // The first evaluation has no earlier foot transform to start from, so the goal is then used
    // as it is.
    if (input.m_LimitFeetToRootSpeed && !memory.m_FirstEval)
    {
        xform f = left ? memory.m_LeftFootX : memory.m_RightFootX;
        const float dt = input.m_DeltaTime;
        const MotionOutput* motion = output.m_Motion;
        const float speedT = motion == nullptr ? 0.0f : (left ? motion->leftFootSpeed : motion->rightFootSpeed);
        const float speedR = motion == nullptr ? 0.0f : (left ? motion->leftFootAngularSpeed : motion->rightFootAngularSpeed);
        const xform& avatar = memory.m_AvatarX;
        const xform& body = workspace.m_BodyX;
        const float4 d = QuatRotate(blobmath::Conjugate(avatar.q), blobmath::Sub(body.t, avatar.t));
        const float4 a = RotationVector(blobmath::QuatMul(blobmath::Conjugate(avatar.q), body.q));

        // The remaining way to the goal, in the frame of the previous foot; line by line below it
        // is cut down to what this time step allows.
        float4 e = QuatRotate(blobmath::Conjugate(f.q), blobmath::Sub(goal.m_X.t, f.t));
        float4 q(0.0f, 0.0f, 0.0f, 1.0f);
        if (dt > 0.0f)
        {
            const float distance = VectorNorm(e);
            if (distance > 0.0f)
            {
                // Example: a body offset of 0.01 in a step of 0.02 with no foot speed allows 0.5.
                // A goal 0.05 away would need 2.5, so e is scaled by 0.2 and the foot moves 0.01.
                float limit = VectorNorm(d) / dt + speedT;
                // Up to 0.1 the foot stays planted, and above 1 the limit doubles so that the foot
                // can catch up: 1.5 becomes 3.
                limit = limit <= 0.1f ? 0.0f : (limit > 1.0f ? 2.0f * limit : limit);
                const float rate = distance / dt;
                e = blobmath::Mul(e, std::min(limit, rate) / rate);
            }
            const float4 r = blobmath::QuatMul(blobmath::Conjugate(f.q), goal.m_X.q);
            float4 k = RotationVector(r);
            const float turn = VectorNorm(k);
            if (turn > 0.0f)
            {
                float limit = VectorNorm(a) / dt + speedR;
                // The same scheme for turning, in radians per second: held up to about 10 degrees,
                // doubled above about 100.
                limit = limit <= 0.17453292f ? 0.0f : (limit > 1.7453293f ? 2.0f * limit : limit);
                const float rate = turn / dt;
                k = blobmath::Mul(k, std::min(limit, rate) / rate);
                // The clamp stops just short of a quarter turn, where the tangent would grow
                // without bound.
                const auto half = [](float c) { return std::clamp(0.5f * WrapToPi(c), -1.5707954f, 1.5707954f); };
                // The inverse of RotationVector: tan(angle / 2) is x / w, so w is 1 until
                // normalised. A turn of pi / 2 about x gives (1, 0, 0, 1), normalised to (0.707,
                // 0, 0, 0.707).
                q = blobmath::Normalize(float4(PolynomialTan(half(k.x)), PolynomialTan(half(k.y)), PolynomialTan(half(k.z)), 1.0f));
            }
            else
                q = r;
        }
        else
            e = float4(0.0f, 0.0f, 0.0f, 0.0f);
        const float4 step = QuatRotate(f.q, float3(f.s.x * e.x, f.s.y * e.y, f.s.z * e.z));
        f.t = float3(f.t.x + step.x, f.t.y + step.y, f.t.z + step.z);
        f.q = blobmath::QuatMul(f.q, q);
        goal.m_X = f;
    }

    const Human& human = *constant.m_Human;
    const float side = left ? -1.0f : 1.0f;
    const float4 u = QuatRotate(goal.m_X.q, float3(0.0f, 0.0f, side * human.m_Scale * human.m_FeetSpacing));
    // Only x and z are moved, so spacing never changes the foot's height. With no rotation and
    // unit scales, a spacing of 0.1 shifts the left foot by -0.1 and the right by 0.1 along z.
    goal.m_X.t.x += memory.m_AvatarX.s.x * u.x;
    goal.m_X.t.z += memory.m_AvatarX.s.z * u.z;
}

void PrepareHumanGoals(const AvatarConstant& constant, const AvatarEvalInput& input, AvatarEvalOutput& output, AvatarEvalMemory& memory,
                       AvatarEvalWorkspace& workspace, bool reuse)
{
    if (!HumanReady(constant, output, workspace))
        return;
    const xform root = memory.m_AvatarX;
    HumanPose base;
    const HumanPose* second = nullptr;
    if (reuse)
        HumanPoseCopy(*output.m_HumanPose, *output.m_HumanPoseBase);
    else
    {
        base = *output.m_HumanPoseBase;
        second = &base;
    }
    // With reuse, second is null and the conversion gets a single human pose; otherwise it also
    // gets the local copy of the base pose.
    HumanPoseToSkeletonPose(*constant.m_Human, *output.m_HumanPose, second, root, *output.m_HumanPoseGoal, *workspace.m_LocalPose,
                            *workspace.m_GlobalPose);
    // Must come before stabilisation, which sets the feet weights to 1; clearing later would
    // switch those goals off.
    ClearGoalWeights(*output.m_HumanPoseGoal);
    if (input.m_StabiliseFeet)
    {
        StabiliseFootGoal(kStabiliseLeftFoot, constant, input, memory, workspace, output);
        StabiliseFootGoal(kStabiliseRightFoot, constant, input, memory, workspace, output);
    }
}

void RunHumanGoalPass(const AvatarConstant& constant, AvatarEvalOutput& output, AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace,
                      bool hints)
{
    if (!HumanReady(constant, output, workspace) || workspace.m_LocalPose->m_Count == 0)
        return;
    const Human& human = *constant.m_Human;
    HumanPose& goals = *output.m_HumanPoseGoal;
    bool active =
        goals.m_LookAtWeight.x > 0.0f || goals.m_LookAtWeight.y > 0.0f || goals.m_LookAtWeight.z > 0.0f || goals.m_LookAtWeight.w > 0.0f;
    for (const HumanGoal& goal : goals.m_GoalArray)
        active = active || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;

    // The root has to be in place before the global pose is computed from the local one. The count
    // test above guarantees that node 0 exists.
    workspace.m_LocalPose->m_X[0] = goals.m_RootX;
    if (active || hints)
    {
        SkeletonPoseComputeGlobal(*human.m_Skeleton, *workspace.m_LocalPose, *workspace.m_GlobalPose);
        if (hints)
            for (uint32_t g = 0; g < kHumanGoalCount; ++g)
                goals.m_GoalArray[g].m_HintT = float3(HumanComputeHintPosition(human, *workspace.m_GlobalPose, static_cast<int32_t>(g)));
        if (active)
            HumanSolveIK(human, goals, *workspace.m_LocalPose, *workspace.m_GlobalPose, *workspace.m_ScratchPose);
    }
    // Stored whether or not the solver ran, since the next stabilisation starts from these
    // transforms.
    memory.m_LeftFootX = goals.m_GoalArray[0].m_X;
    memory.m_RightFootX = goals.m_GoalArray[1].m_X;
    ClearGoalWeights(goals);
}

void WriteHumanToAvatarPose(const AvatarConstant& constant, AvatarEvalOutput& output, const xform& root, AvatarEvalWorkspace& workspace)
{
    if (!HumanReady(constant, output, workspace) || output.m_SkeletonPose == nullptr || constant.m_AvatarSkeleton.IsNull() ||
        constant.m_AvatarSkeletonPose.IsNull() || constant.m_HumanSkeletonIndexArray.IsNull() || constant.m_HumanSkeletonIndexCount == 0)
        return;
    const Human& human = *constant.m_Human;
    const Skeleton& avatar = *constant.m_AvatarSkeleton;
    SkeletonPose& w = *workspace.m_GlobalPose;
    SkeletonPose& p = *output.m_SkeletonPose;
    const int32_t h = constant.m_HumanSkeletonIndexArray[0];
    // Nodes 0 and 1 of the human pose are both rewritten below, hence the minimum of two.
    if (w.m_Count < 2 || p.m_Count == 0 || h < 0 || static_cast<uint32_t>(h) >= p.m_Count)
        return;

    // From here the global pose serves as a scratch copy holding local transforms, so the twist
    // leaves the workspace's local pose untouched.
    CopySkeletonPose(*workspace.m_LocalPose, w);
    ApplyHumanTwist(human, w, *workspace.m_ScratchPose);
    CopySkeletonPose(*constant.m_AvatarSkeletonPose, p);
    p.m_X[0] = root;
    // Node 1 is made global, then re-expressed under avatar node h, so it keeps its place although
    // its parent changes. With heights only: 0.2 + 0.8 = 1.0, and with h at 0.3 the new local
    // height is 0.7.
    w.m_X[1] = XformMul(w.m_X[0], w.m_X[1]);
    SkeletonPoseComputeGlobalOfNode(avatar, p, p, h, 0);
    w.m_X[0] = p.m_X[h];
    // Back to local transforms, because the result is a local pose; the global form was needed
    // only to read node h.
    SkeletonPoseComputeLocalOfNode(avatar, p, p, h, 0);
    w.m_X[1] = XformInvMul(w.m_X[0], w.m_X[1]);
    // The mapped copy also writes human node 0 to h, so it must hold h's own local transform.
    // Avatar nodes outside the map keep the default pose.
    w.m_X[0] = p.m_X[h];
    CopySkeletonPoseMapped(w, p, std::min(constant.m_HumanSkeletonIndexCount, w.m_Count), constant.m_HumanSkeletonIndexArray.Get());
}
} // namespace gestalo
