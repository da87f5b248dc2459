/*
 * Works out, for a context level, which usage bits each graphics format gets, and stores one word
 * per format in caps.formatCaps. FillGLFormatUsage first reduces the level, clamping flag,
 * extensions and vendor flags to a set of yes/no features. Two writers then turn these into words,
 * indexed by GraphicsFormat value: 0 to 89 in the first, 90 to 146 in the second. A last pass
 * derives further bits from the finished words, so it has to run after both writers.
 */
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"

namespace
{
// What the context can do with formats, decided once from the level, the
// clamping flag, the extensions and the vendor flags.
struct GLFormatFeatures
{
    bool srgb, rg, s3tc, s3tcSRGB, rgtc, bptc, pvrtc, pvrtcSRGB, astc, etc2, etc1;
    bool floatTex, halfTex, packedFloatTex, halfLinear, floatLinear, norm16, norm16Render, snormRender;
    bool packed2101010, colorBufferFloat, colorBufferFloatRGBA, colorBufferHalf, colorBufferFloatOrHalf;
    bool packedFloatRenderRGB9E5, packedFloatRender, floatBlend, bgra, srgbR8, srgbRG8;
};

// The questions the feature rules ask about the context. Has ignores the clamping flag, while
// Unclamped and UnclampedWebGL answer false as soon as it is set, so the choice between them
// decides whether a feature survives clamping.
struct GLFormatUsageRules
{
    // A reference to the same object whose formatCaps is being filled. The rules and writers read
    // its other fields, never formatCaps, so the order in which words are written does not affect
    // them.
    const GraphicsCaps& caps;
    int level;
    bool clamped;

    bool Levels(int first, int last) const { return IsGLLevelBetween(level, first, last); }
    bool Desktop() const { return IsDesktopGLLevel(level); }
    bool Has(GLExtension extension) const { return HasGLExtension(extension); }
    bool Unclamped(GLExtension extension) const { return !clamped && HasGLExtension(extension); }
    bool UnclampedWebGL(WebGLExtension extension) const { return !clamped && HasWebGLExtension(extension); }
};

// Whether half-float colour targets work. The order of the tests matters: desktop levels pass even
// when clamped, and clamping rules out the rest before any extension is looked at.
bool ColorBufferHalf(const GLFormatUsageRules& r)
{
    if (r.Desktop())
        return true;
    if (r.clamped)
        return false;
    // This branch decides alone once the extension is present. A level 1 Adreno whose renderer
    // string contains "Adreno (TM) 3", as in "Adreno (TM) 330", gets false here even if it also
    // lists the half-float extension tested next.
    if (r.Has(kGL_EXT_color_buffer_float))
        return !(r.level == kGLContextLevelES20 && r.caps.gles.isAdreno &&
                 r.caps.rendererString.find("Adreno (TM) 3") != core::string::npos);
    // Levels 2 to 4 need nothing more. Elsewhere the RG and half-float texture extensions must be
    // there as well, so a level 1 context without GL_EXT_texture_rg gets false.
    if (r.Has(kGL_EXT_color_buffer_half_float))
        return r.Levels(2, 4) || (r.Has(kGL_EXT_texture_rg) && r.Has(kGL_OES_texture_half_float));
    return false;
}

// Whether packed-float colour targets work. Desktop and the AEP level pass before the clamping
// test, so clamping does not take the feature from them.
bool PackedFloatRender(const GLFormatUsageRules& r)
{
    if (r.Desktop() || r.level == kGLContextLevelES31AEP)
        return true;
    if (r.clamped)
        return false;
    if (r.Levels(2, 3))
        return r.Has(kGL_EXT_color_buffer_float) || r.Has(kGL_APPLE_color_buffer_packed_float);
    // Level 1 needs Apple's texture and render extensions together, while the NV extension is
    // enough by itself.
    if (r.level == kGLContextLevelES20)
        return (r.Has(kGL_APPLE_texture_packed_float) && r.Has(kGL_APPLE_color_buffer_packed_float)) ||
               r.Has(kGL_NV_packed_float);
    return false;
}

// Most features pair a level test, which clamping leaves alone, with an extension test that
// clamping can switch off. On a clamped ES context S3TC is therefore false even when its extension
// is listed, while a desktop level keeps it.
GLFormatFeatures EvaluateGLFormatFeatures(const GLFormatUsageRules& r)
{
    const GLCapsSection& gl = r.caps.gles;
    const bool desktop = r.Desktop();
    const bool es2 = r.level == kGLContextLevelES20;
    GLFormatFeatures f = {};
    f.srgb = r.Levels(2, 12) || r.Has(kGL_EXT_sRGB);
    f.rg = r.Levels(2, 12) || r.Unclamped(kGL_EXT_texture_rg);
    f.s3tc = desktop || r.Unclamped(kGL_EXT_texture_compression_s3tc) ||
             r.UnclampedWebGL(kWEBGL_compressed_texture_s3tc) || r.UnclampedWebGL(kWEBKIT_WEBGL_compressed_texture_s3tc);
    f.s3tcSRGB = desktop || (!r.clamped && (r.Has(kGL_EXT_sRGB) || r.Has(kGL_NV_sRGB_formats) || gl.isIntel ||
                                            HasWebGLExtension(kWEBGL_compressed_texture_s3tc_srgb)));
    f.rgtc = desktop || r.Unclamped(kGL_ARB_texture_compression_rgtc) || r.Unclamped(kGL_EXT_texture_compression_rgtc);
    f.bptc = r.Levels(9, 12) || r.Unclamped(kGL_ARB_texture_compression_bptc);
    f.pvrtc = r.Unclamped(kGL_IMG_texture_compression_pvrtc) || r.UnclampedWebGL(kWEBGL_compressed_texture_pvrtc);
    f.pvrtcSRGB = r.Unclamped(kGL_EXT_pvrtc_sRGB);
    f.astc = r.level == kGLContextLevelES31AEP || r.Unclamped(kGL_KHR_texture_compression_astc_ldr) ||
             r.UnclampedWebGL(kWEBGL_compressed_texture_astc_ldr);
    // The AMD flag overrides everything after it, so such a context reports no ETC2 whatever its
    // level or extensions.
    f.etc2 = !gl.isAMD && (r.Levels(2, 4) || r.Levels(10, 12) || r.Unclamped(kGL_ARB_ES3_compatibility) ||
                           r.UnclampedWebGL(kWEBGL_compressed_texture_es3));
    // ETC2 decoders also read ETC1 data, so ETC2 support is enough. With ETC2 ruled out, ETC1
    // still depends on its own extensions.
    f.etc1 = f.etc2 || r.Unclamped(kGL_OES_compressed_ETC1_RGB8_texture) ||
             r.UnclampedWebGL(kWEBGL_compressed_texture_etc1);
    f.floatTex = !es2 || r.Unclamped(kGL_OES_texture_float);
    f.halfTex = !es2 || r.Unclamped(kGL_OES_texture_half_float);
    f.packedFloatTex = !es2 || r.Unclamped(kGL_APPLE_texture_packed_float) || r.Unclamped(kGL_NV_packed_float);
    f.halfLinear = desktop || r.Levels(2, 4) || (es2 && r.Has(kGL_OES_texture_half_float_linear));
    // Unlike half floats, which filter from level 2 without an extension, 32-bit floats need the
    // linear extension on every ES level.
    f.floatLinear = desktop || (IsGLESLevel(r.level) && r.Has(kGL_OES_texture_float_linear));
    f.norm16 = desktop || (r.Levels(2, 4) && r.Has(kGL_EXT_texture_norm16));
    // Level 1 makes textures with unsized formats (GL_RED, GL_RG, GL_RGBA of
    // GL_BYTE, GL_SHORT or GL_UNSIGNED_SHORT); these extensions make only the
    // sized SNorm and 16-bit forms renderable, and that level has no textures
    // of those formats to render into
    // (docs/decisions/runtime-gfxdevice-opengles.md#sized-only-render-extensions-give-level-1).
    f.norm16Render = desktop || (!es2 && r.Has(kGL_EXT_texture_norm16));
    f.snormRender = desktop || (!es2 && r.Has(kGL_EXT_render_snorm));
    f.packed2101010 = !es2 || r.Has(kGL_EXT_texture_type_2_10_10_10_REV);
    f.colorBufferFloat = desktop || r.Unclamped(kGL_EXT_color_buffer_float);
    // GL_EXT_color_buffer_float renders into the sized GL_RGBA32F; level 1's
    // unsized GL_RGBA of GL_FLOAT is the WebGL extension's form only. (Drivers
    // do render level 1's unsized GL_RED and GL_RG floats, and RGBA16F.)
    f.colorBufferFloatRGBA = desktop || r.UnclampedWebGL(kWEBGL_color_buffer_float) ||
                             (!es2 && r.Unclamped(kGL_EXT_color_buffer_float));
    f.colorBufferHalf = ColorBufferHalf(r);
    f.colorBufferFloatOrHalf =
        desktop || r.Unclamped(kGL_EXT_color_buffer_float) || r.Unclamped(kGL_EXT_color_buffer_half_float);
    // There is no desktop shortcut here as there is for packedFloatRender: Apple's render
    // extension is required at every level.
    f.packedFloatRenderRGB9E5 = !r.clamped && (r.Levels(2, 4) || r.Has(kGL_APPLE_texture_packed_float)) &&
                                r.Has(kGL_APPLE_color_buffer_packed_float);
    f.packedFloatRender = PackedFloatRender(r);
    f.floatBlend = desktop || r.Has(kGL_EXT_float_blend);
    // Texture swizzling can reorder channels when sampling, so it counts as BGRA support without
    // any of the BGRA extensions.
    f.bgra = desktop || gl.hasTextureSwizzle || r.Has(kGL_APPLE_texture_format_BGRA8888) ||
             r.Has(kGL_EXT_texture_format_BGRA8888) || r.Has(kGL_IMG_texture_format_BGRA8888);
    f.srgbR8 = r.Has(kGL_EXT_texture_sRGB_R8);
    f.srgbRG8 = r.Has(kGL_EXT_texture_sRGB_RG8);
    return f;
}

inline uint32_t UsageBitsIf(bool condition, uint32_t bits)
{
    return condition ? bits : 0u;
}

// Each entry is assigned, not merged, so old contents of the words do not matter. The masks
// combine: 0x1B is 0x1, 0x2, 0x8 and 0x10 together, 0x19 is the same without 0x2, and 0x18 is the
// last two.
void WriteGLColorUsage(const GLFormatUsageRules& r, const GLFormatFeatures& f, uint32_t* w)
{
    const GLCapsSection& gl = r.caps.gles;
    const bool desktop = r.Desktop();
    const bool es = IsGLESLevel(r.level);
    const bool above1 = r.level != kGLContextLevelES20;
    // Both carry the same bit 0x100 and depend on the same caps bit, but V is zero off desktop. A
    // format given C can have the bit at any level, one given V on desktop only.
    const uint32_t C = (r.caps.shaderCaps & 0x4000) != 0 ? 0x100u : 0u;
    const uint32_t V = desktop ? C : 0u;

    w[0] = 0x2;
    w[1] = 0x2 | UsageBitsIf(f.srgbR8, 0x1);
    w[2] = 0x2 | UsageBitsIf(f.srgbRG8, 0x1);
    w[3] = w[4] = f.srgb ? 0x1B : 0x2;
    // On ES the 0x1 bit does not depend on RG support: without it the word is 0x3, while the next
    // format falls back to 0x2.
    w[5] = (f.rg ? 0x1B : 0x2) | UsageBitsIf(es, 0x1) | V;
    w[6] = (f.rg ? 0x1B : 0x2) | V;
    w[7] = 0x1B;
    w[8] = 0x1B | C;
    w[9] = w[10] = 0x2 | UsageBitsIf(above1, 0x1) | UsageBitsIf(f.snormRender, 0x18) | V;
    w[11] = 0x2 | UsageBitsIf(above1, 0x1) | UsageBitsIf(desktop, 0x18);
    w[12] = 0x2 | UsageBitsIf(above1, 0x1) | UsageBitsIf(f.snormRender, 0x18) | C;
    // This list and the next two end up with 0x1B above level 1 and 0x2 at level 1. They differ in
    // bit 0x100: here it is desktop only, the second list does not get it, and the third gets it
    // at any level.
    for (int format : {13, 14, 17, 18, 29, 30, 33, 34, 38, 42})
        w[format] = 0x2 | UsageBitsIf(above1, 0x19) | V;
    for (int format : {15, 19, 31, 35, 39, 43})
        w[format] = above1 ? 0x1B : 0x2;
    for (int format : {16, 20, 32, 36, 44, 37, 41, 40})
        w[format] = 0x2 | UsageBitsIf(above1, 0x19) | C;
    for (int format : {21, 22, 24})
        w[format] = 0x2 | UsageBitsIf(f.norm16, 0x1) | UsageBitsIf(f.norm16Render, 0x18) | V;
    // These two get the 0x18 bits on desktop only, even where norm16Render holds for the list
    // above.
    for (int format : {23, 27})
        w[format] = 0x2 | UsageBitsIf(f.norm16, 0x1) | UsageBitsIf(desktop, 0x18);
    for (int format : {25, 26, 28})
        w[format] = 0x2 | UsageBitsIf(f.norm16, 0x1) | UsageBitsIf(f.snormRender, 0x18) | V;
    // From here to format 52 the 0x2 bit is no longer a given: it follows the linear-filtering
    // feature of the half or full float type.
    w[45] = w[46] = UsageBitsIf(f.rg && f.halfTex, 0x1) | UsageBitsIf(f.colorBufferHalf, 0x18) | UsageBitsIf(f.halfLinear, 0x2) | V;
    w[47] = UsageBitsIf(f.halfTex, 0x1) | UsageBitsIf(desktop, 0x18) | UsageBitsIf(f.halfLinear, 0x2);
    w[48] = UsageBitsIf(f.halfTex, 0x1) | UsageBitsIf(f.colorBufferFloatOrHalf, 0x18) | UsageBitsIf(f.halfLinear, 0x2) | C;
    // Bit 0x10 needs floatBlend on top of the render feature, so an unclamped ES context above
    // level 1 with GL_EXT_color_buffer_float but neither float blending nor float filtering gets
    // 0x1 + 0x8 = 0x9.
    const uint32_t r32 = UsageBitsIf(f.rg && f.floatTex, 0x1) | UsageBitsIf(f.colorBufferFloat, 0x8) |
                         UsageBitsIf(f.colorBufferFloat && f.floatBlend, 0x10) | UsageBitsIf(f.floatLinear, 0x2);
    w[49] = r32 | C;
    w[50] = r32 | V;
    w[51] = UsageBitsIf(f.floatTex, 0x1) | UsageBitsIf(desktop, 0x18) | UsageBitsIf(f.floatLinear, 0x2);
    // Uses colorBufferFloatRGBA, not colorBufferFloat. At level 1 with only
    // GL_EXT_color_buffer_float, formats 49 and 50 have bit 0x8 and this one does not.
    w[52] = UsageBitsIf(f.floatTex, 0x1) | UsageBitsIf(f.colorBufferFloatRGBA, 0x8) | UsageBitsIf(f.colorBufferFloatRGBA && f.floatBlend, 0x10) |
            UsageBitsIf(f.floatLinear, 0x2) | C;
    // The level test is turned round here: level 1 is the one that gets bit 0x1.
    w[53] = 0x2 | UsageBitsIf(!above1, 0x1);
    w[54] = 0x2 | UsageBitsIf(!above1 || (f.rg && gl.hasTextureSwizzle), 0x1);
    w[55] = 0x2 | UsageBitsIf(f.norm16 && gl.hasTextureSwizzle, 0x1);
    // With swizzling all of formats 56 to 59 get bit 0x1, because bgra includes it. With just a
    // BGRA extension only 57 and 59 do.
    w[56] = w[58] = 0x2 | UsageBitsIf(gl.hasTextureSwizzle, 0x1);
    w[57] = w[59] = 0x2 | UsageBitsIf(f.bgra, 0x1);
    for (int format = 60; format <= 65; ++format)
        w[format] = 0x2 | UsageBitsIf(above1, 0x1);
    w[66] = w[69] = w[71] = 0xB;
    w[67] = 0xA;
    w[68] = 0xA | UsageBitsIf(desktop, 0x1);
    w[70] = 0xA | UsageBitsIf(es, 0x1);
    w[72] = 0x2 | UsageBitsIf(desktop, 0x9);
    w[73] = 0x2 | UsageBitsIf(f.packedFloatTex, 0x1) | UsageBitsIf(f.packedFloatRenderRGB9E5, 0x18);
    w[74] = 0x2 | UsageBitsIf(f.packedFloatTex, 0x1) | UsageBitsIf(f.packedFloatRender, 0x18) | V;
    // Level 1 makes textures with unsized formats, and the 10-bit type that
    // GL_EXT_texture_type_2_10_10_10_REV adds there is for sampling only: no
    // framebuffer takes it, and that level has no integer textures.
    w[75] = (above1 ? 0x1B : UsageBitsIf(f.packed2101010, 0x1) | 0x2) | V;
    w[76] = (above1 ? 0x1B : 0x2) | V;
    w[77] = 0x2;
    w[78] = w[79] = 0x2 | UsageBitsIf(above1, 0x1);
    for (int format = 80; format <= 89; ++format)
        w[format] = 0x2;
}

// Depth words have no constant 0x2 as most colour words do; desktop adds it. A word can therefore
// be zero: at level 1, formats 93 and 94 get nothing, while 90 still gets 0x19.
void WriteGLDepthAndCompressedUsage(const GLFormatUsageRules& r, const GLFormatFeatures& f, uint32_t* w)
{
    const GLCapsSection& gl = r.caps.gles;
    const bool desktop = r.Desktop();
    const bool above1 = r.level != kGLContextLevelES20;
    w[90] = 0x19 | UsageBitsIf(desktop, 0x2);
    w[91] = UsageBitsIf(gl.hasDepth24, 0x19) | UsageBitsIf(desktop, 0x2);
    // Bit 0x8 is set unconditionally, so without packed depth-stencil support an ES context is
    // left with exactly 0x8.
    w[92] = 0x8 | UsageBitsIf(gl.hasPackedDepthStencil, 0x11) | UsageBitsIf(desktop, 0x2);
    w[93] = w[94] = UsageBitsIf(above1, 0x19) | UsageBitsIf(desktop, 0x2);
    w[95] = above1 ? 0x1B : 0x2;
    for (int format : {96, 98, 100})
        w[format] = 0x2 | UsageBitsIf(f.s3tcSRGB, 0x1);
    for (int format : {97, 99, 101})
        w[format] = 0x2 | UsageBitsIf(f.s3tc, 0x1);
    for (int format = 102; format <= 105; ++format)
        w[format] = 0x2 | UsageBitsIf(f.rgtc, 0x1);
    for (int format = 106; format <= 109; ++format)
        w[format] = 0x2 | UsageBitsIf(f.bptc, 0x1);
    // sRGB and plain formats alternate, the even ones being sRGB: 110 tests pvrtcSRGB and 111
    // tests pvrtc.
    for (int format = 110; format <= 117; ++format)
        w[format] = 0x2 | UsageBitsIf((format & 1) == 0 ? f.pvrtcSRGB : f.pvrtc, 0x1);
    w[118] = 0x2 | UsageBitsIf(f.etc1, 0x1);
    for (int format = 119; format <= 128; ++format)
        w[format] = 0x2 | UsageBitsIf(f.etc2, 0x1);
    for (int format = 129; format <= 140; ++format)
        w[format] = 0x2 | UsageBitsIf(f.astc, 0x1);
    w[141] = w[146] = 0x2;
    w[142] = w[143] = 0x1A;
    w[144] = UsageBitsIf(r.caps.hasNativeDepthTexture, 0x8) | UsageBitsIf(desktop, 0x2);
    w[145] = gl.hasShadowSamplers ? 0xA : 0x2;
}
} // namespace

// The caps fields read by the rules (shaderCaps, gles, rendererString, hasNativeDepthTexture) must
// be filled in before this call, and so must the extension lists. A change to any of them later
// does not reach the words until it is called again.
void FillGLFormatUsage(GraphicsCaps& caps, int level, bool clamped)
{
    const GLFormatUsageRules rules{caps, level, clamped};
    const GLFormatFeatures features = EvaluateGLFormatFeatures(rules);
    uint32_t* words = caps.formatCaps;
    WriteGLColorUsage(rules, features, words);
    WriteGLDepthAndCompressedUsage(rules, features, words);
    for (int format = 0; format < kGraphicsFormatCount; ++format)
    {
        // Words without bit 0x8 stay as the writers left them, so a plain 0x2 remains 0x2.
        if ((words[format] & 0x8) == 0)
            continue;
        // Every word with bit 0x8 gets these four bits whatever the level. Format 7 goes from 0x1B
        // to 0x1E1B, or to 0x1E9B if its descriptor has flag 0x10.
        words[format] |= 0x1E00;
        if ((GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format)).flags & 0x10) != 0)
            words[format] |= 0x80;
    }
}
