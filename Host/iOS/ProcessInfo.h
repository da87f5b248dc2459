#pragma once

#include <string>

namespace ios
{

class ProcessInfo
{
public:
    // The system version text the device reports ("12.4").
    static std::string OperatingSystemVersionString();
    // Online processors (sysconf); at least 1.
    static int ProcessorCount();
    // Whether a debugger (or any tracer) is attached: "TracerPid" of
    // /proc/self/status is not 0. Answers false when the file cannot be read.
    static bool IsBeingTraced();
    static std::string ProcessName();
};

} // namespace ios
