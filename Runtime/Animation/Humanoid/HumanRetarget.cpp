/*
 * Turns a human pose into the local transforms of one skeleton and measures the body's frame from
 * its joints. HumanPoseToSkeletonPose drives the work: it scales and places root and goals in a
 * work pose, folds the muscles of some absent bones into present ones, turns muscles into joint
 * rotations and shifts bones by the translation DoFs. The global pose then yields a mass centre
 * and a body rotation, the hips are stored relative to them, and node 0 receives the root. The
 * caller's work and skeleton poses are overwritten on the way.
 */
#include "Runtime/Animation/Humanoid/HumanRetarget.h"

#include <cmath>
#include <initializer_list>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/HandHelpers.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"
#include "Runtime/Animation/Humanoid/HumanTables.h"
#include "Runtime/Animation/Humanoid/JointAxes.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

namespace gestalo
{
namespace
{
// A row holds a bone's muscle indices for the x, y and z values given to AxesUnproject; -1 marks
// an axis without a muscle. Bone 3 takes x from muscle 25 and z from muscle 24, and its y is 0.
// The 55 muscles appear once each.
constexpr int32_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {23, 22, 21}, {31, 30, 29}, {25, -1, 24}, {33, -1, 32}, {-1, 27, 26}, {-1, 35, 34}, {2, 1, 0},    {5, 4, 3},
    {8, 7, 6},    {11, 10, 9},  {14, 13, 12}, {-1, 38, 37}, {-1, 47, 46}, {41, 40, 39}, {50, 49, 48}, {43, -1, 42}, {52, -1, 51},
    {-1, 45, 44}, {-1, 54, 53}, {-1, -1, 28}, {-1, -1, 36}, {-1, 16, 15}, {-1, 18, 17}, {-1, 20, 19}};

int32_t BoneNode(const Human& human, int32_t bone)
{
    return human.m_HumanBoneIndex[bone];
}

bool Present(const Human& human, int32_t bone)
{
    return human.m_HumanBoneIndex[bone] >= 0;
}

bool NodeIn(const SkeletonPose& pose, int32_t node)
{
    return node >= 0 && static_cast<uint32_t>(node) < pose.m_Count;
}

// A bone without a node reads as the origin, which would pull a mean toward 0, so callers have to
// care about absent bones.
float3 PartPosition(const Human& human, const SkeletonPose& global, int32_t bone)
{
    const int32_t node = BoneNode(human, bone);
    return NodeIn(global, node) ? global.m_X[node].t : float3(0.0f, 0.0f, 0.0f);
}

float3 Sum(std::initializer_list<float3> points, float scale)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    for (const float3& p : points)
    {
        x += p.x;
        y += p.y;
        z += p.z;
    }
    return float3(x * scale, y * scale, z * scale);
}

float3 Cross(const float4& a, const float4& b)
{
    return float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Unit length; false for a zero or non-finite vector.
bool Normalised(const float4& v, float3& out)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    out = float3(v.x / length, v.y / length, v.z / length);
    return true;
}

const Axes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    if (node < 0 || static_cast<uint32_t>(node) >= skeleton.m_Count)
        return nullptr;
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id >= 0 && static_cast<uint32_t>(id) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[id] : nullptr;
}

// Leaves the origin muscle as it is. The caller must clear it, or folding the same pose again
// would count it twice.
void MoveMuscle(HumanPose& pose, int32_t to, int32_t from, float factor)
{
    pose.m_DoFArray[to] += factor * pose.m_DoFArray[from];
}
} // namespace

// bone must be 0 to 24, since it is not checked. The three entries lie in a constant table, so the
// pointer stays valid.
const int32_t* HumanBoneMuscles(int32_t bone)
{
    return kBoneMuscles[bone];
}

float4 HumanGetPartCenter(const Human& human, const SkeletonPose& g, int32_t part)
{
    const auto P = [&](int32_t bone) { return PartPosition(human, g, bone); };
    const auto mid = [&](int32_t a, int32_t b) { return Sum({P(a), P(b)}, 0.5f); };
    // Bones 10, 12 and 13 are used only together; if one is absent, bones 14 and 15 are averaged
    // in their place.
    const bool shoulders = Present(human, 10) && Present(human, 12) && Present(human, 13);
    switch (part)
    {
    case 0:
        return Sum({P(1), P(2), P(7)}, 0.33333334f);
    case 1:
        return mid(1, 3);
    case 2:
        return mid(2, 4);
    case 3:
        return mid(3, 5);
    case 4:
        return mid(4, 6);
    case 7:
    {
        if (Present(human, 8))
            return mid(7, 8);
        // The weights 0.1 + 0.45 + 0.45 add up to 1. Heights of 1.0 for bone 7 and 1.4 for bones
        // 14 and 15 give 0.1 + 1.26 = 1.36.
        const float3 a = Sum({P(7)}, 0.1f);
        const float3 b = Sum({P(14), P(15)}, 0.45f);
        return Sum({a, b}, 1.0f);
    }
    case 8:
        if (Present(human, 9))
            return mid(8, 9);
        if (shoulders)
            return Sum({P(8), P(10), P(12), P(13)}, 0.25f);
        return Sum({P(8), P(14), P(15)}, 0.33333334f);
    case 9:
        if (shoulders)
            return Sum({P(9), P(10), P(12), P(13)}, 0.25f);
        return Sum({P(9), P(14), P(15)}, 0.33333334f);
    case 10:
        return mid(10, 11);
    case 12:
        return mid(12, 14);
    case 13:
        return mid(13, 15);
    case 14:
        return mid(14, 16);
    case 15:
        return mid(15, 17);
    case 16:
        return mid(14, 18);
    case 17:
        return mid(17, 19);
    default:
        return P(part);
    }
}

float4 HumanComputeBodyRotation(const Human& human, const SkeletonPose& g)
{
    const auto P = [&](int32_t bone) { return PartPosition(human, g, bone); };
    const float3 shoulders = Sum({P(14), P(15)}, 0.5f);
    const float3 hips = Sum({P(1), P(2)}, 0.5f);
    float3 y, r;
    const float3 up(shoulders.x - hips.x, shoulders.y - hips.y, shoulders.z - hips.z);
    // Adding the line across the hips to the line across the shoulders lets both decide the side
    // direction when the upper body is twisted against the lower.
    const float3 right = Sum({float3(blobmath::Sub(P(2), P(1))), float3(blobmath::Sub(P(15), P(14)))}, 1.0f);
    float4 q(0.0f, 0.0f, 0.0f, 1.0f);
    if (Normalised(up, y) && Normalised(right, r))
    {
        // r need not be perpendicular to y. Crossing twice keeps y and replaces r with an x at
        // right angles to it.
        const float3 z = Cross(r, y);
        const float3 x = Cross(y, z);
        const float m00 = x.x, m10 = x.y, m20 = x.z;
        const float m01 = y.x, m11 = y.y, m21 = y.z;
        const float m02 = z.x, m12 = z.y, m22 = z.z;
        // The signs pick a branch whose leading component is large, which keeps the others
        // accurate. A diagonal of 1, 1, 1 gives (0, 0, 0, 4); a half turn about y has -1, 1, -1
        // and gives (0, 4, 0, 0). Normalising afterwards removes the factor.
        if (m00 < 0.0f)
        {
            if (m11 - m22 >= 0.0f)
                q = float4(m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20);
            else
                q = float4(m20 + m02, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01);
        }
        else
        {
            if (m11 + m22 >= 0.0f)
                q = float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22);
            else
                q = float4(1.0f + m00 - m11 - m22, m01 + m10, m20 + m02, m21 - m12);
        }
        q = blobmath::Normalize(q);
    }
    // Measured against the human's own root rotation: joints that give exactly that rotation yield
    // the identity.
    return blobmath::Normalize(blobmath::QuatMul(q, blobmath::Conjugate(human.m_RootX.q)));
}

xform HumanComputeBodyFrame(const Human& human, const SkeletonPose& globalPose)
{
    float mass = 0.0f;
    float4 weighted(0.0f, 0.0f, 0.0f, 0.0f);
    for (int32_t bone = 0; bone < static_cast<int32_t>(kHumanBoneCount); ++bone)
    {
        if (!Present(human, bone))
            continue;
        const float m = human.m_HumanBoneMass[bone];
        mass += m;
        weighted = blobmath::Add(weighted, blobmath::Mul(HumanGetPartCenter(human, globalPose, bone), m));
    }
    xform frame;
    // Masses 2 and 1 at heights 1 and 4 give (2 + 4) / 3 = 2. Without any mass the position keeps
    // its default instead of dividing by 0.
    if (mass > 0.0f)
        frame.t = float3(weighted.x / mass, weighted.y / mass, weighted.z / mass);
    frame.q = HumanComputeBodyRotation(human, globalPose);
    frame.s = float3(1.0f, 1.0f, 1.0f, 1.0f);
    return frame;
}

// Changes the pose in place, so it is run on the work pose. Sources are cleared, which makes a
// second call add nothing.
void HumanFoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    const auto clear = [&](int32_t first, int32_t count)
    {
        for (int32_t i = first; i < first + count; ++i)
            pose.m_DoFArray[i] = 0.0f;
    };
    if (!Present(human, 10))
    {
        for (int32_t i = 0; i < 3; ++i)
            MoveMuscle(pose, 12 + i, 9 + i, 1.0f);
        clear(9, 3);
    }
    // Must come before the step for bone 8. With both bones absent, muscle 6 at 0.4 and muscle 3
    // at 0.1 make 0.3 in muscle 3, which then moves on to muscle 0. In the other order 0.2 would
    // be stranded on absent bone 8.
    if (!Present(human, 9))
    {
        for (int32_t i = 0; i < 3; ++i)
            MoveMuscle(pose, 3 + i, 6 + i, 0.5f);
        clear(6, 3);
    }
    if (!Present(human, 8))
    {
        for (int32_t i = 0; i < 3; ++i)
            MoveMuscle(pose, 0 + i, 3 + i, 1.0f);
        clear(3, 3);
    }
    // Bone 14 takes over at reduced strength: 0.8 on muscle 37 adds 0.8 * 0.15 = 0.12 to muscle
    // 39.
    if (!Present(human, 12))
    {
        MoveMuscle(pose, 39, 37, 0.15f);
        MoveMuscle(pose, 40, 38, 0.28125f);
        clear(37, 2);
    }
    if (!Present(human, 13))
    {
        MoveMuscle(pose, 48, 46, 0.15f);
        MoveMuscle(pose, 49, 47, 0.28125f);
        clear(46, 2);
    }
}

void HumanApplyBoneMuscles(const Human& human, const HumanPose& pose, SkeletonPose& localPose, int32_t bone)
{
    const int32_t node = BoneNode(human, bone);
    if (node < 0 || human.m_Skeleton.IsNull() || static_cast<uint32_t>(node) >= human.m_Skeleton->m_Count || !NodeIn(localPose, node))
        return;
    const int32_t* muscles = kBoneMuscles[bone];
    const auto value = [&](int32_t i) { return muscles[i] < 0 ? 0.0f : pose.m_DoFArray[muscles[i]]; };
    AxesUnproject(*human.m_Skeleton, localPose, float4(value(0), value(1), value(2), 0.0f), node);
}

void HumanMusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& localPose)
{
    // Starts at 1 because bone 0 has no muscles; its transform comes from the body frame.
    for (int32_t bone = 1; bone < static_cast<int32_t>(kHumanBoneCount); ++bone)
        HumanApplyBoneMuscles(human, pose, localPose, bone);
    if (human.m_Skeleton.IsNull())
        return;
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        ApplyHandPoseToBones(human.m_LeftHand->m_HandBoneIndex, *human.m_Skeleton, pose.m_LeftHandPose, localPose);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        ApplyHandPoseToBones(human.m_RightHand->m_HandBoneIndex, *human.m_Skeleton, pose.m_RightHandPose, localPose);
}

// m_Skeleton must not be null, and localPose must already hold the muscle rotations, since the
// ancestor's rotation sets the direction of the shift. globalPose serves as scratch and needs a
// full recompute before it is read as a whole.
void HumanApplyTranslationDoFs(const Human& human, const HumanPose& pose, const SkeletonPose& defaultPose, SkeletonPose& localPose,
                               SkeletonPose& globalPose)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    for (int32_t i = 0; i < static_cast<int32_t>(kHumanTDoFCount); ++i)
    {
        const int32_t b = human::GetTDoFBone(i);
        if (b < 0)
            continue;
        int32_t a = human::GetHumanBoneParent(b);
        // Climbs past absent bones to the nearest ancestor with a node; a bone that has none is
        // left alone.
        while (a >= 0 && !Present(human, a))
            a = human::GetHumanBoneParent(a);
        if (a < 0)
            continue;
        const int32_t nodeA = BoneNode(human, a);
        const int32_t nodeB = BoneNode(human, b);
        if (!NodeIn(localPose, nodeA) || !NodeIn(localPose, nodeB) || !NodeIn(globalPose, nodeB) || !NodeIn(defaultPose, nodeB) ||
            static_cast<uint32_t>(nodeB) >= skeleton.m_Count)
            continue;
        const int32_t parentA = skeleton.m_Node[nodeA].m_ParentId;
        // A default transform on A's parent makes the chain from A to B relative to that parent.
        // B's local result does not depend on where the parent stands, so the rest of the global
        // pose may be stale.
        if (parentA >= 0)
            globalPose.m_X[parentA] = xform();
        // Restarting from the default position keeps shifts from piling up when a second pose is
        // applied.
        localPose.m_X[nodeB].t = defaultPose.m_X[nodeB].t;
        SkeletonPoseComputeGlobalOfNode(skeleton, localPose, globalPose, nodeB, nodeA);
        const Axes* axes = NodeAxes(skeleton, nodeA);
        const float4 post = axes != nullptr ? axes->m_PostQ : float4(0.0f, 0.0f, 0.0f, 1.0f);
        const xform& ga = globalPose.m_X[nodeA];
        const float3& dof = pose.m_TDoFArray[i];
        const float scale = human.m_Scale;
        // With unit scale on A and a human scale of 0.9, a DoF of 0.1 moves the bone by 0.09 along
        // A's turned axis.
        const float4 offset = QuatRotate(blobmath::Normalize(blobmath::QuatMul(ga.q, post)),
                                         float3(ga.s.x * dof.x * scale, ga.s.y * dof.y * scale, ga.s.z * dof.z * scale));
        xform& gb = globalPose.m_X[nodeB];
        gb.t = float3(gb.t.x + offset.x, gb.t.y + offset.y, gb.t.z + offset.z);
        SkeletonPoseComputeLocalOfNode(skeleton, globalPose, localPose, nodeB, nodeB);
    }
}

void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* secondPose, const xform& avatarX,
                             HumanPose& workPose, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    if (human.m_Skeleton.IsNull() || human.m_Skeleton->m_Count == 0 || localPose.m_Count == 0)
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    const float scale = human.m_Scale;

    // Folding rewrites muscles, so it works on a copy and the caller's pose stays unchanged.
    HumanPoseCopy(workPose, pose);
    xform root = workPose.m_RootX;
    // Scaled before avatarX is applied, so that avatarX's own translation is not: a root height of
    // 1 at scale 0.9 becomes 0.9.
    root.t = float3(root.t.x * scale, root.t.y * scale, root.t.z * scale, root.t.w * scale);
    workPose.m_RootX = XformMul(avatarX, root);

    const HumanPose& goals = secondPose != nullptr ? *secondPose : pose;
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        xform goal = goals.m_GoalArray[g].m_X;
        goal.t = float3(goal.t.x * scale, goal.t.y * scale, goal.t.z * scale, goal.t.w * scale);
        goal = XformMul(avatarX, goal);
        if (g < 2)
        {
            const Axes* foot = NodeAxes(skeleton, BoneNode(human, g == 0 ? 5 : 6));
            if (foot != nullptr)
            {
                // Moves a foot goal back along its own x axis by the foot's length: 0.1 at scale 1
                // without rotation shifts x by -0.1.
                const float4 back = QuatRotate(goal.q, float3(-foot->m_Length * goal.s.x, 0.0f, 0.0f));
                goal.t = float3(goal.t.x + back.x, goal.t.y + back.y, goal.t.z + back.z);
            }
        }
        workPose.m_GoalArray[g].m_X = goal;
    }

    const SkeletonPose* defaults = human.m_SkeletonPose.IsNull() ? nullptr : human.m_SkeletonPose.Get();
    // Nodes that no muscle drives keep these defaults. Without a default pose they keep what the
    // caller left in localPose.
    if (defaults != nullptr)
        CopySkeletonPose(*defaults, localPose);
    HumanFoldMissingBoneMuscles(human, workPose);
    HumanMusclesToSkeletonPose(human, workPose, localPose);
    if (human.m_HasTDoF && defaults != nullptr)
        HumanApplyTranslationDoFs(human, workPose, *defaults, localPose, globalPose);

    // Recomputed in full because the translation step leaves temporary transforms behind.
    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose);
    const xform frame = HumanComputeBodyFrame(human, globalPose);
    const int32_t hips = BoneNode(human, 0);
    if (NodeIn(localPose, hips) && NodeIn(globalPose, hips))
    {
        // Takes the hips back through the inverse of the body frame. Node 0 later stands in for
        // that frame, so with the hips directly under it the mass centre lands on the root.
        const xform& gh = globalPose.m_X[hips];
        const float4 conj = blobmath::Conjugate(frame.q);
        xform placed;
        placed.t = float3(QuatRotate(conj, blobmath::Sub(gh.t, frame.t)));
        placed.t.w = 0.0f;
        placed.q = blobmath::QuatMul(conj, gh.q);
        placed.s = gh.s;
        localPose.m_X[hips] = placed;
    }

    // Runs after the hips are settled, so the body frame comes from the first pose alone. Copying
    // only muscles keeps the placed root and goals, and the fresh muscles need folding again.
    if (secondPose != nullptr)
    {
        HumanPoseCopy(workPose, *secondPose, true);
        HumanFoldMissingBoneMuscles(human, workPose);
        HumanMusclesToSkeletonPose(human, workPose, localPose);
        if (human.m_HasTDoF && defaults != nullptr)
            HumanApplyTranslationDoFs(human, workPose, *defaults, localPose, globalPose);
    }
    // Written last, so the body frame above is measured without this pose's root.
    localPose.m_X[0] = workPose.m_RootX;
}
} // namespace gestalo
