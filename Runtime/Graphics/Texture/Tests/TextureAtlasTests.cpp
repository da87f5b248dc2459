/*
 * Packs sources with known byte fills through PackTexturesIntoAtlas and checks the atlas size, its
 * format, the returned rectangles and the copied bytes. The fixture fixes the size limit and the
 * non-power-of-two support before each test, and the base fixture destroys the textures
 * afterwards. Rectangles come back as fractions of the atlas, so a test multiplies them by the
 * atlas size to find pixels or blocks. The last test also drives AtlasNode directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Texture/TextureAtlas.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class TextureAtlasTest : public TextureTest
{
protected:
    void SetUp() override
    {
        // The caps are written after the base set-up, so that nothing done there can replace the
        // values these tests count on.
        TextureTest::SetUp();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotSupport = 2;
    }

    // Every byte of the source gets the same fill, so a copied pixel can be recognised by any one
    // of its bytes. A failed InitTexture is recorded but does not stop the helper, which is why
    // the data is tested before the fill.
    Texture2D& Make(int width, int height, TextureFormat format, uint8_t fill, bool mips = false)
    {
        Texture2D& texture = NewTexture<Texture2D>("Source");
        EXPECT_TRUE(texture.InitTexture(width, height, format, mips ? static_cast<uint32_t>(kTexture2DMipmaps) : 0u, 1, -1, nullptr, 0));
        SharedTextureData* data = texture.GetSharedTextureData();
        if (data != nullptr && data->HasData())
            std::memset(data->GetData(), fill, data->data.size());
        return texture;
    }
};
} // namespace

TEST_F(TextureAtlasTest, OneTextureGetsThePowerOfTwoAtlasAroundIt)
{
    Texture2D& source = Make(100, 50, kTexFormatRGBA32, 0x40);
    Texture2D& atlas = NewTexture<Texture2D>("Atlas");
    Texture2D* textures[] = {&source};
    Rectf rect{};
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 1, textures, &rect, 2, true, false));
    EXPECT_EQ(atlas.GetDataWidth(), 128);
    EXPECT_EQ(atlas.GetDataHeight(), 64);
    EXPECT_FLOAT_EQ(rect.x, 0.0f);
    EXPECT_FLOAT_EQ(rect.y, 0.0f);
    // The rectangle covers the source alone and no padding: 100 / 128 and 50 / 64 are both
    // 0.78125.
    EXPECT_FLOAT_EQ(rect.width, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(rect.height, 50.0f / 64.0f);
    const uint8_t* pixels = atlas.GetSharedTextureData()->GetData();
    EXPECT_EQ(pixels[0], 0x40);
    // Column 99 of row 10 is pixel 10 * 128 + 99 = 1379, at byte 5516. It is the last column of
    // the source, so the next pixel already lies outside.
    EXPECT_EQ(pixels[(10 * 128 + 99) * 4], 0x40);
    EXPECT_EQ(pixels[(10 * 128 + 100) * 4], 0) << "outside the rectangle stays clear";
}

TEST_F(TextureAtlasTest, RepeatedTexturesShareARectangleAndNullGetsNone)
{
    Texture2D& a = Make(32, 32, kTexFormatRGBA32, 1);
    Texture2D& b = Make(32, 32, kTexFormatRGBA32, 2);
    Texture2D& atlas = NewTexture<Texture2D>("Atlas");
    Texture2D* textures[] = {&a, nullptr, &b, &a};
    Rectf rects[4];
    // A non-zero pattern goes in first, so the zeros expected for the null entry can only come
    // from the packer writing them.
    std::memset(rects, 0x7F, sizeof(rects));
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 4, textures, rects, 0, false, false));
    EXPECT_EQ(rects[0].x, rects[3].x);
    EXPECT_EQ(rects[0].y, rects[3].y);
    EXPECT_EQ(rects[0].width, rects[3].width);
    EXPECT_EQ(rects[1].x, 0.0f);
    EXPECT_EQ(rects[1].width, 0.0f);
    EXPECT_EQ(rects[1].height, 0.0f);
    // a and b have the same size and format, so sharing must go by texture and not by shape.
    EXPECT_TRUE(rects[0].x != rects[2].x || rects[0].y != rects[2].y);
}

TEST_F(TextureAtlasTest, FormatsMergeIntoDXT5OrFallBackToRGBA32)
{
    Texture2D& dxt1 = Make(16, 16, kTexFormatDXT1, 0x11);
    Texture2D& dxt5 = Make(16, 16, kTexFormatDXT5, 0x22);
    Texture2D& atlas = NewTexture<Texture2D>("Atlas");
    Texture2D* blocks[] = {&dxt1, &dxt5};
    Rectf rects[2];
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 2, blocks, rects, 0, false, false));
    ASSERT_EQ(atlas.GetTextureFormat(), kTexFormatDXT5);
    // The DXT1 source's blocks gained an opaque alpha block.
    const int dxt1X = static_cast<int>(rects[0].x * atlas.GetDataWidth()) / 4;
    const int dxt1Y = static_cast<int>(rects[0].y * atlas.GetDataHeight()) / 4;
    // A DXT5 block covers 4 x 4 pixels in 16 bytes. An atlas 32 pixels wide would have 8 blocks,
    // or 128 bytes, in a row.
    const size_t row = static_cast<size_t>(atlas.GetDataWidth() / 4) * 16;
    const uint8_t* block = atlas.GetSharedTextureData()->GetData() + dxt1Y * row + dxt1X * 16;
    // The first 8 bytes of a DXT5 block hold alpha and the last 8 colour, so the DXT1 bytes must
    // turn up unchanged in the second half.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block[i], i < 8 ? 0xFF : 0x11) << i;
    // The DXT5 source's blocks are copied as they are.
    const int dxt5X = static_cast<int>(rects[1].x * atlas.GetDataWidth()) / 4;
    const int dxt5Y = static_cast<int>(rects[1].y * atlas.GetDataHeight()) / 4;
    EXPECT_EQ(atlas.GetSharedTextureData()->GetData()[dxt5Y * row + dxt5X * 16], 0x22);

    Texture2D& plain = Make(16, 16, kTexFormatRGBA32, 0x33);
    Texture2D& mixedAtlas = NewTexture<Texture2D>("Mixed");
    Texture2D* mixed[] = {&dxt1, &plain};
    ASSERT_TRUE(PackTexturesIntoAtlas(mixedAtlas, 2048, 2, mixed, rects, 0, false, false));
    EXPECT_EQ(mixedAtlas.GetTextureFormat(), kTexFormatRGBA32);
}

TEST_F(TextureAtlasTest, AnEdgeTextureNeedsNoPaddingOnThatEdgeAndLargeOnesAreHalved)
{
    Texture2D& wide = Make(128, 16, kTexFormatRGBA32, 5);
    Texture2D& atlas = NewTexture<Texture2D>("Atlas");
    Texture2D* textures[] = {&wide};
    Rectf rect{};
    // The limit equals the width of the source, so 2 pixels of padding beside it could not fit. It
    // still keeps its full width, because it reaches the atlas edge.
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 128, 1, textures, &rect, 2, false, false));
    EXPECT_EQ(atlas.GetDataWidth(), 128);
    EXPECT_FLOAT_EQ(rect.width, 1.0f);

    Texture2D& large = Make(512, 64, kTexFormatDXT1, 0);
    Texture2D& halvedAtlas = NewTexture<Texture2D>("Halved");
    Texture2D* largeTextures[] = {&large};
    // To fit the limit, 512 is halved twice, to 256 and then 128. The scaled result is RGBA32
    // although the only source is DXT1.
    ASSERT_TRUE(PackTexturesIntoAtlas(halvedAtlas, 128, 1, largeTextures, &rect, 0, false, false));
    EXPECT_EQ(halvedAtlas.GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(halvedAtlas.GetDataWidth(), 128);
    EXPECT_FLOAT_EQ(rect.width, 1.0f);

    AtlasNode root(0.0f, 0.0f, 16.0f, 16.0f, 15);
    // The item fills the 16 x 16 node exactly, so it is accepted in spite of the padding of 2.
    EXPECT_NE(root.Insert(16, 16, false, 2.0f, 2.0f), nullptr);
    EXPECT_EQ(root.Insert(1, 1, false, 0.0f, 0.0f), nullptr) << "a used leaf refuses";
}
