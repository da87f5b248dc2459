/*
 * Unpacks a crunch container into one buffer that holds a mip chain per image, back to back. The
 * container's reported format settles the block format, the output is sized and allocated from
 * that, and each level is then unpacked for all images by one decoder call. An opened context is
 * closed exactly once on whichever path leaves the function, and failures after the allocation
 * also free the output.
 */
#include "Runtime/Graphics/Image/CrunchDecompression.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// The texture format a crunch format unpacks to; the caller's for the others.
TextureFormat CrunchTextureFormat(int32_t crunchFormat, TextureFormat callerFormat)
{
    switch (crunchFormat)
    {
    case 0:
        return kTexFormatDXT1;
    case 1:
        return kTexFormatDXT3;
    case 2:
        return kTexFormatDXT5;
    case 10:
        return kTexFormatETC_RGB4;
    case 12:
        return kTexFormatETC2_RGBA8;
    default:
        return callerFormat;
    }
}

// The shift is capped at 31 because shifting an int by its full width is undefined. The result
// never drops below 1: 5 becomes 2 at level 1 and 1 at level 3.
int CrunchMipDimension(int value, int level)
{
    return std::max(value >> std::min(level, 31), 1);
}
} // namespace

uint32_t GetCrunchFormatBytesPerBlock(int32_t crunchFormat)
{
    return crunchFormat == 0 || (crunchFormat >= 9 && crunchFormat <= 11) ? 8u : 16u;
}

uint8_t* DecompressCrunchTexture(const void* data, size_t& dataSize, TextureFormat& format, int mipCount, int width, int height,
                                 int imageCount, MemLabelId label, int firstMip)
{
    CrunchDecoder& decoder = GetCrunchDecoder();
    // Open takes a 32-bit size, so larger data is refused here instead of being truncated. The
    // null context then shares the error path of data that cannot be opened.
    void* context = dataSize <= UINT32_MAX ? decoder.Open(data, static_cast<uint32_t>(dataSize)) : nullptr;
    CrunchTextureInfo info;
    info.structSize = sizeof(CrunchTextureInfo);
    if (context == nullptr || !decoder.GetTextureInfo(context, info))
    {
        if (context != nullptr)
            decoder.Close(context);
        ErrorString("Failed getting crunch texture info.");
        return nullptr;
    }
    if (info.userData0 != 1)
    {
        decoder.Close(context);
        ErrorString("The texture could not be loaded because it has been encoded with an older version of Crunch. This happens when "
                    "loading asset bundles with crunch-compressed textures that an older version of the engine built.");
        return nullptr;
    }

    format = CrunchTextureFormat(info.format, format);

    const int firstLevel = std::max(std::min(firstMip, mipCount - 1), 0);
    const int firstWidth = CrunchMipDimension(width, firstLevel);
    const int firstHeight = CrunchMipDimension(height, firstLevel);
    const uint64_t chainSize = CalculateFullMipChainDataSize(firstWidth, firstHeight, format);
    // The product can wrap in 64 bits; dividing it by imageCount and comparing with chainSize
    // detects that. The test for imageCount <= 0 comes first, so the division never sees zero.
    const uint64_t totalSize = imageCount > 0 ? chainSize * static_cast<uint64_t>(imageCount) : 0;
    if (imageCount <= 0 || totalSize / static_cast<uint64_t>(imageCount) != chainSize || totalSize > SIZE_MAX)
    {
        decoder.Close(context);
        ErrorString("Failed unpacking crunch mip level.");
        return nullptr;
    }
    uint8_t* output = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(label, static_cast<size_t>(totalSize), 16));
    dataSize = static_cast<size_t>(totalSize);

    const uint32_t bytesPerBlock = GetCrunchFormatBytesPerBlock(info.format);
    dynamic_array<void*> destinations(static_cast<size_t>(imageCount), kMemTempAlloc);
    uint64_t levelOffset = 0;
    // The level number counts from the container's top level, while levelOffset counts bytes from
    // firstLevel, because skipped levels take no room in the output.
    for (int level = firstLevel; level < mipCount; ++level)
    {
        const int levelWidth = CrunchMipDimension(width, level);
        const int levelHeight = CrunchMipDimension(height, level);
        const uint64_t levelSize = CalculateImageDataSize(levelWidth, levelHeight, format);
        // Partial blocks count as whole ones: a width of 10 needs 3 blocks, which is 24 bytes at 8
        // bytes per block.
        const uint32_t rowPitch = static_cast<uint32_t>((levelWidth + 3) / 4) * bytesPerBlock;
        // A container whose blocks or faces do not fit what the texture
        // describes would be unpacked past the output.
        const bool fits = static_cast<uint64_t>((levelHeight + 3) / 4) * rowPitch <= levelSize && levelOffset + levelSize <= chainSize &&
                          info.faces <= static_cast<uint32_t>(imageCount);
        // A level sits at the same offset in every image's chain. With chains of 1000 bytes, image
        // 2 at level offset 800 is unpacked to byte 2800.
        for (int image = 0; image < imageCount; ++image)
            destinations[image] = output + static_cast<uint64_t>(image) * chainSize + levelOffset;
        if (!fits || !decoder.UnpackLevel(context, destinations.data(), static_cast<uint32_t>(std::min<uint64_t>(levelSize, UINT32_MAX)),
                                          rowPitch, static_cast<uint32_t>(level)))
        {
            VELTO_FREE(label, output);
            decoder.Close(context);
            ErrorString("Failed unpacking crunch mip level.");
            return nullptr;
        }
        levelOffset += levelSize;
    }

    // Close frees the context even when it reports a failure, so just the output is left to
    // release.
    if (!decoder.Close(context))
    {
        VELTO_FREE(label, output);
        ErrorString("Failed crunch end.");
        return nullptr;
    }
    return output;
}
