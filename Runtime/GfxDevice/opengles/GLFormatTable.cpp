/*
 * Builds the table that turns a graphics format number into GL's internal format, upload format,
 * type and storage flag, and answers lookups between engine and GL numbering. FillGLFormatTable
 * runs three fillers over one GLFormatRules, which picks names by context level and caps; between
 * them they write rows 0 to 146. GetGLFormat and GetGLVertexFormat read finished tables through
 * gActiveGLApi, so they answer with zeros until an api is active. The reverse lookups, by internal
 * format, texture target or sampler type, search fixed tables and need no api.
 */
#include <cstring>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#ifndef GL_ALPHA16
// A desktop constant that ES headers can lack; the reverse table below needs it.
#define GL_ALPHA16 0x803E
#endif

namespace
{
// Lives for one fill and holds references to the caller's caps and table. FillGLFormatTable
// initializes it by position, so the order of the fields matters.
struct GLFormatRules
{
    int level;
    const GraphicsCaps& caps;
    const GLCapsSection& gl;
    GLFormatEntry* table;

    // Immutable storage is possible on every level but 1, or through the
    // storage extension; the sRGB and BGRA rows pick their names by it.
    bool S() const { return level != kGLContextLevelES20 || gl.hasTextureStorage; }
    // Differs from S(): on an ES 3.0 level without hasTextureStorage, S() is true and sized names
    // are chosen, but this flag stays 0.
    uint32_t Storage() const { return gl.hasTextureStorage ? kGLFormatImmutableStorage : 0; }
    void Set(int format, GLenum internalFormat, GLenum glFormat, GLenum type)
    {
        table[format] = GLFormatEntry{internalFormat, glFormat, type, Storage()};
    }
    void SetRange(int first, const GLenum* internalFormats, const GLenum* glFormats, GLenum type, int count)
    {
        for (int index = 0; index < count; ++index)
            Set(first + index, internalFormats[index], glFormats != nullptr ? glFormats[index] : 0, type);
    }
    void SetCompressed(int first, const GLenum* internalFormats, int count)
    {
        // Compressed uploads take no format or type, so both stay 0.
        SetRange(first, internalFormats, nullptr, 0, count);
    }
};

// In order of channel count, one to four, to line up with the runs of R, RG, RGB and RGBA rows.
const GLenum kGLColorFormats[4] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
const GLenum kGLIntegerFormats[4] = {GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER};

void FillGLColorRows(GLFormatRules& rules)
{
    const GLCapsSection& gl = rules.gl;
    const bool srgbCapable = gl.hasSRGBTextures;
    // ES 2.0 without texture storage has sRGB only through EXT_sRGB, which wants the same unsized
    // name as internal format and upload format. Elsewhere the sized name pairs with plain GL_RGB
    // or GL_RGBA. So with sRGB support row 3 is GL_SRGB_EXT, GL_SRGB_EXT in the first case and
    // GL_SRGB8, GL_RGB in the second.
    const GLenum srgbRGB = rules.S() ? GL_SRGB8 : GL_SRGB_EXT;                                    // (a)
    const GLenum srgbRGBFormat = srgbCapable && !rules.S() ? GL_SRGB_EXT : GL_RGB;                // (b)
    const GLenum srgbRGBA = rules.S() ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT;                      // (c)
    const GLenum srgbRGBAFormat = srgbCapable && !rules.S() ? GL_SRGB_ALPHA_EXT : GL_RGBA;        // (d)
    GLenum bgraInternal;                                                                          // (e)
    // With swizzle, BGRA data is stored and uploaded as RGBA and the channel order is left to the
    // swizzle. Desktop GL knows BGRA only as an upload format, so the storage is GL_RGBA8. On ES
    // the internal format is BGRA too, sized when texture storage is there and unsized otherwise.
    if (gl.hasTextureSwizzle)
        bgraInternal = rules.S() ? GL_RGBA8 : GL_RGBA;
    else if (IsDesktopGLLevel(rules.level))
        bgraInternal = GL_RGBA8;
    else
        bgraInternal = gl.hasTextureStorage ? GL_BGRA8_EXT : GL_BGRA_EXT;
    const GLenum bgraFormat = gl.hasTextureSwizzle ? GL_RGBA : GL_BGRA_EXT;                       // (f)
    // GL_HALF_FLOAT_OES and GL_HALF_FLOAT are different numbers, and the ES 2.0 half-float
    // extension defines the OES one.
    const GLenum halfType = rules.level == kGLContextLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;

    rules.Set(1, GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE);
    rules.Set(2, GL_SRG8_EXT, GL_RG, GL_UNSIGNED_BYTE);
    rules.Set(3, srgbRGB, srgbRGBFormat, GL_UNSIGNED_BYTE);
    rules.Set(56, srgbRGB, srgbRGBFormat, GL_UNSIGNED_BYTE);
    rules.Set(4, srgbRGBA, srgbRGBAFormat, GL_UNSIGNED_BYTE);
    // Drivers without red and red-green textures hold one channel as luminance, which a shader
    // reads in red, green and blue.
    if (gl.hasRGTextures)
        rules.Set(5, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    else
        rules.Set(5, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE);
    const GLenum unorm8[3] = {GL_RG8, GL_RGB8, GL_RGBA8};
    // Row 5 has its own rule above, so this run starts at two channels and the upload formats
    // start one entry later: row 6 is GL_RG8 with GL_RG, row 8 is GL_RGBA8 with GL_RGBA.
    rules.SetRange(6, unorm8, kGLColorFormats + 1, GL_UNSIGNED_BYTE, 3);
    const GLenum snorm8[4] = {GL_R8_SNORM, GL_RG8_SNORM, GL_RGB8_SNORM, GL_RGBA8_SNORM};
    rules.SetRange(9, snorm8, kGLColorFormats, GL_BYTE, 4);
    const GLenum uint8[4] = {GL_R8UI, GL_RG8UI, GL_RGB8UI, GL_RGBA8UI};
    // Integer formats must be uploaded with the _INTEGER names; GL rejects the plain ones for
    // them.
    rules.SetRange(13, uint8, kGLIntegerFormats, GL_UNSIGNED_BYTE, 4);
    const GLenum sint8[4] = {GL_R8I, GL_RG8I, GL_RGB8I, GL_RGBA8I};
    rules.SetRange(17, sint8, kGLIntegerFormats, GL_BYTE, 4);
    const GLenum unorm16[4] = {GL_R16_EXT, GL_RG16_EXT, GL_RGB16_EXT, GL_RGBA16_EXT};
    rules.SetRange(21, unorm16, kGLColorFormats, GL_UNSIGNED_SHORT, 4);
    const GLenum snorm16[4] = {GL_R16_SNORM_EXT, GL_RG16_SNORM_EXT, GL_RGB16_SNORM_EXT, GL_RGBA16_SNORM_EXT};
    rules.SetRange(25, snorm16, kGLColorFormats, GL_SHORT, 4);
    const GLenum uint16[4] = {GL_R16UI, GL_RG16UI, GL_RGB16UI, GL_RGBA16UI};
    rules.SetRange(29, uint16, kGLIntegerFormats, GL_UNSIGNED_SHORT, 4);
    const GLenum sint16[4] = {GL_R16I, GL_RG16I, GL_RGB16I, GL_RGBA16I};
    rules.SetRange(33, sint16, kGLIntegerFormats, GL_SHORT, 4);
    const GLenum uint32[4] = {GL_R32UI, GL_RG32UI, GL_RGB32UI, GL_RGBA32UI};
    rules.SetRange(37, uint32, kGLIntegerFormats, GL_UNSIGNED_INT, 4);
    const GLenum sint32[4] = {GL_R32I, GL_RG32I, GL_RGB32I, GL_RGBA32I};
    rules.SetRange(41, sint32, kGLIntegerFormats, GL_INT, 4);
    const GLenum half[4] = {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F};
    rules.SetRange(45, half, kGLColorFormats, halfType, 4);
    const GLenum single[4] = {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F};
    rules.SetRange(49, single, kGLColorFormats, GL_FLOAT, 4);

    // GL_ALPHA is unsized and not valid for immutable storage, so without swizzle the flag is left
    // out. With swizzle row 54 is GL_R8, which is sized and takes the usual flag.
    const uint32_t swizzledStorage = gl.hasTextureSwizzle ? rules.Storage() : 0;
    rules.table[53] = GLFormatEntry{GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, swizzledStorage};
    rules.table[54] = gl.hasTextureSwizzle ? GLFormatEntry{GL_R8, GL_RED, GL_UNSIGNED_BYTE, swizzledStorage}
                                           : GLFormatEntry{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, swizzledStorage};
    rules.Set(55, GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT);
    rules.Set(57, srgbRGBA, bgraFormat, GL_UNSIGNED_BYTE);
    rules.Set(58, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    rules.Set(59, bgraInternal, bgraFormat, GL_UNSIGNED_BYTE);
    rules.Set(60, GL_RGB8_SNORM, GL_RGB, GL_BYTE);
    rules.Set(61, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE);
    rules.Set(62, GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE);
    rules.Set(63, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE);
    rules.Set(64, GL_RGB8I, GL_RGB_INTEGER, GL_BYTE);
    rules.Set(65, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE);
    // Five format numbers share one GL description, and the reverse table gives back only the
    // first, 66.
    for (int format : {66, 67, 142, 143, 145})
        rules.Set(format, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    rules.Set(68, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    rules.Set(69, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    rules.Set(70, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    rules.Set(71, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    rules.Set(72, GL_RGB5_A1, GL_BGRA_EXT, GL_UNSIGNED_SHORT_5_5_5_1);
    rules.Set(73, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV);
    rules.Set(74, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV);
    rules.Set(75, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    rules.Set(78, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    rules.Set(76, GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    rules.Set(79, GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    // An internal format of 0 marks these rows as having no GL format. Set still writes the
    // storage flag, so test the internal format and not the flags.
    for (int format : {0, 77, 80, 81, 82, 83, 84, 85, 86, 141, 146})
        rules.Set(format, 0, 0, 0);
    rules.Set(87, srgbRGB, GL_RGBA, GL_UNSIGNED_BYTE);
    rules.Set(88, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    rules.Set(89, GL_RGBA32F, GL_RGBA, GL_FLOAT);
}

void FillGLDepthRows(GLFormatRules& rules)
{
    const GLCapsSection& gl = rules.gl;
    rules.Set(90, gl.hasDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT,
              GL_UNSIGNED_SHORT);
    // Each row starts as a copy of the one before and is replaced only if the driver has better,
    // so the order of these lines matters. With neither hasDepth24 nor hasPackedDepthStencil, rows
    // 91, 92 and 144 all hold the 16-bit row 90; with hasDepth24 alone, 92 and 144 hold the 24-bit
    // depth without stencil.
    rules.table[91] = rules.table[90];
    if (gl.hasDepth24)
        rules.Set(91, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    rules.table[92] = rules.table[91];
    if (gl.hasPackedDepthStencil)
        rules.Set(92, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    rules.table[144] = rules.table[92];
    rules.Set(93, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    rules.Set(94, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV);
    rules.Set(95, GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);
}

void FillGLCompressedRows(GLFormatRules& rules)
{
    const GLenum s3tc[6] = {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                            GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                            GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
    rules.SetCompressed(96, s3tc, 6);
    // Must follow SetCompressed, which has just given these rows the general storage flag.
    if (rules.gl.noImmutableStorageForS3TC)
        for (int format = 96; format <= 101; ++format)
            rules.table[format].flags = 0;
    const GLenum rgtc[4] = {GL_COMPRESSED_RED_RGTC1_EXT, GL_COMPRESSED_SIGNED_RED_RGTC1_EXT,
                            GL_COMPRESSED_RED_GREEN_RGTC2_EXT, GL_COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT};
    rules.SetCompressed(102, rgtc, 4);
    const GLenum bptc[4] = {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT,
                            GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, GL_COMPRESSED_RGBA_BPTC_UNORM_EXT};
    rules.SetCompressed(106, bptc, 4);
    const GLenum pvrtc[8] = {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT,       GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG,
                             GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT,       GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG,
                             GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG,
                             GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG};
    rules.SetCompressed(110, pvrtc, 8);
    // ETC2 decoders read ETC1 data, so past ES 2.0 row 118 uses the ETC2 RGB format, the same as
    // row 120.
    const GLenum etc1 = rules.level == kGLContextLevelES20 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2;
    rules.SetCompressed(118, &etc1, 1);
    const GLenum etc2[10] = {GL_COMPRESSED_SRGB8_ETC2,
                             GL_COMPRESSED_RGB8_ETC2,
                             GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2,
                             GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2,
                             GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC,
                             GL_COMPRESSED_RGBA8_ETC2_EAC,
                             GL_COMPRESSED_R11_EAC,
                             GL_COMPRESSED_SIGNED_R11_EAC,
                             GL_COMPRESSED_RG11_EAC,
                             GL_COMPRESSED_SIGNED_RG11_EAC};
    rules.SetCompressed(119, etc2, 10);
    // Block sizes grow from 4x4 to 12x12 with the sRGB variant first in each pair, which puts sRGB
    // on odd rows: 135 is sRGB 8x8 and 136 linear 8x8.
    const GLenum astc[12] = {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR,   GL_COMPRESSED_RGBA_ASTC_4x4_KHR,
                             GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,   GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                             GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR,   GL_COMPRESSED_RGBA_ASTC_6x6_KHR,
                             GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,   GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                             GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_10x10_KHR,
                             GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
    rules.SetCompressed(129, astc, 12);
}

// Indexed by dimension number. 0 and 1 have no target, so GetGLTextureTarget returns 0 for them
// just as for a number out of range.
const GLenum kGLDimensionTargets[8] = {
    0, 0, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY,
    GL_TEXTURE_BUFFER};

struct GLSamplerTypeRow
{
    GLenum type;
    int dimension;
};
// Shadow, integer and multisample samplers give the dimension of the plain sampler of their shape.
// A sampler type not listed gives -1.
const GLSamplerTypeRow kGLSamplerTypes[] = {
    {GL_SAMPLER_2D, 2},
    {GL_SAMPLER_2D_SHADOW, 2},
    {GL_SAMPLER_2D_MULTISAMPLE, 2},
    {GL_INT_SAMPLER_2D, 2},
    {GL_INT_SAMPLER_2D_MULTISAMPLE, 2},
    {GL_UNSIGNED_INT_SAMPLER_2D, 2},
    {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 2},
    {GL_SAMPLER_3D, 3},
    {GL_INT_SAMPLER_3D, 3},
    {GL_UNSIGNED_INT_SAMPLER_3D, 3},
    {GL_SAMPLER_CUBE, 4},
    {GL_SAMPLER_CUBE_SHADOW, 4},
    {GL_INT_SAMPLER_CUBE, 4},
    {GL_UNSIGNED_INT_SAMPLER_CUBE, 4},
    {GL_SAMPLER_2D_ARRAY, 5},
    {GL_SAMPLER_CUBE_MAP_ARRAY, 6},
    {GL_SAMPLER_BUFFER, 7},
    {GL_INT_SAMPLER_BUFFER, 7},
    {GL_UNSIGNED_INT_SAMPLER_BUFFER, 7},
};

// One internal format per row, while a format number may come up more than once: GL_ALPHA and
// GL_ALPHA8_EXT both give 54.
struct GLReverseFormatRow
{
    GLenum internalFormat;
    int format;
};
// Internal formats of textures made outside the engine. The ETC2 punch-through
// and RGBA rows follow the forward table, so a linear texture never reads as
// an sRGB one.
const GLReverseFormatRow kGLReverseFormats[] = {
    {GL_R8, 5},
    {GL_RG8, 6},
    {GL_RGB8, 7},
    {GL_SRGB8, 3},
    {GL_SRGB_ALPHA_EXT, 4},
    {GL_SRGB8_ALPHA8, 4},
    {GL_BGRA8_EXT, 59},
    {GL_R16_EXT, 21},
    {GL_RG16_EXT, 22},
    {GL_RGB16_EXT, 23},
    {GL_RGBA16_EXT, 24},
    {GL_R16F, 45},
    {GL_RG16F, 46},
    {GL_RGB16F, 47},
    {GL_RGBA16F, 48},
    {GL_R32F, 49},
    {GL_RG32F, 50},
    {GL_RGB32F, 51},
    {GL_RGBA32F, 52},
    {GL_ALPHA, 54},
    {GL_ALPHA8_EXT, 54},
    {GL_ALPHA16, 55},
    {GL_RGBA4, 66},
    {GL_RGB565, 68},
    {GL_RGB5_A1, 70},
    {GL_RGB9_E5, 73},
    {GL_R11F_G11F_B10F, 74},
    {GL_RGB10_A2, 75},
    {GL_DEPTH_COMPONENT16, 90},
    {GL_DEPTH_COMPONENT16_NONLINEAR_NV, 90},
    {GL_DEPTH_COMPONENT24, 91},
    {GL_DEPTH24_STENCIL8, 92},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 96},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 98},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 100},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 97},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 99},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 101},
    {GL_COMPRESSED_RED_RGTC1_EXT, 102},
    {GL_COMPRESSED_RED_GREEN_RGTC2_EXT, 104},
    {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, 106},
    {GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT, 107},
    {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, 108},
    {GL_COMPRESSED_RGBA_BPTC_UNORM_EXT, 109},
    {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 110},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 111},
    {GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 112},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 113},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 114},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 115},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 116},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 117},
    {GL_ETC1_RGB8_OES, 120},
    {GL_COMPRESSED_RGB8_ETC2, 120},
    {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 122},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, 124},
    {GL_COMPRESSED_R11_EAC, 125},
    {GL_COMPRESSED_SIGNED_R11_EAC, 126},
    {GL_COMPRESSED_RG11_EAC, 127},
    {GL_COMPRESSED_SIGNED_RG11_EAC, 128},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 129},
    {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 130},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 131},
    {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 132},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 133},
    {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 134},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 135},
    {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 136},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 137},
    {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 138},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 139},
    {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 140},
};
} // namespace

void FillGLFormatTable(int level, const GraphicsCaps& caps, GLFormatEntry (&table)[kGraphicsFormatCount])
{
    // The fillers write separate rows and could run in any order; only within the depth and S3TC
    // rows does one step build on another.
    GLFormatRules rules{level, caps, caps.gles, table};
    FillGLColorRows(rules);
    FillGLDepthRows(rules);
    FillGLCompressedRows(rules);
}

const GLFormatEntry& GetGLFormat(GraphicsFormat format)
{
    // One shared row of zeros, so a reference can be returned in all cases. Callers that hold on
    // to a reference from the active api see its row change if the table is filled again.
    static const GLFormatEntry kNoGLFormat = {0, 0, 0, 0};
    const int index = static_cast<int>(format);
    if (gActiveGLApi == nullptr || index < 0 || index >= kGraphicsFormatCount)
        return kNoGLFormat;
    return gActiveGLApi->Translation().formats[index];
}

GraphicsFormat GLInternalFormatToGraphicsFormat(GLenum internalFormat)
{
    for (const GLReverseFormatRow& row : kGLReverseFormats)
        if (row.internalFormat == internalFormat)
            return static_cast<GraphicsFormat>(row.format);
    // 8 is the row of GL_RGBA8, which the table above leaves to this line. An unlisted internal
    // format gets the same answer, so the result alone does not show whether a row matched.
    return static_cast<GraphicsFormat>(8);
}

uint64_t GetGLVertexFormat(int vertexFormat)
{
    if (gActiveGLApi == nullptr || vertexFormat < 0 || vertexFormat >= kGLVertexFormatCount)
        return 0;
    return gActiveGLApi->Translation().vertexFormats[vertexFormat];
}

GLenum GetGLTextureTarget(int dimension)
{
    return dimension >= 0 && dimension < 8 ? kGLDimensionTargets[dimension] : 0;
}

int TargetToDimension(GLenum target)
{
    // Multisample targets share a dimension with their plain forms, so the way back through
    // GetGLTextureTarget gives the plain target.
    if (target == GL_TEXTURE_2D_MULTISAMPLE)
        return kGLTexDim2D;
    if (target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY)
        return kGLTexDim2DArray;
    // Starts at 2D because slots 0 and 1 hold 0 and would match a target of 0.
    for (int dimension = kGLTexDim2D; dimension <= kGLTexDimBuffer; ++dimension)
        if (kGLDimensionTargets[dimension] == target)
            return dimension;
    return -1;
}

GLenum ResolveTextureTarget(int dimension, GLuint)
{
    // The dimension alone decides; the second argument has no effect.
    return GetGLTextureTarget(dimension);
}

int SamplerTypeToDimension(GLenum samplerType)
{
    for (const GLSamplerTypeRow& row : kGLSamplerTypes)
        if (row.type == samplerType)
            return row.dimension;
    return -1;
}

bool IsMultisampleSamplerType(GLenum samplerType)
{
    return samplerType == GL_SAMPLER_2D_MULTISAMPLE;
}
