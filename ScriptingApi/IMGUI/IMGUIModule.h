#pragma once

#include "Host/ManagedRuntime/Runtime.h"

// "VeltoEngine.IMGUIModule.dll": the managed face of the immediate-mode GUI.
namespace VeltoEngine
{
inline constexpr const char* kIMGUIModuleAssembly = "VeltoEngine.IMGUIModule.dll";
extern const managed::AssemblyRegistration kIMGUIModuleRegistration;
} // namespace VeltoEngine
