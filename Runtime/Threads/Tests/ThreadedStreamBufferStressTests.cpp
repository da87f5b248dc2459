/*
 * Drives a ThreadedStreamBuffer in ring mode from a writer and a reader thread at the same time.
 * The first test sends over ten megabytes of records of mixed length, and both sides produce the
 * same pseudo-random sequence, so the reader can check every record without sharing data with the
 * writer. The other two force one side to sleep and use the wait hooks to see exactly one sleep
 * and one wake-up. The writer must submit data before it wakes the reader, and the reader must
 * finish with a value before it releases it.
 */
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
// Cannot be mistaken for a length, because record sizes stay below four times the block limit.
constexpr uint32_t kEndOfRecords = 0xFFFFFFFF;

// The bytes of a record, made the same way on both sides.
class RecordSource
{
public:
    // For a block limit of 8192 the long records have 8192 to 32767 bytes and the others 0 to
    // 8192. Each call advances the state, so both sides must call NextSize and Fill in the same
    // order.
    uint32_t NextSize(uint32_t blockLimit)
    {
        // A third of the records are longer than the block limit and go
        // through the ring in chunks; the rest are written in place, of
        // every length and so crossing the ring's end at every offset.
        const uint32_t r = Next();
        return r % 3 == 0 ? blockLimit + Next() % (3 * blockLimit) : Next() % (blockLimit + 1);
    }
    void Fill(std::vector<uint8_t>& bytes, uint32_t size)
    {
        bytes.resize(size);
        uint32_t value = Next();
        for (uint32_t i = 0; i < size; ++i)
        {
            value = value * 1664525u + 1013904223u;
            // Takes the top byte, since the low bits of such a generator repeat after short
            // periods.
            bytes[i] = static_cast<uint8_t>(value >> 24);
        }
    }

private:
    // A xorshift step: from a non-zero state it never reaches zero, where it would stay stuck.
    uint32_t Next()
    {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return m_State;
    }
    // The same non-zero start on both sides makes the two sequences equal.
    uint32_t m_State = 0x9E3779B9u;
};

TEST(ThreadedStreamBufferStressTest, TenMegabytesThroughASmallRingArriveByteIdentical)
{
    constexpr uint64_t kTotalBytes = 10 * 1024 * 1024;
    ThreadedStreamBuffer stream(kMemGfxThread);
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeRing, 16 * 1024));
    const uint32_t blockLimit = stream.GetBlockLimit();

    std::thread writer(
        [&stream, blockLimit]
        {
            RecordSource source;
            std::vector<uint8_t> bytes;
            uint64_t written = 0;
            // Only record bytes count towards the total; lengths and the 8-byte values are extra.
            for (uint32_t record = 0; written < kTotalBytes; ++record)
            {
                const uint32_t size = source.NextSize(blockLimit);
                source.Fill(bytes, size);
                // Not submitted by itself; the length is published together with what follows it.
                stream.WriteValueType<uint32_t>(size);
                // Some records carry an 8-byte value at 8-byte alignment.
                if (record % 5 == 0)
                    stream.WriteValueType<uint64_t>(0x0123456789ABCDEFull + record);
                if (size <= blockLimit)
                {
                    void* at = stream.GetWriteDataPointer(size, 4);
                    // The bytes must be in place before the submit, after which the reader may
                    // look at them.
                    std::memcpy(at, bytes.data(), size);
                    stream.WriteSubmitData();
                    stream.WakeReader();
                }
                else
                {
                    // No submit follows here. A record can be longer than the whole ring, 32767
                    // bytes against 16384, so the call has to publish chunks itself for the reader
                    // to free room.
                    stream.WriteStreamingData(bytes.data(), size, 4, 4096);
                }
                written += size;
            }
            stream.WriteValueType<uint32_t>(kEndOfRecords);
            stream.WriteSubmitData();
            stream.WakeReader();
        });

    RecordSource expected;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> streamed;
    uint64_t received = 0;
    uint32_t mismatches = 0;
    for (uint32_t record = 0;; ++record)
    {
        const uint32_t size = stream.ReadValueType<uint32_t>();
        if (size == kEndOfRecords)
            break;
        // Drawn only after the end mark is ruled out, because the writer draws no size for that
        // mark.
        const uint32_t expectedSize = expected.NextSize(blockLimit);
        expected.Fill(bytes, expectedSize);
        if (size != expectedSize)
        {
            ADD_FAILURE() << "record " << record << " has " << size << " bytes, expected " << expectedSize;
            // With a wrong length the place of the next record is unknown, so reading on would
            // only add false mismatches.
            break;
        }
        // The order of the operands matters: the 8-byte value is read only for records that carry
        // one, otherwise record bytes would be consumed.
        if (record % 5 == 0 && stream.ReadValueType<uint64_t>() != 0x0123456789ABCDEFull + record)
            ++mismatches;
        if (size <= blockLimit)
        {
            const void* at = stream.GetReadDataPointer(size, 4);
            // Compared before the release, since the writer may overwrite the bytes afterwards.
            if (std::memcmp(at, bytes.data(), size) != 0)
                ++mismatches;
            stream.ReadReleaseData();
        }
        else
        {
            streamed.assign(size, 0);
            stream.ReadStreamingData(streamed.data(), size, 4, 4096);
            if (streamed != bytes)
                ++mismatches;
        }
        received += size;
    }
    writer.join();

    EXPECT_EQ(0u, mismatches);
    // The last record may pass the total, so this is a lower bound.
    EXPECT_GE(received, kTotalBytes);
}

// Both sides run in turn here, so each wait is certain to happen.
std::atomic<uint32_t> s_WriterHookCalls[2];
std::atomic<uint32_t> s_ReaderHookCalls[2];

// Index 1 counts the calls made when a wait begins and index 0 those made when it ends. The hook
// receives no user data, so the counters are global and each test clears them first.
void WriterHook(uint32_t waiting)
{
    s_WriterHookCalls[waiting != 0 ? 1 : 0].fetch_add(1);
}

void ReaderHook(uint32_t waiting)
{
    s_ReaderHookCalls[waiting != 0 ? 1 : 0].fetch_add(1);
}

template <class Condition> void WaitUntil(Condition condition)
{
    while (!condition())
        std::this_thread::yield();
}

TEST(ThreadedStreamBufferStressTest, WriterSleepsOnAFullRingUntilTheReaderFreesRoom)
{
    for (std::atomic<uint32_t>& calls : s_WriterHookCalls)
        calls = 0;
    ThreadedStreamBuffer stream(kMemGfxThread);
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeRing, 4096));
    // Set before the writer starts, so its first wait cannot be missed.
    stream.SetWriterWaitHook(&WriterHook);

    std::thread writer(
        [&stream]
        {
            for (uint8_t value = 1; value <= 3; ++value)
            {
                // Two values fill 3000 of 4096 bytes. The third would end at 4500, and the start
                // of the ring is still unread, so the writer sleeps inside this call.
                void* at = stream.GetWriteDataPointer(1500, 4);
                std::memset(at, value, 1500);
                stream.WriteSubmitData();
                stream.WakeReader();
            }
        });

    // The third value needs room the reader has not freed: the writer calls
    // its hook with 1 and sleeps.
    WaitUntil([] { return s_WriterHookCalls[1].load() == 1; });
    EXPECT_EQ(0u, s_WriterHookCalls[0].load());
    EXPECT_TRUE(stream.IsWriterSleeping());

    for (uint8_t value = 1; value <= 3; ++value)
    {
        const uint8_t* at = static_cast<const uint8_t*>(stream.GetReadDataPointer(1500, 4));
        EXPECT_EQ(value, at[0]);
        // Checks the last byte as well as the first, to catch a value that was partly overwritten.
        EXPECT_EQ(value, at[1499]);
        stream.ReadReleaseData();
    }
    writer.join();
    EXPECT_EQ(1u, s_WriterHookCalls[1].load());
    // One wake-up for one sleep: the writer did not go back to waiting for the same room.
    EXPECT_EQ(1u, s_WriterHookCalls[0].load());
    EXPECT_FALSE(stream.IsWriterSleeping());
}

TEST(ThreadedStreamBufferStressTest, ReaderSleepsOnAnEmptyRingUntilTheWriterPublishes)
{
    for (std::atomic<uint32_t>& calls : s_ReaderHookCalls)
        calls = 0;
    ThreadedStreamBuffer stream(kMemGfxThread);
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeRing, 4096));
    stream.SetReaderWaitHook(&ReaderHook);

    std::thread writer(
        [&stream]
        {
            // Holds the writer back until the reader has found the ring empty, so the sleep
            // happens on every run.
            WaitUntil([] { return s_ReaderHookCalls[1].load() == 1; });
            EXPECT_TRUE(stream.IsReaderSleeping());
            stream.WriteValueType<uint32_t>(0xFEEDu);
            stream.WriteSubmitData();
            // The reader is asleep by now, so the submit alone is not enough and it has to be
            // woken.
            stream.WakeReader();
        });

    // The reader's wait happens inside this call, which returns once the value is published.
    EXPECT_EQ(0xFEEDu, stream.ReadValueType<uint32_t>());
    writer.join();
    EXPECT_EQ(1u, s_ReaderHookCalls[1].load());
    EXPECT_EQ(1u, s_ReaderHookCalls[0].load());
    EXPECT_FALSE(stream.IsReaderSleeping());
}
} // namespace
