#pragma once

#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// Byte sizes of image levels and mip chains. Every size is a 64-bit count,
// computed in 64 bits, so that large images never wrap.

// Bytes of one level of width x height pixels: 4x4 blocks for the block
// formats (with the PVRTC minimum sizes and the ASTC block edges), two bytes
// per pixel for YUY2, otherwise height x the row size. 0 for a width or
// height below 1 and for formats without a size (crunch-packed, unknown).
uint64_t CalculateImageDataSize(int width, int height, TextureFormat format);

// Levels of a full chain: the index of the highest set bit of the largest
// dimension (31 for a negative value), plus one; 0 for 0 x 0 x 0.
int CalculateMipMapCount(int width, int height, int depth);
// How many top levels to leave out so that a width x height image fits a
// targetWidth x targetHeight one: the larger of the two differences of the
// dimensions' ceil(log2) (that of 0 counts as -1), at least 0. A dimension is
// read as an unsigned 32-bit count.
int CalculateMipSkipForSize(int width, int height, int targetWidth, int targetHeight);
// Bytes of the first mipCount 2D levels; 0 when width or height is 0.
uint64_t CalculateMipChainDataSize(int width, int height, TextureFormat format, int mipCount);
uint64_t CalculateFullMipChainDataSize(int width, int height, TextureFormat format);
uint64_t CalculateMipLevelDataSize(int width, int height, TextureFormat format, int level);

// Copies a block-compressed image into a destination whose block rows are at
// least as long and which has at least as many of them; with padWithZeros the
// rest of every destination row and the remaining rows are zeroed.
void CopyCompressedBlocksPadded(TextureFormat format, const void* source, int sourceWidth, int sourceHeight, void* destination,
                                int destinationWidth, int destinationHeight, bool padWithZeros);
// Widens 8-byte colour blocks into 16-byte blocks led by an opaque alpha block.
void ExpandDXT1ToDXT5(const void* source, int width, int height, void* destination, int destinationWidth);
