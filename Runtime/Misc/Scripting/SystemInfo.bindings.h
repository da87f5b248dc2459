#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"

// The internal calls of VeltoEngine.SystemInfo. Format support is asked of
// ScriptingGraphicsCapsQueries, the format and usage checked first.

// The platform's processor count and physical memory (MB), installed by the
// platform layer at start-up. Without it the processor count is the host's
// count of online processors and the memory 0 (unknown).
struct SystemInfoPlatformFacts
{
    int (*processorCount)() = nullptr;
    int32_t (*physicalMemoryMB)() = nullptr;
};
VELTO_SEAM(SystemInfoPlatformFacts, GetSystemInfoPlatformFacts, "")

// 0: no family is reported on this platform.
int32_t SystemInfo_GetOperatingSystemFamily();
// Asked once and kept.
int32_t SystemInfo_GetProcessorCount();
int32_t SystemInfo_GetPhysicalMemoryMB();
bool SystemInfo_HasRenderTextureNative(int32_t format);
bool SystemInfo_SupportsTextureFormatNative(int32_t format);
// Graphics format 0, a format above 146 and a usage outside 0 to 31 answer
// false without asking the capabilities.
bool SystemInfo_IsFormatSupported(int32_t format, int32_t usage);

