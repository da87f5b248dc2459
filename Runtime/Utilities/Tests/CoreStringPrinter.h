#pragma once

#include <ostream>

#include "Runtime/Utilities/CoreString.h"

// Lets test failures show engine strings as text.
namespace core
{
inline void PrintTo(const basic_string& s, std::ostream* os)
{
    *os << '"' << std::string_view(s) << '"';
}
} // namespace core
