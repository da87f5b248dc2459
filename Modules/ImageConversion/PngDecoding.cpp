/*
 * Decodes PNG data into 32-bit pixels in two steps, ReadHeader and then Decode. libpng pulls its
 * input from the decoder through PngDecodingReadData, and a short read there becomes a library
 * error. ReadHeader creates the structures and records the size. Decode builds a table of row
 * pointers, which settles any vertical flip, and PngDecodingReadImage sets up the conversions and
 * reads the rows straight into the destination.
 */
#include <png.h>

#include "Modules/ImageConversion/ImageDecoder.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

// libpng reports errors by long jump. The jumps land in PngDecodingReadInfo
// and PngDecodingReadImage, whose locals are all trivially destructible; the
// decoder destroys the library structures and frees the row table after
// either returns, on both paths.

namespace
{
// libpng's own version is accepted from any caller of its 1.6 series.
constexpr const char* kPngDecodingLibraryVersion = "1.6.36";

void PngDecodingReadData(png_structp png, png_bytep data, png_size_t length)
{
    ImageDecoder* decoder = static_cast<ImageDecoder*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the latest recovery point, so a truncated file makes
    // the current step return false.
    if (decoder->ReadInput(data, length) < length)
        png_error(png, "Read Error");
}

bool PngDecodingReadInfo(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return true;
}

// The transforms by target format, then the rows through the row table
// (one pointer a row, already placed by the caller).
bool PngDecodingReadImage(png_structp png, png_infop info, png_bytepp rows, png_uint_32 width, png_uint_32 height, TextureFormat format,
                          bool checkCRC)
{
    // Replaces the recovery point set by PngDecodingReadInfo, whose frame is gone by now.
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    // Covers an alpha channel only; transparency from a tRNS chunk is handled further down.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    switch (format)
    {
    case kTexFormatBGRA32:
        png_set_bgr(png);
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        break;
    case kTexFormatARGB32:
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        // Acts on images with real alpha, turning RGBA into ARGB. For the others, the filler has
        // already put 0xFF in front.
        png_set_swap_alpha(png);
        break;
    case kTexFormatRGBA32:
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        break;
    default: return false;
    }
    // Brings samples to one byte each: 16-bit ones are reduced to 8 bits, and those of 1, 2 or 4
    // bits are unpacked.
    png_set_strip_16(png);
    png_set_packing(png);
    // Affects the chunks read from here on. Those before the image data were read by ReadHeader
    // under libpng's default CRC handling.
    if (!checkCRC)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Unpacking alone would keep small values as they are. This scales them to the full range, so
    // a 2-bit 3 becomes 255 and a 1 becomes 85.
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth <= 7)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    // Corrects for a screen gamma of 2.0, and only if the file states its own. A file gamma of 0.5
    // multiplies to 1 and needs no change.
    if (png_get_gAMA(png, info, &fileGamma) != 0)
        png_set_gamma(png, 2.0, fileGamma);
    // Gives 7 for an interlaced file and 1 otherwise. It must come before png_read_update_info,
    // which fixes the row layout checked below.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows go straight into the destination, which holds exactly
    // width x bytes-per-pixel a row.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * GetTextureFormatBytesPerPixel(format))
        return false;
    // Every pass visits all rows and fills in its own pixels, so the same row memory has to be
    // passed each time.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, height);
    // Reads on to the end chunk, so a file cut off after its pixels still fails, although the
    // destination is already filled.
    png_read_end(png, nullptr);
    return true;
}
} // namespace

PngDecoder::~PngDecoder()
{
    DestroyLibraryObjects();
}

// Also handles a png struct whose info struct could not be created, and does nothing on a second
// call.
void PngDecoder::DestroyLibraryObjects()
{
    if (m_Png == nullptr)
        return;
    png_structp png = m_Png;
    png_infop info = m_Info;
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    m_Png = nullptr;
    m_Info = nullptr;
}

bool PngDecoder::ReadHeader()
{
    if (m_Failed)
        return false;
    DestroyLibraryObjects();
    m_Png = png_create_read_struct(kPngDecodingLibraryVersion, nullptr, nullptr, nullptr);
    m_Info = m_Png != nullptr ? png_create_info_struct(m_Png) : nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool read = false;
    if (m_Info != nullptr)
    {
        // The pointer travels as void*, so it is converted to ImageDecoder* first, the exact type
        // the callback casts it back to.
        png_set_read_fn(m_Png, static_cast<ImageDecoder*>(this), &PngDecodingReadData);
        read = PngDecodingReadInfo(m_Png, m_Info, &width, &height);
    }
    // libpng keeps both within 31 bits.
    if (!read || width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
    {
        MarkFailed();
        DestroyLibraryObjects();
        return false;
    }
    m_Width = static_cast<int32_t>(width);
    m_Height = static_cast<int32_t>(height);
    return true;
}

bool PngDecoder::Decode(void* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Failed)
        return false;
    if (m_Png == nullptr || destination == nullptr)
    {
        MarkFailed();
        return false;
    }
    const png_uint_32 height = static_cast<png_uint_32>(m_Height);
    png_bytepp rows = static_cast<png_bytepp>(VELTO_MALLOC(kMemImage, sizeof(png_bytep) * height));
    bool decoded = false;
    if (rows != nullptr)
    {
        uint8_t* first = static_cast<uint8_t*>(destination);
        // With flip and a height of 3, rows 0, 1 and 2 of the file go to rows 2, 1 and 0 of the
        // destination.
        for (png_uint_32 i = 0; i < height; ++i)
            rows[i] = first + static_cast<ptrdiff_t>(flip ? height - 1 - i : i) * rowBytes;
        decoded = PngDecodingReadImage(m_Png, m_Info, rows, static_cast<png_uint_32>(m_Width), height, format, m_CheckCRC);
        VELTO_FREE(kMemImage, rows);
    }
    // On success the library structures stay until the destructor or the next ReadHeader destroys
    // them.
    if (!decoded)
    {
        MarkFailed();
        DestroyLibraryObjects();
    }
    return decoded;
}
