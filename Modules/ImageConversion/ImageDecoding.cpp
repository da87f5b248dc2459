/*
 * Turns PNG or JPEG bytes in memory into the pixels of a Texture2D. The first byte picks a
 * decoder, the header gives the size, the texture is re-created if it does not match, and the rows
 * are then decoded into its level 0 or into a temporary RGBA32 buffer. A decoder failure is
 * remembered in the decoder and checked after the rows, and the texture then receives the
 * placeholder picture. The order matters: the header must be read before the texture is prepared,
 * and the texture prepared before the rows have a destination.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageDecoder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

// Advances the reader by what it copied, so successive calls continue through the input. With 4
// bytes left, a request for 10 returns 4 and the next one returns 0.
size_t MemoryImageReader::Read(void* userData, void* destination, size_t count)
{
    MemoryImageReader* reader = static_cast<MemoryImageReader*>(userData);
    const size_t copied = std::min(count, reader->remaining);
    // next may be null when nothing remains, and memcpy must not be handed a null source.
    if (copied != 0)
        std::memcpy(destination, reader->next, copied);
    reader->next += copied;
    reader->remaining -= copied;
    return copied;
}

bool ImageDecoder::Open(void* userData, ImageReadFunction read)
{
    // Both fields are set before ReadHeader because ReadInput goes through them and returns 0
    // while no function is stored.
    m_Read = read;
    m_ReadUserData = userData;
    return ReadHeader();
}

bool ImageDecoder::OpenMemory(const void* data, size_t size)
{
    m_MemoryReader.next = static_cast<const uint8_t*>(data);
    // Null data counts as zero bytes whatever size says. The reader is a member, so the pointer
    // passed to Open stays valid for the later Decode, which goes on reading from it.
    m_MemoryReader.remaining = data != nullptr ? size : 0;
    return Open(&m_MemoryReader, &MemoryImageReader::Read);
}

void ImageDecoder::MarkFailed()
{
    // The zero size is what TryDecodeIntoTexture passes on when the header could not be read.
    m_Failed = true;
    m_Width = 0;
    m_Height = 0;
}

namespace ImageConversion
{
namespace
{
// W white, R red; row 0 is the bottom row.
constexpr const char kPlaceholderImageRows[kPlaceholderImageSize][kPlaceholderImageSize + 1] = {
    "WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW",
};

constexpr std::array<uint8_t, kPlaceholderImageSize * kPlaceholderImageSize * 3> MakePlaceholderImagePixels()
{
    // Filled bottom row first, three bytes a pixel, 8 * 8 * 3 = 192 in all. White is 255, 255, 255
    // and red is 255, 0, 0, so the first byte is the same for both.
    std::array<uint8_t, kPlaceholderImageSize * kPlaceholderImageSize * 3> pixels = {};
    size_t index = 0;
    for (const auto& row : kPlaceholderImageRows)
        for (int x = 0; x < kPlaceholderImageSize; ++x)
        {
            const bool red = row[x] == 'R';
            pixels[index++] = 255;
            pixels[index++] = red ? 0 : 255;
            pixels[index++] = red ? 0 : 255;
        }
    return pixels;
}
} // namespace

const std::array<uint8_t, kPlaceholderImageSize * kPlaceholderImageSize * 3> kPlaceholderImagePixels = MakePlaceholderImagePixels();

namespace
{
bool IsDXTTextureFormat(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// The shared procedure of both decoders: header, texture, rows (flipped, so
// the picture is upright with row 0 at the bottom).
bool TryDecodeIntoTexture(ImageDecoder& decoder, Texture2D& texture, const void* data, size_t size, bool compress, TextureFormat target,
                          dynamic_array<uint8_t>& temporary)
{
    // The result of opening is not tested here. After a failed header the size is 0 x 0, and the
    // function returns false either from the preparation or from the HasFailed check below.
    if (data != nullptr)
        decoder.OpenMemory(data, size);
    else
        decoder.MarkFailed();
    ImageView image;
    if (!PrepareTextureForDecodedImage(texture, compress ? kTexFormatDXT5 : target, decoder.GetWidth(), decoder.GetHeight(), compress,
                                       image, temporary))
        return false;
    // image.format is the target when decoding straight into the texture and RGBA32 when decoding
    // into temporary.
    decoder.Decode(image.pixels, image.rowBytes, true, image.format);
    if (decoder.HasFailed())
    {
        // The texture may already have its new size here; the caller replaces it with the
        // placeholder.
        temporary.clear_dealloc();
        return false;
    }
    return true;
}

// The sum of the RGBA32 levels of a full chain fits 32 bits.
bool DecodedMipChainFits32Bits(int width, int height)
{
    const int levels = CalculateMipMapCount(width, height, 1);
    // The sum is kept in 64 bits so that it can pass the limit instead of wrapping. For 32768 x
    // 32000, level 0 takes 4194304000 bytes and fits, but level 1 adds 1048576000 and the chain is
    // refused.
    uint64_t total = 0;
    for (int level = 0; level < levels; ++level)
    {
        // A side that reaches 0 is held at 1: 8 x 2 goes on as 4 x 1, 2 x 1 and 1 x 1.
        total += CalculateImageDataSize(std::max(1, width >> level), std::max(1, height >> level), kTexFormatRGBA32);
        if (total > 0xFFFFFFFFull)
            return false;
    }
    return true;
}
} // namespace

bool LoadImageIntoTexture(Texture2D& texture, const dynamic_array<uint8_t>& data, bool markNonReadable)
{
    // Read before decoding, which can change the texture's format.
    const int compressionRequest = IsDXTTextureFormat(texture.GetDataFormat()) ? 2 : 0;
    return LoadMemoryImageIntoTexture(texture, data.data(), data.size(), compressionRequest, markNonReadable);
}

bool LoadMemoryImageIntoTexture(Texture2D& texture, const void* data, size_t size, int compressionRequest, bool markNonReadable)
{
    if (!DecodeMemoryImageIntoTexture(texture, data, size, compressionRequest, markNonReadable))
        return false;
    texture.UpdateImageData();
    return true;
}

bool DecodeMemoryImageIntoTexture(Texture2D& texture, const void* data, size_t size, int compressionRequest, bool markNonReadable)
{
    // Only zero or non-zero matters in the request. Without DXT5 sampling the image is decoded
    // uncompressed, so a DXT1 texture given a JPEG becomes RGB24.
    const bool compress = compressionRequest != 0 && GetGraphicsCaps().IsFormatSupported(kFormatRGBA_DXT5_UNorm, kUsageSample);
    texture.UnshareTextureData();
    dynamic_array<uint8_t> temporary(kMemImage);
    bool decoded = false;
    if (data != nullptr && size != 0)
    {
        // JPEG files begin with 0xFF and PNG files with 0x89. The rest of the signature is left to
        // the decoder.
        const uint8_t first = *static_cast<const uint8_t*>(data);
        if (first == 0xFF)
            decoded = TryDecodeJPEGIntoTexture(texture, data, size, compress, kTexFormatRGB24, temporary);
        else if (first == 0x89)
            decoded = TryDecodePNGIntoTexture(texture, data, size, compress, kTexFormatARGB32, temporary);
    }
    // Reached for empty input, an unknown first byte and a failed decode alike. Flags of 0 request
    // no mips, so the placeholder does not keep the texture's earlier chain.
    if (!decoded)
    {
        if (!texture.InitTexture(kPlaceholderImageSize, kPlaceholderImageSize, kTexFormatRGB24, 0, 1, -1, nullptr, 0))
            return false;
        texture.UnshareTextureData();
        SharedTextureData* pixels = texture.GetSharedTextureData();
        // Guards the copy of 192 bytes below; a larger buffer is accepted.
        if (pixels == nullptr || pixels->data.size() < kPlaceholderImagePixels.size())
            return false;
        std::memcpy(pixels->GetData(), kPlaceholderImagePixels.data(), kPlaceholderImagePixels.size());
    }
    // There is no DXT compressor: the decoded pixels are dropped.
    if (IsDXTTextureFormat(texture.GetDataFormat()))
        return false;
    // The earlier returns skip this step, so markNonReadable has no effect on a load that returns
    // false.
    if (markNonReadable)
        texture.ReleaseReadability();
    return true;
}

bool TryDecodeJPEGIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress, TextureFormat target,
                              dynamic_array<uint8_t>& temporary)
{
    JpegDecoder decoder;
    return TryDecodeIntoTexture(decoder, texture, data, size, compress, target, temporary);
}

bool TryDecodePNGIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress, TextureFormat target,
                             dynamic_array<uint8_t>& temporary)
{
    PngDecoder decoder;
    return TryDecodeIntoTexture(decoder, texture, data, size, compress, target, temporary);
}

bool PrepareTextureForDecodedImage(Texture2D& texture, TextureFormat target, int width, int height, bool compress, ImageView& image,
                                   dynamic_array<uint8_t>& temporary)
{
    // Taken before InitTexture, which replaces the state it is read from.
    const bool mipmaps = (texture.GetInitFlags() & kTexture2DMipmaps) != 0 || texture.HasMipMap();
    const SharedTextureData* current = texture.GetSharedTextureData();
    const bool sameSize = current != nullptr && current->width == width && current->height == height;
    // current is dereferenced for its format only when sameSize holds, which implies that it is
    // not null.
    if (!sameSize || current->format != target)
    {
        const uint32_t flags = (mipmaps ? static_cast<uint32_t>(kTexture2DMipmaps) : 0u) | kTexture2DDontFillData;
        if (!texture.InitTexture(width, height, target, flags, 1, -1, nullptr, 0))
            return false;
    }

    if (!compress)
        return texture.GetWritableImageReference(image, 0, 0);

    const uint32_t unsignedWidth = static_cast<uint32_t>(width);
    const uint32_t unsignedHeight = static_cast<uint32_t>(height);
    // A negative side wraps to a large value, so -1 becomes 0xFFFFFFFF and is refused. The product
    // counts pixels, not bytes: 65536 x 65536 is one too many. The texture may already have been
    // re-created when this returns false.
    if (unsignedWidth > 0xFFFFFFFCu || unsignedHeight > 0xFFFFFFFCu ||
        static_cast<uint64_t>(unsignedWidth) * static_cast<uint64_t>(unsignedHeight) > 0xFFFFFFFFull)
        return false;
    // For 4 x 4 this becomes 64 bytes without mips and (16 + 4 + 1) * 4 = 84 with them.
    uint64_t bytes = 0;
    if (mipmaps)
    {
        if (!DecodedMipChainFits32Bits(width, height))
            return false;
        bytes = CalculateFullMipChainDataSize(width, height, kTexFormatRGBA32);
    }
    else
    {
        bytes = CalculateImageDataSize(width, height, kTexFormatRGBA32);
    }
    temporary.reserve(static_cast<size_t>(bytes));
    temporary.resize_uninitialized(static_cast<size_t>(bytes));
    // The view covers level 0 only, with unpadded rows, and points into temporary, which must not
    // be resized or freed until the decode is done.
    image = ImageView(width, height, width * 4, kTexFormatRGBA32, temporary.data());
    return true;
}
} // namespace ImageConversion
