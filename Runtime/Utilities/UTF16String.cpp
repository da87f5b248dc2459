#include "Runtime/Utilities/UTF16String.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

static constexpr uint32_t kReplacementCharacter = 0xFFFD;
static const uint16_t kEmptyUnits[1] = {0};

// Decodes one code point at text[0..length); answers the number of bytes
// taken. An ill-formed sequence gives U+FFFD and takes its longest valid
// prefix (at least one byte), so decoding resumes at the offending byte.
static size_t DecodeUTF8(const unsigned char* text, size_t length, uint32_t& codePoint)
{
    unsigned char lead = text[0];
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    size_t count;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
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
        codePoint = kReplacementCharacter;
        return 1;
    }
    for (size_t i = 1; i < count; ++i)
    {
        if (i >= length || text[i] < low || text[i] > high)
        {
            codePoint = kReplacementCharacter;
            return i;
        }
        codePoint = (codePoint << 6) | (text[i] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return count;
}

template <class Sink> static void DecodeUTF8Text(std::string_view utf8, Sink&& sink)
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

size_t CountUTF16Units(std::string_view utf8)
{
    size_t count = 0;
    DecodeUTF8Text(utf8, [&count](uint32_t codePoint) { count += codePoint >= 0x10000 ? 2 : 1; });
    return count;
}

size_t ConvertUTF8toUTF16(std::string_view utf8, uint16_t* out)
{
    size_t count = 0;
    DecodeUTF8Text(utf8,
                   [&](uint32_t codePoint)
                   {
                       if (codePoint >= 0x10000)
                       {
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

static size_t EncodeUTF8(uint32_t codePoint, char* out)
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
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

void ConvertUTF16toUTF8(const uint16_t* units, size_t count, core::string& out)
{
    out.clear();
    out.EnsureCapacity(count);
    size_t i = 0;
    while (i < count)
    {
        uint32_t codePoint = units[i++];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[i++] - 0xDC00);
        else if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            codePoint = kReplacementCharacter;
        char bytes[4];
        out.append(bytes, EncodeUTF8(codePoint, bytes));
    }
}

UTF16String::UTF16String(MemLabelId label) : m_Text(const_cast<uint16_t*>(kEmptyUnits)), m_Length(0), m_Owns(0), m_Label(label) {}

UTF16String::UTF16String(const char* utf8, size_t length, MemLabelId label) : UTF16String(label)
{
    Assign(std::string_view(utf8, utf8 ? length : 0));
}

UTF16String::UTF16String(const core::string& utf8, MemLabelId label) : UTF16String(label)
{
    Assign(std::string_view(utf8));
}

UTF16String::UTF16String(const UTF16String& other) : UTF16String(other.m_Label)
{
    Assign(other.m_Text, other.m_Length);
}

UTF16String::~UTF16String()
{
    Clear();
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
        Assign(other.m_Text, other.m_Length);
    return *this;
}

uint16_t* UTF16String::AllocateUnits(size_t count)
{
    return static_cast<uint16_t*>(
        AllocateMemory((count + 1) * sizeof(uint16_t), kDefaultMemoryAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
}

void UTF16String::Assign(const uint16_t* units, int32_t length)
{
    if (!units || length <= 0)
    {
        Clear();
        return;
    }
    uint16_t* copy = AllocateUnits(static_cast<size_t>(length));
    memcpy(copy, units, static_cast<size_t>(length) * sizeof(uint16_t));
    copy[length] = 0;
    Clear();
    m_Text = copy;
    m_Length = length;
    m_Owns = 1;
}

void UTF16String::Assign(std::string_view utf8)
{
    size_t count = CountUTF16Units(utf8);
    if (count > static_cast<size_t>(INT32_MAX))
    {
        ErrorString("UTF16String: text longer than 2147483647 UTF-16 units");
        Clear();
        return;
    }
    if (count == 0)
    {
        Clear();
        return;
    }
    uint16_t* units = AllocateUnits(count);
    ConvertUTF8toUTF16(utf8, units);
    units[count] = 0;
    Clear();
    m_Text = units;
    m_Length = static_cast<int32_t>(count);
    m_Owns = 1;
}

void UTF16String::AssignExternal(const uint16_t* units, int32_t length)
{
    Clear();
    if (!units || length <= 0)
        return;
    m_Text = const_cast<uint16_t*>(units);
    m_Length = length;
}

void UTF16String::Clear()
{
    if (m_Owns)
        FreeMemory(m_Text, m_Label, __FILE__, __LINE__);
    m_Text = const_cast<uint16_t*>(kEmptyUnits);
    m_Length = 0;
    m_Owns = 0;
}

core::string UTF16String::ToUTF8(MemLabelId label) const
{
    core::string result(label);
    ConvertUTF16toUTF8(m_Text, static_cast<size_t>(m_Length), result);
    return result;
}
