#pragma once

#include "Host/ManagedRuntime/Runtime.h"

// "VeltoEngine.UIModule.dll": the managed face of the engine's canvas, on
// which the UI toolkit is built.
namespace VeltoEngine
{
inline constexpr const char* kUIModuleAssembly = "VeltoEngine.UIModule.dll";
extern const managed::AssemblyRegistration kUIModuleRegistration;
} // namespace VeltoEngine
