/*
 * Creates, fills, copies and deletes GL textures, samplers and renderbuffers, translating graphics
 * formats through GetGLFormat and adapting to the capabilities of the context. The free functions
 * work on the active GL API, which has to be set beforehand; the renderbuffer methods belong to
 * the API object itself. Storage comes before upload, and the format's kGLFormatImmutableStorage
 * flag steers both, so they must be given the same format. ApplySamplerState, SetSwizzle and the
 * sparse functions take no texture name and act on whatever the caller has bound to the target.
 */
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

#ifndef GL_TEXTURE_LOD_BIAS
// The bias is a desktop texture parameter, so ES headers need not define it.
#define GL_TEXTURE_LOD_BIAS 0x8501
#endif

namespace
{
GLApi& TextureApi()
{
    DebugAssert(gActiveGLApi != nullptr);
    return *gActiveGLApi;
}

// Wrap settings index this table: 0 repeats, 1 clamps, 2 mirrors and 3 mirrors once.
const GLenum kGLWrapModes[4] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_MIRROR_CLAMP_TO_EDGE_EXT};
// Filter settings index these tables: 0 is nearest, 1 linear and 2 linear between mips as well.
// Where there are no mips, 2 falls back to plain linear.
const GLenum kGLMagFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
const GLenum kGLMinFiltersNoMips[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
const GLenum kGLMinFiltersMips[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
const GLenum kGLMinFiltersExternal[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
const GLenum kGLSwizzles[6] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};

// Keeps a setting inside its table: with a count of 4, -1 becomes 0 and 7 becomes 3. The count
// must be at least 1.
int ClampIndex(int value, int count)
{
    return value < 0 ? 0 : (value >= count ? count - 1 : value);
}

GLint GLWrapMode(GLenum target, int wrap, const GraphicsCaps& caps)
{
    // GL accepts no repeating wrap mode on external textures, so the asked mode is ignored for
    // them.
    if (target == GL_TEXTURE_EXTERNAL_OES)
        return GL_CLAMP_TO_EDGE;
    // Without support for mirroring once, the repeating mirror is the nearest match.
    if (wrap == 3 && !caps.hasMirrorOnceWrap)
        wrap = 2;
    return static_cast<GLint>(kGLWrapModes[ClampIndex(wrap, 4)]);
}

bool IsMultisampleTarget(GLenum target)
{
    return target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
}

// The six cube faces are consecutive enums starting at positive X, so face must lie in 0 to 5;
// face 2 is positive Y. Other targets ignore it.
GLenum UploadTargetOf(GLenum target, int face)
{
    return target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face) : target;
}

// Specifies level 0 alone and without data; CreateTextureStorage has GL generate the remaining
// levels afterwards. A cube map needs the call once per face.
void AllocateMutableStorage(GLApi& api, GLenum target, int dimension, const GLFormatEntry& entry,
                            GraphicsFormat format, int samples, int width, int height, int depth, bool multisample)
{
    if (IsCompressedGraphicsFormat(format))
    {
        if (dimension == kGLTexDim2D)
            api.glCompressedTexImage2D(target, 0, entry.internalFormat, width, height, 0, 0, nullptr);
        else if (dimension == kGLTexDimCube)
            for (GLenum face = 0; face < 6; ++face)
                api.glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, entry.internalFormat, width,
                                           height, 0, 0, nullptr);
        else
            ErrorString(Format("Compressed 3D and array textures need immutable texture storage (format %d)",
                               static_cast<int>(format))
                            .c_str());
        return;
    }
    // ES 2.0 demands that the internal format equals the unsized pixel format, while later
    // contexts take the sized one.
    const bool level1 = api.GetCaps().gles.contextLevel == kGLContextLevelES20;
    const GLint internal = static_cast<GLint>(level1 ? entry.format : entry.internalFormat);
    if (dimension == kGLTexDim2D)
    {
        if (multisample)
            api.glTexImage2DMultisample(target, samples, static_cast<GLenum>(internal), width, height, GL_TRUE);
        else
            api.glTexImage2D(target, 0, internal, width, height, 0, entry.format, entry.type, nullptr);
    }
    else if (dimension == kGLTexDimCube)
    {
        for (GLenum face = 0; face < 6; ++face)
            api.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, width, height, 0, entry.format,
                             entry.type, nullptr);
    }
    else
        api.glTexImage3D(target, 0, internal, width, height, depth, 0, entry.format, entry.type, nullptr);
}

// Allocates all levels in one call, after which size and format are fixed. For array targets depth
// is the number of layers. Multisample textures have a single level, so the level count is not
// passed on for them.
void AllocateImmutableStorage(GLApi& api, GLenum target, int dimension, const GLFormatEntry& entry, int levels,
                              int samples, int width, int height, int depth, bool multisample)
{
    if (dimension == kGLTexDim3D || dimension == kGLTexDim2DArray || dimension == kGLTexDimCubeArray)
    {
        if (multisample)
            api.glTexStorage3DMultisample(target, samples, entry.internalFormat, width, height, depth, GL_FALSE);
        else
            api.glTexStorage3D(target, levels, entry.internalFormat, width, height, depth);
    }
    else if (multisample)
        api.glTexStorage2DMultisample(target, samples, entry.internalFormat, width, height, GL_TRUE);
    else
        api.glTexStorage2D(target, levels, entry.internalFormat, width, height);
}
} // namespace

// Counts the levels worth sampling, leaving out those smaller than a compression block. With 4x4
// blocks log2 is 2 and skipped is 3, so 10 levels become 8: a 512 texture stops at 4x4 and drops
// 2x2 and 1x1. Uncompressed formats have a block of 1 and keep all 10.
int GetUsableMipLevels(GraphicsFormat format, int mipCount)
{
    if (mipCount < 2)
        return mipCount;
    int block = 1;
    if (IsCompressedGraphicsFormat(format))
    {
        const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
        block = std::max({static_cast<int>(desc.blockWidth), static_cast<int>(desc.blockHeight),
                          static_cast<int>(desc.blockDepth), 1});
    }
    int log2 = 0;
    // Finds the floor of the base-2 logarithm: a block of 4 gives 2, and so does a block of 5.
    while ((block >> (log2 + 1)) != 0)
        ++log2;
    const int skipped = log2 + 1;
    // A chain shorter than the dropped tail still keeps its base level, so 2 mips with 4x4 blocks
    // give 1.
    return mipCount < skipped ? 1 : mipCount - skipped + 1;
}

GLuint GenTexture()
{
    GLuint name = 0;
    TextureApi().glGenTextures(1, &name);
    return name;
}

GLuint CreateTexture(GLenum target, GraphicsFormat format, int mipCount, int samples, int width, int height, int depth)
{
    const GLuint name = GenTexture();
    CreateTextureStorage(name, target, format, mipCount, samples, width, height, depth);
    return name;
}

// Both 0 and -1 stand for no texture. The caller's variable is set to -1 at the end, so a second
// call with it does nothing.
void DeleteTexture(GLuint& name)
{
    if (name == 0 || name == static_cast<GLuint>(-1))
        return;
    GLApi& api = TextureApi();
    // The bindings have to be cleared while the name is still valid, since GL may give the same
    // name to the next texture.
    api.UnbindTextureEverywhere(name);
    // The device's own record of its units must not keep naming it either:
    // GL hands the name out again, and a draw binding the new texture under
    // it would be skipped while the unit holds nothing.
    if (gActiveDeviceStateGLES != nullptr)
        gActiveDeviceStateGLES->ForgetTexture(api, name);
    api.glDeleteTextures(1, &name);
    name = static_cast<GLuint>(-1);
}

// Gives an existing name its storage and first parameters, and returns the number of usable
// levels, which can be lower than mipCount for compressed formats.
int CreateTextureStorage(GLuint name, GLenum target, GraphicsFormat format, int mipCount, int samples, int width,
                         int height, int depth)
{
    GLApi& api = TextureApi();
    const GraphicsCaps& caps = api.GetCaps();
    const GLCapsSection& gl = caps.gles;
    // A target without a known dimension is treated as a 2D texture.
    const int dimension = TargetToDimension(target) >= 0 ? TargetToDimension(target) : kGLTexDim2D;
    const GLFormatEntry& entry = GetGLFormat(format);
    const int usable = GetUsableMipLevels(format, mipCount);
    // With a 4x4 block format and 10 mips, this allocates all 10 levels where the maximum level
    // can be set and only the 8 usable ones elsewhere. Only the immutable path uses the number.
    const int storageLevels = gl.hasTextureMaxLevel ? mipCount : usable;
    GLTextureBindScope bind(api, name, target);
    const bool multisample = IsMultisampleTarget(target) && gl.hasMultisampleTextures;
    if (gl.hasTextureStorage)
    {
        GLint immutable = 0;
        api.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        // Immutable storage cannot be specified a second time, so such a texture is left exactly
        // as it is.
        if (immutable != 0)
            return usable;
    }
    // Multisample textures have no filter state, and GL raises an error when it is set on them.
    if (!multisample)
    {
        // GL's default minification filter expects mips and would leave a texture with one level
        // incomplete, so the filter follows the mip count.
        api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
        api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (gl.hasTextureBaseLevel)
            api.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        if (caps.hasMipMaxLevel)
            api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, usable - 1);
    }
    if ((entry.flags & kGLFormatImmutableStorage) != 0)
        AllocateImmutableStorage(api, target, dimension, entry, storageLevels, samples, width, height, depth,
                                 multisample);
    else
    {
        AllocateMutableStorage(api, target, dimension, entry, format, samples, width, height, depth, multisample);
        // The mutable path has specified level 0 only; this call defines the others. External
        // textures cannot have mips.
        if (target != GL_TEXTURE_EXTERNAL_OES && mipCount > 1)
            api.glGenerateMipmap(target);
    }
    return usable;
}

// Expects the new texture to be bound to the target. The tile size is reported even on failure, so
// a caller can see what would have fitted, while sparseLevels is written only on success.
bool CreateSparseStorage(GLenum target, int mipCount, GraphicsFormat format, int width, int height, int& tileWidth,
                         int& tileHeight, int& sparseLevels)
{
    GLApi& api = TextureApi();
    const GLenum internal = GetGLFormat(format).internalFormat;
    GLint tile[2] = {0, 0};
    // A format may offer several page sizes; a count of 1 asks for the first one only.
    api.glGetInternalformativ(target, internal, GL_VIRTUAL_PAGE_SIZE_X_EXT, 1, &tile[0]);
    api.glGetInternalformativ(target, internal, GL_VIRTUAL_PAGE_SIZE_Y_EXT, 1, &tile[1]);
    tileWidth = tile[0];
    tileHeight = tile[1];
    // A tile size of 0 fits only a size of 0; -1 fits any size.
    auto fits = [](int size, int tileSize) {
        if (tileSize == -1)
            return true;
        // Has to come before the remainder below, which would otherwise divide by zero.
        if (tileSize == 0)
            return size == 0;
        return size % tileSize == 0;
    };
    if (!fits(width, tileWidth) || !fits(height, tileHeight))
    {
        ErrorString(Format("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                           "trying to create texture of size %ix%i",
                           tileWidth, tileHeight, width, height)
                        .c_str());
        return false;
    }
    // The sparse flag must be set before the storage is allocated, as it cannot change once the
    // storage is immutable.
    api.glTexParameteri(target, GL_TEXTURE_SPARSE_EXT, GL_TRUE);
    api.glTexStorage2D(target, mipCount, internal, width, height);
    GLint levels = 0;
    api.glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_EXT, &levels);
    sparseLevels = levels;
    // Levels from sparseLevels on form the mip tail, which GL commits as a whole, so it is made
    // resident at once. With a width of 1024 and 4 sparse levels the call names level 4 with a
    // width of 64; the max keeps narrow levels at 1.
    if (sparseLevels < mipCount && api.glTexPageCommitment != nullptr)
        api.glTexPageCommitment(target, sparseLevels, 0, 0, 0, std::max(width >> sparseLevels, 1),
                                std::max(height >> sparseLevels, 1), 1, GL_TRUE);
    return true;
}

// Makes a region of the bound sparse texture resident or gives its memory back. GL wants the
// offsets on multiples of the tile size that CreateSparseStorage reported. Without the entry point
// the call does nothing.
void CommitTexturePages(GLenum target, int level, int x, int y, int z, int width, int height, int depth, bool commit)
{
    GLApi& api = TextureApi();
    if (api.glTexPageCommitment != nullptr)
        api.glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// A buffer texture has no image of its own: it reads the buffer's memory in the given format, so
// later changes to the buffer show through it.
void SetTextureBuffer(GLuint name, GraphicsFormat format, GLuint buffer)
{
    GLApi& api = TextureApi();
    GLTextureBindScope bind(api, name, GL_TEXTURE_BUFFER);
    if (api.glTexBuffer != nullptr)
        api.glTexBuffer(GL_TEXTURE_BUFFER, GetGLFormat(format).internalFormat, buffer);
}

// Writes one whole level of a face, a layer or a volume. faceOrSlice picks the cube face through
// the upload target and the array layer through the z offset; a 3D texture is written from z 0
// over its full depth.
void UploadImage(GLuint name, GLenum target, int faceOrSlice, GraphicsFormat format, int level, int width, int height,
                 int depth, int imageSize, const void* data)
{
    GLApi& api = TextureApi();
    GLTextureBindScope bind(api, name, target);
    const GLFormatEntry& entry = GetGLFormat(format);
    const int dimension = TargetToDimension(target);
    const bool arrayLike = dimension == kGLTexDim2DArray || dimension == kGLTexDimCubeArray;
    const GLenum upload = UploadTargetOf(target, faceOrSlice);
    const bool compressed = IsCompressedGraphicsFormat(format);
    // Compressed layers always go in as sub-images, because AllocateMutableStorage never makes
    // storage for compressed arrays.
    if (compressed && arrayLike)
        api.glCompressedTexSubImage3D(upload, level, 0, 0, faceOrSlice, width, height, depth, entry.internalFormat,
                                      imageSize, data);
    else if ((entry.flags & kGLFormatImmutableStorage) != 0)
    {
        if (compressed)
            api.glCompressedTexSubImage2D(upload, level, 0, 0, width, height, entry.internalFormat, imageSize, data);
        else if (dimension == kGLTexDim3D || arrayLike)
            api.glTexSubImage3D(upload, level, 0, 0, dimension == kGLTexDim3D ? 0 : faceOrSlice, width, height, depth,
                                entry.format, entry.type, data);
        else
            api.glTexSubImage2D(upload, level, 0, 0, width, height, entry.format, entry.type, data);
    }
    else if (compressed)
        api.glCompressedTexImage2D(upload, level, entry.internalFormat, width, height, 0, imageSize, data);
    else
    {
        // Must give the same internal format as AllocateMutableStorage, or the levels disagree and
        // the texture becomes incomplete.
        const bool level1 = api.GetCaps().gles.contextLevel == kGLContextLevelES20;
        const GLint internal = static_cast<GLint>(level1 ? entry.format : entry.internalFormat);
        if (dimension == kGLTexDim3D)
            api.glTexImage3D(upload, level, internal, width, height, depth, 0, entry.format, entry.type, data);
        else if (arrayLike)
            api.glTexSubImage3D(upload, level, 0, 0, faceOrSlice, width, height, depth, entry.format, entry.type, data);
        else
            api.glTexImage2D(upload, level, internal, width, height, 0, entry.format, entry.type, data);
    }
}

// Overwrites part of a level that already has storage. Only 3D targets use z and depth. For
// compressed formats x and y must sit on block boundaries.
void UploadSubImage(GLuint name, GLenum target, GraphicsFormat format, int level, int x, int y, int z, int width,
                    int height, int depth, int imageSize, const void* data)
{
    GLApi& api = TextureApi();
    GLTextureBindScope bind(api, name, target);
    const GLFormatEntry& entry = GetGLFormat(format);
    if (IsCompressedGraphicsFormat(format))
        api.glCompressedTexSubImage2D(target, level, x, y, width, height, entry.internalFormat, imageSize, data);
    else if (TargetToDimension(target) == kGLTexDim3D)
        api.glTexSubImage3D(target, level, x, y, z, width, height, depth, entry.format, entry.type, data);
    else
        api.glTexSubImage2D(target, level, x, y, width, height, entry.format, entry.type, data);
}

// Copies memory between textures on the GPU, one call per slice and mip, without binding either of
// them. Without copy support it returns silently, so a caller that needs the copy has to check the
// capability itself.
void CopyImage(const GLImageRegion& source, const GLImageRegion& destination, int width, int height, int depth,
               int sliceCount, int mipCount)
{
    GLApi& api = TextureApi();
    if (api.GetCaps().copyTextureSupport == 0 || sliceCount <= 0)
        return;
    // A volume halves its depth with each mip, whereas the layers of an array stay the same in
    // number: a depth of 16 is 4 at mip 2 of a volume and still 16 in an array.
    const bool destination3D = TargetToDimension(destination.target) == kGLTexDim3D;
    for (int slice = 0; slice < sliceCount; ++slice)
        for (int mip = 0; mip < mipCount; ++mip)
            api.glCopyImageSubData(source.name, source.target, source.level + mip, source.x, source.y, source.z + slice,
                                   destination.name, destination.target, destination.level + mip, destination.x,
                                   destination.y, destination.z + slice, std::max(width >> mip, 1),
                                   std::max(height >> mip, 1), destination3D ? std::max(depth >> mip, 1) : depth);
}

void GenerateMips(GLuint name, GLenum target)
{
    // External images have no mip chain, and GL rejects the call for them.
    if (target == GL_TEXTURE_EXTERNAL_OES)
        return;
    GLApi& api = TextureApi();
    GLTextureBindScope bind(api, name, target);
    api.glGenerateMipmap(target);
}

void ApplySamplerState(GLenum target, const GLSamplerDesc& sampler, bool srgbDecode)
{
    // Sampler parameters are an error on multisample targets.
    if (IsMultisampleTarget(target))
        return;
    GLApi& api = TextureApi();
    const GraphicsCaps& caps = api.GetCaps();
    const GLCapsSection& gl = caps.gles;
    api.glTexParameteri(target, GL_TEXTURE_WRAP_S, GLWrapMode(target, sampler.wrapU, caps));
    api.glTexParameteri(target, GL_TEXTURE_WRAP_T, GLWrapMode(target, sampler.wrapV, caps));
    if (caps.has3DTextures)
        api.glTexParameteri(target, GL_TEXTURE_WRAP_R, GLWrapMode(target, sampler.wrapW, caps));
    const int filter = ClampIndex(sampler.filter, 3);
    api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(kGLMagFilters[filter]));
    // External textures ignore hasMips, since a mipmapped filter is not allowed on them.
    const GLenum* minFilters = target == GL_TEXTURE_EXTERNAL_OES ? kGLMinFiltersExternal
                               : sampler.hasMips                 ? kGLMinFiltersMips
                                                                 : kGLMinFiltersNoMips;
    api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilters[filter]));
    // A level of 16 on hardware that allows 8 is set as 8. A level of 0 leaves the texture's
    // present value in place.
    if (sampler.anisoLevel > 0 && caps.hasAnisoFilter)
        api.glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(caps.maxAnisoLevel, sampler.anisoLevel));
    if (gl.isDesktopGL)
        api.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, sampler.mipBias);
    if (gl.hasShadowSamplers)
    {
        // 1 switches depth comparison off and 0 switches it on; other values leave the mode as it
        // is.
        if (sampler.comparison == 1)
            api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        else if (sampler.comparison == 0)
        {
            api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            // With reversed depth nearer surfaces have larger values, so the test for being lit
            // turns round.
            api.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, api.GetCaps().usesReverseZ ? GL_GEQUAL : GL_LEQUAL);
        }
    }
    // Skipping the decode makes the shader read the stored sRGB values without conversion to
    // linear. Both cases are set, because a texture keeps its earlier setting.
    if (gl.hasSRGBDecode)
        api.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, srgbDecode ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
}

// Each argument indexes kGLSwizzles: 0 to 3 pick a stored channel, 4 gives zero and 5 gives one.
// The channels are set one by one because ES lacks the combined swizzle parameter.
void SetSwizzle(GLenum target, int r, int g, int b, int a)
{
    GLApi& api = TextureApi();
    const GLenum names[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    const int channels[4] = {r, g, b, a};
    for (int index = 0; index < 4; ++index)
        api.glTexParameteri(target, names[index], static_cast<GLint>(kGLSwizzles[ClampIndex(channels[index], 6)]));
}

// Makes a texture read back the channels its format promises when the GL storage behind it holds
// them differently. Compressed formats and contexts without swizzle support are left alone.
void ApplyFormatSwizzle(GLuint name, GLenum target, GraphicsFormat format)
{
    GLApi& api = TextureApi();
    if (!api.GetCaps().gles.hasTextureSwizzle || IsCompressedGraphicsFormat(format))
        return;
    // How many channels the storage's format holds; GL samples the others
    // as 0 (colour) and 1 (alpha). Alpha, luminance and depth storage keep
    // GL's own sampling.
    int stored;
    switch (GetGLFormat(format).format)
    {
        case GL_RED:
        case GL_RED_INTEGER: stored = 1; break;
        case GL_RG:
        case GL_RG_INTEGER: stored = 2; break;
        case GL_RGB:
        case GL_RGB_INTEGER: stored = 3; break;
        case GL_RGBA:
        case GL_RGBA_INTEGER: stored = 4; break;
        default: return;
    }
    int channels[4];
    bool same = true;
    for (int channel = 0; channel < 4; ++channel)
    {
        // What GL returns unaided: with one stored channel that is red, zero, zero, one.
        const int natural = channel < stored ? channel : static_cast<int>(channel == 3 ? kFormatSwizzle1 : kFormatSwizzle0);
        // The value goes on to SetSwizzle as a table index, so the format swizzle values and
        // kGLSwizzles must keep the same order.
        channels[channel] = static_cast<int>(GetGraphicsFormatSwizzle(format, channel));
        same = same && channels[channel] == natural;
    }
    // GL already samples such a format correctly, which saves a bind and four parameter calls.
    if (same)
        return;
    GLTextureBindScope bind(api, name, target);
    SetSwizzle(target, channels[0], channels[1], channels[2], channels[3]);
}

// Builds a sampler object, whose settings override those of any texture bound to the same unit.
// The caller owns the name and returns it through DeleteSampler.
GLuint CreateSampler(GLenum target, int filter, int wrapU, int wrapV, int wrapW, int anisoLevel, bool srgbDecode)
{
    GLApi& api = TextureApi();
    const GraphicsCaps& caps = api.GetCaps();
    GLuint sampler = 0;
    api.glGenSamplers(1, &sampler);
    api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLWrapMode(target, wrapU, caps));
    api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLWrapMode(target, wrapV, caps));
    if (caps.has3DTextures)
        api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLWrapMode(target, wrapW, caps));
    api.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(kGLMagFilters[ClampIndex(filter, 3)]));
    GLenum minFilter;
    if (target == GL_TEXTURE_EXTERNAL_OES)
        minFilter = kGLMinFiltersExternal[ClampIndex(filter, 3)];
    else if (filter == 3)
        minFilter = GL_NEAREST_MIPMAP_NEAREST;
    else
        minFilter = kGLMinFiltersNoMips[ClampIndex(filter, 3)];
    api.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    if (anisoLevel > 0 && caps.hasAnisoFilter)
        api.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(caps.maxAnisoLevel, anisoLevel));
    // Decoding is the default of a new sampler object, so only the opposite needs a call.
    if (caps.gles.hasSRGBDecode && !srgbDecode)
        api.glSamplerParameteri(sampler, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    return sampler;
}

// Follows the same convention as DeleteTexture: 0 and -1 are ignored, and the variable ends up as
// -1.
void DeleteSampler(GLuint& sampler)
{
    if (sampler == 0 || sampler == static_cast<GLuint>(-1))
        return;
    TextureApi().glDeleteSamplers(1, &sampler);
    sampler = static_cast<GLuint>(-1);
}

GLuint GLApi::CreateRenderbuffer(int samples, GraphicsFormat format, int width, int height)
{
    ForgetClearedStencil();
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    const GLenum internal = GetGLFormat(format).internalFormat;
    // A sample count of 1 or missing multisample support quietly gives plain storage, so the
    // result may hold fewer samples than asked for.
    if (samples > 1 && m_Caps->hasMultiSample)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    // Leaves no renderbuffer bound; whatever was bound before the call is not restored.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GLApi::DeleteRenderbuffer(GLuint& name)
{
    ForgetClearedStencil();
    if (name == 0 || name == static_cast<GLuint>(-1))
        return;
    // The binding is cleared first, so the context does not go on referring to a deleted name.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &name);
    name = static_cast<GLuint>(-1);
}
