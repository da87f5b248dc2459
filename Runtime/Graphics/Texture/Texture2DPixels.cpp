/*
 * Moves colours between caller arrays, or the active render target, and the texture's pixel
 * record. The block operations check readability and indices, locate the level's bytes and hand
 * them to the image helpers; the writers also unshare the record and raise updateCount. None of
 * the pixel writers uploads anything, so their changes reach the device when Apply is called.
 * Resize instead goes through InitTexture, which replaces the record.
 */
#include "Runtime/Graphics/Texture/Texture2D.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/CrunchDecompression.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// Script access to a 2D texture's CPU pixels: rectangles of float or 8-bit
// colours, bilinear samples, whole levels of 8-bit colours, rectangles of the
// active render target read into the texture, resizing and applying the
// changes to the device. Every writer makes the pixel record private first,
// so uploads in flight keep the pixels they were given.

namespace
{
const ColorRGBAf kTexture2DPixelsWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Formats SetPixels32 writes.
bool Texture2DPixelsAcceptsColor32(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
    case kTexFormatBGRA32:
    case kTexFormatR8:
        return true;
    default:
        return false;
    }
}

// One level of an image: its bytes, size and format.
struct Texture2DPixelsLevel
{
    // Points into a buffer owned elsewhere, so it must be taken after any unsharing, which may
    // replace the record.
    const uint8_t* data;
    int width;
    int height;
    TextureFormat format;
};

Texture2DPixelsLevel Texture2DPixelsLevelOf(const SharedTextureData& record, const uint8_t* base, int imageIndex, int mipLevel)
{
    // Images lie one after another, each with its own mip chain. With full 8x8 RGBA32 chains of
    // 340 bytes, level 1 of image 1 starts at 340 + 256 = 596.
    const uint64_t offset = record.imageSize * static_cast<uint64_t>(imageIndex) + record.GetMipOffset(mipLevel);
    return Texture2DPixelsLevel{base + offset, record.GetMipWidth(mipLevel), record.GetMipHeight(mipLevel), record.format};
}

// Whether a level lies inside the record's buffer.
bool Texture2DPixelsLevelFits(const SharedTextureData& record, int imageIndex, int mipLevel)
{
    const uint64_t offset = record.imageSize * static_cast<uint64_t>(imageIndex) + record.GetMipOffset(mipLevel);
    const uint64_t size = CalculateImageDataSize(record.GetMipWidth(mipLevel), record.GetMipHeight(mipLevel), record.format);
    // A level that ends exactly at the end of the buffer fits. In the same example with two
    // images, 596 + 64 = 660 lies within the 680 bytes.
    return offset + size <= record.data.size();
}
} // namespace

bool Texture2D::CheckReadable() const
{
    core::string message;
    if (m_TexData != nullptr)
    {
        // A record counts as readable once both dimensions are nonzero, whatever m_IsReadable
        // says; that flag just picks the message when there is no record.
        if (m_TexData->width != 0 && m_TexData->height != 0)
            return true;
        message = Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->width, m_TexData->height);
    }
    else if (m_IsReadable)
    {
        message = Format("Texture '%s' has no data", GetName());
    }
    else
    {
        message = Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                         "readable in the Texture Import Settings.",
                         GetName());
    }
    LogMessageOnce(message.c_str(), kLogModeScriptingError, GetInstanceID());
    return false;
}

bool Texture2D::CheckPixelBlockLevel(int mipLevel, int imageIndex, const char* operation) const
{
    // Reads m_TexData without a null test, so callers run CheckReadable first.
    if (mipLevel < 0 || mipLevel >= m_TexData->mipCount)
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (imageIndex < 0 || imageIndex >= m_TexData->imageCount)
    {
        ErrorStringObject(Format("%s called on an undefined image (valid values are 0 - %d", operation, m_TexData->imageCount - 1).c_str(),
                          GetInstanceID());
        return false;
    }
    // Both indices can be in range while the buffer is shorter than the description implies, so
    // the byte range is tested too. It comes last because the offsets need valid indices.
    if (!Texture2DPixelsLevelFits(*m_TexData, imageIndex, mipLevel))
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    return true;
}

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors, int mipLevel,
                          int imageIndex)
{
    // An empty block returns before CheckReadable, so it logs nothing even on an unreadable
    // texture.
    if (blockWidth == 0 || blockHeight == 0 || !CheckReadable())
        return;
    if (!CheckPixelBlockLevel(mipLevel, imageIndex, "SetPixels"))
        return;
    // Another holder still shares the pixels when they could not be copied.
    UnshareTextureData();
    if (m_TexData == nullptr || m_TexData->GetRefCount() != 1)
        return;
    // Located only now because UnshareTextureData may have moved the pixels to a new record. The
    // const_cast below writes to a buffer that this texture alone holds.
    const Texture2DPixelsLevel level = Texture2DPixelsLevelOf(*m_TexData, m_TexData->GetData(), imageIndex, mipLevel);
    SetImagePixelBlock(const_cast<uint8_t*>(level.data), level.width, level.height, level.format, x, y, blockWidth, blockHeight, colorCount,
                       colors);
    ++updateCount;
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, int imageIndex, ColorRGBAf* colors) const
{
    // An empty block counts as success and leaves colors untouched, even when the texture has no
    // pixels.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckReadable() || !CheckPixelBlockLevel(mipLevel, imageIndex, "GetPixels"))
        return false;
    const Texture2DPixelsLevel level = Texture2DPixelsLevelOf(*m_TexData, m_TexData->GetData(), imageIndex, mipLevel);
    return GetImagePixelBlock(level.data, level.width, level.height, level.format, x, y, blockWidth, blockHeight, colors);
}

bool Texture2D::GetPixelBlock32(int x, int y, int blockWidth, int blockHeight, int mipLevel, int imageIndex, ColorRGBA32* colors) const
{
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    // The order matters: CheckPixelBlockLevel relies on the record that CheckReadable has just
    // found.
    if (!CheckReadable() || !CheckPixelBlockLevel(mipLevel, imageIndex, "GetPixels"))
        return false;
    const Texture2DPixelsLevel level = Texture2DPixelsLevelOf(*m_TexData, m_TexData->GetData(), imageIndex, mipLevel);
    return GetImagePixelBlock32(level.data, level.width, level.height, level.format, x, y, blockWidth, blockHeight, colors);
}

ColorRGBAf Texture2D::GetPixelBilinear(int imageIndex, float u, float v) const
{
    if (!CheckReadable())
        return kTexture2DPixelsWhite;
    if (imageIndex < 0 || imageIndex >= m_TexData->imageCount)
    {
        ErrorStringObject(
            Format("GetPixelBilinear called on an undefined image (valid values are 0 - %d", m_TexData->imageCount - 1).c_str(),
            GetInstanceID());
        return kTexture2DPixelsWhite;
    }
    // Unlike the failures above, a level 0 that does not fit the buffer gives white without a
    // message.
    if (!Texture2DPixelsLevelFits(*m_TexData, imageIndex, 0))
        return kTexture2DPixelsWhite;
    const Texture2DPixelsLevel level = Texture2DPixelsLevelOf(*m_TexData, m_TexData->GetData(), imageIndex, 0);
    return GetImagePixelBilinear(level.data, level.width, level.height, level.format, m_TextureSettings.m_WrapU, m_TextureSettings.m_WrapV,
                                 u, v);
}

bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* colors, int colorCount) const
{
    // A missing record fails without a message here, since this method does not go through
    // CheckReadable.
    if (m_TexData == nullptr)
        return false;
    const SharedTextureData& record = *m_TexData;
    if (record.width == 0 || record.height == 0)
    {
        ErrorStringObject(Format("GetPixels32 called on a degenerate image (dimensions %dx%d)", record.width, record.height).c_str(),
                          GetInstanceID());
        return false;
    }
    // Level 0 is accepted even when the record gives a mip count of 0.
    if (mipLevel < 0 || mipLevel >= std::max(record.mipCount, 1))
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }

    if (!IsAnyCompressedTextureFormat(record.format))
    {
        ImageView level;
        if (!record.GetImageReference(level, 0, mipLevel))
            return false;
        // The product is taken in 64 bits so that large dimensions cannot overflow an int. A
        // buffer larger than needed is accepted.
        if (colors == nullptr || static_cast<int64_t>(colorCount) < static_cast<int64_t>(level.width) * level.height)
        {
            ErrorStringObject(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", colorCount,
                                     level.width, level.height)
                                  .c_str(),
                              GetInstanceID());
            return false;
        }
        // Wraps the caller's array as an RGBA32 image with tightly packed rows, 4 bytes a pixel,
        // and lets the blit convert the format.
        ImageView::BlitFrom(ImageView(level.width, level.height, level.width * 4, kTexFormatRGBA32, colors), level, 0);
        return true;
    }

    // Crunched data is unpacked into a temporary chain of its block format.
    const bool crunched = IsCrunchedFormat(record.format) || (initFlags & kTexture2DCrunched) != 0;
    TextureFormat format = record.format;
    const uint8_t* base = record.GetData();
    uint8_t* unpacked = nullptr;
    // Takes the smaller of the described and the real size, so the range test below cannot pass
    // beyond the buffer.
    uint64_t imageSize = std::min<uint64_t>(record.imageSize, record.data.size());
    if (crunched)
    {
        // The size goes in as the crunched byte count and is read back below as the unpacked total
        // for all images. The format is passed along too and used afterwards for the block layout.
        size_t size = std::min<uint64_t>(record.imageSize * static_cast<uint64_t>(record.imageCount), record.data.size());
        unpacked =
            DecompressCrunchTexture(base, size, format, record.mipCount, record.width, record.height, record.imageCount, kMemTempAlloc, 0);
        if (unpacked == nullptr)
            return false;
        base = unpacked;
        imageSize = size / static_cast<size_t>(std::max(record.imageCount, 1));
    }
    const int levelWidth = record.GetMipWidth(mipLevel);
    const int levelHeight = record.GetMipHeight(mipLevel);
    // The size of a chain of mipLevel levels is the offset of level mipLevel. For 16x16 DXT1,
    // level 2 starts at 128 + 32 = 160 bytes and takes 8.
    const uint64_t offset = CalculateMipChainDataSize(record.width, record.height, format, mipLevel);
    const uint64_t levelSize = CalculateImageDataSize(levelWidth, levelHeight, format);
    const int minimum = GetTextureFormatMinSize(format);
    // Small levels still occupy a whole block: with a minimum of 4, a 2x2 level is returned as 4x4
    // and the caller must provide 16 colours.
    const int width = std::max(levelWidth, minimum);
    const int height = std::max(levelHeight, minimum);

    // From here on failures fall through instead of returning, so that the unpacked buffer is
    // freed at the end.
    bool done = false;
    if (offset + levelSize > imageSize)
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
    }
    else if (colors == nullptr || static_cast<int64_t>(colorCount) < static_cast<int64_t>(width) * height)
    {
        ErrorStringObject(
            Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", colorCount, width, height).c_str(),
            GetInstanceID());
    }
    else
    {
        const GraphicsFormat source = GetGraphicsFormat(format, false);
        const int block = std::max(GetTextureFormatBlockSize(format), 1);
        // Whole blocks are decoded straight into the caller's array. Otherwise the decoder would
        // write pixels beyond the level's width and height, so a larger temporary image takes
        // them.
        if (width % block == 0 && height % block == 0)
        {
            done = ConvertGraphicsFormatImages(source, base + offset, kFormatRGBA8_UNorm, colors, width, height, 1);
        }
        else
        {
            // With 4-pixel blocks, a 10x6 level is decoded as 12x8, and the blit then copies the
            // 10x6 corner.
            const int blockWidth = (width + block - 1) / block * block;
            const int blockHeight = (height + block - 1) / block * block;
            ImageBuffer decoded(blockWidth, blockHeight, kTexFormatRGBA32);
            if (decoded.HasPixels() && ConvertGraphicsFormatImages(source, base + offset, kFormatRGBA8_UNorm, decoded.pixels,
                                                                   static_cast<size_t>(decoded.rowBytes), blockWidth, blockHeight, 1))
            {
                ImageView::BlitFrom(ImageView(width, height, width * 4, kTexFormatRGBA32, colors),
                                    ImageView::ClipRect(decoded, 0, 0, width, height), 0);
                done = true;
            }
        }
    }
    if (unpacked != nullptr)
        VELTO_FREE(kMemTempAlloc, unpacked);
    return done;
}

void Texture2D::SetPixels32(int mipLevel, const ColorRGBA32* colors, int colorCount)
{
    // An uninitialised texture reports ARGB32 here and passes the format test; with no record, it
    // is GetWritableImageReference that turns it away.
    const TextureFormat format = GetDataFormat();
    if (!Texture2DPixelsAcceptsColor32(format))
    {
        ErrorStringObject(Format("SetPixels32 can only be called on a RGBA32, BGRA32, ARGB32, RGB24, BGR24 or Alpha8 texture but is being "
                                 "called on TextureFormat(%d)",
                                 static_cast<int>(format))
                              .c_str(),
                          GetInstanceID());
        return;
    }
    ImageView level;
    if (!GetWritableImageReference(level, 0, mipLevel))
    {
        ErrorStringObject(Format("Invalid texture format (%d) for Texture2D::SetPixels32", static_cast<int>(format)).c_str(),
                          GetInstanceID());
        return;
    }
    // The count must match exactly, whereas GetPixels32 also takes a larger array.
    if (colors == nullptr || static_cast<int64_t>(colorCount) != static_cast<int64_t>(level.width) * level.height)
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", GetInstanceID());
        return;
    }
    // The view takes a non-const pointer, but colors is just the source of this blit.
    ImageView::BlitFrom(level, ImageView(level.width, level.height, level.width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors)),
                        0);
}

void Texture2D::ReadPixels(int imageIndex, int x, int y, int width, int height, int destinationX, int destinationY, uint32_t flags)
{
    // The bounds are those of mip 0. A texture of zero width or height fails for every
    // destination.
    if (destinationX < 0 || destinationY < 0 || destinationX >= m_Width || destinationY >= m_Height)
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame() && device.IsActiveRenderTargetBackBuffer())
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
                          GetInstanceID());
    // Without a record the stored count serves for the range test; the call then ends at
    // GetWritableImageReference.
    const int imageCount = m_TexData != nullptr ? m_TexData->imageCount : m_ImageCount;
    if (imageIndex < 0 || imageIndex >= imageCount)
    {
        ErrorStringObject(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex, imageCount - 1).c_str(),
                          GetInstanceID());
        return;
    }
    // The accepted formats depend on the active renderer as well as on the texture.
    if (!IsReadPixelsTextureFormat(GetDataFormat(), static_cast<int>(device.GetRenderer())))
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf",
                          GetInstanceID());
        return;
    }
    ImageView image;
    if (!GetWritableImageReference(image, imageIndex, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }

    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Cuts the rectangle at the texture's far edges: in a 64-pixel row, 10 pixels written at 60
    // become 4. The destination check above guarantees that at least one pixel remains between it
    // and the edge.
    width = std::min(width, m_Width - destinationX);
    height = std::min(height, m_Height - destinationY);
    if (width > 0 && height > 0)
    {
        device.ReadPixels(&image, x, y, width, height, destinationX, destinationY);
        // Any bit of the low byte asks for the flip. The clipped view confines it to the rows and
        // columns just read, leaving the rest of the image in place.
        if ((flags & kTexture2DReadPixelsFlip) != 0)
            ImageView::FlipVerticallyChecked(ImageView::ClipRect(image, destinationX, destinationY, width, height));
    }
    // Runs even when the clamped rectangle was empty. Rebuilding starts from mip 0, so it has to
    // come after the read and the flip.
    if ((flags & kTexture2DReadPixelsRebuildMips) != 0 && ((initFlags & kTexture2DMipmaps) != 0 || HasMipMap()))
        RebuildMipMap();
}

bool Texture2D::Resize(int width, int height, TextureFormat format, bool hasMips)
{
    // Tests the flag rather than the record, so a texture that Apply made non-readable is refused
    // even while it still holds pixels.
    if (!IsReadable())
    {
        ErrorStringObject("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    // One image is requested, and the count of -1 lets InitTexture choose the full chain with mips
    // or one level without. The call is virtual, so a derived class's own version runs.
    return InitTexture(width, height, format, hasMips ? kTexture2DMipmaps : 0u, 1, -1, nullptr, 0);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Comes first so that the upload below already sees m_IsReadable as false. That upload still
    // happens because both update methods call UploadTexture directly, past the early return in
    // UploadToGfxDevice.
    if (makeNoLongerReadable)
        ReleaseReadability();
    // RebuildMipMap logs an error for compressed data, so such textures are uploaded with the mips
    // they have.
    if (updateMipmaps && !IsAnyCompressedTextureFormat(GetDataFormat()))
        UpdateImageData();
    else
        UpdateImageDataDontTouchMipmap();
}
