#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Math/Color.h"

// True when width and height are positive and the format is one whose pixels
// the CPU image code can hold: 1-9, 13-23, 62, 63, 1000 or 1002. Format 1001
// and every block-compressed format are not.
bool IsValidImageSize(int width, int height, TextureFormat format);

// Pixels in memory, not owned; passed by value. A view whose pixels are null,
// or whose width or height is 0, holds no pixels.
struct ImageView
{
    TextureFormat format = kTexFormatNone;
    int32_t width = 0;
    int32_t height = 0;
    // Distance from one row to the next; negative for a bottom-up view.
    int32_t rowBytes = 0;
    uint8_t* pixels = nullptr;

    ImageView() = default;
    // Keeps pixels only when they are not null and the size is valid.
    ImageView(int width, int height, int rowBytes, TextureFormat format, void* pixels);

    bool HasPixels() const { return pixels != nullptr && width != 0 && height != 0; }
    uint8_t* GetRow(int y) const { return pixels + static_cast<int64_t>(y) * rowBytes; }

    // Mode 0 none, 1 point, 2 bilinear (the blit's own filters), 3 resampling
    // through a working format.
    static void BlitFrom(const ImageView& destination, const ImageView& source, int mode);
    // The source's top-left pixel at (x, y) of the destination, clipped.
    static void BlitFromAt(const ImageView& destination, int x, int y, const ImageView& source);
    static void BlitFromWithOptions(const ImageView& destination, int x, int y, const ImageView& source, int resamplerFlag, int mode,
                                    bool flipped);
    // A sub-view sharing the pixels; the origin is clamped into the view.
    static ImageView ClipRect(const ImageView& view, int x, int y, int width, int height);
    static void FlipVertically(const ImageView& view);
    static void FlipVerticallyChecked(const ImageView& view);
    static void ClearChecked(const ImageView& view, const ColorRGBA32& color, int clearMask);
    // The pixel at (x, y) as a float colour (ReadPixelColor); opaque white
    // for a format the codec does not read (logged), and, silently, for a
    // view without pixels or a position outside it.
    static ColorRGBAf GetPixel(const ImageView& view, int x, int y);
    // Fills the part outside the used top-left rectangle by repeating its last
    // column and row.
    static void ExtendEdges(const ImageView& view, int usedWidth, int usedHeight);
};

// Owns its pixels: 16-byte aligned, with 16 zeroed bytes after the last row.
// A size that is not valid, whose row does not fit rowBytes or whose storage
// cannot be had, gets no pixels.
class ImageBuffer : public ImageView
{
public:
    ImageBuffer() = default;
    ImageBuffer(int width, int height, TextureFormat format);
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    // For a buffer without pixels: rowBytes = max(width x bytes per pixel,
    // minRowBytes).
    void Allocate(int width, int height, int minRowBytes, TextureFormat format);
    void Destroy();
    // New size and format; keeps the storage when it is large enough (and, when
    // exact, of the same size). The old contents are not converted.
    void Reformat(int width, int height, TextureFormat format, bool exact);
    void CopyFrom(const ImageBuffer& source, bool exact);
    // New pixels of the given size and format made from source (which may be
    // this buffer's own view) with ImageView::BlitFrom.
    void ConvertFrom(const ImageView& source, int width, int height, TextureFormat format, int mode);
    void Resize(int width, int height, TextureFormat format, int mode);

    const ImageView& GetView() const { return *this; }

    MemLabelId label = kMemImage;

private:
    // 16-byte aligned rowBytes x height + 16 bytes, the last 16 zeroed; null
    // when the size does not fit or the storage cannot be had.
    uint8_t* AllocatePixels(int64_t rowBytes, int height) const;
};
