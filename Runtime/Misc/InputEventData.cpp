#include "Runtime/Misc/InputEventData.h"

#include <cstring>

namespace
{
char* DuplicateCommandName(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}
} // namespace

InputEventData::InputEventData(const InputEventData& other)
{
    CopyFieldsFrom(other);
    m_CommandName = DuplicateCommandName(other.m_CommandName);
}

InputEventData& InputEventData::operator=(const InputEventData& other)
{
    if (this == &other)
        return *this;
    CopyFieldsFrom(other);
    SetCommandName(other.m_CommandName);
    return *this;
}

InputEventData::~InputEventData()
{
    delete[] m_CommandName;
}

void InputEventData::Init(int32_t display)
{
    CopyFieldsFrom(InputEventData());
    displayIndex = display;
    SetCommandName(nullptr);
}

void InputEventData::SetCommandName(const char* name)
{
    // Copied first: `name` may be this record's own text.
    char* copy = DuplicateCommandName(name);
    delete[] m_CommandName;
    m_CommandName = copy;
}

void InputEventData::CopyFieldsFrom(const InputEventData& other)
{
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
}
