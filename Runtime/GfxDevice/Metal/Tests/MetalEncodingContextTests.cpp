/*
 * Drives MetalEncodingContext and MetalFrameThrottle on a bare memory-backed device and queue,
 * without a GfxDeviceMetal. The tests open passes or encoders, submit, and then judge the outcome
 * from recorded logs, pixels, completion handlers or the completed frame number. Synchronous
 * completion is used where only the result matters, asynchronous where a submit has to block on
 * unfinished work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/GfxDevice/Metal/MetalEncodingContext.h"
#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"

namespace
{
class MetalEncodingContextTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Dereferences device, so every test has to call make first.
        EXPECT_EQ(device->validationErrors(), std::vector<std::string>{});
        SetMetalFrameNumbersForTests(0, 0);
    }

    void make(mtl::CompletionMode mode)
    {
        device = mtl::Device::Create({}, mode);
        queue = device->newCommandQueue();
    }

    mtl::Ref<mtl::Device> device;
    mtl::Ref<mtl::CommandQueue> queue;
};

TEST_F(MetalEncodingContextTest, APassWithNothingDrawnStillClearsThroughItsLoadAction)
{
    make(mtl::CompletionMode::Synchronous);
    mtl::TextureDescriptor d;
    d.width = d.height = 2;
    d.usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
    mtl::Ref<mtl::Texture> target = device->newTexture(d);
    MetalEncodingContext context(queue.get());
    mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = mtl::LoadAction::Clear;
    pass.colorAttachments[0].clearColor = {0.0, 1.0, 0.0, 1.0};
    // The second argument names the back buffer; it equals the pass's colour texture here, which
    // is what PassRendersIntoBackBuffer reports.
    ASSERT_NE(context.BeginPass(pass, target.get()), nullptr);
    EXPECT_TRUE(context.PassRendersIntoBackBuffer());
    // The context gives up its buffer at Submit, so a reference of our own is needed to read the
    // log afterwards.
    mtl::Ref<mtl::CommandBuffer> recorded = mtl::Ref<mtl::CommandBuffer>::Retain(context.MainCommandBuffer());
    context.EndPass();
    context.Submit(MetalEncodingContext::kWaitCompleted);
    EXPECT_EQ(context.MainCommandBuffer(), nullptr);
    EXPECT_EQ(recorded->log().size(), 2u) << "one pass, begun and ended";
    uint8_t pixel[4] = {};
    target->getBytes(pixel, 4, 0, {{1, 1, 0}, {1, 1, 1}}, 0);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(MetalEncodingContextTest, ComputeInsideAPassGoesToTheSecondaryBufferCommittedFirst)
{
    make(mtl::CompletionMode::Synchronous);
    mtl::TextureDescriptor d;
    d.usage = mtl::kTextureUsageRenderTarget;
    mtl::Ref<mtl::Texture> target = device->newTexture(d);
    MetalEncodingContext context(queue.get());
    mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    context.BeginPass(pass, nullptr);
    // Metal allows one open encoder per command buffer, and the pass still holds the main
    // buffer's, so the compute work needs a second buffer.
    ASSERT_NE(context.GetComputeEncoder(), nullptr);
    mtl::Ref<mtl::CommandBuffer> secondary = mtl::Ref<mtl::CommandBuffer>::Retain(context.SecondaryCommandBuffer());
    mtl::Ref<mtl::CommandBuffer> main = mtl::Ref<mtl::CommandBuffer>::Retain(context.MainCommandBuffer());
    std::vector<int> order;
    // Handlers must be added before the commit. Each pushes its own number, so 2 followed by 1
    // means the secondary buffer completed first.
    secondary->addCompletedHandler([&](mtl::CommandBuffer*) { order.push_back(2); });
    main->addCompletedHandler([&](mtl::CommandBuffer*) { order.push_back(1); });
    context.EndPass();
    context.Submit(MetalEncodingContext::kWaitCompleted);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    context.Submit(MetalEncodingContext::kWaitCompleted); // nothing open: nothing happens
}

TEST_F(MetalEncodingContextTest, FourFramesInFlightMakeTheFifthSubmitWait)
{
    make(mtl::CompletionMode::Asynchronous);
    // Committed buffers cannot complete while execution is paused, so none of the throttle's four
    // slots comes back.
    device->pauseExecution();
    MetalEncodingContext context(queue.get());
    MetalFrameThrottle throttle(4);
    for (uint32_t frame = 1; frame <= 4; ++frame)
    {
        SetMetalFrameNumbersForTests(frame, 0);
        context.EnsureCommandBuffer();
        throttle.SubmitFrame(context);
    }
    EXPECT_EQ(throttle.Available(), 0);
    std::atomic<bool> submitted{false};
    // The submit blocks, so it needs its own thread; on this one, resumeExecution would never be
    // reached.
    std::thread fifth(
        [&]
        {
            context.EnsureCommandBuffer();
            throttle.SubmitFrame(context);
            submitted = true;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(submitted.load()) << "waits while four frames are in flight";
    // Must come before join, which would otherwise wait for a thread that cannot finish.
    device->resumeExecution();
    fifth.join();
    EXPECT_TRUE(submitted.load());
    // The fifth buffer may still be running after join. No new frame number was set for it, so the
    // completed number ends at 4 after five submits.
    device->waitUntilIdle();
    EXPECT_EQ(GetMetalCompletedFrameNumber(), 4u);
}
} // namespace
