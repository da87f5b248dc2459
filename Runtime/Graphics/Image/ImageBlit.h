#pragma once

#include <cstdint>

#include "Runtime/Graphics/Image/ImageFormatConversion.h"
#include "Runtime/Graphics/Image/ImageView.h"

// Copying pixels between image views: a row copy for the same format and size,
// row conversions between formats, and point or bilinear scaling when asked
// for. Failures log one error and leave the destination untouched; empty
// views are ignored.

enum ImageBlitFilter
{
    kImageBlitNone = 0,     // the size common to both views, never scaled
    kImageBlitPoint = 1,
    kImageBlitBilinear = 2,
};

struct ImageRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The overlap of two rectangles; width and height never below 0. Sums are
// taken in 64 bits, so sizes near the integer maximum clip correctly.
ImageRect IntersectRects(const ImageRect& a, const ImageRect& b);

void BlitImage(const ImageView& source, const ImageView& destination, int filter);
// As BlitImage, with the source read bottom-up.
void BlitImageFlipped(const ImageView& source, const ImageView& destination, int filter);
// The source's top-left pixel at (x, y) of the destination, clipped, unscaled.
void BlitImageAt(const ImageView& source, const ImageView& destination, int x, int y);
void BlitImageAtFlipped(const ImageView& source, const ImageView& destination, int x, int y);
// Converts the formats over the common size.
void RemapImage(const ImageView& source, const ImageView& destination);
// Scaling for formats that are not floating point (filter 1 or 2).
void BlitImageScaled(const ImageView& source, const ImageView& destination, int filter);
// The path taken when either format is floating point.
void BlitFloatImage(const ImageView& source, const ImageView& destination, int filter);
// Bilinear scaling between two views of the same floating-point format.
void BlitFloatImageBilinear(const ImageView& source, const ImageView& destination);

// Filter 1: the point sampler for the format's bytes per pixel (1 to 4);
// filter 2: the format's bilinear sampler; otherwise empty.
RowRoutine GetRowSampler(TextureFormat format, int filter);

// Steps and starts (16.16) of one axis from source size s to destination size d.
struct ImageScaleAxis
{
    uint32_t start;
    uint32_t step;
};
ImageScaleAxis CalculateBilinearScaleAxis(int sourceSize, int destinationSize);
ImageScaleAxis CalculatePointScaleAxis(int sourceSize, int destinationSize);

// Puts the image blit behind the pixel-format conversions
// (GraphicsFormatImageServices). Runs in the runtime's initialise pass; the
// clean-up pass takes it out again.
void InstallImageGraphicsFormatServices();
