/*
 * Tests how an avatar's constant data is built, written, read back and upgraded from earlier
 * layouts. The creation test passes small hand-made skeletons in and compares the index maps that
 * come out. The storage tests write a record to bytes, then read it directly or through a type
 * tree that describes the stored layout. For the upgrades, a stand-alone record writes the fields
 * of version 1 or 2 under the current type name, and the reader must derive what that layout
 * lacks. Skeleton ids are chosen so that an id and its node index differ, which exposes a mix-up
 * of the two.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// Builds a skeleton in which each node's parent is the node before it: three ids give the parents
// -1, 0 and 1. It has a single axes entry, whose length of 4 is a marker that shows later whether
// the axes were copied too.
Skeleton* MakeChain(CountingAllocator& allocator, std::initializer_list<uint32_t> ids)
{
    Skeleton* skeleton = CreateSkeleton(static_cast<uint32_t>(ids.size()), 1, allocator);
    uint32_t i = 0;
    for (uint32_t id : ids)
    {
        skeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
        skeleton->m_ID[i] = id;
        ++i;
    }
    skeleton->m_AxesArray[0].m_Length = 4.0f;
    return skeleton;
}

// Copies a counted array into a vector so that a whole map is compared at once. The count decides
// alone: at 0 the pointer is not touched, so a null array reads as empty.
std::vector<int32_t> Entries(const OffsetPtr<int32_t>& data, uint32_t count)
{
    return count == 0 ? std::vector<int32_t>() : std::vector<int32_t>(data.Get(), data.Get() + count);
}

// A constant as older versions stored it: the avatar skeleton and its pose
// under the given names, a human, the human maps and the root-motion bone.
struct OlderAvatarConstant
{
    // Written as the stored version, so one record serves both upgrade tests: 1 by default, 2
    // where a test sets it.
    int m_Version = 1;
    // The two field names are data rather than literals in Transfer, so a test can store the same
    // pointers under other names.
    const char* m_SkeletonName = "m_AvatarSkeleton";
    const char* m_PoseName = "m_AvatarSkeletonPose";
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;

    static const char* GetTypeString() { return "AvatarConstant"; }
    // No root-motion skeleton, pose or index array is transferred here. Whatever a reader finds in
    // those fields therefore comes from the upgrade, not from the stored bytes.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, m_Version);
        BlobPtr(transfer, m_AvatarSkeleton, m_SkeletonName);
        BlobPtr(transfer, m_AvatarSkeletonPose, m_PoseName);
        BlobPtr(transfer, m_Human, "m_Human");
        BlobArray(transfer, m_HumanSkeletonIndexArray, m_HumanSkeletonIndexCount, "m_HumanSkeletonIndexArray");
        BlobArray(transfer, m_HumanSkeletonReverseIndexArray, m_HumanSkeletonReverseIndexCount, "m_HumanSkeletonReverseIndexArray");
        BlobValue(transfer, m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    }
    VELTO_BLOB_TRANSFERS()
};

// Writes the older record and reads it as the current type. The tree is built from the same
// record, so it describes the older layout and the reader can match fields by name. A failed read
// is reported without stopping, as a function that returns a value cannot use the fatal
// assertions.
AvatarConstant ReadOlder(OlderAvatarConstant& stored, CountingAllocator& allocator)
{
    TypeTree tree;
    BuildBlobTree(stored, tree);
    AvatarConstant read;
    EXPECT_TRUE(SafeReadBlob(WriteBlobBinary(stored, &allocator), tree, read, allocator));
    return read;
}
} // namespace

// Covers a human avatar, a generic one, one made of nothing but nulls, and what destruction frees.
TEST(AvatarConstant, CreationMapsTheHumanOntoTheAvatarSkeleton)
{
    CountingAllocator allocator;
    Skeleton* avatar = MakeChain(allocator, {10, 11, 12, 13, 14});
    Human* human = NewBlobRecord<Human>(allocator);
    // The human ids are out of order, and 99 is missing from the avatar, so the map must search by
    // id and mark a miss.
    human->m_Skeleton.Set(MakeChain(allocator, {13, 99, 11}));
    Skeleton* rootMotion = MakeChain(allocator, {10, 12});
    AvatarConstant* constant = CreateAvatarConstant(avatar, nullptr, nullptr, human, rootMotion, 2, xform(), allocator);
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(constant->IsHuman());
    // Human node to avatar node: id 13 is avatar node 3, id 99 has no match and gives -1, id 11 is
    // node 1.
    EXPECT_EQ(Entries(constant->m_HumanSkeletonIndexArray, constant->m_HumanSkeletonIndexCount), (std::vector<int32_t>{3, -1, 1}));
    // The inverse, with one entry per avatar node: node 1 leads back to human node 2 and node 3 to
    // human node 0. The other three have no human node and hold -1.
    EXPECT_EQ(Entries(constant->m_HumanSkeletonReverseIndexArray, constant->m_HumanSkeletonReverseIndexCount),
              (std::vector<int32_t>{-1, 2, -1, 0, -1}));
    EXPECT_EQ(constant->m_RootMotionSkeletonIndexCount, 0u) << "a human avatar fills only the human maps";
    // The same pointer comes back, so creation refers to the skeleton it is given and does not
    // copy it.
    EXPECT_EQ(constant->m_RootMotionSkeleton.Get(), rootMotion);
    EXPECT_TRUE(constant->m_SkeletonNameIDArray.IsNull() && constant->m_RootMotionSkeletonPose.IsNull());

    AvatarConstant* generic = CreateAvatarConstant(avatar, nullptr, nullptr, nullptr, rootMotion, 2, xform(), allocator);
    EXPECT_FALSE(generic->IsHuman());
    // Without a human the root-motion map is filled instead: ids 10 and 12 are avatar nodes 0 and
    // 2.
    EXPECT_EQ(Entries(generic->m_RootMotionSkeletonIndexArray, generic->m_RootMotionSkeletonIndexCount), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(generic->m_HumanSkeletonIndexCount, 0u);

    AvatarConstant* bare = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    EXPECT_TRUE(bare->m_AvatarSkeleton.IsNull() && bare->m_Human.IsNull());
    EXPECT_EQ(bare->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(bare->m_RootMotionBoneX.q.w, 1.0f);

    // Only the difference is checked, so frees made earlier do not count. The skeletons and the
    // human passed in are not among the three, and they remain the caller's to free.
    const size_t before = allocator.deallocations;
    DestroyAvatarConstant(constant, allocator);
    EXPECT_EQ(allocator.deallocations, before + 3) << "the two human maps and the record";
    DestroyAvatarConstant(nullptr, allocator);
}

// The record is written with no human set. Reading gives a human record with default values and an
// empty skeleton, so callers must ask IsHuman rather than test the pointer.
TEST(AvatarConstant, BinaryFormAlwaysCarriesAHumanAndRoundTrips)
{
    CountingAllocator allocator;
    AvatarConstant written;
    written.m_AvatarSkeleton.Set(MakeChain(allocator, {1, 2, 3}));
    written.m_RootMotionBoneIndex = 2;
    const std::vector<uint8_t> bytes = WriteBlobBinary(written, &allocator);
    EXPECT_EQ(bytes.size() % 4, 0u);
    AvatarConstant read;
    ASSERT_TRUE(ReadBlobBinary(bytes, read, allocator));
    ASSERT_FALSE(read.m_Human.IsNull());
    EXPECT_FALSE(read.IsHuman()) << "a human with an empty skeleton";
    EXPECT_EQ(read.m_Human->m_ArmTwist, 0.5f);
    EXPECT_EQ(read.m_AvatarSkeleton->m_ID[2], 3u);
    EXPECT_EQ(read.m_RootMotionBoneIndex, 2);
    // The bone index is 2 and there is a skeleton, yet no root-motion map appears: deriving one is
    // reserved for older versions.
    EXPECT_EQ(read.m_RootMotionSkeletonIndexCount, 0u) << "the current version is not upgraded";

    TypeTree tree;
    BuildBlobTree(written, tree);
    EXPECT_EQ(tree.Root().Version(), 3);
    EXPECT_STREQ(Child(tree.Root(), "m_RootMotionBoneIndex").Type(), "int");
    AvatarConstant safeRead;
    // The same bytes, this time read through the tree, must give the same skeleton.
    ASSERT_TRUE(SafeReadBlob(bytes, tree, safeRead, allocator));
    EXPECT_EQ(safeRead.m_AvatarSkeleton->m_Count, 3u);
    // The pose was null when written, but it is a record with a null array after reading, just as
    // the human is.
    EXPECT_TRUE(safeRead.m_RootMotionSkeletonPose->m_X.IsNull());

    size_t size = 0;
    AvatarConstant* copy = CopyBlob(read, allocator, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_AvatarSkeleton->m_ID[1], 2u);
    EXPECT_EQ(copy->m_Human->m_Scale, 1.0f);
}

// A version 1 record names a root-motion bone but has no skeleton for it, so reading must create
// the skeleton, its pose and its map from the avatar's.
TEST(AvatarConstant, VersionOneGainsTheRootMotionSkeleton)
{
    CountingAllocator allocator;
    OlderAvatarConstant stored;
    stored.m_AvatarSkeleton.Set(MakeChain(allocator, {20, 21, 22, 23, 24, 25, 26}));
    stored.m_AvatarSkeletonPose.Set(CreateSkeletonPose(*stored.m_AvatarSkeleton, allocator));
    stored.m_AvatarSkeletonPose->m_X[5].t = float3(1.0f, 2.0f, 3.0f);
    stored.m_RootMotionBoneIndex = 5;
    AvatarConstant read = ReadOlder(stored, allocator);
    ASSERT_FALSE(read.m_RootMotionSkeleton.IsNull());
    const Skeleton& rootMotion = *read.m_RootMotionSkeleton;
    ASSERT_EQ(rootMotion.m_Count, 7u);
    ASSERT_EQ(rootMotion.m_AxesCount, 1u);
    // The skeleton must be a copy with its own storage, not a second pointer to the avatar's.
    EXPECT_NE(&rootMotion, read.m_AvatarSkeleton.Get());
    for (uint32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(rootMotion.m_ID[i], 20u + i);
        EXPECT_EQ(rootMotion.m_Node[i].m_ParentId, static_cast<int32_t>(i) - 1);
    }
    EXPECT_EQ(rootMotion.m_AxesArray[0].m_Length, 4.0f);
    EXPECT_EQ(read.m_RootMotionSkeletonPose->m_X[5].t.y, 2.0f);
    // All seven nodes are kept, including node 6 below the root-motion bone 5, so each maps to
    // itself.
    EXPECT_EQ(Entries(read.m_RootMotionSkeletonIndexArray, read.m_RootMotionSkeletonIndexCount),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));

    // With no root-motion bone there is nothing to derive. A null pointer and an empty skeleton
    // both count as none.
    stored.m_RootMotionBoneIndex = -1;
    AvatarConstant withoutBone = ReadOlder(stored, allocator);
    EXPECT_TRUE(withoutBone.m_RootMotionSkeleton.IsNull() || withoutBone.m_RootMotionSkeleton->m_Count == 0);
    EXPECT_EQ(withoutBone.m_RootMotionSkeletonIndexCount, 0u);
}

TEST(AvatarConstant, VersionTwoRebuildsTheReverseMapAndOldNamesAreFound)
{
    // Must run before the read, since the fields are stored below under names the current record
    // does not use.
    RegisterAnimationFieldRenames();
    CountingAllocator allocator;
    OlderAvatarConstant stored;
    stored.m_Version = 2;
    stored.m_SkeletonName = "m_Skeleton";
    stored.m_PoseName = "m_SkeletonPose";
    stored.m_AvatarSkeleton.Set(MakeChain(allocator, {1, 2, 3, 4}));
    stored.m_AvatarSkeletonPose.Set(CreateSkeletonPose(*stored.m_AvatarSkeleton, allocator));
    stored.m_AvatarSkeletonPose->m_X[3].t = float3(0.0f, 0.0f, 9.0f);
    stored.m_Human.Set(NewBlobRecord<Human>(allocator));
    stored.m_Human->m_Skeleton.Set(MakeChain(allocator, {4, 2}));
    BlobArrayResize(stored.m_HumanSkeletonIndexArray, stored.m_HumanSkeletonIndexCount, allocator, 2);
    stored.m_HumanSkeletonIndexArray[0] = 3;
    stored.m_HumanSkeletonIndexArray[1] = 1;
    // One entry for a four-node avatar, with a value outside the two-node human: if the stored map
    // survived the read, the last check would fail.
    BlobArrayResize(stored.m_HumanSkeletonReverseIndexArray, stored.m_HumanSkeletonReverseIndexCount, allocator, 1);
    stored.m_HumanSkeletonReverseIndexArray[0] = 7;
    AvatarConstant read = ReadOlder(stored, allocator);
    ASSERT_FALSE(read.m_AvatarSkeleton.IsNull());
    EXPECT_EQ(read.m_AvatarSkeleton->m_Count, 4u) << "read under its old name";
    EXPECT_EQ(read.m_AvatarSkeletonPose->m_X[3].t.z, 9.0f) << "read under its old name";
    EXPECT_TRUE(read.IsHuman());
    // Rebuilt from the forward map {3, 1}: avatar node 3 gets human node 0, node 1 gets human node
    // 1, and the rest get -1.
    EXPECT_EQ(Entries(read.m_HumanSkeletonReverseIndexArray, read.m_HumanSkeletonReverseIndexCount), (std::vector<int32_t>{-1, 1, -1, 0}));
}
