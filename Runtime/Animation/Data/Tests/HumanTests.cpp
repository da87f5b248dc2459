/*
 * Checks the default values of a human and its hands, and how they are read from older, longer,
 * shorter or empty stored data. Small record templates write lists of a chosen length under the
 * type and field names of the real records, and the tests read those bytes back into Human, Hand
 * or a list of another capacity. Where both readers apply, a loop runs the plain binary read and
 * the type-converting read over the same bytes and expects equal results. Entries carry values
 * derived from their index, so a shifted or skipped element can be recognised.
 */
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/Human.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// A human as an older version stored it: only the bone indices, in a list of
// the given length.
template <size_t N> struct StoredBoneIndices
{
    // Can be set per record, because the upgrade depends on both the version and the list length.
    int m_Version = 1;
    int32_t m_HumanBoneIndex[N] = {};

    static const char* GetTypeString() { return "Human"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, m_Version);
        BlobStaticArray(transfer, m_HumanBoneIndex, "m_HumanBoneIndex");
    }
    VELTO_BLOB_TRANSFERS()
};

// Two static lists in a row, of the given capacity.
template <size_t N> struct TwoLists
{
    // With two lists in a row, a reader that stops too early in the first one gets the second one
    // wrong.
    int32_t m_First[N] = {};
    int32_t m_Second[N] = {};

    static const char* GetTypeString() { return "TwoLists"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobStaticArray(transfer, m_First, "m_First");
        BlobStaticArray(transfer, m_Second, "m_Second");
    }
    VELTO_BLOB_TRANSFERS()
};

// The hand's one field under its own name, with 20 entries.
struct WideHand
{
    int32_t m_HandBoneIndex[20] = {};
    static const char* GetTypeString() { return "Hand"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobStaticArray(transfer, m_HandBoneIndex, "m_HandBoneIndex");
    }
    VELTO_BLOB_TRANSFERS()
};

// Takes the array by reference so that its length is deduced, which makes a vector comparison
// check the length as well as the values.
template <size_t N> std::vector<int32_t> Entries(const int32_t (&values)[N])
{
    return std::vector<int32_t>(values, values + N);
}
} // namespace

TEST(Human, NewHumanHasTheDefaults)
{
    Human human;
    // The default masses are fractions of the whole body and sum to 1. Entry 24 adds nothing to
    // that sum.
    EXPECT_NEAR(std::accumulate(human.m_HumanBoneMass, human.m_HumanBoneMass + kHumanBoneCount, 0.0f), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[0], 12.0f / 82.5f);
    EXPECT_EQ(human.m_HumanBoneMass[24], 0.0f);
    for (float twist : {human.m_ArmTwist, human.m_ForeArmTwist, human.m_UpperLegTwist, human.m_LegTwist})
        EXPECT_EQ(twist, 0.5f);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);
    EXPECT_EQ(human.m_Scale, 1.0f);
    // -1 marks a bone without a node; 0 could not, as it is a valid node index.
    EXPECT_EQ(Entries(human.m_HumanBoneIndex), std::vector<int32_t>(25, -1));
    EXPECT_TRUE(human.m_Skeleton.IsNull() && human.m_LeftHand.IsNull());
    EXPECT_EQ(human.m_RootX.q.w, 1.0f);
    EXPECT_EQ(Entries(Hand().m_HandBoneIndex), std::vector<int32_t>(15, -1));

    // InitHuman must also reset a human already in use, not just fill a fresh one.
    human.m_Scale = 3.0f;
    human.m_HumanBoneIndex[4] = 2;
    InitHuman(human);
    EXPECT_EQ(human.m_Scale, 1.0f);
    EXPECT_EQ(human.m_HumanBoneIndex[4], -1);
}

// The upper chest takes entry 9, so in older data the entries from 9 on move up by one. This
// happens only when the version is 1 and the list has 24 entries; the other two cases each miss
// one of the conditions and must stay as stored.
TEST(Human, OlderHumansGainAnUnmappedUpperChest)
{
    CountingAllocator allocator;
    struct Case
    {
        int version;
        bool twentyFour;
        bool moved;
    };
    for (const Case& c : {Case{1, true, true}, Case{1, false, false}, Case{2, true, false}})
    {
        std::vector<uint8_t> bytes;
        TypeTree tree;
        if (c.twentyFour)
        {
            // The list length is a template argument, so each length needs its own record type,
            // while the bytes and the tree outlive the branch for the shared read below.
            StoredBoneIndices<24> stored;
            stored.m_Version = c.version;
            for (int32_t i = 0; i < 24; ++i)
                stored.m_HumanBoneIndex[i] = 100 + i;
            BuildBlobTree(stored, tree);
            bytes = WriteBlobBinary(stored, &allocator);
        }
        else
        {
            StoredBoneIndices<25> stored;
            stored.m_Version = c.version;
            for (int32_t i = 0; i < 25; ++i)
                stored.m_HumanBoneIndex[i] = 100 + i;
            BuildBlobTree(stored, tree);
            bytes = WriteBlobBinary(stored, &allocator);
        }
        Human read;
        ASSERT_TRUE(SafeReadBlob(bytes, tree, read, allocator)) << c.version << c.twentyFour;
        // Entries below 9 stay where they are in all cases.
        EXPECT_EQ(read.m_HumanBoneIndex[8], 108) << c.version << c.twentyFour;
        if (c.moved)
        {
            EXPECT_EQ(read.m_HumanBoneIndex[9], -1);
            EXPECT_EQ(read.m_HumanBoneIndex[10], 109) << "the stored neck moves to entry 10";
            EXPECT_EQ(read.m_HumanBoneIndex[24], 123);
        }
        else
        {
            EXPECT_EQ(read.m_HumanBoneIndex[9], 109) << c.version << c.twentyFour;
            EXPECT_EQ(read.m_HumanBoneIndex[23], 123) << c.version << c.twentyFour;
            // With 24 entries and no move, nothing is stored for entry 24 and it keeps the -1 of a
            // new human.
            EXPECT_EQ(read.m_HumanBoneIndex[24], c.twentyFour ? -1 : 124) << c.version << c.twentyFour;
        }
        // The stored record has no masses, so this is still the default of entry 9, and the shift
        // of the indices must not touch it.
        EXPECT_FLOAT_EQ(read.m_HumanBoneMass[9], 12.0f / 82.5f) << "masses are not moved";
    }
}

TEST(Human, StaticListsKeepTheirCapacityAndSkipTheRest)
{
    CountingAllocator allocator;
    TwoLists<20> stored;
    for (int32_t i = 0; i < 20; ++i)
    {
        stored.m_First[i] = i;
        stored.m_Second[i] = 50 + i;
    }
    TypeTree tree;
    BuildBlobTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBlobBinary(stored, &allocator);
    // Each list is a 4-byte count followed by 20 values of 4 bytes, 168 bytes in total.
    EXPECT_EQ(bytes.size(), 2u * (4 + 20 * 4));
    for (bool safeRead : {false, true})
    {
        TwoLists<15> read;
        ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator)) << safeRead;
        EXPECT_EQ(read.m_First[14], 14) << safeRead;
        // A reader that left the five surplus values of the first list unread would take the 15
        // stored there as the second list's count, and would not find 50 here.
        EXPECT_EQ(read.m_Second[0], 50) << safeRead;
        EXPECT_EQ(read.m_Second[14], 64) << safeRead;
    }

    TwoLists<15> shortStored;
    shortStored.m_First[0] = 7;
    TypeTree shortTree;
    BuildBlobTree(shortStored, shortTree);
    TwoLists<20> longRead;
    // Set beyond the 15 stored entries, to show that the read does not clear the tail.
    longRead.m_First[19] = 99;
    ASSERT_TRUE(SafeReadBlob(WriteBlobBinary(shortStored, &allocator), shortTree, longRead, allocator, kNoTransferFlags, "TwoLists"));
    EXPECT_EQ(longRead.m_First[0], 7);
    EXPECT_EQ(longRead.m_First[19], 99) << "elements past the stored size keep their values";
}

// The last entry kept is 14, with value 14 * 2 = 28; entries 15 to 19 are dropped.
TEST(Human, HandsOfTwentyStoredEntriesKeepFifteen)
{
    CountingAllocator allocator;
    WideHand stored;
    for (int32_t i = 0; i < 20; ++i)
        stored.m_HandBoneIndex[i] = i * 2;
    TypeTree tree;
    BuildBlobTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBlobBinary(stored, &allocator);
    for (bool safeRead : {false, true})
    {
        Hand read;
        ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator)) << safeRead;
        EXPECT_EQ(read.m_HandBoneIndex[14], 28) << safeRead;
        EXPECT_EQ(read.m_HandBoneIndex[0], 0) << safeRead;
    }
}

// A null pointer has no form of its own in the stored data: the record behind it is written with
// default contents. After a read the pointers are therefore set, and a null check no longer tells
// whether the human had that part.
TEST(Human, NullPointersReadBackAsEmptyRecordsAndUnmappedHands)
{
    CountingAllocator allocator;
    Human written;
    written.m_Scale = 2.0f;
    written.m_FeetSpacing = 0.25f;
    written.m_HasRightHand = true;
    written.m_HumanBoneIndex[3] = 4;
    const std::vector<uint8_t> bytes = WriteBlobBinary(written, &allocator);
    // The root transform takes 40 bytes, the empty skeleton three zero counts (12) and the empty
    // pose one (4). Both hands are written in full with 15 entries, then come the two lists of 25,
    // and 32 and 4 bytes for the remaining scalars and flags: 428 in all.
    EXPECT_EQ(bytes.size(), 40u + 12 + 4 + 2 * (4 + 60) + 2 * (4 + 100) + 32 + 4);
    TypeTree tree;
    BuildBlobTree(written, tree);
    EXPECT_EQ(tree.Root().Version(), 2);
    EXPECT_STREQ(Child(tree.Root(), "m_HumanBoneIndex").Type(), "staticvector");
    EXPECT_STREQ(Child(tree.Root(), "m_LeftHand").Type(), "OffsetPtr");
    for (bool safeRead : {false, true})
    {
        Human read;
        ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator)) << safeRead;
        ASSERT_FALSE(read.m_LeftHand.IsNull() || read.m_RightHand.IsNull()) << safeRead;
        EXPECT_EQ(Entries(read.m_LeftHand->m_HandBoneIndex), std::vector<int32_t>(15, -1)) << safeRead;
        EXPECT_EQ(Entries(read.m_RightHand->m_HandBoneIndex), std::vector<int32_t>(15, -1)) << safeRead;
        ASSERT_FALSE(read.m_Skeleton.IsNull()) << safeRead;
        EXPECT_EQ(read.m_Skeleton->m_Count, 0u);
        EXPECT_EQ(read.m_SkeletonPose->m_Count, 0u);
        EXPECT_EQ(read.m_Scale, 2.0f);
        EXPECT_EQ(read.m_FeetSpacing, 0.25f);
        EXPECT_TRUE(read.m_HasRightHand);
        // The left hand record exists after the read although this flag is false, so the flag and
        // not the pointer says whether the hand is present.
        EXPECT_FALSE(read.m_HasLeftHand);
        EXPECT_EQ(read.m_HumanBoneIndex[3], 4);
    }

    size_t size = 0;
    Human* copy = CopyBlob(written, allocator, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_HumanBoneIndex[3], 4);
    EXPECT_EQ(copy->m_FeetSpacing, 0.25f);
    EXPECT_TRUE(copy->m_HasRightHand);
    // The image copy also gives the null right hand a default record.
    EXPECT_EQ(copy->m_RightHand->m_HandBoneIndex[0], -1);
}
