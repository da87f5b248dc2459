#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture2D;

// Image files written from the CPU pixels of 2D textures: PNG (libpng), JPG
// (libjpeg-turbo), EXR (tinyexr) and TGA (our own writer), into a byte array
// the caller owns. Everything runs synchronously on the calling thread; the
// writers create and destroy their library objects within each call.

enum TextureEncodeFormat : int32_t
{
    kTextureEncodePNG = 0,
    kTextureEncodeJPG = 1,
    kTextureEncodeEXR = 2,
    kTextureEncodeTGA = 3,
};

// "PNG", "JPG", "EXR", "TGA"; "<Unknown 'TextureEncodeFormat' value>" for any
// other value.
const char* GetTextureEncodeFormatName(TextureEncodeFormat format);

// The option bits of EXR: float channels instead of halves, then the
// compression, the lowest set bit winning (none without any).
enum TextureEncodeEXRFlags : int32_t
{
    kEncodeEXROutputAsFloat = 0x1,
    kEncodeEXRCompressZIP = 0x2,
    kEncodeEXRCompressRLE = 0x4,
    kEncodeEXRCompressPIZ = 0x8,
};

namespace ImageConversion
{
// Appends bytes to a writer's output (AppendEncodedBytes for every writer).
using AppendBytesFunction = void (*)(dynamic_array<uint8_t>& output, const void* bytes, size_t count);
// Writes rowBytes-spaced rows of format 3 or 4, stored bottom row first.
using ImageWriter = bool (*)(const void* pixels, int width, int height, int rowBytes, TextureFormat format, dynamic_array<uint8_t>& output,
                             AppendBytesFunction append);

// Level 0 of image 0 of the texture as a file of the format. options: the
// JPG quality 0 to 100, the EXR bits (TextureEncodeEXRFlags); PNG and TGA
// ignore it. False, with an error logged, for compressed formats, a texture
// without an image reference, EXR from a format that is not HDR, an unknown
// format and a failing writer. Bytes a failing writer appended stay.
bool EncodeTexture(Texture2D& texture, dynamic_array<uint8_t>& output, TextureEncodeFormat format, int32_t options);

// The image as RGBA32 when its format has alpha, else RGB24 (converted when
// it is neither), handed to the writer; true when the writer succeeds and
// the output is not empty.
bool EncodeImage8Bit(const ImageView& image, dynamic_array<uint8_t>& output, ImageWriter writer);
// zlib level 1, colour type 2 for RGB24 and 6 otherwise, rows top first.
bool WritePNG(const void* pixels, int width, int height, int rowBytes, TextureFormat format, dynamic_array<uint8_t>& output,
              AppendBytesFunction append);
// Uncompressed true colour, bottom row first, no footer; formats 3 and 4
// only (any other: false, nothing appended).
bool WriteTGA(const void* pixels, int width, int height, int rowBytes, TextureFormat format, dynamic_array<uint8_t>& output,
              AppendBytesFunction append);

// The image (as EncodeImage8Bit makes it) as a PNG file at the path, through
// a temporary file beside it that replaces the file only once every byte is
// written: a failed encode or write leaves an earlier file as it was and no
// temporary file. The writer is WritePNG unless a caller gives another.
bool WriteImageToPNGFile(const ImageView& image, const char* path, ImageWriter writer = &WritePNG);

// The image converted to RGB24 when it is not, then WriteJPG.
bool EncodeImageJPG(const ImageView& image, dynamic_array<uint8_t>& output, int quality);
// RGB24 rows at the quality, top row first. A library error (an image the
// format cannot hold) frees everything and returns false.
bool WriteJPG(const void* pixels, int width, int height, int rowBytes, int quality, dynamic_array<uint8_t>& output,
              AppendBytesFunction append);

// Channels A, B, G, R (B, G, R without alpha) from RGBAFloat or RGB float
// pixels (converted when the image is in neither); options as
// TextureEncodeEXRFlags.
bool EncodeImageEXR(const ImageView& image, dynamic_array<uint8_t>& output, int32_t options);

// ---- Decoding into textures ----

// The placeholder picture of bytes that are not a decodable image: 8 x 8
// RGB24, bottom row first, a red question mark on white.
constexpr int kPlaceholderImageSize = 8;
extern const std::array<uint8_t, kPlaceholderImageSize * kPlaceholderImageSize * 3> kPlaceholderImagePixels;

// LoadMemoryImageIntoTexture over the bytes, with the compression request 2
// when the texture is in a DXT format (10, 11 or 12), else 0.
bool LoadImageIntoTexture(Texture2D& texture, const dynamic_array<uint8_t>& data, bool markNonReadable);
// DecodeMemoryImageIntoTexture, then the mips are rebuilt (when the texture
// has them) and the texture is uploaded.
bool LoadMemoryImageIntoTexture(Texture2D& texture, const void* data, size_t size, int compressionRequest, bool markNonReadable);
// A first byte of 0xFF decodes a JPEG into RGB24, 0x89 a PNG into ARGB32,
// resizing the texture to the image; anything else, and a failed decode,
// makes the texture the 8 x 8 RGB24 placeholder. A compression request on a
// device that samples DXT5 re-creates the texture as DXT5 and returns false
// (nothing here compresses). False also when the texture cannot be
// re-created. With markNonReadable the texture is no longer readable.
bool DecodeMemoryImageIntoTexture(Texture2D& texture, const void* data, size_t size, int compressionRequest, bool markNonReadable);
// Header, texture preparation (target DXT5 with `compress`, else `target`)
// and decode through the JPEG or PNG decoder; false when any step fails.
// The compress path decodes into `temporary`.
bool TryDecodeJPEGIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress, TextureFormat target,
                              dynamic_array<uint8_t>& temporary);
bool TryDecodePNGIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress, TextureFormat target,
                             dynamic_array<uint8_t>& temporary);
// Makes the texture width x height of the target (kept when its pixel data
// already has that size and format; mips as the texture had them) and
// describes where the decoder writes: the texture's level 0, or with
// `compress` an RGBA32 image in `temporary`, sized for the whole mip chain
// when the texture has mips. False when the texture cannot be re-created or
// the sizes overflow 32 bits.
bool PrepareTextureForDecodedImage(Texture2D& texture, TextureFormat target, int width, int height, bool compress, ImageView& image,
                                   dynamic_array<uint8_t>& temporary);

// The output's first reserve before a writer runs.
constexpr size_t kEncodeFirstReserve = 4096;
// Grows the capacity to the larger of the needed size and one and a half
// times the capacity when the bytes do not fit, then appends them.
void AppendEncodedBytes(dynamic_array<uint8_t>& output, const void* bytes, size_t count);
} // namespace ImageConversion
