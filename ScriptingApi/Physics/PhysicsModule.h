#pragma once

#include "Host/ManagedRuntime/Runtime.h"

// "VeltoEngine.PhysicsModule.dll": the managed face of 3D physics.
namespace VeltoEngine
{
inline constexpr const char* kPhysicsModuleAssembly = "VeltoEngine.PhysicsModule.dll";
extern const managed::AssemblyRegistration kPhysicsModuleRegistration;
} // namespace VeltoEngine
