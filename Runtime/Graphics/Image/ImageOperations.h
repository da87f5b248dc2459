#pragma once

#include <cstddef>

#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Seam.h"

// Whole-image operations: clearing to a colour under a channel mask, and
// resampling into another size through the image resampler.

enum ImageClearMask
{
    kImageClearColor = 1 << 0, // R, G and B
    kImageClearAlpha = 1 << 1,
};

// Sets the masked channels of every pixel; the other bits keep their values.
// Floating-point formats are refused with an error.
void ClearImage(const ImageView& view, const ColorRGBA32& color, int clearMask);

// Resamples source into destination (same format) with the image resampler:
// Mitchell when shrinking an axis (the scaled kernel for float formats), cubic
// B-spline otherwise, clamped edges, sRGB when asked. Answers the resampler's
// result; formats outside its table are refused and nothing is written.
bool ResampleImage(const ImageView& source, const ImageView& destination, int sRGB);

// The image resampler's entry. Its working memory comes from the allocation
// callbacks.
enum ImageResamplerCode
{
    kResamplerData8Bit = 0,
    kResamplerData16Bit = 1,
    kResamplerDataFloat = 3,
    kResamplerEdgeClamp = 1,
    kResamplerFilterCubicBSpline = 3,
    kResamplerFilterMitchell = 5,
    kResamplerFilterScaledMitchell = 6,
    kResamplerColorSpaceLinear = 0,
    kResamplerColorSpaceSRGB = 1,
};

struct ImageResamplerAllocator
{
    void* (*allocate)(size_t size, void* userData);
    void (*free)(void* block, void* userData);
    void* userData;
};

struct ImageResamplerArguments
{
    const void* sourcePixels;
    int sourceWidth, sourceHeight, sourceRowBytes;
    void* destinationPixels;
    int destinationWidth, destinationHeight, destinationRowBytes;
    int dataType;
    int channelCount;
    int alphaChannel; // -1 for none
    int flags;
    int edgeModeX, edgeModeY;
    int filterX, filterY;
    int colorSpace;
    ImageResamplerAllocator allocator;
};

typedef bool (*ResizeImagePixelsFunction)(const ImageResamplerArguments& arguments);

// The resampler of ImageResampler.h (ResizeImageFull) unless another is
// installed here (tests record the arguments through it).
struct ImageResizeServices
{
    ResizeImagePixelsFunction resize = nullptr;
};
VELTO_SEAM_SHARED(ImageResizeServices, GetImageResizeServices, "(tests)")
bool ResizeImagePixels(const ImageResamplerArguments& arguments);
