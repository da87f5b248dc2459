/*
 * Decodes ETC2 and EAC texture blocks one 64-bit half at a time, and PVRTC images as a whole, into
 * plain pixel rows. The ETC2 and EAC entry points take a half in the byte order
 * ReadTextureBlockHalf produces, expand it into a local 4 x 4 array and copy the wanted part out
 * through a small store function. Formats made of two halves need two passes over the same
 * destination, where the functions with "Into" in their names keep the bits the other pass owns.
 * PVRTC has no such independent blocks: DecodePVRTC blends colours across four neighbouring
 * blocks, so it walks the image pixel by pixel with a cached 2 x 2 block window.
 */
#include "Runtime/Graphics/Image/TextureBlockDecoders.h"

#include <cstring>

namespace
{
// The row is a sub-block's table codeword and the column is the low bit of the pixel index; the
// high bit of the index supplies the sign.
const int kETCModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12}, {-2, -4, -6, -13, 1, 3, 5, 12},
    {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10}, {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},
    {-2, -6, -8, -10, 1, 5, 7, 9},  {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},   {-3, -5, -7, -9, 2, 4, 6, 8}};

// Extracts count bits starting at bit low. The result is cut to 32 bits and the mask is built by a
// shift, so count must stay at 32 or less and low below 64.
inline uint32_t Bits(uint64_t value, int low, int count)
{
    return static_cast<uint32_t>((value >> low) & ((uint64_t{1} << count) - 1));
}

inline uint8_t Clamp255(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Reads three bits as two's complement: bit 2 weighs -4, so 3 stays 3, 4 becomes -4 and 7 becomes
// 3 - 4 = -1.
inline int SignExtend3(uint32_t value)
{
    return static_cast<int>(value & 3) - static_cast<int>(value & 4);
}

// Multiplying by 17 repeats the nibble, so 0xA becomes 0xAA and 15 reaches exactly 255.
inline int Expand4(uint32_t c)
{
    return static_cast<int>(c * 17);
}

// Refills the low bits from the top ones so that the full range is reached: 16 gives 128 + 4 = 132
// and 31 gives 248 + 7 = 255.
inline int Expand5(uint32_t c)
{
    return static_cast<int>((c << 3) | (c >> 2));
}

// The pixel index of pixel (x, y): most significant bit at 16 + 4x + y,
// least significant at 4x + y.
inline int PixelIndex(uint64_t half, int x, int y)
{
    const int bit = 4 * x + y;
    return static_cast<int>((Bits(half, 16 + bit, 1) << 1) | Bits(half, bit, 1));
}

// The block array is row-major RGBA, although the pixel indices in the half run down the columns.
// Channels are clamped here, so callers can pass base plus modifier sums that fall outside 0 to
// 255.
inline void SetPixel(uint8_t pixels[64], int x, int y, int r, int g, int b, int a)
{
    uint8_t* p = pixels + (y * 4 + x) * 4;
    p[0] = Clamp255(r);
    p[1] = Clamp255(g);
    p[2] = Clamp255(b);
    p[3] = Clamp255(a);
}

// Individual and differential modes: two base colours, sub-blocks chosen by
// the flip bit, one table codeword each. Without opaque pixels (punch-through
// with the flag clear) index 2 is transparent and indices 0 and 2 have no
// modifier.
void DecodeETCSubBlocks(uint64_t half, const int base[2][3], bool punchThroughTransparent, uint8_t pixels[64])
{
    const bool flip = Bits(half, 32, 1) != 0;
    const uint32_t tables[2] = {Bits(half, 37, 3), Bits(half, 34, 3)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // With flip set the halves are top and bottom, otherwise left and right.
            const int sub = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
            const int index = PixelIndex(half, x, y);
            if (punchThroughTransparent && index == 2)
            {
                SetPixel(pixels, x, y, 0, 0, 0, 0);
                continue;
            }
            const int* row = kETCModifiers[tables[sub]];
            // With table 0, indices 0, 1, 2 and 3 give +2, +8, -2 and -8.
            int modifier = (index & 1) ? row[1] : row[0];
            if (index & 2)
                modifier = -modifier;
            // Index 2 has already been handled above, so this catches index 0, which then shows
            // the unmodified base colour.
            if (punchThroughTransparent && (index & 1) == 0)
                modifier = 0;
            SetPixel(pixels, x, y, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier, 255);
        }
}

// Shared last step of the T and H modes: the pixel index picks one of four ready-made colours
// instead of a modifier. Paint entries may lie outside 0 to 255, since SetPixel clamps them. In
// the transparent case entry 2 is not used.
void DecodeETCPaintBlock(uint64_t half, const int paint[4][3], bool punchThroughTransparent, uint8_t pixels[64])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = PixelIndex(half, x, y);
            if (punchThroughTransparent && index == 2)
                SetPixel(pixels, x, y, 0, 0, 0, 0);
            else
                SetPixel(pixels, x, y, paint[index][0], paint[index][1], paint[index][2], 255);
        }
}

void DecodeETCTMode(uint64_t half, bool punchThroughTransparent, uint8_t pixels[64])
{
    // The first red value is joined from bits 59-60 and 56-57. Bit 58 is skipped because it is the
    // sign of the red delta, whose overflow selected this mode.
    const int c1[3] = {Expand4((Bits(half, 59, 2) << 2) | Bits(half, 56, 2)), Expand4(Bits(half, 52, 4)), Expand4(Bits(half, 48, 4))};
    const int c2[3] = {Expand4(Bits(half, 44, 4)), Expand4(Bits(half, 40, 4)), Expand4(Bits(half, 36, 4))};
    // Bit 33 is the differential or opaque flag, so the distance index goes around it: bits 35-34
    // = 10 and bit 32 = 1 give index 5, a distance of 32.
    const int d = kETCDistances[(Bits(half, 34, 2) << 1) | Bits(half, 32, 1)];
    const int paint[4][3] = {{c1[0], c1[1], c1[2]},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0], c2[1], c2[2]},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodeETCPaintBlock(half, paint, punchThroughTransparent, pixels);
}

// Like the T mode, but both colours are spread by the distance, giving two pairs. The fields are
// scattered around the bits that force the green sum out of range while red stays in range.
void DecodeETCHMode(uint64_t half, bool punchThroughTransparent, uint8_t pixels[64])
{
    const uint32_t r1 = Bits(half, 59, 4);
    const uint32_t g1 = (Bits(half, 56, 3) << 1) | Bits(half, 52, 1);
    const uint32_t b1 = (Bits(half, 51, 1) << 3) | Bits(half, 47, 3);
    const uint32_t r2 = Bits(half, 43, 4);
    const uint32_t g2 = Bits(half, 39, 4);
    const uint32_t b2 = Bits(half, 35, 4);
    const int c1[3] = {Expand4(r1), Expand4(g1), Expand4(b1)};
    const int c2[3] = {Expand4(r2), Expand4(g2), Expand4(b2)};
    // The two colours are packed with red as the most significant part so that one comparison
    // orders them. That order carries the lowest bit of the distance index, with equal colours
    // counting as 1, so swapping the colours changes the distance. With bit 34 set, bit 32 clear
    // and first >= second, the index is 4 + 0 + 1 = 5 and the distance 32.
    const uint32_t first = (static_cast<uint32_t>(c1[0]) << 16) + (static_cast<uint32_t>(c1[1]) << 8) + static_cast<uint32_t>(c1[2]);
    const uint32_t second = (static_cast<uint32_t>(c2[0]) << 16) + (static_cast<uint32_t>(c2[1]) << 8) + static_cast<uint32_t>(c2[2]);
    const uint32_t distanceIndex = (Bits(half, 34, 1) << 2) | (Bits(half, 32, 1) << 1) | (first >= second ? 1u : 0u);
    const int d = kETCDistances[distanceIndex];
    const int paint[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                             {c1[0] - d, c1[1] - d, c1[2] - d},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodeETCPaintBlock(half, paint, punchThroughTransparent, pixels);
}

inline int Expand6(uint32_t c)
{
    return static_cast<int>((c << 2) | (c >> 4));
}

inline int Expand7(uint32_t c)
{
    return static_cast<int>((c << 1) | (c >> 6));
}

// Paints a gradient from three colours: o at pixel (0, 0), h at x = 4 and v at y = 4, the last two
// lying just outside the block. It uses no pixel indices, because their bits hold h and v, and
// every pixel comes out opaque.
void DecodeETCPlanarMode(uint64_t half, uint8_t pixels[64])
{
    const int o[3] = {Expand6(Bits(half, 57, 6)), Expand7((Bits(half, 56, 1) << 6) | Bits(half, 49, 6)),
                      Expand6((Bits(half, 48, 1) << 5) | (Bits(half, 43, 2) << 3) | Bits(half, 39, 3))};
    const int h[3] = {Expand6((Bits(half, 34, 5) << 1) | Bits(half, 32, 1)), Expand7(Bits(half, 25, 7)), Expand6(Bits(half, 19, 6))};
    const int v[3] = {Expand6(Bits(half, 13, 6)), Expand7(Bits(half, 6, 7)), Expand6(Bits(half, 0, 6))};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Interpolates in quarters, with 2 added for rounding: o = 0 and h = 255 give (255 +
            // 2) >> 2 = 64 at x = 1, y = 0. Far from the origin the plane can leave the range; o =
            // 0 with h = v = 255 gives 383 at (3, 3), which SetPixel clamps to 255.
            int c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = (4 * o[i] + x * (h[i] - o[i]) + y * (v[i] - o[i]) + 2) >> 2;
            SetPixel(pixels, x, y, c[0], c[1], c[2], 255);
        }
}

// The differential-bit branch shared by ETC2 RGB (diff bit set) and the
// punch-through format (always).
void DecodeETCDifferential(uint64_t half, bool punchThroughTransparent, uint8_t pixels[64])
{
    const int r = static_cast<int>(Bits(half, 59, 5));
    const int g = static_cast<int>(Bits(half, 51, 5));
    const int b = static_cast<int>(Bits(half, 43, 5));
    // The second colour is the first plus a delta from -4 to 3. A sum outside 0 to 31 is no colour
    // but the signal for another mode, so it must be tested before any clamping or expansion.
    const int r2 = r + SignExtend3(Bits(half, 56, 3));
    const int g2 = g + SignExtend3(Bits(half, 48, 3));
    const int b2 = b + SignExtend3(Bits(half, 40, 3));
    // The order of the tests is part of the format: red decides before green, and green before
    // blue, whatever the later sums are. For example r = 30 with delta 3 gives 33 and selects the
    // T mode even if green overflows too.
    if (r2 < 0 || r2 > 31)
    {
        DecodeETCTMode(half, punchThroughTransparent, pixels);
        return;
    }
    if (g2 < 0 || g2 > 31)
    {
        DecodeETCHMode(half, punchThroughTransparent, pixels);
        return;
    }
    if (b2 < 0 || b2 > 31)
    {
        // The transparency flag is not passed on, because planar blocks have no pixel index that
        // could mean transparent.
        DecodeETCPlanarMode(half, pixels);
        return;
    }
    const int base[2][3] = {{Expand5(static_cast<uint32_t>(r)), Expand5(static_cast<uint32_t>(g)), Expand5(static_cast<uint32_t>(b))},
                            {Expand5(static_cast<uint32_t>(r2)), Expand5(static_cast<uint32_t>(g2)), Expand5(static_cast<uint32_t>(b2))}};
    DecodeETCSubBlocks(half, base, punchThroughTransparent, pixels);
}

// Drops the low bits without rounding. (255, 128, 0) becomes (31 << 11) + (32 << 5) = 0xFC00.
inline uint16_t ToRGB565(const uint8_t* p)
{
    return static_cast<uint16_t>(((p[0] >> 3) << 11) + ((p[1] >> 2) << 5) + (p[2] >> 3));
}

// Red takes the top nibble and alpha the lowest one; the two-pass RGBA4444 functions depend on
// that position.
inline uint16_t ToRGBA4444(const uint8_t* p)
{
    return static_cast<uint16_t>(((p[0] >> 4) << 12) + ((p[1] >> 4) << 8) + ((p[2] >> 4) << 4) + (p[3] >> 4));
}

// Copies bytes instead of casting the pointer, so p needs no alignment. The word is in the
// machine's own byte order, matching StoreWord.
inline uint16_t LoadWord(const uint8_t* p)
{
    uint16_t word;
    std::memcpy(&word, p, sizeof(word));
    return word;
}

inline void StoreWord(uint8_t* p, uint16_t word)
{
    std::memcpy(p, &word, sizeof(word));
}

// Copies the decoded block's top-left columns x rows through store(pixel,
// destination pixel).
template <class Store> void CopyBlock(const uint8_t pixels[64], uint8_t* destination, size_t pitch, int columns, int rows, int pixelSize,
                                      Store store)
{
    // Blocks on the right or bottom edge are trimmed by columns and rows: an image 10 pixels wide
    // passes 2 columns for its third block. Larger values stop at 4, and zero or less writes
    // nothing. The pitch is in bytes.
    for (int y = 0; y < rows && y < 4; ++y)
    {
        uint8_t* row = destination + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < columns && x < 4; ++x)
            store(pixels + (y * 4 + x) * 4, row + static_cast<size_t>(x) * static_cast<size_t>(pixelSize));
    }
}

// The counterpart of CopyBlock for one-channel blocks: store receives the value itself instead of
// a pointer to four bytes.
template <class Store> void CopyEACBlock(const uint8_t values[16], uint8_t* destination, size_t pitch, int columns, int rows,
                                         int pixelSize, Store store)
{
    for (int y = 0; y < rows && y < 4; ++y)
    {
        uint8_t* row = destination + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < columns && x < 4; ++x)
            store(values[y * 4 + x], row + static_cast<size_t>(x) * static_cast<size_t>(pixelSize));
    }
}
} // namespace

// Reads 8 bytes, most significant first, whatever the machine's byte order: source[0] lands in
// bits 56-63. The bit positions used by the ETC2 and EAC decoders rest on this layout.
uint64_t ReadTextureBlockHalf(const uint8_t* source)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | source[i];
    return value;
}

// Bit 33 chooses between the differential family and individual mode, where each sub-block has its
// own 4-bit colours. Both calls pass false for transparency, so alpha is 255 throughout.
void DecodeETC2ColorBlock(uint64_t half, uint8_t pixels[64])
{
    if (Bits(half, 33, 1) != 0)
    {
        DecodeETCDifferential(half, false, pixels);
        return;
    }
    const int base[2][3] = {{Expand4(Bits(half, 60, 4)), Expand4(Bits(half, 52, 4)), Expand4(Bits(half, 44, 4))},
                            {Expand4(Bits(half, 56, 4)), Expand4(Bits(half, 48, 4)), Expand4(Bits(half, 40, 4))}};
    DecodeETCSubBlocks(half, base, false, pixels);
}

// This format has no individual mode, so bit 33 is free to serve as the opaque flag: when clear,
// index 2 means transparent.
void DecodeETC2PunchThroughBlock(uint64_t half, uint8_t pixels[64])
{
    DecodeETCDifferential(half, Bits(half, 33, 1) == 0, pixels);
}

// Each value is the base plus a table modifier times the multiplier, clamped to a byte. With base
// 100, multiplier 2 and table 0, index 3 gives 100 - 30 = 70 and index 7 gives 100 + 28 = 128. A
// multiplier of 0 makes the block flat.
void DecodeEACBlock(uint64_t half, uint8_t values[16])
{
    const int base = static_cast<int>(Bits(half, 56, 8));
    const int multiplier = static_cast<int>(Bits(half, 52, 4));
    const int* modifiers = kEACModifiers[Bits(half, 48, 4)];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // The 3-bit indices run down the columns from the top: pixel (0, 0) is at bits 45-47,
            // (0, 1) at 42-44 and (3, 3) at 0-2. The output is row-major.
            const int index = static_cast<int>(Bits(half, 45 - 3 * (y + 4 * x), 3));
            values[y * 4 + x] = Clamp255(base + modifiers[index] * multiplier);
        }
}

// The block writers from here to DecodeEACGIntoTwoBytes share one signature, so they are
// interchangeable; the two unnamed integers are ignored. pixelSize is the step between pixels and
// must cover the bytes the store function writes, two in this case.
void DecodeETC2RGBToRGB565(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t pixels[64];
    DecodeETC2ColorBlock(half, pixels);
    CopyBlock(pixels, destination, pitch, columns, rows, pixelSize, [](const uint8_t* p, uint8_t* d) { StoreWord(d, ToRGB565(p)); });
}

void DecodeETC2RGBToRGBA(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t pixels[64];
    DecodeETC2ColorBlock(half, pixels);
    CopyBlock(pixels, destination, pitch, columns, rows, pixelSize, [](const uint8_t* p, uint8_t* d) {
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
        d[3] = 255;
    });
}

// A transparent pixel is decoded as four zeros, so its stored word is 0.
void DecodeETC2PunchThroughToRGBA4444(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t pixels[64];
    DecodeETC2PunchThroughBlock(half, pixels);
    CopyBlock(pixels, destination, pitch, columns, rows, pixelSize, [](const uint8_t* p, uint8_t* d) { StoreWord(d, ToRGBA4444(p)); });
}

void DecodeETC2PunchThroughToRGBA(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t pixels[64];
    DecodeETC2PunchThroughBlock(half, pixels);
    CopyBlock(pixels, destination, pitch, columns, rows, pixelSize, [](const uint8_t* p, uint8_t* d) { std::memcpy(d, p, 4); });
}

// Writes the whole word, clearing the colour nibbles. It therefore has to run before
// DecodeETC2ColorIntoRGBA4444; in the reverse order the colour would be lost.
void DecodeEACAlphaToRGBA4444(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t values[16];
    DecodeEACBlock(half, values);
    CopyEACBlock(values, destination, pitch, columns, rows, pixelSize,
                 [](uint8_t a, uint8_t* d) { StoreWord(d, static_cast<uint16_t>(a >> 4)); });
}

void DecodeETC2ColorIntoRGBA4444(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t pixels[64];
    DecodeETC2ColorBlock(half, pixels);
    CopyBlock(pixels, destination, pitch, columns, rows, pixelSize, [](const uint8_t* p, uint8_t* d) {
        // Replaces the three colour nibbles and keeps the alpha nibble already in the destination,
        // so that word must have been written before. The alpha of 255 from the colour block is
        // masked off.
        StoreWord(d, static_cast<uint16_t>((ToRGBA4444(p) & 0xFFF0u) | (LoadWord(d) & 0x000Fu)));
    });
}

// Touches just the alpha byte, while DecodeETC2ColorIntoRGBA touches just the colour bytes, so
// these two passes can run in either order.
void DecodeEACAlphaToRGBA(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t values[16];
    DecodeEACBlock(half, values);
    CopyEACBlock(values, destination, pitch, columns, rows, pixelSize, [](uint8_t a, uint8_t* d) { d[3] = a; });
}

void DecodeETC2ColorIntoRGBA(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t pixels[64];
    DecodeETC2ColorBlock(half, pixels);
    // Copies three bytes, because a fourth would overwrite the separately decoded alpha with 255.
    CopyBlock(pixels, destination, pitch, columns, rows, pixelSize, [](const uint8_t* p, uint8_t* d) { std::memcpy(d, p, 3); });
}

// Sets all four bytes, so the green half has to be written afterwards with DecodeEACGIntoRGBA.
void DecodeEACRToRGBA(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t values[16];
    DecodeEACBlock(half, values);
    CopyEACBlock(values, destination, pitch, columns, rows, pixelSize, [](uint8_t r, uint8_t* d) {
        d[0] = r;
        d[1] = 0;
        d[2] = 0;
        d[3] = 255;
    });
}

void DecodeEACGIntoRGBA(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t values[16];
    DecodeEACBlock(half, values);
    CopyEACBlock(values, destination, pitch, columns, rows, pixelSize, [](uint8_t g, uint8_t* d) { d[1] = g; });
}

void DecodeEACChannelToByte(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t values[16];
    DecodeEACBlock(half, values);
    CopyEACBlock(values, destination, pitch, columns, rows, pixelSize, [](uint8_t v, uint8_t* d) { d[0] = v; });
}

// Fills the second byte of each pixel and leaves the first alone, complementing
// DecodeEACChannelToByte with the same pixelSize.
void DecodeEACGIntoTwoBytes(uint64_t half, uint8_t* destination, size_t pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t values[16];
    DecodeEACBlock(half, values);
    CopyEACBlock(values, destination, pitch, columns, rows, pixelSize, [](uint8_t g, uint8_t* d) { d[1] = g; });
}

// PVRTC --------------------------------------------------------------------

uint32_t GetPVRTCBlockIndex(uint32_t blockX, uint32_t blockY, uint32_t blocksX, uint32_t blocksY)
{
    // Blocks are stored in Morton order: the bits of y and x alternate, y lowest, as far as the
    // smaller side reaches, and the longer side's remaining bits go on top. In an 8 x 4 grid,
    // block (5, 2) has shared = 2, interleaves to 6 and adds 1 << 4, giving 22. With power-of-two
    // sides the indices fill the grid without gaps.
    const uint32_t smaller = blocksX < blocksY ? blocksX : blocksY;
    int shared = 0;
    while ((1u << shared) < smaller)
        ++shared;
    uint32_t index = 0;
    for (int k = 0; k < shared; ++k)
    {
        index |= ((blockY >> k) & 1u) << (2 * k);
        index |= ((blockX >> k) & 1u) << (2 * k + 1);
    }
    const uint32_t high = blocksX > blocksY ? (blockX >> shared) : (blockY >> shared);
    return index | (high << (2 * shared));
}

namespace
{
struct PVRTCColor
{
    int r, g, b, a; // 5-bit colour, 4-bit alpha
};

// Repeats the top bit at the bottom, so 8 becomes 17 and 15 becomes 31.
inline int Widen4To5(uint32_t c)
{
    return static_cast<int>((c << 1) | (c >> 3));
}

// Colour A (bits 1-15 of the colour word) and B (bits 16-31).
void UnpackPVRTCColors(uint32_t word, PVRTCColor& colorA, PVRTCColor& colorB)
{
    // Bit 0 of the word is the modulation mode, which leaves colour A one blue bit fewer than B.
    // The top bit of each colour marks it opaque; otherwise 3 bits go to alpha and are doubled, so
    // such a colour reaches at most 14 of 15.
    const uint32_t a = (word >> 1) & 0x7FFFu;
    if (a & 0x4000u)
        colorA = {static_cast<int>((a >> 9) & 31), static_cast<int>((a >> 4) & 31), Widen4To5(a & 15), 15};
    else
    {
        const uint32_t blue = a & 7;
        // Three blue bits widen to five by repetition: 7 gives 28 + 3 = 31 and 4 gives 16 + 2 =
        // 18.
        colorA = {Widen4To5((a >> 7) & 15), Widen4To5((a >> 3) & 15), static_cast<int>((blue << 2) + (blue >> 1)),
                  static_cast<int>(((a >> 11) & 7) * 2)};
    }
    const uint32_t b = word >> 16;
    if (b & 0x8000u)
        colorB = {static_cast<int>((b >> 10) & 31), static_cast<int>((b >> 5) & 31), static_cast<int>(b & 31), 15};
    else
        colorB = {Widen4To5((b >> 8) & 15), Widen4To5((b >> 4) & 15), Widen4To5(b & 15), static_cast<int>(((b >> 12) & 7) * 2)};
}

// The unpacked data of one 2 x 2 block window: the colours of the four
// blocks (top left, top right, bottom left, bottom right) and, over the
// window's 2 block widths x 8 rows, every pixel's modulation weight, whether
// it is punched through, and how a not-stored pixel is interpolated
// (0 stored, 1 from four neighbours, 2 horizontally, 3 vertically).
struct PVRTCWindow
{
    // No real window has coordinate -1, so the first pixel forces an unpack before the
    // uninitialised arrays below are read.
    int blockX = -1;
    int blockY = -1;
    PVRTCColor colorA[4];
    PVRTCColor colorB[4];
    // Sixteen columns fit two 8-pixel blocks at 2 bpp; at 4 bpp the first eight are used.
    uint8_t weight[8][16];
    uint8_t punch[8][16];
    uint8_t interpolate[8][16];
};

// Weights are eighths of the way from colour A to colour B.
const uint8_t kPVRTCWeights[4] = {0, 3, 5, 8};
// Indices 1 and 2 both mean halfway, but index 2 also sets the pixel's alpha to 0.
const uint8_t kPVRTCPunchThroughWeights[4] = {0, 4, 4, 8};

// Fills one block's quarter of the window, with its top-left pixel at (originX, originY). The mode
// flag means punch-through at 4 bpp, but at 2 bpp it means that half of the pixels are
// interpolated.
void UnpackPVRTCBlockModulation(uint32_t modulation, bool mode, bool twoBitsPerPixel, PVRTCWindow& window, int originX, int originY)
{
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    if (!twoBitsPerPixel)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const uint32_t index = (modulation >> (2 * (y * 4 + x))) & 3u;
                window.weight[originY + y][originX + x] = mode ? kPVRTCPunchThroughWeights[index] : kPVRTCWeights[index];
                window.punch[originY + y][originX + x] = mode && index == 2 ? 1 : 0;
                window.interpolate[originY + y][originX + x] = 0;
            }
        return;
    }
    if (!mode)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < blockWidth; ++x)
            {
                // One bit per pixel, so each pixel is entirely colour A or entirely colour B.
                window.weight[originY + y][originX + x] = ((modulation >> (y * 8 + x)) & 1u) ? 8 : 0;
                window.punch[originY + y][originX + x] = 0;
                window.interpolate[originY + y][originX + x] = 0;
            }
        return;
    }
    // Interpolated 2 bpp: the first stored value's low bit selects a single
    // direction, told by bit 20 (vertical when set); that bit and bit 0 are
    // then read from bits 21 and 1.
    uint8_t interpolation = 1;
    if (modulation & 1u)
    {
        // The direction must be read from bit 20 before the next line overwrites it. Bits 20-21
        // belong to the stored pixel (4, 2), which keeps just its high bit and so becomes 0 or 3,
        // a weight of 0 or 8.
        interpolation = (modulation & (1u << 20)) ? 3 : 2;
        modulation = (modulation & (1u << 21)) ? (modulation | (1u << 20)) : (modulation & ~(1u << 20));
    }
    // This applies in all three interpolated variants, since bit 0 is a flag in each of them;
    // pixel (0, 0) gets weight 0 or 8.
    modulation = (modulation & 2u) ? (modulation | 1u) : (modulation & ~1u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < blockWidth; ++x)
        {
            window.punch[originY + y][originX + x] = 0;
            // Stored pixels form a checkerboard of 16 two-bit values, which uses up the 32 bits.
            // The word is shifted just for stored pixels, so the loops must keep this row-by-row
            // order.
            if (((x + y) & 1) == 0)
            {
                window.weight[originY + y][originX + x] = kPVRTCWeights[modulation & 3u];
                window.interpolate[originY + y][originX + x] = 0;
                modulation >>= 2;
            }
            else
            {
                // A placeholder; DecodePVRTC works out the real weight from the neighbours, some
                // of which may lie in another block of the window.
                window.weight[originY + y][originX + x] = 0;
                window.interpolate[originY + y][originX + x] = interpolation;
            }
        }
}

void UnpackPVRTCWindow(const uint8_t* source, int blockX, int blockY, int blocksX, int blocksY, bool twoBitsPerPixel,
                       PVRTCWindow& window)
{
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    for (int i = 0; i < 4; ++i)
    {
        // Coordinates wrap around, so the last column and row blend with the first ones.
        const int bx = (blockX + (i & 1)) % blocksX;
        const int by = (blockY + (i >> 1)) % blocksY;
        const uint8_t* block =
            source + static_cast<size_t>(GetPVRTCBlockIndex(static_cast<uint32_t>(bx), static_cast<uint32_t>(by),
                                                            static_cast<uint32_t>(blocksX), static_cast<uint32_t>(blocksY))) *
                         8;
        // Both words are assembled with the lowest byte first, independent of the machine; the
        // modulation bits precede the colours.
        const uint32_t modulation = static_cast<uint32_t>(block[0]) | (static_cast<uint32_t>(block[1]) << 8) |
                                    (static_cast<uint32_t>(block[2]) << 16) | (static_cast<uint32_t>(block[3]) << 24);
        const uint32_t color = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
                               (static_cast<uint32_t>(block[6]) << 16) | (static_cast<uint32_t>(block[7]) << 24);
        UnpackPVRTCColors(color, window.colorA[i], window.colorB[i]);
        UnpackPVRTCBlockModulation(modulation, (color & 1u) != 0, twoBitsPerPixel, window, (i & 1) * blockWidth, (i >> 1) * 4);
    }
    window.blockX = blockX;
    window.blockY = blockY;
}

// Bilinear blend without the final division: the result is the channel times horizontalScale * 4.
// Four equal corners of 31 at 4 bpp give 31 * 16 = 496.
inline int InterpolateChannel(int tl, int tr, int bl, int br, int fx, int fy, int horizontalScale)
{
    return (tl * (horizontalScale - fx) + tr * fx) * (4 - fy) + (bl * (horizontalScale - fx) + br * fx) * fy;
}
} // namespace

// The source must hold the whole block grid, at least 2 x 2 blocks or 32 bytes even for a smaller
// image. The destination is RGBA with a row length of destinationWidth pixels, not bytes.
void DecodePVRTC(const uint8_t* source, int width, int height, bool twoBitsPerPixel, uint8_t* destination, int destinationWidth)
{
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    const int blocksX = width / blockWidth > 2 ? width / blockWidth : 2;
    const int blocksY = height / 4 > 2 ? height / 4 : 2;
    const int gridWidth = blocksX * blockWidth;
    const int gridHeight = blocksY * 4;
    // Block colours apply at block centres, so the window grid is shifted by half a block in both
    // directions.
    const int offsetX = blockWidth / 2;
    const int offsetY = 2;
    // Fixed point of the interpolated colours: quarters vertically, quarters
    // (4 bpp) or eighths (2 bpp) horizontally.
    const int scale = blockWidth * 4;
    PVRTCWindow window;
    for (int y = 0; y < height; ++y)
    {
        // The second modulo keeps the result non-negative where the shift goes below zero. With
        // height 8, y = 0 gives -2, then 6: window row 1 with fy = 2, blending the last block row
        // with the wrapped first one.
        const int v = ((y - offsetY) % gridHeight + gridHeight) % gridHeight;
        const int windowY = v / 4;
        const int fy = v % 4;
        uint8_t* row = destination + static_cast<size_t>(y) * static_cast<size_t>(destinationWidth) * 4;
        for (int x = 0; x < width; ++x)
        {
            const int u = ((x - offsetX) % gridWidth + gridWidth) % gridWidth;
            const int windowX = u / blockWidth;
            const int fx = u % blockWidth;
            // Neighbouring pixels in a row mostly share a window, so four blocks are unpacked on a
            // change of window instead of at each pixel.
            if (windowX != window.blockX || windowY != window.blockY)
                UnpackPVRTCWindow(source, windowX, windowY, blocksX, blocksY, twoBitsPerPixel, window);
            // The pixel's place in the window.
            const int lx = fx + offsetX;
            // ly runs from 2 to 5, and lx from 2 to 5 or, at 2 bpp, from 4 to 11. The neighbours
            // read below therefore stay inside the window arrays.
            const int ly = fy + offsetY;
            int weight = window.weight[ly][lx];
            // In an interpolated pixel the direct neighbours are stored ones, also across block
            // borders, because block sizes are even and the checkerboard continues. The added 2 or
            // 1 rounds the average: 0, 8, 3 and 5 give 18 / 4 = 4.
            switch (window.interpolate[ly][lx])
            {
                case 1:
                    weight = (window.weight[ly - 1][lx] + window.weight[ly + 1][lx] + window.weight[ly][lx - 1] + window.weight[ly][lx + 1] + 2) /
                             4;
                    break;
                case 2:
                    weight = (window.weight[ly][lx - 1] + window.weight[ly][lx + 1] + 1) / 2;
                    break;
                case 3:
                    weight = (window.weight[ly - 1][lx] + window.weight[ly + 1][lx] + 1) / 2;
                    break;
                default:
                    break;
            }
            const PVRTCColor* a = window.colorA;
            const PVRTCColor* b = window.colorB;
            const int ar = InterpolateChannel(a[0].r, a[1].r, a[2].r, a[3].r, fx, fy, blockWidth);
            const int ag = InterpolateChannel(a[0].g, a[1].g, a[2].g, a[3].g, fx, fy, blockWidth);
            const int ab = InterpolateChannel(a[0].b, a[1].b, a[2].b, a[3].b, fx, fy, blockWidth);
            const int aa = InterpolateChannel(a[0].a, a[1].a, a[2].a, a[3].a, fx, fy, blockWidth);
            const int br = InterpolateChannel(b[0].r, b[1].r, b[2].r, b[3].r, fx, fy, blockWidth);
            const int bg = InterpolateChannel(b[0].g, b[1].g, b[2].g, b[3].g, fx, fy, blockWidth);
            const int bb = InterpolateChannel(b[0].b, b[1].b, b[2].b, b[3].b, fx, fy, blockWidth);
            const int ba = InterpolateChannel(b[0].a, b[1].a, b[2].a, b[3].a, fx, fy, blockWidth);
            // 5-bit channel x 8 plus the 5-bit value over 4; alpha x 16 plus
            // alpha; both from the fixed point.
            const int colorA[4] = {ar * 8 / scale + ar / (4 * scale), ag * 8 / scale + ag / (4 * scale), ab * 8 / scale + ab / (4 * scale),
                                   aa * 16 / scale + aa / scale};
            // Multiplying before dividing keeps the fractions of the blend. A full channel at 4
            // bpp has 496 and scale 16, giving 248 + 7 = 255; full alpha has 240, giving 240 + 15
            // = 255.
            const int colorB[4] = {br * 8 / scale + br / (4 * scale), bg * 8 / scale + bg / (4 * scale), bb * 8 / scale + bb / (4 * scale),
                                   ba * 16 / scale + ba / scale};
            uint8_t* pixel = row + static_cast<size_t>(x) * 4;
            // Weight 0 yields colour A and 8 yields colour B; from 255 to 0 with weight 3 the
            // result is (2040 - 765) >> 3 = 159.
            for (int c = 0; c < 4; ++c)
                pixel[c] = Clamp255((colorA[c] * 8 + (colorB[c] - colorA[c]) * weight) >> 3);
            // This has to follow the loop, which writes alpha as well; the blended colour stays in
            // place under the zero alpha.
            if (window.punch[ly][lx])
                pixel[3] = 0;
        }
    }
}
