/*
 * Turns GUID text into a 16-byte value and back, and compares, hashes and describes that value to
 * the runtime. Parse trims white space, lets CollectDigits reduce an accepted form to 32 checked
 * hex digits, then reads them with ReadHex into the fields. ToString writes the fields back in the
 * same order. Parsing, printing and describing walk the last eight bytes through kTail, so its
 * order decides which digits belong to which byte.
 */
#include "Host/ManagedRuntime/ClassLibrary/Guid.h"

#include <string_view>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{
namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The 32 digits of the text, in order, when it is one of the accepted forms.
bool CollectDigits(std::string_view text, char (&digits)[32])
{
    // Only the hyphenated form may be wrapped: 36 characters plus a matching pair make 38. Braces
    // around 32 bare digits give 34, a length refused below.
    if (text.size() == 38 && ((text.front() == '{' && text.back() == '}') || (text.front() == '(' && text.back() == ')')))
        text = text.substr(1, 36);
    size_t count = 0;
    if (text.size() == 36)
    {
        for (size_t i = 0; i < text.size(); ++i)
        {
            // Hyphens must stand at these four places and nowhere else, which leaves exactly 32
            // digits, so the writes stay inside the array.
            const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
            if (hyphenPlace != (text[i] == '-'))
                return false;
            if (!hyphenPlace)
                digits[count++] = text[i];
        }
    }
    else if (text.size() == 32)
        for (char c : text)
            digits[count++] = c;
    else
        return false;
    // Both forms meet here, so a misplaced hyphen among 32 characters or a byte of a non-ASCII
    // character is refused too.
    for (char c : digits)
        if (HexValue(c) < 0)
            return false;
    return true;
}

// Expects digits that passed CollectDigits, since HexValue's -1 would be ORed in as all one bits.
// "7f" gives 7, then 7 * 16 + 15 = 127.
uint64_t ReadHex(const char* digits, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 4) | static_cast<uint64_t>(HexValue(digits[i]));
    return value;
}
} // namespace

void Guid::Describe(ClassBuilder<Guid>& d)
{
    d.Name("System", "Guid", kCorlibFileName).Serializable();
    d.Field("_a", &Guid::a, kFieldPrivate);
    d.Field("_b", &Guid::b, kFieldPrivate);
    d.Field("_c", &Guid::c, kFieldPrivate);
    static const char* const kTailNames[8] = {"_d", "_e", "_f", "_g", "_h", "_i", "_j", "_k"};
    for (int index = 0; index < 8; ++index)
        d.Field(kTailNames[index], kTail[index], kFieldPrivate);
    d.Method<&Guid::Parse>("Parse", kMethodPublic | kMethodStatic).Params({"input"});
    d.Method<&Guid::ToString>("ToString", kMethodPublic | kMethodVirtual);
    d.Method<bool(Object*) const, &Guid::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"o"});
    d.Method<bool(Guid) const, &Guid::Equals>("Equals").Params({"g"});
    d.Method<&Guid::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<&Guid::op_Equality>("op_Equality", kMethodPublic | kMethodStatic | kMethodSpecialName).Params({"a", "b"});
    d.Method<&Guid::op_Inequality>("op_Inequality", kMethodPublic | kMethodStatic | kMethodSpecialName).Params({"a", "b"});
}
MANAGED_CLASS_DEFINE(Guid)

bool Guid::IsEmpty() const
{
    return Equals(Guid());
}

Guid Guid::Parse(String* input)
{
    if (input == nullptr)
        RaiseArgumentNullException("input");
    const core::string utf8 = String::ToUTF8(input);
    std::string_view text(utf8.c_str(), utf8.size());
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    char digits[32];
    if (!CollectDigits(text, digits))
        RaiseFormatException("Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).");
    Guid guid;
    guid.a = static_cast<int32_t>(static_cast<uint32_t>(ReadHex(digits, 8)));
    guid.b = static_cast<int16_t>(static_cast<uint16_t>(ReadHex(digits + 8, 4)));
    guid.c = static_cast<int16_t>(static_cast<uint16_t>(ReadHex(digits + 12, 4)));
    // The first 16 digits filled a, b and c; index 0 takes digits 16 and 17, index 7 digits 30 and
    // 31.
    for (int index = 0; index < 8; ++index)
        guid.*kTail[index] = static_cast<uint8_t>(ReadHex(digits + 16 + 2 * index, 2));
    return guid;
}

Ref<String> Guid::ToString() const
{
    static const char kDigits[] = "0123456789abcdef";
    char text[37];
    size_t at = 0;
    auto put = [&](uint64_t value, int count)
    {
        // Highest digit first, leading zeros kept: a count of 4 shifts by 12, 8, 4 and 0, so 0x2f
        // prints as "002f".
        for (int shift = (count - 1) * 4; shift >= 0; shift -= 4)
            text[at++] = kDigits[(value >> shift) & 0xF];
    };
    put(static_cast<uint32_t>(a), 8);
    text[at++] = '-';
    put(static_cast<uint16_t>(b), 4);
    text[at++] = '-';
    put(static_cast<uint16_t>(c), 4);
    text[at++] = '-';
    for (int index = 0; index < 8; ++index)
    {
        // The fourth group holds only the first two tail bytes; the other six form the last group.
        if (index == 2)
            text[at++] = '-';
        put(this->*kTail[index], 2);
    }
    text[at] = '\0';
    return String::Create(text);
}

bool Guid::Equals(Guid other) const
{
    for (auto byte : kTail)
        if (this->*byte != other.*byte)
            return false;
    return a == other.a && b == other.b && c == other.c;
}

bool Guid::Equals(Object* other) const
{
    // Unboxing waits for the class check, so null or an object of another class compares unequal.
    return other != nullptr && other->GetClass() == StaticClass() && Equals(Unbox<Guid>(other));
}

int32_t Guid::GetHashCode() const
{
    // Only the last four bytes enter the hash; values differing just in d to g collide and are
    // told apart by Equals. Below, c goes through uint16_t because a negative c would sign-extend
    // over b's half: -1 must contribute 0x0000FFFF.
    const int32_t tail = static_cast<int32_t>((static_cast<uint32_t>(h) << 24) | (static_cast<uint32_t>(i) << 16) | (static_cast<uint32_t>(j) << 8) | k);
    return a ^ ((static_cast<int32_t>(static_cast<uint16_t>(b)) << 16) | static_cast<uint16_t>(c)) ^ tail;
}
} // namespace managed
