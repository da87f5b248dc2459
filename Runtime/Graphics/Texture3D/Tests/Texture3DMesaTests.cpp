/*
 * Checks on a real GL driver that the CPU layout of a volume's block, the upload and the shader's
 * view of it agree. The test fills the levels by hand with bytes computed from their position,
 * uploads once, then compares two independent reads against the same formula: a framebuffer read
 * of each layer, and a picture drawn by the probe. A wrong slice order, level offset or row order
 * shows up as bytes that belong to another texel.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/Texture3D/Tests/Texture3DTestSupport.h"
#include "Runtime/Graphics/Texture3D/Tests/TextureLayersMesaSupport.h"

// Volumes uploaded to the OpenGL ES device on Mesa's software driver: every
// slice of every level read back, and a slice shader's picture.
namespace
{
class Texture3DMesaTest : public LayerTextureMesaSuite<Texture3DMesaTest>
{
protected:
    void BeforeDevice() override { EnsureTexture3DClassForTests(); }
};

// Texel (x, y, z) of a level: a colour no other texel of the volume has.
uint8_t TexelByte(int level, int x, int y, int z, int channel)
{
    // The largest coordinate is 3, so the values stay within a byte: 3 * 60 = 180 at level 0.
    // Level 1, texel (1, 0, 1) gives 67, 11, 73, 254; the alpha alone already tells the levels
    // apart.
    const int values[4] = {x * 60 + level * 7, y * 60 + level * 11, z * 60 + level * 13, 255 - level};
    return static_cast<uint8_t>(values[channel]);
}

TEST_F(Texture3DMesaTest, EverySliceOfEveryLevelReadsBackAndASliceShaderDrawsIt)
{
    ASSERT_TRUE(GetGraphicsCaps().has3DTextures);
    Texture3D* volume = NewObject<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
    ASSERT_EQ(volume->CountMipmaps(), 3);
    uint8_t* out = volume->GetImageData();
    for (int level = 0; level < 3; ++level)
    {
        // The loops write in the block's own order, x fastest and level slowest, without gaps: 256
        // + 32 + 4 = 292 bytes.
        const int size = 4 >> level;
        for (int z = 0; z < size; ++z)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    for (int c = 0; c < 4; ++c)
                        *out++ = TexelByte(level, x, y, z, c);
    }
    // Must be set before the upload and drawing: with blending between texels the picture would
    // not match the bytes exactly.
    volume->GetSettings().m_FilterMode = 0;
    volume->UploadTexture();
    ASSERT_TRUE(volume->IsUploaded());
    GfxDeviceGLES& device = *m_Session.device;
    EXPECT_EQ(GetTextureRecord(volume->GetTextureID())->target, static_cast<GLenum>(GL_TEXTURE_3D));

    for (int level = 0; level < 3; ++level)
    {
        const int size = 4 >> level;
        for (int z = 0; z < size; ++z)
        {
            std::vector<uint8_t> expected;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    for (int c = 0; c < 4; ++c)
                        expected.push_back(TexelByte(level, x, y, z, c));
            EXPECT_EQ(ReadGLTextureLayer(device, volume->GetTextureID(), level, z, size, size), expected) << level << " " << z;
        }
    }

    // The slice shader samples the volume at the depth of a slice with the
    // texture's own (point) sampling.
    ASSERT_TRUE(probe.Create(device, "precision highp float;\n"
                                     "uniform highp sampler3D t;\n"
                                     "uniform int layer;\n"
                                     "out vec4 color;\n"
                                     "void main() {\n"
                                     "  color = textureLod(t, vec3(gl_FragCoord.xy / 4.0, (float(layer) + 0.5) / 4.0), 0.0);\n"
                                     "}\n"));
    // Layer z is sampled at the middle of its slice, (z + 0.5) / 4, so z = 1 reads depth 0.375 and
    // not the border between two slices.
    for (int z = 0; z < 4; ++z)
    {
        std::vector<uint8_t> expected;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < 4; ++c)
                    expected.push_back(TexelByte(0, x, y, z, c));
        EXPECT_EQ(probe.Draw(GL_TEXTURE_3D, GetTextureRecord(volume->GetTextureID())->glName, z, 4, 4), expected) << z;
    }
    // GL keeps an error until it is asked for, so this one check at the end also covers the upload
    // and the reads above.
    EXPECT_EQ(device.GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
