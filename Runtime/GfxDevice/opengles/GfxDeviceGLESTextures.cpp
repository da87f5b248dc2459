/*
 * Runs the GLES device's texture work on records looked up by texture ID, each holding a GL name,
 * target, shape and format. Whole-texture uploads first get a writable record from
 * PrepareTextureUpload, then meet in UploadTextureLevels, which decides whether storage must be
 * made again and walks the data slice by slice and level by level. Shader writes are tracked by
 * comparing counters, which only mark barriers as pending. Sparse textures keep extra tile data in
 * a static map that must be filled by creation before a tile can be uploaded. Copies check both
 * records before any GL call, and labels go to whichever GL object backs the resource.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StringFormat.h"

// The device's texture operations: binding for draws, sampler settings,
// uploads by dimension, mips, copies, sparse textures, plug-in updates and
// object names.

namespace
{
// These kinds travel with the GL name to SetObjectLabel, because GL numbers buffers, textures and
// renderbuffers separately and the name 5 may exist in each.
constexpr int kLabelKindBuffer = 0;
constexpr int kLabelKindTexture = 7;
constexpr int kLabelKindRenderbuffer = 8;

// What a tile upload needs to know about a sparse texture, kept from its creation.
struct SparseTextureEntry
{
    TextureID texture;
    int width = 0;
    int height = 0;
    // Tile size in texels. CreateSparseStorage writes the real size here, and tile indexes are
    // multiplied by it to get texel positions.
    int tileWidth = 1;
    int tileHeight = 1;
    GraphicsFormat format = kFormatNone;
    int mipCount = 1;
    // Levels below this number have their pages committed tile by tile; from this level on, a tile
    // upload commits nothing.
    int sparseMips = 0;
};
using SparseTextureMap = std::map<uint32_t, SparseTextureEntry>;
// Keyed by the texture ID's number. An entry exists only after its storage was created
// successfully, so a missing entry makes a tile upload do nothing.
RuntimeStatic<SparseTextureMap> s_SparseTextures(kMemGfxDevice, alignof(SparseTextureMap), "GfxDevice", "SparseTextureInfo");

// A level's size: the size shifted right by the level, at least 1.
int LevelSize(int size, int level)
{
    // For a 300 by 20 texture, level 5 is 9 by 1: 20 >> 5 gives 0, which is raised to 1.
    return std::max(size >> level, 1);
}

// Bytes of one image at one level. The size is computed in 64 bits and held at INT32_MAX, so the
// result never wraps to a negative number.
int LevelDataSize(int width, int height, int depth, GraphicsFormat format)
{
    const uint64_t size = ComputeGraphicsFormatDataSize(width, height, depth, format);
    return size > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(size);
}
} // namespace

// Marks a barrier as pending when the texture was written after the last barrier of this kind; it
// does not issue one. With a last write of 7 and a last barrier of 5 the bit is set, with 5 and 5
// it is not.
void GfxDeviceGLES::AddBarrierIfWritten(const TextureRecordGLES& record, int barrierKind)
{
    if (record.lastWrite > m_State.lastBarrier[barrierKind])
        m_State.pendingBarriers |= kGLBarrierKindBits[barrierKind];
}

void GfxDeviceGLES::SetTextures(int, int count, const GfxTextureParam* textures)
{
    // A null array binds nothing, whatever the count says.
    for (int i = 0; i < count && textures != nullptr; ++i)
    {
        const TextureRecordGLES* record = GetTextureRecord(textures[i].textureID);
        // An ID without a record binds name 0 to the slot, so the draw does not go on sampling the
        // texture bound there before.
        m_State.BindTextureAndSampler(m_Api, record != nullptr ? record->glName : 0, record != nullptr ? record->target : GL_TEXTURE_2D,
                                      textures[i].textureSlot, -1);
        if (record != nullptr)
            AddBarrierIfWritten(*record, kGLBarrierTextureFetch);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, const TextureSamplerState& state)
{
    // Relies on the order of the dimension values: whatever lies outside the span from 2D to cube
    // array is ignored.
    if (state.dimension < kTexDim2D || state.dimension > kTexDimCubeArray)
        return;
    TextureRecordGLES* record = GetTextureRecord(texture);
    if (record == nullptr)
        return;
    // Sampler settings may arrive before the first upload. GL ties a name to a target when it is
    // first bound, so the target is taken from the dimension before the bind below.
    if (record->glName == 0)
    {
        record->target = GetGLTextureTarget(state.dimension);
        record->glName = GenTexture();
    }
    GLSamplerDesc sampler;
    sampler.filter = state.filterMode;
    sampler.wrapU = state.wrapU;
    sampler.wrapV = state.wrapV;
    sampler.wrapW = state.wrapW;
    sampler.anisoLevel = state.anisoLevel;
    sampler.mipBias = state.mipBias;
    sampler.hasMips = state.hasMipMaps != 0;
    sampler.comparison = state.shadowSamplingMode;
    // ApplySamplerState is given a target and not a name, so the texture has to stay bound until
    // it returns.
    GLTextureBindScope bind(m_Api, record->glName, record->target);
    ApplySamplerState(record->target, sampler, state.colorSpace == 1);
}

// Gives the upload a record with a GL name the engine may write to, or null when there is no
// record. The fresh flag is true only if the name was made here. A name made earlier by
// SetTextureParams is not fresh, so its storage depends on the shape comparison in
// UploadTextureLevels.
TextureRecordGLES* GfxDeviceGLES::PrepareTextureUpload(TextureID texture, GLenum target, bool* fresh)
{
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    if (record == nullptr)
        return nullptr;
    // A texture registered from outside (or another id's, under an alias) is
    // not the engine's to write: the upload gives the id a texture of its
    // own, and the outside one stays as its owner left it.
    if (record->glName != 0 && record->outsideName)
    {
        // The cached bindings and the image view are dropped while the record still holds the old
        // name. Clearing the name then makes the code below generate a new one.
        m_State.ForgetTexture(m_Api, record->glName);
        DeleteImageView(*record);
        record->glName = 0;
        record->outsideName = false;
    }
    *fresh = record->glName == 0;
    if (*fresh)
    {
        record->target = target;
        record->glName = GenTexture();
    }
    else
        FinishBeforeFirstUpload(record->glName);
    // A shader may have written the texture since the last barrier, and the upload has to be
    // ordered after that write.
    AddBarrierIfWritten(*record, kGLBarrierTextureUpdate);
    return record;
}

// Waits for the GPU once, before the first upload into an existing texture, on devices whose caps
// ask for it. Fresh textures skip this call and so do not use up the single wait.
void GfxDeviceGLES::FinishBeforeFirstUpload(GLuint name)
{
    if (name == 0 || !m_Api.GetCaps().gles.finishBeforeFirstUpload || m_FinishedBeforeUpload)
        return;
    m_Api.glFinish();
    m_FinishedBeforeUpload = true;
}

// Converts each level of each slice to RGBA8 on the CPU, then hands the result back to
// UploadTextureLevels. The new format is not a compressed one, so that call takes the ordinary
// path and does not return here.
void GfxDeviceGLES::UploadDecompressedTextureLevels(TextureRecordGLES& record, bool fresh, const TextureLevelsUpload& upload)
{
    // The flag lives on the record, so a texture updated many times warns once.
    if (!record.decompressionWarned)
    {
        WarnFormatDecompressed(upload.format);
        record.decompressionWarned = true;
    }
    // An sRGB source stays sRGB, so the sampler still converts its colours to linear as it would
    // have for the compressed format.
    const GraphicsFormat decoded = IsSRGBGraphicsFormat(upload.format) ? kFormatRGBA8_SRGB : kFormatRGBA8_UNorm;
    const int mipCount = std::max(upload.mipCount, 1);
    // A stride given by the caller is used as it stands; with 0 the loop adds up the compressed
    // size of the mip chain. The decoded stride is always summed, at 4 bytes per pixel: 8 by 8
    // with two levels gives 256 + 64 = 320 bytes per slice.
    uint64_t sourceStride = upload.sliceStride;
    uint64_t decodedStride = 0;
    for (int level = 0; level < mipCount; ++level)
    {
        const int width = LevelSize(upload.width, level);
        const int height = LevelSize(upload.height, level);
        if (upload.sliceStride == 0)
            sourceStride += static_cast<uint64_t>(LevelDataSize(width, height, 1, upload.format));
        decodedStride += static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    }
    // One buffer holds all slices, each a full decoded mip chain. Six faces of 320 bytes take 1920
    // bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(decodedStride) * static_cast<size_t>(upload.slices));
    bool decodedAll = true;
    for (int slice = 0; slice < upload.slices && decodedAll; ++slice)
    {
        uint64_t offset = sourceStride * static_cast<uint64_t>(slice);
        uint8_t* destination = pixels.data() + static_cast<size_t>(decodedStride) * static_cast<size_t>(slice);
        for (int level = 0; level < mipCount && decodedAll; ++level)
        {
            const int width = LevelSize(upload.width, level);
            const int height = LevelSize(upload.height, level);
            const uint64_t imageSize = static_cast<uint64_t>(LevelDataSize(width, height, 1, upload.format));
            // The bounds test stands before the conversion so that the decoder is not started on
            // data that ends too early. One failure ends both loops.
            decodedAll = offset + imageSize <= upload.dataSize &&
                         ConvertGraphicsFormatImages(upload.format, upload.data + offset, decoded, destination, width, height, 1);
            offset += imageSize;
            destination += static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        }
    }
    TextureLevelsUpload decodedUpload = upload;
    decodedUpload.format = decoded;
    decodedUpload.mipCount = mipCount;
    // If any image failed, null data is passed on: the storage is still set up, but no partly
    // decoded pixels are uploaded.
    decodedUpload.data = decodedAll ? pixels.data() : nullptr;
    decodedUpload.dataSize = decodedAll ? pixels.size() : 0;
    decodedUpload.sliceStride = decodedStride;
    UploadTextureLevels(record, fresh, decodedUpload);
}

// Brings the record and its GL storage to the requested shape, then uploads the levels that the
// data covers. Storage is made only for a fresh name or a changed shape; otherwise the new pixels
// go into the existing storage.
void GfxDeviceGLES::UploadTextureLevels(TextureRecordGLES& record, bool fresh, const TextureLevelsUpload& upload)
{
    // Compressed data the GPU cannot sample is decoded first. This needs actual data and flat
    // images, so 3D textures stay on the path below.
    if (upload.data != nullptr && upload.depth == 1 && record.target != GL_TEXTURE_3D && IsCompressedGraphicsFormat(upload.format) &&
        !m_Api.GetCaps().IsFormatSupported(upload.format, kUsageSample))
    {
        UploadDecompressedTextureLevels(record, fresh, upload);
        return;
    }
    // GL counts layers differently by target. A cube map's six faces are implied, so its depth is
    // 1, while an array of 5 elements gives 5, two cubes in a cube array give 12 and a 3D texture
    // gives its own depth.
    const int storageDepth = upload.depth * (record.target == GL_TEXTURE_CUBE_MAP ? 1 : upload.slices);
    const int mipCount = std::max(upload.mipCount, 1);
    // Must be worked out before the record is overwritten below, or every upload would look
    // unchanged.
    const bool reshaped = record.width != static_cast<uint32_t>(upload.width) || record.height != static_cast<uint32_t>(upload.height) ||
                          record.depth != static_cast<uint32_t>(storageDepth) || record.format != static_cast<uint32_t>(upload.format) ||
                          record.mipCount != static_cast<uint32_t>(mipCount);
    if (!fresh && reshaped && m_Api.GetCaps().gles.hasTextureStorage)
    {
        // Immutable storage of another shape cannot take the new levels.
        GLint immutable = 0;
        {
            // The query reads the bound texture. The inner scope ends the binding before the name
            // may be deleted.
            GLTextureBindScope bind(m_Api, record.glName, record.target);
            m_Api.glGetTexParameteriv(record.target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        }
        if (immutable != 0)
        {
            // The state cache has to drop the name before deletion, since GL may hand out the same
            // number again and the cache would take the new texture for the old one.
            m_State.ForgetTexture(m_Api, record.glName);
            ::DeleteTexture(record.glName);
            record.glName = GenTexture();
            record.outsideName = false;
        }
    }
    record.width = static_cast<uint32_t>(upload.width);
    record.height = static_cast<uint32_t>(upload.height);
    record.depth = static_cast<uint32_t>(storageDepth);
    record.format = upload.format;
    // Stores the requested level count and not the usable one, so the next upload's comparison
    // sets like against like.
    record.mipCount = static_cast<uint32_t>(mipCount);
    // This count serves when existing storage is reused. When storage is created, the count that
    // call returns replaces it.
    int levels = GetUsableMipLevels(upload.format, mipCount);
    if (fresh || reshaped)
    {
        levels = CreateTextureStorage(record.glName, record.target, upload.format, mipCount, 1, upload.width, upload.height, storageDepth);
        ApplyFormatSwizzle(record.glName, record.target, upload.format);
    }
    // Null data asks for storage alone and leaves the contents unset.
    if (upload.data == nullptr)
        return;
    const bool is3D = record.target == GL_TEXTURE_3D;
    uint64_t sliceStride = upload.sliceStride;
    // A stride of 0 means tightly packed chains. With a single slice the value has no effect,
    // since slice 0 starts at offset 0.
    if (sliceStride == 0)
        for (int level = 0; level < levels; ++level)
            sliceStride += static_cast<uint64_t>(LevelDataSize(LevelSize(upload.width, level), LevelSize(upload.height, level),
                                                               is3D ? LevelSize(upload.depth, level) : 1, upload.format));
    // Each face or element holds its whole mip chain, one after the other.
    for (int slice = 0; slice < upload.slices; ++slice)
    {
        uint64_t offset = sliceStride * static_cast<uint64_t>(slice);
        for (int level = 0; level < levels; ++level)
        {
            const int width = LevelSize(upload.width, level);
            const int height = LevelSize(upload.height, level);
            // Only a 3D texture gets shallower with each level; the faces and elements of other
            // targets are uploaded one at a time.
            const int depth = is3D ? LevelSize(upload.depth, level) : 1;
            const int imageSize = LevelDataSize(width, height, depth, upload.format);
            // Short data ends the upload but keeps the levels already sent. A 4 by 4 RGBA8 chain
            // of three levels needs 64 + 16 + 4 bytes; given 80, levels 0 and 1 are uploaded and
            // level 2 is left out.
            if (offset + static_cast<uint64_t>(imageSize) > upload.dataSize)
                return;
            UploadImage(record.glName, record.target, slice, upload.format, level, width, height, depth, imageSize, upload.data + offset);
            offset += static_cast<uint64_t>(imageSize);
        }
    }
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, uint32_t dataSize, int width, int height,
                                    GraphicsFormat format, int mipCount, uint32_t, int)
{
    // Checked before the record is prepared, so a bad size neither creates a record nor generates
    // a name.
    CheckOrReturn(width > 0 && height > 0, "UploadTexture2D: the texture size must be positive");
    bool fresh = false;
    if (TextureRecordGLES* record = PrepareTextureUpload(texture, GL_TEXTURE_2D, &fresh))
        UploadTextureLevels(*record, fresh, TextureLevelsUpload{data, dataSize, 0, width, height, 1, 1, format, mipCount});
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t dataSize, int mipLevel, int x, int y, int width,
                                           int height, GraphicsFormat format, uint32_t)
{
    CheckOrReturn(width > 0 && height > 0 && x >= 0 && y >= 0 && mipLevel >= 0, "UploadTextureSubData2D: the rectangle must lie inside the texture");
    bool fresh = false;
    TextureRecordGLES* record = PrepareTextureUpload(texture, GL_TEXTURE_2D, &fresh);
    if (record == nullptr || data == nullptr)
        return;
    // The size follows from the rectangle and the caller's format, and for block formats it covers
    // whole blocks.
    const int imageSize = LevelDataSize(width, height, 1, format);
    CheckOrReturn(static_cast<uint32_t>(imageSize) <= dataSize, "UploadTextureSubData2D: the data is smaller than the rectangle");
    UploadSubImage(record->glName, record->target, format, mipLevel, x, y, 0, width, height, 1, imageSize, data);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceDataSize, int size,
                                      GraphicsFormat format, int mipCount, uint32_t)
{
    CheckOrReturn(size > 0, "UploadTextureCube: the face size must be positive");
    bool fresh = false;
    // The face size is passed as the stride, so face 2 starts at twice that many bytes, even if
    // its mip chain is shorter.
    if (TextureRecordGLES* record = PrepareTextureUpload(texture, GL_TEXTURE_CUBE_MAP, &fresh))
        UploadTextureLevels(*record, fresh, TextureLevelsUpload{data, dataSize, faceDataSize, size, size, 1, 6, format, mipCount});
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, uint32_t dataSize, int width, int height, int depth,
                                    GraphicsFormat format, int mipCount, uint32_t)
{
    CheckOrReturn(width > 0 && height > 0 && depth > 0, "UploadTexture3D: the texture size must be positive");
    bool fresh = false;
    if (TextureRecordGLES* record = PrepareTextureUpload(texture, GL_TEXTURE_3D, &fresh))
        UploadTextureLevels(*record, fresh, TextureLevelsUpload{data, dataSize, 0, width, height, depth, 1, format, mipCount});
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, uint64_t elementSize, int width, int height, int elementCount,
                                         GraphicsFormat format, int mipCount, uint32_t)
{
    CheckOrReturn(width > 0 && height > 0 && elementCount > 0, "UploadTexture2DArray: the texture size must be positive");
    bool fresh = false;
    // The caller gives the size of one element. The total is multiplied in 64 bits, so large
    // arrays do not overflow, and it is the limit for the bounds check on each level.
    if (TextureRecordGLES* record = PrepareTextureUpload(texture, GL_TEXTURE_2D_ARRAY, &fresh))
        UploadTextureLevels(*record, fresh,
                            TextureLevelsUpload{data, elementSize * static_cast<uint64_t>(elementCount), elementSize, width, height, 1, elementCount,
                                                format, mipCount});
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint64_t faceDataSize, int size, int cubeCount,
                                           GraphicsFormat format, int mipCount, uint32_t)
{
    CheckOrReturn(size > 0 && cubeCount > 0, "UploadTextureCubeArray: the texture size must be positive");
    bool fresh = false;
    // Six faces per element.
    const int faces = cubeCount * 6;
    // Every face is a slice of its own, with the face size as stride: two cubes make 12 slices,
    // and the second cube begins at slice 6.
    if (TextureRecordGLES* record = PrepareTextureUpload(texture, GL_TEXTURE_CUBE_MAP_ARRAY, &fresh))
        UploadTextureLevels(*record, fresh,
                            TextureLevelsUpload{data, faceDataSize * static_cast<uint64_t>(faces), faceDataSize, size, size, 1, faces, format, mipCount});
}

// The free function is called with a leading :: because the member GenerateMips, which takes a
// surface, would otherwise hide it.
void GfxDeviceGLES::GenerateTextureMips(TextureID texture)
{
    const TextureRecordGLES* record = GetTextureRecord(texture);
    if (record == nullptr || record->glName == 0)
        return;
    ::GenerateMips(record->glName, record->target);
}

void GfxDeviceGLES::GenerateMips(RenderSurfaceBase* surface)
{
    // A surface with texture ID 0 has no texture to build mips for and is passed over.
    if (surface != nullptr && surface->textureID.m_ID != 0)
        GenerateTextureMips(surface->textureID);
}

// Both records must have a GL name, and both formats must use the same number of bytes per block.
// The formats themselves may differ: RGBA8 UNorm and RGBA8 sRGB both take 4 bytes and can be
// copied to each other. Each failure logs an error and returns false, so callers just return.
bool GfxDeviceGLES::ValidateCopyTexture(const TextureRecordGLES* source, const TextureRecordGLES* destination)
{
    if (source == nullptr || source->glName == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    if (destination == nullptr || destination->glName == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    const GraphicsFormat sourceFormat = static_cast<GraphicsFormat>(source->format);
    const GraphicsFormat destinationFormat = static_cast<GraphicsFormat>(destination->format);
    const uint32_t sourceBlock = GetGraphicsFormatBlockSize(sourceFormat);
    const uint32_t destinationBlock = GetGraphicsFormatBlockSize(destinationFormat);
    if (sourceBlock == destinationBlock)
        return true;
    ErrorString(Format("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=%i, blockSize=%i ; "
                       "dst=%i, blockSize=%i)",
                       static_cast<int>(GetGLFormat(sourceFormat).internalFormat), static_cast<int>(sourceBlock),
                       static_cast<int>(GetGLFormat(destinationFormat).internalFormat), static_cast<int>(destinationBlock))
                    .c_str());
    return false;
}

// Copies from level 0, with the extent taken from the source; the destination's size is not
// compared with it.
void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const TextureRecordGLES* from = GetTextureRecord(source);
    const TextureRecordGLES* to = GetTextureRecord(destination);
    if (!ValidateCopyTexture(from, to))
        return;
    // Depth means texels for a 3D texture but elements for an array. A 3D texture of depth 16 goes
    // in one copy, while an array of 4 copies element 0 here and elements 1 to 3 in the second
    // call.
    const bool is3D = from->target == GL_TEXTURE_3D;
    CopyImage(GLImageRegion{from->glName, from->target, 0, 0, 0, 0}, GLImageRegion{to->glName, to->target, 0, 0, 0, 0},
              static_cast<int>(from->width), static_cast<int>(from->height), is3D ? static_cast<int>(from->depth) : 1, 1, 1);
    if (!is3D && from->depth > 1)
        CopyImage(GLImageRegion{from->glName, from->target, 0, 0, 0, 1}, GLImageRegion{to->glName, to->target, 0, 0, 0, 1},
                  static_cast<int>(from->width), static_cast<int>(from->height), 1, static_cast<int>(from->depth) - 1, 1);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                       int destinationMip)
{
    const TextureRecordGLES* from = GetTextureRecord(source);
    const TextureRecordGLES* to = GetTextureRecord(destination);
    if (!ValidateCopyTexture(from, to))
        return;
    CheckOrReturn(sourceMip >= 0 && destinationMip >= 0 && sourceElement >= 0 && destinationElement >= 0,
                  "Graphics.CopyTexture: element and mip level must not be negative");
    // The extent is that of the source level: level 2 of a 256 by 256 texture copies 64 by 64
    // texels, whichever level receives them.
    CopyImage(GLImageRegion{from->glName, from->target, sourceMip, 0, 0, sourceElement},
              GLImageRegion{to->glName, to->target, destinationMip, 0, 0, destinationElement},
              LevelSize(static_cast<int>(from->width), sourceMip), LevelSize(static_cast<int>(from->height), sourceMip), 1, 1, 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                                      TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    const TextureRecordGLES* from = GetTextureRecord(source);
    const TextureRecordGLES* to = GetTextureRecord(destination);
    if (!ValidateCopyTexture(from, to))
        return;
    CheckOrReturn(sourceMip >= 0 && destinationMip >= 0 && sourceElement >= 0 && destinationElement >= 0,
                  "Graphics.CopyTexture: element and mip level must not be negative");
    // Offsets and size are handed on as given; only mip levels and elements are checked here.
    CopyImage(GLImageRegion{from->glName, from->target, sourceMip, sourceX, sourceY, sourceElement},
              GLImageRegion{to->glName, to->target, destinationMip, destinationX, destinationY, destinationElement}, width, height, 1, 1, 1);
}

// Creates the storage and returns its tile size, or 1 by 1 on failure.
SparseTextureInfo GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, GraphicsFormat format, int mipCount)
{
    // The old entry goes first, so a failed creation cannot leave tile uploads working with the
    // former tile size.
    s_SparseTextures->erase(texture.m_ID);
    const SparseTextureInfo failed = {1, 1};
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    if (record == nullptr)
        return failed;
    record->target = GL_TEXTURE_2D;
    if (record->glName == 0)
        record->glName = GenTexture();
    record->format = format;
    record->width = static_cast<uint32_t>(std::max(width, 1));
    record->height = static_cast<uint32_t>(std::max(height, 1));
    record->depth = 1;
    record->mipCount = static_cast<uint32_t>(std::max(mipCount, 1));
    SparseTextureEntry entry;
    entry.texture = texture;
    entry.width = width;
    entry.height = height;
    entry.format = format;
    entry.mipCount = mipCount;
    {
        // CreateSparseStorage works on the bound texture and writes the tile size and the sparse
        // level count straight into the entry. That is why the entry is stored only after it
        // succeeds.
        GLTextureBindScope bind(m_Api, record->glName, GL_TEXTURE_2D);
        if (!CreateSparseStorage(GL_TEXTURE_2D, mipCount, format, width, height, entry.tileWidth, entry.tileHeight, entry.sparseMips))
            return failed;
    }
    (*s_SparseTextures)[texture.m_ID] = entry;
    return SparseTextureInfo{entry.tileWidth, entry.tileHeight};
}

// Commits or releases the pages of one tile and fills it when there is data. Null data releases
// the tile.
void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, uint32_t dataSize,
                                            int rowPitch)
{
    const auto found = s_SparseTextures->find(texture.m_ID);
    if (found == s_SparseTextures->end() || mipLevel < 0)
        return;
    const SparseTextureEntry& entry = found->second;
    const TextureRecordGLES* record = GetTextureRecord(texture);
    if (record == nullptr || record->glName == 0)
        return;
    // Tile indexes become texel positions within the level: with 128 by 128 tiles, tile (2, 1)
    // starts at (256, 128).
    const int x = tileX * entry.tileWidth;
    const int y = tileY * entry.tileHeight;
    GLTextureBindScope bind(m_Api, record->glName, GL_TEXTURE_2D);
    // Pages have to be committed before the upload, as texels written to uncommitted pages are
    // lost.
    if (mipLevel < entry.sparseMips)
        CommitTexturePages(GL_TEXTURE_2D, mipLevel, x, y, 0, entry.tileWidth, entry.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    // Tiles at the right and bottom edge are cut to the level. With a level 300 wide and tiles of
    // 128, the tile at x = 256 is 44 wide; a tile wholly outside gives zero or less and is
    // skipped.
    const int width = std::min(entry.tileWidth, LevelSize(entry.width, mipLevel) - x);
    const int height = std::min(entry.tileHeight, LevelSize(entry.height, mipLevel) - y);
    if (width <= 0 || height <= 0)
        return;
    const int imageSize = LevelDataSize(width, height, 1, entry.format);
    if (static_cast<uint32_t>(imageSize) > dataSize && rowPitch <= 0)
        return;
    UploadSubImage(record->glName, GL_TEXTURE_2D, entry.format, mipLevel, x, y, 0, width, height, 1, imageSize, data);
}

// Lets a plug-in supply a texture's pixels in two calls: the begin event may set the data pointer,
// and the end event follows the upload. An unknown texture gets neither event.
void GfxDeviceGLES::IssuePluginCustomTextureUpdate(GfxPluginEventAndDataFunction function, void* updateParams)
{
    if (function == nullptr || updateParams == nullptr)
        return;
    GfxPluginTextureUpdateParams& params = *static_cast<GfxPluginTextureUpdateParams*>(updateParams);
    TextureRecordGLES* record = GetTextureRecord(params.texture);
    if (record == nullptr)
        return;
    const GraphicsFormat format = static_cast<GraphicsFormat>(record->format);
    params.format = static_cast<int32_t>(format);
    params.width = record->width;
    params.height = record->height;
    // The bytes of a row one pixel wide serve as the pixel size.
    params.bytesPerPixel = static_cast<uint32_t>(GetTextureRowBytes(1, GetTextureFormatOfGraphicsFormat(format)));
    // Cleared so that a pointer left from an earlier update is not uploaded when the plug-in sets
    // none.
    params.data = nullptr;
    // Read once before the first callback, so both events use the same form even if the plug-in
    // changes the parameters.
    const bool second = params.secondForm != 0;
    function(second ? kGfxPluginEventTextureUpdateBeginV2 : kGfxPluginEventTextureUpdateBegin, &params);
    if (params.data != nullptr && record->glName != 0)
        UploadSubImage(record->glName, record->target, format, 0, 0, 0, 0, static_cast<int>(record->width), static_cast<int>(record->height), 1,
                       LevelDataSize(static_cast<int>(record->width), static_cast<int>(record->height), 1, format), params.data);
    // Sent even when nothing was uploaded, so each begin event is paired with an end event. The
    // data is not read here after this call.
    function(second ? kGfxPluginEventTextureUpdateEndV2 : kGfxPluginEventTextureUpdateEnd, &params);
}

void GfxDeviceGLES::ForgetSparseTexture(TextureID texture)
{
    // Asking first avoids reaching into the map when it has not been created.
    if (s_SparseTextures.IsCreated())
        s_SparseTextures->erase(texture.m_ID);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordGLES* record = GetTextureRecord(texture);
    if (record != nullptr && record->glName != 0)
        m_Api.SetObjectLabel(kLabelKindTexture, record->glName, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (surface == nullptr || surface->isProxy)
        return;
    // The texture is labelled when the surface has one with a GL name; otherwise the label goes to
    // the renderbuffer, if there is one.
    const TextureRecordGLES* record = surface->textureID.m_ID != 0 ? GetTextureRecord(surface->textureID) : nullptr;
    if (record != nullptr && record->glName != 0)
        m_Api.SetObjectLabel(kLabelKindTexture, record->glName, name);
    else if (static_cast<RenderSurfaceGLES*>(surface)->renderbuffer != 0)
        m_Api.SetObjectLabel(kLabelKindRenderbuffer, static_cast<RenderSurfaceGLES*>(surface)->renderbuffer, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr)
        return;
    // A buffer without a data buffer has no GL object yet to carry the label, so the name is
    // dropped.
    if (const DataBufferGLES* data = static_cast<BufferGLES*>(buffer)->GetDataBuffer())
        m_Api.SetObjectLabel(kLabelKindBuffer, data->name, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    const GLProgramServices& hooks = GetGLProgramServices();
    // Programs are named through the program services and not through SetObjectLabel. The hook may
    // be null, and it is used only where the caps report debug labels.
    if (program != nullptr && m_Api.GetCaps().gles.hasDebugLabel && hooks.setName != nullptr)
        hooks.setName(program, name);
}
