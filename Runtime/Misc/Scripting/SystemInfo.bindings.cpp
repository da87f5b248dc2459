#include "Runtime/Misc/Scripting/SystemInfo.bindings.h"

#include <atomic>

#include "Host/iOS/ProcessInfo.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Misc/SystemInfo.h"

namespace
{
// The processor count asked last, and the entry it was asked of: installing
// other facts asks again.
std::atomic<int32_t> s_CachedProcessorCount{0};
std::atomic<int (*)()> s_CachedProcessorCountSource{nullptr};

// The highest graphics format number and the usage bits the capabilities
// keep per format.
constexpr int32_t kLastGraphicsFormat = 146;
constexpr int32_t kFormatUsageCount = 32;

int AskProcessorCount()
{
    int (*const processorCount)() = GetSystemInfoPlatformFacts().processorCount;
    const int count = processorCount != nullptr ? processorCount() : ios::ProcessInfo::ProcessorCount();
    return count > 0 ? count : 1;
}
} // namespace

int32_t SystemInfo_GetOperatingSystemFamily()
{
    return GetOperatingSystemFamily();
}

int32_t SystemInfo_GetProcessorCount()
{
    int (*const source)() = GetSystemInfoPlatformFacts().processorCount;
    int32_t count = s_CachedProcessorCount.load(std::memory_order_relaxed);
    if (count == 0 || s_CachedProcessorCountSource.load(std::memory_order_relaxed) != source)
    {
        count = AskProcessorCount();
        s_CachedProcessorCountSource.store(source, std::memory_order_relaxed);
        s_CachedProcessorCount.store(count, std::memory_order_relaxed);
    }
    return count;
}

int32_t SystemInfo_GetPhysicalMemoryMB()
{
    int32_t (*const physicalMemoryMB)() = GetSystemInfoPlatformFacts().physicalMemoryMB;
    return physicalMemoryMB != nullptr ? physicalMemoryMB() : 0;
}

bool SystemInfo_HasRenderTextureNative(int32_t format)
{
    const ScriptingGraphicsCapsQueries& caps = GetScriptingGraphicsCapsQueries();
    return caps.hasRenderTexture != nullptr && caps.hasRenderTexture(format);
}

bool SystemInfo_SupportsTextureFormatNative(int32_t format)
{
    const ScriptingGraphicsCapsQueries& caps = GetScriptingGraphicsCapsQueries();
    return caps.supportsTextureFormat != nullptr && caps.supportsTextureFormat(format);
}

bool SystemInfo_IsFormatSupported(int32_t format, int32_t usage)
{
    // The capabilities index their format table by the format and shift by
    // the usage: anything outside them is no supported format.
    if (format <= 0 || format > kLastGraphicsFormat || usage < 0 || usage >= kFormatUsageCount)
        return false;
    const ScriptingGraphicsCapsQueries& caps = GetScriptingGraphicsCapsQueries();
    return caps.isFormatSupported != nullptr && caps.isFormatSupported(format, usage);
}
