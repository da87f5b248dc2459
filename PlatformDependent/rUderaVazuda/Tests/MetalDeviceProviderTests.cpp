/*
 * Tests the platform's Metal glue with the engine's own Metal device running over an in-memory
 * Metal. MakeWithGlue puts a device and a queue on the fixture's display and then has the glue
 * create the engine device. Wrapped display surfaces become records of that device, and the
 * plug-in table answers from the same records. A back buffer gets its drawable's texture on first
 * demand, so the tests watch the display's acquisition and present counters to see when the shell
 * is asked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformDependent/rUderaVazuda/MetalDeviceProvider.h"
#include "PlatformDependent/rUderaVazuda/MetalGlue.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"

// The platform layer's Metal glue over the engine's Metal device and the
// memory-backed Metal: display surfaces wrapped over shell textures, the
// plug-ins' table answering from the device's records.
namespace
{
struct PlatformMetalDeviceTest : metal_test::MetalDeviceTest
{
    // Confines whatever a test installs in this seam to that test.
    Seam<IPlatformMetalDevice>::ScopedOverride m_Glue;

    void MakeWithGlue()
    {
        // The display needs its device before the glue is asked for one: the first test below
        // shows the call returning null without it.
        display.device = mtl::Device::Create();
        display.queue = display.device->newCommandQueue();
        metal = static_cast<GfxDeviceMetal*>(CreatePlatformMetalGfxDevice());
        ASSERT_NE(metal, nullptr);
    }

    mtl::Ref<mtl::Texture> Texture(mtl::PixelFormat format, mtl::StorageMode storage = mtl::StorageMode::Private)
    {
        mtl::TextureDescriptor d;
        // Width and height differ, so a wrap that swapped them would be noticed.
        d.width = 8;
        d.height = 2;
        d.pixelFormat = format;
        d.usage = mtl::kTextureUsageRenderTarget;
        d.storageMode = storage;
        return display.device->newTexture(d);
    }

    void TearDown() override
    {
        // The glue is taken down before the base fixture's teardown, while the device it answers
        // from is still there.
        UninstallPlatformMetalDevice();
        MetalDeviceTest::TearDown();
    }
};

TEST_F(PlatformMetalDeviceTest, WithoutAMetalDeviceNothingIsInstalled)
{
    // MakeWithGlue is not called here, so the display has no device. The plug-in table can still
    // be fetched and called, and answers null.
    EXPECT_EQ(CreatePlatformMetalGfxDevice(), nullptr);
    EXPECT_EQ(WrapMetalColorSurface(nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetMetalPluginInterface().MetalDevice(), nullptr);
}

TEST_F(PlatformMetalDeviceTest, WrappedSurfacesHoldTheShellsTexturesUnderTheirResourceIds)
{
    MakeWithGlue();
    const MetalPluginInterface& table = GetMetalPluginInterface();
    EXPECT_EQ(table.MetalDevice(), display.device.get());
    EXPECT_EQ(table.CurrentCommandBuffer(), metal->EncodingContext().MainCommandBuffer());

    mtl::Ref<mtl::Texture> depth = Texture(mtl::PixelFormat::Depth32Float);
    mtl::Ref<mtl::Texture> stencil = Texture(mtl::PixelFormat::Stencil8);
    RenderSurfaceBase* surface = WrapMetalDepthSurface(nullptr, depth.get(), stencil.get());
    ASSERT_NE(surface, nullptr);
    // The surface handed out as RenderSurfaceBase is really the device's own record type, so the
    // cast gives direct sight of its fields.
    RenderSurfaceMetal* record = static_cast<RenderSurfaceMetal*>(surface);
    EXPECT_EQ(record->texture, depth.get());
    EXPECT_EQ(record->stencilTexture, stencil.get());
    EXPECT_EQ(record->width, 8);
    EXPECT_EQ(record->height, 2);
    EXPECT_FALSE(record->isColor);
    // Zero means no id, and the lookups below need a real one.
    ASSERT_NE(surface->textureID.m_ID, 0u);
    ASSERT_NE(metal->GetTextureEntry(surface->textureID), nullptr);
    EXPECT_EQ(metal->GetTextureEntry(surface->textureID)->texture.get(), depth.get());
    EXPECT_EQ(table.TextureFromRenderSurface(surface), depth.get());
    EXPECT_EQ(table.StencilTextureFromRenderSurface(surface), stencil.get());

    // Wrapped again over other textures: the same record and id.
    const TextureID id = surface->textureID;
    mtl::Ref<mtl::Texture> other = Texture(mtl::PixelFormat::Depth32Float);
    EXPECT_EQ(WrapMetalDepthSurface(surface, other.get(), nullptr), surface);
    EXPECT_EQ(surface->textureID, id);
    EXPECT_EQ(record->texture, other.get());
    // Passing null for the stencil drops the earlier stencil texture instead of keeping it.
    EXPECT_EQ(record->stencilTexture, nullptr);
    // The id now leads to the new texture, so a holder of the id needs no update after a re-wrap.
    EXPECT_EQ(metal->GetTextureEntry(id)->texture.get(), other.get());
    DestroyMetalDisplaySurface(surface);
    EXPECT_EQ(metal->GetTextureEntry(id), nullptr);
}

TEST_F(PlatformMetalDeviceTest, TheBackBuffersDrawableIsFetchedOnceThroughTheShellAndPassesUseIt)
{
    MakeWithGlue();
    const MetalPluginInterface& table = GetMetalPluginInterface();
    int drawableToken = 0;
    // No colour or resolve texture is given, just a drawable, so the surface starts out pending.
    // The token serves as an opaque handle through its address, and its value is not used.
    RenderSurfaceBase* surface = WrapMetalColorSurface(nullptr, nullptr, nullptr, &drawableToken);
    ASSERT_NE(surface, nullptr);
    RenderSurfaceMetal* record = static_cast<RenderSurfaceMetal*>(surface);
    EXPECT_TRUE(record->drawablePending);
    EXPECT_EQ(table.RenderSurfaceBackend(surface)->isBackBuffer, true);

    // Asking for the texture is what triggers the fetch. The pending mark is then cleared, so the
    // second request below leaves the count at 1.
    mtl::Texture* texture = static_cast<mtl::Texture*>(table.TextureFromRenderSurface(surface));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(display.acquisitions, 1);
    EXPECT_FALSE(record->drawablePending);
    EXPECT_EQ(record->texture, texture) << "the device's record took the drawable's texture";
    EXPECT_EQ(table.TextureFromRenderSurface(surface), texture);
    EXPECT_EQ(display.acquisitions, 1);

    // A pass into the surface renders into that texture without asking again.
    record->width = record->height = 4;
    metal->SetRenderTargets(Targets(surface, kLoadActionClear));
    metal->Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(table.CurrentCommandEncoder(), metal->EncodingContext().RenderEncoder());
    // The clear appears in the pass itself, as the colour attachment's load action and clear
    // colour.
    const mtl::RenderPassDescriptor* pass = static_cast<const mtl::RenderPassDescriptor*>(table.CurrentRenderPassDescriptor());
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->colorAttachments[0].texture.get(), texture);
    EXPECT_EQ(pass->colorAttachments[0].loadAction, mtl::LoadAction::Clear);
    EXPECT_EQ(pass->colorAttachments[0].clearColor.red, 1.0);
    // Ending the encoder through the table has to close the device's own pass too, or the device
    // would go on believing it is inside one.
    table.EndCurrentCommandEncoder();
    EXPECT_FALSE(metal->EncodingContext().InRenderPass());
    EXPECT_EQ(table.CurrentRenderPassDescriptor(), nullptr);
    metal->FinishCommands();
    EXPECT_EQ(display.acquisitions, 1);
    // The surface holds its own reference to the drawable's texture: the
    // display's re-wrap at the next frame (a reset) and the destruction let go
    // of it, and the drawable keeps its texture.
    mtl::Ref<mtl::Texture> kept = mtl::Ref<mtl::Texture>::Retain(texture);
    // Re-wrapping with the same drawable makes the surface pending again, so the texture it had
    // fetched is dropped from the record.
    EXPECT_EQ(WrapMetalColorSurface(surface, nullptr, nullptr, &drawableToken), surface);
    EXPECT_EQ(record->texture, nullptr);
    DestroyMetalDisplaySurface(surface);
    EXPECT_EQ(kept->width(), texture->width());
}

// The shell's wait for the device and the player's finish at clean-up only
// submit the queued work and leave a command buffer open: neither ends a
// frame, so neither presents, asks for a drawable or ends the shell's frame.
TEST_F(PlatformMetalDeviceTest, TheShellsWaitAndThePlayersFinishSubmitWithoutPresenting)
{
    MakeWithGlue();
    // The shell's entry functions and the player device reach the engine through globals, so this
    // device has to be put there first.
    SetGfxDevice(metal);
    InstallPlayerGfxDeviceOverGfxDevice();
    metal->SetRenderTargets(Targets(&display.color, kLoadActionClear));
    metal->Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // One full frame brings the counters to 1, the baseline that the later checks must find
    // unchanged.
    metal->PresentFrame();
    ASSERT_EQ(display.presents, 1);
    ASSERT_EQ(display.presented.size(), 1u);
    EXPECT_EQ(display.acquisitions, 1);

    // The reference keeps the buffer alive after it is submitted. Without it, committed() could
    // read freed memory, and a new buffer might reuse the address and defeat the comparison below.
    mtl::Ref<mtl::CommandBuffer> frameBuffer = mtl::Ref<mtl::CommandBuffer>::Retain(VeltoCurrentMTLCommandBuffer());
    ASSERT_TRUE(frameBuffer);
    VeltoFinishRendering();
    EXPECT_TRUE(frameBuffer->committed());
    ASSERT_NE(VeltoCurrentMTLCommandBuffer(), nullptr);
    EXPECT_NE(VeltoCurrentMTLCommandBuffer(), frameBuffer.get());
    GetPlayerGfxDevice().FinishCommands();
    EXPECT_NE(VeltoCurrentMTLCommandBuffer(), nullptr);
    EXPECT_EQ(display.presents, 1);
    EXPECT_EQ(display.presented.size(), 1u);
    EXPECT_EQ(display.acquisitions, 1);
    EXPECT_EQ(display.drawable.get(), nullptr) << "the frame's drawable went at its end";

    // Undone in reverse order of setup, before TearDown, so that neither global outlives the
    // device.
    RemovePlayerGfxDeviceOverGfxDevice();
    SetGfxDevice(nullptr);
}
} // namespace
