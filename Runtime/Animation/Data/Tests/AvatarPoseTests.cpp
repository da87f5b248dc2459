/*
 * Checks how poses move between value arrays and skeletons and how the root of an avatar moves.
 * The first tests fill a pose from bound values, write it back, follow a chain through a node map
 * and re-express the root motion bone. The later ones run ApplyFeetPivot and AdvanceAvatarRoot,
 * which share state through the memory, workspace and motion records gathered in PivotCase.
 * PoseValues and PivotAvatars supply inputs whose slots and scales differ, so that a wrong index
 * or a missing factor changes the result.
 */
#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/AvatarEvaluation.h"
#include "Runtime/Animation/Data/AvatarPose.h"
#include "Runtime/Animation/Data/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;
using namespace gestalo::avatartest;

namespace
{
// A value array over caller-owned storage: four positions, rotations and
// scales.
struct PoseValues
{
    // The array below points into these members, so tests can set and read slots directly, and the
    // array is usable only while this object lives.
    float3 positions[4];
    float4 rotations[4];
    float3 scales[4];
    ValueArray array;

    PoseValues()
    {
        for (int i = 0; i < 4; ++i)
        {
            // Each slot is recognisable by its number: position x is slot + 1, the rotation about
            // y is 0.1 times that, and scale z is slot + 1. Slot 2, for instance, holds (3, 0, 0),
            // 0.3 radians and (1, 1, 3).
            positions[i] = float3(static_cast<float>(i) + 1.0f, 0.0f, 0.0f);
            rotations[i] = RotationAbout(0, 1, 0, 0.1f * static_cast<float>(i + 1));
            scales[i] = float3(1.0f, 1.0f, 1.0f + static_cast<float>(i));
        }
        array.m_PositionCount = array.m_QuaternionCount = array.m_ScaleCount = 4;
        array.m_PositionValues.Set(positions);
        array.m_QuaternionValues.Set(rotations);
        array.m_ScaleValues.Set(scales);
    }
};

struct PivotAvatars
{
    // Two avatars over the same skeleton, one with a human and one without. The human's scale of 2
    // makes a scaled delta differ from an unscaled one.
    CountingAllocator parts;
    AvatarConstant* constant = nullptr;
    AvatarConstant* generic = nullptr;

    PivotAvatars()
    {
        Skeleton* avatar = MakeNodeChain(parts, {10, 11, 12});
        Human* human = NewBlobRecord<Human>(parts);
        human->m_Skeleton.Set(MakeNodeChain(parts, {11, 12}));
        human->m_Scale = 2.0f;
        constant = CreateAvatarConstant(avatar, CreateSkeletonPose(*avatar, parts), CreateSkeletonPose(*avatar, parts), human, nullptr, -1,
                                        xform(), parts);
        generic = CreateAvatarConstant(avatar, CreateSkeletonPose(*avatar, parts), CreateSkeletonPose(*avatar, parts), nullptr, nullptr, -1,
                                       xform(), parts);
    }
};

struct PivotCase
{
    // The records of one evaluation, set up so that a pivot correction applies in full unless a
    // test changes something.
    AvatarEvalInput input;
    AvatarEvalMemory memory;
    AvatarEvalWorkspace workspace;
    MotionOutput motion;
    AvatarEvalOutput output;

    PivotCase()
    {
        // The output refers to the motion member beside it, so what a test writes to motion is
        // what the calls read and change.
        output.m_Motion = &motion;
        // The first evaluation skips the correction, so it is switched off here and tests that
        // want it turn it on again.
        memory.m_FirstEval = false;
        motion.horizontalWeight = 1.0f;
    }
};
} // namespace

// Three sources compete for each node: a bound value, the reference pose, and the human, whose
// nodes must not be touched. The reverse map marks the latter with an entry of 0 or more, here
// nodes 0 and 2.
TEST(AvatarPose, PoseFromValuesTakesBoundPartsAndLeavesHumanNodesAlone)
{
    CountingAllocator allocator;
    Skeleton* skeleton = MakeNodeChain(allocator, {1, 2, 3, 4});
    SkeletonPose* reference = CreateSkeletonPose(*skeleton, allocator);
    for (uint32_t i = 0; i < 4; ++i)
        reference->m_X[i].t = float3(0.0f, 10.0f * static_cast<float>(i), 0.0f);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    // A value found in neither the reference nor the array, so an untouched node can be told from
    // a filled one.
    for (uint32_t i = 0; i < 4; ++i)
        pose->m_X[i].t = float3(-7.0f, -7.0f, -7.0f);
    const xform before = pose->m_X[2];

    PoseValues values;
    TransformBinding bindings[4];
    // The slots are position, rotation and scale, with -1 for unbound. Node 1 takes position slot
    // 0 and rotation slot 1, two different slots, so mixing them up would be noticed.
    bindings[1] = {0, 1, -1};
    bindings[2] = {2, 2, 2};
    // Slot 9 lies past the four scales, so node 3 has to fall back to the reference scale instead
    // of reading beyond the array.
    bindings[3] = {-1, 3, 9};
    const int32_t reverse[4] = {0, -1, 1, -1};
    SkeletonPoseFromValues(*skeleton, *reference, values.array, bindings, *pose, reverse, 1);

    ExpectVector3Near(pose->m_X[0].t, -7, -7, -7, 0);
    ExpectVector3Near(pose->m_X[1].t, 1, 0, 0, 0);
    EXPECT_EQ(pose->m_X[1].q.y, values.rotations[1].y);
    ExpectVector3Near(pose->m_X[1].s, 1, 1, 1, 0); // an unbound scale comes from the reference
    EXPECT_EQ(std::memcmp(&pose->m_X[2], &before, sizeof(xform)), 0) << "a node driven by the human stays exactly as it was";
    ExpectVector3Near(pose->m_X[3].t, 0, 30, 0, 0);
    ExpectVector3Near(pose->m_X[3].s, 1, 1, 1, 0); // a slot outside the array counts as unbound

    // A fresh array, so the slots no binding names still hold their starting values. Node 1 writes
    // its position to slot 0, while slot 1 keeps (2, 0, 0).
    PoseValues written;
    pose->m_X[1].t = float3(5, 6, 7);
    SkeletonPoseToValues(4, *pose, bindings, written.array);
    ExpectVector3Near(written.positions[0], 5, 6, 7, 0);
    ExpectVector3Near(written.positions[1], 2, 0, 0, 0); // unbound parts are not written
    ExpectVector3Near(written.scales[1], 1, 1, 2, 0);
}

// A chain is walked from a start node up through its parents and ends before the stop node.
// Bindings and the reference pose are indexed by avatar node, so each chain node has to go through
// the map first.
TEST(AvatarPose, ChainsUseTheAvatarNodesOfTheRootMotionSkeleton)
{
    CountingAllocator allocator;
    Skeleton* chain = MakeNodeChain(allocator, {1, 2, 3});
    SkeletonPose* reference = CreateSkeletonPose(*chain, allocator);
    reference->m_X[2].t = float3(0, 0, 42);
    SkeletonPose* pose = CreateSkeletonPose(*chain, allocator);
    PoseValues values;
    TransformBinding bindings[3];
    bindings[0] = {0, -1, -1};
    bindings[1] = {1, -1, -1};
    // Nodes 1 and 2 are swapped. Chain node 2 becomes avatar node 1, bound to position slot 1,
    // which holds (2, 0, 0). Chain node 1 becomes avatar node 2, which has no binding and takes
    // (0, 0, 42) from the reference.
    const int32_t map[3] = {0, 2, 1};

    SkeletonChainFromValues(*chain, *reference, values.array, bindings, map, *pose, 2, 0);
    ExpectVector3Near(pose->m_X[0].t, 0, 0, 0, 0);  // the stop node is not filled
    ExpectVector3Near(pose->m_X[1].t, 0, 0, 42, 0); // node 1 stands for avatar node 2, which is unbound
    ExpectVector3Near(pose->m_X[2].t, 2, 0, 0, 0);  // node 2 stands for avatar node 1

    pose->m_X[2].t = float3(8, 8, 8);
    // Writing back follows the same map: chain node 2 lands in slot 1, chain node 1 has no slot,
    // and slot 0 stays as it was because its node is the stop node.
    SkeletonChainToValues(*chain, *pose, bindings, map, values.array, 2, 0);
    ExpectVector3Near(values.positions[1], 8, 8, 8, 0);
    ExpectVector3Near(values.positions[0], 1, 0, 0, 0);
    SkeletonChainToValues(*chain, *pose, bindings, map, values.array, -1, 0);
    SkeletonChainToValues(*chain, *pose, bindings, map, values.array, 0, 0);
    ExpectVector3Near(values.positions[0], 1, 0, 0, 0); // node -1 or the stop node does nothing
}

// The ancestors of the root motion bone are put back to their default pose, and the bone's local
// transform is rewritten so that its global transform does not change.
TEST(AvatarPose, RootMotionBoneKeepsItsGlobalTransformUnderItsDefaultParent)
{
    CountingAllocator allocator;
    Skeleton* avatar = MakeNodeChain(allocator, {1, 2, 3});
    SkeletonPose* defaults = CreateSkeletonPose(*avatar, allocator);
    // The default parent is both moved and turned, so a new local transform that accounted for
    // just one of the two would miss the global.
    defaults->m_X[1].t = float3(0, 5, 0);
    defaults->m_X[1].q = RotationAbout(0, 0, 1, 0.7f);
    AvatarConstant* constant =
        CreateAvatarConstant(avatar, CreateSkeletonPose(*avatar, allocator), defaults, nullptr, avatar, 2, xform(), allocator);
    ASSERT_EQ(constant->m_RootMotionSkeletonIndexCount, 3u);

    PoseValues values;
    TransformBinding bindings[3];
    bindings[1] = {0, 0, -1};
    bindings[2] = {1, 1, -1};
    // The expected global is worked out before the call, because the call overwrites the very
    // slots it is built from.
    xform mid, bone;
    mid.t = values.positions[0];
    mid.q = values.rotations[0];
    bone.t = values.positions[1];
    bone.q = values.rotations[1];
    const xform global = XformMul(mid, bone);

    SkeletonPose* local = CreateSkeletonPose(*avatar, allocator);
    SkeletonPose* globals = CreateSkeletonPose(*avatar, allocator);
    ReexpressRootMotionBone(*constant, bindings, xform(), values.array, *local, *globals);

    ExpectVector3Near(values.positions[0], 0, 5, 0); // the ancestor takes its default pose
    xform written;
    written.t = values.positions[1];
    written.q = values.rotations[1];
    // The top node is the identity, so default parent times new local is already the global
    // transform and must equal the one computed above.
    ExpectXformNear(XformMul(defaults->m_X[1], written), global);
    ExpectXformNear(local->m_X[0], xform());
}

// The stored pivot of (9, 9, 9) belongs to no earlier evaluation, so it must not pull on the delta
// and is simply replaced. At the default weight of 0.5 the new pivot is the midpoint of the feet,
// (0, 0, 1). The body starts from x = 1 and adds 0.5 times the scale 2, which gives 2.
TEST(AvatarPose, FeetPivotOnTheFirstEvaluationSetsPivotAndBodyOnly)
{
    PivotAvatars avatar;
    PivotCase c;
    c.memory.m_FirstEval = true;
    c.memory.m_Pivot = float4(9, 9, 9, 0);
    c.memory.m_AvatarX.t = float3(1, 0, 0);
    c.motion.deltaPosition = float3(0.5f, 0, 0);
    c.motion.leftFootX.t = float3(-1, 0, 0);
    c.motion.rightFootX.t = float3(1, 0, 2);
    ApplyFeetPivot(*avatar.constant, c.input, c.memory, c.workspace, c.output);
    ExpectVector3Near(c.motion.deltaPosition, 0.5f, 0, 0, 0);
    ExpectVector3Near(c.memory.m_Pivot, 0, 0, 1);
    ExpectVector3Near(c.workspace.m_BodyX.t, 2, 0, 0); // the body moves by the delta scaled by the human's scale
}

// The weight is the left length divided by the sum of both, so 3 and 1 give 0.75, and two resting
// feet give 0.5. It counts towards the right foot: with that foot at x = 4 and the left at 0, the
// pivot is 4 times the weight, so it leans to the foot that moves less.
TEST(AvatarPose, PivotWeightFollowsTheFeetDeltaLengths)
{
    struct Case
    {
        float left, right, expected;
    };
    const Case cases[] = {{3.0f, 1.0f, 0.75f}, {2.0f, 2.0f, 0.5f}, {0.0f, 0.0f, 0.5f}, {0.0f, 4.0f, 0.0f}};
    PivotAvatars avatar;
    for (const Case& k : cases)
    {
        PivotCase c;
        c.memory.m_FirstEval = true;
        c.motion.deltaTime = 0.1f;
        // The two deltas lie on different axes, so the result depends on their lengths and not on
        // any single component.
        c.motion.leftFootDeltaX.t = float3(0, 0, k.left);
        c.motion.rightFootDeltaX.t = float3(k.right, 0, 0);
        c.motion.rightFootX.t = float3(4, 0, 0);
        ApplyFeetPivot(*avatar.constant, c.input, c.memory, c.workspace, c.output);
        EXPECT_NEAR(c.memory.m_PivotWeight, k.expected, 1e-6f) << k.left << " " << k.right;
        ExpectVector3Near(c.memory.m_Pivot, 4 * k.expected, 0, 0);
    }
    // No deltaTime is set here, unlike in the cases above. The left foot's movement alone would
    // give a weight of 1, yet the earlier 0.3 must survive.
    PivotCase kept;
    kept.memory.m_PivotWeight = 0.3f;
    kept.motion.leftFootDeltaX.t = float3(3, 0, 0);
    ApplyFeetPivot(*avatar.constant, kept.input, kept.memory, kept.workspace, kept.output);
    EXPECT_EQ(kept.memory.m_PivotWeight, 0.3f) << "a leading value of 0 keeps the weight";
}

// The order of the two steps is what counts. Dropping the height first turns (1, 5, 2) into (1, 0,
// 2), which the rotation takes to (0, 1, 2). Rotating first and then dropping the height would
// give (-5, 0, 2).
TEST(AvatarPose, PivotCorrectionIsHorizontalBeforeItIsRotated)
{
    PivotAvatars avatar;
    PivotCase c;
    c.memory.m_Pivot = float4(1, 5, 2, 0);
    c.motion.deltaRotation = RotationAbout(0, 0, 1, 1.5707963f);
    // A factor of 0.5 and a weight of 2 multiply to 1, so the correction keeps its length, and
    // leaving out either one would show.
    c.input.m_PivotFactor = 0.5f;
    c.motion.horizontalWeight = 2.0f;
    ApplyFeetPivot(*avatar.constant, c.input, c.memory, c.workspace, c.output);
    // c' = (1, 0, 2) turned a quarter about z.
    ExpectVector3Near(c.motion.deltaPosition, 0, 1, 2);
}

// Without a human there are no feet to pivot on, so ApplyFeetPivot must return with delta, pivot,
// weight and body unchanged. The inputs are chosen so that a run would alter them: the moving left
// foot, for one, would raise the weight to 1.
TEST(AvatarPose, GenericAvatarIsLeftAloneAndAdvancesUnscaled)
{
    PivotAvatars avatar;
    PivotCase c;
    c.memory.m_Pivot = float4(1, 5, 2, 0);
    c.motion.deltaTime = 1.0f;
    c.motion.deltaPosition = float3(1, 0, 0);
    c.motion.leftFootDeltaX.t = float3(3, 0, 0);
    c.workspace.m_BodyX.t = float3(7, 7, 7);
    ApplyFeetPivot(*avatar.generic, c.input, c.memory, c.workspace, c.output);
    ExpectVector3Near(c.motion.deltaPosition, 1, 0, 0, 0);
    ExpectVector3Near(c.memory.m_Pivot, 1, 5, 2, 0);
    EXPECT_EQ(c.memory.m_PivotWeight, 0.5f);
    ExpectVector3Near(c.workspace.m_BodyX.t, 7, 7, 7, 0);

    AdvanceAvatarRoot(*avatar.generic, c.input, c.output, c.memory, c.workspace);
    ExpectVector3Near(c.memory.m_AvatarX.t, 1, 0, 0);
    // The second call continues from the root the first one left at x = 1. The same delta now
    // counts double, so the root ends at 1 + 2 = 3.
    AdvanceAvatarRoot(*avatar.constant, c.input, c.output, c.memory, c.workspace);
    ExpectVector3Near(c.memory.m_AvatarX.t, 3, 0, 0); // a human avatar's delta is scaled by the human's scale
}
