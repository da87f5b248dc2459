#pragma once

#include <string_view>
#include <vector>

// The pieces both editors' project texts are cut into: a line splits at its
// separators into every piece, the empty ones included (a "*" at the end of
// a line leaves an empty last piece), and a value is read without the blanks
// around it.
namespace Frames
{
std::vector<std::string_view> SplitProjectText(std::string_view text, char separator);
std::string_view TrimProjectBlanks(std::string_view text);
} // namespace Frames
