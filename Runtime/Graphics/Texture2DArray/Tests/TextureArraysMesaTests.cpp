/*
 * Fills a 2D array and a cube array with computed colours, uploads them, and checks the result
 * along two paths: each level of each layer read back from the texture, and a shader draw through
 * the probe. The byte helpers give both the pixels written and the pixels expected, so a mismatch
 * means a layer, face or level was stored or addressed wrongly. In each test the caps check comes
 * first, then InitTexture, the pixel writes, the upload and the reads, since each step needs the
 * one before it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/Texture2DArray/Tests/TextureArraysTestSupport.h"
#include "Runtime/Graphics/Texture3D/Tests/TextureLayersMesaSupport.h"

// 2D arrays and cube arrays uploaded to the OpenGL ES device on Mesa's
// software driver: every layer of every level read back, and shaders that
// sample each array layer and each face of each cube.
namespace
{
class TextureArraysMesaTest : public LayerTextureMesaSuite<TextureArraysMesaTest>
{
protected:
    // Registers the classes from the suite's hook, so the test bodies can create array textures
    // with NewObject straight away.
    void BeforeDevice() override { EnsureTextureArrayClassesForTests(); }
};

// Texel (x, y) of a level of layer l: a colour no other texel has.
uint8_t LayerTexelByte(int layer, int level, int x, int y, int channel)
{
    // Red and green follow x and y, blue follows the layer and alpha the level, so a swapped layer
    // or level shows up in its own channel. Layer 2, level 1, texel (1, 0) gives 59, 5, 70, 235.
    // With the sizes used here no value passes 255, so the cast loses nothing.
    const int values[4] = {x * 50 + level * 9, y * 50 + level * 5, layer * 30 + 10, 255 - level * 20};
    return static_cast<uint8_t>(values[channel]);
}

std::vector<uint8_t> LayerLevelBytes(int layer, int level, int size)
{
    std::vector<uint8_t> bytes;
    // Rows go outermost and channels innermost, which is the order RGBA rows have both in the
    // texture's block and in a read back.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int c = 0; c < 4; ++c)
                bytes.push_back(LayerTexelByte(layer, level, x, y, c));
    return bytes;
}

TEST_F(TextureArraysMesaTest, EveryLayerOfA2DArrayReadsBackAndAShaderDrawsEachLayer)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ASSERT_NE(caps.shaderCaps & kShaderCaps2DArrays, 0u);
    Texture2DArray* array = NewObject<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    // Levels lie back to back inside a slice, so one pointer runs on from the top level through
    // the smaller ones: 64 + 16 + 4 = 84 bytes for a 4x4 slice. The pointer is fetched anew for
    // each slice.
    for (int layer = 0; layer < 3; ++layer)
    {
        uint8_t* out = array->GetSliceData(layer);
        for (int level = 0; level < 3; ++level)
            for (uint8_t byte : LayerLevelBytes(layer, level, 4 >> level))
                *out++ = byte;
    }
    array->GetSettings().m_FilterMode = 0;
    array->UploadTexture();
    ASSERT_TRUE(array->IsUploaded());
    GfxDeviceGLES& device = *m_Session.device;
    EXPECT_EQ(GetTextureRecord(array->GetTextureID())->target, static_cast<GLenum>(GL_TEXTURE_2D_ARRAY));
    for (int layer = 0; layer < 3; ++layer)
        for (int level = 0; level < 3; ++level)
            EXPECT_EQ(ReadGLTextureLayer(device, array->GetTextureID(), level, layer, 4 >> level, 4 >> level),
                      LayerLevelBytes(layer, level, 4 >> level))
                << layer << " " << level;

    // Pixel centres fall on texel centres: x = 0.5 divided by 4 is 0.125, the middle of the first
    // of four texels. The explicit level 0 keeps the smaller levels out of the draw, so the result
    // must equal the top level byte for byte.
    ASSERT_TRUE(probe.Create(device, "precision highp float;\n"
                                     "uniform highp sampler2DArray t;\n"
                                     "uniform int layer;\n"
                                     "out vec4 color;\n"
                                     "void main() {\n"
                                     "  color = textureLod(t, vec3(gl_FragCoord.xy / 4.0, float(layer)), 0.0);\n"
                                     "}\n"));
    for (int layer = 0; layer < 3; ++layer)
        EXPECT_EQ(probe.Draw(GL_TEXTURE_2D_ARRAY, GetTextureRecord(array->GetTextureID())->glName, layer, 4, 4),
                  LayerLevelBytes(layer, 0, 4))
            << layer;
    EXPECT_EQ(device.GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Face f of cube k: one colour over the face.
std::vector<uint8_t> FaceBytes(int cube, int face, int size)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < size * size; ++i)
    {
        // Cube 1, face 2 gives 85, 120, 44, 255. The largest value, 205 for the red of face 5,
        // still fits a byte.
        bytes.push_back(static_cast<uint8_t>(40 * face + 5));
        bytes.push_back(static_cast<uint8_t>(100 * cube + 20));
        bytes.push_back(static_cast<uint8_t>(7 * face + 30 * cube));
        bytes.push_back(255);
    }
    return bytes;
}

TEST_F(TextureArraysMesaTest, EveryFaceOfACubeArrayReadsBackAndAShaderSamplesEachFaceOfEachCube)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ASSERT_NE(caps.shaderCaps & kShaderCapsCubeArrays, 0u);
    CubemapArray* cubes = NewObject<CubemapArray>();
    ASSERT_TRUE(cubes->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    for (int cube = 0; cube < 2; ++cube)
        for (int face = 0; face < 6; ++face)
        {
            // Faces are numbered through all cubes, six to a cube, so face 2 of cube 1 is element
            // 8. Without mipmaps a 2x2 face is just these 16 bytes.
            const std::vector<uint8_t> bytes = FaceBytes(cube, face, 2);
            std::copy(bytes.begin(), bytes.end(), cubes->GetFaceData(cube * 6 + face));
        }
    cubes->GetSettings().m_FilterMode = 0;
    cubes->UploadTexture();
    ASSERT_TRUE(cubes->IsUploaded());
    GfxDeviceGLES& device = *m_Session.device;
    EXPECT_EQ(GetTextureRecord(cubes->GetTextureID())->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_ARRAY));
    // Division and remainder by 6 undo that numbering: element 8 is cube 1, face 2.
    for (int element = 0; element < 12; ++element)
        EXPECT_EQ(ReadGLTextureLayer(device, cubes->GetTextureID(), 0, element, 2, 2), FaceBytes(element / 6, element % 6, 2)) << element;

    // Six pixels per row, one per face direction (+X, -X, +Y, -Y, +Z, -Z);
    // the layer uniform names the cube. Cube array samplers need GLSL ES 3.1
    // with the extension.
    ASSERT_TRUE(probe.Create(device,
                             "#extension GL_EXT_texture_cube_map_array : require\n"
                             "precision highp float;\n"
                             "uniform highp samplerCubeArray t;\n"
                             "uniform int layer;\n"
                             "out vec4 color;\n"
                             "void main() {\n"
                             "  int face = int(gl_FragCoord.x);\n"
                             "  vec3 axis = face < 2 ? vec3(1, 0, 0) : face < 4 ? vec3(0, 1, 0) : vec3(0, 0, 1);\n"
                             "  vec3 direction = (face % 2 == 0 ? 1.0 : -1.0) * axis;\n"
                             "  color = textureLod(t, vec4(direction, float(layer)), 0.0);\n"
                             "}\n",
                             "310 es"));
    // Column 3 has its centre at x = 3.5, which truncates to face 3: the Y axis with a negative
    // sign, so -Y. An axis direction meets the face in its middle, between the four texels, which
    // is harmless because the whole face has one colour.
    for (int cube = 0; cube < 2; ++cube)
    {
        std::vector<uint8_t> expected;
        for (int face = 0; face < 6; ++face)
        {
            // One texel stands for the face, as each face covers a single pixel of the 6x1 draw.
            const std::vector<uint8_t> texel = FaceBytes(cube, face, 1);
            expected.insert(expected.end(), texel.begin(), texel.end());
        }
        EXPECT_EQ(probe.Draw(GL_TEXTURE_CUBE_MAP_ARRAY, GetTextureRecord(cubes->GetTextureID())->glName, cube, 6, 1), expected) << cube;
    }
    EXPECT_EQ(device.GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
