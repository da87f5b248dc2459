/*
 * Answers the device's memory and system version as plain integers. Physical memory and version
 * are worked out on the first call and kept in function statics; the video memory figure is
 * derived again from the former on each call.
 */
#include "PlatformDependent/rUderaVazuda/PlatformFacts.h"

#include <sys/sysinfo.h>

#include <cstdlib>
#include <string>

#include "Host/iOS/ProcessInfo.h"

int32_t GetPhysicalMemoryMB()
{
    static const int32_t s_MemoryMB = []() -> int32_t {
        struct sysinfo info = {};
        if (sysinfo(&info) != 0)
            return 0;
        // totalram counts units of mem_unit bytes, so it is widened before the product can pass 32
        // bits.
        const unsigned long long bytes = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
        const unsigned long long megabytes = bytes / (1024ull * 1024ull);
        return megabytes > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<int32_t>(megabytes);
    }();
    return s_MemoryMB;
}

int32_t GetVideoMemoryMB()
{
    // 5800 MB rounds up to 8192 and gives 2048; 4096 is already a power of two and gives 1024;
    // unknown memory (0) gives 0.
    uint64_t power = 1;
    const uint64_t memory = static_cast<uint64_t>(GetPhysicalMemoryMB());
    while (power < memory)
        power <<= 1;
    return static_cast<int32_t>(power / 4);
}

int32_t ParseOSVersionValue(const char* versionText)
{
    if (versionText == nullptr)
        return 0;
    long parts[3] = {};
    const char* cursor = versionText;
    for (int i = 0; i < 3; ++i)
    {
        if (*cursor < '0' || *cursor > '9')
            break;
        char* end = nullptr;
        parts[i] = std::strtol(cursor, &end, 10);
        // Two decimal places each for minor and patch; the major is bounded so
        // that the sum stays in 32 bits.
        const long limit = i == 0 ? 200000 : 99;
        // "13.120" gives 139900, and the largest possible sum is 2000009999.
        if (parts[i] > limit)
            parts[i] = limit;
        cursor = end;
        if (*cursor != '.')
            break;
        ++cursor;
    }
    return static_cast<int32_t>(parts[0] * 10000 + parts[1] * 100 + parts[2]);
}

int32_t GetOSVersionValue()
{
    static const int32_t s_Value = ParseOSVersionValue(ios::ProcessInfo::OperatingSystemVersionString().c_str());
    return s_Value;
}
