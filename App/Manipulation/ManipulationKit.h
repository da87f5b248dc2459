#pragma once

#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Runtime.h"

namespace managed
{
class Image;
}

// Body-part manipulation: the part drag controllers, the figure rig and the
// followers, managed classes in C++ (namespace Manipulation, managed
// namespace "Manipulation") in the app's assembly.
namespace Manipulation
{
inline constexpr const char* kManipulationNamespace = "Manipulation";
inline constexpr const char* kAppAssembly = Posing::kAppAssembly;

// The classes, in the app assembly's fixed order (after the posing kit's).
void RegisterManipulationClasses(managed::Image& image);
// The posing kit and these classes registered as the app's assembly (for
// tests and tools that load them without the rest of the app).
extern const managed::AssemblyRegistration kManipulationAssembly;
} // namespace Manipulation
