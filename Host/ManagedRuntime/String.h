#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/CoreString.h"

namespace managed
{

// System.String: immutable UTF-16 text. Layout: the header, the length in
// UTF-16 units (32-bit) at 16, the units from 20 on, followed by one 0 unit.
class String final : public Object
{
public:
    using Base = Object;
    static const Class* StaticClass();
    static void Describe(ClassBuilder<String>& d);
    const Class* GetClass() const override { return StaticClass(); }

    // From UTF-8 (ill-formed sequences become U+FFFD). A null text gives null.
    static Ref<String> Create(const char* utf8);
    static Ref<String> Create(const char* utf8, size_t byteCount);
    static Ref<String> Create(std::string_view utf8) { return Create(utf8.data(), utf8.size()); }
    static Ref<String> CreateFromUTF16(const char16_t* units, int32_t length);
    // A string of `length` zero units, for the class library's builders to
    // fill before anyone else sees it. Raises System.OverflowException for a
    // negative or too large length.
    static Ref<String> Allocate(int32_t length);

    int32_t GetLength() const { return m_Length; }
    const char16_t* GetChars() const
    {
        return reinterpret_cast<const char16_t*>(reinterpret_cast<const unsigned char*>(this) + kCharsOffset);
    }
    char16_t* GetMutableChars() { return reinterpret_cast<char16_t*>(reinterpret_cast<unsigned char*>(this) + kCharsOffset); }

    // UTF-8: a surrogate pair becomes one four-byte sequence, an unpaired
    // surrogate its own three-byte sequence.
    core::string ToUTF8(MemLabelId label = kMemString) const;
    // As above; a null string gives an empty text.
    static core::string ToUTF8(const String* string, MemLabelId label = kMemString);

    bool EqualsUTF8(std::string_view utf8) const;
    static bool Equals(const String* a, const String* b);

    Ref<String> ToString() override;
    bool Equals(Object* other) override;
    int32_t GetHashCode() override;

    static constexpr uint32_t kLengthOffset = 16;
    static constexpr uint32_t kCharsOffset = 20;

private:
    explicit String(int32_t length) : m_Length(length), m_FirstChar(0) {}
    static void CheckLayout();

    int32_t m_Length;
    char16_t m_FirstChar;
};

// UTF-16 to UTF-8 by the rule of String::ToUTF8, into `out` (room for 3 bytes
// per unit always suffices). Returns the bytes written.
size_t ConvertStringUnitsToUTF8(const char16_t* units, size_t count, char* out);

} // namespace managed
