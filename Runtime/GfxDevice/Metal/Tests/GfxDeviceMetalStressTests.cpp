#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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
        metal->FlushCommands();
        metal->EncodingContext().GetComputeEncoder();
        metal->EndRenderEncoding(false);
        metal->EndFrame();
        metal->SetDynamicResolutionData(&resolution);
        metal->FinishRendering();
        if (frame % 16 == 0)
            timing->CaptureTimings();
    }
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
} // namespace
