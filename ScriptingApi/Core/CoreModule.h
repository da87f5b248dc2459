#pragma once

#include "Host/ManagedRuntime/Runtime.h"

// "VeltoEngine.CoreModule.dll": the engine core's managed classes.
namespace VeltoEngine
{
inline constexpr const char* kCoreModuleAssembly = "VeltoEngine.CoreModule.dll";
extern const managed::AssemblyRegistration kCoreModuleRegistration;
} // namespace VeltoEngine
