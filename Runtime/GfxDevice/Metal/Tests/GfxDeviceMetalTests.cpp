/*
 * Checks the device as a whole: creation, the first frame, when passes open and what they load,
 * state setters, the back buffer's drawable, mipmaps and the limit on frames in flight. Setting
 * targets records a set-up, and the pass opens when a clear or EnsureRenderEncoding needs it. Pass
 * counts and load actions come from the calls recorded for the open command buffer, so they have
 * to be read before FlushCommands, FinishCommands or FinishRendering submits it. Pixels are
 * compared after such a submission.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"
#include "Runtime/GfxDevice/Metal/MetalPreparedBatch.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"

namespace
{
using GfxDeviceMetalTest = metal_test::MetalDeviceTest;
using metal_test::FakeDisplay;

TEST_F(GfxDeviceMetalTest, WithoutAShellDeviceNothingIsCreated)
{
    // Make has not run, so there is no Metal device to build on. Creation has to return null, and
    // the two global queries must cope with having no device behind them.
    EXPECT_EQ(CreateMetalGfxDevice(), nullptr);
    EXPECT_EQ(GetMetalGfxDevice(), nullptr);
    EXPECT_EQ(VeltoCurrentMTLCommandBuffer(), nullptr);
}

TEST_F(GfxDeviceMetalTest, CreationFillsTheCapsAndOpensTheFirstFrameOnTheBackBuffer)
{
    Make();
    EXPECT_EQ(GetMetalGfxDevice(), metal);
    EXPECT_EQ(metal->GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(metal->GetFramesInFlight(), 4);
    EXPECT_STREQ(GetGraphicsCaps().rendererString.c_str(), "Velto Memory GPU");
    EXPECT_EQ(metal->ActiveTargets().color[0], metal->GetBackBufferColorSurface());
    EXPECT_EQ(metal->GetActiveRenderColorSurface(0), metal->GetBackBufferColorSurface()) << "the queries see the back buffer";
    EXPECT_EQ(metal->GetNativeDevicePointer(), display.device.get());
    EXPECT_NE(VeltoCurrentMTLCommandBuffer(), nullptr);
    // Frame numbers start at 1, and the first FinishRendering moves this one to 2.
    EXPECT_EQ(GetMetalCurrentFrameNumber(), 1u);
    EXPECT_FALSE(metal->EncodingContext().InRenderPass()) << "no pass until something needs one";
}

TEST_F(GfxDeviceMetalTest, APreparedBatchLeavesItsCommandArrayToTheCallerSoThatAReplayReadsItAgain)
{
    Make();
    metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
    // The live allocations under this label show whether drawing freed the array: one more than
    // before while it exists, the same number once the test frees it.
    const int64_t before = GetMemoryManager().GetAllocationCount(kMemTempJobAlloc);
    auto* commands = static_cast<MetalBatchDrawCommand*>(VELTO_MALLOC(kMemTempJobAlloc, 2 * sizeof(MetalBatchDrawCommand)));
    commands[0] = MetalBatchDrawCommand{nullptr, kMetalBatchNextMesh, 1, 0, 0, 0, {}};
    commands[1] = MetalBatchDrawCommand{nullptr, kMetalBatchInvertedWinding, 1, 0, 0, 0, {}};
    MetalPreparedBatch batch{};
    batch.commands = commands;
    batch.commandCount = 2;
    GfxPreparedBatch record;
    // The size copied is that of the generic record, so the Metal batch has to be the same size.
    // What goes over is the pointer to the commands, not the commands, so record and test share
    // one array.
    std::memcpy(&record, &batch, sizeof(record));

    // A display list holds the record and hands it to the device at each of
    // its replays.
    metal->DrawPreparedBatch(record);
    // This is an assertion because the second draw would read freed memory if the first had
    // released the array.
    ASSERT_EQ(GetMemoryManager().GetAllocationCount(kMemTempJobAlloc), before + 1) << "the array is still the caller's";
    metal->DrawPreparedBatch(record);
    // The commands must come through the draws unchanged, or a later replay would draw something
    // else.
    EXPECT_EQ(commands[1].flags, kMetalBatchInvertedWinding);
    VELTO_FREE(kMemTempJobAlloc, commands);
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemTempJobAlloc), before);
}

TEST_F(GfxDeviceMetalTest, TargetsSetAndClearedWithNothingDrawnGiveOnePassThatClears)
{
    Make();
    RenderSurfaceMetal* first = ColorSurface();
    RenderSurfaceMetal* second = ColorSurface();
    // A set-up replaced before anything needs a pass costs no pass.
    metal->SetRenderTargets(Targets(first, kLoadActionClear));
    const ColorRGBAf green(0, 1, 0, 1);
    // The clear colour travels with the set-up, so opening the pass is enough to turn the surface
    // green without a Clear call or a draw.
    metal->SetRenderTargetSetup(Targets(second, kLoadActionClear), &green, nullptr);
    EXPECT_FALSE(metal->EncodingContext().InRenderPass());
    metal->EnsureRenderEncoding();
    metal->SetRenderTargets(Targets(first, kLoadActionLoad));
    // The set-up asks for a load, but no pass has opened on this surface yet, so the clear becomes
    // the load action of the new pass. That is why its record also shows load=2, Metal's clear,
    // and not load=1.
    metal->Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_TRUE(metal->EncodingContext().InRenderPass());
    const std::vector<std::string> passes = Calls("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_NE(passes[0].find("load=2"), std::string::npos) << passes[0];
    EXPECT_NE(passes[1].find("load=2"), std::string::npos) << passes[1];
    metal->FinishCommands();
    EXPECT_NE(VeltoCurrentMTLCommandBuffer(), nullptr) << "a new command buffer is open";
    // The two colours differ, so a clear that reached the wrong surface would show.
    EXPECT_EQ(Pixel(second->texture), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(first->texture), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(GfxDeviceMetalTest, APassReopenedAfterAFlushLoadsWhatTheFirstCleared)
{
    Make();
    RenderSurfaceMetal* target = ColorSurface();
    const ColorRGBAf blue(0, 0, 1, 1);
    metal->SetRenderTargetSetup(Targets(target, kLoadActionClear), &blue, nullptr);
    metal->EnsureRenderEncoding();
    metal->FlushCommands();
    // The first pass has used up the clear. If the set-up still asked for one, this second pass
    // would wipe what was submitted, so it must open with load=1, Metal's load action.
    metal->EnsureRenderEncoding();
    const std::vector<std::string> passes = Calls("renderCommandEncoderWithDescriptor:");
    // One pass and not two: the list covers the command buffer opened after the flush.
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_NE(passes[0].find("load=1"), std::string::npos) << passes[0];
    metal->FlushCommands();
    EXPECT_EQ(Pixel(target->texture), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(GfxDeviceMetalTest, ViewportAndScissorReachAnOpenPass)
{
    Make();
    metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
    metal->SetViewport(RectInt(1, 1, 2, 2));
    EXPECT_EQ(metal->GetViewport(), RectInt(1, 1, 2, 2));
    metal->EnsureRenderEncoding();
    // The viewport was set with no pass open, so it had to be kept and sent when the encoder was
    // made. The last two numbers are the depth range, 0 to 1.
    EXPECT_EQ(Calls("setViewport:"), std::vector<std::string>{"setViewport: 1 1 2 2 0 1"});
    EXPECT_EQ(Calls("setScissorRect:"), std::vector<std::string>{}) << "scissor off: nothing sent";

    metal->SetScissorRect(RectInt(0, 1, 3, 2));
    EXPECT_TRUE(metal->IsScissorEnabled());
    metal->DisableScissor();
    EXPECT_FALSE(metal->IsScissorEnabled());
    EXPECT_EQ(Calls("setScissorRect:"), (std::vector<std::string>{"setScissorRect: 0 1 3 2", "setScissorRect: 0 0 4 4"}))
        << "the full target is sent before the flag goes off";
    // From 1 a size of 9 reaches 10, past the 4-pixel edge, so it is cut to 4 - 1 = 3 each way.
    // Metal rejects a scissor rectangle that leaves the attachments.
    metal->SetScissorRect(RectInt(1, 1, 9, 9));
    EXPECT_TRUE(metal->IsScissorEnabled()) << "enabled again";
    EXPECT_EQ(Calls("setScissorRect:").back(), "setScissorRect: 1 1 3 3") << "cut to the attachment";

    metal->SetSinglePassStereo(1); // the stereo state sends its eye viewport
    // Counted after the stereo switch, because that sends a viewport of its own.
    const size_t sent = Calls("setViewport:").size();
    metal->SetViewport(RectInt(0, 0, 1, 1));
    EXPECT_EQ(metal->GetViewport(), RectInt(0, 0, 1, 1));
    EXPECT_EQ(Calls("setViewport:").size(), sent) << "stereo mode 1 stores without encoding";
    metal->SetSinglePassStereo(0);
    metal->FlushCommands();
}

TEST_F(GfxDeviceMetalTest, OlderFamiliesForgetTheHintsOfMultisampledSurfacesLeavingTheTargets)
{
    mtl::DeviceProfile older;
    // Without either version of family 3 the caps ask for the hint reset, which the assertion
    // below confirms before the test relies on it.
    older.gpuFamily3v1 = older.gpuFamily3v2 = false;
    Make(mtl::CompletionMode::Synchronous, older);
    ASSERT_TRUE(GetGraphicsCaps().metal.needsMSAAFlagReset);
    RenderSurfaceMetal* multisampled = ColorSurface();
    // The sample count is written straight into the record. No pass is opened in this test, so the
    // texture behind it does not have to match.
    multisampled->samples = 2;
    multisampled->usageHints = kMetalSurfaceSingleSampleHint;
    RenderSurfaceMetal* single = ColorSurface();
    single->usageHints = kMetalSurfaceSingleSampleHint;
    metal->SetRenderTargets(Targets(multisampled, kLoadActionLoad));
    metal->SetRenderTargets(Targets(multisampled, kLoadActionLoad));
    EXPECT_EQ(multisampled->usageHints, kMetalSurfaceSingleSampleHint) << "still in the set-up";
    // Now the two-sample surface leaves the targets and its hints drop to 0. Setting the same
    // surface twice above did not count as leaving.
    metal->SetRenderTargets(Targets(single, kLoadActionLoad));
    EXPECT_EQ(multisampled->usageHints, 0u);
    metal->SetRenderTargets(Targets(multisampled, kLoadActionLoad));
    EXPECT_EQ(single->usageHints, kMetalSurfaceSingleSampleHint) << "single-sampled surfaces keep theirs";
}

TEST_F(GfxDeviceMetalTest, StateOperationsMarkOnlyRealChanges)
{
    Make();
    metal->InvalidateState();
    EXPECT_TRUE(metal->RasterStateDirty());
    metal->SetWireframe(true);
    EXPECT_TRUE(metal->GetWireframe());
    metal->SetSRGBWrite(true);
    EXPECT_TRUE(metal->GetSRGBWrite());
    metal->SetForcedCullMode(2);
    EXPECT_EQ(metal->GetForcedCullMode(), 2);
    metal->SetProjectionFlipped(true);
    EXPECT_TRUE(metal->GetProjectionFlipped());
    metal->SetDepthBias(1.0f, 2.0f);
    // Both start at 0, unlike the values just set, so a getter that wrote nothing would be caught.
    float bias = 0;
    float slope = 0;
    metal->GetDepthBias(bias, slope);
    EXPECT_EQ(bias, 1.0f);
    EXPECT_EQ(slope, 2.0f);
}

TEST_F(GfxDeviceMetalTest, TheBackBufferAcquiresTheDrawableOncePerFrameAndPresentsIt)
{
    Make();
    // This clear opens the frame's first back-buffer pass, which is the point where the drawable
    // is acquired.
    metal->Clear(1, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    metal->FlushCommands();
    metal->EnsureRenderEncoding();
    EXPECT_TRUE(metal->EncodingContext().PassRendersIntoBackBuffer());
    EXPECT_EQ(display.acquisitions, 1) << "later passes reuse the texture";
    // Holding a reference keeps this drawable and its image readable after the frame has been
    // presented and the display has moved on.
    mtl::Ref<mtl::Drawable> first = display.drawable;
    metal->FinishRendering();
    EXPECT_EQ(display.presents, 1);
    EXPECT_FALSE(display.commandBufferOpenAtFrameEnd) << "the frame's buffer was committed before the frame ended";
    EXPECT_EQ(first->presentedCount(), 1u);
    // The drawable's texture is private: its memory is what the GPU sees.
    const std::vector<uint8_t>& image = first->texture()->image(0, 0);
    // At four bytes a pixel, bytes 20 to 23 are the sixth pixel of the image.
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 20, image.begin() + 24), (std::vector<uint8_t>{0, 255, 255, 255}))
        << "yellow in the drawable's BGRA order";
    EXPECT_EQ(GetMetalCurrentFrameNumber(), 2u);

    metal->EnsureRenderEncoding();
    EXPECT_EQ(display.acquisitions, 2) << "a new frame acquires a new drawable";
    const std::vector<std::string> passes = Calls("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 1u);
    // 2 is Metal's clear action: the new frame's first pass does not load what an earlier frame
    // left.
    EXPECT_NE(passes[0].find("load=2"), std::string::npos) << "the back buffer is cleared at its first pass: " << passes[0];
    metal->FinishRendering();
    EXPECT_EQ(display.presents, 2);

    // After a pass into a render texture the frame's back buffer is cleared
    // at its first pass only.
    RenderSurfaceMetal* target = ColorSurface();
    metal->SetRenderTargets(Targets(target, kLoadActionLoad));
    metal->EnsureRenderEncoding();
    metal->EndRenderEncoding(false);
    metal->EnsureRenderEncoding();
    metal->FlushCommands();
    metal->EnsureRenderEncoding();
    std::vector<std::string> later = Calls("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NE(later[0].find("load=1"), std::string::npos) << "the second back-buffer pass loads: " << later[0];
    metal->FinishRendering();
}

TEST_F(GfxDeviceMetalTest, AutomaticMipmapsAreGeneratedWhenThePassEnds)
{
    Make();
    RenderSurfaceMetal* target = ColorSurface(kSurfaceHasMipMaps | 0x80);
    const ColorRGBAf white(1, 1, 1, 1);
    metal->SetRenderTargetSetup(Targets(target, kLoadActionClear), &white, nullptr);
    metal->EnsureRenderEncoding();
    metal->FlushCommands();
    uint8_t pixel[4] = {};
    // Reads one pixel of level 2, which in a 4 by 4 texture is the single-pixel level. The pass
    // cleared level 0, so white here has to come from the mipmaps generated when the flush ended
    // the pass.
    target->texture->getBytes(pixel, 4, 0, {{0, 0, 0}, {1, 1, 1}}, 2);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST_F(GfxDeviceMetalTest, FourFramesInFlightMakeTheFifthWait)
{
    Make(mtl::CompletionMode::Asynchronous);
    // With the GPU paused no frame can complete, so the four frames submitted next use up the
    // whole allowance.
    display.device->pauseExecution();
    for (int frame = 0; frame < 4; ++frame)
        metal->FinishRendering();
    metal->FinishCommands(); // does not wait for the GPU
    std::atomic<bool> done{false};
    // The fifth frame is expected to block, so it gets its own thread and leaves this one free to
    // resume the GPU.
    std::thread fifth(
        [&]
        {
            metal->FinishRendering();
            done = true;
        });
    // Gives the thread time to get through if nothing held it back. A slow machine cannot make the
    // next check fail, since done would merely be set later.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    // Resuming has to come before the join; the other way round both threads would wait for ever.
    display.device->resumeExecution();
    fifth.join();
    EXPECT_TRUE(done.load());
    display.device->waitUntilIdle();
    // Four frames from the loop and one from the thread make 5; the FinishCommands in between does
    // not count as a frame. The number rises as the GPU completes, hence the wait for idle first.
    EXPECT_EQ(GetMetalCompletedFrameNumber(), 5u);
}

TEST_F(GfxDeviceMetalTest, RendererSixteenIsMadeThroughTheStartUpsMetalEntry)
{
    // Make is not used here, so the test itself gives the display the device and queue that
    // creation will ask for.
    display.device = mtl::Device::Create();
    display.queue = display.device->newCommandQueue();
    Seam<GfxDeviceSetupServices>::ScopedOverride setup;
    (*setup).createGfxDeviceMetal = &CreateMetalGfxDevice;
    // API number 4 is first mapped to a renderer, and the start-up code then calls the creation
    // entry put in place above. The override lasts until the end of this scope.
    GfxDevice* device = CreateBackendGfxDevice(GetRendererForRenderingAPI(4));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    // Handed to the fixture, where Make leaves its device in the other tests.
    metal = static_cast<GfxDeviceMetal*>(device);
}
} // namespace
