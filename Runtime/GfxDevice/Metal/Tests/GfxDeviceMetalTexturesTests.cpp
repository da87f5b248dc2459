/*
 * Drives the texture calls of a Metal device and checks what they leave behind by reading texture
 * bytes back, by looking at recorded encoder calls and by comparing captured log or console lines.
 * Each test calls Make() first, uploads under its own numeric ids, and looks the texture up by id
 * again after a call that can put another one there. Copies and bindings depend on passes, so
 * those tests place EnsureRenderEncoding and FlushCommands around their checks, and a result of
 * queued work is read after the flush. The plugin test shares its state with a plain callback
 * through one pointer.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Collects console output for as long as the object lives. The hook takes a plain function and a
// user pointer, so the object registers its own address and must stay where it is. The destructor
// clears the hook and does not put an earlier one back, so two of these must not overlap.
class MetalConsoleLines
{
public:
    MetalConsoleLines() { SetConsoleHook(&Write, this); }
    ~MetalConsoleLines() { SetConsoleHook(nullptr, nullptr); }
    std::vector<std::string> lines;

private:
    static bool Write(void* self, const char* format, va_list args)
    {
        // vsnprintf ends the text within the 512 bytes, so a longer message is cut to 511
        // characters and push_back still gets a terminated string.
        char text[512];
        std::vsnprintf(text, sizeof(text), format, args);
        static_cast<MetalConsoleLines*>(self)->lines.push_back(text);
        return true;
    }
};

class GfxDeviceMetalTexturesTest : public metal_test::MetalDeviceTest
{
protected:
    // Values count up from first and wrap after 255. The buffers made here stay below 256 bytes,
    // so no value repeats within one of them, and data taken from a wrong offset shows up as a
    // mismatch.
    static std::vector<uint8_t> Bytes(size_t count, uint8_t first)
    {
        std::vector<uint8_t> bytes(count);
        std::iota(bytes.begin(), bytes.end(), first);
        return bytes;
    }

    // Gives a borrowed pointer, with null both for an id without an entry and for an entry without
    // a texture. An upload or delete can change what the id refers to, so call it again
    // afterwards.
    mtl::Texture* TextureOf(uint32_t id) const
    {
        MetalTextureEntry* entry = metal->GetTextureEntry(TextureID(id));
        return entry != nullptr ? entry->texture.get() : nullptr;
    }

    // Reads one whole level of one slice, with rows packed at four bytes per pixel. It therefore
    // suits four-byte formats only; the PVRTC checks look at the stored image directly. Array
    // slices and cube faces are chosen by slice, layers of a 3D texture by z.
    static std::vector<uint8_t> Read(mtl::Texture* texture, uint32_t level, uint32_t slice, uint32_t z = 0)
    {
        const uint32_t w = texture->levelWidth(level);
        const uint32_t h = texture->levelHeight(level);
        std::vector<uint8_t> bytes(w * h * 4);
        // The region is one layer deep, which is why the bytes-per-image argument can be 0.
        texture->getBytes(bytes.data(), w * 4, 0, {{0, 0, z}, {w, h, 1}}, level, slice);
        return bytes;
    }
};

TEST_F(GfxDeviceMetalTexturesTest, EachDimensionGetsItsTypeSlicesAndLevels)
{
    Make();
    // 2D, 4 x 4 with 3 levels: each level's bytes in its level.
    const std::vector<uint8_t> chain = Bytes(64 + 16 + 4, 0);
    // The chain holds 4 x 4, 2 x 2 and 1 x 1 pixels of four bytes: 64 + 16 + 4 = 84.
    metal->UploadTexture2D(TextureID(100), kTexDim2D, chain.data(), static_cast<uint32_t>(chain.size()), 4, 4, kFormatRGBA8_UNorm, 3, 0, 0);
    mtl::Texture* flat = TextureOf(100);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->textureType(), mtl::TextureType::Type2D);
    EXPECT_EQ(flat->mipmapLevelCount(), 3u);
    // Level 1 follows the 64 bytes of level 0 and is 16 bytes long, hence bytes 64 to 79.
    EXPECT_EQ(Read(flat, 1, 0), std::vector<uint8_t>(chain.begin() + 64, chain.begin() + 80));

    // Cube: six faces a face stride apart.
    const std::vector<uint8_t> faces = Bytes(6 * 16, 0);
    // 96 is the size of all the data and 16 the stride from face to face. Face 5 starts at 5 * 16
    // = 80, so reading the last face checks the stride.
    metal->UploadTextureCube(TextureID(101), faces.data(), 96, 16, 2, kFormatRGBA8_UNorm, 1, 0);
    mtl::Texture* cube = TextureOf(101);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->textureType(), mtl::TextureType::TypeCube);
    EXPECT_EQ(Read(cube, 0, 5), std::vector<uint8_t>(faces.begin() + 80, faces.end()));

    // 3D: layers one after another.
    const std::vector<uint8_t> volume = Bytes(2 * 2 * 3 * 4, 0);
    // A layer takes 2 * 2 * 4 = 16 bytes, three layers 48. Layer 2 starts at byte 32 and is read
    // through z, since a 3D texture has a single slice.
    metal->UploadTexture3D(TextureID(102), volume.data(), 48, 2, 2, 3, kFormatRGBA8_UNorm, 1, 0);
    mtl::Texture* box = TextureOf(102);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textureType(), mtl::TextureType::Type3D);
    EXPECT_EQ(box->depth(), 3u);
    EXPECT_EQ(Read(box, 0, 0, 2), std::vector<uint8_t>(volume.begin() + 32, volume.end()));

    // 2D array: three slices.
    const std::vector<uint8_t> slices = Bytes(3 * 16, 0);
    // Here 16 is the size of one slice, not the 48 bytes of the whole array; slice 2 starts at 2 *
    // 16 = 32.
    metal->UploadTexture2DArray(TextureID(103), slices.data(), 16, 2, 2, 3, kFormatRGBA8_UNorm, 1, 0);
    mtl::Texture* array = TextureOf(103);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->textureType(), mtl::TextureType::Type2DArray);
    EXPECT_EQ(array->arrayLength(), 3u);
    EXPECT_EQ(Read(array, 0, 2), std::vector<uint8_t>(slices.begin() + 32, slices.end()));

    // Cube array: a 2D array of six slices per cube.
    const std::vector<uint8_t> cubes = Bytes(12 * 16, 0);
    // Two cubes give 2 * 6 = 12 slices. Slice 11 is face 5 of the second cube, 1 * 6 + 5, and
    // holds the last 16 bytes.
    metal->UploadTextureCubeArray(TextureID(104), cubes.data(), 16, 2, 2, kFormatRGBA8_UNorm, 1, 0);
    mtl::Texture* cubeArray = TextureOf(104);
    ASSERT_NE(cubeArray, nullptr);
    EXPECT_EQ(cubeArray->textureType(), mtl::TextureType::Type2DArray);
    EXPECT_EQ(cubeArray->arrayLength(), 12u);
    EXPECT_EQ(Read(cubeArray, 0, 11), std::vector<uint8_t>(cubes.end() - 16, cubes.end()));

    // Width 0 makes nothing.
    metal->UploadTexture2D(TextureID(105), kTexDim2D, chain.data(), 64, 0, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    EXPECT_EQ(TextureOf(105), nullptr);
    // The id no longer leads to a texture after this, so the pointer in flat must not be used any
    // more.
    metal->DeleteTexture(TextureID(100));
    EXPECT_EQ(TextureOf(100), nullptr);
}

TEST_F(GfxDeviceMetalTexturesTest, FormatsAreConvertedOrDecompressedIntoTheStoredFormat)
{
    Make();
    // Texture format 3 (RGB24) is stored as RGBA8.
    const uint8_t rgb[4 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    metal->UploadTexture2D(TextureID(110), kTexDim2D, rgb, sizeof(rgb), 2, 2, kFormatRGB8_UNorm, 1, 0, 0);
    ASSERT_NE(TextureOf(110), nullptr);
    EXPECT_EQ(TextureOf(110)->pixelFormat(), mtl::PixelFormat::RGBA8Unorm);
    // Three source bytes become four with an opaque alpha: 1, 2, 3 is stored as 1, 2, 3, 255.
    EXPECT_EQ(Read(TextureOf(110), 0, 0), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));

    // 256 x 256 PVRTC 4 bpp with 9 levels keeps 6 (256 down to 8); 5 as a cube.
    const std::vector<uint8_t> pvrtc(256 * 256 / 2 * 2 * 6, 0x5A);
    // Level 0 takes 256 * 256 / 2 = 32768 bytes. The buffer has twice that for each of six faces,
    // 393216 bytes, which is enough for the full chain here and for the cube upload below.
    metal->UploadTexture2D(TextureID(111), kTexDim2D, pvrtc.data(), static_cast<uint32_t>(pvrtc.size()), 256, 256,
                           kFormatRGB_PVRTC_4BPP_UNorm, 9, 0, 0);
    ASSERT_NE(TextureOf(111), nullptr);
    // The kept sizes are 256, 128, 64, 32, 16 and 8; the three smaller levels asked for are left
    // out.
    EXPECT_EQ(TextureOf(111)->mipmapLevelCount(), 6u);
    EXPECT_EQ(TextureOf(111)->image(0, 5).front(), 0x5A) << "the smallest kept level holds its data";
    // The face stride of 65536 leaves room for a face's whole mip chain, and six strides use up
    // the buffer exactly. A cube stops one level earlier, at 16.
    metal->UploadTextureCube(TextureID(112), pvrtc.data(), static_cast<uint32_t>(pvrtc.size()), 256 * 256, 256, kFormatRGB_PVRTC_4BPP_UNorm,
                             9, 0);
    ASSERT_NE(TextureOf(112), nullptr);
    EXPECT_EQ(TextureOf(112)->mipmapLevelCount(), 5u);

    // A format the device cannot sample is decompressed with a warning.
    MetalConsoleLines console;
    // Eight bytes are one DXT1 block, which covers the full 4 x 4 pixels.
    const std::vector<uint8_t> dxt(8, 0);
    metal->UploadTexture2D(TextureID(113), kTexDim2D, dxt.data(), 8, 4, 4, kFormatRGBA_DXT1_UNorm, 1, 0, 0);
    ASSERT_NE(TextureOf(113), nullptr);
    EXPECT_EQ(TextureOf(113)->pixelFormat(), mtl::PixelFormat::RGBA8Unorm);
    // This has to be an ASSERT, because the next check indexes the first line.
    ASSERT_FALSE(console.lines.empty());
    EXPECT_NE(console.lines[0].find("is not supported, decompressing texture"), std::string::npos) << console.lines[0];
}

TEST_F(GfxDeviceMetalTexturesTest, AHandedOutTextureKeepsGettingItsContents)
{
    Make();
    const std::vector<uint8_t> first(16, 1);
    metal->UploadTexture2D(TextureID(120), kTexDim2D, first.data(), 16, 2, 2, kFormatRGBA8_UNorm, 1, 0, 0);
    // Asking for the pointer ties this texture to the id; the uploads below behave differently
    // because of it.
    mtl::Texture* handed = static_cast<mtl::Texture*>(metal->GetNativeTexturePointer(TextureID(120)));
    ASSERT_NE(handed, nullptr);

    // The same shape: the first texture stays the one handed out and gets
    // the new contents once the next pass has ended.
    const std::vector<uint8_t> second(16, 2);
    metal->UploadTexture2D(TextureID(120), kTexDim2D, second.data(), 16, 2, 2, kFormatRGBA8_UNorm, 1, 0, 0);
    // The new contents sit in another texture under the same id, while the pointer given out stays
    // valid. The one pending copy is what the handed-out texture is still owed.
    EXPECT_NE(TextureOf(120), handed);
    EXPECT_EQ(metal->GetNativeTexturePointer(TextureID(120)), handed);
    EXPECT_EQ(metal->PendingTextureCopies(), 1u);
    // The copy waits for a pass to end. This opens one so that the flush has a pass to close; only
    // then does reading the old texture show the second contents.
    metal->EnsureRenderEncoding();
    metal->FlushCommands();
    EXPECT_EQ(metal->PendingTextureCopies(), 0u);
    EXPECT_EQ(Read(handed, 0, 0), second);

    // Another shape: the link is dropped with a warning.
    LogCapture log;
    const std::vector<uint8_t> bigger(64, 3);
    metal->UploadTexture2D(TextureID(120), kTexDim2D, bigger.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    ASSERT_EQ(log.Messages().size(), 1u);
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(log.Messages()[0].rfind("You are reformatting texture, after you got pointer to it", 0), 0u);
    // With the link gone, the pointer given out is again the texture stored under the id.
    EXPECT_EQ(metal->GetNativeTexturePointer(TextureID(120)), TextureOf(120));
}

TEST_F(GfxDeviceMetalTexturesTest, SubRegionsRegistrationAndOutOfRangeIds)
{
    Make();
    const std::vector<uint8_t> zeros(64, 0);
    metal->UploadTexture2D(TextureID(130), kTexDim2D, zeros.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    const std::vector<uint8_t> patch(16, 9);
    // The 2 x 2 patch at (2, 2) covers columns and rows 2 and 3 of the 4 x 4 image.
    metal->UploadTextureSubData2D(TextureID(130), patch.data(), 16, 0, 2, 2, 2, 2, kFormatRGBA8_UNorm, 0);
    const std::vector<uint8_t> image = Read(TextureOf(130), 0, 0);
    // A pixel starts at (y * 4 + x) * 4. Pixel (3, 3), at byte 60, is the patch's last corner;
    // pixel (1, 1), at byte 20, lies just outside and must stay zero.
    EXPECT_EQ(image[(3 * 4 + 3) * 4], 9);
    EXPECT_EQ(image[(1 * 4 + 1) * 4], 0);

    LogCapture log;
    // From (3, 3) a 2 x 2 region would reach 5 in an image of 4. It is refused as a whole and not
    // clipped to the one pixel that fits.
    metal->UploadTextureSubData2D(TextureID(130), patch.data(), 16, 0, 3, 3, 2, 2, kFormatRGBA8_UNorm, 0);
    // 0x100000 is 1048576, one past the highest id, so this checks the limit exactly.
    metal->UploadTexture2D(TextureID(0x100000), kTexDim2D, zeros.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Metal: UploadTextureSubData2D region lies outside the texture; nothing was written");
    EXPECT_EQ(messages[1], "Resource ID out of range in GetResource: 1048576 (max is 1048575)");

    mtl::TextureDescriptor d;
    // The Ref keeps the texture alive during the test, whatever happens to the entry. Registration
    // stores this very texture under the id, as the pointer comparison shows.
    mtl::Ref<mtl::Texture> native = display.device->newTexture(d);
    metal->RegisterNativeTexture(TextureID(131), native.get(), kTexDim2D);
    EXPECT_EQ(TextureOf(131), native.get());
    metal->UnregisterNativeTexture(TextureID(131));
    EXPECT_EQ(TextureOf(131), nullptr);
}
TEST_F(GfxDeviceMetalTexturesTest, CopiesGoThroughABlitOrAViewInTheSourcesFormat)
{
    Make();
    const std::vector<uint8_t> chain = Bytes(64 + 16, 0);
    metal->UploadTexture2D(TextureID(140), kTexDim2D, chain.data(), 80, 4, 4, kFormatRGBA8_UNorm, 2, 0, 0);
    // Null data with size 0 creates the texture and its two levels without contents, as a target
    // for copies.
    metal->UploadTexture2D(TextureID(141), kTexDim2D, nullptr, 0, 4, 4, kFormatRGBA8_UNorm, 2, 0, 0);
    // A pass is opened on purpose, so that the check after the copy can see it ended.
    metal->EnsureRenderEncoding();
    metal->CopyTexture(TextureID(140), TextureID(141));
    EXPECT_FALSE(metal->EncodingContext().InRenderPass()) << "a copy ends the pass";
    metal->FlushCommands();
    // Level 1 is compared because it shows that the copy covers the mip chain and not just the top
    // level.
    EXPECT_EQ(Read(TextureOf(141), 1, 0), std::vector<uint8_t>(chain.begin() + 64, chain.end()));

    // RGBA8 into BGRA8: a whole copy is drawn; a region copies the bytes
    // through a view in the source's format.
    metal->UploadTexture2D(TextureID(142), kTexDim2D, nullptr, 0, 4, 4, kFormatBGRA8_UNorm, 1, 0, 0);
    LogCapture log;
    metal->CopyTexture(TextureID(140), TextureID(142));
    EXPECT_TRUE(log.Messages().empty());
    const std::vector<std::string> drawn = Calls("drawIndexedPrimitives:");
    ASSERT_EQ(drawn.size(), 1u);
    const std::vector<std::string> pipelines = Calls("setRenderPipelineState:");
    ASSERT_FALSE(pipelines.empty());
    // The label of the last pipeline set tells that the copy went through the blit shader.
    EXPECT_NE(pipelines.back().find("Final Blit"), std::string::npos) << pipelines.back();
    metal->CopyTextureRegion(TextureID(140), 0, 0, 0, 0, 4, 4, TextureID(142), 0, 0, 0, 0);
    metal->FlushCommands();
    // The bytes arrive unchanged: the first pixel is 0, 1, 2, 3 on both sides, although BGRA8
    // reads it with red and blue exchanged. A drawn copy keeps the colours instead and so stores
    // another byte order.
    EXPECT_EQ(Read(TextureOf(142), 0, 0), std::vector<uint8_t>(chain.begin(), chain.begin() + 64));

    // One slice of an array into a 2D texture.
    const std::vector<uint8_t> slices = Bytes(3 * 16, 0);
    metal->UploadTexture2DArray(TextureID(143), slices.data(), 16, 2, 2, 3, kFormatRGBA8_UNorm, 1, 0);
    metal->UploadTexture2D(TextureID(144), kTexDim2D, nullptr, 0, 2, 2, kFormatRGBA8_UNorm, 1, 0, 0);
    // Element 2 of the array starts at 2 * 16 = 32 in the source bytes.
    metal->CopyTextureElement(TextureID(143), 2, 0, TextureID(144), 0, 0);
    metal->FlushCommands();
    EXPECT_EQ(Read(TextureOf(144), 0, 0), std::vector<uint8_t>(slices.begin() + 32, slices.end()));

    // A part of a PVRTC texture cannot be copied.
    MetalConsoleLines console;
    const std::vector<uint8_t> pvrtc(64 * 64 / 2, 0);
    metal->UploadTexture2D(TextureID(145), kTexDim2D, pvrtc.data(), 2048, 64, 64, kFormatRGB_PVRTC_4BPP_UNorm, 1, 0, 0);
    metal->UploadTexture2D(TextureID(146), kTexDim2D, pvrtc.data(), 2048, 64, 64, kFormatRGB_PVRTC_4BPP_UNorm, 1, 0, 0);
    // 16 x 16 out of 64 x 64 makes this a partial copy. The exact comparison below also requires
    // that the two uploads wrote nothing to the console.
    metal->CopyTextureRegion(TextureID(145), 0, 0, 0, 0, 16, 16, TextureID(146), 0, 0, 0, 0);
    EXPECT_EQ(console.lines,
              std::vector<std::string>{"Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format\n"});
    metal->CopyTexture(TextureID(404), TextureID(146)); // unknown source: nothing
}

// What the callback records and what it hands out. The device receives a pointer into pixels, so
// that vector must stay alive and unchanged in size during the update call.
struct PluginCalls
{
    std::vector<int> events;
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0, bytesPerPixel = 0;
    bool provide = true;
};
// The test sets this before issuing an update and clears it at the end, because it points to a
// local object.
PluginCalls* s_Plugin = nullptr;

// Records every event and acts on event 9 alone. There it takes width, height and bytes per pixel
// from the record at bytes 24, 28 and 32, then leaves a pixel pointer at byte 0.
void PluginUpdate(int event, void* data)
{
    uint8_t* visible = static_cast<uint8_t*>(data);
    s_Plugin->events.push_back(event);
    if (event != 9)
        return;
    std::memcpy(&s_Plugin->width, visible + 24, 4);
    std::memcpy(&s_Plugin->height, visible + 28, 4);
    std::memcpy(&s_Plugin->bytesPerPixel, visible + 32, 4);
    void* pixels = s_Plugin->provide ? s_Plugin->pixels.data() : nullptr;
    // This copies the pointer itself, not the pixels. A null pointer means there is nothing to
    // write.
    std::memcpy(visible, &pixels, sizeof(pixels));
}

TEST_F(GfxDeviceMetalTexturesTest, APluginUpdateWritesWhatTheCallbackLeaves)
{
    Make();
    metal->UploadTexture2D(TextureID(150), kTexDim2D, nullptr, 0, 2, 2, kFormatRGBA8_UNorm, 1, 0, 0);
    PluginCalls calls;
    calls.pixels = Bytes(16, 40);
    s_Plugin = &calls;
    alignas(8) uint8_t record[64] = {};
    record[0] = 1; // version 2
    const uint32_t id = 150;
    std::memcpy(record + 8 + 8, &id, 4);
    metal->IssuePluginCustomTextureUpdate(&PluginUpdate, record);
    // Both events arrive within the one call, so the results can be checked right after it.
    EXPECT_EQ(calls.events, (std::vector<int>{9, 10}));
    EXPECT_EQ(calls.width, 2u);
    EXPECT_EQ(calls.height, 2u);
    EXPECT_EQ(calls.bytesPerPixel, 4u);
    EXPECT_EQ(Read(TextureOf(150), 0, 0), calls.pixels);

    // Events add up across calls; without clearing, the next comparison would see 9, 10, 9, 10.
    calls.events.clear();
    calls.provide = false;
    // Fresh values make an unwanted write visible: the texture must keep 40 to 55 and not turn
    // into 90 to 105.
    calls.pixels = Bytes(16, 90);
    metal->IssuePluginCustomTextureUpdate(&PluginUpdate, record);
    EXPECT_EQ(calls.events, (std::vector<int>{9, 10})) << "the end event comes without data too";
    EXPECT_EQ(Read(TextureOf(150), 0, 0), Bytes(16, 40));
    s_Plugin = nullptr;
}
TEST_F(GfxDeviceMetalTexturesTest, BindingsReachTheOpenPassAndEveryNewOne)
{
    Make();
    const std::vector<uint8_t> pixels(16, 7);
    metal->UploadTexture2D(TextureID(160), kTexDim2D, pixels.data(), 16, 2, 2, kFormatRGBA8_UNorm, 1, 0, 0);
    TextureSamplerState params = {};
    params.filterMode = 2;
    // 32 lies above the 16 that Metal allows, so the sampler checked below must have been clamped.
    // The wrap modes stay 0 from the initialiser and give the 000 in the label.
    params.anisoLevel = 32;
    metal->SetTextureParams(TextureID(160), params);
    metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
    metal->EnsureRenderEncoding();
    const GfxTextureParam bindings[2] = {{3, 3, 0, TextureID(160)}, {7, 7, 0, TextureID(160)}};
    metal->SetTextures(2, 2, bindings);
    // The range runs from slot 3 to slot 7 and spans the unbound slots between them.
    EXPECT_EQ(Calls("setFragmentTextures:withRange:").size(), 1u) << "slots 3 and 7 in one ranged call";
    metal->SetTextures(2, 2, bindings);
    EXPECT_EQ(Calls("setFragmentTextures:withRange:").size(), 1u) << "the same bindings send nothing";
    mtl::SamplerState* sampler = metal->TextureState().SamplerAt(2, 3);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->descriptor().maxAnisotropy, 16u);
    EXPECT_EQ(sampler->label(), "Sampler_flt2_wrap000");
    metal->FlushCommands();

    // A new pass gets every slot bound so far.
    metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
    metal->EnsureRenderEncoding();
    // SetTextures was not called again after the flush, so this one call comes from the device
    // binding its remembered slots to the new pass.
    EXPECT_EQ(Calls("setFragmentTextures:withRange:").size(), 1u);
    metal->FlushCommands();
}
} // namespace
