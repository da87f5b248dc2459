/*
 * Runs the device against a GPU thread that completes command buffers while the device's thread
 * carries on, to exercise the data handed between the two. One test renders 300 frames with timing
 * on and captures timings along the way; the other cycles four readback records over 200 rounds.
 * Both look for values that a half-written result would break: whole milliseconds, and 256 equal
 * bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"

// Frames rendered while the GPU thread completes earlier ones: the timing
// ring is stamped on the device's thread and given GPU time on the GPU's,
// under the manager's mutex.
namespace
{
struct FrameTimingStressTest : metal_test::MetalDeviceTest
{
    static bool TimingOn() { return true; }
};

TEST_F(FrameTimingStressTest, GPUTimeArrivesOnTheGPUThreadWhileFramesAreStamped)
{
    (*m_Shell).frameTimingStatsEnabled = &TimingOn;
    mtl::DeviceProfile profile;
    // Each command buffer reports 1 ms, so a frame's total is a whole number however many buffers
    // it used. The profile has to be filled in before Make takes it.
    profile.commandBufferGPUSeconds = 0.001;
    Make(mtl::CompletionMode::Asynchronous, profile);
    FrameTimingManagerMetal* timing = metal->MetalFrameTiming();
    DynamicResolutionFrameData resolution = {1.0f, 1.0f, 0};
    RenderSurfaceMetal* target = ColorSurface();
    for (int frame = 0; frame < 300; ++frame)
    {
        metal->BeginFrame();
        metal->SetRenderTargets(Targets(target, kLoadActionClear));
        metal->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        // The flush and the compute encoder after it spread the frame over more than one command
        // buffer, so its GPU time is a sum.
        metal->FlushCommands();
        metal->EncodingContext().GetComputeEncoder();
        metal->EndRenderEncoding(false);
        metal->EndFrame();
        metal->SetDynamicResolutionData(&resolution);
        metal->FinishRendering();
        // Captures at frames 0, 16 and so on up to 288, while the GPU thread may still be adding
        // times.
        if (frame % 16 == 0)
            timing->CaptureTimings();
    }
    // Without this wait the last capture would race with completions still to come.
    display.device->waitUntilIdle();
    metal->EndFrame();
    timing->CaptureTimings();
    ASSERT_EQ(timing->GetOutputCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        // Whole command buffers of 1 ms each, never a torn sum.
        const double ms = timing->Output(i).gpuFrameTimeMs;
        EXPECT_GE(ms, 0.0);
        EXPECT_NEAR(ms, std::round(ms), 1e-6) << ms;
    }
}
// Readbacks completed on the GPU thread while the device's thread writes the
// next data and polls: the bytes land before the status says so.
TEST_F(FrameTimingStressTest, AsynchronousReadbacksHandTheirBytesOverWithTheStatus)
{
    Make(mtl::CompletionMode::Asynchronous);
    GfxBufferDesc bufferDesc;
    bufferDesc.size = 256;
    bufferDesc.target = 0x40;
    // The readback request finds its source by this number: desc.sourceID below is 9 as well.
    bufferDesc.computeBufferID = ComputeBufferID(9);
    GfxBuffer* buffer = metal->CreateBuffer(bufferDesc);
    GfxAsyncReadbackData* records[4] = {};
    std::vector<std::vector<uint8_t>> outputs(4, std::vector<uint8_t>(256));
    for (GfxAsyncReadbackData*& record : records)
        record = metal->CreateAsyncReadbackData();
    for (int round = 0; round < 200; ++round)
    {
        // This slot was last requested in round - 4, and round - 1 has already finished and
        // compared that request, so its output may be overwritten.
        const int slot = round % 4;
        std::vector<uint8_t> bytes(256, static_cast<uint8_t>(round));
        metal->UpdateBuffer(buffer, bytes.data(), 0);
        AsyncReadbackRequestDesc desc;
        desc.sourceID = 9;
        desc.destination = outputs[static_cast<size_t>(slot)].data();
        desc.kind = kAsyncReadbackBuffer;
        desc.width = 256;
        metal->UpdateAsyncReadbackData(records[slot], true);
        metal->RequestAsyncReadback(records[slot], &desc);
        metal->UpdateAsyncReadbackData(records[slot], false);
        if (round >= 3)
        {
            // The check runs three rounds behind. In round 5 it looks at slot 2, whose bytes must
            // all be 2 although the buffer has since been updated with 3, 4 and 5.
            const int previous = (round - 3) % 4;
            metal->UpdateAsyncReadbackData(records[previous], true);
            ASSERT_EQ(records[previous]->status, 0);
            EXPECT_EQ(outputs[static_cast<size_t>(previous)], std::vector<uint8_t>(256, static_cast<uint8_t>(round - 3))) << round;
        }
    }
    for (GfxAsyncReadbackData* record : records)
    {
        // Rounds 197 to 199 have not been waited for yet, so each record is finished before it is
        // deleted, while the output vectors still exist.
        metal->UpdateAsyncReadbackData(record, true);
        metal->DeleteAsyncReadbackData(record);
    }
    metal->DeleteBuffer(buffer);
}
} // namespace
