#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/Seam.h"

// The internal calls of VeltoEngine.SystemInfo and VeltoEngine.Handheld.
// Format support is asked of ScriptingGraphicsCapsQueries, the format and usage
// checked first; Handheld's movie step goes over FullScreenMovieServices.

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

// The background colour becomes bytes (clamped, rounded); then nothing
// happens for an empty path or while a movie plays; otherwise the keyboard
// loses its focus and the shell's player gets the path, the colour back in
// floats (byte / 255) and both modes. Always true.
bool Handheld_PlayFullScreenMovie_Bindings_Injected(ScriptingStringPtr path, const ColorRGBAf* background, int32_t controlMode,
                                                    int32_t scalingMode);
