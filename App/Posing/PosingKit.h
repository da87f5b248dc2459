#pragma once

#include "Host/ManagedRuntime/Runtime.h"

namespace managed
{
class Image;
}

// The posing kit: managed classes in C++ (namespace Posing, managed namespace
// "Posing") in the app's assembly.
namespace Posing
{
inline constexpr const char* kPosingNamespace = "Posing";
inline constexpr const char* kAppAssembly = "VeltoApp.dll";

// The kit's classes, in the app assembly's fixed order.
void RegisterPosingKitClasses(managed::Image& image);
// The kit registered as the app's assembly (for tests and tools that load
// the kit without the rest of the app).
extern const managed::AssemblyRegistration kPosingKitAssembly;
} // namespace Posing
