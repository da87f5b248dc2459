#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/AtomicCircularBuffer.h"

namespace
{
// A record: writer index, sequence number, then (sequence % 23) bytes that
// both sides derive from the two.
struct RecordHeader
{
    uint32_t writer;
    uint32_t sequence;
};

uint8_t PayloadByte(uint32_t writer, uint32_t sequence, uint32_t i)
{
    return static_cast<uint8_t>(writer * 31 + sequence * 7 + i);
}

TEST(AtomicCircularBufferStressTest, SeveralWritersOneReaderLoseNothingAndKeepEachWritersOrder)
{
    constexpr uint32_t kWriters = 4;
    constexpr uint32_t kRecordsPerWriter = 5000;
    // Small enough that the writers often find it full and the data often
    // crosses the ring's end.
    AtomicCircularBuffer buffer(kMemThread, 512);

    std::atomic<uint32_t> finished{0};
    std::vector<std::thread> writers;
    for (uint32_t w = 0; w < kWriters; ++w)
    {
        writers.emplace_back(
            [&buffer, &finished, w]
            {
                uint8_t record[sizeof(RecordHeader) + 32];
                for (uint32_t sequence = 0; sequence < kRecordsPerWriter; ++sequence)
                {
                    const RecordHeader header{w, sequence};
                    std::memcpy(record, &header, sizeof(header));
                    const uint32_t payload = sequence % 23;
                    for (uint32_t i = 0; i < payload; ++i)
                        record[sizeof(header) + i] = PayloadByte(w, sequence, i);
                    while (!buffer.Push(record, sizeof(header) + payload))
                        std::this_thread::yield();
                }
                finished.fetch_add(1);
            });
    }

    // Reads until every writer is done and the ring is empty; a bad record is
    // counted and skipped so that the writers never wait for a reader that
    // stopped.
    uint32_t nextSequence[kWriters] = {};
    uint32_t errors = 0;
    uint8_t data[64];
    for (;;)
    {
        const bool writersDone = finished.load() == kWriters;
        uint32_t size = 0;
        if (!buffer.Read(data, sizeof(data), size))
        {
            if (writersDone)
                break;
            std::this_thread::yield();
            continue;
        }
        RecordHeader header;
        std::memcpy(&header, data, sizeof(header));
        if (size < sizeof(header) || header.writer >= kWriters || header.sequence != nextSequence[header.writer] ||
            size != sizeof(header) + header.sequence % 23)
        {
            if (errors++ == 0)
                ADD_FAILURE() << "record of " << size << " bytes from writer " << header.writer << " sequence " << header.sequence;
            continue;
        }
        for (uint32_t i = 0; i < size - sizeof(header); ++i)
        {
            if (data[sizeof(header) + i] != PayloadByte(header.writer, header.sequence, i) && errors++ == 0)
                ADD_FAILURE() << "payload byte " << i << " of writer " << header.writer << " sequence " << header.sequence;
        }
        ++nextSequence[header.writer];
    }
    for (std::thread& writer : writers)
        writer.join();

    EXPECT_EQ(0u, errors);
    for (uint32_t w = 0; w < kWriters; ++w)
        EXPECT_EQ(kRecordsPerWriter, nextSequence[w]) << "writer " << w;
    EXPECT_FALSE(buffer.HasCommittedData());
}
} // namespace
