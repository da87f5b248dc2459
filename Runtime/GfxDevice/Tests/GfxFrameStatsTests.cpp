/*
 * Checks which fields of the frame statistics each reset, copy, save and restore touches. The
 * fields fall into a render thread part, a client part, a screen block and a timer, and most tests
 * fill the counters from a base number, run one operation, then look for that base in each part.
 * Because the values differ by field and by base, a field that was missed, mixed up or copied too
 * far shows up as a wrong number. A table test covers primitive counts separately.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxFrameStats.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
// Gives every counter of both parts and the timer a distinct non-zero value.
void FillCounters(GfxFrameStats& stats, int64_t base)
{
    // The offsets run from 1 to 28, one for each counter. With base 100 this field becomes 101 and
    // the next 102, so two swapped fields cannot pass the checks.
    stats.uploadBytes0 = static_cast<uint64_t>(base + 1);
    stats.uploadBytes1 = static_cast<uint64_t>(base + 2);
    stats.uploadCount0 = static_cast<int32_t>(base + 3);
    stats.uploadCount1 = static_cast<int32_t>(base + 4);
    stats.renderTargetSwitches = static_cast<int32_t>(base + 5);
    stats.drawOperations = static_cast<int32_t>(base + 6);
    stats.draws = static_cast<int32_t>(base + 7);
    stats.primitives = base + 8;
    stats.primitivesSent = base + 9;
    stats.vertices = base + 10;
    stats.dynamicBatches = static_cast<int32_t>(base + 11);
    stats.dynamicBatchedMeshes = static_cast<int32_t>(base + 12);
    stats.dynamicBatchedPrimitives = base + 13;
    stats.dynamicBatchedVertices = base + 14;
    stats.batchBlock2Count = static_cast<int32_t>(base + 15);
    stats.batchBlock2Meshes = static_cast<int32_t>(base + 16);
    stats.batchBlock2Primitives = base + 17;
    stats.batchBlock2Vertices = base + 18;
    // Stored in one byte: base 100 gives 119 and base 200 gives 219, but base 300 gives 319, which
    // wraps to 63.
    stats.reservedCounters[0] = static_cast<uint8_t>(base + 19);
    stats.setPassCalls = base + 20;
    stats.counter19 = base + 21;
    stats.dynamicBatchingTicks = base + 22;
    stats.reservedCounter21a = static_cast<int32_t>(base + 23);
    stats.reservedCounter21b = base + 24;
    stats.shadowCasters = static_cast<int32_t>(base + 25);
    stats.counter23 = base + 26;
    stats.clearTicks = base + 27;
    stats.counterPairs[3][1] = base + 28;
    // Halves and quarters are exact in a float at these sizes, so the checks can compare with
    // plain equality.
    stats.renderThreadFrameTime = static_cast<float>(base) + 0.5f;
    stats.clientFrameTime = static_cast<float>(base) + 0.25f;
}

// Covers the render thread counters and that thread's frame time. It ignores the client fields, so
// a test that claims they were left alone has to call ExpectClientPart as well.
void ExpectRenderThreadPart(const GfxFrameStats& stats, int64_t base)
{
    EXPECT_EQ(stats.uploadBytes0, static_cast<uint64_t>(base + 1));
    EXPECT_EQ(stats.uploadBytes1, static_cast<uint64_t>(base + 2));
    EXPECT_EQ(stats.uploadCount0, base + 3);
    EXPECT_EQ(stats.uploadCount1, base + 4);
    EXPECT_EQ(stats.renderTargetSwitches, base + 5);
    EXPECT_EQ(stats.drawOperations, base + 6);
    EXPECT_EQ(stats.draws, base + 7);
    EXPECT_EQ(stats.primitives, base + 8);
    EXPECT_EQ(stats.primitivesSent, base + 9);
    EXPECT_EQ(stats.vertices, base + 10);
    EXPECT_EQ(stats.dynamicBatches, base + 11);
    EXPECT_EQ(stats.dynamicBatchedMeshes, base + 12);
    EXPECT_EQ(stats.dynamicBatchedPrimitives, base + 13);
    EXPECT_EQ(stats.dynamicBatchedVertices, base + 14);
    EXPECT_EQ(stats.batchBlock2Count, base + 15);
    EXPECT_EQ(stats.batchBlock2Meshes, base + 16);
    EXPECT_EQ(stats.batchBlock2Primitives, base + 17);
    EXPECT_EQ(stats.batchBlock2Vertices, base + 18);
    // Compared without a cast to one byte, so this check works for bases up to 236. The base 300
    // used in the restore test is overwritten before anything is checked.
    EXPECT_EQ(stats.reservedCounters[0], base + 19);
    EXPECT_EQ(stats.setPassCalls, base + 20);
    EXPECT_EQ(stats.counter19, base + 21);
    EXPECT_EQ(stats.dynamicBatchingTicks, base + 22);
    EXPECT_EQ(stats.reservedCounter21a, base + 23);
    EXPECT_EQ(stats.reservedCounter21b, base + 24);
    // Belongs to the render thread part although its offset, 28, follows those of the client
    // counters.
    EXPECT_EQ(stats.counterPairs[3][1], base + 28);
    EXPECT_EQ(stats.renderThreadFrameTime, static_cast<float>(base) + 0.5f);
}

// The client part is three counters and the client's frame time.
void ExpectClientPart(const GfxFrameStats& stats, int64_t base)
{
    EXPECT_EQ(stats.shadowCasters, base + 25);
    EXPECT_EQ(stats.counter23, base + 26);
    EXPECT_EQ(stats.clearTicks, base + 27);
    EXPECT_EQ(stats.clientFrameTime, static_cast<float>(base) + 0.25f);
}

// The render texture size is a parameter because tests change it, while the other values are those
// a new object starts with.
void ExpectScreenBlock(const GfxFrameStats& stats, int64_t renderTextureBytes)
{
    EXPECT_EQ(stats.screenWidth, 64);
    EXPECT_EQ(stats.screenHeight, 64);
    EXPECT_EQ(stats.screenBytesPerPixel[0], 4);
    EXPECT_EQ(stats.screenBytesPerPixel[1], 4);
    EXPECT_EQ(stats.screenBytesPerPixel[2], 4);
    // 64 times 64 pixels at 4 + 4 + 4 bytes each: 4096 times 12 is 49152.
    EXPECT_EQ(stats.screenBytes, 49152);
    EXPECT_EQ(stats.renderTextureBytes, renderTextureBytes);
}

// Every counter of both parts is zero (the frame times are timer fields).
void ExpectNoCounts(const GfxFrameStats& stats)
{
    // Looks at a sample: seven counters of the render thread part and three of the client part.
    EXPECT_EQ(stats.uploadBytes0, 0u);
    EXPECT_EQ(stats.draws, 0);
    EXPECT_EQ(stats.primitivesSent, 0);
    EXPECT_EQ(stats.batchBlock2Vertices, 0);
    EXPECT_EQ(stats.reservedCounters[0], 0);
    EXPECT_EQ(stats.reservedCounter21b, 0);
    EXPECT_EQ(stats.shadowCasters, 0);
    EXPECT_EQ(stats.counter23, 0);
    EXPECT_EQ(stats.clearTicks, 0);
    EXPECT_EQ(stats.counterPairs[3][1], 0);
}

TEST(GfxFrameStats, AFullResetZeroesTheCountersAndKeepsTheScreenBlockAndTheTimer)
{
    GfxFrameStats stats;
    ExpectScreenBlock(stats, 0);
    EXPECT_FALSE(stats.timerRunning);
    FillCounters(stats, 100);
    // Counted with the screen block, so it has to survive the reset, unlike the counters filled
    // just above.
    stats.renderTextureBytes = 4096;
    stats.timerStart = 3.0;
    stats.timerRunning = true;
    stats.ResetAll();
    ExpectNoCounts(stats);
    ExpectScreenBlock(stats, 4096);
    EXPECT_EQ(stats.timerStart, 3.0);
    EXPECT_TRUE(stats.timerRunning);
    // A full reset leaves both frame times as they were: base 100 plus 0.5 here and plus 0.25
    // below.
    EXPECT_EQ(stats.renderThreadFrameTime, 100.5f);
    EXPECT_EQ(stats.clientFrameTime, 100.25f);
}

TEST(GfxFrameStats, TheClientResetAndTheCopiesKeepToTheirPart)
{
    GfxFrameStats stats;
    FillCounters(stats, 100);
    stats.ResetClientPart();
    ExpectRenderThreadPart(stats, 100);
    EXPECT_EQ(stats.shadowCasters, 0);
    EXPECT_EQ(stats.counter23, 0);
    EXPECT_EQ(stats.clearTicks, 0);
    // Unlike the full reset, the client reset clears the client's frame time too.
    EXPECT_EQ(stats.clientFrameTime, 0.0f);

    GfxFrameStats from;
    FillCounters(from, 200);
    // A value that differs from the default 0, so that a copy which also took the screen block
    // would be noticed.
    from.renderTextureBytes = 512;
    GfxFrameStats renderThread;
    FillCounters(renderThread, 100);
    // The destination comes first and the source second. Afterwards the render thread fields carry
    // base 200 while the client fields still carry 100.
    GfxFrameStats::CopyRenderThreadPart(renderThread, from);
    ExpectRenderThreadPart(renderThread, 200);
    ExpectClientPart(renderThread, 100);
    ExpectScreenBlock(renderThread, 0);

    GfxFrameStats client;
    FillCounters(client, 100);
    GfxFrameStats::CopyClientPart(client, from);
    ExpectClientPart(client, 200);
    ExpectRenderThreadPart(client, 100);
    ExpectScreenBlock(client, 0);
}

TEST(GfxFrameStats, PrimitiveCountsByTopology)
{
    struct Case
    {
        int topology;
        int64_t count;
        int64_t primitives;
    };
    // Topology 0 counts whole groups of three, so 7 gives 2. Topology 1 gives the count less two
    // and topology 4 the count less one, neither below zero. Topology 2 gives two for each whole
    // group of four, so 10 gives 4. Topology 3 counts pairs and topology 5 single elements. The
    // values 6 and -1 are not known and give 0.
    const Case cases[] = {{0, 7, 2},  {1, 1, 0}, {1, 2, 0}, {1, 5, 3}, {2, 10, 4}, {2, 3, 0}, {3, 5, 2},
                          {4, 0, 0},  {4, 1, 0}, {4, 4, 3}, {5, 3, 3}, {6, 9, 0},  {-1, 9, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FrameStatsPrimitiveCount(c.topology, c.count), c.primitives) << c.topology << " " << c.count;
}

TEST(GfxFrameStats, SaveDrawRestoreReturnsEveryCounterAndLeavesTheScreenBlock)
{
    ScopedGfxDeviceEnvironment environment;
    NullGfxDevice device;
    FillCounters(device.GetFrameStats(), 100);
    device.SaveFrameStats();
    // Overwrites every saved counter with base 300, so that finding base 100 later can only be the
    // work of the restore.
    FillCounters(device.GetFrameStats(), 300);
    device.CountSetPassCall();
    // Set after the save and expected to stay 2048, since the restore does not bring back the
    // screen block.
    device.GetFrameStats().renderTextureBytes = 2048;
    device.RestoreFrameStats();
    ExpectRenderThreadPart(device.GetFrameStats(), 100);
    ExpectClientPart(device.GetFrameStats(), 100);
    ExpectScreenBlock(device.GetFrameStats(), 2048);

    // A back end's reset keeps both frame times; closing a batch that was
    // never opened counts nothing.
    device.ResetFrameStats();
    ExpectNoCounts(device.GetFrameStats());
    EXPECT_EQ(device.GetFrameStats().renderThreadFrameTime, 100.5f);
    EXPECT_EQ(device.GetFrameStats().clientFrameTime, 100.25f);
    device.EndDynamicBatching(0);
    ExpectNoCounts(device.GetFrameStats());
}
} // namespace
