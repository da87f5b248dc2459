/*
 * Builds PNG and JPEG files in memory, decodes them, and compares the pixels with a second reading
 * of the same file or with values worked out from the samples. The fixture tests send bytes
 * through the registered LoadImage native or the ImageConversion functions into a texture; the
 * plain tests drive PngDecoder, JpegDecoder and MemoryImageReader directly. Textures store their
 * rows bottom first while the references run top first, so texture pixels are flipped before they
 * are compared. The DXT5 sampling bit of the graphics caps is shared state that steers how a
 * compressed texture is loaded, so the fixture clears it before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/String.h"
#include "Modules/ImageConversion/ImageConversion.bindings.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageDecoder.h"
#include "Modules/ImageConversion/JpegLibrary.h"
#include "Modules/ImageConversion/Tests/ImageConversionTestSupport.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

VELTO_MODULE_INTERNAL_CALLS(VeltoImageConversion)

namespace
{
// ---- PNG files written here with libpng ----

struct DecodingPngSpec
{
    // One of libpng's PNG_COLOR_TYPE_ values; the helpers below switch on it to get the channel
    // count and the expected pixels.
    int colorType;
    // Bits per sample, not per pixel; for a palette file it is the width of the index, so the
    // palette has 1 << bitDepth entries.
    int bitDepth;
    bool interlaced;
    bool transparency; // a tRNS chunk
    bool gamma;        // a gAMA chunk of 0.45455
};

// Nine pixels do not fill whole bytes at the low depths: a 1-bit grey row takes two bytes, with
// seven bits of padding. At 9 x 7 none of Adam7's seven passes is empty, since the most demanding
// ones need at least five columns and five rows.
constexpr int kDecodingPngWidth = 9;
constexpr int kDecodingPngHeight = 7;
// libpng keeps this as the fixed-point number 45455, which is the figure that returns in the
// exponent of the gamma check.
constexpr double kDecodingFileGamma = 0.45455;

// Samples per pixel as stored in the file. A palette pixel counts as one because the row holds
// just its index; the default covers RGBA.
int DecodingChannelCount(int colorType)
{
    switch (colorType)
    {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_PALETTE: return 1;
    default: return 4;
    }
}

// The file's sample of channel c at (x, y), at its bit depth.
int DecodingSample(int x, int y, int c, int bitDepth)
{
    // The large factors make both bytes of a 16-bit sample vary: (1, 0) in channel 0 gives 4099 +
    // 301 = 4400, or 0x1130. A decoder that kept the low byte in place of the high one would
    // therefore be noticed.
    if (bitDepth == 16)
        return (x * 4099 + y * 7919 + c * 1237 + 301) & 0xFFFF;
    // The mask keeps the sample within its depth. At (0, 0) in channel 0 the sum is 11, which
    // stays 11 at 4 and 8 bits, becomes 3 at 2 bits and 1 at 1 bit.
    return (x * 37 + y * 91 + c * 53 + 11) & ((1 << bitDepth) - 1);
}

// The casts wrap modulo 256, so an 8-bit index is allowed. Index 10 gives red 293 - 256 = 37,
// green 715 - 512 = 203 and blue 125; index 20 gives a blue of -5, stored as 251.
png_color DecodingPaletteEntry(int index)
{
    return png_color{static_cast<png_byte>(index * 29 + 3), static_cast<png_byte>(index * 71 + 5), static_cast<png_byte>(255 - index * 13)};
}

// Alpha of the first four palette entries. A tRNS table may be shorter than the palette, and the
// entries past its end stay opaque.
const png_byte kDecodingPaletteAlpha[4] = {0, 100, 200, 50};

// Rows of packed samples (big-endian, most significant bits first).
std::vector<std::vector<uint8_t>> DecodingPackedRows(const DecodingPngSpec& spec)
{
    const int channels = DecodingChannelCount(spec.colorType);
    const int bitsPerPixel = channels * spec.bitDepth;
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < kDecodingPngHeight; ++y)
    {
        // The size is rounded up to whole bytes: a 1-bit grey row needs (9 + 7) / 8 = 2, an 8-bit
        // RGB row (216 + 7) / 8 = 27. The zero fill matters because packed samples are merged in
        // with an OR.
        std::vector<uint8_t> row((kDecodingPngWidth * bitsPerPixel + 7) / 8, 0);
        int bit = 0;
        for (int x = 0; x < kDecodingPngWidth; ++x)
            for (int c = 0; c < channels; ++c, bit += spec.bitDepth)
            {
                const int value = DecodingSample(x, y, c, spec.bitDepth);
                if (spec.bitDepth == 16)
                {
                    row[bit / 8] = static_cast<uint8_t>(value >> 8);
                    row[bit / 8 + 1] = static_cast<uint8_t>(value);
                }
                else
                {
                    // Shifts the sample to its place from the top of the byte. At depth 2 the
                    // second sample has bit = 2, so the shift is 8 - 2 - 2 = 4 and it lands in
                    // bits 5 and 4. Depths 1, 2, 4 and 8 divide 8, so no sample straddles two
                    // bytes.
                    row[bit / 8] |= static_cast<uint8_t>(value << (8 - spec.bitDepth - bit % 8));
                }
            }
        rows.push_back(std::move(row));
    }
    return rows;
}

// libpng's write callback. The io pointer is the output vector that DecodingWritePngRows
// registered, and each call extends it, so the file grows in the order libpng emits it.
void DecodingAppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>* file = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    file->insert(file->end(), data, data + length);
}

// Nothing is buffered, so there is nothing to flush. The function still has to exist: given a null
// flush callback, libpng falls back to one that treats the io pointer as a FILE.
void DecodingFlushPng(png_structp)
{
}

// Kept apart from DecodingWritePng because libpng reports errors with longjmp, which must not skip
// destructors. The function therefore takes pointers and creates no object that has a destructor;
// the vectors live in the caller.
bool DecodingWritePngRows(png_structp png, png_infop info, const DecodingPngSpec* spec, png_bytepp rows, std::vector<uint8_t>* file)
{
    // A libpng error in any later call lands here a second time with a non-zero value, and the
    // caller then destroys the structs.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, file, &DecodingAppendPngBytes, &DecodingFlushPng);
    png_set_IHDR(png, info, kDecodingPngWidth, kDecodingPngHeight, spec->bitDepth, spec->colorType,
                 spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    if (spec->colorType == PNG_COLOR_TYPE_PALETTE)
    {
        for (int i = 0; i < (1 << spec->bitDepth); ++i)
            palette[i] = DecodingPaletteEntry(i);
        png_set_PLTE(png, info, palette, 1 << spec->bitDepth);
    }
    if (spec->transparency)
    {
        // The key colour is the pixel at (0, 0), so at least one pixel of the picture turns
        // transparent. Grey files read the gray field and RGB files the other three, so channel 0
        // fills both gray and red. At 8 bits the key is 11, 64, 117.
        png_color_16 colour = {};
        colour.gray = static_cast<png_uint_16>(DecodingSample(0, 0, 0, spec->bitDepth));
        colour.red = colour.gray;
        colour.green = static_cast<png_uint_16>(DecodingSample(0, 0, 1, spec->bitDepth));
        colour.blue = static_cast<png_uint_16>(DecodingSample(0, 0, 2, spec->bitDepth));
        // A palette file carries an alpha table in place of a key colour. The table must not be
        // longer than the palette, so at 1 bit two of the four alphas are written.
        if (spec->colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, kDecodingPaletteAlpha, std::min(4, 1 << spec->bitDepth), nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (spec->gamma)
        png_set_gAMA(png, info, kDecodingFileGamma);
    png_write_info(png, info);
    // Returns 7 for an Adam7 file and 1 otherwise. The full set of rows is passed in again for
    // each pass, and libpng picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < kDecodingPngHeight; ++y)
            png_write_row(png, rows[y]);
    png_write_end(png, info);
    return true;
}

std::vector<uint8_t> DecodingWritePng(const DecodingPngSpec& spec)
{
    // The row pointers collected below point into this vector, so it has to stay alive and
    // unchanged until the rows are written.
    std::vector<std::vector<uint8_t>> packed = DecodingPackedRows(spec);
    std::vector<png_bytep> rows;
    for (std::vector<uint8_t>& row : packed)
        rows.push_back(row.data());
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written = DecodingWritePngRows(png, info, &spec, rows.data(), &file);
    // Runs after success and failure alike, since the row writer returns false on an error without
    // releasing anything.
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(written);
    return file;
}

// A plain 8-bit RGBA PNG of the pixels (rows top first).
std::vector<uint8_t> DecodingWriteRgbaPng(int width, int height, const std::vector<uint8_t>& pixels)
{
    ImageConversion::AppendBytesFunction append = &ImageConversion::AppendEncodedBytes;
    dynamic_array<uint8_t> output;
    // The encoder writes stored rows bottom first: hand it the rows reversed.
    std::vector<uint8_t> stored(pixels.size());
    // With two rows, row 0 is copied to stored row 1 and row 1 to stored row 0. The encoder turns
    // them back, so the file shows the pixels as they were passed in.
    for (int y = 0; y < height; ++y)
        std::memcpy(&stored[static_cast<size_t>(height - 1 - y) * width * 4], &pixels[static_cast<size_t>(y) * width * 4],
                    static_cast<size_t>(width) * 4);
    EXPECT_TRUE(ImageConversion::WritePNG(stored.data(), width, height, width * 4, kTexFormatRGBA32, output, append));
    return std::vector<uint8_t>(output.begin(), output.end());
}

// What the decoder must write for a file without gAMA, worked out from the
// samples: ARGB, rows top first.
std::vector<uint8_t> DecodingExpectedArgb(const DecodingPngSpec& spec)
{
    // Brings a sample to 8 bits. Sixteen-bit samples keep their high byte, as png_set_strip_16
    // does: 0x1130 becomes 0x11. Lower depths are stretched to the full range: 11 at 4 bits gives
    // 11 * 255 / 15 = 187. The division is exact, as 1, 3, 15 and 255 divide 255.
    auto to8 = [&](int value)
    {
        if (spec.bitDepth == 16)
            return value >> 8;
        return value * 255 / ((1 << spec.bitDepth) - 1);
    };
    std::vector<uint8_t> argb;
    for (int y = 0; y < kDecodingPngHeight; ++y)
        for (int x = 0; x < kDecodingPngWidth; ++x)
        {
            int r = 0;
            int g = 0;
            int b = 0;
            int a = 255;
            auto sample = [&](int c) { return DecodingSample(x, y, c, spec.bitDepth); };
            switch (spec.colorType)
            {
            case PNG_COLOR_TYPE_GRAY:
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                r = g = b = to8(sample(0));
                // The key is compared at the file's own depth, before the reduction to 8 bits, so
                // two 16-bit samples that share just their high byte are not confused. At 1 bit
                // the key is 1, which makes each white pixel transparent.
                if (spec.colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
                    a = to8(sample(1));
                else if (spec.transparency && sample(0) == DecodingSample(0, 0, 0, spec.bitDepth))
                    a = 0;
                break;
            case PNG_COLOR_TYPE_RGB:
            case PNG_COLOR_TYPE_RGB_ALPHA:
                r = to8(sample(0));
                g = to8(sample(1));
                b = to8(sample(2));
                // An RGB pixel is transparent when all three samples match the key; one or two
                // matching channels leave it opaque.
                if (spec.colorType == PNG_COLOR_TYPE_RGB_ALPHA)
                    a = to8(sample(3));
                else if (spec.transparency && sample(0) == DecodingSample(0, 0, 0, spec.bitDepth) &&
                         sample(1) == DecodingSample(0, 0, 1, spec.bitDepth) && sample(2) == DecodingSample(0, 0, 2, spec.bitDepth))
                    a = 0;
                break;
            case PNG_COLOR_TYPE_PALETTE:
            {
                const int index = sample(0);
                const png_color entry = DecodingPaletteEntry(index);
                r = entry.red;
                g = entry.green;
                b = entry.blue;
                // Indices 0 to 3 have an entry in the tRNS table, and later ones keep the alpha of
                // 255 set above. A 1-bit file writes two entries but also has no index above 1, so
                // the test holds there too.
                if (spec.transparency && index < 4)
                    a = kDecodingPaletteAlpha[index];
                break;
            }
            }
            argb.insert(argb.end(), {static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
        }
    return argb;
}

// ---- libpng's own read with the same transforms ----

struct DecodingMemoryInput
{
    // Read position in a file held by the caller. next and remaining move together, and the bytes
    // are not owned.
    const uint8_t* next;
    size_t remaining;
};

void DecodingReadPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    DecodingMemoryInput* input = static_cast<DecodingMemoryInput*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in DecodingReadPngArgbRows, so a short
    // file ends the read before anything is copied past its end.
    if (length > input->remaining)
        png_error(png, "short file");
    std::memcpy(data, input->next, length);
    input->next += length;
    input->remaining -= length;
}

// The reference for the decoder's ARGB output, top row first. As in the writer, the setjmp is the
// reason for pointer parameters and for the result vector living in the caller.
bool DecodingReadPngArgbRows(png_structp png, png_infop info, DecodingMemoryInput* input, std::vector<uint8_t>* argb)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, input, &DecodingReadPngBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Turns palette indices into RGB, grey below 8 bits into 8 bits, and a tRNS chunk into an
    // alpha channel. Together with the two calls below, each file ends up as 8-bit colour.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    double gamma = 0.0;
    // Gamma is corrected for a screen of 2.0, and just when the file has a gAMA chunk. Files
    // without one keep their values, which is what lets DecodingExpectedArgb predict them.
    if (png_get_gAMA(png, info, &gamma) != 0)
        png_set_gamma(png, 2.0, gamma);
    // Opaque alpha goes in front of the colour for files without an alpha channel, giving ARGB
    // directly. A file with a tRNS chunk passes this test as well, but its rows have alpha by then
    // and libpng adds the filler to plain RGB rows.
    if ((png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) == 0)
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    // Moves a real alpha channel from behind the colour to the front, so both kinds of file come
    // out as ARGB.
    png_set_swap_alpha(png);
    png_set_interlace_handling(png);
    // Has to follow the transform calls and precede the read, because it fixes the layout of the
    // rows. From here on a pixel takes four bytes, which the resize below relies on.
    png_read_update_info(png, info);
    argb->resize(static_cast<size_t>(width) * height * 4);
    // png_read_image takes one pointer for each image row, so a picture given to this function may
    // have at most 64 rows. The files passed in have 7. A plain array also keeps a destructor out
    // of the reach of longjmp.
    png_bytep rows[64];
    for (png_uint_32 y = 0; y < height && y < 64; ++y)
        rows[y] = argb->data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows);
    return true;
}

std::vector<uint8_t> DecodingLibpngArgb(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> argb;
    DecodingMemoryInput input = {file.data(), file.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool read = DecodingReadPngArgbRows(png, info, &input, &argb);
    png_destroy_read_struct(&png, &info, nullptr);
    EXPECT_TRUE(read);
    return argb;
}

// ---- JPEG files written here with libjpeg-turbo ----

struct DecodingJpegSpec
{
    // The default size is no multiple of 16 in either direction, so the blocks at the right and
    // bottom edges are partly filled.
    int width = 24;
    int height = 20;
    J_COLOR_SPACE space = JCS_RGB;
    bool progressive = false;
    // Rows of MCUs between two restart markers; 0 writes no restart markers.
    int restartRows = 0;
    // Comment markers of this many bytes before the image, skipped by the
    // reader.
    int commentBytes = 0;
    int commentCount = 0;
};

// Writes the picture into a buffer that jpeg_mem_dest allocates, and the caller has to release it.
// Errors come back by longjmp, so the locals here are plain structs without destructors.
bool DecodingCompressJpeg(const DecodingJpegSpec* spec, const uint8_t* pixels, int components, unsigned char** memory, unsigned long* size)
{
    jpeg_compress_struct compress;
    JpegRecoveringErrorManager errors;
    std::memset(&compress, 0, sizeof(compress));
    // The error manager goes in before jpeg_create_compress, since that call can already report an
    // error. Clearing the struct first lets the recovery path call jpeg_destroy_compress even
    // then.
    compress.err = InstallJpegRecoveringErrors(errors);
    if (setjmp(errors.recovery))
    {
        jpeg_destroy_compress(&compress);
        return false;
    }
    jpeg_create_compress(&compress);
    jpeg_mem_dest(&compress, memory, size);
    compress.image_width = static_cast<JDIMENSION>(spec->width);
    compress.image_height = static_cast<JDIMENSION>(spec->height);
    compress.input_components = components;
    compress.in_color_space = spec->space;
    // Chooses the file's colour space from in_color_space, so it must come after that field. It
    // also resets the other parameters, so quality, progression and restart interval are set after
    // it.
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 90, TRUE);
    if (spec->progressive)
        jpeg_simple_progression(&compress);
    compress.restart_in_rows = spec->restartRows;
    jpeg_start_compress(&compress, TRUE);
    // The longest content a marker can have: its two-byte length field counts itself, so 65535 - 2
    // = 65533 bytes remain.
    static JOCTET comment[65533];
    std::memset(comment, 'c', sizeof(comment));
    // Extra markers belong between jpeg_start_compress and the first scanline, so these end up
    // ahead of the image data.
    for (int i = 0; i < spec->commentCount; ++i)
        jpeg_write_marker(&compress, JPEG_COM, comment, static_cast<unsigned int>(spec->commentBytes));
    // The library advances next_scanline as it accepts rows, so the loop needs no counter of its
    // own.
    while (compress.next_scanline < compress.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<size_t>(compress.next_scanline) * spec->width * components);
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    return true;
}

std::vector<uint8_t> DecodingWriteJpeg(const DecodingJpegSpec& spec)
{
    const int components = spec.space == JCS_GRAYSCALE ? 1 : spec.space == JCS_CMYK ? 4 : 3;
    std::vector<uint8_t> pixels;
    // A slanted ramp with an offset for each channel, wrapping at 256, so that flipped rows,
    // swapped channels or a wrong row length change the picture. The last pixel of the default
    // size has a blue of 20 + 184 + 95 + 80 = 379, stored as 123.
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            for (int c = 0; c < components; ++c)
                pixels.push_back(static_cast<uint8_t>(20 + x * 8 + y * 5 + c * 40));
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    const bool written = DecodingCompressJpeg(&spec, pixels.data(), components, &memory, &size);
    EXPECT_TRUE(written);
    std::vector<uint8_t> file(memory, memory + size);
    // jpeg_mem_dest allocates with malloc, hence free and not delete. The bytes have been copied
    // into the vector by then.
    std::free(memory);
    return file;
}

// libjpeg-turbo's own read as RGB rows, top first (grey replicated).
std::vector<uint8_t> DecodingLibjpegRgb(const std::vector<uint8_t>& file)
{
    DecodedPicture picture;
    EXPECT_TRUE(ReadJpegForTests(file, picture));
    if (picture.channels == 3)
        return picture.pixels;
    // A single-component picture: each byte is repeated three times so that it can be compared
    // with an RGB24 texture.
    std::vector<uint8_t> rgb;
    for (uint8_t grey : picture.pixels)
        rgb.insert(rgb.end(), {grey, grey, grey});
    return rgb;
}

// Rows reversed: stored (bottom first) to top first and back.
std::vector<uint8_t> DecodingFlipRows(const uint8_t* pixels, int width, int height, int bytesPerPixel)
{
    const size_t row = static_cast<size_t>(width) * bytesPerPixel;
    std::vector<uint8_t> flipped(row * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * row], pixels + static_cast<size_t>(height - 1 - y) * row, row);
    return flipped;
}

// The placeholder's expected bytes, from its picture (bottom row first).
std::vector<uint8_t> DecodingExpectedPlaceholder()
{
    // Read from the last string up to the first, the letters show a red question mark on white.
    // The strings are already in stored order, so the result of 8 * 8 * 3 = 192 bytes is compared
    // with the texture without a flip.
    const char* rows[8] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};
    std::vector<uint8_t> pixels;
    for (const char* row : rows)
        for (int x = 0; x < 8; ++x)
            if (row[x] == 'R')
                pixels.insert(pixels.end(), {255, 0, 0});
            else
                pixels.insert(pixels.end(), {255, 255, 255});
    return pixels;
}

using DecodingLoadImageCall = bool(ScriptingObjectPtr, ScriptingArrayPtr, bool);
using DecodingEncodeToPNGCall = ScriptingArrayRef(ScriptingObjectPtr);

// Fetches LoadImage the way the runtime binds it, by its registered text and signature, so these
// tests also cover the registration. The helpers build the managed arguments and read the
// resulting pixels back.
class ImageDecodingTest : public ImageConversionTest
{
protected:
    void SetUp() override
    {
        ImageConversionTest::SetUp();
        // The lookup compares the kinds of the signature too, so a change to the native's
        // parameters yields null and fails the assertion below, before the pointer is called with
        // the wrong arguments.
        m_LoadImage = reinterpret_cast<DecodingLoadImageCall*>(const_cast<void*>(FindRegisteredCall(
            "VeltoEngine.ImageConversion::LoadImage", managed::InternalCallKinds<DecodingLoadImageCall>::Get().c_str())));
        ASSERT_NE(m_LoadImage, nullptr);
        // With this bit clear, a DXT1 texture loads as an ordinary uncompressed one. A test that
        // wants the DXT5 path switches it on itself.
        SetDXT5Sampling(false);
    }

    void TearDown() override
    {
        SetDXT5Sampling(false);
        ImageConversionTest::TearDown();
    }

    // Changes one bit for one format and leaves the format's other usages as they are.
    void SetDXT5Sampling(bool sampled)
    {
        uint32_t& caps = GetGraphicsCaps().formatCaps[kFormatRGBA_DXT5_UNorm];
        caps = sampled ? (caps | (1u << kUsageSample)) : (caps & ~(1u << kUsageSample));
    }

    ScriptingArrayRef ManagedArray(const std::vector<uint8_t>& bytes)
    {
        ScriptingArrayRef array = NewScriptingArray(GetCommonScriptingClasses().byteClass, 1, static_cast<int32_t>(bytes.size()));
        // An empty vector gives a managed array of length 0, which is not the same case as a null
        // array; it has no element 0 to take the address of.
        if (!bytes.empty())
            std::memcpy(ScriptingArrayElementAddress(array.Get(), 0, 1), bytes.data(), bytes.size());
        return array;
    }

    // The whole path from managed arguments to the native. Both references stay in scope until the
    // call has returned, and an exception raised by the native passes through to the test.
    bool Load(Texture2D& texture, const std::vector<uint8_t>& bytes, bool markNonReadable = false)
    {
        ScriptingObjectRef wrapper = Wrap(texture);
        ScriptingArrayRef array = ManagedArray(bytes);
        return m_LoadImage(wrapper.Get(), array.Get(), markNonReadable);
    }

    // Level 0 of the texture's pixels.
    static std::vector<uint8_t> Level0(Texture2D& texture)
    {
        const SharedTextureData* data = texture.GetSharedTextureData();
        if (data == nullptr)
            return {};
        // The data starts with level 0 and any smaller levels follow, so taking the size of one
        // image cuts them off. A texture without data returned an empty vector above.
        const size_t size = static_cast<size_t>(CalculateImageDataSize(data->width, data->height, data->format));
        return std::vector<uint8_t>(data->data.begin(), data->data.begin() + size);
    }

    DecodingLoadImageCall* m_LoadImage = nullptr;
};

// ---- Decoding into textures ----

TEST_F(ImageDecodingTest, PngOfEveryColourTypeAndDepthLoadsAsArgb32UprightAsLibpngReadsIt)
{
    // The depths are those the PNG format allows for each colour type. The types with an alpha
    // channel have transparency false because they may not carry a tRNS chunk.
    struct Layout
    {
        int colorType;
        std::vector<int> depths;
        bool transparency; // the type may carry a tRNS colour or table
    };
    const Layout layouts[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true}, {PNG_COLOR_TYPE_RGB, {8, 16}, true},  {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},
        {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},   {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    int cases = 0;
    for (const Layout& layout : layouts)
        for (int depth : layout.depths)
            for (bool interlaced : {false, true})
                for (int extra = 0; extra < 3; ++extra)
                {
                    // extra selects a plain file, one with tRNS or one with gAMA, so the two
                    // chunks never appear together.
                    if (extra == 1 && !layout.transparency)
                        continue;
                    const DecodingPngSpec spec = {layout.colorType, depth, interlaced, extra == 1, extra == 2};
                    SCOPED_TRACE(testing::Message() << "colour type " << spec.colorType << ", depth " << depth
                                                    << (interlaced ? ", interlaced" : "") << (spec.transparency ? ", tRNS" : "")
                                                    << (spec.gamma ? ", gAMA" : ""));
                    ++cases;
                    const std::vector<uint8_t> file = DecodingWritePng(spec);
                    // Differs from the file in both size and format, so a load that left either of
                    // them alone would be caught.
                    Texture2D& texture = MakeTexture(2, 2, kTexFormatRGB24);
                    ASSERT_TRUE(Load(texture, file));
                    ASSERT_EQ(texture.GetDataFormat(), kTexFormatARGB32);
                    ASSERT_EQ(texture.GetDataWidth(), kDecodingPngWidth);
                    ASSERT_EQ(texture.GetDataHeight(), kDecodingPngHeight);
                    const std::vector<uint8_t> upright = DecodingFlipRows(Level0(texture).data(), kDecodingPngWidth, kDecodingPngHeight, 4);
                    EXPECT_EQ(upright, DecodingLibpngArgb(file));
                    // The comparison with libpng covers each file but would share a mistake in the
                    // transforms. For files without gamma, the values worked out from the samples
                    // give a second, independent answer.
                    if (!spec.gamma)
                        EXPECT_EQ(upright, DecodingExpectedArgb(spec));
                    else if (depth <= 8 && (spec.colorType & PNG_COLOR_MASK_ALPHA) == 0)
                    {
                        // Screen gamma 2.0: each colour value v becomes
                        // 255 (v / 255)^(1 / (2.0 x 0.45455)); alpha stays.
                        DecodingPngSpec plain = spec;
                        plain.gamma = false;
                        const std::vector<uint8_t> linear = DecodingExpectedArgb(plain);
                        // The exponent rounded to five decimals, as libpng's fixed-point
                        // arithmetic has it: 1e15 / 45455 / 200000 is 109998.9, rounded to 109999,
                        // giving 1.09999. A colour value of 64 then becomes 255 * (64 /
                        // 255)^1.09999 = 55.7, rounded to 56.
                        const double exponent = std::floor(1e15 / 45455.0 / 200000.0 + 0.5) * 1e-5;
                        for (size_t i = 0; i < linear.size(); ++i)
                        {
                            // Byte 0 of each ARGB pixel is alpha, which gamma leaves alone.
                            const int expected =
                                i % 4 == 0 ? linear[i] : static_cast<int>(std::floor(255.0 * std::pow(linear[i] / 255.0, exponent) + 0.5));
                            ASSERT_EQ(upright[i], expected) << "byte " << i;
                        }
                    }
                }
    // Grey, RGB and palette have 11 depths together, times 2 for interlacing and 3 extras: 66. The
    // two alpha types have 4 depths, times 2 and 2 extras: 16. The sum guards against a loop that
    // silently skips cases.
    EXPECT_EQ(cases, 82);
}

TEST_F(ImageDecodingTest, JpegLoadsAsRgb24UprightAsLibjpegReadsIt)
{
    struct Case
    {
        const char* name;
        DecodingJpegSpec spec;
        // Bytes cut from the end of the file.
        size_t cut;
        // The first restart marker renumbered: the library's own
        // resynchronisation takes over.
        bool wrongRestart = false;
    };
    DecodingJpegSpec baseline;
    DecodingJpegSpec grey;
    grey.space = JCS_GRAYSCALE;
    DecodingJpegSpec progressive;
    progressive.progressive = true;
    DecodingJpegSpec restarts;
    restarts.restartRows = 1;
    DecodingJpegSpec comments; // skipped across the reader's 64 KiB buffer
    // With its marker and length field each comment takes 65533 + 4 = 65537 bytes, one more than
    // 64 KiB, so no single buffer can hold one.
    comments.commentBytes = 65533;
    comments.commentCount = 3;
    // 17 x 3 leaves partly filled blocks on both edges, and its rows of 51 bytes show whether any
    // row padding slips in.
    DecodingJpegSpec odd;
    odd.width = 17;
    odd.height = 3;
    const Case cases[] = {
        {"baseline", baseline, 0},
        {"greyscale", grey, 0},
        {"progressive", progressive, 0},
        {"restart markers", restarts, 0},
        {"long comments", comments, 0},
        {"odd size", odd, 0},
        {"no end-of-image marker", baseline, 2},
        {"progressive without end-of-image marker", progressive, 2},
        {"a restart marker out of sequence", restarts, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> whole = DecodingWriteJpeg(c.spec);
        if (c.wrongRestart)
        {
            const uint8_t startOfScan[2] = {0xFF, 0xDA};
            const uint8_t restart[2] = {0xFF, 0xD0};
            // The search for the restart marker starts at the scan. Inside the image data a plain
            // 0xFF byte is followed by 0x00, so 0xFF 0xD0 found there is a real marker.
            auto scan = std::search(whole.begin(), whole.end(), startOfScan, startOfScan + 2);
            auto marker = std::search(scan, whole.end(), restart, restart + 2);
            ASSERT_NE(marker, whole.end());
            // The first marker now claims to be number 5 where number 0 is due.
            marker[1] = 0xD5;
        }
        const std::vector<uint8_t> file(whole.begin(), whole.end() - static_cast<ptrdiff_t>(c.cut));
        Texture2D& texture = MakeTexture(4, 4, kTexFormatARGB32);
        ASSERT_TRUE(Load(texture, file));
        ASSERT_EQ(texture.GetDataFormat(), kTexFormatRGB24);
        ASSERT_EQ(texture.GetDataWidth(), c.spec.width);
        ASSERT_EQ(texture.GetDataHeight(), c.spec.height);
        // The reference is read from the file before the cut, so a missing end marker must not
        // cost a single pixel. The renumbered restart marker is in both, so there the decoder has
        // to recover exactly as libjpeg-turbo does.
        EXPECT_EQ(DecodingFlipRows(Level0(texture).data(), c.spec.width, c.spec.height, 3), DecodingLibjpegRgb(whole));
    }
}

TEST_F(ImageDecodingTest, JpegCutInsideItsImageDataStillDecodes)
{
    DecodingJpegSpec spec;
    spec.width = 64;
    spec.height = 64;
    const std::vector<uint8_t> whole = DecodingWriteJpeg(spec);
    // Three quarters of the bytes keep the headers and the start of the image data. The load has
    // to succeed with the full size, although the lower rows never arrived.
    const std::vector<uint8_t> file(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() * 3 / 4));
    Texture2D& texture = MakeTexture(4, 4, kTexFormatARGB32);
    ASSERT_TRUE(Load(texture, file));
    ASSERT_EQ(texture.GetDataFormat(), kTexFormatRGB24);
    ASSERT_EQ(texture.GetDataWidth(), 64);
    ASSERT_EQ(texture.GetDataHeight(), 64);
    // The first block row came before the cut.
    const std::vector<uint8_t> upright = DecodingFlipRows(Level0(texture).data(), 64, 64, 3);
    const std::vector<uint8_t> reference = DecodingLibjpegRgb(whole);
    // Compares the top 8 rows, 64 * 3 * 8 = 1536 bytes. What the decoder puts in the rows after
    // the cut is left open.
    EXPECT_TRUE(std::equal(upright.begin(), upright.begin() + 64 * 3 * 8, reference.begin()));
}

TEST_F(ImageDecodingTest, PngWithABadChunkCrcLoads)
{
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<uint8_t> file = DecodingWriteRgbaPng(2, 2, pixels);
    // The IDAT chunk follows the 8-byte signature and the 25-byte IHDR chunk;
    // its CRC is the last four bytes before the 12-byte IEND chunk.
    file[file.size() - 13] ^= 0x5A;
    Texture2D& texture = MakeTexture(2, 2, kTexFormatRGB24);
    ASSERT_TRUE(Load(texture, file));
    ASSERT_EQ(texture.GetDataFormat(), kTexFormatARGB32);
    // The pixels must come through intact despite the damaged checksum, with alpha moved to the
    // front: 1, 2, 3, 4 reads 4, 1, 2, 3.
    EXPECT_EQ(DecodingFlipRows(Level0(texture).data(), 2, 2, 4),
              (std::vector<uint8_t>{4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11, 16, 13, 14, 15}));
}

TEST_F(ImageDecodingTest, BytesThatAreNoImageGiveThePlaceholderAndTrue)
{
    const std::vector<uint8_t> png = DecodingWriteRgbaPng(2, 2, std::vector<uint8_t>(16, 7));
    const std::vector<uint8_t> jpeg = DecodingWriteJpeg(DecodingJpegSpec());
    // The baseline frame header: marker, length, precision, then the height.
    std::vector<uint8_t> jpegOfHeightZero = jpeg;
    const uint8_t startOfFrame[2] = {0xFF, 0xC0};
    auto frame = std::search(jpegOfHeightZero.begin(), jpegOfHeightZero.end(), startOfFrame, startOfFrame + 2);
    ASSERT_NE(frame, jpegOfHeightZero.end());
    frame[5] = 0;
    frame[6] = 0;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // Passes a null reference in place of an array; the bytes of the case are then ignored.
        bool nullArray;
    };
    const Case cases[] = {
        {"null array", {}, true},
        {"empty array", {}, false},
        {"text file", {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'n', 'g', '\n'}, false},
        {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), false},
        {"PNG cut inside its image data", std::vector<uint8_t>(png.begin(), png.begin() + 40), false},
        {"0x89 and noise", {0x89, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
        {"0xFF and noise", {0xFF, 0xD8, 0xFF, 0x00, 4, 5}, false},
        {"JPEG header cut", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 100), false},
        {"JPEG of height 0", jpegOfHeightZero, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Neither the size nor the format matches the placeholder, so the checks below prove that
        // the texture was rebuilt.
        Texture2D& texture = MakeTexture(16, 4, kTexFormatRGBA32);
        ScriptingObjectRef wrapper = Wrap(texture);
        ScriptingArrayRef array = c.nullArray ? ScriptingArrayRef() : ManagedArray(c.bytes);
        ::LogCapture log;
        // Undecodable bytes are no error to the caller: the result is still true and nothing is
        // logged, so the placeholder picture is the sole sign.
        ASSERT_TRUE(m_LoadImage(wrapper.Get(), array.Get(), false));
        EXPECT_EQ(texture.GetDataFormat(), kTexFormatRGB24);
        EXPECT_EQ(texture.GetDataWidth(), 8);
        EXPECT_EQ(texture.GetDataHeight(), 8);
        EXPECT_FALSE(texture.HasMipMap());
        EXPECT_EQ(Level0(texture), DecodingExpectedPlaceholder());
        EXPECT_TRUE(log.Records().empty());
    }
}

TEST_F(ImageDecodingTest, JpegWhoseDecodeFailsAfterTheTextureWasResizedEndsAsThePlaceholder)
{
    // The header reads, the texture becomes 24 x 20 RGB24; the library has no
    // conversion from CMYK to RGB, so the decode fails.
    DecodingJpegSpec spec;
    spec.space = JCS_CMYK;
    const std::vector<uint8_t> file = DecodingWriteJpeg(spec);
    // Opening the file directly shows that its header is accepted. The placeholder below must then
    // come from the failed decode and not from a refused file.
    JpegDecoder decoder;
    ASSERT_TRUE(decoder.OpenMemory(file.data(), file.size()));
    EXPECT_EQ(decoder.GetWidth(), 24);

    Texture2D& texture = MakeTexture(3, 3, kTexFormatRGBA32);
    ASSERT_TRUE(Load(texture, file));
    EXPECT_EQ(texture.GetDataFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture.GetDataWidth(), 8);
    EXPECT_EQ(Level0(texture), DecodingExpectedPlaceholder());
}

TEST_F(ImageDecodingTest, ANullOrDestroyedTextureRaisesArgumentNullForTex)
{
    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32);
    // The wrapper is made while the texture still exists and outlives it, which gives a managed
    // object whose native side is gone.
    ScriptingObjectRef destroyed = Wrap(texture);
    Destroy(texture);
    // A non-null array, so that the texture is the one argument that can be reported as null.
    ScriptingArrayRef bytes = ManagedArray({0x89, 0x50});
    for (ScriptingObjectPtr object : {static_cast<ScriptingObjectPtr>(nullptr), destroyed.Get()})
    {
        std::string raised;
        try
        {
            m_LoadImage(object, bytes.Get(), false);
        }
        catch (const managed::ManagedException& e)
        {
            // The class is checked before the cast below, which is valid for this exception type
            // alone. If nothing is thrown, raised stays empty and the comparison after the catch
            // fails.
            ASSERT_STREQ(GetScriptingClassName(e.GetException()->GetClass()), "ArgumentNullException");
            const managed::ArgumentNullException* exception = static_cast<const managed::ArgumentNullException*>(e.GetException().Get());
            raised = scriptingtest::Utf8(exception->GetParamName().Get());
        }
        EXPECT_EQ(raised, "tex");
    }
}

// ---- Texture handling ----

TEST_F(ImageDecodingTest, ATextureOfTheImageSizeAndFormatKeepsItsStorage)
{
    const std::vector<uint8_t> pixels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160,
                                         1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  11,  12,  13,  14,  15,  16};
    const std::vector<uint8_t> file = DecodingWriteRgbaPng(4, 2, pixels);

    Texture2D& argb = MakeTexture(4, 2, kTexFormatARGB32);
    const SharedTextureData* storage = argb.GetSharedTextureData();
    ASSERT_TRUE(ImageConversion::DecodeMemoryImageIntoTexture(argb, file.data(), file.size(), 0, false));
    // The same data object means the image was decoded into the existing storage, with no new
    // allocation for a texture that already fits.
    EXPECT_EQ(argb.GetSharedTextureData(), storage);
    const std::vector<uint8_t> upright = DecodingFlipRows(Level0(argb).data(), 4, 2, 4);
    // The first pixel 10, 20, 30, 40 is stored as 40, 10, 20, 30. Byte 31 is the blue of the last
    // pixel, 15, behind its alpha of 16.
    EXPECT_EQ(upright[0], 40);
    EXPECT_EQ(upright[1], 10);
    EXPECT_EQ(upright[31], 15);

    // The size fits but the format does not, so this texture has to change to ARGB32 and still
    // show the same picture.
    Texture2D& rgb = MakeTexture(4, 2, kTexFormatRGB24);
    ASSERT_TRUE(Load(rgb, file));
    EXPECT_EQ(rgb.GetDataFormat(), kTexFormatARGB32);
    EXPECT_EQ(rgb.GetDataWidth(), 4);
    EXPECT_EQ(rgb.GetDataHeight(), 2);
    EXPECT_EQ(DecodingFlipRows(Level0(rgb).data(), 4, 2, 4), upright);
}

TEST_F(ImageDecodingTest, ATextureWithMipmapsGetsARebuiltChainOneWithoutStaysWithout)
{
    std::vector<uint8_t> pixels;
    // One colour throughout, so that each smaller level must have it too, whatever filter builds
    // the chain.
    for (int i = 0; i < 16; ++i)
        pixels.insert(pixels.end(), {40, 80, 120, 255});
    const std::vector<uint8_t> file = DecodingWriteRgbaPng(4, 4, pixels);
    for (bool mipmaps : {true, false})
    {
        SCOPED_TRACE(mipmaps);
        Texture2D& texture = MakeEmptyTexture();
        // Starts larger than the image and not square, so the old chain has a different number of
        // levels and cannot be kept.
        ASSERT_TRUE(texture.InitTexture(16, 8, kTexFormatRGBA32, mipmaps ? uint32_t(kTexture2DMipmaps) : 0u, 1, -1, nullptr, 0));
        ASSERT_TRUE(Load(texture, file));
        EXPECT_EQ(texture.HasMipMap(), mipmaps);
        EXPECT_EQ(texture.CountMipmaps(), mipmaps ? 3 : 1);
        const SharedTextureData* data = texture.GetSharedTextureData();
        ASSERT_NE(data, nullptr);
        // The chain is 4 x 4, 2 x 2 and 1 x 1 at four bytes a pixel: 64 + 16 + 4 = 84. Without
        // mipmaps just the 64 remain.
        ASSERT_EQ(data->imageSize, mipmaps ? 84u : 64u);
        for (size_t offset = 0; offset < data->imageSize; offset += 4)
            ASSERT_EQ(std::vector<uint8_t>(data->data.begin() + offset, data->data.begin() + offset + 4),
                      (std::vector<uint8_t>{255, 40, 80, 120}))
                << "byte " << offset;
    }
}

TEST_F(ImageDecodingTest, MarkNonReadableLeavesTheTextureUnreadableAndTheEncodersRefuseIt)
{
    const std::vector<uint8_t> file = DecodingWriteRgbaPng(2, 2, std::vector<uint8_t>(16, 9));
    // The name given here reappears in the exception text expected below.
    Texture2D& texture = MakeTexture(2, 2, kTexFormatARGB32, 1, "Loaded");
    ASSERT_TRUE(Load(texture, file, true));
    EXPECT_FALSE(texture.IsReadable());

    DecodingEncodeToPNGCall* encodeToPNG = reinterpret_cast<DecodingEncodeToPNGCall*>(const_cast<void*>(FindRegisteredCall(
        "VeltoEngine.ImageConversion::EncodeToPNG", managed::InternalCallKinds<DecodingEncodeToPNGCall>::Get().c_str())));
    ScriptingObjectRef wrapper = Wrap(texture);
    EXPECT_EQ(RaisedByCall([&] { encodeToPNG(wrapper.Get()); }), "ArgumentException: Texture 'Loaded' is not readable, the texture memory can not be accessed from scripts. You can make "
                      "the texture readable in the Texture Import Settings.");

    // The same file loaded without the flag stays readable, so the flag is what made the
    // difference.
    Texture2D& readable = MakeTexture(2, 2, kTexFormatARGB32);
    ASSERT_TRUE(Load(readable, file, false));
    EXPECT_TRUE(readable.IsReadable());
}

TEST_F(ImageDecodingTest, ADxt1TextureBecomesDxt5AndFailsWhenTheDeviceSamplesDxt5ElseLoadsNormally)
{
    const std::vector<uint8_t> png = DecodingWriteRgbaPng(6, 5, std::vector<uint8_t>(120, 200));
    DecodingJpegSpec jpegSpec;
    jpegSpec.width = 10;
    jpegSpec.height = 7;
    const std::vector<uint8_t> jpeg = DecodingWriteJpeg(jpegSpec);
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* file;
        bool samplesDXT5;
        bool loaded;
        TextureFormat format;
        int width;
        int height;
    };
    // On the DXT5 path the load returns false, yet the texture keeps the DXT5 format and the
    // image's size; it does not fall back to the 8 x 8 placeholder. With the bit clear, the same
    // DXT1 texture takes the format natural to the file.
    const Case cases[] = {
        {"PNG, DXT5 sampled", &png, true, false, kTexFormatDXT5, 6, 5},
        {"JPEG, DXT5 sampled", &jpeg, true, false, kTexFormatDXT5, 10, 7},
        {"PNG, DXT5 not sampled", &png, false, true, kTexFormatARGB32, 6, 5},
        {"JPEG, DXT5 not sampled", &jpeg, false, true, kTexFormatRGB24, 10, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetDXT5Sampling(c.samplesDXT5);
        Texture2D& texture = MakeTexture(8, 8, kTexFormatDXT1);
        EXPECT_EQ(Load(texture, *c.file), c.loaded);
        EXPECT_EQ(texture.GetDataFormat(), c.format);
        EXPECT_EQ(texture.GetDataWidth(), c.width);
        EXPECT_EQ(texture.GetDataHeight(), c.height);
    }
    // The sampling bit alone changes nothing: a texture that was not compressed to begin with
    // still loads as ARGB32.
    SetDXT5Sampling(true);
    Texture2D& rgba = MakeTexture(8, 8, kTexFormatRGBA32);
    EXPECT_TRUE(Load(rgba, png));
    EXPECT_EQ(rgba.GetDataFormat(), kTexFormatARGB32);
}

TEST_F(ImageDecodingTest, TheCompressPathDecodesIntoAnRgba32BufferForTheWholeChain)
{
    struct Case
    {
        uint32_t flags;
        size_t bytes;
    };
    // The buffer has to hold each RGBA32 level of the 4 x 4 image: 64 + 16 + 4 = 84 bytes with
    // mipmaps, 64 without.
    for (const Case& c : {Case{kTexture2DMipmaps, 64u + 16u + 4u}, Case{0, 64u}})
    {
        SCOPED_TRACE(c.flags);
        Texture2D& texture = MakeEmptyTexture();
        ASSERT_TRUE(texture.InitTexture(8, 8, kTexFormatDXT1, c.flags, 1, -1, nullptr, 0));
        dynamic_array<uint8_t> temporary;
        ImageView image;
        ASSERT_TRUE(ImageConversion::PrepareTextureForDecodedImage(texture, kTexFormatDXT5, 4, 4, true, image, temporary));
        EXPECT_EQ(texture.GetDataFormat(), kTexFormatDXT5);
        EXPECT_EQ(texture.GetDataWidth(), 4);
        EXPECT_EQ(texture.HasMipMap(), c.flags != 0);
        EXPECT_EQ(temporary.size(), c.bytes);
        // The view points into the temporary buffer and not into the texture, so the buffer must
        // outlive the view and must not be resized while it is in use. A row takes 4 * 4 = 16
        // bytes.
        EXPECT_EQ(image.pixels, temporary.data());
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 4);
        EXPECT_EQ(image.rowBytes, 16);
        EXPECT_EQ(image.format, kTexFormatRGBA32);
    }
}

TEST_F(ImageDecodingTest, LoadImageIsInTheManifestWithItsNative)
{
    size_t count = 0;
    const InternalCallManifestEntry* entries = velto_module_calls_VeltoImageConversion::GetInternalCallManifest(count);
    const InternalCallManifestEntry* entry = std::find_if(entries, entries + count, [](const InternalCallManifestEntry& e)
                                                          { return std::string(e.name) == "VeltoEngine.ImageConversion::LoadImage"; });
    ASSERT_NE(entry, entries + count);
    EXPECT_NE(entry->registerCall, nullptr);
    // Ties the three together: the manifest has the name, and the pointer the fixture found under
    // that name is the function the bindings declare.
    EXPECT_EQ(reinterpret_cast<const void*>(m_LoadImage), reinterpret_cast<const void*>(&ImageConversion_LoadImage));
}

// ---- The decoders ----

TEST(ImageDecoders, MemoryReaderCopiesWhatRemains)
{
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    MemoryImageReader reader;
    reader.next = bytes;
    reader.remaining = sizeof(bytes);
    struct Step
    {
        size_t request;
        size_t copied;
        uint8_t first;
    };
    // Five bytes in all: 2 are taken, a request for 0 moves nothing, a request for 4 gets the 3
    // that are left, starting at value 3, and a request at the end gets 0. Where nothing is
    // copied, the output keeps its zero.
    for (const Step& step : {Step{2, 2, 1}, Step{0, 0, 0}, Step{4, 3, 3}, Step{1, 0, 0}})
    {
        uint8_t out[8] = {};
        EXPECT_EQ(MemoryImageReader::Read(&reader, out, step.request), step.copied);
        EXPECT_EQ(out[0], step.first);
    }
    EXPECT_EQ(reader.remaining, 0u);
}

TEST(ImageDecoders, EachDecoderWritesItsTargetFormatsFlippedOrNot)
{
    // 3 x 2 pixels, top row first.
    const std::vector<uint8_t> rgba = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13};
    const std::vector<uint8_t> png = DecodingWriteRgbaPng(3, 2, rgba);
    DecodingJpegSpec jpegSpec;
    jpegSpec.width = 3;
    jpegSpec.height = 2;
    const std::vector<uint8_t> jpeg = DecodingWriteJpeg(jpegSpec);
    const std::vector<uint8_t> jpegRgb = DecodingLibjpegRgb(jpeg);
    // Channel orders as indices into R, G, B, A (A of a JPEG is 255).
    struct Case
    {
        bool isPng;
        TextureFormat format;
        // Empty for a format the decoder has to refuse; otherwise its length is also the number of
        // bytes per pixel.
        std::vector<int> order;
    };
    const Case cases[] = {
        {true, kTexFormatRGBA32, {0, 1, 2, 3}},  {true, kTexFormatARGB32, {3, 0, 1, 2}},  {true, kTexFormatBGRA32, {2, 1, 0, 3}},
        {true, kTexFormatRGB24, {}},             {true, kTexFormatBGR24, {}},             {true, kTexFormatR8, {}},
        {false, kTexFormatRGB24, {0, 1, 2}},     {false, kTexFormatRGBA32, {0, 1, 2, 3}}, {false, kTexFormatARGB32, {3, 0, 1, 2}},
        {false, kTexFormatBGR24, {2, 1, 0}},     {false, kTexFormatBGRA32, {2, 1, 0, 3}}, {false, kTexFormatRGBA4444, {}},
        {false, kTexFormatAlpha8, {}},
    };
    for (const Case& c : cases)
        for (bool flip : {false, true})
        {
            SCOPED_TRACE(testing::Message() << (c.isPng ? "PNG " : "JPEG ") << c.format << (flip ? " flipped" : ""));
            PngDecoder pngDecoder;
            JpegDecoder jpegDecoder;
            // The cast gives both branches the common base type; without it the conditional could
            // not yield a reference to either decoder.
            ImageDecoder& decoder = c.isPng ? static_cast<ImageDecoder&>(pngDecoder) : jpegDecoder;
            const std::vector<uint8_t>& file = c.isPng ? png : jpeg;
            ASSERT_TRUE(decoder.OpenMemory(file.data(), file.size()));
            ASSERT_EQ(decoder.GetWidth(), 3);
            ASSERT_EQ(decoder.GetHeight(), 2);
            // A refused format has no order to take the size from, so the buffer is laid out for
            // four bytes a pixel.
            const int bytesPerPixel = c.order.empty() ? 4 : static_cast<int>(c.order.size());
            std::vector<uint8_t> destination(static_cast<size_t>(3 * 2 * bytesPerPixel), 0xEE);
            const bool decoded = decoder.Decode(destination.data(), 3 * bytesPerPixel, flip, c.format);
            if (c.order.empty())
            {
                EXPECT_FALSE(decoded);
                EXPECT_TRUE(decoder.HasFailed());
                EXPECT_EQ(decoder.GetWidth(), 0);
                EXPECT_EQ(decoder.GetHeight(), 0);
                // The fill value survives in each byte, so the format is refused before a single
                // pixel is written.
                EXPECT_EQ(destination, std::vector<uint8_t>(destination.size(), 0xEE));
                continue;
            }
            ASSERT_TRUE(decoded);
            std::vector<uint8_t> expected;
            for (int y = 0; y < 2; ++y)
            {
                // Without a flip the top row of the file comes first; with one, output row 0 is
                // file row 1.
                const int fileRow = flip ? 1 - y : y;
                for (int x = 0; x < 3; ++x)
                    for (int channel : c.order)
                    {
                        const size_t pixel = static_cast<size_t>(fileRow * 3 + x);
                        expected.push_back(c.isPng ? rgba[pixel * 4 + channel] : channel == 3 ? 255 : jpegRgb[pixel * 3 + channel]);
                    }
            }
            EXPECT_EQ(destination, expected);
        }
}

TEST(ImageDecoders, AFailureIsTerminal)
{
    const std::vector<uint8_t> png = DecodingWriteRgbaPng(2, 2, std::vector<uint8_t>(16, 3));
    PngDecoder decoder;
    ASSERT_TRUE(decoder.OpenMemory(png.data(), png.size()));
    uint8_t destination[16] = {};
    // RGB24 is a format PngDecoder refuses, which is an easy way to make a valid file fail.
    EXPECT_FALSE(decoder.Decode(destination, 8, false, kTexFormatRGB24));
    EXPECT_TRUE(decoder.HasFailed());
    // The bytes and the format used from here on are valid, so the refusals come from the earlier
    // failure. A new file needs a new decoder.
    EXPECT_FALSE(decoder.OpenMemory(png.data(), png.size()));
    EXPECT_FALSE(decoder.Decode(destination, 8, false, kTexFormatRGBA32));
    EXPECT_EQ(decoder.GetWidth(), 0);
    EXPECT_EQ(destination[0], 0);

    JpegDecoder jpeg;
    // A JPEG decoder given a PNG fails on opening, and that failure is just as final for the
    // decode that follows.
    EXPECT_FALSE(jpeg.OpenMemory(png.data(), png.size()));
    EXPECT_TRUE(jpeg.HasFailed());
    EXPECT_FALSE(jpeg.Decode(destination, 6, false, kTexFormatRGB24));
}

TEST(ImageDecoders, ShortPngReadIsALibraryReadError)
{
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 37 + i / 7);
    const std::vector<uint8_t> png = DecodingWriteRgbaPng(16, 16, pixels);
    // The last 16 bytes are the IDAT checksum and the IEND chunk, so cutting 30 reaches into the
    // compressed data. The header is intact, so opening succeeds and the failure shows up in
    // Decode.
    const std::vector<uint8_t> cut(png.begin(), png.end() - 30);
    PngDecoder decoder;
    ASSERT_TRUE(decoder.OpenMemory(cut.data(), cut.size()));
    std::vector<uint8_t> destination(16 * 16 * 4);
    // The library's message goes to stderr, so it is captured around the decode alone and then
    // searched for the text of the read error.
    testing::internal::CaptureStderr();
    const bool decoded = decoder.Decode(destination.data(), 64, true, kTexFormatARGB32);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(decoded);
    EXPECT_TRUE(decoder.HasFailed());
    EXPECT_NE(errors.find("Read Error"), std::string::npos) << errors;
}

TEST(ImageDecoders, WithTheCrcOptionABadImageChunkCrcFailsTheDecode)
{
    std::vector<uint8_t> png = DecodingWriteRgbaPng(2, 2, std::vector<uint8_t>(16, 5));
    png[png.size() - 13] ^= 0x01; // the IDAT chunk's CRC
    for (bool check : {false, true})
    {
        SCOPED_TRACE(check);
        PngDecoder decoder;
        // Set before OpenMemory, so that the option is in place when the library starts on the
        // file.
        decoder.SetCheckCRC(check);
        ASSERT_TRUE(decoder.OpenMemory(png.data(), png.size()));
        uint8_t destination[16] = {};
        testing::internal::CaptureStderr();
        EXPECT_EQ(decoder.Decode(destination, 8, false, kTexFormatRGBA32), !check);
        // Ends the capture and drops the text. Googletest allows one stderr capture at a time, so
        // the next round could not start its own without this.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(decoder.HasFailed(), check);
    }
}
} // namespace
