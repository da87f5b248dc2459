/*
 * Runs scratch buffers through simulated frames and checks which Metal buffer each allocation
 * lands in. The two numbers given to SetMetalFrameNumbersForTests act as the current frame and a
 * completion bound: a frame counts as completed once it lies below the bound. An entry goes from
 * current to pooled when a later frame allocates, and becomes reusable when its frame stamp drops
 * below the bound. The frame numbers outlive a test, so the fixture sets them before each one and
 * puts them back afterwards.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"

namespace
{
class MetalScratchBufferTest : public ::testing::Test
{
protected:
    void SetUp() override { SetMetalFrameNumbersForTests(1, 0); }

    void TearDown() override
    {
        // Read while the device is still alive; any validation error a test caused without
        // noticing fails it here.
        EXPECT_EQ(device->validationErrors(), std::vector<std::string>{});
        SetMetalFrameNumbersForTests(0, 0);
    }

    MetalScratchContext context(bool heaps = false)
    {
        MetalScratchContext c;
        c.device = device.get();
        c.heapsAvailable = heaps;
        // Points into the fixture, so a scratch buffer made from this context must be destroyed
        // before the fixture is.
        c.retired = &retired;
        return c;
    }

    // One allocation in each of the frames first..last, none completed.
    void FillFrames(MetalScratchBuffer& scratch, uint32_t first, uint32_t last)
    {
        // Leaves the current frame at last. A failed ASSERT_NE returns only from this helper and
        // the calling test carries on, which is why callers check the pool size afterwards.
        for (uint32_t frame = first; frame <= last; ++frame)
        {
            SetMetalFrameNumbersForTests(frame, 0);
            ASSERT_NE(scratch.Allocate(16, nullptr, 0), nullptr);
        }
    }

    mtl::Ref<mtl::Device> device = mtl::Device::Create();
    MetalRetiredScratchEntries retired;
};

TEST_F(MetalScratchBufferTest, AllocationsOfOneFrameShareABufferAtAlignedOffsets)
{
    MetalScratchBuffer scratch(context(), 0, 4194304, 16, 4);
    MetalBufferStorage first, second;
    uint8_t* a = scratch.Allocate(100, &first, 256);
    // The first 100 bytes end at 100, which rounds up to the next multiple of 256, so this one
    // starts at 256.
    uint8_t* b = scratch.Allocate(100, &second, 256);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(second.offset, 256u);
    EXPECT_EQ(first.buffer.get(), second.buffer.get());
    EXPECT_EQ(b - a, 256);
    EXPECT_EQ(first.buffer->length(), 4194304u);
    EXPECT_EQ(first.buffer->label(), "ScratchBuffer0_0");
    EXPECT_EQ(second.frameStamp, 1);

    // A new frame never appends to the last frame's buffer, though it has room.
    SetMetalFrameNumbersForTests(2, 0);
    MetalBufferStorage third;
    scratch.Allocate(100, &third, 256);
    EXPECT_NE(third.buffer.get(), first.buffer.get());
    EXPECT_EQ(third.offset, 0u);
    // The pool holds only frame 1's buffer; the current entry is not counted.
    EXPECT_EQ(scratch.PoolSize(), 1u);

    // Once the GPU completed frame 1, its buffer comes back.
    SetMetalFrameNumbersForTests(3, 2);
    // With the bound at 2, frame 1 is completed and frame 2 is not, so only the first buffer may
    // be handed out again.
    MetalBufferStorage fourth;
    scratch.Allocate(100, &fourth, 0);
    EXPECT_EQ(fourth.buffer.get(), first.buffer.get());
}

TEST_F(MetalScratchBufferTest, LargeRequestsGetThePowerOfTwoAboveThem)
{
    MetalScratchBuffer scratch(context(), 0, 4194304, 16, 4);
    MetalBufferStorage storage;
    // 5000000 exceeds the 4194304 minimum, and the next power of two is 8388608.
    ASSERT_NE(scratch.Allocate(5000000, &storage, 0), nullptr);
    EXPECT_EQ(storage.buffer->length(), 8388608u);
}

TEST_F(MetalScratchBufferTest, AtThePoolLimitTheOldestEntryTakesANewBuffer)
{
    MetalScratchBuffer scratch(context(), 6, 1024, 2, 1);
    // With a limit of 2 entries, frame 3 finds frame 1's entry still in flight. That entry is
    // taken out of the pool for frame 3, leaving frame 2's as the only pooled one.
    FillFrames(scratch, 1, 3);
    EXPECT_EQ(scratch.PoolSize(), 1u);
    EXPECT_EQ(scratch.Pool().front().frameStamp, 2);
    EXPECT_EQ(scratch.BuffersMade(), 2);
    // The low four bits of Metal's resource options hold the CPU cache mode, where 1 means
    // write-combined.
    EXPECT_EQ(scratch.CurrentEntry()->buffer->resourceOptions() & 0xF, 1u) << "kind 6 is write-combined";
}

TEST_F(MetalScratchBufferTest, TheSixtiethUpdateReleasesAThirdOfTheFreeSurplus)
{
    MetalScratchBuffer scratch(context(), 0, 1024, 16, 4);
    FillFrames(scratch, 1, 11);
    // Eleven frames make eleven entries: ten pooled and the current one.
    ASSERT_EQ(scratch.PoolSize(), 10u);
    scratch.ForgetDemandForTests();
    // Frames 1 to 7 completed: 7 of the 10 pooled entries are free.
    for (uint32_t update = 1; update < 60; ++update)
    {
        // Each pass uses a new frame number, so the loop makes 59 counted updates and stops one
        // short of the release.
        SetMetalFrameNumbersForTests(100 + update, 8);
        scratch.Update();
        scratch.Update(); // a second update in one frame counts nothing
    }
    ASSERT_EQ(scratch.Cap(), 0);
    EXPECT_EQ(scratch.PoolSize(), 10u);
    SetMetalFrameNumbersForTests(200, 8);
    scratch.Update();
    // The cap is 0, so all 7 free entries are surplus; a third of 7, rounded down, is 2, and 10 -
    // 2 leaves 8.
    ASSERT_EQ(scratch.PoolSize(), 8u);
    EXPECT_EQ(scratch.Pool().front().frameStamp, 3) << "the two oldest free entries went";
}

TEST_F(MetalScratchBufferTest, TheHeapKindTakesPrivateHeapBuffersAndFallsBackWithoutHeaps)
{
    MetalScratchBuffer scratch(context(true), 5, 4096, 1, 4);
    scratch.SetHeapSize(65536);
    MetalBufferStorage storage;
    // Null is not a failure for this kind: success shows in storage.buffer, which is checked next.
    EXPECT_EQ(scratch.Allocate(1000, &storage, 0), nullptr) << "private storage has no CPU address";
    ASSERT_TRUE(storage.buffer);
    ASSERT_NE(storage.buffer->heap(), nullptr);
    EXPECT_EQ(storage.buffer->heap()->label(), "HeapScratchBuffer5");
    EXPECT_EQ(storage.storageMode, mtl::StorageMode::Private);
    EXPECT_TRUE(scratch.TrackHeapBuffer(storage));
    // Tracking the same buffer twice in a frame succeeds both times.
    EXPECT_TRUE(scratch.TrackHeapBuffer(storage));
    SetMetalFrameNumbersForTests(2, 0);
    scratch.Update();
    // Once aliasable, the buffer's heap memory may be given to later heap allocations.
    EXPECT_TRUE(storage.buffer->isAliasable());

    MetalScratchBuffer plain(context(false), 5, 4096, 1, 4);
    MetalBufferStorage fallback;
    EXPECT_NE(plain.Allocate(1000, &fallback, 0), nullptr);
    EXPECT_EQ(fallback.buffer->heap(), nullptr);
    EXPECT_FALSE(plain.TrackHeapBuffer(fallback));
}

TEST_F(MetalScratchBufferTest, AResetHandsTheInFlightEntryToTheRetiredList)
{
    {
        MetalScratchBuffer scratch(context(), 0, 1024, 16, 4);
        SetMetalFrameNumbersForTests(5, 0);
        scratch.Allocate(16, nullptr, 0);
    }
    // Leaving the scope destroyed the scratch buffer while frame 5 was in flight, so its entry had
    // to outlive it.
    ASSERT_EQ(retired.size(), 1u);
    // Frame 5 is already below the bound of 6 here, so only the frame number 9 holds the entry
    // back.
    SetMetalFrameNumbersForTests(9, 6);
    ReleaseRetiredScratchEntries(retired, false);
    EXPECT_EQ(retired.size(), 1u) << "only on frames that are multiples of 10";
    SetMetalFrameNumbersForTests(10, 5);
    ReleaseRetiredScratchEntries(retired, false);
    EXPECT_EQ(retired.size(), 1u) << "frame 5 is not completed yet";
    SetMetalFrameNumbersForTests(10, 6);
    ReleaseRetiredScratchEntries(retired, false);
    EXPECT_TRUE(retired.empty());
}
} // namespace
