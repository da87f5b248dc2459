/*
 * Two threads read separate halves of one stream through a shared LockedBinaryReader, each with
 * its own position, and count the values that come back wrong.
 */
#include <thread>

#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "Host/ManagedRuntime/Thread.h"

namespace
{
using namespace movietest;

class LockedBinaryReaderStressTest : public MovieKitTest
{
};

TEST_F(LockedBinaryReaderStressTest, TwoThreadsAtDifferentPositionsEachGetTheirOwnBytes)
{
    Bytes bytes;
    // The multiplier is odd, so the 4096 products differ from one another modulo 2^32 and a value
    // read from the wrong place is noticed.
    for (uint32_t i = 0; i < 4096; ++i)
        bytes.U32(i * 2654435761u);
    Ref<MovieKit::LockedBinaryReader> reader = New<MovieKit::LockedBinaryReader>(StreamOf(bytes.data).Get());
    MovieKit::LockedBinaryReader* shared = reader.Get();
    auto readAll = [shared](uint32_t first, int* mismatches) {
        managed::ThreadAttachScope attach;
        for (int round = 0; round < 4; ++round)
        {
            int64_t position = int64_t(first) * 4;
            // A read must also move the caller's position by 4: after value i it stands at (i + 1)
            // * 4.
            for (uint32_t i = first; i < first + 2048; ++i)
                if (shared->ReadUInt32(position) != i * 2654435761u || position != int64_t(i + 1) * 4)
                    ++*mismatches;
        }
    };
    int mismatchesA = 0, mismatchesB = 0;
    {
        managed::NativeCodeScope native;
        std::thread a(readAll, 0u, &mismatchesA);
        std::thread b(readAll, 2048u, &mismatchesB);
        a.join();
        b.join();
    }
    EXPECT_EQ(mismatchesA, 0);
    EXPECT_EQ(mismatchesB, 0);
}
} // namespace
