#pragma once

#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// How many top mip levels a texture upload skips: the requested skip (taken
// in 0..31), lowered until the level is at least 8 by 8 (one more level kept
// when keepOneMore is set, for a level that was found), at most the last
// level, and raised until the level fits the caps' maxTextureSize.
int GetMipSkipCount(int requestedSkip, int mipCount, int width, int height, bool keepOneMore);

// Skips the levels: the data offset grows by each skipped level's bytes,
// width and height halve (at least 1). False when the resulting level still
// passes maxTextureSize.
bool SkipMipLevelsForUpload(int requestedSkip, TextureFormat format, int mipCount, uint64_t& dataOffset, int& width, int& height,
                            int& outSkip, bool keepOneMore);

// The format compressed data of a format is decoded into before upload:
// RGBAHalf for BC6H on a device that samples it, else RGBA32.
TextureFormat GetDecompressedTextureFormat(TextureFormat format);
