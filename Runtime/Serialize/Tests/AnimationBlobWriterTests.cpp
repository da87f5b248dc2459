/*
 * Writes small records through AnimationBlobWriter and checks the raw bytes: where each pointee
 * lands, what its pointer stores and how large the blob grows. Records nest through lambdas. A
 * parent's block is reserved whole first, pointees are appended behind it, and the parent's
 * remaining fields go on filling the reserved block. A stored pointer is the target's position
 * minus the pointer's own position, so the expected values follow from the layout of each test.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/AnimationBlobWriter.h"

namespace
{
// Reads a stored offset that is 8 bytes wide, or 4 for any other width, and widens it with its
// sign. The copy through memcpy works at any byte position, aligned or not.
int64_t ReadBlobPointer(const dynamic_array<uint8_t>& blob, size_t position, size_t width)
{
    if (width == 8)
    {
        int64_t value;
        std::memcpy(&value, blob.data() + position, 8);
        return value;
    }
    int32_t value;
    std::memcpy(&value, blob.data() + position, 4);
    return value;
}

int32_t ReadBlobInt(const dynamic_array<uint8_t>& blob, size_t position)
{
    int32_t value;
    std::memcpy(&value, blob.data() + position, 4);
    return value;
}

// A leaf record of two ints (8 bytes, aligned to 8).
void WriteBlobLeaf(AnimationBlobWriter& writer, int32_t a, int32_t b)
{
    writer.WriteRecord(8, 8, [&](AnimationBlobWriter& w) {
        w.TransferBasicData(a);
        w.TransferBasicData(b);
    });
}

TEST(AnimationBlobWriter, PointerWidthFollowsTheTargetPlatform)
{
    struct Case
    {
        int32_t platform;
        size_t width;
    };
    // Platform -2 is expected to use the pointer width of the running process, while the other
    // numbers each have a fixed width whatever machine runs the test.
    const Case cases[] = {{-2, sizeof(void*)}, {19, 8}, {24, 8}, {25, 8}, {1, 4}, {13, 4}};
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> blob;
        AnimationBlobWriter writer(blob, kNoTransferFlags, c.platform);
        EXPECT_EQ(writer.GetPointerSize(), c.width) << c.platform;
        // Root: a pointer then an int; the int follows the pointer directly.
        writer.WriteRecord(16, 8, [&](AnimationBlobWriter& w) {
            w.WriteOffsetPtr(true, 8, [](AnimationBlobWriter& inner) { WriteBlobLeaf(inner, 7, 9); });
            w.TransferBasicData(int32_t{5});
        });
        // The int sits at 4 behind a 4-byte pointer and at 8 behind an 8-byte one. The root
        // reserves 16 bytes either way, so the leaf starts at 16 and the blob ends at 16 + 8 = 24.
        EXPECT_EQ(ReadBlobInt(blob, c.width), 5) << c.platform;
        EXPECT_EQ(ReadBlobPointer(blob, 0, c.width), 16) << c.platform;
        EXPECT_EQ(ReadBlobInt(blob, 16), 7);
        EXPECT_EQ(ReadBlobInt(blob, 20), 9);
        EXPECT_EQ(blob.size(), 24u);
        // Each WriteRecord has to close the block it opened, so none is left open once the root is
        // done.
        EXPECT_EQ(writer.GetBlockDepth(), 0u);
    }
}

// The int64 fills 0..8, the null pointer 8..16 and the int 16..20 of the 24-byte record. These
// positions, like those in the other tests that use platform -2 with pointers, assume a process
// with 8-byte pointers.
TEST(AnimationBlobWriter, NullPointerStoresZeroAndAppendsNothing)
{
    dynamic_array<uint8_t> blob;
    AnimationBlobWriter writer(blob, kNoTransferFlags, -2);
    OffsetPtrWriteRecord record{};
    writer.WriteRecord(24, 8, [&](AnimationBlobWriter& w) {
        w.TransferBasicData(int64_t{-1});
        record = w.BeginOffsetPtr(false, 8);
        w.TransferBasicData(int32_t{3});
    });
    EXPECT_EQ(blob.size(), 24u);
    EXPECT_EQ(ReadBlobPointer(blob, 8, 8), 0);
    EXPECT_EQ(ReadBlobInt(blob, 16), 3);
    // `record` starts zeroed, so 0xFFFFF in both offsets must come from BeginOffsetPtr; it is what
    // a null pointer gives in place of real positions.
    EXPECT_EQ(record.pointerOffset, 0xFFFFFu);
    EXPECT_EQ(record.targetOffset, 0xFFFFFu);
    EXPECT_FALSE(writer.IsReserveNeeded());
}

TEST(AnimationBlobWriter, PointerIsRelativeToItsOwnPosition)
{
    dynamic_array<uint8_t> blob;
    AnimationBlobWriter writer(blob, kNoTransferFlags, -2);
    OffsetPtrWriteRecord record{};
    writer.WriteRecord(40, 8, [&](AnimationBlobWriter& w) {
        w.TransferBasicData(int64_t{1});
        // The target offset is the blob's end at this moment, 40, so the leaf has to be the next
        // thing appended for the pointer to reach it.
        record = w.BeginOffsetPtr(true, 8);
        WriteBlobLeaf(w, 11, 12);
    });
    EXPECT_EQ(record.pointerOffset, 8u);
    EXPECT_EQ(record.targetOffset, 40u);
    // 40 - 8 = 32: the distance from the pointer's own position, not the position 40 within the
    // blob.
    EXPECT_EQ(ReadBlobPointer(blob, 8, 8), 32);
    EXPECT_EQ(ReadBlobInt(blob, 40), 11);
}

TEST(AnimationBlobWriter, FirstPointeeAndItsSubtreePrecedeTheSecond)
{
    dynamic_array<uint8_t> blob;
    AnimationBlobWriter writer(blob, kNoTransferFlags, 1);
    writer.WriteRecord(8, 4, [&](AnimationBlobWriter& w) {
        // First pointee: a record holding a pointer to a leaf.
        w.WriteOffsetPtr(true, 4, [](AnimationBlobWriter& a) {
            a.WriteRecord(4, 4, [](AnimationBlobWriter& inner) {
                // The leaf asks for alignment 8, so it cannot start at 12 where its parent ends;
                // it moves to 16 and bytes 12..16 become padding.
                inner.WriteOffsetPtr(true, 8, [](AnimationBlobWriter& leaf) { WriteBlobLeaf(leaf, 1, 2); });
            });
        });
        w.WriteOffsetPtr(true, 8, [](AnimationBlobWriter& b) { WriteBlobLeaf(b, 3, 4); });
    });
    // Root 0..8, first pointee 8..12, its leaf 16..24, second leaf 24..32.
    ASSERT_EQ(blob.size(), 32u);
    // Each value is target minus pointer: 8 - 0 = 8 for the first, 16 - 8 = 8 for the nested one,
    // and 24 - 4 = 20 for the root's second pointer.
    EXPECT_EQ(ReadBlobPointer(blob, 0, 4), 8);
    EXPECT_EQ(ReadBlobPointer(blob, 8, 4), 8);
    EXPECT_EQ(ReadBlobInt(blob, 16), 1);
    EXPECT_EQ(ReadBlobPointer(blob, 4, 4), 20);
    EXPECT_EQ(ReadBlobInt(blob, 24), 3);
    EXPECT_EQ(ReadBlobInt(blob, 12), 0); // padding stays zero
}

// Sharing goes by content: the second leaf equals the first byte for byte, while the third differs
// in one int and keeps its own copy. With sharing the leaves lie at 24 and 32 and the blob ends at
// 40; without it they lie at 24, 32 and 40 and it ends at 48.
TEST(AnimationBlobWriter, IdenticalPointeesAreWrittenOnceWhenSharing)
{
    for (bool share : {false, true})
    {
        dynamic_array<uint8_t> blob;
        AnimationBlobWriter writer(blob, kNoTransferFlags, -2, share);
        writer.WriteRecord(24, 8, [&](AnimationBlobWriter& w) {
            w.WriteOffsetPtr(true, 8, [](AnimationBlobWriter& a) { WriteBlobLeaf(a, 5, 6); });
            w.WriteOffsetPtr(true, 8, [](AnimationBlobWriter& b) { WriteBlobLeaf(b, 5, 6); });
            w.WriteOffsetPtr(true, 8, [](AnimationBlobWriter& c) { WriteBlobLeaf(c, 5, 7); });
        });
        if (share)
        {
            ASSERT_EQ(blob.size(), 40u);
            EXPECT_EQ(8 + ReadBlobPointer(blob, 8, 8), 24); // sent to the first copy
            EXPECT_EQ(16 + ReadBlobPointer(blob, 16, 8), 32);
        }
        else
        {
            ASSERT_EQ(blob.size(), 48u);
            EXPECT_EQ(8 + ReadBlobPointer(blob, 8, 8), 32);
        }
    }
}

TEST(AnimationBlobWriter, SharingNeverPointsIntoFieldsStillToBeWritten)
{
    dynamic_array<uint8_t> blob;
    AnimationBlobWriter writer(blob, kNoTransferFlags, -2, true);
    writer.WriteRecord(24, 8, [&](AnimationBlobWriter& w) {
        // A zero pointee matches the root's unwritten zeros; it must not be
        // sent there, since the root's last field overwrites them.
        w.WriteOffsetPtr(true, 8, [](AnimationBlobWriter& a) { WriteBlobLeaf(a, 0, 0); });
        w.TransferBasicData(int64_t{42});
        w.TransferBasicData(int64_t{43});
    });
    // The root's 24 bytes plus a separate 8-byte copy of the leaf, although the root still held
    // eight zero bytes when the leaf was written.
    ASSERT_EQ(blob.size(), 32u);
    EXPECT_EQ(ReadBlobPointer(blob, 0, 8), 24);
}

TEST(AnimationBlobWriter, FieldPastItsBlockIsRefused)
{
    dynamic_array<uint8_t> blob;
    AnimationBlobWriter writer(blob, kNoTransferFlags, -2);
    // Room for exactly one int: the first field fills 0..4 and the second would end at 8.
    writer.ReserveAligned(4, 4);
    EXPECT_TRUE(writer.TransferBasicData(int32_t{1}));
    LogCapture log;
    EXPECT_FALSE(writer.TransferBasicData(int32_t{2}));
    // A refused field must leave the blob as it was instead of growing it.
    EXPECT_EQ(blob.size(), 4u);
    EXPECT_TRUE(log.Contains("a field lies past its record's block"));
}
} // namespace
