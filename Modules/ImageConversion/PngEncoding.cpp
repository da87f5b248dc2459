#include <png.h>

#include "Modules/ImageConversion/ImageConversion.h"

// libpng reports errors by long jump. The jump lands in PngEncodingWrite, whose
// locals are all trivially destructible; the C++ objects the writer touches
// (the output array) live in the caller's frame, outside the jump.

namespace
{
// libpng's own version is accepted from any caller of its 1.6 series.
constexpr const char* kPngEncodingLibraryVersion = "1.6.36";

struct PngEncodingSink
{
    dynamic_array<uint8_t>* output;
    ImageConversion::AppendBytesFunction append;
};

void PngEncodingWriteData(png_structp png, png_bytep data, png_size_t length)
{
    PngEncodingSink* sink = static_cast<PngEncodingSink*>(png_get_io_ptr(png));
    sink->append(*sink->output, data, length);
}

void PngEncodingFlush(png_structp)
{
}

bool PngEncodingWrite(const uint8_t* pixels, int width, int height, int rowBytes, bool hasAlpha, PngEncodingSink* sink)
{
    png_structp png = png_create_write_struct(kPngEncodingLibraryVersion, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // png and info are not changed after this point, so they keep their
    // values across the jump.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, &PngEncodingWriteData, &PngEncodingFlush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, pixels + static_cast<ptrdiff_t>(y) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

namespace ImageConversion
{
bool WritePNG(const void* pixels, int width, int height, int rowBytes, TextureFormat format, dynamic_array<uint8_t>& output,
              AppendBytesFunction append)
{
    PngEncodingSink sink = {&output, append};
    return PngEncodingWrite(static_cast<const uint8_t*>(pixels), width, height, rowBytes, format != kTexFormatRGB24, &sink);
}
} // namespace ImageConversion
