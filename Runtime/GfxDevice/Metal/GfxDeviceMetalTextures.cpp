/*
 * Creates, fills, replaces, copies and frees the Metal textures that stand behind texture IDs.
 * Whole-texture uploads funnel into UploadMetalTexture, which builds a new texture, puts it in the
 * ID's entry through EntryForUpload and then writes the pixels slice by slice. Once
 * GetNativeTexturePointer has given a texture out, a same-shaped upload also queues a copy into
 * it, and FlushPendingTextureCopies has to run after the pass to bring that texture up to date.
 * Copies between IDs are first resolved into a CopyPair, which CopyMetalTexture then either blits
 * or draws.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFinalBlit.h"
#include "Runtime/GfxDevice/Metal/MetalPixelFormats.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"
#include "Runtime/GfxDevice/SoftwareDecompression.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kMaxTextureID = GfxResourceIDMap::kMaxID;
// Shader read, render target and pixel-format views.
constexpr mtl::TextureUsage kUploadUsage = 21;

// A range test, so it relies on the PVRTC enumerators being contiguous, with RGB2 first and RGBA4
// last.
bool IsPVRTC(TextureFormat format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

// Slices of a Metal texture: the array length of arrays, 6 for cubes.
uint32_t SliceCount(const mtl::Texture& texture)
{
    switch (texture.textureType())
    {
    case mtl::TextureType::Type1DArray:
    case mtl::TextureType::Type2DArray:
        return texture.arrayLength();
    case mtl::TextureType::TypeCube:
        return 6;
    // Metal counts whole cubes in the array length here, so an array of 2 cubes has 12 slices. The
    // depth of a 3D texture is not counted as slices and falls under the default of 1.
    case mtl::TextureType::TypeCubeArray:
        return texture.arrayLength() * 6;
    default:
        return 1;
    }
}

// Decides whether an upload can be copied into a texture already given out.
// FlushPendingTextureCopies walks the slices and levels of the target and uses the same indices
// and sizes on the source, so these have to match exactly.
bool SameShape(const mtl::Texture& a, const mtl::Texture& b)
{
    return a.textureType() == b.textureType() && a.mipmapLevelCount() == b.mipmapLevelCount() && SliceCount(a) == SliceCount(b) &&
           a.width() == b.width() && a.height() == b.height() && a.depth() == b.depth();
}

void ReportOutOfRange(uint32_t id)
{
    ErrorString(
        ("Resource ID out of range in GetResource: " + std::to_string(id) + " (max is " + std::to_string(kMaxTextureID) + ")").c_str());
}
} // namespace

// Returns null for an ID without an entry; callers treat that as nothing to do or, in the upload
// and register paths, as the cue to create one.
MetalTextureEntry* GfxDeviceMetal::GetTextureEntry(TextureID id) const
{
    return static_cast<MetalTextureEntry*>(GetTextureResourceMap().GetResourceReportingRange(id.m_ID));
}

// Makes the given texture the current one for the ID, creating the entry if needed. The entry
// takes its own reference, so the caller may drop its own afterwards. UploadMetalTexture writes
// the pixels only after this returns, which is why a texture already given out gets a queued copy
// here and not an immediate one.
MetalTextureEntry* GfxDeviceMetal::EntryForUpload(TextureID id, mtl::Texture* texture)
{
    MetalTextureEntry* entry = GetTextureEntry(id);
    if (entry == nullptr)
    {
        // Placement new into allocator memory: DeleteMetalTexture has to run the destructor by
        // hand before freeing it with the same label.
        void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(MetalTextureEntry), alignof(MetalTextureEntry));
        entry = new (memory) MetalTextureEntry();
        entry->wrapU = entry->wrapV = entry->wrapW = 0;
        entry->texture = mtl::Ref<mtl::Texture>::Retain(texture);
        GetTextureResourceMap().UpdateResource(id.m_ID, entry);
        m_TextureIDs.insert(id.m_ID);
        return entry;
    }
    // Bit 0 of handedOut is set by GetNativeTexturePointer. While it is clear nobody was given the
    // old texture through that call, so it can simply be replaced.
    if ((entry->handedOut & 1) == 0)
    {
        entry->texture = mtl::Ref<mtl::Texture>::Retain(texture);
        return entry;
    }
    Mutex::AutoUnlock lock(m_HandedOutMutex);
    auto handed = m_HandedOut.find(id.m_ID);
    if (handed != m_HandedOut.end() && SameShape(*handed->second, *texture))
    {
        // The handed-out texture gets the new contents after the next pass.
        m_PendingCopies.emplace_back(mtl::Ref<mtl::Texture>::Retain(texture), id);
    }
    else
    {
        // The shape changed, or no given-out texture is on record. Dropping the record and
        // clearing the bit makes the next GetNativeTexturePointer call give out the new texture
        // and start over.
        ErrorString(
            "You are reformatting texture, after you got pointer to it (through GetNativeTexturePtr).\n"
            "The texture will be updated by creating new Native Texture, and texture returned to you before will never be updated.\n");
        if (handed != m_HandedOut.end())
            m_HandedOut.erase(handed);
        entry->handedOut &= ~1;
    }
    entry->texture = mtl::Ref<mtl::Texture>::Retain(texture);
    return entry;
}

// Builds a new texture for each call and never resizes the old one. The data holds the slices
// sliceStride bytes apart; within a slice the levels follow each other from largest to smallest,
// tightly packed in the source format. For arrays, depth carries the element or cube count.
void GfxDeviceMetal::UploadMetalTexture(TextureID id, int dimension, TextureFormat format, const uint8_t* data, uint64_t sliceStride,
                                        int width, int height, int depth, int mipCount, bool sRGB)
{
    if (id.m_ID > kMaxTextureID)
    {
        ReportOutOfRange(id.m_ID);
        return;
    }
    // Kept because the format may be switched below, while sizes and offsets in the incoming data
    // still follow the original one.
    const TextureFormat sourceFormat = format;
    bool decompress = false;
    if (NeedsSoftwareDecompression(format, sRGB ? 1 : 0))
    {
        PrintDecompressionWarning(format);
        decompress = true;
        format = kTexFormatRGBA32;
    }
    const MetalTextureFormatMapping mapping = GetMetalPixelFormatOfTextureFormat(format, sRGB);
    // The stored format can differ from the source even without decompression, when the mapping
    // picks another layout for the pixels. Both cases go through the conversion buffer below.
    const TextureFormat stored = static_cast<TextureFormat>(mapping.storedFormat);
    const bool is3D = dimension == kTexDim3D;
    const bool isArray = dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
    const int levels = MetalTextureLevelCount(stored, dimension, mipCount, width, height, is3D ? depth : 1);

    mtl::TextureDescriptor descriptor;
    switch (dimension)
    {
    case kTexDim3D:
        descriptor.textureType = mtl::TextureType::Type3D;
        break;
    case kTexDimCube:
        descriptor.textureType = mtl::TextureType::TypeCube;
        break;
    case kTexDim2DArray:
    case kTexDimCubeArray:
        descriptor.textureType = mtl::TextureType::Type2DArray;
        break;
    default:
        descriptor.textureType = mtl::TextureType::Type2D;
        break;
    }
    descriptor.width = static_cast<uint32_t>(width);
    descriptor.height = static_cast<uint32_t>(height);
    descriptor.depth = is3D ? static_cast<uint32_t>(std::max(depth, 1)) : 1;
    descriptor.pixelFormat = mapping.pixelFormat;
    // A cube array is kept as a 2D array of six slices per cube.
    descriptor.arrayLength = isArray ? static_cast<uint32_t>(std::max(depth, 1) * (dimension == kTexDimCubeArray ? 6 : 1)) : 1;
    descriptor.mipmapLevelCount = static_cast<uint32_t>(levels);
    descriptor.usage = kUploadUsage;
    // An unmappable format or an empty size skips creation and ends in the same branch as a failed
    // allocation: the ID loses its entry, so it does not go on showing the previous texture.
    mtl::Ref<mtl::Texture> texture =
        mapping.pixelFormat != mtl::PixelFormat::Invalid && width > 0 && height > 0 ? m_Device->newTexture(descriptor) : nullptr;
    if (!texture)
    {
        DeleteMetalTexture(id);
        return;
    }
    EntryForUpload(id, texture.get());
    // Without data the texture still exists under the ID, with no contents written to it.
    if (data == nullptr)
        return;

    // Taken from the created texture, so faces are covered too: a cube array with a depth of 2
    // became a 2D array of 12 slices, and the loop reads 12 faces.
    const uint32_t slices = SliceCount(*texture);
    // Sized once for level 0, the largest image, and reused for every smaller level and layer.
    std::vector<uint8_t> converted;
    if (stored != sourceFormat)
        converted.resize(static_cast<size_t>(CalculateImageDataSize(width, height, stored)));
    for (uint32_t slice = 0; slice < slices; ++slice)
    {
        // Each slice starts from its own offset and not from where the previous one ended, so
        // padding between slices is allowed. A 2D or 3D texture has a single slice, which is why a
        // stride of 0 works for it.
        const uint8_t* source = data + slice * sliceStride;
        for (int level = 0; level < levels; ++level)
        {
            // Sizes halve per level but stop at 1: a 256x64 texture has 2x1 pixels at level 7,
            // since 64 >> 7 is 0.
            const int w = std::max(1, width >> level);
            const int h = std::max(1, height >> level);
            // Only 3D textures lose layers from level to level; array elements are handled by the
            // slice loop.
            const int layers = is3D ? std::max(1, depth >> level) : 1;
            const uint64_t sourceImage = CalculateImageDataSize(w, h, sourceFormat);
            const uint64_t storedImage = CalculateImageDataSize(w, h, stored);
            // One row of pixels, or of blocks for the block formats.
            const size_t storedRow = static_cast<size_t>(CalculateImageDataSize(w, 1, stored));
            for (int z = 0; z < layers; ++z)
            {
                const uint8_t* bytes = source;
                if (stored != sourceFormat)
                {
                    // Compressed sources are decoded in software; other mismatches are converted
                    // pixel by pixel through image views. The const_cast is there because
                    // ImageView takes a mutable pointer, though this view is only the source of
                    // the blit.
                    if (decompress)
                        DecodeCompressedImage(sourceFormat, stored, w, h, source, w, h, converted.data());
                    else
                        ImageView::BlitFrom(ImageView(w, h, static_cast<int>(GetTextureRowBytes(w, stored)), stored, converted.data()),
                                            ImageView(w, h, static_cast<int>(GetTextureRowBytes(w, sourceFormat)), sourceFormat,
                                                      const_cast<uint8_t*>(source)),
                                            0);
                    bytes = converted.data();
                }
                // Metal expects a row size of 0 for PVRTC data, as its blocks are not laid out in
                // rows.
                const size_t rowBytes = IsPVRTC(stored) ? 0 : storedRow;
                texture->replaceRegion({{0, 0, static_cast<uint32_t>(z)}, {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1}},
                                       static_cast<uint32_t>(level), slice, bytes, rowBytes, IsPVRTC(stored) ? 0 : storedImage);
                // Advances by the size in the source format, not the stored one. For a 4x4 RGBA32
                // source, level 0 takes 64 bytes, so level 1 starts at 64 and level 2 at 80.
                source += sourceImage;
            }
        }
    }
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, uint32_t, int width, int height,
                                     GraphicsFormat format, int mipCount, uint32_t, int)
{
    // Returning here leaves the ID's current texture in place, whereas UploadMetalTexture would
    // delete the entry for an empty size.
    if (width == 0 || height == 0)
        return;
    UploadMetalTexture(texture, dimension, GetTextureFormatOfGraphicsFormat(format), data, 0, width, height, 1, mipCount,
                       IsSRGBGraphicsFormat(format));
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, uint32_t, uint32_t faceDataSize, int size,
                                       GraphicsFormat format, int mipCount, uint32_t)
{
    // Faces are the slices, so the size of one face with all its levels serves as the slice
    // stride.
    UploadMetalTexture(texture, kTexDimCube, GetTextureFormatOfGraphicsFormat(format), data, faceDataSize, size, size, 1, mipCount,
                       IsSRGBGraphicsFormat(format));
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, uint32_t, int width, int height, int depth,
                                     GraphicsFormat format, int mipCount, uint32_t)
{
    // A volume is one slice whose layers follow each other inside each level, so no stride is
    // needed.
    UploadMetalTexture(texture, kTexDim3D, GetTextureFormatOfGraphicsFormat(format), data, 0, width, height, depth, mipCount, false);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, uint64_t elementSize, int width, int height,
                                          int elementCount, GraphicsFormat format, int mipCount, uint32_t)
{
    // The element count travels in the depth parameter and becomes the array length.
    UploadMetalTexture(texture, kTexDim2DArray, GetTextureFormatOfGraphicsFormat(format), data, elementSize, width, height, elementCount,
                       mipCount, IsSRGBGraphicsFormat(format));
}

void GfxDeviceMetal::UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint64_t faceDataSize, int size, int cubeCount,
                                            GraphicsFormat format, int mipCount, uint32_t)
{
    // The stride is per face, not per cube: 3 cubes are read as 18 slices, each faceDataSize bytes
    // after the last.
    UploadMetalTexture(texture, kTexDimCubeArray, GetTextureFormatOfGraphicsFormat(format), data, faceDataSize, size, size, cubeCount,
                       mipCount, IsSRGBGraphicsFormat(format));
}

// Writes straight into the current texture instead of replacing it. The data is not converted, so
// it has to be in the pixel format the texture is stored in, with tightly packed rows.
void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t, int, int x, int y, int width, int height,
                                            GraphicsFormat format, uint32_t)
{
    MetalTextureEntry* entry = GetTextureEntry(texture);
    if (entry == nullptr || !entry->texture || data == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
        return;
    // The bounds test below adds in 64 bits, so a large offset plus a large width cannot wrap
    // around and pass as a small number. The sign checks above have to come first, because a
    // negative value would turn huge in the cast.
    mtl::Texture& target = *entry->texture;
    // Only level 0 is written; a region reaching outside it is refused.
    if (static_cast<uint64_t>(x) + static_cast<uint64_t>(width) > target.width() ||
        static_cast<uint64_t>(y) + static_cast<uint64_t>(height) > target.height())
    {
        ErrorString("Metal: UploadTextureSubData2D region lies outside the texture; nothing was written");
        return;
    }
    target.replaceRegion(
        {{static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0}, {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1}}, 0, 0,
        data, GetTextureRowBytes(width, GetTextureFormatOfGraphicsFormat(format)), 0);
}

// Frees the entry and every reference held for the ID. Copies still queued for it need no cleanup
// here: FlushPendingTextureCopies finds no matching entry and skips them.
void GfxDeviceMetal::DeleteMetalTexture(TextureID id)
{
    if (id.m_ID > kMaxTextureID)
    {
        ReportOutOfRange(id.m_ID);
        return;
    }
    MetalTextureEntry* entry = static_cast<MetalTextureEntry*>(GetTextureResourceMap().GetResource(id.m_ID));
    m_TextureIDs.erase(id.m_ID);
    if (entry == nullptr)
        return;
    if ((entry->handedOut & 1) != 0)
    {
        Mutex::AutoUnlock lock(m_HandedOutMutex);
        m_HandedOut.erase(id.m_ID);
    }
    // The map is cleared before the entry is destroyed, so a lookup cannot return freed memory.
    GetTextureResourceMap().UpdateResource(id.m_ID, nullptr);
    // Releases the texture and the alternate; freeing the memory alone would leak both references.
    entry->~MetalTextureEntry();
    VELTO_FREE(kMemGfxDevice, entry);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    DeleteMetalTexture(texture);
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    DeleteMetalTexture(texture);
}

// Puts an existing Metal texture under the ID without creating or filling one. The entry retains
// it, so it stays alive until it is replaced or the ID is deleted.
void GfxDeviceMetal::RegisterMetalTexture(TextureID id, mtl::Texture* texture)
{
    if (id.m_ID > kMaxTextureID)
    {
        ReportOutOfRange(id.m_ID);
        return;
    }
    if (MetalTextureEntry* entry = GetTextureEntry(id))
    {
        entry->texture = mtl::Ref<mtl::Texture>::Retain(texture);
        // The alternate belonged to the previous texture; if it stayed, ResolveCopyTexturePair
        // would go on copying from it.
        entry->alternate.reset();
        return;
    }
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(MetalTextureEntry), alignof(MetalTextureEntry));
    MetalTextureEntry* entry = new (memory) MetalTextureEntry();
    entry->wrapU = entry->wrapV = entry->wrapW = 0;
    entry->texture = mtl::Ref<mtl::Texture>::Retain(texture);
    GetTextureResourceMap().UpdateResource(id.m_ID, entry);
    m_TextureIDs.insert(id.m_ID);
}

// The alternate is what copies read from in place of the main texture; copies into the ID still go
// to the main one. An ID without an entry is ignored, so the texture has to be registered first.
void GfxDeviceMetal::SetMetalTextureAlternate(TextureID id, mtl::Texture* texture)
{
    if (MetalTextureEntry* entry = GetTextureEntry(id))
        entry->alternate = mtl::Ref<mtl::Texture>::Retain(texture);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, void* nativeTexture, TextureDimension)
{
    // The pointer is cast unchecked, so it has to be a Metal texture. The dimension is not needed,
    // as the texture knows its own type.
    RegisterMetalTexture(texture, static_cast<mtl::Texture*>(nativeTexture));
}

// The first call records the current texture as given out; later calls return that same one, even
// after uploads have put a newer texture in the entry. This keeps the pointer stable for its
// holder until the texture is reformatted or deleted. No reference is passed to the caller.
void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    MetalTextureEntry* entry = GetTextureEntry(texture);
    if (entry == nullptr)
        return nullptr;
    Mutex::AutoUnlock lock(m_HandedOutMutex);
    if ((entry->handedOut & 1) != 0)
    {
        auto handed = m_HandedOut.find(texture.m_ID);
        return handed != m_HandedOut.end() ? handed->second.get() : nullptr;
    }
    entry->handedOut |= 1;
    m_HandedOut.emplace(texture.m_ID, entry->texture);
    return entry->texture.get();
}

// Static form taking an untyped pointer, which has to be a GfxDeviceMetal.
void GfxDeviceMetal::FlushPendingTextureCopiesAfterPass(void* device)
{
    static_cast<GfxDeviceMetal*>(device)->FlushPendingTextureCopies();
}

// Brings given-out textures up to date with the uploads that replaced them. Metal allows one open
// encoder per command buffer at a time, so the render pass has to be over before the blit encoder
// is requested.
void GfxDeviceMetal::FlushPendingTextureCopies()
{
    if (m_PendingCopies.empty())
        return;
    mtl::BlitCommandEncoder* blit = m_Context.GetBlitEncoder();
    if (blit != nullptr)
    {
        Mutex::AutoUnlock lock(m_HandedOutMutex);
        for (const auto& [texture, id] : m_PendingCopies)
        {
            const MetalTextureEntry* entry = static_cast<const MetalTextureEntry*>(GetTextureResourceMap().GetResource(id.m_ID));
            auto handed = m_HandedOut.find(id.m_ID);
            // Skips copies that no longer matter: the ID was deleted, a later upload replaced this
            // texture, or the given-out record was dropped. After two uploads to the same ID in
            // one pass, only the second is copied.
            if (entry == nullptr || entry->texture.get() != texture.get() || handed == m_HandedOut.end())
                continue;
            mtl::Texture& target = *handed->second;
            for (uint32_t slice = 0; slice < SliceCount(target); ++slice)
                for (uint32_t level = 0; level < target.mipmapLevelCount(); ++level)
                    blit->copyFromTexture(texture.get(), slice, level, {0, 0, 0},
                                          {std::max(1u, target.width() >> level), std::max(1u, target.height() >> level),
                                           std::max(1u, target.depth() >> level)},
                                          &target, slice, level, {0, 0, 0});
        }
        blit->endEncoding();
    }
    // Also releases the references that kept the queued textures alive.
    m_PendingCopies.clear();
}

void GfxDeviceMetal::GenerateMips(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = static_cast<RenderSurfaceMetal*>(ResolveRenderSurfaceProxy(surface));
    if (metal == nullptr || metal->texture == nullptr || (metal->flags & kSurfaceHasMipMaps) == 0)
        return;
    // A blit encoder cannot be opened while a render encoder is still active.
    EndRenderEncoding(true);
    if (mtl::BlitCommandEncoder* blit = m_Context.GetBlitEncoder())
    {
        blit->generateMipmaps(metal->texture);
        blit->endEncoding();
    }
}

// Looks up both textures and settles how they can be copied. A pair with a null source means one
// of the IDs has no texture, and callers have to test for that before reading sizes from it.
GfxDeviceMetal::CopyPair GfxDeviceMetal::ResolveCopyTexturePair(TextureID source, TextureID destination, bool forceBlit)
{
    CopyPair pair;
    const MetalTextureEntry* from = GetTextureEntry(source);
    const MetalTextureEntry* to = GetTextureEntry(destination);
    if (from == nullptr || to == nullptr || !from->texture || !to->texture)
        return pair;
    pair.source = from->alternate ? from->alternate : from->texture;
    pair.destination = to->texture;
    // Only what both sides have is copied: a cube with 6 slices into an array of 4 gives 4.
    pair.slices = std::min(SliceCount(*pair.source), SliceCount(*pair.destination));
    pair.levels = std::min(pair.source->mipmapLevelCount(), pair.destination->mipmapLevelCount());
    const mtl::PixelFormat format = pair.source->pixelFormat();
    // A blit needs matching formats. Either the destination is viewed in the source's format,
    // which moves the bits unchanged, or, if it can be a draw target and forceBlit is off, the
    // copy is drawn and the values are converted.
    if (format != pair.destination->pixelFormat())
    {
        if (!IsDrawCopyTargetFormat(pair.destination->pixelFormat()) || forceBlit)
            pair.destination = GetGraphicsCaps().metal.hasTextureViews
                                   ? pair.destination->newTextureView(format, 0, pair.destination->mipmapLevelCount())
                                   : pair.destination->newTextureView(format);
        else
            pair.useBlit = false;
    }
    pair.blockSize = static_cast<uint32_t>(GetMetalCopyBlockSize(format));
    return pair;
}

// Carries out a resolved copy. With region.whole set it covers all shared slices and levels;
// otherwise exactly one slice, and one level if both sides have it. The destination is tested as
// well, since creating its view may have failed.
void GfxDeviceMetal::CopyMetalTexture(const CopyPair& pair, const CopyRegion& region)
{
    if (!pair.source || !pair.destination)
        return;
    EndRenderEncoding(true);
    const auto isPVRTC = [](const mtl::Texture& texture)
    {
        const uint32_t value = static_cast<uint32_t>(texture.pixelFormat());
        return value >= 160 && value <= 167;
    };
    const auto covers = [&region](const mtl::Texture& texture, uint32_t level, const mtl::Origin& origin)
    {
        return origin.x == 0 && origin.y == 0 && region.size.width >= texture.levelWidth(level) &&
               region.size.height >= texture.levelHeight(level);
    };
    // PVRTC pixels are decoded with the help of neighbouring blocks, so part of a level cannot be
    // replaced on its own. A region that covers the full level is let through.
    if (!region.whole && ((isPVRTC(*pair.source) && !covers(*pair.source, region.sourceLevel, region.sourceOrigin)) ||
                          (isPVRTC(*pair.destination) && !covers(*pair.destination, region.destinationLevel, region.destinationOrigin))))
    {
        PrintConsole("Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format\n");
        return;
    }
    // Guards the unsigned subtraction: asking for level 7 of a 5-level texture gives 0 levels, and
    // the loops below do nothing, instead of wrapping to a huge count.
    const uint32_t sourceLevels =
        pair.source->mipmapLevelCount() > region.sourceLevel ? pair.source->mipmapLevelCount() - region.sourceLevel : 0;
    const uint32_t destinationLevels =
        pair.destination->mipmapLevelCount() > region.destinationLevel ? pair.destination->mipmapLevelCount() - region.destinationLevel : 0;
    const uint32_t levels = std::min({region.whole ? pair.levels : 1u, sourceLevels, destinationLevels});
    const uint32_t slices = region.whole ? pair.slices : 1u;
    if (!pair.useBlit)
    {
        // Formats a blit cannot convert between: each slice and level drawn.
        if (!m_CopyBlitter)
            m_CopyBlitter = std::make_unique<MetalFinalBlitter>();
        // Drawing ignores the origins and size of the region. That holds because CopyTextureRegion
        // forces a blit, so only copies of full levels get here.
        if (!m_CopyBlitter->Prepare(*MetalDevice(), pair.destination.get()))
            return;
        for (uint32_t i = 0; i < slices; ++i)
            for (uint32_t k = 0; k < levels; ++k)
                m_CopyBlitter->Blit(*this, pair.source.get(), region.sourceSlice + i, region.sourceLevel + k, region.destinationSlice + i,
                                    region.destinationLevel + k, false);
        return;
    }
    mtl::BlitCommandEncoder* blit = m_Context.GetBlitEncoder();
    if (blit == nullptr)
        return;
    for (uint32_t i = 0; i < slices; ++i)
        for (uint32_t k = 0; k < levels; ++k)
        {
            // Halved sizes stop at one block, as block formats cannot be copied in smaller units:
            // with 4x4 blocks, a 16x16 texture has 2x2 pixels at level 3 but is copied as 4x4. For
            // a single-level copy k stays 0 and the origins are used as given.
            const mtl::Size size{std::max(pair.blockSize, region.size.width >> k), std::max(pair.blockSize, region.size.height >> k),
                                 std::max(1u, region.size.depth >> k)};
            blit->copyFromTexture(pair.source.get(), region.sourceSlice + i, region.sourceLevel + k,
                                  {region.sourceOrigin.x >> k, region.sourceOrigin.y >> k, region.sourceOrigin.z}, size,
                                  pair.destination.get(), region.destinationSlice + i, region.destinationLevel + k,
                                  {region.destinationOrigin.x >> k, region.destinationOrigin.y >> k, region.destinationOrigin.z});
        }
    blit->endEncoding();
}

void GfxDeviceMetal::CopyTexture(TextureID source, TextureID destination)
{
    const CopyPair pair = ResolveCopyTexturePair(source, destination, false);
    if (!pair.source)
        return;
    CopyMetalTexture(pair, {0, 0, 0, 0, {0, 0, 0}, {0, 0, 0}, {pair.source->width(), pair.source->height(), pair.source->depth()}, true});
}

void GfxDeviceMetal::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                        int destinationMip)
{
    const CopyPair pair = ResolveCopyTexturePair(source, destination, false);
    if (!pair.source || sourceElement < 0 || sourceMip < 0 || destinationElement < 0 || destinationMip < 0)
        return;
    const uint32_t level = static_cast<uint32_t>(sourceMip);
    // The size of the chosen source level, at least one block: with a block size of 4, level 4 of
    // a 64x32 texture is copied as 4x4. The negative checks above matter, because the values are
    // cast to unsigned from here on.
    const mtl::Size size{std::max(pair.blockSize, pair.source->width() >> level), std::max(pair.blockSize, pair.source->height() >> level),
                         std::max(1u, pair.source->depth() >> level)};
    CopyMetalTexture(pair, {static_cast<uint32_t>(sourceElement),
                            level,
                            static_cast<uint32_t>(destinationElement),
                            static_cast<uint32_t>(destinationMip),
                            {0, 0, 0},
                            {0, 0, 0},
                            size,
                            false});
}

void GfxDeviceMetal::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                                       TextureID destination, int destinationElement, int destinationMip, int destinationX,
                                       int destinationY)
{
    // Passing true rules out the drawn path, which has no notion of a rectangle; differing formats
    // then go through a texture view.
    const CopyPair pair = ResolveCopyTexturePair(source, destination, true);
    if (!pair.source || sourceElement < 0 || sourceMip < 0 || destinationElement < 0 || destinationMip < 0 || sourceX < 0 || sourceY < 0 ||
        destinationX < 0 || destinationY < 0 || width <= 0 || height <= 0)
        return;
    CopyMetalTexture(pair, {static_cast<uint32_t>(sourceElement),
                            static_cast<uint32_t>(sourceMip),
                            static_cast<uint32_t>(destinationElement),
                            static_cast<uint32_t>(destinationMip),
                            {static_cast<uint32_t>(sourceX), static_cast<uint32_t>(sourceY), 0},
                            {static_cast<uint32_t>(destinationX), static_cast<uint32_t>(destinationY), 0},
                            {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1},
                            false});
}

// Lets a plug-in supply new pixels for a texture: a first event passes it the texture's format and
// size, it answers with a data pointer, and a second event tells it the data has been used. The
// record is written in place, so it has to be writable and reach 44 bytes for version 2 or 40 for
// the older layout.
void GfxDeviceMetal::IssuePluginCustomTextureUpdate(GfxPluginEventAndDataFunction function, void* updateParams)
{
    if (function == nullptr || updateParams == nullptr)
        return;
    // The record: a one-byte version marker (set for version 2), then, 8
    // bytes after its start, the part the plug-in sees.
    uint8_t* record = static_cast<uint8_t*>(updateParams);
    const bool version2 = record[0] != 0;
    uint8_t* visible = record + 8;
    uint32_t id = 0;
    // The two layouts keep the texture ID at different offsets. Fields are moved with memcpy, so
    // the record needs no particular alignment.
    std::memcpy(&id, visible + (version2 ? 8 : 12), sizeof(id));
    const MetalTextureEntry* entry = GetTextureEntry(TextureID(id));
    if (entry == nullptr || !entry->texture)
        return;
    mtl::Texture& texture = *entry->texture;
    const int32_t format = GetTextureFormatOfMetalPixelFormat(texture.pixelFormat());
    const uint32_t width = texture.width();
    const uint32_t height = texture.height();
    const uint32_t bytesPerPixel = static_cast<uint32_t>(GetTextureRowBytes(1, static_cast<TextureFormat>(format)));
    const size_t base = version2 ? 20 : 16;
    std::memcpy(visible + base, &format, 4);
    std::memcpy(visible + base + 4, &width, 4);
    std::memcpy(visible + base + 8, &height, 4);
    std::memcpy(visible + base + 12, &bytesPerPixel, 4);
    // The pointer is cleared first, so a plug-in that leaves it alone causes no update instead of
    // a read through a stale address.
    void* data = nullptr;
    std::memcpy(visible, &data, sizeof(data));
    function(version2 ? 9 : 7, visible);
    std::memcpy(&data, visible, sizeof(data));
    // Expects the full level 0 with tightly packed rows: at 256 pixels of 4 bytes, each row is
    // 1024 bytes after the last.
    if (data != nullptr)
        texture.replaceRegion({{0, 0, 0}, {width, height, 1}}, 0, 0, data, width * bytesPerPixel, 0);
    // Sent even if no data was given. replaceRegion has already copied the pixels by now, so the
    // plug-in may release its buffer in this event.
    function(version2 ? 10 : 8, visible);
}
