#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Modules/CrashReporting/CrashReport.h"
#include "Runtime/Logging/LogHooks.h"

// Fixtures of the crash-report tests: a temporary folder, the console's
// messages, owned reports.
namespace crashtest
{
struct ReportDeleter
{
    void operator()(CrashReport* report) const { DeleteCrashReport(report); }
};
using ReportPtr = std::unique_ptr<CrashReport, ReportDeleter>;

// Collects the console's messages while it lives (standard output gets none).
class ConsoleCapture
{
public:
    ConsoleCapture() { SetConsoleHook(&Hook, this); }
    ~ConsoleCapture() { SetConsoleHook(nullptr, nullptr); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::vector<std::string>& Messages() const { return m_Messages; }
    bool Holds(const std::string& message) const
    {
        for (const std::string& line : m_Messages)
            if (line == message)
                return true;
        return false;
    }

private:
    static bool Hook(void* self, const char* format, va_list args)
    {
        char text[4096];
        vsnprintf(text, sizeof(text), format, args);
        static_cast<ConsoleCapture*>(self)->m_Messages.emplace_back(text);
        return true;
    }
    std::vector<std::string> m_Messages;
};

// A fresh folder under the system's temporary folder, removed at the end.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "crashreporting-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};
} // namespace crashtest
