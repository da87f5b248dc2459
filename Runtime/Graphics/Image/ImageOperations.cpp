/*
 * Clears, flips and resamples whole images described by an ImageView. Clearing and flipping work
 * in place, row by row through GetRow, and take their layout from the pixel format description.
 * Resampling translates two views into one ImageResamplerArguments and passes it to
 * ResizeImagePixels, which calls the installed resize function or, without one, the full
 * resampler. The resampler gets its working memory through the two callbacks defined here.
 */
#include "Runtime/Graphics/Image/ImageOperations.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Image/ImageFormatConversion.h"
#include "Runtime/Graphics/Image/ImageFormatConversionInternal.h"
#include "Runtime/Graphics/Image/ImageResampler.h"
#include "Runtime/Graphics/Image/PixelFormatDescription.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool ResizeWholeImage(const ImageResamplerArguments& arguments)
{
    return ResizeImageFull(arguments);
}

// The 8-bit value v placed so that its top bit lands on the top bit of mask.
uint32_t PlaceClearValue(uint8_t v, uint32_t mask)
{
    // A format that lacks the channel has a zero mask and contributes no bits.
    if (mask == 0)
        return 0;
    // For mask 0xF800 the top bit is 15, so 0xFF shifts left by 8 and is masked to 0xF800. For
    // mask 0x1F it is 4, so 0x80 shifts right by 3 to 0x10. Narrow channels lose their low bits by
    // truncation, without rounding.
    const int top = 31 - std::countl_zero(mask);
    const uint32_t placed = top >= 7 ? static_cast<uint32_t>(v) << (top - 7) : static_cast<uint32_t>(v) >> (7 - top);
    return placed & mask;
}

template <int Bytes>
void FillMaskedPixels(const ImageView& view, uint32_t value, uint32_t mask)
{
    for (int y = 0; y < view.height; ++y)
    {
        uint8_t* p = view.GetRow(y);
        for (int x = 0; x < view.width; ++x, p += Bytes)
        {
            // Starts at zero because the copy fills only the low `Bytes` bytes; memcpy also allows
            // pixels at any address, which 3-byte formats need.
            uint32_t pixel = 0;
            std::memcpy(&pixel, p, Bytes);
            // Bits outside the mask come from the old pixel, so each pixel is read before it is
            // written, even when all channels are cleared.
            pixel = (value & mask) | (pixel & ~mask);
            std::memcpy(p, &pixel, Bytes);
        }
    }
}

struct ResamplerFormatParameters
{
    // Compared with the numeric value of TextureFormat, so renumbering that enum would break the
    // table.
    int format;
    int channels;
    // Zero-based position of alpha within the pixel's channels, or -1 when the resampler has none
    // to treat as alpha.
    int alphaChannel;
    int dataType;
};

constexpr ResamplerFormatParameters kResamplerFormats[] = {
    {1, 1, 0, kResamplerData8Bit},      {3, 3, -1, kResamplerData8Bit},     {8, 3, -1, kResamplerData8Bit},
    {4, 4, 3, kResamplerData8Bit},      {14, 4, 3, kResamplerData8Bit},     {5, 4, 0, kResamplerData8Bit},
    {9, 1, -1, kResamplerData16Bit},    {23, 3, -1, kResamplerDataFloat},   {6, 4, 0, kResamplerDataFloat},
    {20, 4, 3, kResamplerDataFloat},
};

ResamplerFormatParameters GetResamplerFormatParameters(TextureFormat format)
{
    for (const ResamplerFormatParameters& p : kResamplerFormats)
    {
        if (p.format == static_cast<int>(format))
            return p;
    }
    // A format outside the table is not rejected here: it carries a channel count of -1 onward,
    // and the refusal is left to the resampler.
    return {static_cast<int>(format), -1, -1, kResamplerData8Bit};
}

// Called once per axis, so the two can differ: 8-bit 256x64 to 128x128 uses Mitchell across and
// cubic B-spline down. An unchanged size counts as not shrinking.
int ChooseResamplerFilter(int sourceSize, int destinationSize, int dataType)
{
    if (destinationSize < sourceSize)
        return dataType == kResamplerDataFloat ? kResamplerFilterScaledMitchell : kResamplerFilterMitchell;
    return kResamplerFilterCubicBSpline;
}

// Asks for null instead of a fatal out-of-memory stop, so the resampler has to deal with a failed
// allocation. The label must match the one in FreeResamplerMemory.
void* AllocateResamplerMemory(size_t size, void*)
{
    return AllocateMemory(size, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void FreeResamplerMemory(void* block, void*)
{
    FreeMemory(block, kMemTempAlloc, __FILE__, __LINE__);
}
} // namespace

void ClearImage(const ImageView& view, const ColorRGBA32& color, int clearMask)
{
    // Comes before the check for pixels, so a float view reports the error even when it is empty.
    if (IsFloatImageFormat(view.format))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    if (!view.HasPixels())
        return;
    const PixelFormatDescription& d = GetPixelFormatDescription(view.format);
    const uint32_t mask = ((clearMask & kImageClearColor) ? (d.redMask | d.greenMask | d.blueMask) : 0u) |
                          ((clearMask & kImageClearAlpha) ? d.alphaMask : 0u);
    // Holds all four channels whatever clearMask says; the fill applies the mask. With a clearMask
    // of 0 the pixels are written back unchanged.
    const uint32_t value = PlaceClearValue(color.r, d.redMask) | PlaceClearValue(color.g, d.greenMask) | PlaceClearValue(color.b, d.blueMask) |
                           PlaceClearValue(color.a, d.alphaMask);
    switch (d.bytesPerPixel)
    {
        case 1:
            FillMaskedPixels<1>(view, value, mask);
            break;
        case 2:
            FillMaskedPixels<2>(view, value, mask);
            break;
        case 3:
            // A 3-byte pixel has no bits above 23, so the mask is cut to the bytes that are
            // stored.
            FillMaskedPixels<3>(view, value, mask & 0xFFFFFFu);
            break;
        case 4:
            FillMaskedPixels<4>(view, value, mask);
            break;
        default:
            break;
    }
}

void ImageView::FlipVertically(const ImageView& view)
{
    if (view.width == 0 || view.height <= 1 || !view.pixels)
        return;
    const PixelFormatDescription& d = GetPixelFormatDescription(view.format);
    // Counts pixel bytes only, so padding at the end of a row stays where it is. The cast makes
    // the product size_t rather than int.
    const size_t rowBytes = static_cast<size_t>(view.width) * d.bytesPerPixel;
    // Half formats swap in 16-bit units, float formats in 32-bit units, the
    // others in whole pixels; the same bytes move either way.
    if (d.kind != kPixelFormatKindHalf && d.kind != kPixelFormatKindFloat && (d.bytesPerPixel < 1 || d.bytesPerPixel > 4))
        return;
    // A fixed buffer avoids an allocation for any width: a 400-byte row is swapped as 256 and then
    // 144 bytes.
    uint8_t swap[256];
    // The indices meet in the middle: height 5 swaps rows 0 and 4, then 1 and 3, and leaves row 2
    // alone.
    for (int top = 0, bottom = view.height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = view.GetRow(top);
        uint8_t* b = view.GetRow(bottom);
        for (size_t done = 0; done < rowBytes; done += sizeof(swap))
        {
            const size_t n = std::min(sizeof(swap), rowBytes - done);
            std::memcpy(swap, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, swap, n);
        }
    }
}

bool ResampleImage(const ImageView& source, const ImageView& destination, int sRGB)
{
    // Only the source format is looked up; the destination must share it, since its own format is
    // not examined.
    const ResamplerFormatParameters p = GetResamplerFormatParameters(source.format);
    ImageResamplerArguments a{};
    a.sourcePixels = source.pixels;
    a.sourceWidth = source.width;
    a.sourceHeight = source.height;
    a.sourceRowBytes = source.rowBytes;
    a.destinationPixels = destination.pixels;
    a.destinationWidth = destination.width;
    a.destinationHeight = destination.height;
    a.destinationRowBytes = destination.rowBytes;
    a.dataType = p.dataType;
    a.channelCount = p.channels;
    a.alphaChannel = p.alphaChannel;
    a.flags = 1;
    a.edgeModeX = kResamplerEdgeClamp;
    a.edgeModeY = kResamplerEdgeClamp;
    a.filterX = ChooseResamplerFilter(source.width, destination.width, p.dataType);
    a.filterY = ChooseResamplerFilter(source.height, destination.height, p.dataType);
    a.colorSpace = sRGB != 0 ? kResamplerColorSpaceSRGB : kResamplerColorSpaceLinear;
    // Neither callback uses its user data, so null is enough.
    a.allocator = {&AllocateResamplerMemory, &FreeResamplerMemory, nullptr};
    return ResizeImagePixels(a);
}

bool ResizeImagePixels(const ImageResamplerArguments& arguments)
{
    // Looked up on every call, so a function installed or removed takes effect with the next
    // resize.
    const ResizeImagePixelsFunction resize = GetImageResizeServices().resize;
    return (resize != nullptr ? resize : &ResizeWholeImage)(arguments);
}
