#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/UTFConversion.h"

// The UTF-8 form of the units (UTFConversion.h), in place of out's text.
void ConvertUTF16toUTF8(const uint16_t* units, size_t count, core::string& out);

// A UTF-16 text {units, length, owns, label}. Owned storage is allocated and
// freed under the string's label and ends with a 0 unit after the text;
// non-owned units belong to someone else and are never freed.
class UTF16String
{
public:
    explicit UTF16String(MemLabelId label = kMemString);
    // From UTF-8 text; `length` bytes of it (a length may cut the text).
    UTF16String(const char* utf8, size_t length, MemLabelId label = kMemString);
    explicit UTF16String(const core::string& utf8, MemLabelId label = kMemString);
    // The copy owns its units, under the source's label.
    UTF16String(const UTF16String& other);
    ~UTF16String();

    // Copies the units into storage under this string's own label.
    UTF16String& operator=(const UTF16String& other);
    void Assign(const UTF16String& other) { *this = other; }
    void Assign(const uint16_t* units, int32_t length);
    void Assign(std::string_view utf8);
    // Refers to units owned elsewhere (a managed string's characters).
    void AssignExternal(const uint16_t* units, int32_t length);
    // Frees owned storage and becomes empty.
    void Clear();

    const uint16_t* text() const { return m_Text; }
    int32_t length() const { return m_Length; }
    bool owns() const { return m_Owns != 0; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    core::string ToUTF8(MemLabelId label = kMemString) const;

private:
    uint16_t* AllocateUnits(size_t count);

    uint16_t* m_Text;
    int32_t m_Length;
    uint8_t m_Owns;
    MemLabelId m_Label;
};
