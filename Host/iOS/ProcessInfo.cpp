/*
 * Answers questions about the process and its system from the host configuration, sysconf, procfs
 * and the C library, asking the source at each call and caching nothing here.
 */
#include "Host/iOS/ProcessInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/HostFiles.h"

namespace ios
{

std::string ProcessInfo::OperatingSystemVersionString()
{
    return CurrentHostConfiguration().systemVersion;
}

int ProcessInfo::ProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf reports failure as -1, which becomes 1 here.
    return count > 0 ? static_cast<int>(count) : 1;
}

bool ProcessInfo::IsBeingTraced()
{
    std::string status;
    if (!ReadWholeFile("/proc/self/status", &status))
        return false;
    const size_t field = status.find("TracerPid:");
    if (field == std::string::npos)
        return false;
    // strtol skips the tab after the colon and stops at the end of the line, so "TracerPid:\t0"
    // gives 0 and the answer false.
    return std::strtol(status.c_str() + field + std::strlen("TracerPid:"), nullptr, 10) != 0;
}

std::string ProcessInfo::ProcessName()
{
    return program_invocation_short_name;
}

} // namespace ios
