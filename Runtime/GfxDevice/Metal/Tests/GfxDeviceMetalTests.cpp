#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"

namespace
{
// The shell's display over the memory-backed device: a 4 x 4 back buffer
// whose drawable is made at its first acquisition of a frame and presented
// on the frame's command buffer.
struct FakeDisplay
{
    mtl::Ref<mtl::Device> device;
    mtl::Ref<mtl::CommandQueue> queue;
    RenderSurfaceMetal color = {};
    RenderSurfaceMetal depth = {};
    mtl::Ref<mtl::Drawable> drawable;
    std::vector<mtl::Ref<mtl::Drawable>> presented;
    int acquisitions = 0;
    int presents = 0;
    bool commandBufferOpenAtFrameEnd = false;
};
FakeDisplay* s_Display = nullptr;

mtl::Device* ShellDevice()
{
    return s_Display->device.get();
}
mtl::CommandQueue* ShellQueue()
{
    return s_Display->queue.get();
}
RenderSurfaceBase* ShellColor()
{
    return &s_Display->color;
}
RenderSurfaceBase* ShellDepth()
{
    return &s_Display->depth;
}
mtl::Texture* ShellAcquireDrawable()
{
    if (!s_Display->drawable)
    {
        s_Display->drawable = s_Display->device->newDrawable(4, 4);
        ++s_Display->acquisitions;
    }
    return s_Display->drawable->texture();
}
void ShellPresent(const VeltoFrameStats&)
{
    ++s_Display->presents;
    if (s_Display->drawable)
    {
        VeltoCurrentMTLCommandBuffer()->presentDrawable(s_Display->drawable.get());
        s_Display->presented.push_back(s_Display->drawable);
    }
}
void ShellEndFrame()
{
    s_Display->commandBufferOpenAtFrameEnd = VeltoCurrentMTLCommandBuffer() != nullptr;
    s_Display->drawable.reset();
}
void ShellStartFrame()
{
    s_Display->color.drawablePending = true;
}

class GfxDeviceMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::ClearReports();
        s_Display = &display;
        MetalShellServices& shell = *m_Shell;
        shell.shellMetalDevice = &ShellDevice;
        shell.displayCommandQueue = &ShellQueue;
        shell.displayColorSurface = &ShellColor;
        shell.displayDepthSurface = &ShellDepth;
        shell.acquireDrawable = &ShellAcquireDrawable;
        shell.callbackPresent = &ShellPresent;
        shell.endFrameRendering = &ShellEndFrame;
        shell.startFrameRendering = &ShellStartFrame;
        display.color.isColor = true;
        display.color.width = display.color.height = 4;
        display.color.samples = 1;
        display.color.dimension = kTexDim2D;
        display.color.drawablePending = true;
        display.depth.width = display.depth.height = 4;
        display.depth.samples = 1;
        display.depth.dimension = kTexDim2D;
    }

    void TearDown() override
    {
        surfaces.clear();
        if (metal != nullptr)
            DeleteGfxDevice(metal);
        if (display.device)
        {
            EXPECT_EQ(display.device->validationErrors(), std::vector<std::string>{});
        }
        display.presented.clear();
        display.drawable.reset();
        display.queue.reset();
        display.device.reset();
        s_Display = nullptr;
        SetMetalFrameNumbersForTests(0, 0);
        EXPECT_EQ(mtl::LeakReport(), std::vector<std::string>{});
    }

    void Make(mtl::CompletionMode mode = mtl::CompletionMode::Synchronous, mtl::DeviceProfile profile = {})
    {
        display.device = mtl::Device::Create(profile, mode);
        display.queue = display.device->newCommandQueue();
        metal = static_cast<GfxDeviceMetal*>(CreateMetalGfxDevice());
        ASSERT_NE(metal, nullptr);
    }

    // A colour render surface of the device over a new 4 x 4 texture.
    RenderSurfaceMetal* ColorSurface(uint32_t flags = 0)
    {
        mtl::TextureDescriptor d;
        d.width = d.height = 4;
        d.usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
        RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(metal->AllocRenderSurface(true));
        surface->width = surface->height = surface->scaledWidth = surface->scaledHeight = 4;
        surface->dimension = kTexDim2D;
        surface->flags = flags;
        if ((flags & kSurfaceHasMipMaps) != 0)
            d.mipmapLevelCount = 3;
        surface->texture = display.device->newTexture(d).detach();
        surfaces.emplace_back(surface, metal);
        return surface;
    }

    static RenderTargetSetup Targets(RenderSurfaceBase* color, uint8_t load)
    {
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        setup.colorLoadAction[0] = load;
        setup.depthLoadAction = kLoadActionDontCare;
        return setup;
    }

    static std::vector<uint8_t> Pixel(mtl::Texture* texture, uint32_t x = 1, uint32_t y = 1)
    {
        uint8_t pixel[4] = {};
        texture->getBytes(pixel, 4, 0, {{x, y, 0}, {1, 1, 1}}, 0);
        return {pixel, pixel + 4};
    }

    // The calls of the open main command buffer that start with the text.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        if (mtl::CommandBuffer* buffer = metal->EncodingContext().MainCommandBuffer())
            for (const std::string& call : buffer->log())
                if (call.rfind(prefix, 0) == 0)
                    found.push_back(call);
        return found;
    }

    struct SurfaceDeleter
    {
        SurfaceDeleter(RenderSurfaceMetal* s, GfxDevice* d) : surface(s), device(d) {}
        SurfaceDeleter(SurfaceDeleter&& other) noexcept : surface(other.surface), device(other.device) { other.surface = nullptr; }
        ~SurfaceDeleter()
        {
            if (surface == nullptr)
                return;
            device->DestroySurfaceResources(surface);
            device->DeallocRenderSurface(surface);
        }
        RenderSurfaceMetal* surface;
        GfxDevice* device;
    };

    Seam<MetalShellServices>::ScopedOverride m_Shell;
    FakeDisplay display;
    GfxDeviceMetal* metal = nullptr;
    std::vector<SurfaceDeleter> surfaces;
};

TEST_F(GfxDeviceMetalTest, WithoutAShellDeviceNothingIsCreated)
{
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
    EXPECT_NE(VeltoCurrentMTLCommandBuffer(), nullptr);
    EXPECT_EQ(GetMetalCurrentFrameNumber(), 1u);
    EXPECT_FALSE(metal->EncodingContext().InRenderPass()) << "no pass until something needs one";
}

TEST_F(GfxDeviceMetalTest, TargetsSetAndClearedWithNothingDrawnGiveOnePassThatClears)
{
    Make();
    RenderSurfaceMetal* first = ColorSurface();
    RenderSurfaceMetal* second = ColorSurface();
    // A set-up replaced before anything needs a pass costs no pass.
    metal->SetRenderTargets(Targets(first, kLoadActionClear));
    const ColorRGBAf green(0, 1, 0, 1);
    metal->SetRenderTargetSetup(Targets(second, kLoadActionClear), &green, nullptr);
    EXPECT_FALSE(metal->EncodingContext().InRenderPass());
    metal->EnsureRenderEncoding();
    metal->SetRenderTargets(Targets(first, kLoadActionLoad));
    metal->Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_TRUE(metal->EncodingContext().InRenderPass());
    const std::vector<std::string> passes = Calls("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_NE(passes[0].find("load=2"), std::string::npos) << passes[0];
    EXPECT_NE(passes[1].find("load=2"), std::string::npos) << passes[1];
    metal->FinishCommands();
    EXPECT_NE(VeltoCurrentMTLCommandBuffer(), nullptr) << "a new command buffer is open";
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
    metal->EnsureRenderEncoding();
    const std::vector<std::string> passes = Calls("renderCommandEncoderWithDescriptor:");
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
    EXPECT_EQ(Calls("setViewport:"), std::vector<std::string>{"setViewport: 1 1 2 2 0 1"});
    EXPECT_EQ(Calls("setScissorRect:"), std::vector<std::string>{}) << "scissor off: nothing sent";

    metal->SetScissorRect(RectInt(0, 1, 3, 2));
    EXPECT_TRUE(metal->IsScissorEnabled());
    metal->DisableScissor();
    EXPECT_FALSE(metal->IsScissorEnabled());
    EXPECT_EQ(Calls("setScissorRect:"), (std::vector<std::string>{"setScissorRect: 0 1 3 2", "setScissorRect: 0 0 4 4"}))
        << "the full target is sent before the flag goes off";
    metal->SetScissorRect(RectInt(1, 1, 9, 9));
    EXPECT_TRUE(metal->IsScissorEnabled()) << "enabled again";
    EXPECT_EQ(Calls("setScissorRect:").back(), "setScissorRect: 1 1 3 3") << "cut to the attachment";

    metal->SetSinglePassStereo(1);
    metal->SetViewport(RectInt(0, 0, 1, 1));
    EXPECT_EQ(metal->GetViewport(), RectInt(0, 0, 1, 1));
    EXPECT_EQ(Calls("setViewport:").size(), 1u) << "stereo mode 1 stores without encoding";
    metal->SetSinglePassStereo(0);
    metal->FlushCommands();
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
    float bias = 0;
    float slope = 0;
    metal->GetDepthBias(bias, slope);
    EXPECT_EQ(bias, 1.0f);
    EXPECT_EQ(slope, 2.0f);
}

TEST_F(GfxDeviceMetalTest, TheBackBufferAcquiresTheDrawableOncePerFrameAndPresentsIt)
{
    Make();
    metal->Clear(1, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    metal->FlushCommands();
    metal->EnsureRenderEncoding();
    EXPECT_TRUE(metal->EncodingContext().PassRendersIntoBackBuffer());
    EXPECT_EQ(display.acquisitions, 1) << "later passes reuse the texture";
    mtl::Ref<mtl::Drawable> first = display.drawable;
    metal->FinishRendering();
    EXPECT_EQ(display.presents, 1);
    EXPECT_FALSE(display.commandBufferOpenAtFrameEnd) << "the frame's buffer was committed before the frame ended";
    EXPECT_EQ(first->presentedCount(), 1u);
    // The drawable's texture is private: its memory is what the GPU sees.
    const std::vector<uint8_t>& image = first->texture()->image(0, 0);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 20, image.begin() + 24), (std::vector<uint8_t>{0, 255, 255, 255}))
        << "yellow in the drawable's BGRA order";
    EXPECT_EQ(GetMetalCurrentFrameNumber(), 2u);

    metal->EnsureRenderEncoding();
    EXPECT_EQ(display.acquisitions, 2) << "a new frame acquires a new drawable";
    const std::vector<std::string> passes = Calls("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_NE(passes[0].find("load=2"), std::string::npos) << "the back buffer is cleared at its first pass: " << passes[0];
    metal->FinishRendering();
    EXPECT_EQ(display.presents, 2);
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
    target->texture->getBytes(pixel, 4, 0, {{0, 0, 0}, {1, 1, 1}}, 2);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST_F(GfxDeviceMetalTest, FourFramesInFlightMakeTheFifthWait)
{
    Make(mtl::CompletionMode::Asynchronous);
    display.device->pauseExecution();
    for (int frame = 0; frame < 4; ++frame)
        metal->FinishRendering();
    metal->FinishCommands(); // does not wait for the GPU
    std::atomic<bool> done{false};
    std::thread fifth(
        [&]
        {
            metal->FinishRendering();
            done = true;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    display.device->resumeExecution();
    fifth.join();
    EXPECT_TRUE(done.load());
    display.device->waitUntilIdle();
    EXPECT_EQ(GetMetalCompletedFrameNumber(), 5u);
}

TEST_F(GfxDeviceMetalTest, RendererSixteenIsMadeThroughTheStartUpsMetalEntry)
{
    display.device = mtl::Device::Create();
    display.queue = display.device->newCommandQueue();
    Seam<GfxDeviceSetupServices>::ScopedOverride setup;
    (*setup).createGfxDeviceMetal = &CreateMetalGfxDevice;
    GfxDevice* device = CreateBackendGfxDevice(GetRendererForRenderingAPI(4));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    metal = static_cast<GfxDeviceMetal*>(device);
}
} // namespace
