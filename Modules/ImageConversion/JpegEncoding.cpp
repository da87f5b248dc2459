/*
 * Compresses an image to JPEG and appends the bytes to a caller's array. EncodeImageJPG brings the
 * pixels to 24-bit RGB, and WriteJPG supplies a scratch buffer and a sink. JpegEncodingCompress
 * then drives the library, which fills the scratch buffer over and over. Full buffers reach the
 * array through JpegEncodingFlush during compression, and the remainder is flushed by hand at the
 * end.
 */
#include <cstring>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageEncodingInternal.h"
#include "Modules/ImageConversion/JpegLibrary.h"
#include "Runtime/Allocator/Memory.h"

// libjpeg-turbo reports errors through the recovering error manager, whose
// long jump lands in JpegEncodingCompress: its locals are all trivially
// destructible, and it frees the compress object and the scratch buffer on
// both paths.

namespace
{
// One byte short of 64 KiB, as the writer has always used.
constexpr int kJpegEncodingScratchSize = 0xFFFF;

// Carries the array and its append function through the library destination's single user pointer.
struct JpegEncodingSink
{
    dynamic_array<uint8_t>* output;
    ImageConversion::AppendBytesFunction append;
};

void JpegEncodingFlush(void* userData, const JOCTET* bytes, int count)
{
    JpegEncodingSink* sink = static_cast<JpegEncodingSink*>(userData);
    sink->append(*sink->output, bytes, static_cast<size_t>(count));
}

bool JpegEncodingCompress(const uint8_t* pixels, int width, int height, int rowBytes, int quality, JpegEncodingSink* sink,
                          JOCTET* scratch)
{
    jpeg_compress_struct compress;
    JpegRecoveringErrorManager errors;
    // A zeroed object has no memory manager, so the recovery branch can destroy it even if the
    // error came from jpeg_create_compress.
    std::memset(&compress, 0, sizeof(compress));
    compress.err = InstallJpegRecoveringErrors(errors);
    if (setjmp(errors.recovery))
    {
        jpeg_destroy_compress(&compress);
        return false;
    }
    jpeg_create_compress(&compress);
    SetJpegMemoryDestination(&compress, scratch, kJpegEncodingScratchSize, nullptr, sink, &JpegEncodingFlush);
    compress.image_width = static_cast<JDIMENSION>(width);
    compress.image_height = static_cast<JDIMENSION>(height);
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; they also reset the quality,
    // so jpeg_set_quality comes after.
    jpeg_set_defaults(&compress);
    // The library clamps the quality to 1 through 100. FALSE lets low qualities use quantisation
    // values above 255.
    jpeg_set_quality(&compress, quality, FALSE);
    jpeg_start_compress(&compress, TRUE);
    // The last row in memory is the top of the picture, and JPEG stores the top row first.
    for (int y = height - 1; y >= 0; --y)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<ptrdiff_t>(y) * rowBytes);
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    const JpegMemoryDestination* destination = reinterpret_cast<const JpegMemoryDestination*>(compress.dest);
    // The library does not flush the tail itself. For 100000 bytes, one full buffer of 65535 has
    // gone out and 34465 remain here. This must precede the destroy, which frees the destination
    // struct.
    if (destination->lastPartialSize > 0)
        JpegEncodingFlush(sink, destination->buffer, destination->lastPartialSize);
    jpeg_destroy_compress(&compress);
    return true;
}
} // namespace

namespace ImageConversion
{
// Expects 24-bit RGB pixels. On failure, `output` keeps the chunks that were already flushed.
bool WriteJPG(const void* pixels, int width, int height, int rowBytes, int quality, dynamic_array<uint8_t>& output,
              AppendBytesFunction append)
{
    JOCTET* scratch = static_cast<JOCTET*>(VELTO_MALLOC_ALIGNED(kMemImage, kJpegEncodingScratchSize, 16));
    JpegEncodingSink sink = {&output, append};
    const bool written = JpegEncodingCompress(static_cast<const uint8_t*>(pixels), width, height, rowBytes, quality, &sink, scratch);
    VELTO_FREE(kMemImage, scratch);
    return written;
}

bool EncodeImageJPG(const ImageView& image, dynamic_array<uint8_t>& output, int quality)
{
    ImageBuffer converted;
    const ImageView* pixels = ConvertImageForEncoding(image, kTexFormatRGB24, converted);
    if (pixels == nullptr)
        return false;
    const bool written = WriteJPG(pixels->pixels, pixels->width, pixels->height, pixels->rowBytes, quality, output, &AppendEncodedBytes);
    return written && !output.empty();
}
} // namespace ImageConversion
