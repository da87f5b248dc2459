/*
 * Checks the creation, copying and walking of skeletons and poses. PoseTree supplies a small
 * branching skeleton with a different local transform on every node; the tests turn locals into
 * globals and back, for the whole tree or along one chain from a node up to a chosen top, and
 * compare the routes with each other. Others cover matrix poses, tiny and negative scales, poses
 * of unequal length and lookups by id. The creators' default values matter throughout, because
 * untouched nodes are recognised by them.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/ControllerConstant.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
constexpr float kPoseTolerance = 1e-5f;

// Compares component by component, so a quaternion and its negation count as different although
// they rotate alike.
void ExpectPoseVectorNear(const float4& actual, const float4& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kPoseTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kPoseTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kPoseTolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, kPoseTolerance) << what;
}

// Translation and scale have three components; both sides are padded with the same 0 to share the
// four-component check.
void ExpectPoseXformNear(const xform& actual, const xform& expected, const char* what)
{
    ExpectPoseVectorNear(float4(actual.t.x, actual.t.y, actual.t.z, 0.0f), float4(expected.t.x, expected.t.y, expected.t.z, 0.0f), what);
    ExpectPoseVectorNear(actual.q, expected.q, what);
    ExpectPoseVectorNear(float4(actual.s.x, actual.s.y, actual.s.z, 0.0f), float4(expected.s.x, expected.s.y, expected.s.z, 0.0f), what);
}

// The axis has to be of unit length, or the quaternion is not. PoseTree passes (0, 0.6, 0.8),
// where 0.36 + 0.64 = 1.
float4 PoseAxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

// The w of the translation and of the scale is dropped.
xform MakePoseXform(float4 t, float4 q, float4 s)
{
    xform x;
    x.t = float3(t.x, t.y, t.z);
    x.q = q;
    x.s = float3(s.x, s.y, s.z);
    return x;
}

// A five-node tree: 0 root, 1 and 3 under 0, 2 under 1, 4 under 3.
struct PoseTree
{
    CountingAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;

    // The scale is the same on all three axes and all nodes, so a parent's rotation and scale can
    // be swapped without shear and the product of two transforms is again a transform.
    explicit PoseTree(float uniformScale = 1.0f)
    {
        skeleton = CreateSkeleton(5, 0, allocator);
        // Every parent has a lower index than its children, so one pass in index order finds each
        // parent's global ready.
        const int32_t parents[5] = {-1, 0, 1, 0, 3};
        for (uint32_t i = 0; i < 5; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = 10u * i;
        }
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        for (uint32_t i = 0; i < 5; ++i)
        {
            // Makes every node different, so that a mixed-up index shows: node 0 gets translation
            // (1, -0.5, 0.25) and angle 0.3, node 4 gets (5, -2.5, 0.25) and angle 1.5.
            const float f = static_cast<float>(i + 1);
            local->m_X[i] = MakePoseXform(float4(f, -0.5f * f, 0.25f, 0.0f), PoseAxisAngle(0.0f, 0.6f, 0.8f, 0.3f * f),
                                          float4(uniformScale, uniformScale, uniformScale, 0.0f));
        }
    }
};
} // namespace

TEST(SkeletonPoseOps, CreatorsGiveDefaultsAndLeaveEmptyArraysNull)
{
    CountingAllocator allocator;
    Skeleton* skeleton = CreateSkeleton(3, 2, allocator);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->m_Count, 3u);
    ASSERT_EQ(skeleton->m_AxesCount, 2u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // -1 stands for no parent, so a new skeleton consists of roots until the parents are
        // filled in.
        EXPECT_EQ(skeleton->m_Node[i].m_ParentId, -1);
        EXPECT_EQ(skeleton->m_Node[i].m_AxesId, -1);
        EXPECT_EQ(skeleton->m_ID[i], 0u);
    }
    const Axes& axes = skeleton->m_AxesArray[1];
    EXPECT_EQ(axes.m_PreQ.w, 1.0f);
    EXPECT_EQ(axes.m_PostQ.w, 1.0f);
    EXPECT_EQ(axes.m_Sgn.y, 1.0f);
    // The default minimum lies above the default maximum, so code reading limits cannot take min
    // <= max for granted.
    EXPECT_EQ(axes.m_Limit.m_Min.x, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Max.x, -1.0f);
    EXPECT_EQ(axes.m_Length, 1.0f);
    EXPECT_EQ(axes.m_Type, 3u);

    Skeleton* bare = CreateSkeleton(2, 0, allocator);
    // A count of zero leaves the array pointer null, so code has to go by the count before it
    // touches the array.
    EXPECT_TRUE(bare->m_AxesArray.IsNull());
    Skeleton* empty = CreateSkeleton(0, 0, allocator);
    EXPECT_TRUE(empty->m_Node.IsNull() && empty->m_ID.IsNull());
    SkeletonPose* emptyPose = CreateSkeletonPose(*empty, allocator);
    EXPECT_EQ(emptyPose->m_Count, 0u);
    EXPECT_TRUE(emptyPose->m_X.IsNull());

    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    ASSERT_EQ(pose->m_Count, 3u);
    ExpectPoseVectorNear(pose->m_X[2].q, float4(0.0f, 0.0f, 0.0f, 1.0f), "identity rotation");
    ExpectPoseVectorNear(pose->m_X[2].s, float4(1.0f, 1.0f, 1.0f, 1.0f), "unit scale");
    ExpectPoseVectorNear(pose->m_X[2].t, float4(0.0f, 0.0f, 0.0f, 0.0f), "zero translation");
    SkeletonMatrixPose* matrices = CreateSkeletonMatrixPose(*skeleton, allocator);
    ASSERT_EQ(matrices->m_Count, 3u);
    ExpectPoseVectorNear(matrices->m_X[1].m_Col[1], float4(0.0f, 1.0f, 0.0f, 0.0f), "identity column");
    // The translation column carries 0 in w, not the 1 of a full four-by-four matrix.
    ExpectPoseVectorNear(matrices->m_X[1].m_Col[3], float4(0.0f, 0.0f, 0.0f, 0.0f), "zero translation");

    skeleton->m_Node[2].m_ParentId = 1;
    skeleton->m_ID[2] = 77;
    skeleton->m_AxesArray[1].m_Type = 9;
    // The copy fills an existing skeleton, created here with the same node and axes counts as the
    // source.
    Skeleton* copy = CreateSkeleton(3, 2, allocator);
    CopySkeleton(*skeleton, *copy);
    EXPECT_EQ(copy->m_Node[2].m_ParentId, 1);
    EXPECT_EQ(copy->m_ID[2], 77u);
    EXPECT_EQ(copy->m_AxesArray[1].m_Type, 9u);
}

TEST(SkeletonPoseOps, SkeletonMasksCopyTheirElements)
{
    CountingAllocator allocator;
    const SkeletonMaskElement elements[2] = {{11, 0.5f}, {12, 1.0f}};
    SkeletonMask* mask = CreateSkeletonMask(2, elements, allocator);
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->m_Count, 2u);
    // The mask owns a copy of the elements, so the caller's array may go away afterwards.
    EXPECT_NE(mask->m_Data.Get(), elements);
    EXPECT_EQ(mask->m_Data[1].m_PathHash, 12u);
    EXPECT_EQ(mask->m_Data[0].m_Weight, 0.5f);
    // With a count of zero, a null element pointer is accepted and the result is an empty mask,
    // not null.
    SkeletonMask* empty = CreateSkeletonMask(0, nullptr, allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_Count, 0u);
    EXPECT_TRUE(empty->m_Data.IsNull());
}

TEST(SkeletonPoseOps, PoseCopiesStopAtTheShorterPoseAndFollowTheMap)
{
    CountingAllocator allocator;
    Skeleton* ten = CreateSkeleton(10, 0, allocator);
    Skeleton* seven = CreateSkeleton(7, 0, allocator);
    SkeletonPose* large = CreateSkeletonPose(*ten, allocator);
    SkeletonPose* small = CreateSkeletonPose(*seven, allocator);
    for (uint32_t i = 0; i < 10; ++i)
        large->m_X[i].t = float3(static_cast<float>(i + 1), 0.0f, 0.0f);
    // Ten nodes into seven: the copy ends after the seventh and does not write past the smaller
    // pose.
    CopySkeletonPose(*large, *small);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(small->m_X[i].t.x, static_cast<float>(i + 1));

    SkeletonPose* back = CreateSkeletonPose(*ten, allocator);
    CopySkeletonPose(*small, *back);
    EXPECT_EQ(back->m_X[6].t.x, 7.0f);
    EXPECT_EQ(back->m_X[7].t.x, 0.0f) << "nodes past the shorter source keep their transforms";

    SkeletonPose* mapped = CreateSkeletonPose(*seven, allocator);
    // Entry i names the destination node for source node i: source 0 (x = 1) goes to node 6 and
    // source 2 (x = 3) to node 0. The -1 is skipped, and so is 7, which lies past the last of the
    // seven nodes.
    const int32_t map[4] = {6, -1, 0, 7};
    CopySkeletonPoseMapped(*large, *mapped, 4, map);
    EXPECT_EQ(mapped->m_X[6].t.x, 1.0f);
    EXPECT_EQ(mapped->m_X[0].t.x, 3.0f);
    EXPECT_EQ(mapped->m_X[1].t.x, 0.0f);
}

TEST(SkeletonPoseOps, GlobalAndLocalWalksAgree)
{
    PoseTree tree;
    SkeletonPoseComputeGlobal(*tree.skeleton, *tree.local, *tree.global);
    ExpectPoseXformNear(tree.global->m_X[0], tree.local->m_X[0], "the root copies its local");
    // The parent stands on the left of each product; the other order would give a different
    // transform.
    ExpectPoseXformNear(tree.global->m_X[2], XformMul(XformMul(tree.local->m_X[0], tree.local->m_X[1]), tree.local->m_X[2]), "chain 0-1-2");

    SkeletonPose* byNode = CreateSkeletonPose(*tree.skeleton, tree.allocator);
    // Walks the chain 4-3-0 only, from the top node given last down to the node asked for.
    SkeletonPoseComputeGlobalOfNode(*tree.skeleton, *tree.local, *byNode, 4, 0);
    ExpectPoseXformNear(byNode->m_X[4], tree.global->m_X[4], "global of node 4 from the root");
    // A new pose is all identity, so an identity here proves that node 2 was not written.
    ExpectPoseXformNear(byNode->m_X[2], xform(), "nodes off the chain are left alone");

    // From top 3: the global of 3's parent must be in place already.
    SkeletonPose* fromTop = CreateSkeletonPose(*tree.skeleton, tree.allocator);
    // The new pose holds identity here, so without this copy node 3 would come out as if it had no
    // parent.
    fromTop->m_X[0] = tree.global->m_X[0];
    SkeletonPoseComputeGlobalOfNode(*tree.skeleton, *tree.local, *fromTop, 4, 3);
    ExpectPoseXformNear(fromTop->m_X[4], tree.global->m_X[4], "global of node 4 from node 3");

    SkeletonPose* locals = CreateSkeletonPose(*tree.skeleton, tree.allocator);
    // The top node is included: nodes 2 and 1 are written, and node 1 reads the global of its
    // parent 0.
    SkeletonPoseComputeLocalOfNode(*tree.skeleton, *tree.global, *locals, 2, 1);
    ExpectPoseXformNear(locals->m_X[2], tree.local->m_X[2], "local of 2");
    ExpectPoseXformNear(locals->m_X[1], tree.local->m_X[1], "local of 1");
    ExpectPoseXformNear(locals->m_X[0], xform(), "the walk stops after top");
    // No node has index -1, so this walk runs through 4, 3 and 0 and ends past the root.
    SkeletonPoseComputeLocalOfNode(*tree.skeleton, *tree.global, *locals, 4, -1);
    ExpectPoseXformNear(locals->m_X[0], tree.global->m_X[0], "a root copies its global");

    SkeletonPose* rotations = CreateSkeletonPose(*tree.skeleton, tree.allocator);
    SkeletonPoseComputeGlobalRotationOfNode(*tree.skeleton, *tree.local, *rotations, 2, 0);
    ExpectPoseVectorNear(rotations->m_X[2].q, tree.global->m_X[2].q, "global rotation of 2");
    // The rotation walks write q alone; translations keep what the pose held before.
    ExpectPoseVectorNear(rotations->m_X[2].t, float4(0.0f, 0.0f, 0.0f, 0.0f), "translations untouched");
    SkeletonPose* localRotations = CreateSkeletonPose(*tree.skeleton, tree.allocator);
    SkeletonPoseComputeLocalRotationOfNode(*tree.skeleton, *tree.global, *localRotations, 2, 0);
    ExpectPoseVectorNear(localRotations->m_X[2].q, tree.local->m_X[2].q, "local rotation of 2");
    ExpectPoseVectorNear(localRotations->m_X[0].q, tree.global->m_X[0].q, "the root's local rotation");
    // Returns a single rotation and needs no pose to write to. All scales are 1 here, so its
    // mirroring step, tested further down, changes nothing.
    ExpectPoseVectorNear(SkeletonComputeGlobalRotation(*tree.skeleton, *tree.local, 4), tree.global->m_X[4].q,
                         "positive scales mirror nothing");
}

TEST(SkeletonPoseOps, MatrixPosesFollowTheTransforms)
{
    // Scale 2 on every node multiplies down the chain: node 2 ends at 2 * 2 * 2 = 8, so a scale
    // lost on the way would show.
    PoseTree tree(2.0f);
    SkeletonPoseComputeGlobal(*tree.skeleton, *tree.local, *tree.global);
    SkeletonMatrixPose* localMatrices = CreateSkeletonMatrixPose(*tree.skeleton, tree.allocator);
    SkeletonMatrixPose* globalMatrices = CreateSkeletonMatrixPose(*tree.skeleton, tree.allocator);
    SkeletonMatrixPose* expected = CreateSkeletonMatrixPose(*tree.skeleton, tree.allocator);
    // Two routes to the same matrices: convert the locals and multiply the matrices, or multiply
    // the transforms and convert the globals.
    SkeletonPoseToMatrixPose(*tree.local, *localMatrices);
    SkeletonMatrixPoseComputeGlobal(*tree.skeleton, *localMatrices, *globalMatrices);
    SkeletonPoseToMatrixPose(*tree.global, *expected);
    for (uint32_t i = 0; i < 5; ++i)
        for (int c = 0; c < 4; ++c)
            ExpectPoseVectorNear(globalMatrices->m_X[i].m_Col[c], expected->m_X[i].m_Col[c], "matrix product equals the transform product");
    // Node 0's own scale of 2 does not touch its translation.
    ExpectPoseVectorNear(localMatrices->m_X[0].m_Col[3], float4(1.0f, -0.5f, 0.25f, 0.0f), "translation column");
}

TEST(SkeletonPoseOps, TinyParentScaleGivesZeroNotInfinity)
{
    // Dividing by this x scale would turn the distance 3 - 1 = 2 into 2e10 and the scale 4 into
    // 4e10; both have to become 0. The y and z axes divide by 1 as usual.
    const xform parent = MakePoseXform(float4(1.0f, 0.0f, 0.0f, 0.0f), float4(0.0f, 0.0f, 0.0f, 1.0f), float4(1e-10f, 1.0f, 1.0f, 0.0f));
    const xform child = MakePoseXform(float4(3.0f, 2.0f, 1.0f, 0.0f), float4(0.0f, 0.0f, 0.0f, 1.0f), float4(4.0f, 5.0f, 6.0f, 0.0f));
    CountingAllocator allocator;
    Skeleton* skeleton = CreateSkeleton(2, 0, allocator);
    skeleton->m_Node[1].m_ParentId = 0;
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    global->m_X[0] = parent;
    global->m_X[1] = child;
    // Node and top are both 1, so one local is computed, from the globals of nodes 0 and 1.
    SkeletonPoseComputeLocalOfNode(*skeleton, *global, *local, 1, 1);
    EXPECT_EQ(local->m_X[1].t.x, 0.0f);
    EXPECT_EQ(local->m_X[1].s.x, 0.0f);
    EXPECT_FLOAT_EQ(local->m_X[1].t.y, 2.0f);
    EXPECT_FLOAT_EQ(local->m_X[1].s.z, 6.0f);
}

TEST(SkeletonPoseOps, GlobalRotationMirrorsByNegativeParentScale)
{
    CountingAllocator allocator;
    Skeleton* skeleton = CreateSkeleton(2, 0, allocator);
    skeleton->m_Node[1].m_ParentId = 0;
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    // A mirror along x keeps the turn about x and reverses those about y and z. The parent's
    // rotation stays identity, so the sign changes come from the scale alone.
    local->m_X[0].s = float3(-1.0f, 1.0f, 1.0f);
    local->m_X[1].q = float4(0.1f, 0.2f, 0.3f, 0.927362f);
    ExpectPoseVectorNear(SkeletonComputeGlobalRotation(*skeleton, *local, 1), float4(0.1f, -0.2f, -0.3f, 0.927362f),
                         "mirrored by (-1, 1, 1)");
    // With two mirrored axes, x and y change sign. Each component is multiplied by the signs of
    // the other two axes: x by -1 * 1, y by -1 * 1, z by -1 * -1.
    local->m_X[0].s = float3(-1.0f, -1.0f, 1.0f);
    ExpectPoseVectorNear(SkeletonComputeGlobalRotation(*skeleton, *local, 1), float4(-0.1f, -0.2f, 0.3f, 0.927362f),
                         "mirrored by (-1, -1, 1)");
}

TEST(SkeletonPoseOps, NodeLookupsTakeTheLowestIndexAndSkipUnmatched)
{
    CountingAllocator allocator;
    Skeleton* skeleton = CreateSkeleton(4, 0, allocator);
    // Id 9 occurs at nodes 1 and 3; lookups have to answer 1.
    const uint32_t ids[4] = {5, 9, 7, 9};
    for (uint32_t i = 0; i < 4; ++i)
        skeleton->m_ID[i] = ids[i];
    EXPECT_EQ(SkeletonFindNode(*skeleton, 9), 1);
    EXPECT_EQ(SkeletonFindNode(*skeleton, 5), 0);
    EXPECT_EQ(SkeletonFindNode(*skeleton, 8), -1);

    const uint32_t wanted[3] = {7, 3, 9};
    int32_t index[3] = {};
    SkeletonBuildIndexArray(index, wanted, 3, *skeleton);
    EXPECT_EQ(std::vector<int32_t>(index, index + 3), (std::vector<int32_t>{2, -1, 1}));

    Skeleton* source = CreateSkeleton(3, 0, allocator);
    // The nines are filler, which shows that nodes no source points to are overwritten with -1.
    int32_t reverse[4] = {9, 9, 9, 9};
    // Turns the map around: source 0 points to node 2 and source 2 to node 1, so the reverse holds
    // 0 at 2 and 2 at 1. It has one entry per node of the target skeleton, here four.
    SkeletonBuildReverseIndexArray(reverse, index, *source, *skeleton);
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 4), (std::vector<int32_t>{-1, 2, 0, -1}));
    // Sources 0 and 1 both claim node 1, and 4 lies outside the four nodes, so it is ignored.
    const int32_t twice[3] = {1, 1, 4};
    SkeletonBuildReverseIndexArray(reverse, twice, *source, *skeleton);
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 4), (std::vector<int32_t>{-1, 1, -1, -1})) << "a later source node wins";
}
