#pragma once

#include "Host/ManagedRuntime/Runtime.h"

// "VeltoEngine.TextRenderingModule.dll": the managed face of text rendering
// and of the records UI meshes travel in.
namespace VeltoEngine
{
inline constexpr const char* kTextRenderingModuleAssembly = "VeltoEngine.TextRenderingModule.dll";
extern const managed::AssemblyRegistration kTextRenderingModuleRegistration;
} // namespace VeltoEngine
