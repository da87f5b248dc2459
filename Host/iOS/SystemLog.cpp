/*
 * Builds a whole log line in memory, prefix first, and hands it to stderr in one piece. Log only
 * wraps its arguments for LogV, which formats twice: once to measure, once to write.
 */
#include "Host/iOS/SystemLog.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace ios
{

void Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

void LogV(const char* format, va_list args)
{
    // Measuring uses up a va_list, and args is needed again below.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line = std::string(program_invocation_short_name) + "[" + std::to_string(getpid()) + "] ";
    if (length > 0)
    {
        const size_t prefix = line.size();
        // One byte more for the terminating null, cut off again afterwards: "abc" needs 4 and
        // keeps 3.
        line.resize(prefix + static_cast<size_t>(length) + 1);
        std::vsnprintf(&line[prefix], static_cast<size_t>(length) + 1, format, args);
        line.resize(prefix + static_cast<size_t>(length));
    }
    if (line.empty() || line.back() != '\n')
        line.push_back('\n');
    // One write per line keeps lines from different threads whole.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace ios
