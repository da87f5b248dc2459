/*
 * Reads and writes texture pixels on the CPU as float or byte colours: single pixels, rectangles
 * and bilinear samples. A runtime format number is turned into a template argument, so the channel
 * packing is chosen at compile time. Uncompressed levels are addressed directly by row and pixel
 * stride. Block-compressed levels go through DecompressTextureRegion, which decodes the blocks
 * around the rectangle into a temporary buffer that the caller copies from and frees. That path
 * needs the decompressImages service to be installed, and the last function here registers the
 * rectangle and bilinear entry points in the pixel block services.
 */
#include "Runtime/Graphics/Image/TexturePixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImageFormatConversionInternal.h"
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"

namespace
{
const char kPixelReadFormatError[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, R8, Alpha8, RGBAFloat, "
                                     "RGBAHalf or one of supported compressed formats.";
const char kPixelWriteFormatError[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, R8, Alpha8 or one of float formats";
const char kPixelDecompressError[] =
    "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).";
const char kPixelSizeError[] = "Width and height must be positive";

// The colour handed back when a sample cannot be read, so a failed read still yields a defined
// value.
const ColorRGBAf kPixelAccessWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The 4-bit and 5/6-bit fields read as floats: the single-precision nearest
// 1/15, 1/31 and 1/63, multiplied.
constexpr float kNibbleToFloat = 0.06666667f;
constexpr float kFiveBitsToFloat = 0.032258064f;
constexpr float kSixBitsToFloat = 0.015873017f;

// How a format's pixels can be reached, which decides the road a read takes.
enum PixelAccessGroup
{
    // Addressed directly by row and pixel stride, with no decoding.
    kPixelAccessUncompressed,
    // Independent blocks, so the ones under a rectangle can be decoded without the rest.
    kPixelAccessRegionDecodable,
    // Readable only when the rectangle is the complete level, because PVRTC blocks depend on their
    // neighbours.
    kPixelAccessWholeImageDecodable,
    // Compressed formats outside the two groups above; reads of them log an error.
    kPixelAccessNotDecodable,
};

PixelAccessGroup GetPixelAccessGroup(TextureFormat format)
{
    // The decodable ranges are tested before the general compressed test, which would otherwise
    // claim them as not decodable. What passes all three tests counts as uncompressed, including
    // numbers that no codec here knows, so callers still check the format afterwards.
    const int value = format;
    if (value == kTexFormatETC_RGB4 || (value >= kTexFormatEAC_R && value <= kTexFormatASTC_RGBA_12x12) ||
        value == kTexFormatETC_RGB4Crunched || value == kTexFormatETC2_RGBA8Crunched)
        return kPixelAccessRegionDecodable;
    if (value >= kTexFormatPVRTC_RGB2 && value <= kTexFormatPVRTC_RGBA4)
        return kPixelAccessWholeImageDecodable;
    if (IsAnyCompressedTextureFormat(format))
        return kPixelAccessNotDecodable;
    return kPixelAccessUncompressed;
}

// The block side of the formats decoded piecewise: the ASTC edges, else 4.
int GetPixelAccessBlockEdge(TextureFormat format)
{
    // Blocks are square here, so one edge serves both axes. DecompressTextureRegion aligns its
    // rectangle to this value and derives source offsets from it; a wrong edge would read the
    // wrong blocks.
    switch (format)
    {
    case kTexFormatASTC_RGB_5x5:
    case kTexFormatASTC_RGBA_5x5:
        return 5;
    case kTexFormatASTC_RGB_6x6:
    case kTexFormatASTC_RGBA_6x6:
        return 6;
    case kTexFormatASTC_RGB_8x8:
    case kTexFormatASTC_RGBA_8x8:
        return 8;
    case kTexFormatASTC_RGB_10x10:
    case kTexFormatASTC_RGBA_10x10:
        return 10;
    case kTexFormatASTC_RGB_12x12:
    case kTexFormatASTC_RGBA_12x12:
        return 12;
    default:
        return 4;
    }
}

// q_n: 0 for negative values and NaN, else min(v, 1) x n rounded.
uint32_t QuantizePixelChannel(float value, uint32_t maximum)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up as 0 and never reaches the cast to an integer.
    if (!(value > 0.0f))
        return 0;
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 with maximum 15 gives 7.5 + 0.5
    // = 8, and 1.0 gives 15.5, cut to 15, so the result never exceeds the maximum.
    return static_cast<uint32_t>(std::min(value, 1.0f) * static_cast<float>(maximum) + 0.5f);
}

constexpr int PixelAccessBytes(int format)
{
    // Lists the same format numbers as VisitPixelAccessFormat. Row loops step by this value while
    // row starts use GetTextureFormatBytesPerPixel, so the two must agree for a format that is
    // read or written in rectangles. A format added to one switch needs an entry in the other, or
    // its stride is 0.
    switch (format)
    {
    case 1:
    case 63:
    case 1001:
        return 1;
    case 2:
    case 7:
    case 9:
    case 13:
    case 15:
    case 62:
    case 1002:
        return 2;
    case 3:
    case 8:
        return 3;
    case 4:
    case 5:
    case 14:
    case 16:
    case 18:
    case 22:
    case 1000:
        return 4;
    case 17:
    case 19:
        return 8;
    case 23:
        return 12;
    case 6:
    case 20:
        return 16;
    default:
        return 0;
    }
}

// Runs visitor.operator()<F>() for the formats the codecs know (the 24 the
// CPU converts); false for any other.
template <class Visitor> bool VisitPixelAccessFormat(TextureFormat format, Visitor&& visitor)
{
    // The switch turns the runtime number into the template argument F, which lets the visitor
    // pick its codec with if constexpr. The visitor does not run for an unknown format, so a false
    // result means that nothing was read or written.
    switch (static_cast<int>(format))
    {
// One case per format; the visitor's own return value is ignored.
#define VELTO_PIXEL_ACCESS_CASE(F)                                                                                                         \
    case F:                                                                                                                                \
        visitor.template operator()<F>();                                                                                                  \
        return true;
        VELTO_PIXEL_ACCESS_CASE(1)
        VELTO_PIXEL_ACCESS_CASE(2)
        VELTO_PIXEL_ACCESS_CASE(3)
        VELTO_PIXEL_ACCESS_CASE(4)
        VELTO_PIXEL_ACCESS_CASE(5)
        VELTO_PIXEL_ACCESS_CASE(6)
        VELTO_PIXEL_ACCESS_CASE(7)
        VELTO_PIXEL_ACCESS_CASE(8)
        VELTO_PIXEL_ACCESS_CASE(9)
        VELTO_PIXEL_ACCESS_CASE(13)
        VELTO_PIXEL_ACCESS_CASE(14)
        VELTO_PIXEL_ACCESS_CASE(15)
        VELTO_PIXEL_ACCESS_CASE(16)
        VELTO_PIXEL_ACCESS_CASE(17)
        VELTO_PIXEL_ACCESS_CASE(18)
        VELTO_PIXEL_ACCESS_CASE(19)
        VELTO_PIXEL_ACCESS_CASE(20)
        VELTO_PIXEL_ACCESS_CASE(22)
        VELTO_PIXEL_ACCESS_CASE(23)
        VELTO_PIXEL_ACCESS_CASE(62)
        VELTO_PIXEL_ACCESS_CASE(63)
        VELTO_PIXEL_ACCESS_CASE(1000)
        VELTO_PIXEL_ACCESS_CASE(1001)
        VELTO_PIXEL_ACCESS_CASE(1002)
#undef VELTO_PIXEL_ACCESS_CASE
    default:
        return false;
    }
}

// Reads and writes by format number, on the conversion table's codecs. Where
// script pixel access differs from the table (Alpha8 reads with white colour;
// R16 is written as the byte shifted up; luminance is written truncated from
// bytes) it says so here.
template <int F> ColorRGBAf ReadPixelFloat(const uint8_t* p);

template <int F> ColorRGBA32 ReadPixel32(const uint8_t* p)
{
    // ReadPixel32 and ReadPixelFloat call each other, but only one way for a given F: float
    // formats are read as floats and converted here, byte formats are read here and converted
    // there. Changing the branch for a format in one of them must not close that loop.
    if constexpr (IsFloatImageFormatNumber(F))
        return ColorRGBA32::FromColorRGBAf(ReadPixelFloat<F>(p));
    else if constexpr (F == 1)
        return ColorRGBA32(255, 255, 255, p[0]);
    else
    {
        const ConversionColor8 c = DecodeColor8<F>(p);
        return ColorRGBA32(c.r, c.g, c.b, c.a);
    }
}

template <int F> ColorRGBAf ReadPixelFloat(const uint8_t* p)
{
    // Float formats are decoded without passing through bytes, so they keep their precision and
    // range. Packed 16-bit formats are unpacked at their own field width for the same reason, and
    // the plain byte formats go through ReadPixel32.
    if constexpr (IsFloatImageFormatNumber(F))
    {
        // The single-channel half format fills green, blue and alpha with 1, which ReadRHalfPixel
        // takes care of.
        if constexpr (F == 15)
            return ReadRHalfPixel(p);
        float rgba[4];
        DecodeColorFloat<F>(p, rgba);
        return ColorRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    else if constexpr (F == 2 || F == 13)
    {
        // DecodeColor8 delivers a 4-bit field widened to a byte, and dividing by 17 brings the
        // field back: 0xA becomes 170, 170 / 17 = 10, and 10 times 1/15 reads as about 0.667.
        const ConversionColor8 c = DecodeColor8<F>(p);
        return ColorRGBAf(c.r / 17 * kNibbleToFloat, c.g / 17 * kNibbleToFloat, c.b / 17 * kNibbleToFloat, c.a / 17 * kNibbleToFloat);
    }
    else if constexpr (F == 7)
    {
        // Red sits in the top five bits, green in the middle six and blue in the low five; there
        // is no alpha field, so it reads as 1.
        const uint32_t w = LoadImageU16(p);
        return ColorRGBAf((w >> 11) * kFiveBitsToFloat, ((w >> 5) & 0x3F) * kSixBitsToFloat, (w & 0x1F) * kFiveBitsToFloat, 1.0f);
    }
    else if constexpr (F == 9)
        return ColorRGBAf(LoadImageU16(p) / 65535.0f, 1.0f, 1.0f, 1.0f);
    else if constexpr (F == 1002)
    {
        // Three 5-bit fields lie below a single alpha bit at the top, so alpha reads as exactly 0
        // or 1.
        const uint32_t w = LoadImageU16(p);
        return ColorRGBAf(((w >> 10) & 0x1F) * kFiveBitsToFloat, ((w >> 5) & 0x1F) * kFiveBitsToFloat, (w & 0x1F) * kFiveBitsToFloat,
                          (w & 0x8000) != 0 ? 1.0f : 0.0f);
    }
    else
    {
        // The byte formats: divided, not multiplied, by 255.
        return ReadPixel32<F>(p).ToColorRGBAf();
    }
}

template <int F> void StorePixelFloats(uint8_t* p, float r, float g, float b, float a)
{
    // Collects the channels in r, g, b, a order, the order in which DecodeColorFloat also fills
    // its array.
    const float rgba[4] = {r, g, b, a};
    EncodeColorFloat<F>(rgba, p);
}

// Every format the codecs know except 6.
template <int F> void WritePixel32(uint8_t* p, const ColorRGBA32& c)
{
    // The branches hold the formats whose byte write differs from the conversion codec. For 9, a
    // red of 255 is stored as 255 << 8 = 65280. For 1001, a red of 100 with no green or blue gives
    // 29.9 and is cut to 29.
    if constexpr (IsFloatImageFormatNumber(F))
    {
        // WritePixelColor32 turns this format away before it gets here; the assertion stops a new
        // caller from instantiating it unnoticed.
        static_assert(F != 6);
        StorePixelFloats<F>(p, c.r * kByteToFloat, c.g * kByteToFloat, c.b * kByteToFloat, c.a * kByteToFloat);
    }
    else if constexpr (F == 9)
        StoreImageU16(p, static_cast<uint16_t>(c.r << 8));
    else if constexpr (F == 1001)
        p[0] = static_cast<uint8_t>(c.r * 0.299f + c.g * 0.587f + c.b * 0.114f);
    else
        EncodeColor8<F>(ConversionColor8{c.a, c.r, c.g, c.b}, p);
}

template <int F> void WritePixelFloat(uint8_t* p, const ColorRGBAf& c)
{
    // Float formats take the values without the 0 to 1 clamp; the others clamp and round through
    // QuantizePixelChannel. Opaque red is stored as 0xFF00 in format 2, 0xF00F in 13, 0xF800 in 7
    // and 0xFC00 in 1002, whose alpha bit is set from 0.5 upwards. Formats without a branch of
    // their own are rounded to bytes and left to WritePixel32.
    if constexpr (IsFloatImageFormatNumber(F))
        StorePixelFloats<F>(p, c.r, c.g, c.b, c.a);
    else if constexpr (F == 2)
        StoreImageU16(p, static_cast<uint16_t>(QuantizePixelChannel(c.a, 15) << 12 | QuantizePixelChannel(c.r, 15) << 8 |
                                               QuantizePixelChannel(c.g, 15) << 4 | QuantizePixelChannel(c.b, 15)));
    else if constexpr (F == 13)
        StoreImageU16(p, static_cast<uint16_t>(QuantizePixelChannel(c.r, 15) << 12 | QuantizePixelChannel(c.g, 15) << 8 |
                                               QuantizePixelChannel(c.b, 15) << 4 | QuantizePixelChannel(c.a, 15)));
    else if constexpr (F == 7)
        StoreImageU16(p, static_cast<uint16_t>(QuantizePixelChannel(c.r, 31) << 11 | QuantizePixelChannel(c.g, 63) << 5 |
                                               QuantizePixelChannel(c.b, 31)));
    else if constexpr (F == 1002)
        StoreImageU16(p, static_cast<uint16_t>(QuantizePixelChannel(c.r, 31) << 10 | QuantizePixelChannel(c.g, 31) << 5 |
                                               QuantizePixelChannel(c.b, 31) | QuantizePixelChannel(c.a, 1) << 15));
    else if constexpr (F == 9)
        StoreImageU16(p, static_cast<uint16_t>(QuantizePixelChannel(c.r, 65535)));
    else if constexpr (F == 1001)
        p[0] = static_cast<uint8_t>(QuantizePixelChannel(c.r * 0.299f + c.g * 0.587f + c.b * 0.114f, 255));
    else
        WritePixel32<F>(
            p, ColorRGBA32(static_cast<uint8_t>(QuantizePixelChannel(c.r, 255)), static_cast<uint8_t>(QuantizePixelChannel(c.g, 255)),
                           static_cast<uint8_t>(QuantizePixelChannel(c.b, 255)), static_cast<uint8_t>(QuantizePixelChannel(c.a, 255))));
}

// The formats the rectangle reads convert row by row, and those
// SetTexturePixels writes.
constexpr int kPixelRectangleReadFormats[] = {1, 3, 4, 5, 7, 9, 14, 15, 17, 20, 22, 63};
// The two lists differ: 14 can be read but not written, while 16, 18, 19 and 62 can be written but
// not read. Every entry must also be a case in VisitPixelAccessFormat, because the rectangle loops
// ignore its result and an unknown entry would silently do nothing.
constexpr int kPixelRectangleWriteFormats[] = {1, 3, 4, 5, 7, 9, 15, 16, 17, 18, 19, 20, 22, 62, 63};

template <size_t N> bool IsPixelFormatListed(TextureFormat format, const int (&formats)[N])
{
    return std::find(formats, formats + N, static_cast<int>(format)) != formats + N;
}

template <int F> void ReadPixelRow(const uint8_t* row, int count, ColorRGBAf* out)
{
    // The overload is chosen by the type of the output pointer, which lets ReadPixelRectangle
    // serve float and byte colours with the same code.
    for (int i = 0; i < count; ++i)
        out[i] = ReadPixelFloat<F>(row + static_cast<size_t>(i) * PixelAccessBytes(F));
}

template <int F> void ReadPixelRow(const uint8_t* row, int count, ColorRGBA32* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = ReadPixel32<F>(row + static_cast<size_t>(i) * PixelAccessBytes(F));
}

// Validates the rectangle of a read; logs the failure.
bool CheckPixelReadRectangle(int width, int height, int x, int y, int blockWidth, int blockHeight)
{
    // Checked first, so the bounds tests below work with a rectangle of at least one pixel.
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString(kPixelSizeError);
        return false;
    }
    // The sums are taken in 64 bits: x = 2147483647 with a width of 1 would overflow an int and
    // could pass as being inside the level.
    const int64_t right = static_cast<int64_t>(x) + blockWidth;
    const int64_t bottom = static_cast<int64_t>(y) + blockHeight;
    if (x >= 0 && y >= 0 && right >= 0 && bottom <= height && right <= width && bottom >= 0)
        return true;
    // Each failing test replaces the text of the one before; the last stands.
    char message[255] = "Texture rectangle is out of bounds";
    if (x < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
    if (right > width)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
    if (bottom > height)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
    ErrorString(message);
    return false;
}

void CopyRegionToColors(const DecompressedTextureRegion& region, int x, int y, int blockWidth, int blockHeight, ColorRGBAf* colors)
{
    // isFloat tells whether a decoded pixel takes 16 or 4 bytes; the wrong copy routine would step
    // through the buffer at the wrong stride.
    if (region.isFloat)
        CopyRGBAFloatRegionToColor(region.pixels, colors, x, y, region.blockEdge, region.decodedWidth, blockWidth, blockHeight);
    else
        CopyRGBA32RegionToColor(region.pixels, colors, x, y, region.blockEdge, region.decodedWidth, blockWidth, blockHeight);
}

void CopyRegionToColors(const DecompressedTextureRegion& region, int x, int y, int blockWidth, int blockHeight, ColorRGBA32* colors)
{
    if (region.isFloat)
        CopyRGBAFloatRegionToColor32(region.pixels, colors, x, y, region.blockEdge, region.decodedWidth, blockWidth, blockHeight);
    else
        CopyRGBA32RegionToColor32(region.pixels, colors, x, y, region.blockEdge, region.decodedWidth, blockWidth, blockHeight);
}

// Decodes the rectangle's blocks and copies it out; false (logged) when the
// blocks could not be decoded.
template <class Color>
bool ReadDecompressedRectangle(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                               int blockHeight, Color* colors)
{
    // The returned buffer belongs to this function and must be freed after the copy, under the
    // same allocator label it was allocated with.
    const DecompressedTextureRegion region = DecompressTextureRegion(data, width, height, format, x, y, blockWidth, blockHeight);
    if (region.pixels == nullptr)
    {
        ErrorString(kPixelDecompressError);
        return false;
    }
    CopyRegionToColors(region, x, y, blockWidth, blockHeight, colors);
    VELTO_FREE(kMemTempAlloc, region.pixels);
    return true;
}

template <class Color>
bool ReadPixelRectangle(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        Color* colors)
{
    if (!CheckPixelReadRectangle(width, height, x, y, blockWidth, blockHeight))
        return false;
    // The rectangle has already been checked against the level, so the pointer arithmetic below
    // stays within its rows and columns.
    const PixelAccessGroup group = GetPixelAccessGroup(format);
    if (group == kPixelAccessUncompressed)
    {
        if (!IsPixelFormatListed(format, kPixelRectangleReadFormats))
        {
            ErrorString(kPixelReadFormatError);
            return false;
        }
        const size_t rowBytes = GetTextureRowBytes(width, format);
        const size_t pixelBytes = static_cast<size_t>(GetTextureFormatBytesPerPixel(format));
        for (int j = 0; j < blockHeight; ++j)
        {
            const uint8_t* row = data + static_cast<size_t>(y + j) * rowBytes + static_cast<size_t>(x) * pixelBytes;
            Color* out = colors + static_cast<size_t>(j) * blockWidth;
            // The format is resolved once per row, and the inner loop then runs with F fixed. The
            // result can be ignored because the format was found in the read list above.
            VisitPixelAccessFormat(format, [&]<int F>() { ReadPixelRow<F>(row, blockWidth, out); });
        }
        return true;
    }
    // PVRTC is accepted only for exactly this rectangle; a smaller one falls through to the error
    // below.
    const bool wholeImage = x == 0 && y == 0 && blockWidth == width && blockHeight == height;
    if (group == kPixelAccessRegionDecodable || (group == kPixelAccessWholeImageDecodable && wholeImage))
        return ReadDecompressedRectangle(data, width, height, format, x, y, blockWidth, blockHeight, colors);
    ErrorString(kPixelDecompressError);
    return false;
}

// A coordinate outside 0..size-1 clamped or repeated; 64-bit so that no
// coordinate overflows on the way.
int WrapPixelCoordinate(int64_t coordinate, int size, bool clamp)
{
    if (coordinate >= 0 && coordinate < size)
        return static_cast<int>(coordinate);
    // Avoids a division by zero for an empty level. The callers here still check the size before
    // they read a pixel.
    if (size < 1)
        return 0;
    if (clamp)
        return static_cast<int>(std::clamp<int64_t>(coordinate, 0, size - 1));
    // Division truncates towards zero, so one extra size is added to make the value non-negative
    // before the remainder is taken. With size 4, -1 becomes -1 + 4 = 3, and -5 becomes -5 + 8 =
    // 3.
    if (coordinate < 0)
        coordinate += (1 - coordinate / size) * size;
    return static_cast<int>(coordinate % size);
}

// The floor of a sample position; NaN counts as 0 and far positions are held
// where 64-bit arithmetic cannot overflow.
int64_t FloorPixelPosition(float position)
{
    // The limit leaves ample room in 64 bits for the + 1 of the neighbouring pixel and for the
    // sums in WrapPixelCoordinate.
    constexpr float kLimit = 1.0e15f;
    if (!(position == position))
        return 0;
    // Floor and not a plain cast, which would truncate towards zero: -0.25 must give pixel -1, so
    // that wrapping finds the neighbour on the left.
    return static_cast<int64_t>(std::floor(std::clamp(position, -kLimit, kLimit)));
}

ImageView MakeLevelView(const uint8_t* data, int width, int height, TextureFormat format)
{
    const size_t rowBytes = GetTextureRowBytes(width, format);
    // The view holds its row size as an int, so a row that does not fit gives an empty view, which
    // the callers detect with HasPixels. The const_cast is needed to build the view; the code here
    // only reads through it.
    if (rowBytes > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return ImageView();
    return ImageView(width, height, static_cast<int>(rowBytes), format, const_cast<uint8_t*>(data));
}

ColorRGBAf ReadWrappedTexturePixel(const uint8_t* data, int width, int height, TextureFormat format, bool clampU, bool clampV, int64_t x,
                                   int64_t y)
{
    // Wrapping comes before the size checks, which is fine because an empty level gives coordinate
    // 0 without dividing.
    const int px = WrapPixelCoordinate(x, width, clampU);
    const int py = WrapPixelCoordinate(y, height, clampV);
    switch (GetPixelAccessGroup(format))
    {
    case kPixelAccessRegionDecodable:
    {
        if (width < 1 || height < 1)
            return kPixelAccessWhite;
        // Starts as white because the result of the read is ignored: a failed decode logs its
        // error and leaves this value in place. Reading one pixel decodes the whole block around
        // it, so loops over many pixels should use the rectangle functions.
        ColorRGBAf color = kPixelAccessWhite;
        ReadDecompressedRectangle(data, width, height, format, px, py, 1, 1, &color);
        return color;
    }
    case kPixelAccessUncompressed:
    {
        if (width < 1 || height < 1)
            return kPixelAccessWhite;
        const ImageView view = MakeLevelView(data, width, height, format);
        if (!view.HasPixels())
        {
            ErrorString(kPixelReadFormatError);
            return kPixelAccessWhite;
        }
        return ImageView::GetPixel(view, px, py);
    }
    default:
        ErrorString(kPixelReadFormatError);
        return kPixelAccessWhite;
    }
}

ColorRGBAf PixelAccessBilinear(const uint8_t* data, int width, int height, TextureFormat format, int wrapU, int wrapV, float u, float v)
{
    // Wrap mode 1 clamps on its axis; any other value repeats.
    return GetTexturePixelBilinear(data, width, height, format, wrapU == 1, wrapV == 1, u, v);
}
} // namespace

void ReadPixelColor32(const uint8_t* pixel, TextureFormat format, ColorRGBA32& color)
{
    // For an unknown format the error is logged and color keeps what the caller had in it.
    if (!VisitPixelAccessFormat(format, [&]<int F>() { color = ReadPixel32<F>(pixel); }))
        ErrorString(kPixelReadFormatError);
}

void ReadPixelColor(const uint8_t* pixel, TextureFormat format, ColorRGBAf& color)
{
    if (!VisitPixelAccessFormat(format, [&]<int F>() { color = ReadPixelFloat<F>(pixel); }))
        ErrorString(kPixelReadFormatError);
}

void WritePixelColor32(uint8_t* pixel, const ColorRGBA32& color, TextureFormat format)
{
    // WritePixel32 does not compile for format 6, so the lambda is empty there. The test in front
    // makes that format report the error instead of counting as written.
    const bool written = format != kTexFormatARGBFloat && VisitPixelAccessFormat(format,
                                                                                 [&]<int F>()
                                                                                 {
                                                                                     if constexpr (F != 6)
                                                                                         WritePixel32<F>(pixel, color);
                                                                                 });
    if (!written)
        ErrorString(kPixelWriteFormatError);
}

void WritePixelColor(uint8_t* pixel, const ColorRGBAf& color, TextureFormat format)
{
    if (!VisitPixelAccessFormat(format, [&]<int F>() { WritePixelFloat<F>(pixel, color); }))
        ErrorString(kPixelWriteFormatError);
}

ColorRGBAf ReadRHalfPixel(const uint8_t* pixel)
{
    return ColorRGBAf(HalfToFloat(LoadImageU16(pixel)), 1.0f, 1.0f, 1.0f);
}

ColorRGBAf ImageView::GetPixel(const ImageView& view, int x, int y)
{
    ColorRGBAf color = kPixelAccessWhite;
    // Coordinates outside the view return white silently; only an unknown format logs an error.
    if (!view.HasPixels() || x < 0 || y < 0 || x >= view.width || y >= view.height)
        return color;
    ReadPixelColor(view.GetRow(y) + static_cast<size_t>(x) * GetTextureFormatBytesPerPixel(view.format), view.format, color);
    return color;
}

DecompressedTextureRegion DecompressTextureRegion(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                                                  int blockWidth, int blockHeight)
{
    DecompressedTextureRegion region;
    const GraphicsFormatImageServices& services = GetGraphicsFormatImageServices();
    // Failures return a region without pixels and without a message here;
    // ReadDecompressedRectangle turns that into the logged error.
    if (services.decompressImages == nullptr || width < 1 || height < 1 || blockWidth < 1 || blockHeight < 1)
        return region;
    const bool wholeImage = x == 0 && y == 0 && blockWidth == width && blockHeight == height;
    // A complete level is decoded in one call, so it needs no block alignment. PVRTC takes that
    // road even for a smaller rectangle, because its blocks cannot be decoded apart.
    const bool partial = !wholeImage && GetPixelAccessGroup(format) != kPixelAccessWholeImageDecodable;
    int edge = width;
    int x0 = 0;
    int y0 = 0;
    int decodedWidth = width;
    int rows = height;
    if (partial)
    {
        // The start is rounded down and the end up to block borders. With edge 4, x = 3 and a
        // width of 2, x0 is 0 and decodedWidth is (3 + 2 + 3) / 4 * 4 - 0 = 8, two blocks. The
        // region may reach past the level's right or bottom border when the last block is only
        // partly used.
        edge = GetPixelAccessBlockEdge(format);
        x0 = x / edge * edge;
        y0 = y / edge * edge;
        decodedWidth = (x + blockWidth + edge - 1) / edge * edge - x0;
        rows = (y + blockHeight + edge - 1) / edge * edge - y0;
    }
    // BC6H holds values beyond the byte range and is decoded to four floats; the other formats are
    // decoded to four bytes.
    const TextureFormat target = format == kTexFormatBC6H ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    const uint64_t size = CalculateImageDataSize(decodedWidth, rows, target);
    // The second test matters where size_t is narrower than 64 bits and the cast below would cut
    // the size.
    if (size == 0 || size > std::numeric_limits<size_t>::max())
        return region;
    uint8_t* pixels = static_cast<uint8_t*>(VELTO_MALLOC_NULL(kMemTempAlloc, static_cast<size_t>(size)));
    if (pixels == nullptr)
        return region;

    bool decoded = true;
    if (partial)
    {
        const size_t decodedRowBytes = GetTextureRowBytes(decodedWidth, target);
        // The bytes of the blocks left of x0 within one row of blocks, the same for each strip of
        // the loop.
        const uint64_t leftBlocks = CalculateImageDataSize(x0, edge, format);
        // One row of blocks at a time, because only the blocks within a row lie next to each other
        // in the source; the next row starts a full level width further on.
        for (int r = y0; r < y0 + rows && decoded; r += edge)
        {
            // Skips the block rows above r, then the blocks to the left. For 8-byte 4x4 blocks, a
            // width of 16, r = 8 and x0 = 4, that is 2 rows of 4 blocks, 64 bytes, plus 8, so 72.
            // A level narrower than a block is counted as one block wide.
            const uint64_t offset = CalculateImageDataSize(std::max(width, edge), r, format) + leftBlocks;
            decoded = services.decompressImages(format, target, decodedWidth, edge, data + offset,
                                                pixels + static_cast<size_t>(r - y0) * decodedRowBytes);
        }
    }
    else
    {
        decoded = services.decompressImages(format, target, width, height, data, pixels);
    }
    if (!decoded)
    {
        // A failure in a later strip discards the strips already decoded, so a caller never sees a
        // half-filled region.
        VELTO_FREE(kMemTempAlloc, pixels);
        return region;
    }
    // Ownership passes to the caller. Edge and decoded width go along because the copy routines
    // need them to find the rectangle inside the aligned region.
    region.pixels = pixels;
    region.blockEdge = edge;
    region.decodedWidth = decodedWidth;
    region.isFloat = target == kTexFormatRGBAFloat;
    return region;
}

void CopyRGBA32RegionToColor(const uint8_t* decoded, ColorRGBAf* colors, int x, int y, int blockEdge, int decodedWidth, int blockWidth,
                             int blockHeight)
{
    for (int j = 0; j < blockHeight; ++j)
    {
        // The remainder by the block edge is the rectangle's offset inside the aligned region.
        // With x = 5, y = 6, edge 4 and decodedWidth 4, the first pixel is at row 2, column 1,
        // byte (2 * 4 + 1) * 4 = 36. For a complete level x and y are 0, and so is the offset.
        const uint8_t* row = decoded + (static_cast<size_t>(y % blockEdge + j) * decodedWidth + x % blockEdge) * 4;
        for (int i = 0; i < blockWidth; ++i, row += 4)
            *colors++ = ColorRGBA32(row[0], row[1], row[2], row[3]).ToColorRGBAf();
    }
}

void CopyRGBA32RegionToColor32(const uint8_t* decoded, ColorRGBA32* colors, int x, int y, int blockEdge, int decodedWidth, int blockWidth,
                               int blockHeight)
{
    for (int j = 0; j < blockHeight; ++j)
    {
        // Rows are spaced by decodedWidth in the source but packed by blockWidth in the output, so
        // the source pointer is worked out anew for each row while colors simply runs on.
        const uint8_t* row = decoded + (static_cast<size_t>(y % blockEdge + j) * decodedWidth + x % blockEdge) * 4;
        for (int i = 0; i < blockWidth; ++i, row += 4)
            *colors++ = ColorRGBA32(row[0], row[1], row[2], row[3]);
    }
}

void CopyRGBAFloatRegionToColor(const uint8_t* decoded, ColorRGBAf* colors, int x, int y, int blockEdge, int decodedWidth, int blockWidth,
                                int blockHeight)
{
    for (int j = 0; j < blockHeight; ++j)
    {
        // The same offset as in the byte version, with 16 bytes for a pixel of four floats.
        const uint8_t* row = decoded + (static_cast<size_t>(y % blockEdge + j) * decodedWidth + x % blockEdge) * 16;
        for (int i = 0; i < blockWidth; ++i, row += 16)
            *colors++ = ColorRGBAf(LoadImageFloat(row), LoadImageFloat(row + 4), LoadImageFloat(row + 8), LoadImageFloat(row + 12));
    }
}

void CopyRGBAFloatRegionToColor32(const uint8_t* decoded, ColorRGBA32* colors, int x, int y, int blockEdge, int decodedWidth,
                                  int blockWidth, int blockHeight)
{
    for (int j = 0; j < blockHeight; ++j)
    {
        const uint8_t* row = decoded + (static_cast<size_t>(y % blockEdge + j) * decodedWidth + x % blockEdge) * 16;
        // The decoded floats may lie outside what a byte can hold, so they go through the colour
        // conversion and not a direct cast.
        for (int i = 0; i < blockWidth; ++i, row += 16)
            *colors++ = ColorRGBA32::FromColorRGBAf(
                ColorRGBAf(LoadImageFloat(row), LoadImageFloat(row + 4), LoadImageFloat(row + 8), LoadImageFloat(row + 12)));
    }
}

bool GetTexturePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                      ColorRGBAf* colors)
{
    // The output must have room for blockWidth * blockHeight colours; no count is passed, so that
    // cannot be checked here. They are written row by row without gaps.
    return ReadPixelRectangle(data, width, height, format, x, y, blockWidth, blockHeight, colors);
}

bool GetTexturePixels32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        ColorRGBA32* colors)
{
    return ReadPixelRectangle(data, width, height, format, x, y, blockWidth, blockHeight, colors);
}

bool SetTexturePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                      int colorCount, const ColorRGBAf* colors)
{
    // The checks all come before the first write, so a false result leaves the texture untouched.
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorString(kPixelWriteFormatError);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString(kPixelSizeError);
        return false;
    }
    // The product is taken in 64 bits so that a huge rectangle cannot wrap to a small number and
    // pass. Surplus colours are accepted and ignored.
    if (colors == nullptr || static_cast<int64_t>(colorCount) < static_cast<int64_t>(blockWidth) * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    const int64_t right = static_cast<int64_t>(x) + blockWidth;
    const int64_t bottom = static_cast<int64_t>(y) + blockHeight;
    if (x < 0 || y < 0 || right < 0 || bottom > height || right > width || bottom < 0)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // Checked against the write list, which is narrower than what WritePixelColor takes for single
    // pixels.
    if (!IsPixelFormatListed(format, kPixelRectangleWriteFormats))
    {
        ErrorString(kPixelWriteFormatError);
        return false;
    }
    const size_t rowBytes = GetTextureRowBytes(width, format);
    const size_t pixelBytes = static_cast<size_t>(GetTextureFormatBytesPerPixel(format));
    for (int j = 0; j < blockHeight; ++j)
    {
        // Only the bytes of the rectangle are touched; the rest of the row, padding included,
        // stays as it was.
        uint8_t* row = data + static_cast<size_t>(y + j) * rowBytes + static_cast<size_t>(x) * pixelBytes;
        const ColorRGBAf* in = colors + static_cast<size_t>(j) * blockWidth;
        VisitPixelAccessFormat(format,
                               [&]<int F>()
                               {
                                   for (int i = 0; i < blockWidth; ++i)
                                       WritePixelFloat<F>(row + static_cast<size_t>(i) * PixelAccessBytes(F), in[i]);
                               });
    }
    return true;
}

ColorRGBAf GetTexturePixel(const uint8_t* data, int width, int height, TextureFormat format, bool clampU, bool clampV, int x, int y)
{
    return ReadWrappedTexturePixel(data, width, height, format, clampU, clampV, x, y);
}

ColorRGBAf GetTexturePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, bool clampU, bool clampV, float u,
                                   float v)
{
    // No half-pixel offset is applied: u = 0 falls exactly on pixel 0. With a width of 4, u =
    // 0.375 gives 1.5, so pixels 1 and 2 are mixed half and half.
    const float fx = static_cast<float>(width) * u;
    const float fy = static_cast<float>(height) * v;
    const int64_t x0 = FloorPixelPosition(fx);
    const int64_t y0 = FloorPixelPosition(fy);
    ColorRGBAf s00, s10, s01, s11;
    const PixelAccessGroup group = GetPixelAccessGroup(format);
    if (group == kPixelAccessUncompressed)
    {
        if (width < 1 || height < 1)
            return kPixelAccessWhite;
        const ImageView view = MakeLevelView(data, width, height, format);
        if (!view.HasPixels())
        {
            ErrorString(kPixelReadFormatError);
            return kPixelAccessWhite;
        }
        // Each neighbour is wrapped on its own. With a width of 4 and x0 = 3, the right neighbour
        // is pixel 0 when repeating and pixel 3 when clamping.
        const int xa = WrapPixelCoordinate(x0, width, clampU);
        const int xb = WrapPixelCoordinate(x0 + 1, width, clampU);
        const int ya = WrapPixelCoordinate(y0, height, clampV);
        const int yb = WrapPixelCoordinate(y0 + 1, height, clampV);
        s00 = ImageView::GetPixel(view, xa, ya);
        s10 = ImageView::GetPixel(view, xb, ya);
        s01 = ImageView::GetPixel(view, xa, yb);
        s11 = ImageView::GetPixel(view, xb, yb);
    }
    else if (group == kPixelAccessRegionDecodable)
    {
        // At the borders the four pixels may come from opposite sides of the level, so they are
        // read, and their blocks decoded, one by one. An empty level also takes this branch and
        // gives white.
        if (x0 < 0 || y0 < 0 || x0 + 1 >= width || y0 + 1 >= height)
        {
            s00 = ReadWrappedTexturePixel(data, width, height, format, clampU, clampV, x0, y0);
            s10 = ReadWrappedTexturePixel(data, width, height, format, clampU, clampV, x0 + 1, y0);
            s01 = ReadWrappedTexturePixel(data, width, height, format, clampU, clampV, x0, y0 + 1);
            s11 = ReadWrappedTexturePixel(data, width, height, format, clampU, clampV, x0 + 1, y0 + 1);
        }
        else
        {
            // Inside the level, a single 2x2 read decodes the shared blocks once. The result is in
            // row order, so the second entry is the right neighbour and the third the one in the
            // next row.
            ColorRGBAf block[4];
            if (!GetTexturePixels(data, width, height, format, static_cast<int>(x0), static_cast<int>(y0), 2, 2, block))
                return kPixelAccessWhite;
            s00 = block[0];
            s10 = block[1];
            s01 = block[2];
            s11 = block[3];
        }
    }
    else
    {
        // Formats that decode only as a complete level, or not at all, are not sampled here.
        ErrorString(kPixelReadFormatError);
        return kPixelAccessWhite;
    }
    // A NaN position was floored to 0, and a weight of 0 keeps the NaN out of the result as well.
    const float tx = fx == fx ? fx - static_cast<float>(x0) : 0.0f;
    const float ty = fy == fy ? fy - static_cast<float>(y0) : 0.0f;
    // Mixes along u within both rows, then between the rows along v; the four weights add up to 1.
    return (s00 * (1.0f - tx) + s10 * tx) * (1.0f - ty) + (s01 * (1.0f - tx) + s11 * tx) * ty;
}

void InstallTexturePixelAccess()
{
    // The table is shared, so callers that go through it reach these functions only after this has
    // run. The decompression service is looked up at each decode and may therefore be installed
    // later, as long as it is there before the first compressed read.
    ImagePixelBlockServices& services = GetImagePixelBlockServices();
    services.setPixelBlock = &SetTexturePixels;
    services.getPixelBlock = &GetTexturePixels;
    services.getPixelBlock32 = &GetTexturePixels32;
    services.getPixelBilinear = &PixelAccessBilinear;
}
