/*
 * Turns an image into an EXR file in memory and appends it to the output. The pixels are converted
 * to float RGB or RGBA, split into one plane for each channel and handed to tinyexr, with the
 * options choosing the stored precision and the compression.
 */
#include <cstdlib>
#include <cstring>

#include <tinyexr.h>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageEncodingInternal.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

namespace ImageConversion
{
bool EncodeImageEXR(const ImageView& image, dynamic_array<uint8_t>& output, int32_t options)
{
    // The two float formats are kept as they are; any other goes to float with or without alpha,
    // depending on whether it has an alpha channel.
    TextureFormat target = image.format;
    if (target != kTexFormatRGBAFloat && target != kTexFormatRGBFloat)
        target = HasAlphaTextureFormat(image.format) ? kTexFormatRGBAFloat : kTexFormatRGBFloat;
    // Declared out here because the source may point into it and is read until the planes are
    // filled.
    ImageBuffer converted;
    const ImageView* source = ConvertImageForEncoding(image, target, converted);
    if (source == nullptr)
        return false;

    const int channelCount = target == kTexFormatRGBAFloat ? 4 : 3;
    const size_t pixelCount = static_cast<size_t>(source->width) * static_cast<size_t>(source->height);
    // Interleaved R, G, B (, A) split into one array a channel, top row first.
    dynamic_array<float> planes(pixelCount * channelCount, kMemImage);
    float* plane[4] = {};
    for (int c = 0; c < channelCount; ++c)
        plane[c] = planes.data() + pixelCount * c;
    size_t index = 0;
    // The view's rows run from the bottom up, so the last one is read first. With a height of 2,
    // row 1 fills the start of each plane and row 0 follows.
    for (int y = source->height - 1; y >= 0; --y)
    {
        const float* row = reinterpret_cast<const float*>(source->GetRow(y));
        for (int x = 0; x < source->width; ++x, ++index)
            for (int c = 0; c < channelCount; ++c)
                plane[c][index] = row[x * channelCount + c];
    }

    // Channel names in ascending order: A, B, G, R.
    static const char* const kChannelNames = "RGBA";
    const int order[4] = {3, 2, 1, 0};
    // Without alpha the first entry is skipped: i = 0 takes order[1] = 2, the B plane, and then G
    // and R follow.
    const int first = channelCount == 4 ? 0 : 1;
    unsigned char* images[4] = {};
    EXRChannelInfo channels[4];
    int pixelTypes[4];
    int requestedTypes[4];
    // Only the first letter of each name is set below; the zeros end the string.
    std::memset(channels, 0, sizeof(channels));
    for (int i = 0; i < channelCount; ++i)
    {
        const int c = order[first + i];
        images[i] = reinterpret_cast<unsigned char*>(plane[c]);
        channels[i].name[0] = kChannelNames[c];
        pixelTypes[i] = TINYEXR_PIXELTYPE_FLOAT;
        // The planes are always float in memory. Unless float output is asked for, tinyexr stores
        // them as half floats.
        requestedTypes[i] = (options & kEncodeEXROutputAsFloat) != 0 ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
    }

    EXRImage exrImage;
    InitEXRImage(&exrImage);
    exrImage.images = images;
    exrImage.width = source->width;
    exrImage.height = source->height;
    exrImage.num_channels = channelCount;

    EXRHeader header;
    InitEXRHeader(&header);
    header.num_channels = channelCount;
    // The header and the image only borrow these local arrays, so the arrays must live until the
    // save is done and tinyexr must not free them.
    header.channels = channels;
    header.pixel_types = pixelTypes;
    header.requested_pixel_types = requestedTypes;
    // If several compression flags are set, the first match wins: ZIP, then RLE, then PIZ.
    if ((options & kEncodeEXRCompressZIP) != 0)
        header.compression_type = TINYEXR_COMPRESSIONTYPE_ZIP;
    else if ((options & kEncodeEXRCompressRLE) != 0)
        header.compression_type = TINYEXR_COMPRESSIONTYPE_RLE;
    else if ((options & kEncodeEXRCompressPIZ) != 0)
        header.compression_type = TINYEXR_COMPRESSIONTYPE_PIZ;
    else
        header.compression_type = TINYEXR_COMPRESSIONTYPE_NONE;

    unsigned char* memory = nullptr;
    const char* error = nullptr;
    const size_t size = SaveEXRImageToMemory(&exrImage, &header, &memory, &error);
    // The message is tinyexr's own allocation and goes back through its own function; the failure
    // itself shows as a size of 0.
    if (error != nullptr)
        FreeEXRErrorMessage(error);
    if (size != 0 && memory != nullptr)
        AppendEncodedBytes(output, memory, size);
    // tinyexr's block comes from the C library's allocator.
    std::free(memory);
    return size != 0 && !output.empty();
}
} // namespace ImageConversion
