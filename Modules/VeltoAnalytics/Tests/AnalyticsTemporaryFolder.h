#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace analyticstest
{
// A fresh folder "<prefix>-XXXXXX" under the system's temporary folder,
// removed with everything in it at the end; an empty path when it cannot be made.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const char* prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};
} // namespace analyticstest
