#pragma once

#include "Host/ManagedRuntime/Runtime.h"

// "VeltoEngine.SharedInternalsModule.dll": the binding attributes and the
// small helpers every engine module shares.
namespace VeltoEngine
{
inline constexpr const char* kSharedInternalsModuleAssembly = "VeltoEngine.SharedInternalsModule.dll";
extern const managed::AssemblyRegistration kSharedInternalsModuleRegistration;
} // namespace VeltoEngine
