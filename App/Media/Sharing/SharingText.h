#pragma once

#include <string>

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"

namespace Sharing
{
// Lower case as the current culture has it (the ASCII and Latin-1 letters).
inline managed::Ref<managed::String> LowerCase(const managed::String* text)
{
    std::u16string units(managed::Strings::View(text));
    for (char16_t& unit : units)
        if ((unit >= u'A' && unit <= u'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7))
            unit = static_cast<char16_t>(unit + 0x20);
    return managed::Strings::FromUnits(units);
}
} // namespace Sharing
