/*
 * Checks the conversion between a node's rotation and its muscle values, and the solvers that
 * stretch a limb, bring its end to a goal and turn it toward a hint. Limb provides a straight
 * chain of three nodes with one axes record on the middle one. The solvers take both a local and a
 * global pose, so a test that edits the local pose calls Update before solving, and again before
 * reading global positions. Besides exact values, the tests cover limits of zero, a bone of zero
 * length, and NaN input.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Humanoid/JointAxes.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

using namespace gestalo;
using namespace gestalo::blobtest;
using namespace gestalo::avatartest;

namespace
{
// Root, mid and end in a line along x, one unit apart; the mid node has
// axes record 0 when withAxes.
struct Limb
{
    CountingAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;

    explicit Limb(uint32_t type = 4)
    {
        skeleton = MakeNodeChain(allocator, {1, 2, 3});
        skeleton->m_AxesCount = 1;
        BlobArrayResize(skeleton->m_AxesArray, skeleton->m_AxesCount, allocator, 1);
        // A default record, so that limits, signs and pre- and post-rotations are neutral until a
        // test sets them.
        skeleton->m_AxesArray[0] = Axes();
        skeleton->m_AxesArray[0].m_Type = type;
        skeleton->m_Node[1].m_AxesId = 0;
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        local->m_X[1].t = float3(1, 0, 0);
        local->m_X[2].t = float3(1, 0, 0);
        Update();
    }
    // Must follow a change to the local pose; until then the global pose still describes the old
    // one.
    void Update() { SkeletonPoseComputeGlobal(*skeleton, *local, *global); }
    Axes& MidAxes() { return skeleton->m_AxesArray[0]; }
};

} // namespace

TEST(JointAxes, NodeWithoutAxesProjectsWithTheSmallestDivisor)
{
    Limb limb;
    // A half turn about x has w = 0. Projection divides by w, so w is replaced by the smallest
    // divisor of 1e-6 and the result is 1 / 1e-6 = 1e6 instead of infinity.
    limb.local->m_X[0].q = float4(1, 0, 0, 0);
    const float4 values = AxesProject(*limb.skeleton, *limb.local, 0);
    EXPECT_TRUE(std::isfinite(values.x));
    EXPECT_FLOAT_EQ(values.x, 1e6f);
    EXPECT_EQ(values.y, 0.0f);

    AxesUnproject(*limb.skeleton, *limb.local, float4(0.5f, 0, 0, 0), 0);
    // Without axes the values are tangents of half angles: 0.5 stands for a turn of 2 * atan(0.5),
    // about 0.93 radians.
    ExpectSameRotation(limb.local->m_X[0].q, RotationAbout(1, 0, 0, 2.0f * std::atan(0.5f)));
}

TEST(JointAxes, ProjectThenUnprojectWithinTheLimitsGivesTheRotationBack)
{
    for (uint32_t type : {1u, 2u, 3u, 4u})
    {
        Limb limb(type);
        Axes& axes = limb.MidAxes();
        axes.m_PreQ = RotationAbout(0, 0, 1, 0.3f);
        axes.m_PostQ = RotationAbout(1, 0, 0, -0.2f);
        // One mirrored axis, so a sign that is applied in just one direction breaks the round
        // trip.
        axes.m_Sgn = float3(1, -1, 1);
        axes.m_Limit.m_Min = float3(-1.2f, -0.8f, -1.0f);
        axes.m_Limit.m_Max = float3(0.9f, 0.7f, 1.4f);
        // Pre-rotation, then the joint's own Z, Y and X turns, then the inverse of the
        // post-rotation. The turns of 0.5, -0.3 and 0.4 lie well within the limits, so nothing is
        // lost to clamping.
        const float4 rotation = blobmath::Normalize(blobmath::QuatMul(
            axes.m_PreQ, blobmath::QuatMul(blobmath::Normalize(blobmath::QuatMul(
                                               RotationAbout(0, 0, 1, 0.4f),
                                               blobmath::QuatMul(RotationAbout(0, 1, 0, -0.3f), RotationAbout(1, 0, 0, 0.5f)))),
                                           blobmath::Conjugate(axes.m_PostQ))));
        limb.local->m_X[1].q = rotation;
        const float4 values = AxesProject(*limb.skeleton, *limb.local, 1);
        EXPECT_LE(std::fabs(values.x), 1.0f) << type;
        // Wipes the rotation so that the result can only come from the projected values.
        limb.local->m_X[1].q = float4(0, 0, 0, 1);
        AxesUnproject(*limb.skeleton, *limb.local, values, 1);
        SCOPED_TRACE(type);
        ExpectSameRotation(limb.local->m_X[1].q, rotation, 1e-4f);
    }
}

TEST(JointAxes, UnprojectedRotationsAgreeWithExactTrigonometry)
{
    // The muscles turn into rotations through the polynomial sine; against
    // the same construction in double precision the rotations agree within
    // single precision, for each axis type and for values at the clamp.
    const float values[][3] = {{0.3f, -0.6f, 0.9f}, {-1.0f, 0.2f, -0.4f}, {0.05f, 0.0f, -0.02f}, {3.9f, -3.9f, 0.7f}};
    for (uint32_t type : {1u, 2u, 3u, 4u})
    {
        Limb limb(type);
        Axes& axes = limb.MidAxes();
        axes.m_Sgn = float3(1, -1, 1);
        axes.m_Limit.m_Min = float3(-1.2f, -0.8f, -1.0f);
        axes.m_Limit.m_Max = float3(0.9f, 0.7f, 1.4f);
        for (const auto& v : values)
        {
            SCOPED_TRACE(testing::Message() << type << " " << v[0] << " " << v[1] << " " << v[2]);
            AxesUnproject(*limb.skeleton, *limb.local, float4(v[0], v[1], v[2], 0), 1);
            const double minimum[3] = {-1.2, -0.8, -1.0}, maximum[3] = {0.9, 0.7, 1.4}, sign[3] = {1, -1, 1};
            double a[3];
            for (int i = 0; i < 3; ++i)
                a[i] = v[i] < 0.0f ? v[i] * -minimum[i] : v[i] * maximum[i];
            double q[4];
            // Type 3 treats the angles as three turns in sequence and makes no use of the signs;
            // the other types work with tangents of half angles.
            if (type == 3)
            {
                // Z ⊗ Y ⊗ X of the angles.
                const double cx = std::cos(a[0] / 2), sx = std::sin(a[0] / 2), cy = std::cos(a[1] / 2), sy = std::sin(a[1] / 2),
                             cz = std::cos(a[2] / 2), sz = std::sin(a[2] / 2);
                q[0] = cz * cy * sx - sz * sy * cx;
                q[1] = cz * sy * cx + sz * cy * sx;
                q[2] = sz * cy * cx - cz * sy * sx;
                q[3] = cz * cy * cx + sz * sy * sx;
            }
            else
            {
                double t[3];
                for (int i = 0; i < 3; ++i)
                {
                    // Brings the angle into half a turn either way. The clamp below stops just
                    // short of a quarter turn for the half angle, where the tangent would have no
                    // finite value.
                    const double wrapped = std::remainder(a[i], 2 * 3.141592653589793);
                    t[i] = std::tan(std::clamp(wrapped / 2, -1.5707954, 1.5707954)) * sign[i];
                }
                // The quaternion product of the swing (0, y, z, 1) and the twist (x, 0, 0, 1) adds
                // x * z to y and takes x * y from z. The opposite order flips both terms, which is
                // type 2, and type 4 has neither term.
                const double turn = type == 1 ? 1.0 : (type == 2 ? -1.0 : 0.0);
                q[0] = t[0];
                q[1] = t[1] + turn * t[0] * t[2];
                q[2] = t[2] - turn * t[0] * t[1];
                q[3] = 1.0;
            }
            // With w fixed at 1 the quaternion is not of unit length and has to be normalized
            // before comparing.
            const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            ExpectSameRotation(limb.local->m_X[1].q,
                               float4(float(q[0] / length), float(q[1] / length), float(q[2] / length), float(q[3] / length)), 2e-6f);
        }
    }
}

TEST(JointAxes, LimitScalingCases)
{
    struct Case
    {
        float angle, minimum, maximum, scaled;
    };
    // Negative angles are divided by the size of the minimum and positive ones by the maximum: 1.0
    // of 2.0 gives 0.5. A limit on the wrong side of zero leaves the angle unscaled, and a limit
    // of exactly 0 gives 0.
    const Case cases[] = {{-0.5f, -1.0f, 2.0f, -0.5f}, {1.0f, -1.0f, 2.0f, 0.5f},  {-0.5f, 0.5f, 2.0f, -0.5f},
                          {-0.5f, 0.0f, 2.0f, 0.0f},   {0.5f, -1.0f, -1.0f, 0.5f}, {0.5f, -1.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(LimitScale(c.angle, c.minimum, c.maximum), c.scaled) << c.angle << " " << c.minimum << " " << c.maximum;
        // A result of 0 caused by a zero limit has lost the angle, so it cannot be turned back.
        if (c.scaled != 0.0f)
        {
            EXPECT_FLOAT_EQ(LimitUnscale(c.scaled, c.minimum, c.maximum), c.angle);
        }
    }
}

TEST(JointAxes, LimbStretchStartsAtItsThreshold)
{
    Limb limb;
    // Bent, so that the root and the end are only about 1.76 apart. Stretching must go by the
    // bones' total length of 2, or the goal at 1.9 would already trigger it.
    limb.local->m_X[1].q = RotationAbout(0, 0, 1, 1.0f);
    limb.Update();
    // The threshold of 0.05 puts the start at 2 * (1 - 0.05) = 1.9. At exactly that distance
    // nothing may change, hence the tolerance of 0 in the checks.
    LimbStretch(*limb.skeleton, 0, 1, 2, float4(1.9f, 0, 0, 0), 0.05f, *limb.local, *limb.global);
    ExpectVector3Near(limb.local->m_X[1].t, 1, 0, 0, 0);
    ExpectVector3Near(limb.local->m_X[2].t, 1, 0, 0, 0);
    // A goal as far away as the limb is long stretches both bones alike. It lies along y, which
    // shows that its distance counts and not its direction.
    LimbStretch(*limb.skeleton, 0, 1, 2, float4(0, 2.0f, 0, 0), 0.05f, *limb.local, *limb.global);
    ExpectVector3Near(limb.local->m_X[1].t, 1.0125f, 0, 0);
    ExpectVector3Near(limb.local->m_X[2].t, 1.0125f, 0, 0);
}

TEST(JointAxes, TwoBoneSolveReachesTheGoalOrKeepsTheRotationsAtWeightZero)
{
    Limb limb;
    limb.local->m_X[1].q = RotationAbout(0, 0, 1, 0.6f);
    limb.Update();
    const float4 keptRoot = limb.local->m_X[0].q;
    const float4 keptMid = limb.local->m_X[1].q;
    // About 1.33 from the root, so a limb with a length of 2 can reach it without stretching.
    const float4 goal(0.5f, 1.2f, 0.3f, 0.0f);
    TwoBoneLimbSolve(*limb.skeleton, 0, 1, 2, goal, 0.0f, *limb.local, *limb.global);
    ExpectSameRotation(limb.local->m_X[0].q, keptRoot);
    ExpectSameRotation(limb.local->m_X[1].q, keptMid);

    TwoBoneLimbSolve(*limb.skeleton, 0, 1, 2, goal, 1.0f, *limb.local, *limb.global);
    // The solver's result is judged by the local rotations, so the global positions are rebuilt
    // from them first.
    limb.Update();
    ExpectVector3Near(limb.global->m_X[2].t, goal.x, goal.y, goal.z, 1e-4f);
}

TEST(JointAxes, DegenerateLimbsAndNaNWeightsLeaveThePoseFinite)
{
    Limb zero;
    // The upper bone has no length and thus no direction to work with; the solver must then leave
    // both rotations as they are.
    zero.local->m_X[1].t = float3(0, 0, 0);
    zero.local->m_X[1].q = RotationAbout(0, 1, 0, 0.2f);
    zero.Update();
    const float4 kept = zero.local->m_X[1].q;
    TwoBoneLimbSolve(*zero.skeleton, 0, 1, 2, float4(0.3f, 0.3f, 0, 0), 1.0f, *zero.local, *zero.global);
    ExpectSameRotation(zero.local->m_X[1].q, kept);
    ExpectSameRotation(zero.local->m_X[0].q, float4(0, 0, 0, 1));

    Limb limb;
    limb.local->m_X[1].q = RotationAbout(0, 0, 1, 0.6f);
    limb.Update();
    const float4 keptRoot = limb.local->m_X[0].q;
    TwoBoneLimbSolve(*limb.skeleton, 0, 1, 2, float4(0.5f, 1.2f, 0, 0), std::nanf(""), *limb.local, *limb.global);
    ExpectSameRotation(limb.local->m_X[0].q, keptRoot); // a NaN weight counts as 0
    // A goal at the root itself gives no direction to aim at, and the next one is NaN. The result
    // is not prescribed, but NaN must not enter the rotations.
    TwoBoneLimbSolve(*limb.skeleton, 0, 1, 2, float4(0, 0, 0, 0), 1.0f, *limb.local, *limb.global);
    TwoBoneLimbSolve(*limb.skeleton, 0, 1, 2, float4(std::nanf(""), 0, 0, 0), 1.0f, *limb.local, *limb.global);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(limb.local->m_X[i].q.x) && std::isfinite(limb.local->m_X[i].q.w)) << i;
}

TEST(JointAxes, HintSolveTurnsABentLimbTowardTheHintAndLeavesAStraightOne)
{
    Limb straight;
    const xform before = straight.local->m_X[0];
    LimbHintSolve(*straight.skeleton, 0, 1, 2, float4(0, 0, 1, 0), 1.0f, 0.05f, *straight.local, *straight.global);
    // In a straight limb the mid node lies on the line from root to end, so no turn about that
    // line could bring it closer to the hint. The pose must stay the same byte for byte.
    EXPECT_EQ(std::memcmp(&straight.local->m_X[0], &before, sizeof(xform)), 0);

    Limb bent;
    bent.local->m_X[1].q = RotationAbout(0, 0, 1, 1.2f);
    bent.Update();
    const float4 reachBefore = bent.global->m_X[2].t;
    const float4 hint(1, 0, 1, 0);
    LimbHintSolve(*bent.skeleton, 0, 1, 2, hint, 1.0f, 0.05f, *bent.local, *bent.global);
    bent.Update();
    const float4 reach = bent.global->m_X[2].t;
    // The limb turns about the line from root to end, which moves the mid node but not the end.
    ExpectVector3Near(reach, reachBefore.x, reachBefore.y, reachBefore.z, 1e-5f);
    // The mid node's offset across the root-end axis now points the hint's way.
    const auto across = [&](const float4& p)
    {
        // Removes the part of p that runs along the root-end line, leaving the part at right
        // angles to it. The root is at the origin, so positions serve as vectors from it. With
        // reach (1, 0, 0), the point (1, 0, 1) becomes (0, 0, 1).
        const float along = (p.x * reach.x + p.y * reach.y + p.z * reach.z) / (reach.x * reach.x + reach.y * reach.y + reach.z * reach.z);
        return float4(p.x - along * reach.x, p.y - along * reach.y, p.z - along * reach.z, 0.0f);
    };
    const float4 e = across(bent.global->m_X[1].t);
    const float4 f = across(hint);
    const float el = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    const float fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    // The cosine of the angle between both offsets; 1 means the same direction, while -1 would
    // mean that the limb bends away from the hint.
    EXPECT_NEAR((e.x * f.x + e.y * f.y + e.z * f.z) / (el * fl), 1.0f, 1e-4f);
}
