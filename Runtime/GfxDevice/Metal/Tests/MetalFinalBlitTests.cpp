/*
 * Exercises MetalFinalBlitter on the shared device fixture by reading back the calls it records in
 * the main command buffer. Prepare fixes the destination and the pipeline for its pixel format,
 * and Blit then draws a source into that destination in a render pass it opens and ends itself.
 * The cases cover a cube source drawn through a view, an image fitted with borders, and a device
 * that has no texture views.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/MetalFinalBlit.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"

namespace
{
using metal_test::MetalDeviceTest;

class MetalFinalBlitTest : public MetalDeviceTest
{
protected:
    // The format is a parameter because the blitter's pipeline depends on it.
    mtl::Ref<mtl::Texture> Target(uint32_t width, uint32_t height, mtl::PixelFormat format = mtl::PixelFormat::BGRA8Unorm)
    {
        mtl::TextureDescriptor d;
        d.width = width;
        d.height = height;
        d.pixelFormat = format;
        d.usage = mtl::kTextureUsageRenderTarget;
        return display.device->newTexture(d);
    }
    mtl::Ref<mtl::Texture> Source(mtl::TextureType type, uint32_t width, uint32_t height)
    {
        mtl::TextureDescriptor d;
        d.textureType = type;
        d.width = width;
        d.height = height;
        d.usage = mtl::kTextureUsageShaderRead;
        return display.device->newTexture(d);
    }
};

TEST_F(MetalFinalBlitTest, ACubeFaceIsDrawnThroughATwoDimensionalViewInAPassOfItsOwn)
{
    Make();
    mtl::Ref<mtl::Texture> destination = Target(4, 4);
    mtl::Ref<mtl::Texture> cube = Source(mtl::TextureType::TypeCube, 4, 4);
    MetalFinalBlitter blitter;
    // Has to precede Blit, which is given no destination and uses the one from here.
    ASSERT_TRUE(blitter.Prepare(*display.device, destination.get()));
    ASSERT_NE(blitter.Pipeline(), nullptr);
    EXPECT_EQ(blitter.Pipeline()->descriptor().label, "Final Blit");
    EXPECT_EQ(blitter.Pipeline()->descriptor().colorAttachments[0].pixelFormat, mtl::PixelFormat::BGRA8Unorm);
    mtl::RenderPipelineState* first = blitter.Pipeline();
    blitter.Prepare(*display.device, destination.get());
    EXPECT_EQ(blitter.Pipeline(), first) << "the same destination format keeps the pipeline";

    blitter.Blit(*metal, cube.get(), 2, 0, 0, 0, false);
    const std::vector<std::string> passes = Calls("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 1u);
    // In Metal's numbering load 0 is don't care and store 1 is store: the image overwrites every
    // pixel, so the old contents need not be loaded.
    EXPECT_EQ(passes[0], "renderCommandEncoderWithDescriptor: color0=" + destination->name() + " load=0 store=1");
    const std::vector<std::string> textures = Calls("setFragmentTexture");
    ASSERT_EQ(textures.size(), 1u);
    // The view has a name of its own, so the cube's name must not appear in the binding.
    EXPECT_EQ(textures[0].find(cube->name()), std::string::npos) << "a view, not the cube itself: " << textures[0];
    const std::vector<std::string> draws = Calls("drawIndexedPrimitives:");
    ASSERT_EQ(draws.size(), 1u);
    // Primitive type 3 is triangle, then 6 indices of type 0, 16-bit: two triangles forming a
    // quad.
    EXPECT_NE(draws[0].find(" 3 6 0 "), std::string::npos) << draws[0];
    EXPECT_TRUE(Calls("setViewport:").empty()) << "the image covers the destination";
    EXPECT_FALSE(metal->EncodingContext().InRenderPass());
}

TEST_F(MetalFinalBlitTest, AFittedImageClearsTheRestAndSetsItsViewport)
{
    Make();
    mtl::Ref<mtl::Texture> destination = Target(8, 8);
    mtl::Ref<mtl::Texture> wide = Source(mtl::TextureType::Type2D, 8, 4);
    MetalFinalBlitter blitter;
    ASSERT_TRUE(blitter.Prepare(*display.device, destination.get()));
    blitter.Blit(*metal, wide.get(), 0, 0, 0, 0, true);
    const std::vector<std::string> passes = Calls("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 1u);
    // Load 2 is clear, needed because the fitted image leaves part of the destination uncovered.
    EXPECT_NE(passes[0].find("load=2"), std::string::npos) << passes[0];
    // An 8 x 4 image in an 8 x 8 target keeps scale 1 and is centred: (8 - 4) / 2 = 2 rows above
    // and below, with depth range 0 to 1.
    EXPECT_EQ(Calls("setViewport:"), std::vector<std::string>{"setViewport: 0 2 8 4 0 1"});
    mtl::Ref<mtl::Texture> other = Target(8, 8, mtl::PixelFormat::RGBA16Float);
    mtl::RenderPipelineState* before = blitter.Pipeline();
    // The new destination has another format, so the pipeline made for BGRA8Unorm no longer fits
    // and Prepare has to provide one for RGBA16Float.
    blitter.Prepare(*display.device, other.get());
    ASSERT_NE(blitter.Pipeline(), nullptr);
    EXPECT_EQ(blitter.Pipeline()->descriptor().colorAttachments[0].pixelFormat, mtl::PixelFormat::RGBA16Float);
    (void)before;
}

TEST_F(MetalFinalBlitTest, WithoutTextureViewsAFaceIsNotDrawn)
{
    mtl::DeviceProfile profile;
    profile.textureViews = false;
    Make(mtl::CompletionMode::Synchronous, profile);
    // Confirms that the profile reached the graphics caps, without which the rest would not test
    // the missing feature.
    ASSERT_FALSE(GetGraphicsCaps().metal.hasTextureViews);
    mtl::Ref<mtl::Texture> destination = Target(4, 4);
    mtl::Ref<mtl::Texture> cube = Source(mtl::TextureType::TypeCube, 4, 4);
    MetalFinalBlitter blitter;
    ASSERT_TRUE(blitter.Prepare(*display.device, destination.get()));
    blitter.Blit(*metal, cube.get(), 1, 0, 0, 0, false);
    // The short prefix matches any kind of draw call. No pass may be opened either, so the
    // destination is left untouched.
    EXPECT_TRUE(Calls("draw").empty());
    EXPECT_TRUE(Calls("renderCommandEncoderWithDescriptor:").empty());
}
} // namespace
