/*
 * Checks pixel reads from the active render target into an image, and grabs of it into another
 * render texture, against a source whose rows each carry a known red value. A typical test fills a
 * colour surface by row, makes it the active target with a load action, reads or grabs a
 * rectangle, and tells from the red byte which texture row arrived. ReadPixels results are
 * compared straight after the call, whereas a grab's destination is looked at after
 * FinishCommands. The refusals are checked through the return value, the log or untouched pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/PlayerSettings/MemorylessDepth.h"

// Pixel reads of the active target (rows flipped to the bottom-left origin)
// and grabs into render textures.
namespace
{
struct MetalReadbackTest : metal_test::MetalDeviceTest
{
    // Texture row r (from the top) holds the bytes (10 r, 1, 2, 255).
    static void FillRows(mtl::Texture* texture)
    {
        for (uint32_t r = 0; r < texture->height(); ++r)
        {
            // Red alone tells the rows apart: four rows give 0, 10, 20 and 30. From row 26 on, 10
            // * r passes 255 and the cast wraps, so this pattern suits small textures.
            std::vector<uint8_t> row;
            for (uint32_t c = 0; c < texture->width(); ++c)
                row.insert(row.end(), {static_cast<uint8_t>(10 * r), 1, 2, 255});
            // One row is uploaded per call, so the size of the row vector is also the
            // bytes-per-row argument.
            texture->replaceRegion({{0, r, 0}, {texture->width(), 1, 1}}, 0, 0, row.data(), row.size());
        }
    }

    RenderSurfaceMetal* ActiveRows()
    {
        RenderSurfaceMetal* surface = ColorSurface();
        FillRows(surface->texture);
        // The load action matters: a clearing pass on this target would wipe the rows just
        // written.
        metal->SetRenderTargets(Targets(surface, kLoadActionLoad));
        return surface;
    }
};

TEST_F(MetalReadbackTest, ReadPixelsEndingAtTheEdgeSucceedsAndOnePixelMoreFails)
{
    Make();
    ActiveRows();
    ImageBuffer image(4, 4, kTexFormatRGBA32);
    EXPECT_TRUE(metal->ReadPixels(&image, 0, 0, 4, 4, 0, 0));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(image.GetRow(y)[0], 10 * (3 - y)) << "engine row " << y << " is texture row " << 3 - y;
    // 1 + 3 = 4 still ends on the edge. The two calls after it reach 1 + 4 = 5, one in x and one
    // in y, so each axis is tested by itself and logs one message.
    EXPECT_TRUE(metal->ReadPixels(&image, 1, 1, 3, 3, 0, 0));
    LogCapture log;
    EXPECT_FALSE(metal->ReadPixels(&image, 1, 1, 4, 3, 0, 0));
    EXPECT_FALSE(metal->ReadPixels(&image, 1, 1, 3, 4, 0, 0));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Reading pixels out of bounds of the current active render texture",
                                                        "Reading pixels out of bounds of the current active render texture"}));
}

TEST_F(MetalReadbackTest, ReadsMirrorYUnlessTheProjectionIsInvertedAndLandAtTheDestinationOffset)
{
    Make();
    ActiveRows();
    ImageBuffer image(4, 4, kTexFormatRGBA32);
    // The last two arguments are the destination x and y, so the pixel lands in image row 3 at
    // byte 2 * 4. The source row is height 4 - y 1 - h 1 = 2, hence red 20.
    ASSERT_TRUE(metal->ReadPixels(&image, 0, 1, 1, 1, 2, 3));
    EXPECT_EQ(image.GetRow(3)[2 * 4], 20) << "engine row 1 is texture row 2";
    metal->SetInvertProjectionMatrix(true);
    ASSERT_TRUE(metal->ReadPixels(&image, 0, 1, 1, 1, 0, 0));
    EXPECT_EQ(image.GetRow(0)[0], 10) << "y used as it stands";
    metal->SetInvertProjectionMatrix(false);
    // Reading must leave the set-up's load action alone, or the next pass on this target could
    // lose its pixels.
    EXPECT_EQ(metal->ActiveTargets().colorLoadAction[0], kLoadActionLoad);
}

TEST_F(MetalReadbackTest, AGrabOfTheSameFormatCopiesFromTheMirroredRow)
{
    Make();
    ActiveRows();
    RenderSurfaceMetal* destination = ColorSurface();
    metal->GrabIntoRenderTexture(destination, nullptr, 0, 1, 2, 2);
    // A copy cannot be encoded while a render encoder is open on the same command buffer, so the
    // grab has to leave the pass closed.
    EXPECT_FALSE(metal->EncodingContext().InRenderPass());
    metal->FinishCommands();
    // Source rows from (height - y - h) = 1.
    EXPECT_EQ(Pixel(destination->texture, 0, 0)[0], 10);
    // Destination row 1 comes from source row 2: the block moves as a whole and its rows are not
    // reversed.
    EXPECT_EQ(Pixel(destination->texture, 1, 1)[0], 20);
}

TEST_F(MetalReadbackTest, AGrabOverMemorylessDepthCopiesNothingAndTurnsAutomaticMemorylessDepthOff)
{
    Make();
    RenderSurfaceMetal* color = ColorSurface();
    FillRows(color->texture);
    RenderSurfaceMetal* depth = DepthSurface(mtl::PixelFormat::Depth32Float);
    depth->flags |= kSurfaceMemoryless;
    RenderTargetSetup setup = Targets(color, kLoadActionLoad);
    setup.depth = depth;
    metal->SetRenderTargets(setup);
    RenderSurfaceMetal* destination = ColorSurface();
    // The flag is reached through a global function and outlives the device, so it is set to 1
    // here and put back to 1 at the end, after the grab has turned it to 0.
    SetMemorylessGrabFlag(GetMemorylessGrabFlag(), 1);

    LogCapture log;
    metal->GrabIntoRenderTexture(destination, nullptr, 0, 0, 2, 2);
    metal->FinishCommands();
    EXPECT_TRUE(log.Messages().empty()) << "the message is for forced memoryless depth only";
    EXPECT_EQ(*GetMemorylessGrabFlag(), 0);
    // Alpha is the telling byte: every filled source pixel has 255 there, so 0 means that the
    // destination was not written.
    EXPECT_EQ(Pixel(destination->texture, 0, 0)[3], 0) << "nothing was copied";
    SetMemorylessGrabFlag(GetMemorylessGrabFlag(), 1);
}

TEST_F(MetalReadbackTest, AGrabBetweenFormatsIsDrawnWhenItFillsTheDestination)
{
    Make();
    ActiveRows();
    RenderSurfaceMetal* destination = ColorSurface();
    mtl::TextureDescriptor d;
    d.width = d.height = 4;
    d.pixelFormat = mtl::PixelFormat::BGRA8Unorm;
    d.usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
    // The surface owns a reference to its texture: the old one is released, and detach hands the
    // new one over without a further retain.
    destination->texture->release();
    destination->texture = display.device->newTexture(d).detach();
    metal->GrabIntoRenderTexture(destination, nullptr, 0, 0, 4, 4);
    std::vector<std::string> passes = Calls("renderCommandEncoderWithDescriptor:");
    ASSERT_FALSE(passes.empty());
    EXPECT_NE(passes.back().find("color0=" + destination->texture->name()), std::string::npos) << passes.back();
    EXPECT_EQ(Calls("drawIndexedPrimitives:").size(), 1u);
    // A part of the image goes through memory (the read submits the work so
    // far): nothing is drawn after it.
    metal->GrabIntoRenderTexture(destination, nullptr, 1, 1, 2, 2);
    EXPECT_TRUE(Calls("drawIndexedPrimitives:").empty());
    metal->FinishCommands();
    const std::vector<uint8_t> pixel = Pixel(destination->texture, 0, 0);
    EXPECT_EQ(pixel[2], 10) << "red lands in the BGRA texture's third byte: texture row 1";
}

TEST_F(MetalReadbackTest, AWriteOnlyBackBufferIsNotRead)
{
    Make();
    mtl::TextureDescriptor d;
    d.width = d.height = 4;
    d.usage = mtl::kTextureUsageRenderTarget;
    // A framebuffer-only texture cannot be the source of a copy, so ReadPixels has to refuse it up
    // front, with one message and a false result.
    d.framebufferOnly = true;
    RenderSurfaceMetal* surface = ColorSurface();
    surface->texture->release();
    surface->texture = display.device->newTexture(d).detach();
    metal->SetRenderTargets(Targets(surface, kLoadActionLoad));
    ImageBuffer image(4, 4, kTexFormatRGBA32);
    LogCapture log;
    EXPECT_FALSE(metal->ReadPixels(&image, 0, 0, 4, 4, 0, 0)) << "nothing filled: reported as failed";
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Metal: Cannot read pixels from write-only backbuffer. Uncheck 'Metal Write-Only "
                                                       "Backbuffer' in PlayerSettings."});
}
} // namespace
