#pragma once

#include <span>
#include <vector>

#include "Host/ManagedRuntime/Runtime.h"

// The engine's managed assemblies, as a program hands them to the managed
// runtime before it starts.
namespace VeltoEngine
{
// The name the engine asks for its own classes by. The assembly holds none:
// the script manager's lookups in it fall back to the engine's modules.
inline constexpr const char* kEngineAssembly = "VeltoEngine.dll";

// In load order: "VeltoEngine.dll", then the modules, each after the modules
// its classes derive from.
std::span<const managed::AssemblyRegistration> GetEngineAssemblies();

// The modules' assemblies alone, in graph order: every module whose
// descriptor names an ASSEMBLY (written by the configure,
// velto_compose_assemblies in cmake/Velto.cmake).
std::span<const managed::AssemblyRegistration> GetEngineModuleAssemblies();

// The engine's assemblies followed by a program's own (its scripts), the
// list a program installs (SetScriptingAssemblyRegistrationList) and keeps
// for as long as the runtime may start.
std::vector<managed::AssemblyRegistration> EngineAssembliesWith(std::span<const managed::AssemblyRegistration> own);
} // namespace VeltoEngine
