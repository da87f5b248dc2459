/*
 * Exercises a ring buffer of variable-sized records, mostly on one thread: Push copies a record
 * in, and ReadRecord takes the oldest one out and compares bytes and size. The tests cover size
 * rounding, a full ring, records too large to fit, data that wraps round the end and a reader
 * whose buffer is too small. The last test uses Reserve, Write and Commit separately, with a
 * second thread, to show that records become visible in the order of reservation. Each test builds
 * its own buffer, so nothing carries over between them.
 */
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/AtomicCircularBuffer.h"

namespace
{
// A step of 7 gives neighbouring bytes different values, so data that was shifted or joined
// wrongly at the ring end fails the comparison. RecordBytes(3, 40) gives 40, 47, 54; larger values
// wrap modulo 256.
std::vector<uint8_t> RecordBytes(uint32_t count, uint8_t first)
{
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i * 7);
    return bytes;
}

// Reads the oldest record; false when none waits.
bool ReadRecord(AtomicCircularBuffer& buffer, std::vector<uint8_t>& out)
{
    // Must hold the largest record a test pushes. Read also returns true for a record that does
    // not fit, and size would then exceed the array that assign copies from.
    uint8_t data[256];
    uint32_t size = 0;
    if (!buffer.Read(data, sizeof(data), size))
        return false;
    out.assign(data, data + size);
    return true;
}

TEST(AtomicCircularBufferTest, SizeIsRoundedUpToAPowerOfTwo)
{
    struct Case
    {
        uint32_t asked;
        uint32_t size;
    };
    // Covers both limits and the step at a power of two: 0 and 1 are raised to the minimum of 16,
    // 17 goes up to 32, and the largest request is held at 1 << 24, which is 16777216.
    const Case cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {8192, 8192}, {8193, 16384}, {0xFFFFFFFF, 1u << 24}};
    for (const Case& c : cases)
    {
        AtomicCircularBuffer buffer(kMemThread, c.asked);
        EXPECT_EQ(c.size, buffer.GetSize()) << c.asked;
    }
}

TEST(AtomicCircularBufferTest, RecordsComeOutInOrderWithTheirSizes)
{
    AtomicCircularBuffer buffer(kMemThread, 64);
    const std::vector<uint8_t> a = RecordBytes(5, 1), b = RecordBytes(0, 0), c = RecordBytes(12, 40);
    ASSERT_TRUE(buffer.Push(a.data(), 5));
    // An empty record is still a record: it must come out in its turn with size 0, which differs
    // from a Read that returns false.
    ASSERT_TRUE(buffer.Push(nullptr, 0));
    ASSERT_TRUE(buffer.Push(c.data(), 12));

    std::vector<uint8_t> out;
    ASSERT_TRUE(ReadRecord(buffer, out));
    EXPECT_EQ(a, out);
    ASSERT_TRUE(ReadRecord(buffer, out));
    EXPECT_EQ(b, out);
    ASSERT_TRUE(ReadRecord(buffer, out));
    EXPECT_EQ(c, out);
    EXPECT_FALSE(ReadRecord(buffer, out));
    EXPECT_FALSE(buffer.HasCommittedData());
}

TEST(AtomicCircularBufferTest, FullRingAnswersNullUntilTheReaderFreesRoom)
{
    AtomicCircularBuffer buffer(kMemThread, 32);
    const std::vector<uint8_t> data = RecordBytes(28, 3);
    // 4 + 5 rounded up to 8: 12 bytes each.
    ASSERT_TRUE(buffer.Push(data.data(), 5));
    ASSERT_TRUE(buffer.Push(data.data(), 5));
    EXPECT_EQ(nullptr, buffer.Reserve(5)) << "24 of 32 bytes used, a 12-byte record cannot fit";
    EXPECT_TRUE(buffer.Push(data.data(), 4)) << "an 8-byte record fills the ring exactly";
    // Even an empty record needs its 4-byte header, and 12 + 12 + 8 has used all 32 bytes.
    EXPECT_EQ(nullptr, buffer.Reserve(0));

    std::vector<uint8_t> out;
    ASSERT_TRUE(ReadRecord(buffer, out));
    // Reading the oldest record frees 12 bytes, and 4 + 8 takes exactly those again.
    EXPECT_TRUE(buffer.Push(data.data(), 8));
    EXPECT_EQ(nullptr, buffer.Reserve(0));
}

TEST(AtomicCircularBufferTest, RecordsLongerThanTheRingAreRefused)
{
    AtomicCircularBuffer buffer(kMemThread, 32);
    const std::vector<uint8_t> data = RecordBytes(64, 0);
    // 28 bytes is the longest record for this ring: 4 + 28 is 32, while 29 bytes would be rounded
    // up to 32 and need 36.
    EXPECT_EQ(nullptr, buffer.Reserve(29));
    // Sizes near the 32-bit limit must not pass as small ones: 0xFFFFFFFF + 4 wraps to 3, and
    // 0xFFFFFFFD rounded up to a multiple of 4 wraps to 0.
    EXPECT_EQ(nullptr, buffer.Reserve(0xFFFFFFFF));
    EXPECT_EQ(nullptr, buffer.Reserve(0xFFFFFFFD));
    EXPECT_TRUE(buffer.Push(data.data(), 28));
    EXPECT_TRUE(buffer.HasCommittedData());
}

TEST(AtomicCircularBufferTest, DataRunsOnAcrossTheRingEnd)
{
    AtomicCircularBuffer buffer(kMemThread, 32);
    std::vector<uint8_t> out;
    // Move the offsets to 24, so the next record's data crosses the end.
    const std::vector<uint8_t> filler = RecordBytes(20, 9);
    ASSERT_TRUE(buffer.Push(filler.data(), 20));
    ASSERT_TRUE(ReadRecord(buffer, out));

    // The records start at offsets 24, 12, 4 and 12. The 13-byte one has 4 bytes before the end
    // and 9 after it, the 20-byte one 16 and 4, the 1-byte one does not cross, and the 27-byte one
    // fills the whole ring with 16 and 11.
    for (uint32_t size : {13u, 20u, 1u, 27u})
    {
        const std::vector<uint8_t> data = RecordBytes(size, static_cast<uint8_t>(size));
        ASSERT_TRUE(buffer.Push(data.data(), size)) << size;
        ASSERT_TRUE(ReadRecord(buffer, out)) << size;
        EXPECT_EQ(data, out) << size;
    }
}

TEST(AtomicCircularBufferTest, RecordLargerThanTheReadersBufferStaysInPlace)
{
    AtomicCircularBuffer buffer(kMemThread, 64);
    const std::vector<uint8_t> data = RecordBytes(10, 1);
    ASSERT_TRUE(buffer.Push(data.data(), 10));
    uint8_t small[4];
    uint32_t size = 0;
    // True here means that a record waits, not that it was copied: size reports the 10 bytes
    // needed, and the record stays for a second Read with enough room.
    ASSERT_TRUE(buffer.Read(small, sizeof(small), size));
    EXPECT_EQ(10u, size);
    std::vector<uint8_t> out;
    ASSERT_TRUE(ReadRecord(buffer, out));
    EXPECT_EQ(data, out);
}

TEST(AtomicCircularBufferTest, LaterReservationWaitsForTheEarlierCommit)
{
    AtomicCircularBuffer buffer(kMemThread, 64);
    const uint8_t first[4] = {1, 2, 3, 4};
    const uint8_t second[4] = {5, 6, 7, 8};
    // Reserved before the thread starts, so this record is certain to be the earlier one.
    void* early = buffer.Reserve(4);
    ASSERT_NE(nullptr, early);

    std::atomic<bool> committed{false};
    std::thread later(
        [&]
        {
            void* record = buffer.Reserve(4);
            buffer.Write(record, second);
            buffer.Commit(record);
            committed = true;
        });
    // Whether or not the other thread has reached its commit yet, nothing may
    // be visible while the earlier reservation is open.
    EXPECT_FALSE(buffer.HasCommittedData());
    EXPECT_FALSE(committed.load());

    buffer.Write(early, first);
    // Must come before the join, because the other thread's Commit does not return until this
    // earlier record is committed.
    buffer.Commit(early);
    later.join();

    std::vector<uint8_t> out;
    ASSERT_TRUE(ReadRecord(buffer, out));
    EXPECT_EQ(std::vector<uint8_t>(first, first + 4), out);
    ASSERT_TRUE(ReadRecord(buffer, out));
    EXPECT_EQ(std::vector<uint8_t>(second, second + 4), out);
}
} // namespace
