#pragma once

#include "Host/ManagedRuntime/Runtime.h"

// "VeltoEngine.AudioModule.dll": the managed face of audio.
namespace VeltoEngine
{
inline constexpr const char* kAudioModuleAssembly = "VeltoEngine.AudioModule.dll";
extern const managed::AssemblyRegistration kAudioModuleRegistration;
} // namespace VeltoEngine
