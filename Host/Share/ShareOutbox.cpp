/*
 * Gives the share code its escaped manifest lines, numbered payload folders and bare file names;
 * the functions keep no state and do not call one another.
 */
#include "Host/Share/ShareOutbox.h"

#include <system_error>

namespace shareoutbox
{
std::string EscapeLine(const std::string& text)
{
    std::string escaped;
    for (char c : text)
    {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

bool MakeNumberedFolder(const std::string& outbox, const std::string& prefix, std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(outbox, error);
    for (int n = 1; n < 1000000; ++n)
    {
        folder = std::filesystem::path(outbox) / (prefix + "_" + std::to_string(n));
        // create_directory returns false without an error when the name is already a folder, so
        // the loop goes on: with share_1 and share_2 present it makes share_3. A real error ends
        // the search.
        if (std::filesystem::create_directory(folder, error))
            return true;
        if (error)
            return false;
    }
    return false;
}

std::string SafeFileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos)
        return {};
    return name;
}
} // namespace shareoutbox
