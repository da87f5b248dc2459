/*
 * Checks the humanoid IK solver on two small hand-built skeletons: one leg with spine and head,
 * and a chain from the hips to the head. A test sets goals or look-at values in a HumanPose and
 * solves; the result is read from the local pose, so the global pose is recomputed before global
 * values are compared. The look-at tests also replay the expected turns bone by bone and check
 * that other weights give a clearly different pose.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Humanoid/HumanIK.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

using namespace gestalo;
using namespace gestalo::blobtest;
using namespace gestalo::avatartest;

namespace
{
// Root, hips (0) at (0, 1, 0), left upper leg (1), lower leg (3) bent a
// little at the knee, left foot (5); spine (7) and head (11) above the hips.
struct IkFigure
{
    // The numbers in brackets above are human bones, but poses are indexed by node: 0 root, 1
    // hips, 2 upper leg, 3 lower leg, 4 foot, 5 spine, 6 head. The left foot is bone 5 but m_X[4].
    CountingAllocator allocator;
    Human* human = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;

    IkFigure()
    {
        human = NewBlobRecord<Human>(allocator);
        Skeleton* skeleton = CreateSkeleton(7, 0, allocator);
        const int32_t parents[7] = {-1, 0, 1, 2, 3, 1, 5};
        const int32_t bones[7] = {-1, 0, 1, 3, 5, 7, 11};
        const float3 offsets[7] = {float3(0, 0, 0),     float3(0, 1, 0),    float3(-0.1f, 0, 0), float3(0, -0.5f, 0),
                                   float3(0, -0.5f, 0), float3(0, 0.2f, 0), float3(0, 0.5f, 0)};
        SkeletonPose* defaults = CreateSkeletonPose(*skeleton, allocator);
        for (int32_t i = 0; i < 7; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            defaults->m_X[i].t = offsets[i];
            // The root is no human bone, and its -1 must not be used as an index.
            if (bones[i] >= 0)
                human->m_HumanBoneIndex[bones[i]] = i;
        }
        // With this bend of 0.3 rad the foot is about 0.989 from the top of the leg, just short of
        // the full length 0.5 + 0.5 = 1.
        defaults->m_X[3].q = RotationAbout(1, 0, 0, 0.3f);
        human->m_Skeleton.Set(skeleton);
        human->m_SkeletonPose.Set(defaults);
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        scratch = CreateSkeletonPose(*skeleton, allocator);
        CopySkeletonPose(*defaults, *local);
        Update();
    }
    // Must follow a change to the local pose, by a test or by the solver, before global values are
    // read.
    void Update() { SkeletonPoseComputeGlobal(*human->m_Skeleton, *local, *global); }
    // Compares bytes with the default pose, so even a rounding error counts as a change. It has
    // meaning only where the test hasn't edited the local pose itself.
    bool LocalUnchanged() const { return std::memcmp(local->m_X.Get(), human->m_SkeletonPose->m_X.Get(), sizeof(xform) * 7) == 0; }
};

// Angle in radians between the xyz parts; w is ignored. Rounding can push the quotient past 1,
// where acos gives NaN, hence the clamp.
float AngleBetween(const float4& a, const float4& b)
{
    const float d =
        (a.x * b.x + a.y * b.y + a.z * b.z) / (std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z) * std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z));
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, d)));
}
} // namespace

TEST(HumanIK, NoWeightsLeaveThePoseUnchanged)
{
    IkFigure figure;
    HumanPose pose;
    // Both targets lie well away from the pose, so applying either would show.
    pose.m_LookAtPosition = float3(0, 2, 5);
    pose.m_GoalArray[0].m_X.t = float3(0.3f, 0.2f, 0.1f);
    HumanSolveIK(*figure.human, pose, *figure.local, *figure.global, *figure.scratch);
    EXPECT_TRUE(figure.LocalUnchanged());
}

TEST(HumanIK, FootGoalIsReachedAndTakesTheGoalRotation)
{
    IkFigure figure;
    HumanPose pose;
    HumanGoal& foot = pose.m_GoalArray[0];
    // The top of the leg is at (-0.1, 1, 0), so the goal is sqrt(0.75^2 + 0.2^2), about 0.78,
    // away: within the leg's length of 1.
    foot.m_X.t = float3(-0.1f, 0.25f, 0.2f);
    foot.m_X.q = RotationAbout(0, 1, 0, 0.4f);
    foot.m_WeightT = 1.0f;
    HumanSolveIK(*figure.human, pose, *figure.local, *figure.global, *figure.scratch);
    figure.Update();
    ExpectVector3Near(figure.global->m_X[4].t, -0.1f, 0.25f, 0.2f, 1e-3f);

    // This solve starts from the pose the first one left; with the position weight at 0 the
    // rotation is tested alone.
    foot.m_WeightT = 0.0f;
    foot.m_WeightR = 1.0f;
    HumanSolveIK(*figure.human, pose, *figure.local, *figure.global, *figure.scratch);
    figure.Update();
    ExpectSameRotation(figure.global->m_X[4].q, foot.m_X.q, 1e-4f);
}

TEST(HumanIK, NaNWeightsAndGoalsLeaveTheBonesAsTheyWere)
{
    IkFigure figure;
    HumanPose pose;
    pose.m_GoalArray[0].m_X.t = float3(0.1f, 0.3f, 0.1f);
    // Ordered comparisons with NaN are false, so a check such as weight <= 0 would let these
    // through. The goal is finite here, so the weights alone must stop the solve.
    pose.m_GoalArray[0].m_WeightT = std::nanf("");
    pose.m_GoalArray[0].m_WeightR = std::nanf("");
    pose.m_GoalArray[0].m_HintWeightT = std::nanf("");
    pose.m_LookAtWeight = float4(std::nanf(""), std::nanf(""), std::nanf(""), std::nanf(""));
    HumanSolveIK(*figure.human, pose, *figure.local, *figure.global, *figure.scratch);
    EXPECT_TRUE(figure.LocalUnchanged());

    // Now the reverse: full weights with NaN in the goals and the look-at target.
    pose.m_GoalArray[0].m_X.t = float3(std::nanf(""), 0, 0);
    pose.m_GoalArray[0].m_X.q = float4(std::nanf(""), 0, 0, 1);
    pose.m_GoalArray[0].m_WeightT = 1.0f;
    pose.m_GoalArray[0].m_WeightR = 1.0f;
    pose.m_LookAtPosition = float3(std::nanf(""), 0, 0);
    pose.m_LookAtWeight = float4(1, 1, 1, 1);
    HumanSolveIK(*figure.human, pose, *figure.local, *figure.global, *figure.scratch);
    EXPECT_TRUE(figure.LocalUnchanged());

    // A goal at the limb's root: every rotation stays finite.
    pose.m_GoalArray[0].m_X.t = figure.global->m_X[2].t;
    // The goal is at distance 0 from the limb's root, so normalizing the direction to it would
    // divide by zero.
    pose.m_GoalArray[0].m_X.q = float4(0, 0, 0, 1);
    HumanSolveIK(*figure.human, pose, *figure.local, *figure.global, *figure.scratch);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_TRUE(std::isfinite(figure.local->m_X[i].q.x) && std::isfinite(figure.local->m_X[i].q.w)) << i;
}

TEST(HumanIK, FootHintLiesBelowTheKnee)
{
    IkFigure figure;
    // With the knee straight the lower leg hangs straight down, so the hint differs from the knee
    // in y only.
    figure.local->m_X[3].q = float4(0, 0, 0, 1);
    figure.Update();
    const float4 knee = figure.global->m_X[3].t;
    // Half of the lower leg's 0.5 is 0.25, so a knee at y = 0.5 gives a hint at y = 0.25.
    ExpectVector3Near(HumanComputeHintPosition(*figure.human, *figure.global, 0), knee.x, knee.y - 0.25f, knee.z);
}

TEST(HumanIK, SmallEndTwistStaysOnTheEndBone)
{
    IkFigure figure;
    // 0.03 degrees, about 0.0005 rad, is below the 0.05 passed to the call, so nothing may change.
    // The 3 and 5 passed there are human bones; the same joints are nodes 3 and 4.
    figure.local->m_X[4].q = RotationAbout(1, 0, 0, 0.03f / 57.29578f);
    const xform before = figure.local->m_X[4];
    const xform knee = figure.local->m_X[3];
    HumanMoveEndTwistToMid(*figure.human, *figure.local, *figure.scratch, 3, 5, 1, 0.05f);
    EXPECT_EQ(std::memcmp(&figure.local->m_X[4], &before, sizeof(xform)), 0);
    EXPECT_EQ(std::memcmp(&figure.local->m_X[3], &knee, sizeof(xform)), 0);

    figure.local->m_X[4].q = RotationAbout(1, 0, 0, 0.5f);
    figure.Update();
    // Saved because moving the twist from foot to knee must leave the foot's global rotation as it
    // was.
    const float4 footGlobal = figure.global->m_X[4].q;
    HumanMoveEndTwistToMid(*figure.human, *figure.local, *figure.scratch, 3, 5, 1, 0.05f);
    figure.Update();
    ExpectSameRotation(figure.global->m_X[4].q, footGlobal, 1e-4f);
    // A turn by a about x is (sin(a/2), 0, 0, cos(a/2)), so 2 * atan2(x, w) gives a back: 0.5
    // before the call, 0 after it.
    EXPECT_NEAR(2.0f * std::atan2(figure.local->m_X[4].q.x, figure.local->m_X[4].q.w), 0.0f, 1e-4f) << "the twist moved to the knee";
}

TEST(HumanIK, ClampWeightPullsTheTargetTowardTheGaze)
{
    IkFigure figure;
    const float4 eye = HumanEyePoint(*figure.human, *figure.global);
    // No eye bones are mapped in this figure, and the eye point is then exactly the head node.
    ExpectVector3Near(eye, figure.global->m_X[6].t.x, figure.global->m_X[6].t.y, figure.global->m_X[6].t.z, 0);
    const float4 gaze(0, -1, 0, 0);
    const float4 wide = float3(eye.x + 1.0f, eye.y, eye.z);                            // 90 degrees off the gaze
    const float4 near = float3(eye.x + std::sin(1.0f), eye.y - std::cos(1.0f), eye.z); // about 57 degrees off
    const auto off = [&](const float4& t) { return AngleBetween(float3(t.x - eye.x, t.y - eye.y, t.z - eye.z), gaze); };

    // At weight 1 both targets must swing toward the gaze. At 0.5 the one 57 degrees off stays
    // put, and at 0 even the one at 90 degrees does: a lower weight allows a wider angle.
    EXPECT_LT(off(HumanClampLookAtTarget(*figure.human, *figure.global, wide, 1.0f)), off(wide) - 0.1f);
    EXPECT_LT(off(HumanClampLookAtTarget(*figure.human, *figure.global, near, 1.0f)), off(near) - 0.05f);
    ExpectVector3Near(HumanClampLookAtTarget(*figure.human, *figure.global, near, 0.5f), near.x, near.y, near.z, 1e-4f);
    ExpectVector3Near(HumanClampLookAtTarget(*figure.human, *figure.global, wide, 0.0f), wide.x, wide.y, wide.z, 0);
}

namespace
{
// Root, hips, spine (7), chest (8), upper chest (9), neck (10), head (11).
struct LookAtFigure
{
    // Nodes 1 to 6 are the hips up to the head, at heights 1.0, 1.15, 1.30, 1.45, 1.60 and 1.75.
    CountingAllocator allocator;
    Human* human = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;

    LookAtFigure()
    {
        human = NewBlobRecord<Human>(allocator);
        Skeleton* skeleton = MakeNodeChain(allocator, {1, 2, 3, 4, 5, 6, 7});
        const int32_t bones[7] = {-1, 0, 7, 8, 9, 10, 11};
        SkeletonPose* defaults = CreateSkeletonPose(*skeleton, allocator);
        for (int32_t i = 1; i < 7; ++i)
        {
            defaults->m_X[i].t = float3(0, i == 1 ? 1.0f : 0.15f, 0);
            human->m_HumanBoneIndex[bones[i]] = i;
        }
        human->m_Skeleton.Set(skeleton);
        human->m_SkeletonPose.Set(defaults);
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        scratch = CreateSkeletonPose(*skeleton, allocator);
        CopySkeletonPose(*defaults, *local);
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    }
};
} // namespace

TEST(HumanIK, LookAtWeightsOfTheSpineAndNeck)
{
    const float3 target(1.0f, 1.8f, 1.0f);
    {
        LookAtFigure figure;
        // Taken before the solve changes the pose. The rest pose is enough to predict the spine
        // because no other bone turns before it.
        const float4 spine = figure.global->m_X[2].q;
        const float4 r =
            HumanLookAtRotation(figure.global->m_X[2].t, figure.global->m_X[6].t, figure.global->m_X[6].q, float3(0, 1, 0), target, 0.5f);
        HumanPose pose;
        pose.m_LookAtPosition = target;
        pose.m_LookAtWeight = float4(0, 1, 0, 0);
        HumanSolveIK(*figure.human, pose, *figure.local, *figure.global, *figure.scratch);
        SkeletonPoseComputeGlobal(*figure.human->m_Skeleton, *figure.local, *figure.global);
        ExpectSameRotation(figure.global->m_X[2].q, blobmath::Normalize(blobmath::QuatMul(r, spine)), 1e-5f); // the spine at half weight
    }
    {
        LookAtFigure figure;
        const float4 neck = figure.global->m_X[5].q;
        // The neck turns at half the head weight: 0.7 * 0.5 = 0.35. The body weight is 0, so the
        // bones below stay at rest and the rest pose again predicts the turn.
        const float4 r = HumanLookAtRotation(figure.global->m_X[5].t, HumanEyePoint(*figure.human, *figure.global), figure.global->m_X[6].q,
                                             float3(0, 1, 0), target, 0.35f);
        HumanPose pose;
        pose.m_LookAtPosition = target;
        pose.m_LookAtWeight = float4(0, 0, 0.7f, 0);
        HumanSolveIK(*figure.human, pose, *figure.local, *figure.global, *figure.scratch);
        SkeletonPoseComputeGlobal(*figure.human->m_Skeleton, *figure.local, *figure.global);
        ExpectSameRotation(figure.global->m_X[5].q, blobmath::Normalize(blobmath::QuatMul(r, neck)), 1e-5f); // the neck at 0.35
    }
}

namespace
{
// The look-at turns replayed one bone at a time with given weights on a copy
// of the figure: each bone turned on the parent side of its global rotation,
// its local rotation recomputed, then the globals from it down to the head.
struct LookAtReplay
{
    // Starts at rest and accumulates turns, so each set of weights needs a new replay.
    LookAtFigure figure;
    const Skeleton& Bones() const { return *figure.human->m_Skeleton; }
    void Turn(int32_t node, const float4& pivot, const float4& effector, const float3& target, float weight)
    {
        // The gaze comes from the head's current global rotation, so a stale head changes the
        // result. Only this node is updated here; refreshing the bones above it is left to the
        // caller.
        const float4 r = HumanLookAtRotation(pivot, effector, figure.global->m_X[6].q, float3(0, 1, 0), target, weight);
        figure.global->m_X[node].q = blobmath::Normalize(blobmath::QuatMul(r, figure.global->m_X[node].q));
        SkeletonPoseComputeLocalRotationOfNode(Bones(), *figure.global, *figure.local, node, node);
    }
    // Spine, chest and upper chest, each aimed by the head.
    void Body(const float3& target, const float weights[3])
    {
        for (int32_t node = 2; node <= 4; ++node)
        {
            // Aims with the head position the previous turn left, which is why the globals are
            // refreshed after each bone.
            Turn(node, figure.global->m_X[node].t, figure.global->m_X[6].t, target, weights[node - 2]);
            SkeletonPoseComputeGlobalOfNode(Bones(), *figure.local, *figure.global, 6, node);
        }
    }
    // The neck, then three head turns, each from the head's own transform (the
    // first from the one before the neck turned).
    void Head(const float3& target, float neckWeight, float headWeight)
    {
        SkeletonPoseComputeGlobalOfNode(Bones(), *figure.local, *figure.global, 6, 2);
        // No refresh follows: the head keeps its old global transform, and the first head turn
        // computes its local rotation against the turned neck.
        Turn(5, figure.global->m_X[5].t, figure.global->m_X[6].t, target, neckWeight);
        for (int iteration = 0; iteration < 3; ++iteration)
        {
            Turn(6, figure.global->m_X[6].t, figure.global->m_X[6].t, target, headWeight);
            SkeletonPoseComputeGlobalOfNode(Bones(), *figure.local, *figure.global, 6, 6);
        }
    }
    const SkeletonPose& Final()
    {
        // Rebuilds the globals from the locals, as the tests do with the solver's result. The
        // returned reference is valid only while this object lives.
        SkeletonPoseComputeGlobal(Bones(), *figure.local, *figure.global);
        return *figure.global;
    }
};

// The angle in radians between two rotations.
float RotationGap(const float4& a, const float4& b)
{
    // q and -q are the same rotation, so the sign of the dot product is dropped. Both inputs must
    // be unit quaternions.
    return 2.0f * std::acos(std::fmin(1.0f, std::fabs(blobmath::Dot(a, b))));
}
} // namespace

TEST(HumanIK, LookAtTurnsTheChestByHalfTheUpperChestByAllAndTheHeadByTheSquaredWeight)
{
    const float3 target(1.0f, 1.8f, 1.0f);
    // Body weight 1 with a chest and an upper chest: spine 0.5, chest 0.5,
    // upper chest 1, each from the state its predecessors left.
    {
        LookAtFigure figure;
        HumanPose pose;
        pose.m_LookAtPosition = target;
        pose.m_LookAtWeight = float4(0, 1, 0, 0);
        HumanSolveIK(*figure.human, pose, *figure.local, *figure.global, *figure.scratch);
        SkeletonPoseComputeGlobal(*figure.human->m_Skeleton, *figure.local, *figure.global);

        const float expected[3] = {0.5f, 0.5f, 1.0f};
        LookAtReplay replay;
        replay.Body(target, expected);
        const SkeletonPose& reference = replay.Final();
        // Neck and head have no weight of their own here and must simply follow the upper chest.
        for (int32_t node = 2; node <= 6; ++node)
            ExpectSameRotation(figure.global->m_X[node].q, reference.m_X[node].q, 1e-5f);

        // The weights are what tells them apart: a chest at 1, or an upper
        // chest at 0.5, gives another pose.
        const float others[2][3] = {{0.5f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}};
        for (const float* other : others)
        {
            // Node 4 is the last body bone to turn, so a wrong weight on the chest or the upper
            // chest shows in it.
            LookAtReplay wrong;
            wrong.Body(target, other);
            EXPECT_GT(RotationGap(figure.global->m_X[4].q, wrong.Final().m_X[4].q), 0.01f) << other[1] << " " << other[2];
        }
    }
    // Head weight 0.7: the neck at 0.35, then three head turns at 0.49.
    {
        LookAtFigure figure;
        HumanPose pose;
        pose.m_LookAtPosition = target;
        pose.m_LookAtWeight = float4(0, 0, 0.7f, 0);
        HumanSolveIK(*figure.human, pose, *figure.local, *figure.global, *figure.scratch);
        SkeletonPoseComputeGlobal(*figure.human->m_Skeleton, *figure.local, *figure.global);

        LookAtReplay replay;
        // 0.7 * 0.5 = 0.35 for the neck, 0.7 * 0.7 = 0.49 for each head turn.
        replay.Head(target, 0.35f, 0.49f);
        const SkeletonPose& reference = replay.Final();
        ExpectSameRotation(figure.global->m_X[5].q, reference.m_X[5].q, 1e-5f);
        ExpectSameRotation(figure.global->m_X[6].q, reference.m_X[6].q, 1e-5f);
        // The neck keeps its right weight, so the gap comes from the head alone: 0.7 is the weight
        // unsquared, 0.35 the neck's.
        for (const float other : {0.7f, 0.35f})
        {
            LookAtReplay wrong;
            wrong.Head(target, 0.35f, other);
            EXPECT_GT(RotationGap(figure.global->m_X[6].q, wrong.Final().m_X[6].q), 0.01f) << other;
        }
    }
}
