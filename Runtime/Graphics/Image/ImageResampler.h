#pragma once

#include <cstddef>

#include "Runtime/Graphics/Image/ImageOperations.h"

// The separable, filter-based image resampler behind ResampleImage: 8-, 16-,
// 32-bit unsigned and float elements, 1 to 64 channels, linear or sRGB, with
// optional alpha weighting. Per axis a list of normalised contributions maps
// output pixels to input pixels (outside pixels by the edge mode); rows are
// decoded to linear floats once, resampled horizontally into a ring of rows,
// then combined vertically and encoded. All working memory is one block from
// the arguments' allocator.

enum ImageResamplerFilter
{
    kResamplerFilterDefault = 0,
    kResamplerFilterBox = 1,
    kResamplerFilterTriangle = 2,
    kResamplerFilterCatmullRom = 4,
};

enum ImageResamplerEdge
{
    kResamplerEdgeReflect = 2,
    kResamplerEdgeWrap = 3,
    kResamplerEdgeZero = 4,
};

enum : int
{
    kResamplerData32Bit = 2,
    // Flags: alpha is premultiplied (no weighting); alpha goes through the
    // colour-space conversion too.
    kResamplerFlagAlphaPremultiplied = 1,
    kResamplerFlagAlphaUsesColorSpace = 2,
};

// The part of the source mapped onto the whole output, in normalised
// coordinates, or an explicit per-axis scale and offset.
struct ImageResamplerRegion
{
    float s0 = 0.0f, t0 = 0.0f, s1 = 1.0f, t1 = 1.0f;
    bool useTransform = false;
    float xScale = 1.0f, yScale = 1.0f, xOffset = 0.0f, yOffset = 0.0f;
};

// False, with the output untouched, for more than 64 (or no) channels, a
// filter above 6, an alpha channel not below the channel count, an unknown
// data type or edge mode, empty images, or a failed allocation.
bool ResizeImage(const ImageResamplerArguments& arguments, const ImageResamplerRegion& region);
bool ResizeImageFull(const ImageResamplerArguments& arguments);
// The working block ResizeImage asks for (0 for refused arguments).
size_t GetResampleMemorySize(const ImageResamplerArguments& arguments, const ImageResamplerRegion& region);

// The filter an axis uses for filter 0: Catmull-Rom when it upsamples (scale
// above 1), Mitchell otherwise.
int ResolveResamplerFilter(int filter, float scale);
// The kernel and its support in pixels at a scale (testing and the tables).
float EvaluateResamplerKernel(int filter, float x, float scale);
float GetResamplerFilterSupport(int filter, float scale);
