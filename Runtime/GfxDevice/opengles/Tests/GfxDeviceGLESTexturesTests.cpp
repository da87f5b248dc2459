/*
 * Checks texture uploads, copies, reads, grabs, sparse tiles, plug-in updates and barriers through
 * the calls a fake GL receives. An id gets its record from an upload or a registration, and that
 * record holds the GL name later operations use. Many tests turn on who owns that name: a texture
 * made by the record is deleted with it, while one registered from outside is left alone. Others
 * check that the cached unit bindings follow what GL really has bound. Driver answers and caps are
 * altered on the fake or the device to reach the less common paths.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GfxDeviceGLESTestSupport.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"

namespace
{
class GfxDeviceGLESTexturesTest : public GfxDeviceGLESFakeTest
{
protected:
    ~GfxDeviceGLESTexturesTest() override
    {
        // This body runs before the base destructor, so the ids are deleted while the device still
        // exists. Ids a test has already deleted may stay in the list, since a second deletion
        // finds no record.
        for (TextureID id : made)
            device->DeleteTexture(id);
    }
    TextureID Upload2D(GraphicsFormat format, int width = 4, int height = 4)
    {
        const TextureID id = device->CreateTextureID();
        made.push_back(id);
        // Sixteen bytes per pixel is enough for the formats used here: a 4x4 image gets 256 bytes,
        // of which RGBA8 needs 64. The upload reads a single level, so the surplus is left unused.
        const std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 16, 0x11);
        device->UploadTexture2D(id, kTexDim2D, bytes.data(), static_cast<uint32_t>(bytes.size()), width, height, format, 1, 0, 0);
        return id;
    }
    // The API hands its caps out as const; the cast lets a test switch a capability of the
    // finished device on or off.
    GraphicsCaps& Caps() { return const_cast<GraphicsCaps&>(device->GetApi().GetCaps()); }

    std::vector<TextureID> made;
};

TEST_F(GfxDeviceGLESTexturesTest, UploadsMakeARecordForAnUnseenIdWithTheOperationsTarget)
{
    // 1536 bytes cover the largest case: a 4x4 RGBA8 face takes 64 bytes, so the cube array's
    // twelve faces need 768 and the volume's four slices 256.
    const std::vector<uint8_t> bytes(4 * 4 * 4 * 6 * 4, 0x22);
    struct Case
    {
        const char* name;
        GLenum target;
    };
    const Case cases[] = {{"2D", GL_TEXTURE_2D}, {"cube", GL_TEXTURE_CUBE_MAP}, {"3D", GL_TEXTURE_3D}, {"array", GL_TEXTURE_2D_ARRAY},
                          {"cube array", GL_TEXTURE_CUBE_MAP_ARRAY}};
    for (const Case& c : cases)
    {
        const TextureID id = device->CreateTextureID();
        made.push_back(id);
        // Creating an id reserves the number alone; the record must come from the upload that
        // follows.
        ASSERT_EQ(GetTextureRecord(id), nullptr);
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        const std::string name = c.name;
        if (name == "2D")
            device->UploadTexture2D(id, kTexDim2D, bytes.data(), size, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
        else if (name == "cube")
            device->UploadTextureCube(id, bytes.data(), size, 64, 4, kFormatRGBA8_UNorm, 1, 0);
        else if (name == "3D")
            device->UploadTexture3D(id, bytes.data(), size, 4, 4, 4, kFormatRGBA8_UNorm, 1, 0);
        else if (name == "array")
            device->UploadTexture2DArray(id, bytes.data(), 64, 4, 4, 3, kFormatRGBA8_UNorm, 1, 0);
        else
            device->UploadTextureCubeArray(id, bytes.data(), 64, 4, 2, kFormatRGBA8_UNorm, 1, 0);
        const TextureRecordGLES* record = GetTextureRecord(id);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_NE(record->glName, 0u) << c.name;
        EXPECT_EQ(record->target, c.target) << c.name;
        // The native pointer is the GL name itself widened to a pointer, not the address of
        // anything.
        EXPECT_EQ(device->GetNativeTexturePointer(id), reinterpret_cast<void*>(static_cast<uintptr_t>(record->glName))) << c.name;
    }
    // The cube array's storage holds its cubes times six faces.
    EXPECT_EQ(GetTextureRecord(made.back())->depth, 12u);
}

TEST_F(GfxDeviceGLESTexturesTest, EveryFaceAndElementIsUploadedWithItsOwnData)
{
    const TextureID cube = device->CreateTextureID();
    made.push_back(cube);
    std::vector<uint8_t> faces(6 * 64);
    for (size_t face = 0; face < 6; ++face)
        std::memset(faces.data() + face * 64, static_cast<int>(face), 64);
    fake->ClearLog();
    device->UploadTextureCube(cube, faces.data(), static_cast<uint32_t>(faces.size()), 64, 4, kFormatRGBA8_UNorm, 1, 0);
    const std::vector<fakegl::Call> uploads = fake->CallsOf("glTexSubImage2D");
    ASSERT_EQ(uploads.size(), 6u);
    // GL numbers the six face targets consecutively from positive X, so the face index added to
    // the first gives the expected target.
    for (size_t face = 0; face < 6; ++face)
        EXPECT_EQ(uploads[face].args[0], GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);

    // Too little data for the last face uploads only the faces it holds.
    fake->ClearLog();
    device->UploadTextureCube(cube, faces.data(), 5 * 64, 64, 4, kFormatRGBA8_UNorm, 1, 0);
    EXPECT_EQ(fake->Count("glTexSubImage2D"), 5);
}

TEST_F(GfxDeviceGLESTexturesTest, CompressedFormatsTheDeviceCannotSampleAreDecodedAtUpload)
{
    // The decoders are installed into an overridden service table, so they go away with this
    // object at the end of the test.
    Seam<GraphicsFormatImageServices>::ScopedOverride services;
    InstallTextureDecompressionServices();
    // Clearing the sample bit makes the device treat the format as one it cannot sample, whatever
    // the driver profile offers. The linear and sRGB variants have separate entries and need
    // clearing separately.
    Caps().formatCaps[kFormatRGB_ETC2_UNorm] &= ~(1u << kUsageSample);
    Caps().formatCaps[kFormatRGB_ETC2_SRGB] &= ~(1u << kUsageSample);
    // 8 x 8 ETC2 with its 4 x 4, 2 x 2 and 1 x 1 levels: 4 + 1 + 1 + 1
    // blocks of 8 bytes.
    const std::vector<uint8_t> blocks(7 * 8, 0);
    for (GraphicsFormat format : {kFormatRGB_ETC2_UNorm, kFormatRGB_ETC2_SRGB})
    {
        const TextureID id = device->CreateTextureID();
        made.push_back(id);
        GLESConsoleCapture console;
        // Cleared once before both uploads, so the counts below cover the pair: two uploads of
        // four levels make eight level writes, while the warning must appear for the first upload
        // only.
        fake->ClearLog();
        for (int upload = 0; upload < 2; ++upload)
            device->UploadTexture2D(id, kTexDim2D, blocks.data(), static_cast<uint32_t>(blocks.size()), 8, 8, format, 4, 0, 0);
        // The warning once for the texture; RGBA levels, none compressed.
        EXPECT_EQ(std::string("WARNING: ") + GetGraphicsFormatString(format).c_str() + " format is not supported, decompressing texture\n",
                  console.text);
        EXPECT_EQ(0, fake->Count("glCompressedTexSubImage2D") + fake->Count("glCompressedTexImage2D"));
        EXPECT_EQ(8, fake->Count("glTexSubImage2D") + fake->Count("glTexImage2D"));
        // The decoded format keeps the colour space. Decoding sRGB data into a linear format would
        // make sampling skip the sRGB conversion and change the colours.
        const GraphicsFormat decoded = format == kFormatRGB_ETC2_SRGB ? kFormatRGBA8_SRGB : kFormatRGBA8_UNorm;
        EXPECT_EQ(static_cast<uint32_t>(decoded), GetTextureRecord(id)->format);
    }
    // A format without a decoder keeps its texture without data.
    Caps().formatCaps[kFormatR_EAC_SNorm] &= ~(1u << kUsageSample);
    const TextureID signedEAC = device->CreateTextureID();
    made.push_back(signedEAC);
    GLESConsoleCapture console;
    fake->ClearLog();
    // One 4x4 block of this format takes 8 bytes, so the data is complete and the missing upload
    // is due to the missing decoder.
    device->UploadTexture2D(signedEAC, kTexDim2D, blocks.data(), 8, 4, 4, kFormatR_EAC_SNorm, 1, 0, 0);
    EXPECT_EQ(0, fake->Count("glTexSubImage2D") + fake->Count("glTexImage2D") + fake->Count("glCompressedTexSubImage2D"));
    // A format the device samples is uploaded as it is.
    Caps().formatCaps[kFormatRGB_ETC2_UNorm] |= 1u << kUsageSample;
    fake->ClearLog();
    Upload2D(kFormatRGB_ETC2_UNorm);
    EXPECT_EQ(1, fake->Count("glCompressedTexSubImage2D") + fake->Count("glCompressedTexImage2D"));
}

// The copy works on raw bits, so formats may differ as long as a block takes the same number of
// bytes: RGBA8 and R32 both take 4, while RGBA16 takes 8 and is refused.
TEST_F(GfxDeviceGLESTexturesTest, CopiesNeedGLNamesAndEqualBlockSizes)
{
    const TextureID rgba8 = Upload2D(kFormatRGBA8_UNorm);
    const TextureID r32 = Upload2D(kFormatR32_SFloat);
    const TextureID rgba16 = Upload2D(kFormatRGBA16_SFloat);
    const TextureID unmade = device->CreateTextureID();
    made.push_back(unmade);
    // Gives the id a record whose GL name is still 0, which is a different state from an id that
    // has no record at all.
    GetOrCreateTextureRecord(unmade);

    fake->ClearLog();
    device->CopyTexture(rgba8, r32);
    EXPECT_EQ(fake->Count("glCopyImageSubData"), 1);

    struct Case
    {
        TextureID source, destination;
        std::string error;
    };
    const std::string kSource = "Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?";
    const std::string kDestination =
        "Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?";
    const std::string kGroups = "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=" +
                                std::to_string(GetGLFormat(kFormatRGBA8_UNorm).internalFormat) + ", blockSize=4 ; dst=" +
                                std::to_string(GetGLFormat(kFormatRGBA16_SFloat).internalFormat) + ", blockSize=8)";
    // An id with a nameless record and the id 12345, which has no record, must give the same
    // source error.
    const Case cases[] = {{unmade, rgba8, kSource}, {TextureID(12345), rgba8, kSource}, {rgba8, unmade, kDestination}, {rgba8, rgba16, kGroups}};
    for (const Case& c : cases)
    {
        GLESLogCapture log;
        fake->ClearLog();
        device->CopyTexture(c.source, c.destination);
        device->CopyTextureElement(c.source, 0, 0, c.destination, 0, 0);
        // The 2x2 region placed at (1, 1) ends at 3 and so fits the 4x4 textures; the refusal
        // comes from the textures and not from the rectangle.
        device->CopyTextureRegion(c.source, 0, 0, 0, 0, 2, 2, c.destination, 0, 0, 1, 1);
        EXPECT_EQ(fake->Count("glCopyImageSubData"), 0) << c.error;
        // The three entry points make the same checks, and each refused call logs exactly one
        // error.
        ASSERT_EQ(log.entries.size(), 3u) << c.error;
        for (const auto& entry : log.entries)
            EXPECT_EQ(entry.message, c.error);
    }
}

TEST_F(GfxDeviceGLESTexturesTest, SparseTilesCommitWithDataAndDecommitWithout)
{
    // The profile's driver has no sparse extension; the entry is the fake's.
    fake->profile.missing.erase("glTexPageCommitment");
    device->GetApi().glTexPageCommitment = reinterpret_cast<decltype(device->GetApi().glTexPageCommitment)>(fake->Proc("glTexPageCommitment"));
    // With 16x16 pages and two sparse levels, mips 0 and 1 of the 64x64 texture are committed by
    // page; mips 2 and 3 belong to the tail.
    fake->internalFormatParameters[GL_VIRTUAL_PAGE_SIZE_X_EXT] = 16;
    fake->internalFormatParameters[GL_VIRTUAL_PAGE_SIZE_Y_EXT] = 16;
    fake->textureParameters[GL_NUM_SPARSE_LEVELS_EXT] = 2;
    const TextureID id = device->CreateTextureID();
    made.push_back(id);
    const SparseTextureInfo info = device->CreateSparseTexture(id, 64, 64, kFormatRGBA8_UNorm, 4);
    EXPECT_EQ(info.tileWidth, 16);
    EXPECT_EQ(info.tileHeight, 16);

    const std::vector<uint8_t> tile(16 * 16 * 4, 0x33);
    fake->ClearLog();
    // No data means the tile is given up. Tile (1, 2) starts at pixel (16, 32), its indices times
    // the page size, and the closing GL_FALSE takes its memory away.
    device->UploadSparseTextureTile(id, 1, 2, 0, nullptr, 0, 64);
    ASSERT_EQ(fake->CallsOf("glTexPageCommitment").size(), 1u);
    EXPECT_EQ(fake->CallsOf("glTexPageCommitment")[0].args,
              (std::vector<double>{GL_TEXTURE_2D, 0, 16, 32, 0, 16, 16, 1, GL_FALSE}));
    EXPECT_EQ(fake->Count("glTexSubImage2D"), 0);

    fake->ClearLog();
    // The same tile with data is committed and then written. Memory has to be committed first,
    // because GL does not keep texels written to an uncommitted page. The tile holds 16 x 16 x 4 =
    // 1024 bytes in rows of 64.
    device->UploadSparseTextureTile(id, 1, 2, 0, tile.data(), static_cast<uint32_t>(tile.size()), 64);
    ASSERT_EQ(fake->CallsOf("glTexPageCommitment").size(), 1u);
    EXPECT_EQ(fake->CallsOf("glTexPageCommitment")[0].args.back(), GL_TRUE);
    EXPECT_EQ(fake->Count("glTexSubImage2D"), 1);
    // Mip 3 (8x8) lies in the tail: no commitment, the upload clamped to the mip.
    fake->ClearLog();
    device->UploadSparseTextureTile(id, 0, 0, 3, tile.data(), static_cast<uint32_t>(tile.size()), 64);
    EXPECT_EQ(fake->Count("glTexPageCommitment"), 0);
    ASSERT_EQ(fake->CallsOf("glTexSubImage2D").size(), 1u);
    // Argument 4 is the width: the tile is 16 wide but the mip only 8, and an unclamped upload
    // would reach past its edge.
    EXPECT_EQ(fake->CallsOf("glTexSubImage2D")[0].args[4], 8);
    // An unknown id does nothing; a failed creation answers a 1x1 tile.
    fake->ClearLog();
    device->UploadSparseTextureTile(device->CreateTextureID(), 0, 0, 0, tile.data(), 1024, 64);
    EXPECT_EQ(fake->TotalCalls(), 0);
    const TextureID odd = device->CreateTextureID();
    made.push_back(odd);
    GLESLogCapture log;
    // 60 is not a multiple of the 16-pixel page width, which sparse storage requires, so creation
    // fails and logs one error.
    const SparseTextureInfo failed = device->CreateSparseTexture(odd, 60, 64, kFormatRGBA8_UNorm, 1);
    EXPECT_EQ(failed.tileWidth, 1);
    EXPECT_EQ(failed.tileHeight, 1);
    EXPECT_EQ(log.entries.size(), 1u);
}

// Collects what the callback sees during an update and tells it whether to supply pixels. The
// pixel buffer fits a 4x4 texture at 4 bytes per pixel.
struct PluginCalls
{
    std::vector<int> events;
    bool provideData = false;
    uint32_t width = 0, height = 0, bytesPerPixel = 0;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(4 * 4 * 4, 0x44);
};
// The callback is a plain function that receives just the event and the parameters, so it reaches
// the test's local record through this pointer. It must be set before an update is issued, as the
// callback does not check it for null.
PluginCalls* gPluginCalls = nullptr;
void PluginTextureCallback(int event, void* data)
{
    auto& params = *static_cast<GfxPluginTextureUpdateParams*>(data);
    gPluginCalls->events.push_back(event);
    gPluginCalls->width = params.width;
    gPluginCalls->height = params.height;
    gPluginCalls->bytesPerPixel = params.bytesPerPixel;
    // Data is handed over at the begin events, 7 and 9. The end events, 8 and 10, leave it as it
    // is.
    if ((event == 7 || event == 9) && gPluginCalls->provideData)
        params.data = gPluginCalls->pixels.data();
}

TEST_F(GfxDeviceGLESTexturesTest, PluginUpdatesCallBeginAndEndAndUploadOnlyGivenData)
{
    const TextureID id = Upload2D(kFormatRGBA8_UNorm);
    PluginCalls calls;
    gPluginCalls = &calls;
    GfxPluginTextureUpdateParams params = {};
    params.texture = id;
    fake->ClearLog();
    device->IssuePluginCustomTextureUpdate(&PluginTextureCallback, &params);
    // With secondForm left at 0 the pair of events is 7 and 8. The callback still learns the size
    // and pixel size from the id's record, but as it sets no data nothing is uploaded.
    EXPECT_EQ(calls.events, (std::vector<int>{7, 8}));
    EXPECT_EQ(calls.width, 4u);
    EXPECT_EQ(calls.height, 4u);
    EXPECT_EQ(calls.bytesPerPixel, 4u);
    EXPECT_EQ(fake->Count("glTexSubImage2D"), 0);

    calls.events.clear();
    calls.provideData = true;
    // Selects the other pair of events, 9 and 10, for the same update.
    params.secondForm = 1;
    device->IssuePluginCustomTextureUpdate(&PluginTextureCallback, &params);
    EXPECT_EQ(calls.events, (std::vector<int>{9, 10}));
    ASSERT_EQ(fake->CallsOf("glTexSubImage2D").size(), 1u);
    EXPECT_EQ(fake->CallsOf("glTexSubImage2D")[0].args[1], 0); // mip 0

    // No record: no callback at all.
    calls.events.clear();
    params.texture = device->CreateTextureID();
    device->IssuePluginCustomTextureUpdate(&PluginTextureCallback, &params);
    EXPECT_TRUE(calls.events.empty());
    // The record is a local of this test, so the pointer must not outlive it.
    gPluginCalls = nullptr;
}

TEST_F(GfxDeviceGLESTexturesTest, SamplerSettingsAndMipsNeedARecord)
{
    TextureSamplerState state = {};
    state.dimension = kTexDim2D;
    state.filterMode = 1;
    const TextureID unseen = device->CreateTextureID();
    fake->ClearLog();
    // Unlike an upload, setting sampler parameters does not make a record for an unseen id; it
    // does nothing.
    device->SetTextureParams(unseen, state);
    EXPECT_EQ(fake->TotalCalls(), 0);
    EXPECT_EQ(GetTextureRecord(unseen), nullptr);

    const TextureID id = Upload2D(kFormatRGBA8_UNorm);
    fake->ClearLog();
    // A state without a dimension names no GL target to set parameters on, so even an id with a
    // texture gets no call.
    state.dimension = kTexDimNone;
    device->SetTextureParams(id, state);
    EXPECT_EQ(fake->TotalCalls(), 0);
    state.dimension = kTexDim2D;
    device->SetTextureParams(id, state);
    EXPECT_GT(fake->Count("glTexParameteri"), 0);

    fake->ClearLog();
    device->GenerateTextureMips(id);
    EXPECT_EQ(fake->Count("glGenerateMipmap"), 1);
    TextureRecordGLES* record = GetTextureRecord(id);
    const GLenum target = record->target;
    // External textures have no mip chain, so generating mips for one must be skipped. The
    // record's true target is put back at the end, so that the clean-up works on the texture as it
    // was made.
    record->target = GL_TEXTURE_EXTERNAL_OES;
    fake->ClearLog();
    device->GenerateTextureMips(id);
    EXPECT_EQ(fake->Count("glGenerateMipmap"), 0);
    record->target = target;
}

TEST_F(GfxDeviceGLESTexturesTest, ReadsThatDoNotFitTheImageAreRefused)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    // A row is 4 pixels of 4 bytes, hence the 16.
    ImageView image(4, 4, 16, kTexFormatRGBA32, pixels.data());
    struct Case
    {
        int width, height, x, y;
    };
    // In turn: no width, negative height, too wide, too tall, a right edge at 2 + 3 = 5 on an
    // image 4 wide, a negative x, and both edges at 3 + 2 = 5. The sizes of the last and the fifth
    // would fit at (0, 0), so the offset has to be part of the check.
    const Case cases[] = {{0, 2, 0, 0}, {2, -1, 0, 0}, {5, 1, 0, 0}, {1, 5, 0, 0}, {3, 3, 2, 0}, {1, 1, -1, 0}, {2, 2, 3, 3}};
    for (const Case& c : cases)
    {
        GLESLogCapture log;
        fake->ClearLog();
        EXPECT_FALSE(device->ReadPixels(&image, 0, 0, c.width, c.height, c.x, c.y)) << c.width << "x" << c.height << "@" << c.x << "," << c.y;
        // Refusal must come before GL is called, because glReadPixels would write outside the
        // image's memory.
        EXPECT_EQ(fake->Count("glReadPixels"), 0);
        EXPECT_EQ(log.entries.size(), 1u);
    }
    GLESLogCapture log;
    EXPECT_FALSE(device->ReadbackImage(0, 0, 0, 4, pixels.data()));
    EXPECT_FALSE(device->ReadPixels(nullptr, 0, 0, 1, 1, 0, 0));
    EXPECT_EQ(log.entries.size(), 2u);
    fake->ClearLog();
    // The whole image is the largest rectangle that fits: an edge equal to the size is allowed.
    EXPECT_TRUE(device->ReadPixels(&image, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(fake->Count("glReadPixels"), 1);
}

TEST_F(GfxDeviceGLESTexturesTest, ObjectNamesOnlyWithDebugLabels)
{
    const TextureID id = Upload2D(kFormatRGBA8_UNorm);
    // The entry point is put in place for both passes, so the caps flags alone decide whether the
    // label is sent.
    device->GetApi().glObjectLabel = reinterpret_cast<decltype(device->GetApi().glObjectLabel)>(fake->Proc("glObjectLabel"));
    for (bool labels : {false, true})
    {
        Caps().gles.hasDebugLabel = labels;
        Caps().gles.hasKHRDebug = labels;
        fake->ClearLog();
        device->SetTextureName(id, "albedo");
        EXPECT_EQ(fake->Count("glObjectLabel"), labels ? 1 : 0);
    }
}

TEST_F(GfxDeviceGLESTexturesTest, AMultisampledSourceIsResolvedBeforeTheGrab)
{
    // Four samples per pixel, against the single sample of the destination.
    RenderSurfaceBase* source = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 4, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderSurfaceBase* destination = ColorSurface(8, 8);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    device->SetRenderTargets(Binding(source, nullptr));
    fake->ClearLog();
    device->GrabIntoRenderTexture(destination, nullptr, 0, 0, 8, 8);
    EXPECT_EQ(fake->Count("glBlitFramebuffer"), 1);
    // GL cannot copy from a multisampled framebuffer with glCopyTexSubImage2D, so the samples have
    // to be resolved by a blit. For the whole surface that blit can write straight into the
    // destination.
    EXPECT_EQ(fake->Count("glCopyTexSubImage2D"), 0);

    // A part of it: resolved into a temporary texture surface, whose
    // rectangle the blit program draws.
    fake->ClearLog();
    device->GrabIntoRenderTexture(destination, nullptr, 2, 2, 4, 4);
    EXPECT_EQ(fake->Count("glBlitFramebuffer"), 1);
    EXPECT_EQ(fake->Count("glCopyTexSubImage2D"), 0);
    // The partial grab needs a draw after its resolve, where the full grab needed the blit alone.
    EXPECT_EQ(fake->Count("glDrawElements"), 1);
    ASSERT_EQ(fake->CallsOf("glUniform4fv").size(), 1u);
    device->DestroyRenderSurface(source);
    device->DestroyRenderSurface(destination);
}

TEST_F(GfxDeviceGLESTexturesTest, ComputeWritesAddTheirBarrierBits)
{
    const TextureID id = Upload2D(kFormatRGBA8_UNorm);
    TextureRecordGLES* record = GetTextureRecord(id);
    DeviceStateRecordGLES& state = device->GetState();
    state.pendingBarriers = 0;
    // Makes the texture's last compute write one step newer than the last texture-fetch barrier,
    // so sampling it now needs a new one.
    record->lastWrite = state.lastBarrier[kGLBarrierTextureFetch] + 1;
    const GfxTextureParam binding = {0, -1, 0, id};
    device->SetTextures(0, 1, &binding);
    // Binding only notes the needed bit as pending; 0x8 is GL's texture-fetch barrier bit.
    EXPECT_EQ(state.pendingBarriers, 0x8u);
    state.pendingBarriers = 0;
    // The barrier is now as recent as the write. Equal counts as covered, so binding the texture
    // again asks for nothing.
    state.lastBarrier[kGLBarrierTextureFetch] = record->lastWrite;
    device->SetTextures(0, 1, &binding);
    EXPECT_EQ(state.pendingBarriers, 0u);
    const std::vector<uint8_t> bytes(64, 0);
    device->UploadTexture2D(id, kTexDim2D, bytes.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    // Uploading asks for a different bit from sampling, because GL orders texture updates and
    // texture fetches by separate barriers. The fetch barrier recorded above therefore does not
    // cover the upload.
    EXPECT_EQ(state.pendingBarriers, 0x100u);
}
} // namespace

namespace
{
TEST_F(GfxDeviceGLESTexturesTest, TheFirstUploadOfAFrameIntoAnExistingTextureFinishesFirstWhenAsked)
{
    Caps().gles.finishBeforeFirstUpload = true;
    // This upload makes the texture and must not use up the frame's finish: the loop below still
    // expects one.
    const TextureID id = Upload2D(kFormatRGBA8_UNorm);
    const std::vector<uint8_t> bytes(64, 0);
    fake->ClearLog();
    for (int i = 0; i < 2; ++i)
        device->UploadTexture2D(id, kTexDim2D, bytes.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    // Two uploads in one frame give one finish, before the first of them.
    EXPECT_EQ(fake->Count("glFinish"), 1);
    // Ending the frame arms the finish again, so the next upload into the existing texture waits
    // once more.
    device->EndFrame();
    fake->ClearLog();
    device->UploadTexture2D(id, kTexDim2D, bytes.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    EXPECT_EQ(fake->Count("glFinish"), 1);
    // A new texture has nothing to wait for.
    fake->ClearLog();
    Upload2D(kFormatRGBA8_UNorm);
    EXPECT_EQ(fake->Count("glFinish"), 0);
    Caps().gles.finishBeforeFirstUpload = false;
}

TEST_F(GfxDeviceGLESTexturesTest, ImmutableStorageOfAnotherShapeGetsANewName)
{
    const TextureID id = Upload2D(kFormatRGBA8_UNorm, 4, 4);
    const GLuint first = GetTextureRecord(id)->glName;
    const std::vector<uint8_t> bytes(8 * 8 * 4, 0);
    // The same shape again: the storage stays, only the levels are written.
    fake->ClearLog();
    device->UploadTexture2D(id, kTexDim2D, bytes.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    EXPECT_EQ(fake->Count("glTexStorage2D"), 0);
    EXPECT_EQ(fake->Count("glTexSubImage2D"), 1);
    EXPECT_EQ(GetTextureRecord(id)->glName, first);

    // Makes the fake report the texture's storage as immutable. GL does not let such storage be
    // given a new size, so the 8x8 upload has to delete the name and carry on with a new one.
    fake->textureParameters[GL_TEXTURE_IMMUTABLE_FORMAT] = 1;
    fake->ClearLog();
    device->UploadTexture2D(id, kTexDim2D, bytes.data(), static_cast<uint32_t>(bytes.size()), 8, 8, kFormatRGBA8_UNorm, 1, 0, 0);
    EXPECT_EQ(fake->Count("glDeleteTextures"), 1);
    // The id stays the same for its users while the GL name behind it changes, so a GL name must
    // not be kept across uploads.
    EXPECT_NE(GetTextureRecord(id)->glName, first);
    EXPECT_EQ(GetTextureRecord(id)->width, 8u);
    fake->textureParameters.erase(GL_TEXTURE_IMMUTABLE_FORMAT);
}

TEST_F(GfxDeviceGLESTexturesTest, RegisteringANativeTextureDeletesOnlyATextureTheIdsRecordMade)
{
    const void* native = reinterpret_cast<void*>(uintptr_t{0x3600});
    // An upload's texture, and the new name immutable storage of another
    // shape gets (here in place of a registered one), are the record's own:
    // registering over them deletes them.
    const TextureID uploaded = Upload2D(kFormatRGBA8_UNorm, 4, 4);
    const TextureID renamed = Upload2D(kFormatRGBA8_UNorm, 4, 4);
    // Puts an outside name in the record in place of the uploaded one. The 8x8 upload below cannot
    // reuse it and leaves the record with a name of its own, so ownership has to be updated along
    // with the name.
    device->RegisterNativeTexture(renamed, reinterpret_cast<void*>(uintptr_t{0x3700}), kTexDim2D);
    fake->textureParameters[GL_TEXTURE_IMMUTABLE_FORMAT] = 1;
    const std::vector<uint8_t> bytes(8 * 8 * 4, 0);
    device->UploadTexture2D(renamed, kTexDim2D, bytes.data(), static_cast<uint32_t>(bytes.size()), 8, 8, kFormatRGBA8_UNorm, 1, 0, 0);
    fake->textureParameters.erase(GL_TEXTURE_IMMUTABLE_FORMAT);
    for (TextureID id : {uploaded, renamed})
    {
        fake->ClearLog();
        device->RegisterNativeTexture(id, const_cast<void*>(native), kTexDim2D);
        // Both ids held a texture their record had made, by a plain upload or by the renaming.
        // Once the new name replaces it nothing else refers to that texture, so it would leak if
        // it were not deleted here.
        EXPECT_EQ(fake->Count("glDeleteTextures"), 1);
        EXPECT_EQ(device->GetNativeTexturePointer(id), native);
        // Drops the outside name again, so that the next pass can register the same one for its
        // own id.
        device->UnregisterNativeTexture(id);
    }

    // An alias shares another id's texture: registering over the alias
    // leaves it to the original.
    const TextureID original = Upload2D(kFormatRGBA8_UNorm, 4, 4);
    const TextureID alias = device->CreateTextureID();
    // The copy carries the original's GL name but not its ownership. Deleting it through the alias
    // would leave the original's record with a dead name.
    ASSERT_NE(RegisterTextureRecordCopy(alias, *GetTextureRecord(original)), nullptr);
    fake->ClearLog();
    device->RegisterNativeTexture(alias, const_cast<void*>(native), kTexDim2D);
    EXPECT_EQ(fake->Count("glDeleteTextures"), 0);
    device->UnregisterNativeTexture(alias);
    EXPECT_NE(GetTextureRecord(original)->glName, 0u);

    // Registering no texture leaves the id to the texture an upload makes.
    const TextureID emptied = device->CreateTextureID();
    made.push_back(emptied);
    // A null pointer registers the id with no texture. The following upload generates one, and
    // from then on the record owns it, although the id first came from a registration.
    device->RegisterNativeTexture(emptied, nullptr, kTexDim2D);
    device->UploadTexture2D(emptied, kTexDim2D, bytes.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    ASSERT_NE(GetTextureRecord(emptied)->glName, 0u);
    fake->ClearLog();
    device->RegisterNativeTexture(emptied, const_cast<void*>(native), kTexDim2D);
    EXPECT_EQ(fake->Count("glDeleteTextures"), 1);
    device->UnregisterNativeTexture(emptied);
}

TEST_F(GfxDeviceGLESTexturesTest, UnregisteringDeletesTheTextureTheIdsRecordMadeAndLeavesARegisteredOne)
{
    // No texture registered, then an upload: the id's texture is the
    // record's own, and nothing else would ever delete it.
    const TextureID own = device->CreateTextureID();
    device->RegisterNativeTexture(own, nullptr, kTexDim2D);
    const std::vector<uint8_t> bytes(4 * 4 * 4, 0);
    device->UploadTexture2D(own, kTexDim2D, bytes.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    ASSERT_NE(GetTextureRecord(own)->glName, 0u);
    fake->ClearLog();
    // What decides is who made the current texture, not how the id was first set up: the
    // registration brought none, so the one found here came from the upload.
    device->UnregisterNativeTexture(own);
    EXPECT_EQ(fake->Count("glDeleteTextures"), 1) << "the record's own texture";
    EXPECT_EQ(GetTextureRecord(own), nullptr);

    // A texture registered from outside stays its owner's.
    const TextureID registered = device->CreateTextureID();
    device->RegisterNativeTexture(registered, reinterpret_cast<void*>(uintptr_t{0x3800}), kTexDim2D);
    fake->ClearLog();
    device->UnregisterNativeTexture(registered);
    EXPECT_EQ(fake->Count("glDeleteTextures"), 0);
    EXPECT_EQ(GetTextureRecord(registered), nullptr);
}

// Deleting an id (a texture object destroyed, its id released) frees what
// the id's record made and leaves a name from outside the record to its
// owner: the outside owner deletes it itself, and GL hands a deleted name out
// again, so deleting it here would take a texture from whoever gets it next.
TEST_F(GfxDeviceGLESTexturesTest, DeletingAnIdDeletesTheTextureItsRecordMadeAndLeavesARegisteredOneToItsOwner)
{
    constexpr GLuint kOutside = 0x3a00;
    const std::vector<uint8_t> bytes(4 * 4 * 4, 0);
    struct Case
    {
        const char* name;
        bool registered;
    };
    // The two cases reach the same state, a record with a GL name, and differ only in who made
    // that name.
    for (const Case c : {Case{"uploaded", false}, Case{"registered", true}})
    {
        const TextureID id = device->CreateTextureID();
        if (c.registered)
            device->RegisterNativeTexture(id, reinterpret_cast<void*>(uintptr_t{kOutside}), kTexDim2D);
        else
            device->UploadTexture2D(id, kTexDim2D, bytes.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
        // Read before the deletion, because the record is gone afterwards.
        const GLuint name = GetTextureRecord(id)->glName;
        ASSERT_NE(name, 0u) << c.name;
        fake->ClearLog();
        device->DeleteTexture(id);
        EXPECT_EQ(fake->Count("glDeleteTextures"), c.registered ? 0 : 1) << c.name;
        EXPECT_EQ(GetTextureRecord(id), nullptr) << c.name;
    }
}

TEST_F(GfxDeviceGLESTexturesTest, AnUploadIntoAnIdHoldingARegisteredTextureWritesATextureOfItsOwn)
{
    constexpr GLuint kOutside = 0x3900;
    const std::vector<uint8_t> bytes(8 * 8 * 4, 0);
    struct Case
    {
        const char* name;
        bool immutable; // the registered texture's storage, and an upload of another shape
    };
    for (const Case c : {Case{"same shape", false}, Case{"immutable storage of another shape", true}})
    {
        const TextureID id = device->CreateTextureID();
        made.push_back(id);
        device->RegisterNativeTexture(id, reinterpret_cast<void*>(uintptr_t{kOutside}), kTexDim2D);
        if (c.immutable)
            fake->textureParameters[GL_TEXTURE_IMMUTABLE_FORMAT] = 1;
        fake->ClearLog();
        // A newly registered record describes a 1x1 texture, so a 1x1 upload is the same shape and
        // 8x8 is another. Even the matching shape must not write into the registered texture.
        device->UploadTexture2D(id, kTexDim2D, bytes.data(), static_cast<uint32_t>(bytes.size()), c.immutable ? 8 : 1, c.immutable ? 8 : 1,
                                kFormatRGBA8_UNorm, 1, 0, 0);
        // Taken back before the checks, so that the fake no longer reports immutable storage when
        // the next texture is made.
        fake->textureParameters.erase(GL_TEXTURE_IMMUTABLE_FORMAT);
        // A texture has to be bound before it can be written, so no bind of the outside name means
        // it was left untouched. Names are recorded in argument 1.
        for (const fakegl::Call& bind : fake->CallsOf("glBindTexture"))
            EXPECT_NE(bind.args[1], kOutside) << c.name << ": the registered texture was written";
        // The record gives up the outside name without deleting it, as its owner may still be
        // using it.
        EXPECT_EQ(fake->Count("glDeleteTextures"), 0) << c.name;
        const GLuint name = GetTextureRecord(id)->glName;
        EXPECT_NE(name, kOutside) << c.name;
        EXPECT_NE(name, 0u) << c.name;
        EXPECT_EQ(device->GetNativeTexturePointer(id), reinterpret_cast<void*>(uintptr_t{name})) << c.name;
    }
}

TEST_F(GfxDeviceGLESTexturesTest, ArrayElementsAndVolumeLevelsGetTheirOwnSlicesAndSizes)
{
    // Two elements of a 4x4 array with two levels each: 64 + 16 bytes per element.
    const TextureID array = device->CreateTextureID();
    made.push_back(array);
    const std::vector<uint8_t> bytes(2 * 80, 0);
    fake->ClearLog();
    // The stride of 80 is 64 bytes for the 4x4 level plus 16 for the 2x2 one; the second element's
    // levels start there.
    device->UploadTexture2DArray(array, bytes.data(), 80, 4, 4, 2, kFormatRGBA8_UNorm, 2, 0);
    const std::vector<fakegl::Call> layers = fake->CallsOf("glTexSubImage3D");
    ASSERT_EQ(layers.size(), 4u);
    // (level, z offset, width, depth) in element order.
    const double expected[4][4] = {{0, 0, 4, 1}, {1, 0, 2, 1}, {0, 1, 4, 1}, {1, 1, 2, 1}};
    for (size_t i = 0; i < layers.size(); ++i)
    {
        // In glTexSubImage3D argument 1 is the level, 4 the z offset, 5 the width and 7 the depth.
        // An element is written one layer at a time, so the depth is 1 on both levels.
        EXPECT_EQ(layers[i].args[1], expected[i][0]) << i;
        EXPECT_EQ(layers[i].args[4], expected[i][1]) << i;
        EXPECT_EQ(layers[i].args[5], expected[i][2]) << i;
        EXPECT_EQ(layers[i].args[7], expected[i][3]) << i;
    }

    const TextureID volume = device->CreateTextureID();
    made.push_back(volume);
    // 256 bytes for the 4x4x4 level and 32 for the 2x2x2 one, 288 in all.
    const std::vector<uint8_t> voxels(4 * 4 * 4 * 4 + 2 * 2 * 2 * 4, 0);
    fake->ClearLog();
    device->UploadTexture3D(volume, voxels.data(), static_cast<uint32_t>(voxels.size()), 4, 4, 4, kFormatRGBA8_UNorm, 2, 0);
    const std::vector<fakegl::Call> levels = fake->CallsOf("glTexSubImage3D");
    ASSERT_EQ(levels.size(), 2u);
    // A volume's depth halves with each level, from 4 to 2 here, whereas the layer count of an
    // array stays the same on its levels.
    EXPECT_EQ(levels[1].args[7], 2); // the second level's depth
}
} // namespace

TEST_F(GfxDeviceGLESTexturesTest, ATextureBoundAgainAfterASurfaceWasMadeOnItsUnitIsBoundAgain)
{
    // Making a colour surface binds its texture on the active unit; the unit
    // then no longer holds the texture a draw bound there before.
    const TextureID texture = Upload2D(kFormatRGBA8_UNorm);
    GfxTextureParam param{0, -1, 0, texture};
    device->SetTextures(0, 1, &param);
    RenderSurfaceBase* surface = ColorSurface(8, 8);
    ASSERT_NE(surface, nullptr);
    fake->ClearLog();
    // The parameters are the same as before, so this bind would be skipped if the cache still
    // believed the unit held the texture. Draws would then sample the surface's texture instead.
    device->SetTextures(0, 1, &param);
    const auto binds = fake->CallsOf("glBindTexture");
    ASSERT_EQ(binds.size(), 1u);
    ASSERT_EQ(binds[0].args.size(), 2u);
    // The fake records arguments as doubles, hence the cast back to a GL name.
    EXPECT_EQ(static_cast<GLuint>(binds[0].args[1]), GetTextureRecord(texture)->glName);
    device->DestroyRenderSurface(surface);
}

TEST_F(GfxDeviceGLESTexturesTest, ANameBoundOnAUnitAndDeletedThereIsBoundAgainWhenGLHandsItOut)
{
    // The skinning textures and the other GL textures the layer makes and
    // deletes itself: GL may give a deleted name to the next texture, and a
    // draw binding that one on the unit must reach GL.
    const GLuint name = GenTexture();
    ASSERT_NE(name, 0u);
    ASSERT_NE(gActiveDeviceStateGLES, nullptr);
    // Makes both GL and the cached state hold the name on unit 0, which is what a later bind is
    // compared with.
    gActiveDeviceStateGLES->BindTextureAndSampler(device->GetApi(), name, GL_TEXTURE_2D, 0, -1);
    // DeleteTexture is given a copy, so that the name stays available for the checks below.
    GLuint deleted = name;
    DeleteTexture(deleted);
    // GL itself unbinds a texture deleted while bound in the current context, so the cached unit
    // must drop the name too.
    EXPECT_NE(gActiveDeviceStateGLES->textureUnits[0].name, name);
    fake->ClearLog();
    // The old number stands for a new texture that was given the same name. If the cache still
    // held it, the bind would be taken as already done and the unit would stay empty in GL.
    gActiveDeviceStateGLES->BindTextureAndSampler(device->GetApi(), name, GL_TEXTURE_2D, 0, -1);
    const auto binds = fake->CallsOf("glBindTexture");
    ASSERT_EQ(binds.size(), 1u);
    ASSERT_EQ(binds[0].args.size(), 2u);
    EXPECT_EQ(static_cast<GLuint>(binds[0].args[1]), name);
}
