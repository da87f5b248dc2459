#pragma once

#include <cstdint>
#include <string_view>

#include "Runtime/Utilities/dynamic_array.h"

namespace managed
{
// Composite formatting as String.Format reads its pattern: "{index[,alignment][:format]}"
// items, "{{" and "}}" for literal braces. Spaces may follow the index and the
// alignment; a negative alignment pads on the right. In the format part '}'
// ends the item and '{' is refused. Index and alignment stay below 1,000,000.
enum class CompositeFormatResult
{
    kOk,
    kBadFormat,       // the pattern is malformed, or an argument refused its format
    kIndexOutOfRange, // an item names an argument past the list
};

// Appends the text of argument `index` under `format` (empty when none was
// given); answers false when the argument does not accept the format.
typedef bool (*FormatArgumentFunction)(void* userData, int32_t index, std::u16string_view format, dynamic_array<char16_t>& out);

// Appends the formatted text to `out`; on failure `out` holds the text made
// before the failing item.
CompositeFormatResult AppendComposite(std::u16string_view pattern, int32_t argumentCount, FormatArgumentFunction formatArgument,
                                      void* userData, dynamic_array<char16_t>& out);
} // namespace managed
