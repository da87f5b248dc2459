#pragma once

#include <filesystem>
#include <string>

// What the share bridge, the share sheet and the document picker share of
// the outbox (internal to Host/Share).
namespace shareoutbox
{
// One line per value: line breaks and backslashes escaped.
std::string EscapeLine(const std::string& text);
// A new folder "<prefix>_<n>" in the outbox, n counting from 1 past the ones
// already there.
bool MakeNumberedFolder(const std::string& outbox, const std::string& prefix, std::filesystem::path& folder);
// The last component of a path when it can name a file of its own in a
// folder: empty for a path ending in "/", ".", "..", or a name holding a
// backslash.
std::string SafeFileName(const std::string& path);
} // namespace shareoutbox
