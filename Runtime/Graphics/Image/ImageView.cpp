/*
 * Moves pixels between views of different size, position and format, and manages the storage of
 * buffers that own their pixels. BlitFrom and BlitFromAt end in BlitFromWithOptions, which picks
 * an offset copy, a plain or filtered blit, or a resampling that may pass through temporary
 * buffers. ImageBuffer gets its storage from AllocatePixels and gives it back through Destroy.
 * Null pixels carry an invalid size or a failed allocation onward, and BlitFromWithOptions then
 * returns without drawing.
 */
#include "Runtime/Graphics/Image/ImageView.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Extra room behind the last row, so a read running up to 16 bytes past that row stays inside the
// block.
constexpr int kImageSpareBytes = 16;

// Working formats of the resampling blit, in order of preference.
constexpr int kResampleWorkingFormats[10] = {1, 3, 8, 4, 14, 5, 9, 23, 6, 20};

// Takes the first listed format that equals either end, which saves a conversion. The destination
// counts only if it does not drop alpha the source has: from format 4 to 3, entry 3 is passed over
// and 4 is chosen.
TextureFormat ChooseResampleWorkingFormat(TextureFormat source, TextureFormat destination)
{
    const bool alphaOk = HasAlphaTextureFormat(source) ? HasAlphaTextureFormat(destination) : true;
    for (int format : kResampleWorkingFormats)
    {
        if (format == source || (alphaOk && format == destination))
            return static_cast<TextureFormat>(format);
    }
    // Reached when the list gives no match, as from ARGB4444 to RGB24. The 4444 tests precede the
    // 565 one so that a pair of both keeps alpha while resampling.
    if (source == kTexFormatARGB4444 || destination == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (source == kTexFormatRGBA4444 || destination == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (source == kTexFormatRGB565 || destination == kTexFormatRGB565)
        return kTexFormatRGB24;
    return kTexFormatNone;
}

// Converts at the source's size, resamples, then converts at the destination's size; a conversion
// is left out where that end already has the working format.
void ResampleThroughWorkingFormat(const ImageView& destination, const ImageView& source, int resamplerFlag, TextureFormat working)
{
    const bool sourceIsWorking = source.format == working;
    const bool destinationIsWorking = destination.format == working;
    if (sourceIsWorking && destinationIsWorking)
    {
        ResampleImage(source, destination, resamplerFlag);
    }
    else if (sourceIsWorking)
    {
        ImageBuffer resampled(destination.width, destination.height, working);
        // The new buffer holds no image until ResampleImage succeeds, so a failure must not be
        // copied on.
        if (ResampleImage(source, resampled, resamplerFlag))
            BlitImage(resampled, destination, kImageBlitNone);
    }
    else if (destinationIsWorking)
    {
        ImageBuffer converted(source.width, source.height, working);
        BlitImage(source, converted, kImageBlitNone);
        ResampleImage(converted, destination, resamplerFlag);
    }
    else
    {
        ImageBuffer converted(source.width, source.height, working);
        BlitImage(source, converted, kImageBlitNone);
        ImageBuffer resampled(destination.width, destination.height, working);
        if (ResampleImage(converted, resampled, resamplerFlag))
            BlitImage(resampled, destination, kImageBlitNone);
    }
}

int ClampInt64(int64_t value, int64_t low, int64_t high)
{
    return static_cast<int>(std::clamp(value, low, high));
}
} // namespace

bool IsValidImageSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0 || format <= 0)
        return false;
    const int f = static_cast<int>(format);
    return (f >= 1 && f <= 9) || (f >= 13 && f <= 23) || f == 62 || f == 63 || f == 1000 || f == 1002;
}

// A bad size nulls only the pixels and keeps the other fields as given, so the size alone does not
// tell whether a view can be drawn.
ImageView::ImageView(int width_, int height_, int rowBytes_, TextureFormat format_, void* pixels_)
    : format(format_), width(width_), height(height_), rowBytes(rowBytes_),
      pixels(pixels_ && IsValidImageSize(width_, height_, format_) ? static_cast<uint8_t*>(pixels_) : nullptr)
{
}

void ImageView::BlitFrom(const ImageView& destination, const ImageView& source, int mode)
{
    BlitFromWithOptions(destination, 0, 0, source, 0, mode, false);
}

void ImageView::BlitFromAt(const ImageView& destination, int x, int y, const ImageView& source)
{
    BlitFromWithOptions(destination, x, y, source, 0, kImageBlitNone, false);
}

// The destination comes first here but second in the BlitImage family. A non-zero offset overrides
// mode and resamplerFlag; without an offset, a mode above 3 draws nothing.
void ImageView::BlitFromWithOptions(const ImageView& destination, int x, int y, const ImageView& source, int resamplerFlag, int mode,
                                    bool flipped)
{
    if (!destination.HasPixels() || !source.HasPixels())
        return;
    if (x != 0 || y != 0)
    {
        if (flipped)
            BlitImageAtFlipped(source, destination, x, y);
        else
            BlitImageAt(source, destination, x, y);
        return;
    }
    if (mode < 3)
    {
        if (flipped)
            BlitImageFlipped(source, destination, mode);
        else
            BlitImage(source, destination, mode);
        return;
    }
    if (mode != 3)
        return;
    if (source.width == destination.width && source.height == destination.height)
        BlitImage(source, destination, kImageBlitNone);
    else
        ResampleThroughWorkingFormat(destination, source, resamplerFlag, ChooseResampleWorkingFormat(source.format, destination.format));
    // The resampling path has no flipped form, so the finished destination is turned over in
    // place.
    if (flipped)
        FlipVertically(destination);
}

// A view 100 wide with x = 90 and width = 20 gives min(110, 100) - 90 = 10 columns. Clamping a
// negative origin does not shorten the size: x = -5 and width = 10 give columns 0 to 9. A
// rectangle clipped to nothing loses its pixels in the constructor.
ImageView ImageView::ClipRect(const ImageView& view, int x, int y, int width, int height)
{
    if (!view.pixels)
    {
        ImageView empty;
        empty.format = view.format;
        return empty;
    }
    // Origin plus size in 64 bits: a size near the integer maximum must not
    // overflow.
    const int x0 = x < 0 ? 0 : std::min(x, view.width);
    const int clippedWidth = ClampInt64(std::min<int64_t>(static_cast<int64_t>(x0) + width, view.width) - x0, 0, view.width);
    const int y0 = std::clamp(y, 0, std::max(view.height, 0));
    const int clippedHeight = ClampInt64(std::min<int64_t>(static_cast<int64_t>(y0) + height, view.height) - y0, 0, view.height);
    const int bytesPerPixel = GetTextureFormatBytesPerPixel(view.format);
    return ImageView(clippedWidth, clippedHeight, view.rowBytes, view.format, view.GetRow(y0) + static_cast<int64_t>(x0) * bytesPerPixel);
}

void ImageView::FlipVerticallyChecked(const ImageView& view)
{
    if (view.pixels)
        FlipVertically(view);
}

void ImageView::ClearChecked(const ImageView& view, const ColorRGBA32& color, int clearMask)
{
    if (view.pixels)
        ClearImage(view, color, clearMask);
}

void ImageView::ExtendEdges(const ImageView& view, int usedWidth, int usedHeight)
{
    if (!view.HasPixels())
        return;
    // One column and one row count as used even for 0, so uw - 1 and uh - 1 name a pixel to
    // repeat.
    const int uw = std::clamp(usedWidth, 1, view.width);
    const int uh = std::clamp(usedHeight, 1, view.height);
    const size_t bpp = static_cast<size_t>(GetTextureFormatBytesPerPixel(view.format));
    if (uw < view.width)
    {
        for (int r = 0; r < uh; ++r)
        {
            uint8_t* row = view.GetRow(r);
            for (int c = uw; c < view.width; ++c)
                std::memcpy(row + c * bpp, row + (uw - 1) * bpp, bpp);
        }
    }
    // Lower rows take the used part of the last used row, then repeat its corner pixel.
    if (uh < view.height)
    {
        const uint8_t* last = view.GetRow(uh - 1);
        for (int r = uh; r < view.height; ++r)
        {
            uint8_t* row = view.GetRow(r);
            std::memcpy(row, last, uw * bpp);
            for (int c = uw; c < view.width; ++c)
                std::memcpy(row + c * bpp, last + (uw - 1) * bpp, bpp);
        }
    }
}

ImageBuffer::ImageBuffer(int width_, int height_, TextureFormat format_)
{
    Allocate(width_, height_, 0, format_);
}

ImageBuffer::~ImageBuffer()
{
    Destroy();
}

uint8_t* ImageBuffer::AllocatePixels(int64_t rowBytes_, int height_) const
{
    if (rowBytes_ <= 0 || height_ <= 0)
        return nullptr;
    // Computed in 64 bits so that large images do not wrap. Two rows of 9 bytes ask for 18 + 16 =
    // 34 bytes, and the zeroes start at offset 18.
    const uint64_t size = static_cast<uint64_t>(rowBytes_) * static_cast<uint64_t>(height_) + kImageSpareBytes;
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(size, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (block)
        std::memset(block + size - kImageSpareBytes, 0, kImageSpareBytes);
    return block;
}

void ImageBuffer::Allocate(int width_, int height_, int minRowBytes, TextureFormat format_)
{
    DebugAssertMsg(pixels == nullptr, "ImageBuffer::Allocate on a buffer that holds pixels");
    width = width_;
    height = height_;
    format = format_;
    pixels = nullptr;
    // Five pixels of 3 bytes with minRowBytes 16 give a row of 16, not 15.
    const int64_t row = std::max<int64_t>(static_cast<int64_t>(std::max(width_, 0)) * GetTextureFormatBytesPerPixel(format_), minRowBytes);
    // A row that does not fit rowBytes gets no pixels, never a short block.
    if (row > std::numeric_limits<int32_t>::max())
    {
        rowBytes = 0;
        return;
    }
    rowBytes = static_cast<int32_t>(row);
    if (IsValidImageSize(width_, height_, format_))
        pixels = AllocatePixels(row, height_);
}

// The label must be unchanged since the allocation. Size and format stay as they were, and the
// null pointer makes a second call do nothing.
void ImageBuffer::Destroy()
{
    if (pixels)
        FreeMemory(pixels, label, __FILE__, __LINE__);
    pixels = nullptr;
}

void ImageBuffer::Reformat(int width_, int height_, TextureFormat format_, bool exact)
{
    // Taken before the fields change. 64 x 64 pixels of 4 bytes count 64 * 256 + 4 = 16388 and 32
    // x 32 count 4100, so shrinking keeps the block unless exact is set. Capacity is judged from
    // the current fields, so growing back allocates again.
    const int64_t oldSize = static_cast<int64_t>(height) * rowBytes + GetTextureFormatBytesPerPixel(format);
    const int64_t row = static_cast<int64_t>(std::max(width_, 0)) * GetTextureFormatBytesPerPixel(format_);
    const int64_t newSize = static_cast<int64_t>(std::max(height_, 0)) * row + GetTextureFormatBytesPerPixel(format_);
    const bool fits = row <= std::numeric_limits<int32_t>::max();
    width = width_;
    height = height_;
    format = format_;
    rowBytes = fits ? static_cast<int32_t>(row) : 0;
    if (fits && pixels && ((!exact && oldSize >= newSize) || (exact && oldSize == newSize)))
        return;
    Destroy();
    if (fits && format_ != kTexFormatNone && IsValidImageSize(width_, height_, format_))
        pixels = AllocatePixels(row, height_);
}

void ImageBuffer::CopyFrom(const ImageBuffer& source, bool exact)
{
    // Reformat could free the very pixels that are to be read.
    if (&source == this)
        return;
    Reformat(source.width, source.height, source.format, exact);
    if (pixels && source.pixels)
        BlitImage(source, *this, kImageBlitNone);
}

// The old pixels must survive until the blit has read them, since source may be this buffer; only
// then does Destroy run and the fields change. Without storage the blit returns at once and the
// buffer ends up without pixels.
void ImageBuffer::ConvertFrom(const ImageView& source, int width_, int height_, TextureFormat format_, int mode)
{
    const int64_t row = static_cast<int64_t>(std::max(width_, 0)) * GetTextureFormatBytesPerPixel(format_);
    const bool fits = row <= std::numeric_limits<int32_t>::max();
    uint8_t* storage = fits && IsValidImageSize(width_, height_, format_) ? AllocatePixels(row, height_) : nullptr;
    const ImageView target(width_, height_, fits ? static_cast<int>(row) : 0, format_, storage);
    ImageView::BlitFrom(target, source, mode);
    Destroy();
    width = width_;
    height = height_;
    format = format_;
    rowBytes = target.rowBytes;
    pixels = storage;
}

void ImageBuffer::Resize(int width_, int height_, TextureFormat format_, int mode)
{
    if (width_ != width || height_ != height || format_ != format)
        ConvertFrom(*this, width_, height_, format_, mode);
}
