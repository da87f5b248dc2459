#pragma once

#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Runtime.h"

namespace managed
{
class Image;
}

// The app's screens and cameras: managed classes in C++ (namespace Screens,
// managed namespace "Screens") in the app's assembly.
namespace Screens
{
inline constexpr const char* kScreensNamespace = "Screens";
inline constexpr const char* kAppAssembly = Posing::kAppAssembly;

// The classes, in the app assembly's fixed order.
void RegisterScreensClasses(managed::Image& image);
// The classes registered as the app's assembly (for tests and tools that
// load them without the rest of the app).
extern const managed::AssemblyRegistration kScreensAssembly;
} // namespace Screens
