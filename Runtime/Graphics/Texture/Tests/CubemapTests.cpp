/*
 * Checks cubemaps on a recording device, from creation and size rules to upload, mip rebuilding
 * and the stored form. Most tests give each face its own byte value, so that a face which is lost,
 * swapped or mixed with another shows up in the bytes. The six faces lie one after another in the
 * shared data, each followed by its own mips, and the checks find a face by multiplying its index
 * by the size of one face. Uploads are read from the device's call log.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
class CubemapTest : public TextureTest
{
protected:
    Cubemap& NewCubemap(const char* name = "Cube") { return NewTexture<Cubemap>(name); }

    // The pointers refer to entries of the device's log, so use them before more calls are
    // recorded or the log is cleared.
    std::vector<const GfxRecordedCall*> CubeUploads() const
    {
        std::vector<const GfxRecordedCall*> uploads;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpUploadTextureCube)
                uploads.push_back(&call);
        return uploads;
    }

    // Face k of the top level filled with the byte k + 1.
    static void FillFaces(Cubemap& cube)
    {
        // Counting from 1 keeps face 0 distinct from zeroed memory. Rows are filled through
        // GetRow, whatever their spacing, and the 4 bytes a pixel fit only 32-bit formats such as
        // RGBA32.
        for (int face = 0; face < Cubemap::kFaceCount; ++face)
        {
            ImageView level;
            ASSERT_TRUE(cube.GetWritableImageReference(level, face, 0));
            for (int y = 0; y < level.height; ++y)
                std::memset(level.GetRow(y), face + 1, static_cast<size_t>(level.width) * 4);
        }
    }
};

TEST_F(CubemapTest, IsACube2DTextureWithSixImagesAndAFactory)
{
    // Asked for as a Texture and made from the runtime type, so this goes through the registered
    // factory and not a constructor call.
    Object* object = Object::CreateInstanceOfType(TypeOf<Texture>(), TypeOf<Cubemap>());
    ASSERT_NE(object, nullptr);
    m_Objects.push_back(object);
    Cubemap& cube = *static_cast<Cubemap*>(object);
    EXPECT_STREQ(cube.GetType()->GetName(), "Cubemap");
    EXPECT_EQ(cube.GetType()->GetPersistentTypeID(), 89);
    EXPECT_TRUE(cube.IsDerivedFrom(TypeOf<Texture2D>()));
    EXPECT_EQ(cube.GetDimension(), kTexDimCube);
    // InitTexture has not run, so the count of six does not depend on pixel data.
    EXPECT_EQ(cube.GetImageCount(), 6);
    EXPECT_TRUE(cube.GetSourceTextures().empty());
}

TEST_F(CubemapTest, RefusesNonSquareFacesAndUnsupportedNonPowerOfTwoSizes)
{
    struct Case
    {
        int width, height, npot, mipCount;
        const char* message;
    };
    // An npot of 0 allows no odd sizes, 1 allows them without mips, and 2 allows them fully. 8 x 4
    // passes the size test, as both sides are powers of two, and fails only on shape. 6 x 6 at
    // level 1 is refused with 3 mips and accepted with 1, while 16 x 16 passes with a full chain
    // and no support at all.
    const Case cases[] = {
        {8, 4, 2, 1, "Cubemap faces must be square"},
        // The size is tested before the shape.
        {3, 3, 0, 1, "NPOT Cubemaps are not supported"},
        {3, 4, 0, 1, "NPOT Cubemaps are not supported"},
        // With mips only full support will do.
        {6, 6, 1, 3, "NPOT Cubemaps are not supported"},
        {6, 6, 1, 1, nullptr},
        {16, 16, 0, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        // Set before InitTexture, which judges the size by these caps.
        GetGraphicsCaps().npotSupport = c.npot;
        Cubemap& cube = NewCubemap();
        // Made anew for each case, after the cube, so that it holds only what InitTexture logs.
        LogCapture log;
        const bool made = cube.InitTexture(c.width, c.height, kTexFormatRGBA32, 0, 1, c.mipCount, nullptr, 0);
        EXPECT_EQ(made, c.message == nullptr) << c.width << "x" << c.height;
        if (c.message != nullptr)
        {
            ASSERT_EQ(log.Messages().size(), 1u) << c.width;
            EXPECT_EQ(log.Messages()[0], c.message);
            EXPECT_EQ(cube.GetSharedTextureData(), nullptr);
            continue;
        }
        ASSERT_NE(cube.GetSharedTextureData(), nullptr);
        // Six images whatever count was asked.
        EXPECT_EQ(cube.GetSharedTextureData()->imageCount, 6);
        EXPECT_EQ(cube.GetDimension(), kTexDimCube);
    }
}

TEST_F(CubemapTest, UploadsOneDeviceCubeOfSixFacesAndClampsItsWrapping)
{
    Cubemap& cube = NewCubemap();
    ASSERT_TRUE(cube.InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1, nullptr, 0));
    FillFaces(cube);
    // None of the three modes is clamp, so the checks at the end can pass only if the upload
    // changes them.
    cube.GetSettings().m_WrapU = kTexWrapRepeat;
    cube.GetSettings().m_WrapV = kTexWrapMirror;
    cube.GetSettings().m_WrapW = kTexWrapRepeat;
    // Drops the calls made so far, leaving only those of the upload to count.
    m_Device.ClearLog();
    cube.UploadTexture(true);

    const std::vector<const GfxRecordedCall*> uploads = CubeUploads();
    ASSERT_EQ(uploads.size(), 1u);
    const GfxRecordedCall& upload = *uploads[0];
    EXPECT_EQ(upload.Get<TextureID>(0), cube.GetTextureID());
    const uint8_t* data = upload.Get<const uint8_t*>(1);
    const uint32_t faceSize = upload.Get<uint32_t>(3);
    // A 4 x 4 RGBA32 face takes 64 bytes, so the single call carries 384 for all six.
    EXPECT_EQ(upload.Get<uint32_t>(2), 6u * 64u);
    EXPECT_EQ(faceSize, 64u);
    EXPECT_EQ(upload.Get<int>(4), 4);
    EXPECT_EQ(upload.Get<int>(6), 1);
    EXPECT_EQ(upload.Get<uint32_t>(7), 1u);
    // Byte 128, for example, starts face 2 and must hold 3.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(data[face * faceSize], face + 1) << face;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        EXPECT_NE(call.GetOperation(), kGfxOpUploadTexture2D);
    EXPECT_EQ(cube.GetSettings().m_WrapU, kTexWrapClamp);
    EXPECT_EQ(cube.GetSettings().m_WrapV, kTexWrapClamp);
    EXPECT_EQ(cube.GetSettings().m_WrapW, kTexWrapClamp);
    EXPECT_TRUE(cube.IsUploaded());
}

TEST_F(CubemapTest, RebuildsTheMipsOfEveryFace)
{
    Cubemap& cube = NewCubemap();
    ASSERT_TRUE(cube.InitTexture(4, 4, kTexFormatRGBA32, kTexture2DMipmaps, 6, -1, nullptr, 0));
    FillFaces(cube);
    // Only the top levels were filled. Averaging a face of one value gives that value again, so
    // level 1 must repeat its own face's byte.
    cube.RebuildMipMap();
    const SharedTextureData& data = *cube.GetSharedTextureData();
    // Each face takes 64 + 16 + 4 = 84 bytes with its mips, so level 1 of face 2 starts at 2 * 84
    // + 64 = 232.
    const uint64_t topSize = CalculateImageDataSize(4, 4, kTexFormatRGBA32);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(data.GetData()[data.imageSize * face + topSize], face + 1) << "level 1 of face " << face;
}

TEST_F(CubemapTest, TheStoredFormKeepsTheFacesAndTheSourceList)
{
    Cubemap& cube = NewCubemap();
    ASSERT_TRUE(cube.InitTexture(2, 2, kTexFormatRGBA32, 0, 6, 1, nullptr, 0));
    FillFaces(cube);
    const std::vector<uint8_t> bytes = WriteBinaryWith([&cube](StreamBinaryWriter& writer) { cube.DispatchTransferWrite(writer); });

    // This cube never gets an InitTexture call, so its size, image count and pixels can come only
    // from the stream.
    Cubemap& read = NewCubemap("Read");
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    read.DispatchTransferRead(reader);
    ASSERT_NE(read.GetSharedTextureData(), nullptr);
    EXPECT_EQ(read.GetSharedTextureData()->imageCount, 6);
    EXPECT_EQ(read.GetDataWidth(), 2);
    EXPECT_EQ(read.GetDimension(), kTexDimCube);
    // Six faces of 2 x 2 pixels at 4 bytes each, 96 bytes in all.
    EXPECT_EQ(std::memcmp(read.GetSharedTextureData()->GetData(), cube.GetSharedTextureData()->GetData(), 6 * 16), 0);
    EXPECT_TRUE(read.GetSourceTextures().empty());

    TypeTree tree;
    {
        // The scope ends the builder before the tree is searched.
        TypeTreeBuilder builder(tree, kNoTransferFlags);
        cube.DispatchTransferTypeTree(builder);
    }
    const TypeTreeIterator sources = tree.Root().FindByPath("m_SourceTextures");
    ASSERT_TRUE(sources);
    EXPECT_STREQ(sources.Type(), "vector");
    EXPECT_EQ(tree.Root().Version(), 1);
}
} // namespace
