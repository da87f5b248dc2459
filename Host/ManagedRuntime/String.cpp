/*
 * Builds managed strings from UTF-8 or UTF-16 text and gives them back as UTF-8, compares them and
 * hashes them. The Create overloads and CreateFromUTF16 end in Allocate, which checks the length
 * and fixes the object's size for good, so the unit count must be known before it is called. They
 * then fill the units through GetMutableChars before handing the string out. ToUTF8 and EqualsUTF8
 * share ConvertStringUnitsToUTF8 for the way back.
 */
#include "Host/ManagedRuntime/String.h"

#include <cstring>
#include <new>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Runtime/Utilities/UTF16String.h"

namespace managed
{

void String::Describe(ClassBuilder<String>& d)
{
    d.Name("System", "String", kCorlibFileName).Kind(kElementString).Flags(kTypeSealed | kTypeSerializable);
    d.Field("m_Length", &String::m_Length, kFieldPrivate | kFieldNotSerialized);
    d.Field("m_FirstChar", &String::m_FirstChar, kFieldPrivate | kFieldNotSerialized);
    d.Property<&String::GetLength>("Length");
    // CheckLayout is a member because the fields whose offsets it asserts are private.
    CheckLayout();
}
MANAGED_CLASS_DEFINE(String)

void String::CheckLayout()
{
    MANAGED_ASSERT_OFFSET(String, m_Length, kLengthOffset)
    MANAGED_ASSERT_OFFSET(String, m_FirstChar, kCharsOffset)
}

static constexpr int32_t kMaxStringLength = 0x3FFFFFDF;

Ref<String> String::Allocate(int32_t length)
{
    if (length < 0 || length > kMaxStringLength)
        RaiseOverflowException();
    // The extra unit is the closing 0. A length of 3 gives 20 + 4 * 2 = 28 bytes.
    size_t size = kCharsOffset + (static_cast<size_t>(length) + 1) * sizeof(char16_t);
    // An empty string needs just 20 + 2 = 22 bytes, fewer than sizeof(String) with its tail
    // padding, and the constructor below needs the whole object.
    if (size < sizeof(String))
        size = sizeof(String);
    void* memory = ObjectHeap::Allocate(size);
    // The constructor writes only the length and the first unit. The other zero units, the closing
    // one included, must already be in the memory from the heap.
    String* string = ::new (memory) String(length);
    return Ref<String>::Adopt(string);
}

Ref<String> String::Create(const char* utf8)
{
    if (!utf8)
        return nullptr;
    return Create(utf8, std::strlen(utf8));
}

namespace
{
// How many bytes from the start are ASCII, eight at a time.
size_t CountLeadingAscii(const char* text, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        uint64_t word;
        // Copied rather than read through a cast pointer, since the text may start at an odd
        // address.
        std::memcpy(&word, text + i, sizeof(word));
        // A set top bit in one of the eight bytes means a non-ASCII byte. The break leaves i at
        // the start of that word.
        if (word & 0x8080808080808080ull)
            break;
    }
    // Finds the exact byte within the word that stopped the loop, or goes through the last seven
    // or fewer. With the first non-ASCII byte at index 9, the first word passes and this loop
    // moves i from 8 to 9.
    while (i < count && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

// A text of at most this many bytes is converted once, into a buffer on the
// stack, and copied; a longer one is counted first and converted in place.
constexpr size_t kStackConversionBytes = 256;
} // namespace

Ref<String> String::Create(const char* utf8, size_t byteCount)
{
    if (!utf8)
        return nullptr;
    // A text gives at most one unit per byte, so the ASCII length is the length.
    const size_t ascii = CountLeadingAscii(utf8, byteCount);
    if (ascii == byteCount)
    {
        // Checked before the cast to int32_t, which would turn 4294967301 bytes into a length of
        // 5.
        if (byteCount > static_cast<size_t>(kMaxStringLength))
            RaiseOverflowException();
        Ref<String> string = Allocate(static_cast<int32_t>(byteCount));
        char16_t* out = string->GetMutableChars();
        for (size_t i = 0; i < byteCount; ++i)
            out[i] = static_cast<unsigned char>(utf8[i]);
        return string;
    }
    const std::string_view text(utf8, byteCount);
    if (byteCount <= kStackConversionBytes)
    {
        // One unit per byte at most, so 256 units hold the longest text that comes here, and the
        // count needs no check against the maximum.
        uint16_t units[kStackConversionBytes];
        const size_t count = ConvertUTF8toUTF16(text, units);
        Ref<String> string = Allocate(static_cast<int32_t>(count));
        std::memcpy(string->GetMutableChars(), units, count * sizeof(char16_t));
        return string;
    }
    const size_t count = CountUTF16Units(text);
    if (count > static_cast<size_t>(kMaxStringLength))
        RaiseOverflowException();
    Ref<String> string = Allocate(static_cast<int32_t>(count));
    // Writes straight into the object, so the conversion must give exactly the units counted
    // above.
    ConvertUTF8toUTF16(text, reinterpret_cast<uint16_t*>(string->GetMutableChars()));
    return string;
}

Ref<String> String::CreateFromUTF16(const char16_t* units, int32_t length)
{
    // Null units with length 0 give an empty string, not null.
    if (!units && length != 0)
        return nullptr;
    Ref<String> string = Allocate(length);
    if (length > 0)
        std::memcpy(string->GetMutableChars(), units, static_cast<size_t>(length) * sizeof(char16_t));
    return string;
}

size_t ConvertStringUnitsToUTF8(const char16_t* units, size_t count, char* out)
{
    char* start = out;
    size_t i = 0;
    while (i < count)
    {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98
        // 80. The i < count test keeps a high surrogate at the very end from reading past the
        // units.
        uint32_t codePoint = units[i++];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[i++] - 0xDC00);
        // An unpaired surrogate is written as its own three-byte sequence.
        if (codePoint < 0x80)
        {
            *out++ = static_cast<char>(codePoint);
        }
        else if (codePoint < 0x800)
        {
            *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        else if (codePoint < 0x10000)
        {
            *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        else
        {
            *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        }
    }
    return static_cast<size_t>(out - start);
}

core::string String::ToUTF8(MemLabelId label) const
{
    core::string result(label);
    // Sized for the worst case, three bytes per unit; a surrogate pair needs four bytes for its
    // two units. The second resize cuts the text to what was written.
    result.resize(static_cast<size_t>(m_Length) * 3);
    size_t written = ConvertStringUnitsToUTF8(GetChars(), static_cast<size_t>(m_Length), result.data());
    result.resize(written);
    return result;
}

core::string String::ToUTF8(const String* string, MemLabelId label)
{
    if (!string)
        return core::string(label);
    return string->ToUTF8(label);
}

bool String::EqualsUTF8(std::string_view utf8) const
{
    core::string text = ToUTF8();
    // Compared with its size, so a zero unit inside the text does not end the comparison early.
    return std::string_view(text.c_str(), text.size()) == utf8;
}

bool String::Equals(const String* a, const String* b)
{
    if (a == b)
        return true;
    // Equal lengths are required before the memcmp, which reads a's length from both.
    if (!a || !b || a->m_Length != b->m_Length)
        return false;
    return std::memcmp(a->GetChars(), b->GetChars(), static_cast<size_t>(a->m_Length) * sizeof(char16_t)) == 0;
}

Ref<String> String::ToString()
{
    return Ref<String>(this);
}

bool String::Equals(Object* other)
{
    if (!IsInstanceOf<String>(other))
        return false;
    return Equals(this, static_cast<String*>(other));
}

int32_t String::GetHashCode()
{
    // Depends on the units and their order alone, so strings that are Equal hash alike. The
    // arithmetic is unsigned because it is meant to wrap.
    uint32_t hash = 2166136261u;
    const char16_t* chars = GetChars();
    for (int32_t i = 0; i < m_Length; ++i)
    {
        hash ^= chars[i];
        hash *= 16777619u;
    }
    return static_cast<int32_t>(hash);
}

} // namespace managed
