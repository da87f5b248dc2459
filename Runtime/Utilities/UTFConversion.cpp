/*
 * Converts between UTF-8 and UTF-16 one code point at a time. UTF-8 input runs through a single
 * decoding loop that passes each code point to a sink; one sink counts units and another writes
 * them, so the count and the output agree. In the other direction DecodeUTF16 joins surrogate
 * pairs and EncodeUTF8 produces the bytes. No state is kept between calls.
 */
#include "Runtime/Utilities/UTFConversion.h"

namespace
{
constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Decodes one code point at text[0..length); answers the number of bytes
// taken. An ill-formed sequence gives U+FFFD and takes its longest valid
// prefix (at least one byte), so decoding resumes at the offending byte.
size_t DecodeUTF8(const unsigned char* text, size_t length, uint32_t& codePoint)
{
    // Needs at least one byte; the loop in DecodeUTF8Text calls it only while some remain.
    unsigned char lead = text[0];
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    size_t count;
    // Allowed range of the second byte. Some lead bytes narrow it below, which rejects bad
    // sequences without checking the finished code point.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which take one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        count = 2;
        codePoint = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        count = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        count = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // above U+10FFFF
    }
    else
    {
        // Reached by a stray continuation byte and by leads that no well-formed sequence has:
        // 0xC0, 0xC1 and 0xF5 to 0xFF.
        codePoint = kReplacementCharacter;
        return 1;
    }
    for (size_t i = 1; i < count; ++i)
    {
        // The offending byte is not consumed. For E2 82 41 the loop stops at i = 2, gives one
        // U+FFFD, and 41 is decoded next as 'A'.
        if (i >= length || text[i] < low || text[i] > high)
        {
            codePoint = kReplacementCharacter;
            return i;
        }
        codePoint = (codePoint << 6) | (text[i] & 0x3F);
        // Only the second byte has a narrowed range; later ones accept 0x80 to 0xBF.
        low = 0x80;
        high = 0xBF;
    }
    return count;
}

template <class Sink> void DecodeUTF8Text(std::string_view utf8, Sink&& sink)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t length = utf8.size();
    size_t i = 0;
    while (i < length)
    {
        uint32_t codePoint;
        i += DecodeUTF8(text + i, length - i, codePoint);
        sink(codePoint);
    }
}
} // namespace

size_t CountUTF16Units(std::string_view utf8)
{
    size_t count = 0;
    DecodeUTF8Text(utf8, [&count](uint32_t codePoint) { count += codePoint >= 0x10000 ? 2 : 1; });
    return count;
}

// The caller provides room for CountUTF16Units(utf8) units; no terminator is written.
size_t ConvertUTF8toUTF16(std::string_view utf8, uint16_t* out)
{
    size_t count = 0;
    DecodeUTF8Text(utf8,
                   [&](uint32_t codePoint)
                   {
                       if (codePoint >= 0x10000)
                       {
                           // Splits the 20 bits left after the subtraction into two halves.
                           // U+1F600 leaves 0xF600, whose upper part 0x3D gives 0xD83D and lower
                           // part 0x200 gives 0xDE00.
                           codePoint -= 0x10000;
                           out[count++] = static_cast<uint16_t>(0xD800 + (codePoint >> 10));
                           out[count++] = static_cast<uint16_t>(0xDC00 + (codePoint & 0x3FF));
                       }
                       else
                       {
                           out[count++] = static_cast<uint16_t>(codePoint);
                       }
                   });
    return count;
}

uint32_t DecodeUTF16(const uint16_t* units, size_t count, size_t& i)
{
    uint32_t codePoint = units[i++];
    // The low surrogate is consumed only when it completes a pair. After an unpaired high one, i
    // moves by a single unit, so the following unit is decoded on its own.
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[i++] - 0xDC00);
    else if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        codePoint = kReplacementCharacter;
    return codePoint;
}

size_t EncodeUTF8(uint32_t codePoint, char* out)
{
    if (codePoint < 0x80)
    {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000)
    {
        // Four, six and six bits: U+20AC becomes E2 82 AC.
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    // Three bits, then three groups of six: U+1F600 becomes F0 9F 98 80.
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

