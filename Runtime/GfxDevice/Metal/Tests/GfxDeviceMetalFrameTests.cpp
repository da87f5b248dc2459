/*
 * Follows whole frames through the Metal device: CPU and GPU timing, the record handed to the
 * present callback, stereo viewports, splitting the command buffer and moving passes between two
 * queues. The fixtures replace shell hooks with static functions before the device is made, then
 * drive passes and frame ends and look at the results. Command buffers complete as soon as they
 * are committed in the timing tests, so GPU times and pixels can be checked right after a flush.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

// Frame timing and GPU time, the present's record, the stereo interface, the
// command-buffer split, graphics-jobs devices and the readback record pool.
namespace
{
// The shell hooks are plain function pointers without a context argument, so the hooks and the
// state they use are static. That state outlives a test, and SetUp therefore resets it.
struct FrameTimingMetalTest : metal_test::MetalDeviceTest
{
    static inline std::vector<VeltoFrameStats> s_Stats;
    static inline bool s_TimingOn = true;

    static bool TimingOn() { return s_TimingOn; }
    static void KeepStats(const VeltoFrameStats& stats)
    {
        // Passes the record on to the fixture's own present first, so that frames are still
        // presented while the test keeps a copy.
        metal_test::ShellPresent(stats);
        s_Stats.push_back(stats);
    }

    void SetUp() override
    {
        // The base class goes first because the hooks below are written through m_Shell.
        MetalDeviceTest::SetUp();
        s_Stats.clear();
        s_TimingOn = true;
        (*m_Shell).frameTimingStatsEnabled = &TimingOn;
        (*m_Shell).callbackPresent = &KeepStats;
    }

    // Each completed command buffer reports this many seconds of GPU time. Synchronous completion
    // lets a test check the sum directly after a commit.
    void MakeTimed(double gpuSeconds)
    {
        mtl::DeviceProfile profile;
        profile.commandBufferGPUSeconds = gpuSeconds;
        Make(mtl::CompletionMode::Synchronous, profile);
    }
};

TEST_F(FrameTimingMetalTest, CommandBuffersAddTheirGPUTimeToTheFrameAndTheFrameEndKeepsIt)
{
    MakeTimed(0.25);
    FrameTimingManagerMetal* timing = metal->MetalFrameTiming();
    ASSERT_NE(timing, nullptr);
    EXPECT_EQ(metal->GetFrameTimingManager(), timing);
    EXPECT_EQ(timing->GetDisplayRefreshRate(), 60.0f) << "no display";

    metal->BeginFrame();
    EXPECT_GT(timing->CurrentEntry().frameStart, 0u);
    metal->Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    metal->FinishCommands(); // one buffer committed, a new one open
    EXPECT_DOUBLE_EQ(timing->CurrentEntry().gpuAccumulating, 0.25);
    metal->EncodingContext().GetComputeEncoder(); // the secondary buffer reports too
    metal->FlushCommands();
    // The flush commits the second main buffer and the secondary one: 0.25 from before plus two
    // times 0.25 gives 0.75.
    EXPECT_DOUBLE_EQ(timing->CurrentEntry().gpuAccumulating, 0.75);
    metal->EndFrame();
    // Copied, because presenting moves the current index on and CurrentEntry then gives another
    // entry. Ending the frame has moved the accumulated time into gpuTime and reset the sum to
    // zero.
    const FrameTimingManagerMetal::Entry ended = timing->CurrentEntry();
    EXPECT_DOUBLE_EQ(ended.gpuTime, 0.75);
    EXPECT_EQ(ended.gpuAccumulating, 0.0);
    EXPECT_GE(ended.frameEnd, ended.frameStart);

    DynamicResolutionFrameData resolution = {0.5f, 0.75f, 3};
    metal->SetDynamicResolutionData(&resolution);
    // Flushed before the frame ends: the present still finds a command buffer.
    GfxFrameStats& counters = metal->GetFrameStats();
    counters.drawOperations = 2;
    counters.draws = 3;
    // Larger than 32 bits on purpose: the present's record keeps the low half, which is 5.
    counters.primitives = (int64_t{1} << 32) + 5;
    counters.vertices = 15;
    counters.clearTicks = 40;
    counters.dynamicBatches = 1;
    counters.dynamicBatchedVertices = 8;
    counters.batchBlock2Meshes = 6;
    metal->FinishRendering();
    EXPECT_EQ(display.presented.size(), 1u);
    EXPECT_EQ(timing->CurrentIndex(), 1);
    // The index has already moved from 0 to 1, so the time of the present is found on the new
    // entry and not on the frame that just ended.
    EXPECT_GT(timing->CurrentEntry().presentCall, 0u);

    // The present's record describes the frame just rendered.
    ASSERT_EQ(s_Stats.size(), 1u);
    EXPECT_EQ(s_Stats[0].frameCounts[0], 1);
    EXPECT_EQ(s_Stats[0].frameTimes[3], ended.frameStart);
    EXPECT_EQ(s_Stats[0].frameTimes[5], ended.frameEnd);
    EXPECT_EQ(s_Stats[0].frameTimes[6], 7500000u) << "0.75 s in 100-ns ticks";
    EXPECT_EQ(s_Stats[0].frameTimes[8], 40u);
    EXPECT_EQ(s_Stats[0].frameCounts[1], 2);
    EXPECT_EQ(s_Stats[0].counts0[0], 3);
    EXPECT_EQ(s_Stats[0].counts0[1], 5) << "the low 32 bits";
    EXPECT_EQ(s_Stats[0].counts0[2], 15);
    EXPECT_EQ(s_Stats[0].counts1[0], 1);
    EXPECT_EQ(s_Stats[0].counts1[3], 8);
    EXPECT_EQ(s_Stats[0].counts1[5], 6);

    // Only the entry with a dynamic-resolution record is complete.
    timing->CaptureTimings();
    ASSERT_EQ(timing->GetOutputCount(), 1);
    // Seconds become milliseconds here, so 0.75 is reported as 750. CPU times are in 100-ns ticks,
    // 10000 to a millisecond.
    const FrameTimingManagerMetal::OutputRecord record = timing->Output(0);
    EXPECT_DOUBLE_EQ(record.gpuFrameTimeMs, 750.0);
    EXPECT_EQ(record.frameEnd, ended.frameEnd);
    EXPECT_DOUBLE_EQ(record.cpuFrameTimeMs, static_cast<double>(ended.frameEnd - ended.frameStart) / 10000.0);
    uint32_t expected[3];
    // The record keeps the three values as raw 32-bit words, height scale first. Copying the bytes
    // compares the bits, where a conversion would turn 0.5 into 0.
    std::memcpy(&expected[0], &resolution.heightScale, 4);
    std::memcpy(&expected[1], &resolution.widthScale, 4);
    std::memcpy(&expected[2], &resolution.qualityLevelValue, 4);
    EXPECT_EQ(std::vector<uint32_t>(record.dynamicResolution, record.dynamicResolution + 3),
              std::vector<uint32_t>(expected, expected + 3));

    // A second present without a new BeginFrame still advances both the frame count and the timing
    // index.
    metal->FinishRendering();
    EXPECT_EQ(s_Stats.back().frameCounts[0], 2);
    EXPECT_EQ(timing->CurrentIndex(), 2);
}

TEST_F(FrameTimingMetalTest, WithoutFrameTimingStatisticsNothingIsStampedOrTimed)
{
    // Set before the device is made, so that it applies from the start. The GPU time in the
    // profile stays at 0.25, which shows that the zero sums below come from the setting.
    s_TimingOn = false;
    MakeTimed(0.25);
    FrameTimingManagerMetal* timing = metal->MetalFrameTiming();
    metal->BeginFrame();
    metal->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    metal->FlushCommands();
    metal->EndFrame();
    const FrameTimingManagerMetal::Entry entry = timing->CurrentEntry();
    EXPECT_EQ(entry.frameStart, 0u);
    EXPECT_EQ(entry.frameEnd, 0u);
    EXPECT_EQ(entry.gpuAccumulating, 0.0);
    timing->CaptureTimings();
    EXPECT_EQ(timing->GetOutputCount(), 0);
}

TEST_F(FrameTimingMetalTest, TheStereoInterfaceReachesTheEncoder)
{
    Make();
    ISinglePassStereoImpl* stereo = metal->GetStereoState().GetImplementation();
    ASSERT_NE(stereo, nullptr);
    // The clear opens a render pass, giving the viewport call an encoder to reach.
    metal->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    stereo->SetViewport(RectInt(1, 0, 2, 3));
    EXPECT_EQ(metal->EncodedViewport(), RectInt(1, 0, 2, 3)) << "device space, not flipped";
    ASSERT_FALSE(Calls("setViewport").empty());
    // Finding the text at position 0 is a prefix check; the values logged after the rectangle are
    // left open.
    EXPECT_EQ(Calls("setViewport").back().find("setViewport: 1 0 2 3 "), 0u) << Calls("setViewport").back();
    EXPECT_FALSE(metal->IsScissorEnabled());
    // Setting the eye rectangles switches scissoring on by itself, without a separate enable call.
    // The single rectangle set next replaces what is encoded.
    stereo->SetEyeScissorRects(RectInt(0, 0, 1, 1), RectInt(1, 1, 1, 1));
    EXPECT_TRUE(metal->IsScissorEnabled());
    stereo->SetScissorRect(RectInt(0, 0, 2, 1));
    EXPECT_EQ(metal->EncodedScissor().width, 2);
    EXPECT_EQ(metal->EncodedScissor().height, 1);
}

TEST_F(FrameTimingMetalTest, TheSplitSubmitsTheWorkSoFarWhenThePassEnds)
{
    Make();
    RenderSurfaceMetal* target = ColorSurface();
    metal->SetRenderTargets(Targets(target, kLoadActionClear));
    metal->Clear(1, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    // Holds its own reference, because the device drops this buffer when it opens the next one and
    // the test still asks for its state afterwards.
    mtl::Ref<mtl::CommandBuffer> first = mtl::Ref<mtl::CommandBuffer>::Retain(metal->EncodingContext().MainCommandBuffer());
    // Only a request at this point: the open pass is finished in the same command buffer, and the
    // submit follows when it ends.
    metal->SplitCommandBuffer();
    EXPECT_FALSE(first->committed()) << "not before the pass ends";
    metal->EndRenderEncoding(true);
    EXPECT_TRUE(first->committed());
    EXPECT_EQ(first->status(), mtl::CommandBufferStatus::Completed);
    // The clear to green has run, which shows that the submitted buffer contained the pass.
    EXPECT_EQ(Pixel(target->texture), (std::vector<uint8_t>{0, 255, 0, 255}));
    ASSERT_NE(metal->EncodingContext().MainCommandBuffer(), nullptr);
    EXPECT_NE(metal->EncodingContext().MainCommandBuffer(), first.get());
    // One split only: the next pass ends without submitting.
    mtl::CommandBuffer* second = metal->EncodingContext().MainCommandBuffer();
    metal->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    metal->EndRenderEncoding(true);
    // The request was used up by the first pass end, so the same buffer goes on recording.
    EXPECT_EQ(metal->EncodingContext().MainCommandBuffer(), second);
    EXPECT_FALSE(second->committed());
}

TEST_F(FrameTimingMetalTest, AGraphicsJobsDeviceRefusesBufferWorkAndBorrowsVertexDeclarations)
{
    Make();
    // A second engine device on the same Metal device and queue, of the base type used for
    // graphics jobs.
    GfxDeviceMetalBase jobs(kMemGfxDevice, display.device.get(), display.queue.get());
    LogCapture log;
    GfxBufferDesc desc = {};
    desc.size = 16;
    EXPECT_EQ(jobs.CreateBuffer(desc), nullptr);
    // The refusal comes before the buffer is looked at, so null arguments bring just the message.
    jobs.UpdateBuffer(nullptr, nullptr, 0);
    jobs.DeleteBuffer(nullptr);
    std::vector<std::string> messages = log.Messages();
    EXPECT_EQ(messages, (std::vector<std::string>{"Can't allocate buffers from graphics jobs", "Can't initialize buffers from graphics jobs",
                                                  "Can't delete buffers from graphics jobs"}));
    VertexChannelsInfo channels = {};
    // The same pointer must come back, since the jobs device gives out the main device's
    // declarations and keeps none of its own.
    EXPECT_EQ(jobs.GetVertexDeclaration(channels), metal->GetVertexDeclaration(channels));
}

TEST_F(FrameTimingMetalTest, ReadbackRecordsComeFromSixteenByteBlocks)
{
    Make();
    FixedBlockPool& pool = metal->AsyncDataPool();
    EXPECT_EQ(pool.GetBlockSize(), 16u);
    EXPECT_EQ(pool.GetChunkSize(), 4096u);
    void* a = pool.Allocate(16);
    void* b = pool.Allocate(16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    // The pool belongs to the device, so both blocks are given back before TearDown deletes it.
    pool.Deallocate(a);
    pool.Deallocate(b);
}
} // namespace

namespace
{
struct SecondQueueMetalTest : metal_test::MetalDeviceTest
{
    // Static for the same reason as in the timing fixture: the hooks take no context. The raw
    // pointer does not keep the queue alive; the member reference does.
    static inline mtl::CommandQueue* s_Second = nullptr;
    static inline bool s_VRUsesSecond = false;
    static mtl::CommandQueue* SecondQueue() { return s_Second; }
    static bool UsesSecond() { return s_VRUsesSecond; }
    mtl::Ref<mtl::CommandQueue> second;

    void MakeWithSecondQueue(bool vrUsesSecond)
    {
        // The display is set up by hand instead of through Make, because the second queue comes
        // from the Metal device and must be behind its hook before the engine device is created.
        display.device = mtl::Device::Create();
        display.queue = display.device->newCommandQueue();
        second = display.device->newCommandQueue();
        s_Second = second.get();
        s_VRUsesSecond = vrUsesSecond;
        (*m_Shell).displaySecondCommandQueue = &SecondQueue;
        (*m_Shell).vrUsesSecondCommandQueue = &UsesSecond;
        metal = static_cast<GfxDeviceMetal*>(CreateMetalGfxDevice());
        ASSERT_NE(metal, nullptr);
    }
    void TearDown() override
    {
        // The engine's device goes first (it holds the second queue), then
        // the queue, then the rest.
        surfaces.clear();
        if (metal != nullptr)
            DeleteGfxDevice(metal);
        // Nulled so that the base TearDown, which runs last, finds no device to delete.
        metal = nullptr;
        second.reset();
        // The static would otherwise carry a pointer to a released queue into the next test.
        s_Second = nullptr;
        MetalDeviceTest::TearDown();
    }
    void Run(bool vr);
};

// With a VR interface asking for it, a pass into the back buffer after a
// pass into a render texture moves to the second queue and so submits.
void SecondQueueMetalTest::Run(bool vr)
{
    MakeWithSecondQueue(vr);
    RenderSurfaceMetal* target = ColorSurface();
    metal->SetRenderTargets(Targets(target, kLoadActionClear));
    metal->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // Retained so that its state can be read after a queue change has replaced it as the main
    // command buffer.
    mtl::Ref<mtl::CommandBuffer> first = mtl::Ref<mtl::CommandBuffer>::Retain(metal->EncodingContext().MainCommandBuffer());
    EXPECT_EQ(metal->EncodingContext().QueueOfMainCommandBuffer(), display.queue.get());

    metal->EndRenderEncoding(false); // the back buffer becomes the target
    metal->Clear(1, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    EXPECT_TRUE(metal->EncodingContext().PassRendersIntoBackBuffer());
    EXPECT_EQ(first->committed(), vr) << "a change of queue submits what was recorded";
    // Without the VR choice both passes share one command buffer on the first queue, so nothing
    // has been submitted yet.
    EXPECT_EQ(metal->EncodingContext().QueueOfMainCommandBuffer(), vr ? second.get() : display.queue.get());
    if (vr)
    {
        // Checked in the VR case alone, because only there has the pass into the texture been
        // submitted, and the blue clear with it.
        EXPECT_EQ(Pixel(target->texture), (std::vector<uint8_t>{0, 0, 255, 255}));
    }
    // Back to a render texture: the first queue again.
    metal->SetRenderTargets(Targets(target, kLoadActionLoad));
    metal->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(metal->EncodingContext().QueueOfMainCommandBuffer(), display.queue.get());
    metal->FinishRendering();
}

TEST_F(SecondQueueMetalTest, TheVRInterfacesChoiceMovesBackBufferPassesToTheSecondQueue)
{
    Run(true);
}

TEST_F(SecondQueueMetalTest, WithoutTheVRInterfacesChoiceEveryPassStaysOnTheFirstQueue)
{
    Run(false);
}
} // namespace
