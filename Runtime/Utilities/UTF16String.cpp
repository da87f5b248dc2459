/*
 * Implements a UTF-16 string that either owns a terminated copy of its units or refers to units
 * held elsewhere. UTF-8 input is measured first, then converted into storage of exactly that size,
 * while UTF-16 input is copied directly. Both copying paths finish the new block before Clear
 * releases the old one. Clear returns the object to a shared empty text, which is also the state a
 * new string starts from.
 */
#include "Runtime/Utilities/UTF16String.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

// Shared by empty strings, so that text() has a terminated unit to point at without an allocation.
// It must not be written to or freed, hence m_Owns is 0 wherever it is set.
static const uint16_t kEmptyUnits[1] = {0};

void ConvertUTF16toUTF8(const uint16_t* units, size_t count, core::string& out)
{
    out.clear();
    // Each unit yields at least one byte, so count is a lower bound; text outside ASCII can still
    // make the string grow.
    out.EnsureCapacity(count);
    AppendUTF16asUTF8(units, count, out);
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
    // One unit more than asked for leaves room for the terminating 0 that the callers write.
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
    // Copying before Clear lets units point into this string's own storage, as in Assign(text() +
    // 2, 3).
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
    // m_Length is a signed 32-bit value, so a larger count could not be stored.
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
    // Only the pointer is kept: the units must outlive this use, and no terminator is added.
    // m_Owns stays 0 from Clear.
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
