/*
 * Installs plain functions as the shell services of the Metal device, all of them working on the
 * one FakeDisplay that s_Display points at. A test calls Make to create the memory-backed device,
 * its queue and then the GfxDeviceMetal, builds targets with ColorSurface or DepthSurface, and
 * checks results through Pixel or the recorded Calls. TearDown takes this apart in reverse and
 * then expects no validation errors and no leaked objects, so every test using the fixture is also
 * a check on ownership.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"

// The Metal device's tests run over a memory-backed display: a 4 x 4 back
// buffer whose drawable is made at its first acquisition of a frame and
// presented on the frame's command buffer.
namespace metal_test
{
struct FakeDisplay
{
    mtl::Ref<mtl::Device> device;
    mtl::Ref<mtl::CommandQueue> queue;
    RenderSurfaceMetal color = {};
    RenderSurfaceMetal depth = {};
    mtl::Ref<mtl::Drawable> drawable;
    // Holds a reference to each presented drawable, so its texture can still be read after
    // ShellEndFrame drops the current one.
    std::vector<mtl::Ref<mtl::Drawable>> presented;
    int acquisitions = 0;
    int presents = 0;
    // Written by ShellEndFrame, so a test can tell whether a command buffer was still open when
    // the frame ended.
    bool commandBufferOpenAtFrameEnd = false;
};
// The services take no context argument, so this pointer is how they reach the fixture's display.
// It is set from SetUp to TearDown, which allows one live fixture at a time.
inline FakeDisplay* s_Display = nullptr;

inline mtl::Device* ShellDevice()
{
    return s_Display->device.get();
}
inline mtl::CommandQueue* ShellQueue()
{
    return s_Display->queue.get();
}
inline RenderSurfaceBase* ShellColor()
{
    return &s_Display->color;
}
inline RenderSurfaceBase* ShellDepth()
{
    return &s_Display->depth;
}
inline mtl::Texture* ShellAcquireDrawable()
{
    // Later acquisitions in a frame return the same texture and leave the count alone; the reset
    // in ShellEndFrame makes the next call create a new drawable.
    if (!s_Display->drawable)
    {
        s_Display->drawable = s_Display->device->newDrawable(4, 4);
        ++s_Display->acquisitions;
    }
    return s_Display->drawable->texture();
}
inline void ShellPresent(const VeltoFrameStats&)
{
    // Counted even when the frame acquired no drawable, so presents can be larger than
    // presented.size().
    ++s_Display->presents;
    if (s_Display->drawable)
    {
        // Needs an open command buffer whenever a drawable is held, since the result is
        // dereferenced directly.
        VeltoCurrentMTLCommandBuffer()->presentDrawable(s_Display->drawable.get());
        s_Display->presented.push_back(s_Display->drawable);
    }
}
inline void ShellEndFrame()
{
    s_Display->commandBufferOpenAtFrameEnd = VeltoCurrentMTLCommandBuffer() != nullptr;
    s_Display->drawable.reset();
}
inline void ShellStartFrame()
{
    // Puts the colour surface back in the state SetUp gave it, so the new frame has to acquire its
    // own drawable.
    s_Display->color.drawablePending = true;
}

class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::ClearReports();
        // Set before the services are installed, as each of them dereferences it.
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
        // The deleters call into metal, so the surfaces must go before DeleteGfxDevice.
        surfaces.clear();
        if (metal != nullptr)
            DeleteGfxDevice(metal);
        // Null when the test never called Make. The errors are read after the device is deleted,
        // so those raised by its destruction count too.
        if (display.device)
        {
            EXPECT_EQ(display.device->validationErrors(), std::vector<std::string>{});
        }
        // These references must be dropped before LeakReport below, which would otherwise list
        // what they keep alive.
        display.presented.clear();
        display.drawable.reset();
        display.queue.reset();
        display.device.reset();
        s_Display = nullptr;
        // Frame numbers are global; clearing them keeps one test's frames out of the next.
        SetMetalFrameNumbersForTests(0, 0);
        EXPECT_EQ(mtl::LeakReport(), std::vector<std::string>{});
    }

    // The display's device and queue come first because CreateMetalGfxDevice can only get them
    // through the shell functions. A failed ASSERT_NE returns from Make alone, not from the
    // calling test.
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
        // Three levels are the full chain of a 4 x 4 texture: 4, 2 and 1.
        if ((flags & kSurfaceHasMipMaps) != 0)
            d.mipmapLevelCount = 3;
        // detach gives up the reference, so the surface carries it until SurfaceDeleter destroys
        // its resources.
        surface->texture = display.device->newTexture(d).detach();
        surfaces.emplace_back(surface, metal);
        return surface;
    }

    // A depth surface of the device over a new 4 x 4 texture of the format.
    RenderSurfaceMetal* DepthSurface(mtl::PixelFormat format)
    {
        mtl::TextureDescriptor d;
        d.width = d.height = 4;
        d.pixelFormat = format;
        d.usage = mtl::kTextureUsageRenderTarget;
        // Private storage cannot be read by the CPU, so Pixel is not for these textures.
        d.storageMode = mtl::StorageMode::Private;
        RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(metal->AllocRenderSurface(false));
        surface->width = surface->height = surface->scaledWidth = surface->scaledHeight = 4;
        surface->dimension = kTexDim2D;
        surface->texture = display.device->newTexture(d).detach();
        surfaces.emplace_back(surface, metal);
        return surface;
    }

    // Everything not set here stays zero, so depth is null until a test assigns it.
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

    // Reads one texel of level 0 into four bytes, which fits formats of four bytes per pixel.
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
        // With no main command buffer open the result is empty, so read the calls before the
        // buffer is submitted.
        if (mtl::CommandBuffer* buffer = metal->EncodingContext().MainCommandBuffer())
            for (const std::string& call : buffer->log())
                if (call.rfind(prefix, 0) == 0)
                    found.push_back(call);
        return found;
    }

    struct SurfaceDeleter
    {
        SurfaceDeleter(RenderSurfaceMetal* s, GfxDevice* d) : surface(s), device(d) {}
        // Vector growth moves the elements; clearing the source keeps its destructor from
        // destroying the surface a second time.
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
} // namespace metal_test
