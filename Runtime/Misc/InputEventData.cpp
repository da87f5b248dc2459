/*
 * Gives event records deep copies of their command-name text, so each record can delete its own
 * buffer.
 */
#include "Runtime/Misc/InputEventData.h"

#include <cstring>

char* InputEventData::DuplicateCommandName(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // Counts the terminator too: "Copy" needs 5 bytes.
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

InputEventData& InputEventData::operator=(const InputEventData& other)
{
    // Self-assignment would only reallocate the same text, so it returns early.
    if (this == &other)
        return *this;
    CopyFieldsFrom(other);
    SetCommandName(other.m_CommandName);
    return *this;
}

void InputEventData::SetCommandName(const char* name)
{
    // Copied first: `name` may be this record's own text.
    char* copy = DuplicateCommandName(name);
    delete[] m_CommandName;
    m_CommandName = copy;
}
