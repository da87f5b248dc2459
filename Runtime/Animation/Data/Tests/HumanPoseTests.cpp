/*
 * Checks a human pose's defaults, its memory and binary layouts, and how it reads data stored with
 * other list lengths or an older version. NumberedPose fills a pose whose copies and round trips
 * are compared by ExpectSamePose. The record types write bytes and a type tree under the pose's
 * own field names, and SafeReadPose reads them into a HumanPose that starts from chosen values.
 * Those starting values show whether a field was read, kept or cleared. Records that leave out
 * pose fields go through the type-converting read, because a plain binary read follows the
 * reader's own field order.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/HumanPose.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// A pose whose every stored value is distinct.
HumanPose NumberedPose()
{
    // The numbers count up from 1: the root and look-at weight take 1 and 2, the goals 3 to 14,
    // the hand 15 and 16, the 55 degrees of freedom 17 to 71, and the translations start at 72. A
    // value read from the wrong place therefore shows up as a different number.
    HumanPose pose;
    float next = 1.0f;
    pose.m_RootX.t.x = next++;
    pose.m_LookAtWeight.w = next++;
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = next++;
        goal.m_HintT.z = next++;
        goal.m_HintWeightT = next++;
    }
    pose.m_RightHandPose.m_DoFArray[19] = next++;
    pose.m_RightHandPose.m_Grab = next++;
    for (float& value : pose.m_DoFArray)
        value = next++;
    // The components differ by fractions, so a swap of x and z would show. The comma keeps the
    // increment inside the loop's single statement.
    for (float3& value : pose.m_TDoFArray)
        value = float3(next, next + 0.5f, next + 0.25f), next += 1.0f;
    return pose;
}

void ExpectSamePose(const HumanPose& a, const HumanPose& b, const char* what)
{
    EXPECT_EQ(a.m_RootX.t.x, b.m_RootX.t.x) << what;
    EXPECT_EQ(a.m_LookAtWeight.w, b.m_LookAtWeight.w) << what;
    for (uint32_t i = 0; i < kHumanGoalCount; ++i)
    {
        EXPECT_EQ(a.m_GoalArray[i].m_WeightT, b.m_GoalArray[i].m_WeightT) << what << i;
        EXPECT_EQ(a.m_GoalArray[i].m_HintT.z, b.m_GoalArray[i].m_HintT.z) << what << i;
        EXPECT_EQ(a.m_GoalArray[i].m_HintWeightT, b.m_GoalArray[i].m_HintWeightT) << what << i;
    }
    EXPECT_EQ(a.m_RightHandPose.m_DoFArray[19], b.m_RightHandPose.m_DoFArray[19]) << what;
    EXPECT_EQ(a.m_RightHandPose.m_Grab, b.m_RightHandPose.m_Grab) << what;
    // A byte comparison is exact here, as an array of floats has no padding between its elements.
    EXPECT_EQ(0, std::memcmp(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray))) << what;
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
    {
        EXPECT_EQ(a.m_TDoFArray[i].x, b.m_TDoFArray[i].x) << what << i;
        EXPECT_EQ(a.m_TDoFArray[i].z, b.m_TDoFArray[i].z) << what << i;
    }
}

// A pose as an older layout stored it: version, goals and translations of
// the given counts, and a marker after them.
template <size_t Goals, size_t Translations> struct StoredPose
{
    // A member and not a constant, so the same record can be written as version 1 or as version 2.
    int m_Version = 2;
    HumanGoal m_GoalArray[Goals];
    float3 m_TDoFArray[Translations];
    float m_Marker = 0.0f;

    // The pose's own type name, together with its field names below, makes the tree describe a
    // stored HumanPose.
    static const char* GetTypeString() { return "HumanPose"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, m_Version);
        BlobStaticArray(transfer, m_GoalArray, "m_GoalArray");
        BlobStaticArray(transfer, m_TDoFArray, "m_TDoFArray");
        BlobValue(transfer, m_Marker, "m_Marker");
    }
    VELTO_BLOB_TRANSFERS()
};

// The goal list and a marker, read as the pose's first fields.
template <size_t Goals> struct GoalsThenMarker
{
    HumanGoal m_GoalArray[Goals];
    // Sits directly after the list, so it reads back correctly only if the reader consumed exactly
    // the stored number of goals.
    float m_Marker = 0.0f;

    static const char* GetTypeString() { return "GoalsThenMarker"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobStaticArray(transfer, m_GoalArray, "m_GoalArray");
        BlobValue(transfer, m_Marker, "m_Marker");
    }
    VELTO_BLOB_TRANSFERS()
};

// A pose stored with its translations only.
struct TranslationsOnly
{
    float3 m_TDoFArray[kHumanTDoFCount];

    static const char* GetTypeString() { return "HumanPose"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Written as the current version, so the move of version 1 translations does not come into
        // play.
        BlobVersion(transfer, 2);
        BlobStaticArray(transfer, m_TDoFArray, "m_TDoFArray");
    }
    VELTO_BLOB_TRANSFERS()
};

// The tree is built from the stored record and not from HumanPose, so the read has to convert
// between the two layouts. Fields missing from the data keep their values from start. The check is
// an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
template <class R> HumanPose SafeReadPose(R& stored, CountingAllocator& allocator, const HumanPose& start)
{
    TypeTree tree;
    BuildBlobTree(stored, tree);
    HumanPose read = start;
    EXPECT_TRUE(SafeReadBlob(WriteBlobBinary(stored, &allocator), tree, read, allocator));
    return read;
}
} // namespace

TEST(HumanPose, DefaultsAndImageLayout)
{
    HumanPose pose;
    EXPECT_EQ(pose.m_RootX.q.w, 1.0f);
    EXPECT_EQ(pose.m_GoalArray[3].m_X.s.y, 1.0f);
    EXPECT_EQ(pose.m_GoalArray[3].m_WeightR, 0.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_GrabX.q.w, 1.0f);
    EXPECT_EQ(pose.m_TDoFArray[20].w, 0.0f);
    // A float3 takes 16 bytes in memory. The root (48) and look-at fields (32) make 80, four goals
    // of 96 bring the left hand to 464, and two hands of 144 reach 752. The 55 floats end at 972
    // and are padded to 976, after which 21 translations of 16 bytes give the image size of 1312.
    EXPECT_EQ(offsetof(HumanPose, m_LeftHandPose), 464u);
    EXPECT_EQ(offsetof(HumanPose, m_DoFArray), 752u);
    EXPECT_EQ(offsetof(HumanPose, m_TDoFArray), 976u);
    EXPECT_EQ(offsetof(HumanGoal, m_HintT), 64u);
    EXPECT_EQ(offsetof(HandPose, m_Override), 128u);

    HumanPose numbered = NumberedPose();
    EXPECT_EQ(BlobImageSize(numbered), 1312u);
    CountingAllocator allocator;
    size_t size = 0;
    HumanPose* copy = CopyBlob(numbered, allocator, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(size, 1312u);
    ExpectSamePose(numbered, *copy, "image copy");
}

TEST(HumanPose, BinaryFormIs272FourByteValuesAndEveryReadRoundTrips)
{
    CountingAllocator allocator;
    HumanPose written = NumberedPose();
    const std::vector<uint8_t> bytes = WriteBlobBinary(written, &allocator);
    ASSERT_EQ(bytes.size(), 1088u);
    auto valueAt = [&bytes](size_t index)
    {
        uint32_t value;
        // Copying the bytes avoids an unaligned or wrongly typed access into the byte buffer.
        std::memcpy(&value, bytes.data() + index * 4, 4);
        return value;
    };
    struct Count
    {
        size_t index;
        uint32_t value;
    };
    // These are the counts written ahead of each list. The root and look-at fields take 17 values,
    // so index 17 holds the goal count. Four goals of 16 values end at 82, and the 10 of the grab
    // transform put the left hand's count at 92. Its 20 values, 4 scalars and the next transform
    // lead to 127, and likewise to 152. After 55 values comes 208, and 21 translations of three
    // floats end at 272.
    for (const Count& c : {Count{17, 4}, Count{92, 20}, Count{127, 20}, Count{152, 55}, Count{208, 21}})
        EXPECT_EQ(valueAt(c.index), c.value) << c.index;

    TypeTree tree;
    BuildBlobTree(written, tree);
    EXPECT_EQ(tree.Root().Version(), 2);
    EXPECT_STREQ(Child(tree.Root(), "m_GoalArray").Type(), "staticvector");
    EXPECT_STREQ(Child(Child(tree.Root(), "m_GoalArray").FirstChild(), "data").Type(), "HumanGoal");
    for (bool safeRead : {false, true})
    {
        HumanPose read;
        ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator));
        ExpectSamePose(written, read, safeRead ? "type-converting read" : "binary read");
    }
}

// A longer stored list is cut to the reader's capacity and its surplus skipped; a shorter one
// overwrites only the entries it has. Six goals weighted 10 to 15 therefore leave 13 in the last
// of four.
TEST(HumanPose, GoalListsLongerOrShorterThanFour)
{
    CountingAllocator allocator;
    GoalsThenMarker<6> six;
    for (uint32_t i = 0; i < 6; ++i)
        six.m_GoalArray[i].m_WeightT = 10.0f + static_cast<float>(i);
    six.m_Marker = 77.0f;
    TypeTree tree;
    BuildBlobTree(six, tree);
    const std::vector<uint8_t> bytes = WriteBlobBinary(six, &allocator);
    for (bool safeRead : {false, true})
    {
        GoalsThenMarker<4> read;
        ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator));
        EXPECT_EQ(read.m_GoalArray[3].m_WeightT, 13.0f) << safeRead;
        EXPECT_EQ(read.m_Marker, 77.0f) << "the two extra goals are skipped " << safeRead;
    }

    // This record has no root, look-at or hand fields, so it can only be read through its type
    // tree.
    StoredPose<2, 21> two;
    two.m_GoalArray[1].m_WeightR = 0.5f;
    HumanPose start;
    start.m_GoalArray[2].m_WeightR = 0.75f;
    HumanPose read = SafeReadPose(two, allocator, start);
    EXPECT_EQ(read.m_GoalArray[1].m_WeightR, 0.5f);
    EXPECT_EQ(read.m_GoalArray[2].m_WeightR, 0.75f) << "goals past the stored ones keep their values";

    // Without a stored goal list the four goals stay.
    TranslationsOnly translations;
    const HumanPose kept = SafeReadPose(translations, allocator, start);
    EXPECT_EQ(kept.m_GoalArray[2].m_WeightR, 0.75f);
}

TEST(HumanPose, VersionOneTranslationsMoveToTheirSlots)
{
    CountingAllocator allocator;
    HumanPose start;
    // Starting from -1 separates a cleared slot (0) from one the read never touched (-1). The
    // binary form holds only x, y and z, so w also shows whether a slot was reset.
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        start.m_TDoFArray[i] = float3(-1.0f, -1.0f, -1.0f, -1.0f);

    StoredPose<4, 8> eight;
    eight.m_Version = 1;
    for (uint32_t i = 0; i < 8; ++i)
        eight.m_TDoFArray[i] = float3(static_cast<float>(i + 1), 0.0f, 0.0f);
    // Old entries 4 to 7 hold 5 to 8 and go to slots 5, 9, 13 and 17. Slots 6 and 7 still hold
    // what was read, and the remaining slots from 8 up are cleared. Slot 5 is both source and
    // target: its 6 must be taken for slot 9 before the 5 from entry 4 replaces it.
    const HumanPose upgraded = SafeReadPose(eight, allocator, start);
    // Entry: expected x (0 for a cleared slot).
    const float expected[kHumanTDoFCount] = {1, 2, 3, 4, 5, 5, 7, 8, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0};
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
    {
        EXPECT_EQ(upgraded.m_TDoFArray[i].x, expected[i]) << i;
        if (i >= 8 && expected[i] == 0.0f)
        {
            EXPECT_EQ(upgraded.m_TDoFArray[i].w, 0.0f) << i;
        }
    }

    // Version 1 alone does not trigger the move; a list that already has all 21 entries is in its
    // final order.
    StoredPose<4, 21> full;
    full.m_Version = 1;
    full.m_TDoFArray[17] = float3(9.0f, 0.0f, 0.0f);
    EXPECT_EQ(SafeReadPose(full, allocator, start).m_TDoFArray[17].x, 9.0f) << "21 stored entries are left as read";

    // The same eight entries marked as version 2 stay in place, and slots beyond them keep the
    // starting -1.
    eight.m_Version = 2;
    const HumanPose current = SafeReadPose(eight, allocator, start);
    EXPECT_EQ(current.m_TDoFArray[5].x, 6.0f) << "a current pose is left as read";
    EXPECT_EQ(current.m_TDoFArray[8].x, -1.0f);
}
