/*
 * Works out what the current GL context can do and writes it into GraphicsCaps and its gles
 * section. InitGLCaps lowers the requested level to what the context's version allows, then runs
 * the Fill functions in an order that matters, because later ones read fields set by earlier ones.
 * A typical rule accepts a feature when the level has it in core, or when an extension offers it
 * and the caps are not clamped. The GLCaps functions at the end hold the rules that can also be
 * asked from outside; some of them read the caps through gActiveGLCaps.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/CommandLine.h"

namespace
{
// The caps being filled; every rule below reads the level and the clamping
// flag from it.
struct GLCapsRules
{
    GLApi& api;
    GraphicsCaps& caps;
    GLCapsSection& gl;
    // The level after ClampedLevel, not the one that was asked for.
    int level;
    // Set by the "force-clamped" argument. Rules that go through Unclamped then see no extensions
    // and are left with what the level itself guarantees.
    bool clamped;

    // Both ends are included.
    bool Levels(int first, int last) const { return IsGLLevelBetween(level, first, last); }
    bool Desktop() const { return IsDesktopGLLevel(level); }
    bool ES() const { return IsGLESLevel(level); }
    bool Unclamped(GLExtension extension) const { return !clamped && HasGLExtension(extension); }
    GLint Query(GLenum pname) const
    {
        // GL leaves the variable untouched when it does not know the enum, so an unsupported limit
        // reads as 0.
        GLint value = 0;
        api.glGetIntegerv(pname, &value);
        return value;
    }
};

bool Contains(const core::string& text, const char* part)
{
    return text.find(part) != core::string::npos;
}

// The version string's tokens: at most four, empty ones skipped, the fourth
// the whole remainder.
int SplitVersionTokens(const char* version, core::string (&tokens)[4])
{
    // "OpenGL ES 3.1 driver build 7" gives "OpenGL", "ES", "3.1" and "driver build 7", with a
    // count of 4.
    int count = 0;
    const char* cursor = version;
    while (count < 4)
    {
        while (*cursor == ' ')
            ++cursor;
        // Checked after the spaces are skipped, so trailing spaces add no empty token.
        if (*cursor == '\0')
            break;
        if (count == 3)
        {
            tokens[count++] = cursor;
            break;
        }
        const char* end = std::strchr(cursor, ' ');
        const size_t length = end != nullptr ? static_cast<size_t>(end - cursor) : std::strlen(cursor);
        tokens[count++].assign(cursor, length);
        // Stops on the space or on the closing zero; the next round handles both.
        cursor += length;
    }
    return count;
}

int ClampedLevel(int requested, int major, int minor)
{
    // The highest level, so a version that no branch covers, including 0.0 after a failed query,
    // leaves the request as it is.
    int limit = 12;
    if (IsGLESLevel(requested))
    {
        if (major == 2)
            limit = kGLContextLevelES20;
        else if (major == 3 && minor == 0)
            limit = kGLContextLevelES30;
    }
    else if (major == 4)
        limit = minor + 7;
    else if (major == 3)
        limit = minor <= 2 ? kGLContextLevelGL32 : kGLContextLevelGL33;
    return std::min(requested, limit);
}

void FillStrings(GLCapsRules& rules)
{
    GraphicsCaps& caps = rules.caps;
    caps.vendorString = GetGLString(rules.api, 0);
    caps.rendererString = GetGLString(rules.api, 1);
    caps.versionString = GetGLString(rules.api, 2);
    // Stays when the version string has no fourth token.
    caps.driverVersionString = "n/a";
    core::string tokens[4];
    const int count = SplitVersionTokens(caps.versionString.c_str(), tokens);
    // Stays 0 for desktop contexts, whose version string does not begin with "OpenGL ES".
    rules.gl.esVersionFromString = 0;
    if (count >= 3 && tokens[0] == "OpenGL" && tokens[1] == "ES")
    {
        // atoi stops at the dot, so "3.1" gives 3. GLCapsTextureStorage relies on this number.
        rules.gl.esVersionFromString = std::atoi(tokens[2].c_str());
        if (count == 4)
            caps.driverVersionString = tokens[3];
    }
    // A desktop string starts with the bare number, so "4.5 build" becomes "OpenGL 4.5 build"; a
    // string that already has the word is kept.
    caps.fixedVersionString = count >= 1 && tokens[0] == "OpenGL" ? caps.versionString : "OpenGL " + caps.versionString;
}

void FillVendorFlags(GLCapsRules& rules)
{
    const core::string& renderer = rules.caps.rendererString;
    GLCapsSection& gl = rules.gl;
    gl.isVideoCore = Contains(renderer, "VideoCore");
    gl.isMali = Contains(renderer, "Mali");
    gl.isAdreno = Contains(renderer, "Adreno");
    gl.isTegra = Contains(renderer, "Tegra");
    gl.isIntel = Contains(renderer, "Intel");
    gl.isNVIDIA = Contains(renderer, "NVIDIA");
    gl.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    core::string lower = renderer;
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    gl.isAMDVega = Contains(lower, "vega");
    gl.isVivante = Contains(rules.caps.vendorString, "Vivante");
    // Matched as substrings, so one entry covers a whole series: "Adreno (TM) 2" also matches
    // "Adreno (TM) 225". The list counts only at the OpenGL ES 2.0 level; the same GPU at a higher
    // level is not marked as legacy.
    static const char* const kLegacyES2[] = {"Mali-200",     "Mali-300",       "Mali-400",   "Mali-450",    "Mali-470",
                                             "PowerVR SGX",  "Adreno (TM) 2",  "Tegra 3",    "Tegra 4",     "Vivante GC1000",
                                             "GC1000 core",  "VideoCore IV",   "Bluestacks"};
    gl.isLegacyES2GPU = false;
    for (const char* name : kLegacyES2)
        if (rules.level == kGLContextLevelES20 && Contains(renderer, name))
            gl.isLegacyES2GPU = true;
    // The device treats every GPU as a tile-based one.
    gl.isPowerVR = true;
}

void FillShaderCapsBits(GLCapsRules& rules)
{
    GraphicsCaps& caps = rules.caps;
    GLCapsSection& gl = rules.gl;
    // A reference to the bits that InitGLCaps seeded from the level table. Most rules below only
    // add to them, so a bit the table has set stays set unless a rule clears it explicitly.
    uint32_t& bits = caps.shaderCaps;
    // Outside levels 10 to 12 the compute bit is added only when all three extensions are present,
    // since compute work here also needs image access and storage buffers.
    if (rules.Levels(10, 12) ||
        (!rules.clamped && HasGLExtension(kGL_ARB_compute_shader) && HasGLExtension(kGL_ARB_shader_image_load_store) &&
         HasGLExtension(kGL_ARB_shader_storage_buffer_object)))
        bits |= 0x4000;
    caps.maxRandomWriteTargets = 0;
    if (bits & 0x4000)
    {
        // These limits are queried only with the compute bit set, as other contexts may not know
        // the enums.
        gl.maxShaderStorageBufferBindings = std::min(rules.Query(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gl.maxAtomicCounterBufferBindings = std::min(rules.Query(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        // Limited by the scarcer resource: 16 storage bindings with 8 image units give 8 targets.
        caps.maxRandomWriteTargets = std::min(gl.maxShaderStorageBufferBindings, rules.Query(GL_MAX_IMAGE_UNITS));
    }
    // The bit always follows the count, so a value taken from the level table is cleared when no
    // target is available.
    if (caps.maxRandomWriteTargets >= 1)
        bits |= 0x8000;
    else
        bits &= ~0x8000u;
    if (rules.level == 4 || rules.Levels(7, 12) ||
        (!rules.clamped && rules.level != 1 &&
         (HasGLExtension(kGL_ARB_texture_cube_map_array) || HasGLExtension(kGL_OES_texture_cube_map_array) ||
          HasGLExtension(kGL_EXT_texture_cube_map_array))))
        bits |= 0x2000;
    // Levels 3 and 4 may take geometry and tessellation shaders from extensions even when clamped;
    // at other levels clamping rules the extensions out.
    const bool extensionShadersAllowed = rules.Levels(3, 4) || !rules.clamped;
    if (rules.Levels(4, 12) ||
        (extensionShadersAllowed && (HasGLExtension(kGL_ARB_geometry_shader4) || HasGLExtension(kGL_OES_geometry_shader) ||
                                     HasGLExtension(kGL_EXT_geometry_shader))))
        bits |= 0x1000;
    if (rules.level == 4 || rules.Levels(7, 12) ||
        (extensionShadersAllowed &&
         (HasGLExtension(kGL_ARB_tessellation_shader) || HasGLExtension(kGL_OES_tessellation_shader) ||
          HasGLExtension(kGL_EXT_tessellation_shader))))
        bits |= 0x30000;
    // Cleared first, so that only the rule below decides about instancing, whatever the level
    // table says.
    bits &= ~0x800u;
    const bool instancingExtension = rules.level == 1 && !rules.clamped &&
                                     (HasGLExtension(kGL_NV_draw_instanced) || HasGLExtension(kGL_EXT_draw_instanced) ||
                                      HasGLExtension(kGL_ARB_draw_instanced) || HasWebGLExtension(kANGLE_instanced_arrays));
    // Reads hasUniformBuffers, so FillLimits has to run earlier. At level 1 that means both a
    // uniform buffer extension and an instanced drawing one.
    if (gl.hasUniformBuffers && (rules.Desktop() || rules.Levels(2, 4) || instancingExtension))
        bits |= 0x800;
    if (rules.Levels(3, 12))
        bits |= 0x100000;
}

void FillRenderTargets(GLCapsRules& rules)
{
    GraphicsCaps& caps = rules.caps;
    caps.shaderCaps &= ~(0x8u | 0x10u);
    // The answer for contexts without multiple render targets, which return before the attachment
    // query.
    caps.maxMRTs = 1;
    if (!GLCapsMultipleRenderTargets(rules.level))
        return;
    const GLint attachments = rules.Query(GL_MAX_COLOR_ATTACHMENTS);
    // The count is held between 1 and 8, while the bits below use the driver's own number: 4
    // attachments set only 0x8, and 8 or more set both.
    caps.maxMRTs = std::clamp(attachments, 1, 8);
    if (attachments > 3)
        caps.shaderCaps |= 0x8;
    if (attachments > 7)
        caps.shaderCaps |= 0x10;
}

void FillMSAA(GLCapsRules& rules)
{
    GraphicsCaps& caps = rules.caps;
    GLCapsSection& gl = rules.gl;
    gl.hasMultisampledRenderToTexture = GLCapsMultisampledRenderToTexture(rules.clamped);
    // From level 2 on multisampling is core. Level 1 relies on multisampled render-to-texture when
    // it is there; the framebuffer extensions are consulted only without it and without clamping.
    if (rules.Levels(2, 12))
        caps.hasMultiSample = true;
    else if (rules.clamped || gl.hasMultisampledRenderToTexture)
        caps.hasMultiSample = gl.hasMultisampledRenderToTexture;
    else if (HasGLExtension(kGL_ARB_framebuffer_object) || HasGLExtension(kGL_APPLE_framebuffer_multisample))
        caps.hasMultiSample = true;
    else
        caps.hasMultiSample = HasGLExtension(kGL_NV_framebuffer_multisample) && HasGLExtension(kGL_NV_framebuffer_blit);
    // One sample means no multisampling, and stays the answer on both early returns.
    gl.maxSamples = 1;
    if (!caps.hasMultiSample && !gl.hasMultisampledRenderToTexture)
        return;
    // The IMG extension has its own enum for the limit.
    const GLint samples =
        rules.Query(HasGLExtension(kGL_IMG_multisampled_render_to_texture) ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
    // A driver may list the extension and still report no samples; both flags are then withdrawn
    // so that they agree with maxSamples.
    if (samples <= 0)
    {
        caps.hasMultiSample = false;
        gl.hasMultisampledRenderToTexture = false;
        return;
    }
    gl.maxSamples = samples;
}

void FillFramebufferBlit(GLCapsRules& rules)
{
    GLCapsSection& gl = rules.gl;
    if (rules.Desktop())
    {
        gl.hasFramebufferBlit = gl.hasSeparateReadDrawFramebuffers = true;
        return;
    }
    // Levels 2 to 4 have the blit in core. A clamped level 1 goes without it, because the
    // extension branches below are skipped.
    if (rules.Levels(2, 4) || rules.clamped)
        gl.hasFramebufferBlit = rules.Levels(2, 4);
    else if (HasGLExtension(kGL_NV_framebuffer_blit) && HasGLExtension(kGL_NV_read_buffer))
    {
        gl.hasFramebufferBlit = gl.hasSeparateReadDrawFramebuffers = true;
        return;
    }
    else
        gl.hasFramebufferBlit = HasGLExtension(kGL_ARB_framebuffer_blit);
    // The APPLE extension has separate read and draw bindings for its resolve although it offers
    // no general blit.
    gl.hasSeparateReadDrawFramebuffers = gl.hasFramebufferBlit || HasGLExtension(kGL_APPLE_framebuffer_multisample);
}

void FillLimits(GLCapsRules& rules)
{
    GraphicsCaps& caps = rules.caps;
    GLCapsSection& gl = rules.gl;
    const int level = rules.level;
    // Limits used by the engine are cut to fixed maxima here and below, so a driver that reports
    // 32 attributes still yields 15.
    gl.maxVertexAttribs = std::min(rules.Query(GL_MAX_VERTEX_ATTRIBS), 15);
    // OpenGL ES 2.0 allows a driver to have no texture units in the vertex stage.
    gl.hasVertexTextureFetch = rules.Query(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    gl.hasUniformBuffers = rules.Desktop() || rules.Levels(2, 4) || (level == 1 && rules.Unclamped(kGL_ARB_uniform_buffer_object));
    gl.maxUniformBlockSize = gl.maxUniformBufferBindings = 0;
    if (gl.hasUniformBuffers)
    {
        gl.maxUniformBlockSize = rules.Query(GL_MAX_UNIFORM_BLOCK_SIZE);
        gl.maxUniformBufferBindings = std::min(rules.Query(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    caps.maxConstantBufferSize = gl.maxUniformBlockSize;
    // Level 1 has no transform feedback. Other contexts have at least one buffer, and more, up to
    // 4, only from level 7 on or with the extension.
    if (level == 1)
        gl.maxTransformFeedbackBuffers = 0;
    else if (rules.Levels(7, 12) || rules.Unclamped(kGL_ARB_transform_feedback3))
        gl.maxTransformFeedbackBuffers = std::min(rules.Query(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    else
        gl.maxTransformFeedbackBuffers = 1;
    // OpenGL ES 2.0 counts vectors of four components, so 128 vectors become 512 components.
    gl.maxVertexUniformComponents =
        level == 1 ? 4 * rules.Query(GL_MAX_VERTEX_UNIFORM_VECTORS) : rules.Query(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    gl.minPooledBufferSize = 64;
    caps.maxTexUnits = std::min(rules.Query(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps.maxTextureSize = rules.Query(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = rules.Query(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = rules.Query(GL_MAX_RENDERBUFFER_SIZE);
    // Bit 0x400 comes from the level table; without it the layer limit is not queried and one
    // slice is reported.
    caps.maxTextureArraySlices = (caps.shaderCaps & 0x400) ? rules.Query(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    const bool anisotropic = rules.Unclamped(kGL_EXT_texture_filter_anisotropic) ||
                             (!rules.clamped && HasWebGLExtension(kWEBKIT_EXT_texture_filter_anisotropic));
    // At least 1 even when the query gives 0, so the value can be used as a filter level without a
    // check.
    caps.maxAnisoLevel = anisotropic ? std::max(rules.Query(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT), 1) : 1;
    // Mesa's software rasteriser filters anisotropically over a footprint
    // that takes in the neighbouring texels even at one texel per pixel, so
    // every filtered copy (a blit, an image effect, a glyph) would blur a
    // fifth to a quarter of each neighbour into it: its textures are
    // filtered isotropically.
    if (Contains(caps.rendererString, "llvmpipe"))
        caps.maxAnisoLevel = 1;
    // Derived last, so that it also follows the override above.
    caps.hasAnisoFilter = caps.maxAnisoLevel > 1;
}

void FillProgramKinds(GLCapsRules& rules)
{
    GLCapsSection& gl = rules.gl;
    gl.shaderProgramKindCount = 0;
    // Appends one kind, the basic one first and the ones for higher levels after it: level 4 gives
    // 4, 3, 2 and level 12 gives 6, 7, 8. No level adds more than three.
    auto add = [&gl](int kind) { gl.shaderProgramKinds[gl.shaderProgramKindCount++] = kind; };
    if (rules.level == 1)
        add(5);
    else if (rules.ES())
    {
        add(4);
        if (rules.level >= 3)
            add(3);
        if (rules.level == 4)
            add(2);
    }
    else
    {
        add(6);
        if (rules.level >= 8)
            add(7);
        if (rules.level >= 10)
            add(8);
    }
}

void FillTextureFeatures(GLCapsRules& rules)
{
    GraphicsCaps& caps = rules.caps;
    GLCapsSection& gl = rules.gl;
    const int level = rules.level;
    // HasGLExtension is asked directly here, so this extension counts even when the caps are
    // clamped, unlike those tested through Unclamped.
    gl.hasRenderToMipLevels = level != 1 || HasGLExtension(kGL_OES_fbo_render_mipmap);
    gl.hasTextureBaseLevel = level != 1;
    gl.hasTextureMaxLevel = level != 1 || rules.Unclamped(kGL_APPLE_texture_max_level);
    caps.hasMipMaxLevel = gl.hasTextureMaxLevel;
    gl.hasSRGBDecode = level == 4 || rules.Unclamped(kGL_EXT_texture_sRGB_decode);
    gl.hasTextureViews = rules.Levels(10, 12) || rules.Unclamped(kGL_ARB_texture_view) ||
                         rules.Unclamped(kGL_OES_texture_view) || rules.Unclamped(kGL_EXT_texture_view);
    gl.hasTextureStorage = GLCapsTextureStorage(caps, level, rules.clamped);
    gl.hasTextureStorageOnES2 = level == 1 && gl.hasTextureStorage;
    gl.hasTextureBuffers = level == 4 || rules.Levels(10, 12) || (level == 3 && rules.Unclamped(kGL_EXT_texture_buffer));
    const core::string& renderer = caps.rendererString;
    // These renderers are refused texture swizzling before the level and the extensions are looked
    // at.
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        gl.hasTextureSwizzle = false;
    else
        gl.hasTextureSwizzle = rules.Levels(2, 4) || rules.Levels(6, 12) || rules.Unclamped(kGL_ARB_texture_swizzle) ||
                               rules.Unclamped(kGL_EXT_texture_swizzle);
    gl.hasRGTextures = rules.Levels(2, 12) || rules.Unclamped(kGL_EXT_texture_rg);
    gl.hasSamplerObjects = rules.Levels(2, 4) || rules.Levels(6, 12) || rules.Unclamped(kGL_ARB_sampler_objects);
    gl.hasInternalFormatQuery = rules.Levels(10, 12) || rules.Unclamped(kGL_ARB_internalformat_query2);
    gl.hasPackedDepthStencil =
        level != 1 || HasGLExtension(kGL_OES_packed_depth_stencil) || HasGLExtension(kGL_EXT_packed_depth_stencil);
    gl.hasDepth24 = level != 1 || HasGLExtension(kGL_OES_depth24);
    gl.hasShaderTextureLod = level != 1 || HasGLExtension(kGL_EXT_shader_texture_lod);
    gl.noImmutableStorageForS3TC = gl.isVivante;
    gl.hasMultisampleTextures = rules.Levels(3, 4) || rules.Levels(10, 12);
    gl.hasSparseTextures = rules.clamped ? 0
                           : HasGLExtension(kGL_ARB_sparse_texture) || HasGLExtension(kGL_EXT_sparse_texture) ? 1
                                                                                                                : 0;
    // Copy support is all or nothing: either all five low bits are set or none.
    caps.copyTextureSupport = level == 4 || rules.Levels(10, 12) || rules.Unclamped(kGL_ARB_copy_image) ||
                                      rules.Unclamped(kGL_OES_copy_image) || rules.Unclamped(kGL_EXT_copy_image)
                                  ? 31
                                  : 0;
    caps.hasMirrorOnceWrap = rules.Levels(11, 12) || rules.Unclamped(kGL_EXT_texture_mirror_clamp_to_edge) ||
                             rules.Unclamped(kGL_ARB_texture_mirror_clamp_to_edge) ||
                             rules.Unclamped(kGL_EXT_texture_mirror_clamp) || rules.Unclamped(kGL_ATI_texture_mirror_once);
    int npot = 2;
    // OpenGL ES 2.0 itself takes sizes that are not powers of two only without mipmaps and with
    // clamped wrapping, hence 1 without the extension. Clamped caps and the isVideoCore renderers
    // get 1 even when the extension is listed.
    if (level == 1)
        npot = rules.clamped || gl.isVideoCore ? 1 : HasGLExtension(kGL_OES_texture_npot) ? 2 : 1;
    caps.npotSupport = caps.npotRTSupport = npot;
    caps.has3DTextures = level != 1 || HasGLExtension(kGL_OES_texture_3D);
    gl.isAboveES2 = level != 1;
    // Level 1 needs both extensions, so that compressed PVRTC textures can be sRGB as well as
    // plain ones.
    gl.hasSRGBTextures = level != 1 || (HasGLExtension(kGL_EXT_sRGB) && HasGLExtension(kGL_EXT_pvrtc_sRGB));
    gl.has3DAndArrayTextures = caps.has3DTextures && (caps.shaderCaps & 0x400) != 0;
    // Comparison samplers are core from OpenGL ES 3.0 on; level 1 needs the extension.
    gl.hasShadowSamplers = level != 1 || HasGLExtension(kGL_EXT_shadow_samplers);
    gl.hasRenderTargetArrayIndexFromVertexShader = HasGLExtension(kGL_NV_viewport_array2) ||
                                                   HasGLExtension(kGL_AMD_vertex_shader_layer) ||
                                                   HasGLExtension(kGL_ARB_shader_viewport_layer_array);
    const bool depthTextures = level != 1 || HasGLExtension(kGL_OES_depth_texture) ||
                               HasGLExtension(kGL_GOOGLE_depth_texture) || HasGLExtension(kGL_WEBGL_depth_texture) ||
                               HasWebGLExtension(kWEBGL_depth_texture) || HasGLExtension(kGL_ARB_depth_texture);
    caps.hasNativeDepthTexture = depthTextures;
    // Needs isLegacyAdrenoES2 from FillFeatureFlags and hasPackedDepthStencil from above; depth
    // textures alone are not enough.
    gl.hasDepthStencilTextures = depthTextures && !gl.isLegacyAdrenoES2 && gl.hasPackedDepthStencil;
    caps.hasStencilInDepthTexture = gl.hasDepthStencilTextures;
    // 0 marks half-float vertex data as unavailable; it goes into the second entry of the table.
    const uint8_t halfFloat = rules.Desktop() || rules.Levels(2, 4) || rules.Unclamped(kGL_OES_vertex_half_float) ? 10 : 0;
    const uint8_t dimensions[13] = {15, halfFloat, 15, 8, 8, 10, 10, 8, 8, 10, 10, 15, 15};
    std::memcpy(caps.vertexFormatDimensions, dimensions, sizeof(dimensions));
}

void FillFeatureFlags(GLCapsRules& rules)
{
    GraphicsCaps& caps = rules.caps;
    GLCapsSection& gl = rules.gl;
    const int level = rules.level;
    gl.adrenoInstancingLimit = gl.isAdreno ? 128 : -1;
    gl.instancingArraySize = gl.isAdreno ? 128 : 2;
    // The slot GLApi::BindForUpload uses when buffers do not upload through their own target. Slot
    // 2 is chosen only where copy buffers exist, which leaves slot 1 for a level 1 context without
    // them.
    gl.bufferUploadTarget = level == 1 && !rules.Unclamped(kGL_ARB_copy_buffer) ? 1 : 2;
    // Reads two flags set by FillVendorFlags, and is itself read by FillTextureFeatures.
    gl.isLegacyAdrenoES2 = level == 1 && gl.isAdreno && gl.isLegacyES2GPU;
    gl.hasKHRDebug = false;
    gl.hasDebugLabel = HasGLExtension(kGL_EXT_debug_label);
    gl.hasDepthNonlinear = rules.Unclamped(kGL_NV_depth_nonlinear);
    gl.hasCoverageSample = rules.Unclamped(kGL_NV_coverage_sample);
    gl.hasDrawIndirect = rules.Levels(3, 4) || rules.Levels(7, 12) || rules.Unclamped(kGL_ARB_draw_indirect);
    gl.hasBaseVertexDraws = rules.Desktop() || rules.Unclamped(kGL_EXT_draw_elements_base_vertex) ||
                            rules.Unclamped(kGL_OES_draw_elements_base_vertex) ||
                            rules.Unclamped(kGL_ARB_draw_elements_base_vertex);
    gl.isES = rules.ES();
    gl.hasDirectStateAccess = level == 12 || rules.Unclamped(kGL_EXT_direct_state_access) ||
                              rules.Unclamped(kGL_ARB_direct_state_access);
    gl.hasSeamlessCubemaps = rules.Desktop() || HasCommandLineArgument("force-desktop-glcontext");
    gl.hasFramebufferInvalidate = GLCapsHasFramebufferInvalidate(level, rules.clamped);
    gl.hasScaledBlit = rules.Unclamped(kGL_EXT_framebuffer_multisample_blit_scaled);
    gl.hasMultipleRenderTargets = GLCapsMultipleRenderTargets(level);
    // The query belongs to OpenGL ES; desktop GL took it over at 4.1, which is level 8, or through
    // the extension. isIntel renderers are left out on desktop only.
    gl.hasShaderPrecisionQuery =
        rules.ES() || (!gl.isIntel && (rules.Levels(8, 12) || rules.Unclamped(kGL_ARB_ES2_compatibility)));
    gl.hasClearDepthf = rules.Levels(1, 4) || rules.Levels(8, 12) || rules.Unclamped(kGL_ARB_ES2_compatibility);
    gl.hasMapBuffer = rules.Desktop() || rules.Unclamped(kGL_OES_mapbuffer) || rules.Unclamped(kGL_ARB_vertex_buffer_object);
    gl.hasMapBufferRange = rules.Levels(2, 12) || rules.Unclamped(kGL_EXT_map_buffer_range) ||
                           rules.Unclamped(kGL_ARB_map_buffer_range);
    gl.hasCopyBuffer = rules.Levels(2, 12) || rules.Unclamped(kGL_ARB_copy_buffer);
    gl.usesVertexArrayObjects = rules.Levels(3, 12);
    gl.hasES3Compatibility = rules.Desktop() && HasGLExtension(kGL_ARB_ES3_compatibility);
    gl.hasES31Compatibility = rules.Desktop() && HasGLExtension(kGL_ARB_ES3_1_compatibility);
    gl.hasFenceSync = rules.Levels(2, 12);
    gl.hasMultiview = rules.Levels(2, 4) && rules.Unclamped(kGL_OVR_multiview);
    // Makes BindForUpload use each buffer's own target and ignore bufferUploadTarget.
    gl.usesBufferOwnTargetForUploads = gl.isMali;
    gl.hasProgramPointSize = gl.hasPolygonMode = rules.Desktop();
    // The helper looks at the renderer flags through gActiveGLCaps, so both that pointer and
    // FillVendorFlags have to come first.
    gl.hasDisjointTimerQuery = GLCapsTimerQuery(rules.clamped);
    gl.hasClipDistance = rules.Desktop() || rules.Unclamped(kGL_EXT_clip_cull_distance);
    gl.hasDepthClamp = rules.Desktop() || rules.Unclamped(kGL_ARB_depth_clamp);
    // Clip depth 0..w written to the depth buffer as it stands (instead of
    // 0.5 + 0.5 x it, which leaves half the buffer's values unused).
    gl.hasClipControl = rules.api.glClipControl != nullptr &&
                        (rules.Levels(kGLContextLevelGL45, kGLContextLevelGL45) || rules.Unclamped(kGL_ARB_clip_control) ||
                         rules.Unclamped(kGL_EXT_clip_control));
    // With it, depth runs reversed (1 at the near plane): the floats the
    // rasterizer interpolates are then finest where the depth buffer's steps
    // are needed most, far away, instead of crowding against 1.
    caps.usesReverseZ = gl.hasClipControl;
    gl.hasLevel3Features = rules.Levels(3, 12);
    gl.isDesktopGL = rules.Desktop();
    gl.hasMultiviewMultisample = rules.Levels(2, 4) && rules.Unclamped(kGL_OVR_multiview_multisampled_render_to_texture);
    if (rules.Levels(4, 12) || gl.hasMultiviewMultisample)
        gl.hasMultiviewRendering = true;
    caps.hasIndependentBlend = rules.Levels(7, 12) || (rules.Desktop() && HasGLExtension(kGL_ARB_draw_buffers_blend));
    caps.hasBlendMinMax = level != 1 || HasGLExtension(kGL_EXT_blend_minmax);
    caps.hasBlendAdvanced = level == 4 || rules.Unclamped(kGL_KHR_blend_equation_advanced) ||
                            rules.Unclamped(kGL_NV_blend_equation_advanced);
    caps.hasBlendAdvancedCoherent = !rules.clamped && (HasGLExtension(kGL_KHR_blend_equation_advanced_coherent) ||
                                                       HasGLExtension(kGL_NV_blend_equation_advanced_coherent));
    caps.has32BitIndexBuffer = rules.Levels(2, 12) || rules.Unclamped(kGL_OES_element_index_uint);
    gl.hasTimerQuery = rules.Levels(6, 12) || rules.Unclamped(kGL_ARB_timer_query) ||
                       rules.Unclamped(kGL_NV_timer_query) || GLCapsTimerQuery(false);
    gl.hasES2Level = level == 1;
    gl.programBinaryCache = false;
    gl.hasProgramInterfaceQuery = rules.Levels(3, 4) || rules.Levels(10, 12);
    // OpenGL ES has no GL_STEREO query, so only desktop contexts are asked.
    caps.hasStereoRendering = rules.Desktop() && rules.Query(GL_STEREO) == 1;
    // High precision in fragment shaders is optional in OpenGL ES 2.0. A driver without it reports
    // zero for the range and the precision, and the zero start values give the same answer if the
    // query fails. Without the entry point, level 1 is taken to lack it.
    if (level == 1 && rules.api.glGetShaderPrecisionFormat != nullptr)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        rules.api.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        caps.hasFragmentHighPrecision = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
        caps.hasFragmentHighPrecision = level != 1;
}

void LogDriver(GLCapsRules& rules, const GLExtensionNameList& names)
{
    PrintConsole("Renderer: %s\n", rules.caps.rendererString.c_str());
    PrintConsole("Vendor:   %s\n", rules.caps.vendorString.c_str());
    PrintConsole("Version:  %s\n", rules.caps.versionString.c_str());
    PrintConsole("GLES:     %d\n", rules.gl.esVersionFromString);
    // An empty list is logged as a failed query, and there is nothing to join.
    if (names.empty())
    {
        PrintConsole("glGetString(GL_EXTENSIONS) - failure\n");
        return;
    }
    const core::string joined = JoinGLExtensionNames(names);
    PrintMultilineToConsole(joined.c_str());
}

void FillDefaultFormats(GLCapsRules& rules)
{
    GraphicsCaps& caps = rules.caps;
    GLCapsSection& gl = rules.gl;
    // The numbers here are GraphicsFormat values; the colour space chooses the first default.
    const int colorFormat = GetActiveColorSpace() == kLinearColorSpace ? 4 : 8;
    caps.defaultFormats[0] = colorFormat;
    caps.defaultFormats[1] = 8;
    if (rules.ES())
    {
        // A 5-6-5 default framebuffer replaces both colour defaults, whatever the colour space.
        const GLApi::DefaultFramebufferBits bits = rules.api.QueryDefaultFramebufferBits();
        if (bits.red == 5 && bits.green == 6 && bits.blue == 5)
            caps.defaultFormats[0] = caps.defaultFormats[1] = 71;
    }
    // Falls back to the first default, so it has to come after the 5-6-5 change. The support test
    // needs the table that FillGLFormatUsage fills.
    caps.defaultFormats[2] = caps.IsFormatSupported(static_cast<GraphicsFormat>(48), kUsageRender) ? 48 : caps.defaultFormats[0];
    // The first format that can be sampled wins; the last value is taken without a test.
    if (caps.IsFormatSupported(static_cast<GraphicsFormat>(21), kUsageSample))
        gl.singleChannelTextureFormat = 9;
    else if (caps.IsFormatSupported(static_cast<GraphicsFormat>(45), kUsageSample))
        gl.singleChannelTextureFormat = 15;
    else
        gl.singleChannelTextureFormat = 63;
    // The first match wins, so multiview is preferred to choosing the array layer in the vertex
    // shader when a context has both.
    if (rules.Desktop())
        caps.singlePassStereoSupport = 1;
    else if (gl.hasMultiview)
        caps.singlePassStereoSupport = 3;
    else if (gl.hasRenderTargetArrayIndexFromVertexShader)
        caps.singlePassStereoSupport = 2;
    else
        caps.singlePassStereoSupport = 0;
}
} // namespace

bool GLCapsHasFramebufferInvalidate(int level, bool clamped)
{
    // Levels 2 to 4 have it in core. Desktop levels answer false even when they list one of the
    // extensions, since those are looked at for level 1 only.
    if (IsGLLevelBetween(level, 2, 4))
        return true;
    return level == 1 && !clamped &&
           (HasGLExtension(kGL_ARB_invalidate_subdata) || HasGLExtension(kGL_EXT_discard_framebuffer));
}

bool GLCapsMultisampledRenderToTexture(bool clamped)
{
    return !clamped && (HasGLExtension(kGL_EXT_multisampled_render_to_texture) ||
                        HasGLExtension(kGL_IMG_multisampled_render_to_texture));
}

bool GLCapsTextureStorage(const GraphicsCaps& caps, int level, bool clamped)
{
    // Core levels are accepted before the clamping test, so clamping only removes the support that
    // comes from extensions.
    if (IsGLLevelBetween(level, 9, 12) || IsGLLevelBetween(level, 2, 4))
        return true;
    if (clamped)
        return false;
    if (HasGLExtension(kGL_ARB_texture_storage))
        return true;
    if (!HasGLExtension(kGL_EXT_texture_storage))
        return false;
    // Without a maximum level control, a level 1 context is trusted with texture storage only if
    // its version string names something newer than 2, for example "OpenGL ES 3.1" run at level 1.
    // FillStrings must have filled that number.
    if (level == 1 && !HasGLExtension(kGL_APPLE_texture_max_level))
        return caps.gles.esVersionFromString > 2;
    return true;
}

bool GLCapsMultipleRenderTargets(int level)
{
    if (IsGLLevelBetween(level, 2, 12))
        return true;
    if (level != 1)
        return false;
    // The two NV extensions count only together: one adds the draw buffer selection, the other the
    // extra attachment points.
    return HasWebGLExtension(kWEBGL_draw_buffers) ||
           (HasGLExtension(kGL_NV_draw_buffers) && HasGLExtension(kGL_NV_fbo_color_attachments));
}

bool GLCapsTimerQuery(bool clamped)
{
    // Without active caps the renderer cannot be judged, so the answer is no.
    if (clamped || gActiveGLCaps == nullptr)
        return false;
    // These renderers are refused even when they list the extension.
    if (gActiveGLCaps->isAdreno || gActiveGLCaps->isTegra || gActiveGLCaps->isNVIDIA)
        return false;
    return HasGLExtension(kGL_EXT_disjoint_timer_query);
}

// Fills the caps for the current context and lowers level in place, so the caller sees the level
// really used. The names are only logged; the rules ask HasGLExtension, whose data has to be ready
// before this call.
void InitGLCaps(GLApi& api, GraphicsCaps& caps, int& level, const GLExtensionNameList& names)
{
    // Set before any rule runs, because GLCapsTimerQuery reads it. The pointer refers to the
    // caller's record, which must outlive its use.
    gActiveGLCaps = &caps.gles;
    GLCapsSection& gl = caps.gles;
    const int requested = level;
    // OpenGL ES 2.0 does not know the version enums, so the numbers are written directly.
    if (requested == kGLContextLevelES20)
    {
        gl.glMajorVersion = 2;
        gl.glMinorVersion = 0;
    }
    else
    {
        gl.glMajorVersion = gl.glMinorVersion = 0;
        api.glGetIntegerv(GL_MAJOR_VERSION, &gl.glMajorVersion);
        api.glGetIntegerv(GL_MINOR_VERSION, &gl.glMinorVersion);
    }
    level = ClampedLevel(requested, gl.glMajorVersion, gl.glMinorVersion);
    gl.contextLevel = level;
    // Looked up with the lowered level, so bits of a level the context cannot reach are not taken
    // over.
    caps.shaderCaps = GetGLLevelInfo(level).shaderCaps;

    GLCapsRules rules{api, caps, gl, level, HasCommandLineArgument("force-clamped")};
    gl.forceClamped = rules.clamped;
    FillStrings(rules);
    FillVendorFlags(rules);

    GLPlatformServices& platform = GetGLPlatformServices();
    if (platform.defaultVideoMemoryMB != nullptr)
        caps.videoMemoryMB = static_cast<float>(platform.defaultVideoMemoryMB());
    // A platform without the callback counts as generation 0, which is not recent.
    gl.isRecentDeviceGeneration = (platform.deviceGeneration != nullptr ? platform.deviceGeneration() : 0) > 17;
    // Runs after the vendor flags and before the limits, shader bits and texture features.
    // FillShaderCapsBits needs hasUniformBuffers from FillLimits, and FillTextureFeatures needs
    // isLegacyAdrenoES2 from here.
    FillFeatureFlags(rules);
    FillLimits(rules);
    FillShaderCapsBits(rules);
    FillRenderTargets(rules);
    FillMSAA(rules);
    FillFramebufferBlit(rules);
    // Depends on the result of FillFramebufferBlit just above; the separate draw target is used
    // only on isVivante GPUs.
    gl.drawFramebufferTarget = gl.hasSeparateReadDrawFramebuffers && gl.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    FillProgramKinds(rules);
    FillTextureFeatures(rules);
    LogDriver(rules, names);
    // Has to come before FillDefaultFormats, which asks which formats are supported.
    FillGLFormatUsage(caps, level, rules.clamped);
    FillDefaultFormats(rules);
}
