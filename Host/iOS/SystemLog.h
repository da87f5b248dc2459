#pragma once

#include <cstdarg>

namespace ios
{

// The system-log stand-in: one line per call on standard error, prefixed with
// the process name and id ("velto-player[1234] "), a line break added when the
// text has none. Any thread.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogV(const char* format, va_list args);

} // namespace ios
