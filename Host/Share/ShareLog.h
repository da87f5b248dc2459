#pragma once

#include "Runtime/Utilities/Seam.h"

namespace sharekit
{
// The kit's error reports (a folder it cannot make, a file it cannot read or
// write, no outbox), each a whole sentence. They go to the reporter the
// player installs (the engine's log); without one they go to the standard
// error stream, so none is lost.
using ErrorReporter = void (*)(const char* text);
struct ShareLogServices
{
    ErrorReporter error = nullptr;
};
// Read on the bridge's commit threads and the picker's answer thread too.
VELTO_SEAM_SHARED(ShareLogServices, GetShareLogServices, "")

// Reports the text through the installed reporter.
void ReportShareError(const char* text);
} // namespace sharekit
