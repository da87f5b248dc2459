/*
 * The tests start the GL layer on a fake driver and check what it concludes about each graphics
 * format. A test picks or edits a driver profile, passes it with a context level to Init, and
 * reads the resulting capability words through Word. Each Init refills the same caps and api, so a
 * test can change one driver property and run again to show that this property alone moved the
 * bits. Bit 0x1 stands for sampling, 0x2 for filtering, 0x8 for rendering and 0x10 for blending.
 * The last tests look at the tables that turn formats into GL enums and back.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"

namespace
{
using fakegl::DriverProfile;
using fakegl::ScopedFakeGL;

class FormatUsageGLESTest : public ::testing::Test
{
protected:
    // One test sets a command line switch, which outlives the fixture object; clearing it here
    // keeps it from reaching the next test's Init.
    void TearDown() override { SetGLESTestCommandLine({}); }

    // Returns the level that initialisation settled on, which most callers compare with the level
    // they asked for. The fake driver exists only during this call, so afterwards a test can read
    // the stored caps and tables but has no fake GL left to call.
    int Init(const DriverProfile& profile, int level)
    {
        ScopedFakeGL fake(profile);
        return InitGLOnFake(api, caps, level);
    }
    uint32_t Word(int format) const { return caps.formatCaps[format]; }
    // The final pass's bits for a word with the render bit.
    static uint32_t WithRenderBits(int format, uint32_t word)
    {
        // Takes the word before the final pass and adds what that pass adds. For 0x1B the result
        // is 0x1E1B, or 0x1E9B when the format's descriptor carries flag 0x10.
        const bool flagged = (GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format)).flags & 0x10) != 0;
        return word | 0x1E00 | (flagged ? 0x80u : 0u);
    }

    GLESCapsFixture fixture;
    // Refers into fixture, so fixture has to stay declared above it: members are initialised in
    // declaration order.
    GraphicsCaps& caps = fixture.caps;
    GLApi api;
};

// Keeps the base profile's other properties but replaces its vendor, renderer and extension list,
// so that GPU-specific rules don't apply and a test sees just the extensions it names.
DriverProfile BareES2(std::vector<std::string> extensions = {})
{
    DriverProfile profile = fakegl::AdrenoES2();
    profile.vendor = "Test";
    profile.renderer = "Test GPU";
    profile.extensions = std::move(extensions);
    return profile;
}

TEST_F(FormatUsageGLESTest, Level1WithoutExtensions)
{
    ASSERT_EQ(Init(BareES2(), 1), 1);
    EXPECT_EQ(Word(8), WithRenderBits(8, 0x1B));
    EXPECT_EQ(Word(7), WithRenderBits(7, 0x1B));
    // Without a compression extension the compressed rows keep the filter bit alone; the sampling
    // bit is what marks them as usable.
    for (int format = 96; format <= 140; ++format)
        EXPECT_EQ(Word(format), 0x2u) << format;
    EXPECT_EQ(Word(48) & 0x8, 0u);
    EXPECT_EQ(caps.defaultFormats[2], caps.defaultFormats[0]);
    // Every word that renders carries the final pass's bits, and only those.
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        EXPECT_EQ((Word(format) & 0x1E00) != 0, (Word(format) & 0x8) != 0) << format;
}

// Runs the same extension list twice, first without the switch. The 0x3 words of the first run
// show that the extensions do enable these formats, so the 0x2 words of the second can come only
// from the switch.
TEST_F(FormatUsageGLESTest, ForceClampedHidesCompressedFormatsOnly)
{
    const std::vector<std::string> extensions = {
        "GL_EXT_texture_compression_s3tc", "GL_IMG_texture_compression_pvrtc",   "GL_OES_compressed_ETC1_RGB8_texture",
        "GL_KHR_texture_compression_astc_ldr", "GL_EXT_sRGB",                    "GL_EXT_texture_format_BGRA8888",
        "GL_OES_texture_half_float_linear", "GL_OES_texture_float_linear",       "GL_EXT_float_blend"};
    ASSERT_EQ(Init(BareES2(extensions), 1), 1);
    EXPECT_EQ(Word(97), 0x3u);
    EXPECT_EQ(Word(111), 0x3u);
    EXPECT_EQ(Word(118), 0x3u);
    EXPECT_EQ(Word(130), 0x3u);

    // Has to be set before Init, since the words are worked out there and not when they are read.
    SetGLESTestCommandLine({"-force-clamped"});
    ASSERT_EQ(Init(BareES2(extensions), 1), 1);
    ASSERT_TRUE(caps.gles.forceClamped);
    for (int format = 96; format <= 140; ++format)
        EXPECT_EQ(Word(format), 0x2u) << format;
    // From here on the uncompressed formats are checked: what their extensions give must survive
    // the switch.
    EXPECT_EQ(Word(3), WithRenderBits(3, 0x1B)); // GL_EXT_sRGB
    EXPECT_EQ(Word(59) & 0x1, 0x1u);             // BGRA
    EXPECT_EQ(Word(47) & 0x2, 0x2u);             // half-float linear filtering
    EXPECT_EQ(Word(51) & 0x2, 0x2u);             // float linear filtering
}

TEST_F(FormatUsageGLESTest, FloatBlendAddsBlendingToFloatRenderFormats)
{
    DriverProfile profile = fakegl::MaliES3();
    // Replaces the profile's whole list, so float blending can't already be present in the first
    // run.
    profile.extensions = {"GL_EXT_color_buffer_float"};
    Init(profile, 2);
    // The mask 0x18 picks the render and blend bits: 0x8 means the format renders without
    // blending, and 0x18 means it does both.
    EXPECT_EQ(Word(49) & 0x18, 0x8u);
    EXPECT_EQ(Word(52) & 0x18, 0x8u);
    profile.extensions.push_back("GL_EXT_float_blend");
    Init(profile, 2);
    EXPECT_EQ(Word(49) & 0x18, 0x18u);
    EXPECT_EQ(Word(52) & 0x18, 0x18u);
}

// An AMD renderer string takes the sampling bit from the ETC2 rows even though the context level
// would give it. Format 118 differs from the others: the ETC1 extension brings it back to 0x3
// while 120 stays at 0x2.
TEST_F(FormatUsageGLESTest, AMDClearsETC2OnEveryLevel)
{
    DriverProfile profile = fakegl::MaliES3();
    profile.renderer = "AMD Radeon";
    ASSERT_EQ(Init(profile, 2), 2);
    ASSERT_TRUE(caps.gles.isAMD);
    for (int format = 119; format <= 128; ++format)
        EXPECT_EQ(Word(format), 0x2u) << format;
    EXPECT_EQ(Word(118), 0x2u);
    profile.extensions.push_back("GL_OES_compressed_ETC1_RGB8_texture");
    Init(profile, 2);
    EXPECT_EQ(Word(118), 0x3u);
    EXPECT_EQ(Word(120), 0x2u);

    // The same profile with another renderer name gets all the rows back, which also shows that
    // the AMD finding isn't carried over from the previous Init.
    profile.renderer = "Mali-T760";
    Init(profile, 2);
    for (int format = 118; format <= 128; ++format)
        EXPECT_EQ(Word(format), 0x3u) << format;
}

// With equal extensions, the renderer name decides: on the 320 formats 45 and 46 lose both render
// and blend bits while 48 keeps them, and on the 418 format 45 has them again.
TEST_F(FormatUsageGLESTest, Adreno3xxOnLevel1RendersNoHalfFloatROrRG)
{
    DriverProfile profile = BareES2({"GL_EXT_color_buffer_float", "GL_EXT_texture_rg", "GL_OES_texture_half_float"});
    profile.vendor = "Qualcomm";
    profile.renderer = "Adreno (TM) 320";
    ASSERT_EQ(Init(profile, 1), 1);
    EXPECT_EQ(Word(45) & 0x18, 0u);
    EXPECT_EQ(Word(46) & 0x18, 0u);
    EXPECT_EQ(Word(48) & 0x18, 0x18u);

    profile.renderer = "Adreno (TM) 418";
    Init(profile, 1);
    EXPECT_EQ(Word(45) & 0x18, 0x18u);
}

// The 10-bit formats: renderable from level 2 up; on level 1 the extension's
// type only samples (no framebuffer takes it), and the integer form is none.
TEST_F(FormatUsageGLESTest, TenBitRowsRenderOnlyAboveLevel1)
{
    // The last two fields are the complete expected words of formats 75 and 76, not masked parts,
    // so a stray bit fails the case too.
    struct Case
    {
        const char* name;
        DriverProfile profile;
        int level;
        uint32_t unorm, uint;
    };
    const Case cases[] = {
        {"ES 2.0", BareES2(), 1, 0x2, 0x2},
        {"ES 2.0 with the 10-bit type", BareES2({"GL_EXT_texture_type_2_10_10_10_REV"}), 1, 0x3, 0x2},
        {"ES 3.0", fakegl::MaliES3(), 2, WithRenderBits(75, 0x1B), WithRenderBits(76, 0x1B)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Init(c.profile, c.level), c.level);
        EXPECT_EQ(Word(75), c.unorm);
        EXPECT_EQ(Word(76), c.uint);
    }
}

// The SNorm, 16-bit and RGBA32F rows: on level 1 (unsized textures) the
// extensions that make the sized forms renderable give no render bits; the
// unsized float forms drivers do render keep theirs, and the WebGL extension
// still renders RGBA32F there.
TEST_F(FormatUsageGLESTest, SizedOnlyRenderExtensionsGiveLevel1NoRenderBits)
{
    // Expected words are compared under the mask 0x1B, which leaves out the bits that the final
    // pass adds to renderable formats.
    struct Case
    {
        const char* name;
        DriverProfile profile;
        int level;
        std::vector<std::pair<int, uint32_t>> words; // format, word & 0x1B
    };
    // This list and the next hold the same formats and are used with the same driver profile, so
    // the level is the only cause of a difference. Format 9, for example, goes from 0x2 on level 1
    // to 0x1B on level 2.
    const std::vector<std::pair<int, uint32_t>> mesaLevel1 = {
        {9, 0x2},  {10, 0x2}, {12, 0x2}, {21, 0x2}, {22, 0x2}, {24, 0x2}, {25, 0x2},
        {26, 0x2}, {28, 0x2}, {52, 0x3}, {48, 0x1B}, {49, 0x1B}, {50, 0x1B}};
    const std::vector<std::pair<int, uint32_t>> mesaLevel2 = {
        {9, 0x1B},  {10, 0x1B}, {12, 0x1B}, {21, 0x1B}, {22, 0x1B}, {24, 0x1B}, {25, 0x1B},
        {26, 0x1B}, {28, 0x1B}, {52, 0x1B}, {48, 0x1B}, {49, 0x1B}, {50, 0x1B}};
    // The two bare profiles separate the extensions. With GL_EXT_color_buffer_float, format 49
    // gets 0x9 (samples and renders, no filtering or blending) but 52 only 0x1; with the WebGL
    // extension 52 gets 0x9 as well.
    const Case cases[] = {
        {"Mesa on level 1", fakegl::MesaLlvmpipeES32(), 1, mesaLevel1},
        {"Mesa on level 2", fakegl::MesaLlvmpipeES32(), 2, mesaLevel2},
        {"ES 2.0 with GL_EXT_color_buffer_float",
         BareES2({"GL_OES_texture_float", "GL_EXT_texture_rg", "GL_EXT_color_buffer_float"}), 1, {{52, 0x1}, {49, 0x9}}},
        {"ES 2.0 with WEBGL_color_buffer_float", BareES2({"GL_OES_texture_float", "WEBGL_color_buffer_float"}), 1,
         {{52, 0x9}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Init(c.profile, c.level), c.level);
        for (const auto& [format, word] : c.words)
            EXPECT_EQ(Word(format) & 0x1B, word) << format;
    }
}

TEST_F(FormatUsageGLESTest, IntegerAndDepthRowsByLevel)
{
    struct Case
    {
        const char* name;
        DriverProfile profile;
        int level;
        bool desktop;
    };
    const Case cases[] = {
        {"ES 2.0", BareES2(), 1, false},
        {"ES 3.0", fakegl::MaliES3(), 2, false},
        {"ES 3.2", fakegl::MesaLlvmpipeES32(), 4, false},
        {"GL 4.1", fakegl::Desktop41(), 8, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Init(c.profile, c.level), c.level);
        // Integer formats go from the filter bit alone on level 1 to the full 0x1B on each higher
        // level in the list.
        for (int format : {13, 16, 29, 37, 40, 44})
        {
            if (c.level == 1)
                EXPECT_EQ(Word(format), 0x2u) << format;
            else
                EXPECT_EQ(Word(format) & 0x1B, 0x1Bu) << format;
        }
        // For the depth formats the filter bit is what tells desktop GL from ES, whatever the ES
        // level.
        for (int format = 90; format <= 94; ++format)
            EXPECT_EQ((Word(format) & 0x2) != 0, c.desktop) << format;
        // The stencil format filters on every level; it is a texture format
        // (bits 0, 3, 4) on every level but 1.
        EXPECT_EQ(Word(95) & 0x1B, c.level != 1 ? 0x1Bu : 0x2u);
    }
}

TEST_F(FormatUsageGLESTest, ComputeBitOnDesktopOnlyForVariantRows)
{
    ASSERT_EQ(Init(fakegl::MesaLlvmpipeES32(), 4), 4);
    // The expectation follows the reported shader capability instead of a fixed answer, so format
    // 8 must carry bit 0x100 exactly when compute is reported.
    const bool compute = (caps.shaderCaps & 0x4000) != 0;
    EXPECT_EQ((Word(8) & 0x100) != 0, compute);
    EXPECT_EQ(Word(6) & 0x100, 0u); // V is C on desktop only
}

TEST_F(FormatUsageGLESTest, GLFormatTableRows)
{
    ASSERT_EQ(Init(fakegl::MaliES3(), 2), 2);
    ASSERT_TRUE(caps.gles.hasTextureSwizzle);
    // GetGLFormat is given no API object, so the test makes its own the active one and puts the
    // old pointer back at the end. The checks in between are EXPECTs, which don't leave the
    // function, so the restore is reached even when one fails.
    GLApi* saved = gActiveGLApi;
    gActiveGLApi = &api;
    // With texture swizzle available, BGRA is stored as plain RGBA8; without it, further down, the
    // same format uses the BGRA enums.
    const GLFormatEntry& bgra = GetGLFormat(static_cast<GraphicsFormat>(59));
    EXPECT_EQ(bgra.internalFormat, static_cast<GLenum>(GL_RGBA8));
    EXPECT_EQ(bgra.format, static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(3)).internalFormat, static_cast<GLenum>(GL_SRGB8));
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(47)).type, static_cast<GLenum>(GL_HALF_FLOAT));
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(118)).internalFormat, static_cast<GLenum>(GL_COMPRESSED_RGB8_ETC2));
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(130)).format, 0u);
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(200)).internalFormat, 0u);
    // Every row's flags depend on texture storage alone: 1 with it, 0 without.
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(format)).flags, caps.gles.hasTextureStorage ? 1u : 0u);

    // Level 1 without storage, swizzle, depth24 or packed depth-stencil.
    Init(BareES2({"GL_EXT_sRGB"}), 1);
    // These are the same format numbers as above, now expecting extension or legacy enums. Format
    // 3 goes from GL_SRGB8 to GL_SRGB_EXT, and 118 from the ETC2 enum to the ETC1 one.
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(3)).internalFormat, static_cast<GLenum>(GL_SRGB_EXT));
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(59)).internalFormat, static_cast<GLenum>(GL_BGRA_EXT));
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(59)).format, static_cast<GLenum>(GL_BGRA_EXT));
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(5)).internalFormat, static_cast<GLenum>(GL_LUMINANCE));
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(54)).internalFormat, static_cast<GLenum>(GL_ALPHA));
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(47)).type, static_cast<GLenum>(GL_HALF_FLOAT_OES));
    EXPECT_EQ(GetGLFormat(static_cast<GraphicsFormat>(118)).internalFormat, static_cast<GLenum>(GL_ETC1_RGB8_OES));
    const GLFormatEntry& depth = GetGLFormat(static_cast<GraphicsFormat>(92));
    EXPECT_EQ(depth.internalFormat, static_cast<GLenum>(GL_DEPTH_COMPONENT16));
    EXPECT_EQ(depth.type, static_cast<GLenum>(GL_UNSIGNED_SHORT));
    gActiveGLApi = saved;
}

// Needs no fixture or Init: the functions called here are checked without a driver set up.
TEST(GLFormatTablesTest, ReverseMapAndTargets)
{
    EXPECT_EQ(GLInternalFormatToGraphicsFormat(GL_RGBA8), static_cast<GraphicsFormat>(8));
    // An unknown internal format gives format 8, the same answer as GL_RGBA8, so a caller can't
    // tell the two apart from the result.
    EXPECT_EQ(GLInternalFormatToGraphicsFormat(0x1234), static_cast<GraphicsFormat>(8));
    EXPECT_EQ(GLInternalFormatToGraphicsFormat(GL_SRGB8_ALPHA8), static_cast<GraphicsFormat>(4));
    EXPECT_EQ(GLInternalFormatToGraphicsFormat(GL_DEPTH24_STENCIL8), static_cast<GraphicsFormat>(92));
    EXPECT_EQ(GLInternalFormatToGraphicsFormat(GL_COMPRESSED_RGBA_ASTC_12x12_KHR), static_cast<GraphicsFormat>(140));
    // The ETC2 rows agree with the forward table: a linear texture stays linear.
    EXPECT_EQ(GLInternalFormatToGraphicsFormat(GL_COMPRESSED_RGBA8_ETC2_EAC), static_cast<GraphicsFormat>(124));
    EXPECT_EQ(GLInternalFormatToGraphicsFormat(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2),
              static_cast<GraphicsFormat>(122));

    // Multisampling isn't part of the dimension: this target gives 2, as the plain 2D one does in
    // the loop below. A target with no dimension gives -1.
    EXPECT_EQ(TargetToDimension(GL_TEXTURE_2D_MULTISAMPLE), 2);
    EXPECT_EQ(TargetToDimension(GL_TEXTURE_2D_MULTISAMPLE_ARRAY), 5);
    EXPECT_EQ(TargetToDimension(GL_TEXTURE_EXTERNAL_OES), -1);
    // Round trip: each dimension from 2 to 7 is turned into a GL target and has to come back as
    // the same number.
    for (int dimension = 2; dimension <= 7; ++dimension)
        EXPECT_EQ(TargetToDimension(ResolveTextureTarget(dimension, 1)), dimension);
    EXPECT_EQ(SamplerTypeToDimension(GL_UNSIGNED_INT_SAMPLER_CUBE), 4);
    EXPECT_EQ(SamplerTypeToDimension(GL_INT_SAMPLER_2D_ARRAY), -1);
    EXPECT_TRUE(IsMultisampleSamplerType(GL_SAMPLER_2D_MULTISAMPLE));
    EXPECT_FALSE(IsMultisampleSamplerType(GL_INT_SAMPLER_2D_MULTISAMPLE));
}
} // namespace
