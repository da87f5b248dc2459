#pragma once

#include <string>

#include "Runtime/Utilities/Seam.h"

namespace ios
{
// The stand-in's warnings and errors meant for the app's log (a preferences
// file that could not be read or set aside, a preference nested too deep, a
// save that failed), each a whole sentence. They go to the reporter the player
// installs (the engine's log: a warning as a script warning, an error as an
// error); without one they go to the system log, so none is lost.
enum class HostLogKind
{
    kWarning,
    kError
};
using HostLogReporter = void (*)(HostLogKind kind, const char* text);
struct HostLogServices
{
    HostLogReporter report = nullptr;
};
// Read on any thread that saves the preferences.
VELTO_SEAM_SHARED(HostLogServices, GetHostLogServices, "")

// Reports the text through the installed reporter.
void ReportHostWarning(const std::string& text);
void ReportHostError(const std::string& text);

// printf's text as a string (the reports' sentences).
std::string FormatHostText(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace ios
