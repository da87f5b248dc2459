/*
 * Stores the pixels of one or more equally sized images, each with its mip chain, in a single
 * reference-counted record, and copies or converts levels out of it. The Create functions share
 * one allocation path except CreateCopy, which duplicates an existing record, and Release undoes
 * both. A level is found at imageSize times the image index plus its mip offset, and ranges
 * computed that way are checked against the buffer before use. ExtractImage turns crunched and
 * compressed data into plain pixels first; CopyMipIntoUploadData builds on it to fill this record
 * from a source of another size.
 */
#include "Runtime/Graphics/Texture/SharedTextureData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Image/CrunchDecompression.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint8_t kSharedTextureFillByte = 0xCD;

// The largest level of the source that fits inside the wanted size, at most
// the last level.
int SharedTextureBestMatchingMip(const SharedTextureData& source, int wantedWidth, int wantedHeight)
{
    int level = 0;
    // For a 256x128 source with four levels and a wanted 64x64, levels 0 and 1 are too wide and
    // level 2 (64x32) is chosen. For 8x8 the walk stops at level 3 (32x16), so the result can
    // still exceed the wanted size.
    while (level + 1 < source.mipCount && (source.GetMipWidth(level) > wantedWidth || source.GetMipHeight(level) > wantedHeight))
        ++level;
    return level;
}
} // namespace

MemLabelId GetSharedTextureDataLabel(MemLabelId ownerLabel)
{
    return ownerLabel == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

SharedTextureData::SharedTextureData(MemLabelId label, int width_, int height_, TextureFormat format_, uint64_t imageSize_, int imageCount_,
                                     int mipCount_)
    : memLabel(label), data(label), width(width_), height(height_), format(format_), imageSize(imageSize_), imageCount(imageCount_),
      mipCount(mipCount_)
{
}

bool SharedTextureData::AllocateBuffer(uint64_t byteCount, MemLabelId bufferLabel)
{
    // The old buffer is replaced by an empty one first, so a failure leaves the record with no
    // pixels, not the previous ones.
    data = dynamic_array<uint8_t>(bufferLabel);
    if (byteCount == 0)
        return true;
    if (byteCount > static_cast<uint64_t>(SIZE_MAX / 2))
        return false;
    void* block =
        AllocateMemory(static_cast<size_t>(byteCount), 16, bufferLabel, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block == nullptr)
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(block);
    data.assign_external(bytes, bytes + byteCount);
    // The array takes over the block here and frees it from then on, so nothing else may. The
    // bytes are not yet initialised.
    data.set_owns_data(true);
    return true;
}

SharedTextureData* SharedTextureData::Create(MemLabelId ownerLabel, int width, int height, TextureFormat format, uint64_t imageSize,
                                             int imageCount, int mipCount, uint32_t flags)
{
    return CreateUnderLabel(GetSharedTextureDataLabel(ownerLabel), width, height, format, imageSize, imageCount, mipCount, flags);
}

SharedTextureData* SharedTextureData::CreateWithLabel(MemLabelId label, int width, int height, TextureFormat format, uint64_t imageSize,
                                                      int imageCount, int mipCount, uint32_t flags)
{
    return CreateUnderLabel(label, width, height, format, imageSize, imageCount, mipCount, flags);
}

SharedTextureData* SharedTextureData::CreateEmpty(MemLabelId label)
{
    return CreateUnderLabel(label, 0, 0, kTexFormatNone, 0, 0, 0, 0);
}

SharedTextureData* SharedTextureData::CreateUnderLabel(MemLabelId label, int width, int height, TextureFormat format, uint64_t imageSize,
                                                       int imageCount, int mipCount, uint32_t flags)
{
    void* memory = AllocateMemory(sizeof(SharedTextureData), 8, label, kAllocateOptionNone, __FILE__, __LINE__);
    SharedTextureData* record = new (memory) SharedTextureData(label, width, height, format, imageSize, imageCount, mipCount);
    if ((flags & kAllocateData) == 0)
        return record;
    const uint64_t pixelBytes = static_cast<uint64_t>(GetUncompressedBytesPerPixel(format));
    // One spare pixel follows the last image: two images of 64 bytes at 4 bytes per pixel give
    // 132. data.size() therefore exceeds the real pixel bytes, and a negative image count is
    // treated as zero.
    const uint64_t byteCount = imageSize * static_cast<uint64_t>(std::max(imageCount, 0)) + pixelBytes;
    if (!record->AllocateBuffer(byteCount, label))
    {
        record->Release();
        return nullptr;
    }
    if ((flags & 0xFF) != 0 && !record->data.empty())
        std::memset(record->data.data(), kSharedTextureFillByte, record->data.size());
    return record;
}

SharedTextureData* SharedTextureData::CreateCopy(const SharedTextureData& source)
{
    void* memory = AllocateMemory(sizeof(SharedTextureData), 8, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__);
    // The record itself always lives under kMemTexture, while its buffer keeps the label of the
    // source's buffer.
    SharedTextureData* record = new (memory)
        SharedTextureData(kMemTexture, source.width, source.height, source.format, source.imageSize, source.imageCount, source.mipCount);
    // The source's size already counts its spare pixel, so none is added; an empty source gives a
    // description without pixels.
    if (!record->AllocateBuffer(source.data.size(), source.data.get_memory_label()))
    {
        record->Release();
        return nullptr;
    }
    if (!source.data.empty())
        std::memcpy(record->data.data(), source.data.data(), source.data.size());
    return record;
}

void SharedTextureData::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last holder. The
    // acquire-release order makes the other holders' writes visible before the record is
    // destroyed.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out because memLabel is gone once the destructor has run.
    const MemLabelId label = memLabel;
    this->~SharedTextureData();
    FreeMemory(this, label);
}

bool SharedTextureData::HasSameDescription(const SharedTextureData& other) const
{
    return width == other.width && height == other.height && format == other.format && imageSize == other.imageSize &&
           imageCount == other.imageCount && mipCount == other.mipCount;
}

uint64_t SharedTextureData::GetMipOffset(int mipLevel) const
{
    // The bytes of the levels before this one: for 8x8 at 4 bytes per pixel, level 2 starts at 256
    // + 64 = 320.
    return CalculateMipChainDataSize(width, height, format, mipLevel);
}

int SharedTextureData::GetMipWidth(int mipLevel) const
{
    // The clamp keeps the shift within what a 32-bit int allows, and no side falls below 1: a
    // width of 5 gives 2 at level 1 and 1 from level 2 on.
    return std::max(1, width >> std::clamp(mipLevel, 0, 31));
}

int SharedTextureData::GetMipHeight(int mipLevel) const
{
    return std::max(1, height >> std::clamp(mipLevel, 0, 31));
}

bool SharedTextureData::GetImageReference(ImageView& view, int imageIndex, int mipLevel) const
{
    if (data.empty() || IsAnyCompressedTextureFormat(format))
        return false;
    if (imageIndex < 0 || imageIndex >= imageCount || mipLevel < 0 || mipLevel >= std::max(mipCount, 1))
        return false;
    const int mipWidth = GetMipWidth(mipLevel);
    const int mipHeight = GetMipHeight(mipLevel);
    const uint64_t offset = imageSize * static_cast<uint64_t>(imageIndex) + GetMipOffset(mipLevel);
    const uint64_t levelSize = CalculateImageDataSize(mipWidth, mipHeight, format);
    if (offset + levelSize > data.size())
        return false;
    const int rowBytes = static_cast<int>(GetTextureRowBytes(mipWidth, format));
    // The view points into this record's buffer and copies nothing, so it must not outlive the
    // buffer; the cast lets callers write through it, as CopyMipIntoUploadData does.
    view = ImageView(mipWidth, mipHeight, rowBytes, format, const_cast<uint8_t*>(data.data()) + offset);
    return view.HasPixels();
}

SharedTextureData* SharedTextureData::UnpackCrunchedData(const SharedTextureData& source)
{
    return UnpackCrunchedBytes(source.data.data(), source.data.size(), source.format, source.width, source.height, source.imageCount,
                               source.mipCount, kMemTexture);
}

SharedTextureData* SharedTextureData::UnpackCrunchedBytes(const uint8_t* bytes, size_t size, TextureFormat format, int width, int height,
                                                          int imageCount, int mipCount, MemLabelId label)
{
    TextureFormat unpackedFormat = GetUncrunchedTextureFormat(format);
    const int levels = std::max(mipCount, 1);
    uint8_t* unpacked = DecompressCrunchTexture(bytes, size, unpackedFormat, levels, width, height, imageCount, kMemTempAlloc, 0);
    if (unpacked == nullptr)
        return nullptr;
    // Computed from size as it stands after the decompression call, shared equally between the
    // images; no images gives 0.
    const uint64_t imageSize = imageCount > 0 ? size / static_cast<uint64_t>(imageCount) : 0;
    SharedTextureData* record = CreateUnderLabel(label, width, height, unpackedFormat, imageSize, imageCount, levels, kAllocateData);
    if (record != nullptr && size != 0)
        std::memcpy(record->data.data(), unpacked, size);
    VELTO_FREE(kMemTempAlloc, unpacked);
    return record;
}

bool SharedTextureData::ExtractImage(const ImageView& destination, int blitMode, bool pickMatchingMip, int imageIndex) const
{
    if (data.empty() || !destination.HasPixels() || imageIndex < 0 || imageIndex >= imageCount)
        return false;
    if (GetUncrunchedTextureFormat(format) != format)
    {
        SharedTextureData* unpacked = UnpackCrunchedData(*this);
        if (unpacked == nullptr)
        {
            ErrorString("Decrunching failed.");
            return false;
        }
        // The unpacked record has an uncrunched format, so this recursion goes one level deep.
        const bool extracted = unpacked->ExtractImage(destination, blitMode, pickMatchingMip, imageIndex);
        unpacked->Release();
        return extracted;
    }
    const int level = pickMatchingMip ? SharedTextureBestMatchingMip(*this, destination.width, destination.height) : 0;
    const int levelWidth = GetMipWidth(level);
    const int levelHeight = GetMipHeight(level);
    ImageView levelView;
    // Declared outside the branch because levelView points at its pixels until the blits below are
    // done.
    ImageBuffer decompressed;
    if (IsAnyCompressedTextureFormat(format))
    {
        const GraphicsFormatImageServices& services = GetGraphicsFormatImageServices();
        if (services.decompressImages == nullptr)
            return false;
        // The range is tested before decoding because the decompressor gets a bare pointer with no
        // length.
        const uint64_t offset = imageSize * static_cast<uint64_t>(imageIndex) + GetMipOffset(level);
        if (offset + CalculateImageDataSize(levelWidth, levelHeight, format) > data.size())
            return false;
        decompressed.Allocate(levelWidth, levelHeight, 0, kTexFormatRGBA32);
        if (!decompressed.HasPixels() ||
            !services.decompressImages(format, kTexFormatRGBA32, levelWidth, levelHeight, data.data() + offset, decompressed.pixels))
            return false;
        levelView = decompressed;
    }
    else if (!GetImageReference(levelView, imageIndex, level))
    {
        return false;
    }
    // A positive mode blits the level over the destination; mode 0 places it unscaled at the
    // corner and passes its size to ExtendEdges for the area beyond.
    if (blitMode > 0)
    {
        ImageView::BlitFrom(destination, levelView, blitMode);
        return true;
    }
    ImageView::BlitFromAt(destination, 0, 0, levelView);
    ImageView::ExtendEdges(destination, levelWidth, levelHeight);
    return true;
}

void SharedTextureData::CopyMipIntoUploadData(const SharedTextureData& source, int imageIndex, int mipLevel, bool scaled)
{
    if (source.width == 0 || source.height == 0)
        return;
    // Unscaled compressed data is copied block by block. GetImageReference below refuses
    // compressed formats, so a scaled copy into one leaves the level unchanged.
    if (!scaled && IsAnyCompressedTextureFormat(format))
    {
        CopyCompressedMipPadded(source, imageIndex, mipLevel);
        return;
    }
    ImageView level;
    if (!GetImageReference(level, imageIndex, mipLevel))
        return;
    source.ExtractImage(level, scaled ? 2 : 0, true, imageIndex);
}

void SharedTextureData::CopyCompressedMipPadded(const SharedTextureData& source, int imageIndex, int mipLevel)
{
    // PVRTC data is not laid out in rows of blocks (and its levels have
    // minimum sizes the row copy does not know): it is not padded.
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        return;
    const int destinationWidth = GetMipWidth(mipLevel);
    const int destinationHeight = GetMipHeight(mipLevel);
    // The skip is capped at the source's last level, which may still be too large; the test below
    // then gives up.
    const int sourceLevel =
        std::min(CalculateMipSkipForSize(source.width, source.height, destinationWidth, destinationHeight), std::max(source.mipCount, 1) - 1);
    const int sourceWidth = source.GetMipWidth(sourceLevel);
    const int sourceHeight = source.GetMipHeight(sourceLevel);
    const uint64_t sourceOffset = source.imageSize * static_cast<uint64_t>(imageIndex) + source.GetMipOffset(sourceLevel);
    const uint64_t destinationOffset = imageSize * static_cast<uint64_t>(imageIndex) + GetMipOffset(mipLevel);
    // Both ranges must lie in their buffers, and the source level must fit the destination with
    // the same format, else the destination level stays untouched. A 6x4 level passes for an 8x4
    // one, a 12x8 level does not.
    if (sourceOffset + CalculateImageDataSize(sourceWidth, sourceHeight, source.format) > source.data.size() ||
        destinationOffset + CalculateImageDataSize(destinationWidth, destinationHeight, format) > data.size() ||
        sourceWidth > destinationWidth || sourceHeight > destinationHeight || source.format != format || data.empty() ||
        source.data.empty())
        return;
    CopyCompressedBlocksPadded(format, source.data.data() + sourceOffset, sourceWidth, sourceHeight, data.data() + destinationOffset,
                               destinationWidth, destinationHeight, true);
}
