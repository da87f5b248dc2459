/*
 * Computes the byte sizes of image levels and mip chains, and copies block-compressed images into
 * layouts with longer rows or larger blocks. CalculateImageDataSize is the base: the chain and
 * level functions shrink the dimensions through ShiftedMipDimension and ask it for the size of
 * each level. The block helpers supply the bytes and edge of a block to both the size rules and
 * the padded copy. No state is kept between calls.
 */
#include "Runtime/Graphics/Image/ImageDataSize.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

namespace
{
constexpr int kAstcBlockEdges[5] = {5, 6, 8, 10, 12};

// Rounds up for values from 0. The sum is taken in 64 bits, so an int dimension near its maximum
// does not overflow: 5 over 4 gives (5 + 3) / 4 = 2.
uint64_t CeilDivide(int64_t value, int64_t divisor)
{
    return static_cast<uint64_t>((value + divisor - 1) / divisor);
}

// A partly covered block at the right or bottom counts as a whole one: 5 x 5 pixels at edge 4 are
// 2 x 2 = 4 blocks.
uint64_t BlocksOfEdge(int width, int height, int edge)
{
    return CeilDivide(width, edge) * CeilDivide(height, edge);
}

// Index of the highest set bit; 31 for negative values, -1 for 0.
int HighestBitIndex(int value)
{
    if (value == 0)
        return -1;
    return 31 - std::countl_zero(static_cast<uint32_t>(value));
}

// Shifting by 32 or more is undefined in C++: the count is masked, which is
// the same as taking it modulo 32.
int ShiftedMipDimension(int value, int level)
{
    // The lower bound of 1 keeps the short side of a long image from vanishing: 16 x 2 at level 3
    // is 2 x 1.
    return std::max(value >> (level & 31), 1);
}

// The default also takes in unlisted formats, so the result has a meaning only for block formats.
int CompressedBlockBytes(TextureFormat format)
{
    switch (static_cast<int>(format))
    {
        case 10:
        case 26:
        case 34:
        case 41:
        case 42:
        case 45:
        case 46:
            return 8;
        default:
            return 16;
    }
}

// Two runs of five numbers share the edge table, so 51 and 57 both give 8. Format 54 lies between
// the runs and gets 4.
int CompressedBlockEdge(TextureFormat format)
{
    const int value = static_cast<int>(format);
    if (value >= 49 && value <= 53)
        return kAstcBlockEdges[value - 49];
    if (value >= 55 && value <= 59)
        return kAstcBlockEdges[value - 55];
    return 4;
}
} // namespace

uint64_t CalculateImageDataSize(int width, int height, TextureFormat format)
{
    if (width < 1 || height < 1)
        return 0;
    switch (static_cast<int>(format))
    {
        case 10:
        case 26:
        case 34:
        case 41:
        case 42:
        case 45:
        case 46:
        case 24:
        case 25:
        case 27:
        case 11:
        case 12:
        case 44:
        case 43:
        case 47:
        case 48:
        case 54:
            return BlocksOfEdge(width, height, 4) * CompressedBlockBytes(format);
        case 30:
        case 31:
            // The width rounded up to 8 is also the byte count of a block row, as 8 x 4 pixels
            // take 8 bytes here. A 4 x 4 image is raised to 16 x 8 and takes 16 * 2 = 32 bytes.
            return ((static_cast<uint64_t>(std::max(width, 16)) + 7) & ~uint64_t{7}) * CeilDivide(std::max(height, 8), 4);
        case 32:
        case 33:
            return CeilDivide(std::max(width, 8), 4) * CeilDivide(std::max(height, 8), 4) * 8;
        case 49:
        case 50:
        case 51:
        case 52:
        case 53:
        case 55:
        case 56:
        case 57:
        case 58:
        case 59:
            return BlocksOfEdge(width, height, CompressedBlockEdge(format)) * 16;
        case 21:
            return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 2;
        default:
            // Widening each factor before multiplying keeps the product from wrapping in 32 bits.
            return static_cast<uint64_t>(height) * static_cast<uint64_t>(width) *
                   static_cast<uint64_t>(GetTextureFormatBytesPerPixel(format));
    }
}

int CalculateMipMapCount(int width, int height, int depth)
{
    // 256 x 64 x 1 has highest bits 8, 6 and 0, which gives 9 levels.
    return std::max({HighestBitIndex(width), HighestBitIndex(height), HighestBitIndex(depth)}) + 1;
}

// ceil(log2 x) of an unsigned 32-bit count, -1 for 0.
static int ImageSizeCeilLog2(int value)
{
    // Held in 64 bits because std::bit_ceil needs a representable result: counts above 2^31 round
    // up to 2^32.
    const uint64_t size = static_cast<uint32_t>(value);
    if (size == 0)
        return -1;
    return 63 - std::countl_zero(std::bit_ceil(size));
}

int CalculateMipSkipForSize(int width, int height, int targetWidth, int targetHeight)
{
    // 1000 x 500 into 256 x 256 gives 10 - 8 = 2 and 9 - 8 = 1, so two levels are skipped and the
    // image starts at 250 x 125.
    const int skip = std::max(ImageSizeCeilLog2(width) - ImageSizeCeilLog2(targetWidth),
                              ImageSizeCeilLog2(height) - ImageSizeCeilLog2(targetHeight));
    return std::max(skip, 0);
}

uint64_t CalculateMipChainDataSize(int width, int height, TextureFormat format, int mipCount)
{
    // Must come before the loop: ShiftedMipDimension raises 0 to 1, so an empty image would
    // otherwise be charged for 1 x 1 levels.
    if (width == 0 || height == 0)
        return 0;
    uint64_t total = 0;
    for (int level = 0; level < mipCount; ++level)
        total += CalculateImageDataSize(ShiftedMipDimension(width, level), ShiftedMipDimension(height, level), format);
    return total;
}

// The chain ends at 1 x 1. For format 10, 8 x 8 has four levels of 32, 8, 8 and 8 bytes, 56 in
// all.
uint64_t CalculateFullMipChainDataSize(int width, int height, TextureFormat format)
{
    const int highest = std::max(HighestBitIndex(width), HighestBitIndex(height));
    return CalculateMipChainDataSize(width, height, format, highest < 0 ? 1 : highest + 1);
}

uint64_t CalculateMipLevelDataSize(int width, int height, TextureFormat format, int level)
{
    return CalculateImageDataSize(ShiftedMipDimension(width, level), ShiftedMipDimension(height, level), format);
}

// The source is tightly packed, while destination rows are spaced by their own width. With 8-byte
// blocks of edge 4, a source 12 wide and a destination 16 wide, 24 bytes are copied per row and
// the last 8 are zeroed or, without padWithZeros, left as they were.
void CopyCompressedBlocksPadded(TextureFormat format, const void* source, int sourceWidth, int sourceHeight, void* destination,
                                int destinationWidth, int destinationHeight, bool padWithZeros)
{
    const int blockBytes = CompressedBlockBytes(format);
    const int blockEdge = CompressedBlockEdge(format);
    const uint64_t sourceRows = CeilDivide(sourceHeight, blockEdge);
    const size_t sourceRowBytes = CeilDivide(sourceWidth, blockEdge) * blockBytes;
    const size_t destinationRowBytes = CeilDivide(destinationWidth, blockEdge) * blockBytes;
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint8_t* to = static_cast<uint8_t*>(destination);
    for (uint64_t row = 0; row < sourceRows; ++row)
    {
        std::memcpy(to, from, sourceRowBytes);
        if (padWithZeros && destinationRowBytes > sourceRowBytes)
            std::memset(to + sourceRowBytes, 0, destinationRowBytes - sourceRowBytes);
        from += sourceRowBytes;
        to += destinationRowBytes;
    }
    const uint64_t destinationRows = CeilDivide(destinationHeight, blockEdge);
    // After the loop the write pointer stands at the first row the source did not fill, so one
    // memset clears the rest.
    if (padWithZeros && destinationRows > sourceRows)
        std::memset(to, 0, (destinationRows - sourceRows) * destinationRowBytes);
}

void ExpandDXT1ToDXT5(const void* source, int width, int height, void* destination, int destinationWidth)
{
    const int blocksPerRow = (width + 3) / 4;
    const int blockRows = (height + 3) / 4;
    const size_t destinationRowBytes = CeilDivide(destinationWidth, 4) * 16;
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint8_t* to = static_cast<uint8_t*>(destination);
    for (int row = 0; row < blockRows; ++row)
    {
        for (int block = 0; block < blocksPerRow; ++block)
        {
            // Eight 0xFF bytes make both alpha endpoints 255 and every index 7, which decodes to
            // 255 in that mode. The colour half follows at offset 8, so the blocks double in size
            // and the two buffers must not overlap.
            std::memset(to + block * 16, 0xFF, 8);
            std::memcpy(to + block * 16 + 8, from + block * 8, 8);
        }
        from += static_cast<size_t>(blocksPerRow) * 8;
        // Steps by the destination's own row length; blocks beyond the source's width are not
        // written.
        to += destinationRowBytes;
    }
}
