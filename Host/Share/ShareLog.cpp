/*
 * Hands an error text to the installed reporter, or to stderr without one.
 */
#include "Host/Share/ShareLog.h"

#include <cstdio>

namespace sharekit
{
void ReportShareError(const char* text)
{
    if (ErrorReporter error = GetShareLogServices().error)
    {
        error(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text);
}
} // namespace sharekit
