/*
 * Cuts text into views of the caller's buffer and copies no characters, so the pieces stay usable
 * only while that buffer lives unchanged.
 */
#include "App/Frames/ProjectTextPieces.h"

namespace Frames
{
std::vector<std::string_view> SplitProjectText(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        // Splitting "a*b*" at '*' gives "a", "b" and an empty piece; empty text gives one empty
        // piece, so the result is never empty.
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

std::string_view TrimProjectBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}
} // namespace Frames
