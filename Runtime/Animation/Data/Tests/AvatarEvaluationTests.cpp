/*
 * Checks the records an avatar evaluation works on: their default values, which parts get
 * allocated for which kind of avatar, and how they are reset, copied and freed. EvalAvatars
 * supplies three avatars that differ in their human part, and the tests build workspaces and
 * outputs from them with a separate CountingAllocator. Where a test ends by comparing allocations
 * with deallocations, a part that a Destroy function misses shows up as a difference. The order in
 * those tests is therefore create, attach or fill, check, destroy, and compare last.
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
// Avatars built in code: generic, human with an empty skeleton, human.
struct EvalAvatars
{
    // Holds the avatars' own storage, apart from the allocator of the test, so that these blocks
    // do not enter the allocation balance the test compares at its end.
    CountingAllocator parts;
    AvatarConstant* generic = nullptr;
    AvatarConstant* emptyHuman = nullptr;
    AvatarConstant* human = nullptr;

    EvalAvatars()
    {
        // One four-node skeleton serves all three avatars, so a pose count of 4 in a test means
        // the avatar skeleton and a count of 3 means the human one.
        Skeleton* avatar = MakeNodeChain(parts, {10, 11, 12, 13});
        generic = CreateAvatarConstant(avatar, CreateSkeletonPose(*avatar, parts), CreateSkeletonPose(*avatar, parts), nullptr, nullptr, -1,
                                       xform(), parts);
        // A human record that exists but whose skeleton has no nodes. It separates two conditions
        // that are easy to confuse: having a human, which decides the human poses of an output,
        // and having human nodes, which decides the poses of a workspace.
        Human* empty = NewBlobRecord<Human>(parts);
        empty->m_Skeleton.Set(CreateSkeleton(0, 0, parts));
        emptyHuman = CreateAvatarConstant(avatar, CreateSkeletonPose(*avatar, parts), nullptr, empty, nullptr, -1, xform(), parts);
        Human* full = NewBlobRecord<Human>(parts);
        full->m_Skeleton.Set(MakeNodeChain(parts, {11, 12, 13}));
        full->m_Scale = 2.0f;
        human = CreateAvatarConstant(avatar, CreateSkeletonPose(*avatar, parts), CreateSkeletonPose(*avatar, parts), full, nullptr, -1,
                                     xform(), parts);
    }
};
} // namespace

// The defaults matter because an evaluation can start from a record nobody has filled in: no
// animator is -1 and not 0, the pivot factor is 1, and rotations start at the identity with w = 1.
TEST(AvatarEvalRecords, DefaultsOfTheInputMemoryAndMotion)
{
    CountingAllocator allocator;
    AvatarEvalInput* input = CreateAvatarEvalInput(allocator);
    EXPECT_EQ(input->m_DeltaTime, 0.0f);
    EXPECT_EQ(input->m_AnimatorIndex, -1);
    EXPECT_EQ(input->m_PivotFactor, 1.0f);
    EXPECT_FALSE(input->m_LimitFeetToRootSpeed || input->m_StabiliseFeet);

    AvatarEvalMemory* memory = CreateAvatarEvalMemory(allocator);
    // The address alone could be a multiple of 16 by chance, so the alignment that was requested
    // from the allocator is checked as well.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
    EXPECT_EQ(allocator.lastAlignment, 16u);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_FALSE(memory->m_SkeletonPoseReady);
    EXPECT_EQ(memory->m_AvatarX.q.w, 1.0f);

    MotionOutput* motion = CreateMotionOutput(allocator);
    // Both fields get values other than their defaults first, otherwise the reset would have
    // nothing to prove.
    motion->deltaPosition = float3(1, 2, 3);
    motion->horizontalWeight = 4.0f;
    ResetMotionOutput(*motion);
    ExpectVector3Near(motion->deltaPosition, 0, 0, 0);
    EXPECT_EQ(motion->horizontalWeight, 0.0f);
    // The reset rotation is the identity, not four zeros, which would be no rotation at all.
    EXPECT_EQ(motion->deltaRotation.w, 1.0f);

    DestroyAvatarEvalInput(input, allocator);
    DestroyAvatarEvalMemory(memory, allocator);
    // The motion record is given back straight to the allocator, while the input and the memory go
    // through their own Destroy functions. The balance below covers all three.
    allocator.Deallocate(motion);
    EXPECT_EQ(allocator.allocations, allocator.deallocations);
}

// The flag works as a latch: 0 leaves it set, 3 clears it, and a later 0 does not set it again.
// Code that relies on it can thus tell the first real evaluation from later ones even when the
// value drops back to 0.
TEST(AvatarEvalRecords, FirstEvaluationClearsForGoodAtTheFirstNonZeroValue)
{
    AvatarEvalMemory memory;
    AvatarEvalMemory::UpdateFirstEvaluation(memory, 0);
    EXPECT_TRUE(memory.m_FirstEval);
    AvatarEvalMemory::UpdateFirstEvaluation(memory, 3);
    EXPECT_FALSE(memory.m_FirstEval);
    AvatarEvalMemory::UpdateFirstEvaluation(memory, 0);
    EXPECT_FALSE(memory.m_FirstEval);
    // A fresh record is needed here because the first one is already cleared. It shows that the
    // test is for non-zero and not for positive: -1 clears the flag too.
    AvatarEvalMemory other;
    AvatarEvalMemory::UpdateFirstEvaluation(other, -1);
    EXPECT_FALSE(other.m_FirstEval);
}

// Two rules are checked side by side. A workspace gets its three poses when the human skeleton has
// nodes. An output gets human poses when there is a human at all, and its skeleton parts depend on
// the light flag: a generic avatar has both parts in full and none when light, while a light
// output with a human keeps the skeleton pose but not the global buffer.
TEST(AvatarEvalRecords, WorkspaceAndOutputFollowTheAvatarKind)
{
    EvalAvatars avatars;
    CountingAllocator allocator;
    // A null layout for the last attach call, which must still succeed on an output without
    // values.
    const ValueArrayConstant* noValues = nullptr;

    AvatarEvalWorkspace* genericSpace = CreateAvatarEvalWorkspace(*avatars.generic, allocator);
    EXPECT_TRUE(genericSpace->m_LocalPose == nullptr && genericSpace->m_GlobalPose == nullptr && genericSpace->m_ScratchPose == nullptr);
    AvatarEvalOutput* genericOut = CreateAvatarEvalOutput(*avatars.generic, false, allocator);
    EXPECT_TRUE(genericOut->m_HumanPose == nullptr && genericOut->m_HumanPoseBase == nullptr && genericOut->m_HumanPoseGoal == nullptr);
    ASSERT_NE(genericOut->m_SkeletonPose, nullptr);
    EXPECT_EQ(genericOut->m_SkeletonPose->m_Count, 4u);
    ASSERT_NE(genericOut->m_GlobalPoseBuffer, nullptr);
    EXPECT_EQ(genericOut->m_GlobalPoseBuffer->m_Count, 4u);
    AvatarEvalOutput* genericLight = CreateAvatarEvalOutput(*avatars.generic, true, allocator);
    EXPECT_TRUE(genericLight->m_SkeletonPose == nullptr && genericLight->m_GlobalPoseBuffer == nullptr);

    AvatarEvalWorkspace* emptySpace = CreateAvatarEvalWorkspace(*avatars.emptyHuman, allocator);
    EXPECT_TRUE(emptySpace->m_LocalPose == nullptr && emptySpace->m_GlobalPose == nullptr && emptySpace->m_ScratchPose == nullptr);
    // The same avatar that got an empty workspace above still gets all three human poses here,
    // since the output looks at the human record and not at its node count.
    AvatarEvalOutput* emptyOut = CreateAvatarEvalOutput(*avatars.emptyHuman, true, allocator);
    EXPECT_TRUE(emptyOut->m_HumanPose != nullptr && emptyOut->m_HumanPoseBase != nullptr && emptyOut->m_HumanPoseGoal != nullptr);
    ASSERT_NE(emptyOut->m_SkeletonPose, nullptr) << "light with a human: the skeleton pose only";
    EXPECT_EQ(emptyOut->m_GlobalPoseBuffer, nullptr);

    AvatarEvalWorkspace* humanSpace = CreateAvatarEvalWorkspace(*avatars.human, allocator);
    ASSERT_TRUE(humanSpace->m_LocalPose != nullptr && humanSpace->m_GlobalPose != nullptr && humanSpace->m_ScratchPose != nullptr);
    EXPECT_EQ(humanSpace->m_LocalPose->m_Count, 3u);
    // Index 2 is the last of the three human nodes, so an identity rotation there shows that the
    // scratch pose is initialised to its end.
    EXPECT_EQ(humanSpace->m_ScratchPose->m_X[2].q.w, 1.0f);

    // The layout asks for two positions, and both the values and their mask must be sized from it.
    // It stays the property of the test, which frees it after the outputs.
    ValueArrayConstant* constant = CreateValueArrayConstant(kPositionValue, 2, allocator);
    ASSERT_TRUE(AttachEvalValues(*genericOut, constant, allocator));
    EXPECT_EQ(genericOut->m_Values->m_PositionCount, 2u);
    EXPECT_EQ(genericOut->m_ValueMask->m_PositionCount, 2u);
    ASSERT_NE(genericOut->m_Motion, nullptr);
    // Detaching frees the three parts and also nulls their pointers, so destroying the output
    // later cannot release them a second time.
    DetachEvalValues(*genericOut, allocator);
    EXPECT_TRUE(genericOut->m_Values == nullptr && genericOut->m_ValueMask == nullptr && genericOut->m_Motion == nullptr);
    // These parts are deliberately not detached. Destroying the output has to release them itself,
    // or the balance at the end fails.
    ASSERT_TRUE(AttachEvalValues(*emptyOut, noValues, allocator));

    DestroyAvatarEvalWorkspace(genericSpace, allocator);
    DestroyAvatarEvalWorkspace(emptySpace, allocator);
    DestroyAvatarEvalWorkspace(humanSpace, allocator);
    // Null is an accepted argument for both Destroy functions and must not disturb the counts.
    DestroyAvatarEvalWorkspace(nullptr, allocator);
    DestroyAvatarEvalOutput(genericOut, allocator);
    DestroyAvatarEvalOutput(genericLight, allocator);
    DestroyAvatarEvalOutput(emptyOut, allocator);
    DestroyAvatarEvalOutput(nullptr, allocator);
    DestroyRecordWithOnePointer(constant, allocator);
    EXPECT_EQ(allocator.allocations, allocator.deallocations) << "every part is freed";
}

// Covers the three shapes of a playable output, then copying between outputs of different shape,
// then the resets. The flag for a single human pose leaves out the base pose, and a non-human
// output has neither pose but still has values and motion.
TEST(AvatarEvalRecords, PlayableOutputPartsResetsAndCopies)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatValue, 1, allocator);
    PlayableEvalOutput* single = CreatePlayableEvalOutput(constant, true, kPlayableOutputSingleHumanPose, allocator);
    EXPECT_TRUE(single->m_HumanPose != nullptr && single->m_HumanPoseBase == nullptr);
    PlayableEvalOutput* both = CreatePlayableEvalOutput(constant, true, 0, allocator);
    EXPECT_TRUE(both->m_HumanPose != nullptr && both->m_HumanPoseBase != nullptr);
    PlayableEvalOutput* generic = CreatePlayableEvalOutput(constant, false, 0, allocator);
    EXPECT_TRUE(generic->m_HumanPose == nullptr && generic->m_Motion != nullptr && generic->m_Values->m_FloatCount == 1);

    // The source gets a distinct value in each part, including the base pose, for which the
    // destination has no room.
    both->m_Values->m_FloatValues[0] = 7.0f;
    both->m_Motion->deltaPosition = float3(1, 0, 0);
    both->m_Motion->horizontalWeight = 0.25f;
    both->m_HumanPose->m_DoFArray[3] = 0.5f;
    both->m_HumanPoseBase->m_DoFArray[4] = 0.75f;
    // The destination lacks a base pose, so the copy has to skip that part. The mask is
    // default-constructed like the one used further down, yet with these arguments the delta
    // position still arrives.
    CopyPlayableEvalOutput(*both, *single, true, false, HumanPoseMask());
    EXPECT_EQ(single->m_Values->m_FloatValues[0], 7.0f);
    EXPECT_EQ(single->m_Motion->deltaPosition.x, 1.0f);
    EXPECT_EQ(single->m_Motion->horizontalWeight, 0.25f);
    EXPECT_EQ(single->m_HumanPose->m_DoFArray[3], 0.5f);

    HumanPoseMask none;
    // Cleared beforehand so that the 0.25 expected below can only come from the copy, while the
    // delta position is 0 from creation and must stay so.
    generic->m_Motion->horizontalWeight = 0.0f;
    CopyPlayableMotion(*both, *generic, true, none);
    EXPECT_EQ(generic->m_Motion->deltaPosition.x, 0.0f) << "the root group is masked out";
    EXPECT_EQ(generic->m_Motion->horizontalWeight, 0.25f) << "the pivot factor is always copied";

    // Both fields are made non-zero before the resets. The checks follow the two calls together,
    // so they state the result of the pair and not which call clears what.
    both->m_MotionFlag = true;
    both->m_HumanPoseWord = 9;
    ResetPlayableMotion(*both);
    ResetPlayableHumanPoses(*both);
    EXPECT_FALSE(both->m_MotionFlag);
    EXPECT_EQ(both->m_Motion->deltaPosition.x, 0.0f);
    EXPECT_EQ(both->m_HumanPose->m_DoFArray[3], 0.0f);
    EXPECT_EQ(both->m_HumanPoseBase->m_DoFArray[4], 0.0f);
    EXPECT_EQ(both->m_HumanPoseWord, 0u);

    DestroyPlayableEvalOutput(single, allocator);
    DestroyPlayableEvalOutput(both, allocator);
    DestroyPlayableEvalOutput(generic, allocator);
    DestroyPlayableEvalOutput(nullptr, allocator);
    DestroyRecordWithOnePointer(constant, allocator);
    EXPECT_EQ(allocator.allocations, allocator.deallocations);
}

// The memory is copied as a blob image, so a field left out of its transfer would silently come
// back with its default. Each of the seven fields therefore gets a value that differs from its
// default before the copy.
TEST(AvatarEvalRecords, BlobCopyOfTheMemoryReproducesItsSevenFields)
{
    AvatarEvalMemory source;
    // Three transforms of 48 bytes make 144, the pivot adds 16, the weight 4 and the two flags one
    // byte each, which gives 166. The next multiple of 16 is 176.
    EXPECT_EQ(BlobImageSize(source), 176u) << "166 bytes rounded up to 16";
    source.m_AvatarX.t = float3(1, 2, 3);
    source.m_AvatarX.q = RotationAbout(0, 1, 0, 0.5f);
    source.m_LeftFootX.t = float3(-1, 0, 0);
    source.m_RightFootX.s = float3(2, 2, 2);
    source.m_Pivot = float4(4, 5, 6, 0);
    source.m_PivotWeight = 0.8f;
    source.m_FirstEval = false;
    source.m_SkeletonPoseReady = true;

    CountingAllocator allocator;
    size_t size = 0;
    AvatarEvalMemory* copy = CopyBlob(source, allocator, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(size, 176u);
    // The tolerance is 0 because the values are carried over and not recomputed, so they must
    // match exactly.
    ExpectVector3Near(copy->m_AvatarX.t, 1, 2, 3, 0);
    EXPECT_EQ(copy->m_AvatarX.q.y, source.m_AvatarX.q.y);
    ExpectVector3Near(copy->m_LeftFootX.t, -1, 0, 0, 0);
    ExpectVector3Near(copy->m_RightFootX.s, 2, 2, 2, 0);
    ExpectVector3Near(copy->m_Pivot, 4, 5, 6, 0);
    EXPECT_EQ(copy->m_PivotWeight, 0.8f);
    EXPECT_FALSE(copy->m_FirstEval);
    EXPECT_TRUE(copy->m_SkeletonPoseReady);

    // The source is changed after the copy. If the two shared storage, 0.1 and 9 would show up in
    // the copy.
    source.m_PivotWeight = 0.1f;
    source.m_AvatarX.t.x = 9.0f;
    EXPECT_EQ(copy->m_PivotWeight, 0.8f) << "the copy is independent";
    EXPECT_EQ(copy->m_AvatarX.t.x, 1.0f);
    allocator.Deallocate(copy);
}
