#pragma once

#include <cstdint>

// Whether the running device can use a format, as scripts ask it, by the
// managed format numbers: each argument becomes a graphics format (the plain
// entry of its format table) and the graphics caps answer for a usage.
//
// Threads: any, once the device has filled the caps.

// The render texture format's graphics format has the render usage (3).
bool HasRenderTextureFormatSupport(int32_t renderTextureFormat);
// The texture format's graphics format samples (usage 0); an uncompressed
// format that is not a float format also counts when a compatible format
// samples.
bool HasTextureFormatSampleSupport(int32_t textureFormat);
// False for format 0; otherwise the usage bit, and for the render usages
// (3, 4, 7 to 12) also the render bit and a render texture format, for the
// sample usages (0, 1) also the sample bit and a texture format.
bool HasGraphicsFormatUsageSupport(int32_t graphicsFormat, int32_t usage);

// Installs the three as the scripting API's caps queries
// (ScriptingGraphicsCapsQueries), and takes them out again: the module's
// registration runs them as the engine's graphics stage starts and is
// cleaned up (ShadersModule.h).
void InstallGraphicsFormatSupportQueries();
void RemoveGraphicsFormatSupportQueries();
