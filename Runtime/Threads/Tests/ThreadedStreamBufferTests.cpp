/*
 * Checks the layout and limits of ThreadedStreamBuffer on a single thread, in its ring, growable
 * and fixed modes. Positions are followed with exact numbers: a value is aligned, placed whole,
 * and in a ring moved to offset 0 when it would cross the end. The reader repeats the writer's
 * sizes and alignments, because the stream does not describe its own contents. Refused calls are
 * counted through LogCapture. The last tests record into a growable stream and replay its bytes
 * through a fixed one.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
// The step of 13 is odd, so 256 neighbouring bytes all differ and a block shifted by a few bytes
// does not compare equal.
std::vector<uint8_t> StreamBytes(uint32_t count, uint8_t first)
{
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i * 13);
    return bytes;
}

TEST(ThreadedStreamBufferTest, RingModeLayout)
{
    struct Case
    {
        uint32_t asked;
        uint32_t ringSize;
    };
    // Sizes go up to a power of two and to at least 64: 100 becomes 128, while 4096 stays as it
    // is.
    const Case cases[] = {{0, 64}, {1, 64}, {100, 128}, {4096, 4096}, {8 * 1024 * 1024, 8 * 1024 * 1024}};
    for (const Case& c : cases)
    {
        ThreadedStreamBuffer stream(kMemGfxThread);
        ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeRing, c.asked));
        EXPECT_EQ(ThreadedStreamBuffer::kModeRing, stream.GetMode());
        EXPECT_EQ(c.ringSize, stream.GetRingSize()) << c.asked;
        EXPECT_EQ(c.ringSize / 2, stream.GetBlockLimit()) << c.asked;
        // Nothing has been written yet, so the writer may use the whole ring.
        EXPECT_EQ(c.ringSize, stream.GetWriteLimit()) << c.asked;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(stream.GetRingBase()) % 64);
        EXPECT_EQ(0u, stream.GetPublishedWritePosition());
        EXPECT_EQ(0u, stream.GetPublishedReadPosition());
    }
}

TEST(ThreadedStreamBufferTest, RingLargerThanAllowedIsLoggedAndCut)
{
    LogCapture log;
    ThreadedStreamBuffer stream(kMemGfxThread);
    // An oversized request still succeeds, with the ring cut to the maximum and one error logged.
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeRing, 0xFFFFFFFFu));
    EXPECT_EQ(ThreadedStreamBuffer::kMaximumRingSize, stream.GetRingSize());
    EXPECT_EQ(64u * 1024 * 1024, stream.GetRingSize());
    EXPECT_EQ(1u, log.Count(kLogTypeError));
}

TEST(ThreadedStreamBufferTest, CreateRefusesASecondCreationAndUnknownModes)
{
    LogCapture log;
    ThreadedStreamBuffer stream(kMemGfxThread);
    // The fixed mode is reached only through the constructor that takes a block, so Create refuses
    // it.
    EXPECT_FALSE(stream.Create(ThreadedStreamBuffer::kModeFixed, 64));
    // 3 is no mode but lies within the enumeration's values (7 would not).
    EXPECT_FALSE(stream.Create(static_cast<ThreadedStreamBuffer::Mode>(3), 64));
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeRing, 64));
    // Refused because the stream already exists, even though the mode itself is valid. This makes
    // the third error.
    EXPECT_FALSE(stream.Create(ThreadedStreamBuffer::kModeGrowable, 0));
    EXPECT_EQ(3u, log.Count(kLogTypeError));

    const uint8_t block[8] = {};
    ThreadedStreamBuffer fixed(block, sizeof(block));
    // A stream built over a block counts as created from the start.
    EXPECT_FALSE(fixed.Create(ThreadedStreamBuffer::kModeRing, 64));
}

TEST(ThreadedStreamBufferTest, UncreatedStreamRefusesWritesAndReads)
{
    LogCapture log;
    ThreadedStreamBuffer stream(kMemGfxThread);
    EXPECT_EQ(nullptr, stream.GetWriteDataPointer(4, 4));
    // Returns null at once; a read that waited for data would never end here.
    EXPECT_EQ(nullptr, stream.GetReadDataPointer(4, 4));
    EXPECT_EQ(2u, log.Count(kLogTypeError));
}

// One thread may write and read a ring as long as the writer never needs
// room the reader has not freed; both sides then wrap at the same places.
TEST(ThreadedStreamBufferTest, RingValuesWrapAtTheSamePlacesOnBothSides)
{
    ThreadedStreamBuffer stream(kMemGfxThread);
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeRing, 64));

    // 44 bytes of values, read back, then a 32-byte value that does not fit
    // before the end (48 + 32 > 64) and goes to offset 0.
    stream.WriteValueType<uint32_t>(0x11111111u);
    // Aligned to 8, so it takes offsets 8 to 16 and leaves 4 unused bytes after the first value.
    // The 28-byte block then runs from 16 to 44.
    stream.WriteValueType<uint64_t>(0x2222222222222222ull);
    void* block = stream.GetWriteDataPointer(28, 4);
    ASSERT_NE(nullptr, block);
    std::memset(block, 0x33, 28);
    // The private position moves as soon as room is handed out, while the published one moves only
    // with the submit.
    EXPECT_EQ(44u, stream.GetWritePosition());
    stream.WriteSubmitData();
    EXPECT_EQ(44u, stream.GetPublishedWritePosition());

    // The same sizes and alignments as on the writing side, so the reader skips the same padding.
    EXPECT_EQ(0x11111111u, stream.ReadValueType<uint32_t>());
    EXPECT_EQ(0x2222222222222222ull, stream.ReadValueType<uint64_t>());
    const void* read = stream.GetReadDataPointer(28, 4);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(std::vector<uint8_t>(28, 0x33),
              std::vector<uint8_t>(static_cast<const uint8_t*>(read), static_cast<const uint8_t*>(read) + 28));
    stream.ReadReleaseData();
    EXPECT_EQ(44u, stream.GetPublishedReadPosition());

    const std::vector<uint8_t> data = StreamBytes(32, 5);
    void* wrapped = stream.GetWriteDataPointer(32, 8);
    // Offset 44 is first aligned to 48, and the 16 bytes left there are skipped.
    ASSERT_EQ(stream.GetRingBase(), wrapped);
    std::memcpy(wrapped, data.data(), 32);
    stream.WriteSubmitData();
    // The wrap adds the ring size to the base, so the position is 64 + 32 = 96 and not 32.
    // Published positions thus keep growing across a wrap.
    EXPECT_EQ(64u + 32u, stream.GetPublishedWritePosition()) << "published positions carry the wrap base";

    const void* readWrapped = stream.GetReadDataPointer(32, 8);
    // The reader reaches offset 0 by the same calculation; nothing in the stream tells it to wrap.
    ASSERT_EQ(stream.GetRingBase(), readWrapped);
    EXPECT_EQ(0, std::memcmp(readWrapped, data.data(), 32));
    stream.ReadReleaseData();
    EXPECT_EQ(64u + 32u, stream.GetPublishedReadPosition());
}

TEST(ThreadedStreamBufferTest, WriteLimitFollowsTheReadersPublishedPosition)
{
    ThreadedStreamBuffer stream(kMemGfxThread);
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeRing, 128));
    // Longer than the block limit of 64 but accepted, since a single value is refused only when it
    // exceeds the ring.
    ASSERT_NE(nullptr, stream.GetWriteDataPointer(100, 4));
    stream.WriteSubmitData();
    // Takes 60 of the 100 published bytes, so the writer may later reuse just that part.
    ASSERT_NE(nullptr, stream.GetReadDataPointer(60, 4));
    stream.ReadReleaseData();

    // 100 + 40 passes the end: the value goes to offset 0, where the reader
    // has freed 60 bytes.
    void* at = stream.GetWriteDataPointer(40, 4);
    EXPECT_EQ(stream.GetRingBase(), at);
    // The limit is the end of the freed part and not the end of the ring, so the 40 bytes at 100
    // still waiting for the reader are kept.
    EXPECT_EQ(60u, stream.GetWriteLimit());
}

TEST(ThreadedStreamBufferTest, ValueLongerThanTheRingIsRefused)
{
    LogCapture log;
    ThreadedStreamBuffer stream(kMemGfxThread);
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeRing, 64));
    EXPECT_EQ(nullptr, stream.GetWriteDataPointer(65, 4));
    // So close to the top of 32 bits that adding a position could overflow and make the value look
    // small.
    EXPECT_EQ(nullptr, stream.GetWriteDataPointer(0xFFFFFFF0u, 4));
    EXPECT_EQ(nullptr, stream.GetReadDataPointer(65, 4));
    EXPECT_EQ(3u, log.Count(kLogTypeError));
    // A refused value leaves the position where it was, so the stream can go on being used.
    EXPECT_EQ(0u, stream.GetWritePosition());
}

TEST(ThreadedStreamBufferTest, GrowableStreamGrowsToTheLargerOfTheNewEndAndTwiceItsSize)
{
    ThreadedStreamBuffer stream(kMemGfxThread);
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeGrowable, 0));
    EXPECT_EQ(ThreadedStreamBuffer::kUnlimitedBlock, stream.GetBlockLimit());
    EXPECT_EQ(0u, stream.GetRingSize());

    ASSERT_NE(nullptr, stream.GetWriteDataPointer(10, 4));
    EXPECT_EQ(4096u, stream.GetRingSize()) << "at least 4,096 bytes";
    // Starts at 12 after alignment and ends at 4102. That is past 4096 but below twice the size,
    // so doubling decides.
    ASSERT_NE(nullptr, stream.GetWriteDataPointer(4090, 4));
    EXPECT_EQ(8192u, stream.GetRingSize()) << "twice the old size";
    // Starts at 4104 and ends at 24104, more than twice 8192 = 16384, so the new end decides.
    ASSERT_NE(nullptr, stream.GetWriteDataPointer(20000, 4));
    EXPECT_EQ(4104 + 20000u, stream.GetRingSize()) << "the new end when that is larger";
    EXPECT_EQ(4104 + 20000u, stream.GetRecordedSize());
}

TEST(ThreadedStreamBufferTest, GrowableStreamKeepsItsRecordingAndCanBeEmptied)
{
    ThreadedStreamBuffer stream(kMemGfxThread);
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeGrowable, 0));
    for (uint32_t i = 0; i < 3000; ++i)
        stream.WriteValueType<uint32_t>(i * 3);
    ASSERT_EQ(12000u, stream.GetRecordedSize());
    // Fetched after the last write, because growing may move the storage.
    const uint32_t* recorded = static_cast<const uint32_t*>(stream.GetRecordedData());
    for (uint32_t i = 0; i < 3000; ++i)
        ASSERT_EQ(i * 3, recorded[i]) << i;

    const uint32_t capacity = stream.GetRingSize();
    // Forgets the contents but keeps the storage, so the next recording starts at offset 0 without
    // having to grow again.
    stream.ResetRecording();
    EXPECT_EQ(0u, stream.GetRecordedSize());
    EXPECT_EQ(capacity, stream.GetRingSize());
    stream.WriteValueType<uint32_t>(77);
    EXPECT_EQ(4u, stream.GetRecordedSize());
    EXPECT_EQ(77u, *static_cast<const uint32_t*>(stream.GetRecordedData()));
}

TEST(ThreadedStreamBufferTest, GrowableStreamStartsWithTheGivenStorage)
{
    ThreadedStreamBuffer stream(kMemGfxThread);
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeGrowable, 100));
    // The smallest storage, 4096 bytes, applies at creation just as it does on growth.
    EXPECT_EQ(4096u, stream.GetRingSize());
    EXPECT_EQ(4096u, stream.GetWriteLimit());
    EXPECT_EQ(0u, stream.GetRecordedSize());
}

TEST(ThreadedStreamBufferTest, FixedBlockIsReadableFromTheStartAndNeverOverRead)
{
    LogCapture log;
    uint32_t block[4] = {10, 20, 30, 40};
    ThreadedStreamBuffer stream(block, sizeof(block));
    EXPECT_EQ(ThreadedStreamBuffer::kModeFixed, stream.GetMode());
    EXPECT_EQ(ThreadedStreamBuffer::kUnlimitedBlock, stream.GetBlockLimit());
    EXPECT_EQ(16u, stream.GetReadEnd());

    EXPECT_EQ(10u, stream.ReadValueType<uint32_t>());
    EXPECT_EQ(static_cast<const void*>(&block[1]), stream.GetReadDataPointer(8, 4));
    // The refused read does not move the position, which is why the next one still finds 40.
    EXPECT_EQ(nullptr, stream.GetReadDataPointer(8, 4)) << "only 4 bytes are left";
    EXPECT_EQ(40u, stream.ReadValueType<uint32_t>());
    // A value read past the end gives zero and logs an error, the second one here.
    EXPECT_EQ(0u, stream.ReadValueType<uint32_t>()) << "nothing is left: a zero value";
    EXPECT_EQ(2u, log.Count(kLogTypeError));

    // A fixed stream is for reading only, so the write is refused and the block stays unchanged.
    EXPECT_EQ(nullptr, stream.GetWriteDataPointer(4, 4));
    EXPECT_EQ(3u, log.Count(kLogTypeError));
    EXPECT_EQ(10u, block[0]);
}

// A block recorded by a growable stream, streamed in chunks, reads back
// through a stream over the recorded bytes, as a replayed recording does.
TEST(ThreadedStreamBufferTest, StreamedBlockReadsBackChunkByChunk)
{
    const std::vector<uint8_t> data = StreamBytes(10000, 1);
    ThreadedStreamBuffer recording(kMemGfxThread);
    ASSERT_TRUE(recording.Create(ThreadedStreamBuffer::kModeGrowable, 0));
    // The second argument is the alignment; the replay passes 1 as well to stay in step.
    recording.WriteValueType<uint8_t>(0xAB, 1);
    recording.WriteStreamingData(data.data(), 10000, 4, 4096);
    recording.WriteValueType<uint32_t>(0xC0FFEE);
    // 1 byte and 3 of padding, the length, three chunks (4096, 4096, 1808), the tail value.
    ASSERT_EQ(4u + 4 + 10000 + 4, recording.GetRecordedSize());

    // Reads the recording's own storage, so the recording must stay alive and must not grow during
    // the replay.
    ThreadedStreamBuffer replay(recording.GetRecordedData(), recording.GetRecordedSize());
    EXPECT_EQ(0xAB, replay.ReadValueType<uint8_t>(1));
    std::vector<uint8_t> out(10000);
    // Uses the length, alignment and chunk size of the write, so the chunks and any padding fall
    // at the same offsets.
    replay.ReadStreamingData(out.data(), 10000, 4, 4096);
    EXPECT_EQ(data, out);
    EXPECT_EQ(0xC0FFEEu, replay.ReadValueType<uint32_t>());
}

TEST(ThreadedStreamBufferTest, StreamedBlockOfAnotherLengthKeepsTheStreamInStep)
{
    const std::vector<uint8_t> data = StreamBytes(300, 9);
    ThreadedStreamBuffer recording(kMemGfxThread);
    ASSERT_TRUE(recording.Create(ThreadedStreamBuffer::kModeGrowable, 0));
    // Stored as a length and chunks of 128, 128 and 44 bytes.
    recording.WriteStreamingData(data.data(), 300, 4, 128);
    recording.WriteValueType<uint32_t>(1234);
    recording.WriteStreamingData(nullptr, 0, 4, 128);
    recording.WriteValueType<uint32_t>(5678);

    LogCapture log;
    ThreadedStreamBuffer replay(recording.GetRecordedData(), recording.GetRecordedSize());
    std::vector<uint8_t> out(100, 0xEE);
    // Asks for 100 of 300 bytes: the first 100 are copied, the other 200 are skipped and the
    // difference is logged once. Without the skip, 1234 would be read from the middle of the
    // block.
    replay.ReadStreamingData(out.data(), 100, 4, 128);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 100), out);
    EXPECT_EQ(1234u, replay.ReadValueType<uint32_t>());
    EXPECT_EQ(1u, log.Count(kLogTypeError));

    // An empty block with a null pointer is valid on both sides and adds no error.
    replay.ReadStreamingData(nullptr, 0, 4, 128);
    EXPECT_EQ(5678u, replay.ReadValueType<uint32_t>());
    EXPECT_EQ(1u, log.Count(kLogTypeError));
}

} // namespace
