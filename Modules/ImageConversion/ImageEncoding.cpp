/*
 * Encodes a texture or an image view as PNG, JPG, EXR or TGA bytes in a caller's array, and can
 * store the result of an 8-bit writer in a file. EncodeTexture gets a view of the texture's pixels
 * and picks the encoder by format. EncodeImage8Bit first brings the pixels to 24 or 32 bits, then
 * runs a writer function. The writers deliver their output through an append callback, so how the
 * array grows is decided in AppendEncodedBytes alone.
 */
#include <algorithm>
#include <cstring>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageEncodingInternal.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Graphics/Image/ImageFormatConversion.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// A value outside the enum reaches the last return. In EncodeTexture such a value matches no case
// either, so `written` stays false and the failure message carries this text.
const char* GetTextureEncodeFormatName(TextureEncodeFormat format)
{
    switch (format)
    {
    case kTextureEncodePNG: return "PNG";
    case kTextureEncodeJPG: return "JPG";
    case kTextureEncodeEXR: return "EXR";
    case kTextureEncodeTGA: return "TGA";
    }
    return "<Unknown 'TextureEncodeFormat' value>";
}

namespace ImageConversion
{
// The result points at either `image` or `converted`, so both must outlive its use. When the
// formats match, `converted` is left untouched and the rows keep the source's own rowBytes.
const ImageView* ConvertImageForEncoding(const ImageView& image, TextureFormat target, ImageBuffer& converted)
{
    if (image.format == target)
        return &image;
    // A format the conversion table cannot read (YUY2) would leave the
    // converted pixels unwritten.
    if (GetFormatConversionIndex(image.format) < 0)
        return nullptr;
    converted.label = kMemImage;
    converted.Allocate(image.width, image.height, 0, target);
    if (!converted.HasPixels())
        return nullptr;
    ImageView::BlitFrom(converted, image, 0);
    return &converted;
}

// `options` is the quality for JPG and is handed on unchanged to the EXR encoder; PNG and TGA
// ignore it.
bool EncodeTexture(Texture2D& texture, dynamic_array<uint8_t>& output, TextureEncodeFormat format, int32_t options)
{
    const TextureFormat textureFormat = texture.GetDataFormat();
    if (IsCompressedTextureFormat(textureFormat))
    {
        ErrorStringObject("Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.",
                          texture.GetInstanceID());
        return false;
    }
    ImageView image;
    if (!texture.GetWritableImageReference(image, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", texture.GetInstanceID());
        return false;
    }

    bool written = false;
    switch (format)
    {
    case kTextureEncodePNG: written = EncodeImage8Bit(image, output, &WritePNG); break;
    case kTextureEncodeJPG: written = EncodeImageJPG(image, output, options); break;
    case kTextureEncodeEXR:
        if (!IsHDRTextureFormat(image.format))
        {
            ErrorStringObject("Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format.",
                              texture.GetInstanceID());
            // Leaves at once because the precise reason is already logged; a `break` would add the
            // general message below.
            return false;
        }
        written = EncodeImageEXR(image, output, options);
        break;
    case kTextureEncodeTGA: written = EncodeImage8Bit(image, output, &WriteTGA); break;
    }
    if (written)
        return true;
    ErrorString(Format("Failed to encode to %s", GetTextureEncodeFormatName(format)).c_str());
    return false;
}

bool EncodeImage8Bit(const ImageView& image, dynamic_array<uint8_t>& output, ImageWriter writer)
{
    // The writer is told `target`, not the image's own format, because after the conversion that
    // is the layout of the pixels.
    const TextureFormat target = HasAlphaTextureFormat(image.format) ? kTexFormatRGBA32 : kTexFormatRGB24;
    ImageBuffer converted;
    const ImageView* pixels = ConvertImageForEncoding(image, target, converted);
    if (pixels == nullptr)
        return false;
    if (output.capacity() < kEncodeFirstReserve)
        output.reserve(kEncodeFirstReserve);
    const bool written = writer(pixels->pixels, pixels->width, pixels->height, pixels->rowBytes, target, output, &AppendEncodedBytes);
    return written && !output.empty();
}

// Grows the capacity by half at least, so many small appends cause few reallocations. With size
// 900 and capacity 1000, adding 200 bytes needs 1100 and reserves 1500; adding 2000 needs 2900 and
// reserves just that.
void AppendEncodedBytes(dynamic_array<uint8_t>& output, const void* bytes, size_t count)
{
    const size_t needed = output.size() + count;
    if (needed > output.capacity())
        output.reserve(std::max(needed, output.capacity() + output.capacity() / 2));
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    output.insert(output.end(), first, first + count);
}

bool WriteTGA(const void* pixels, int width, int height, int rowBytes, TextureFormat format, dynamic_array<uint8_t>& output,
              AppendBytesFunction append)
{
    if (format != kTexFormatRGB24 && format != kTexFormatRGBA32)
        return false;
    const int channels = format == kTexFormatRGBA32 ? 4 : 3;
    uint8_t header[18] = {};
    // Type 2 is uncompressed true colour. The bytes left at zero mean no ID field, no colour map
    // and an origin at the bottom left.
    header[2] = 2;
    // Sizes are stored low byte first: a width of 300 (0x012C) gives 0x2C, then 0x01.
    header[12] = static_cast<uint8_t>(width & 0xFF);
    header[13] = static_cast<uint8_t>((width >> 8) & 0xFF);
    header[14] = static_cast<uint8_t>(height & 0xFF);
    header[15] = static_cast<uint8_t>((height >> 8) & 0xFF);
    header[16] = static_cast<uint8_t>(channels * 8);
    append(output, header, sizeof(header));

    // One packed row is reused for the whole image. The source advances by rowBytes, which can
    // exceed width x channels, so padding never reaches the file.
    dynamic_array<uint8_t> row(static_cast<size_t>(width) * channels, kMemTempAlloc);
    const uint8_t* source = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y, source += rowBytes)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* in = source + x * channels;
            uint8_t* out = row.data() + x * channels;
            // TGA stores blue first, so red and blue trade places while green and alpha stay put.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (channels == 4)
                out[3] = in[3];
        }
        append(output, row.data(), row.size());
    }
    return true;
}
} // namespace ImageConversion

namespace ImageConversion
{
// The bytes are encoded in memory first, so a failed encode leaves the file at `path` untouched.
// The file's real format is whatever `writer` produces.
bool WriteImageToPNGFile(const ImageView& image, const char* path, ImageWriter writer)
{
    if (path == nullptr || path[0] == '\0' || writer == nullptr)
        return false;
    dynamic_array<uint8_t> bytes(kMemImage);
    if (!EncodeImage8Bit(image, bytes, writer))
        return false;
    return WriteFileAtPath(path, bytes.data(), bytes.size());
}
} // namespace ImageConversion
