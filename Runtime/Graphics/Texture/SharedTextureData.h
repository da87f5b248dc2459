#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// The CPU pixels of a 2D texture or cubemap: imageCount images one after
// another, each imageSize bytes holding its mip levels from the largest.
// Reference-counted: the texture, uploads in flight and the render thread
// each hold one reference; whoever drops the last one frees the record. A
// holder that writes first asks its owner for a private copy while others
// share the record.
struct SharedTextureData
{
    // Creation flags: kAllocateData sizes the buffer; a non-zero low byte
    // fills it with 0xCD.
    enum : uint32_t
    {
        kFillData = 0x1,
        kAllocateData = 0x100,
    };

    // A record with one reference, allocated under "TextureCache" when the
    // owner's label is "TextureCache", else "Texture". With kAllocateData the
    // buffer holds imageSize x imageCount plus one pixel of uncompressed
    // formats; null when that storage cannot be had (the caller reports).
    static SharedTextureData* Create(MemLabelId ownerLabel, int width, int height, TextureFormat format, uint64_t imageSize, int imageCount,
                                     int mipCount, uint32_t flags);
    // A copy under "Texture" with one reference: the description, and the
    // bytes into a buffer under the source buffer's label. Null when the
    // storage cannot be had.
    static SharedTextureData* CreateCopy(const SharedTextureData& source);
    // A record under exactly the given label (the record and its bytes),
    // with the same creation flags as Create.
    static SharedTextureData* CreateWithLabel(MemLabelId label, int width, int height, TextureFormat format, uint64_t imageSize,
                                              int imageCount, int mipCount, uint32_t flags);
    // A record with no layout and no bytes under the label.
    static SharedTextureData* CreateEmpty(MemLabelId label);

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference frees the buffer and the record.
    void Release();
    int32_t GetRefCount() const { return refCount.load(std::memory_order_acquire); }

    // Width, height, format, imageSize, imageCount and mipCount all equal.
    bool HasSameDescription(const SharedTextureData& other) const;
    bool HasSameLayout(const SharedTextureData& other) const { return HasSameDescription(other); }

    uint8_t* GetData() { return data.data(); }
    const uint8_t* GetData() const { return data.data(); }
    bool HasData() const { return !data.empty(); }
    // Byte offset and size of one mip level inside an image.
    uint64_t GetMipOffset(int mipLevel) const;
    int GetMipWidth(int mipLevel) const;
    int GetMipHeight(int mipLevel) const;
    // A view of one image and mip level; false without data, for
    // block-compressed formats and for an image or level outside the record.
    bool GetImageReference(ImageView& view, int imageIndex, int mipLevel) const;
    bool GetImageView(ImageView& view, int imageIndex, int mipLevel) const { return GetImageReference(view, imageIndex, mipLevel); }

    // Copies an image into the destination: the level whose size best
    // matches the destination when pickMatchingMip is set, else level 0;
    // block formats go through the block decompressor first. With a blit
    // mode above 0 the level is scaled to the destination; without, it lands
    // at the top-left and its last column and row are repeated outwards.
    // False when there is nothing to copy or the format cannot be read.
    bool ExtractImage(const ImageView& destination, int blitMode, bool pickMatchingMip, int imageIndex) const;

    // The crunched record's data unpacked into a new record of the block
    // format (one full chain per image); null after the unpacking logged why.
    static SharedTextureData* UnpackCrunchedData(const SharedTextureData& source);
    // The same unpacking from raw crunched bytes (all images, no skip) into
    // a record under the label; null when the decoder refuses them.
    static SharedTextureData* UnpackCrunchedBytes(const uint8_t* bytes, size_t size, TextureFormat format, int width, int height,
                                                  int imageCount, int mipCount, MemLabelId label);

    // Fills level mipLevel of image imageIndex of this upload copy from the
    // source: scaled when scaled is set, else unscaled at the top-left
    // (CopyCompressedMipPadded for block formats).
    void CopyMipIntoUploadData(const SharedTextureData& source, int imageIndex, int mipLevel, bool scaled);
    // The block rows of the source level CalculateMipSkipForSize picks for
    // this level's size, at the top-left, the rest zero.
    void CopyCompressedMipPadded(const SharedTextureData& source, int imageIndex, int mipLevel);

    MemLabelId memLabel;
    std::atomic<int32_t> refCount{1};
    dynamic_array<uint8_t> data;
    int32_t width = 0;
    int32_t height = 0;
    TextureFormat format = kTexFormatNone;
    uint64_t imageSize = 0;
    int32_t imageCount = 0;
    int32_t mipCount = 0;

private:
    SharedTextureData(MemLabelId label, int width, int height, TextureFormat format, uint64_t imageSize, int imageCount, int mipCount);
    // Only Release destroys a record.
    ~SharedTextureData() = default;
    bool AllocateBuffer(uint64_t byteCount, MemLabelId bufferLabel);
    static SharedTextureData* CreateUnderLabel(MemLabelId label, int width, int height, TextureFormat format, uint64_t imageSize,
                                               int imageCount, int mipCount, uint32_t flags);
};

// The record's label for a texture whose own label is ownerLabel.
MemLabelId GetSharedTextureDataLabel(MemLabelId ownerLabel);
