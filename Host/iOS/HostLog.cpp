/*
 * Passes finished warning and error sentences to the installed reporter, or to the system log when
 * none is set, and builds such sentences from printf formats.
 */
#include "Host/iOS/HostLog.h"

#include <cstdarg>
#include <cstdio>

#include "Host/iOS/SystemLog.h"

namespace ios
{
namespace
{
void Report(HostLogKind kind, const std::string& text)
{
    if (HostLogReporter report = GetHostLogServices().report)
    {
        report(kind, text.c_str());
        return;
    }
    Log("%s", text.c_str());
}
} // namespace

void ReportHostWarning(const std::string& text)
{
    Report(HostLogKind::kWarning, text);
}

void ReportHostError(const std::string& text)
{
    Report(HostLogKind::kError, text);
}

std::string FormatHostText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // vsnprintf uses up the list it is given, so measuring and writing each need their own.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0)
    {
        text.resize(static_cast<size_t>(length));
        // The extra byte is the string's own terminator, which vsnprintf overwrites with another
        // NUL.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}
} // namespace ios
