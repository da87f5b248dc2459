#pragma once

#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Runtime.h"

namespace managed
{
class Image;
}

// The frame editors' records and helpers: managed classes in C++ (namespace
// Frames, managed namespace "Frames") in the app's assembly.
namespace Frames
{
inline constexpr const char* kFramesNamespace = "Frames";
inline constexpr const char* kAppAssembly = Posing::kAppAssembly;

// The classes, in the app assembly's fixed order.
void RegisterFramesClasses(managed::Image& image);
// The classes registered as the app's assembly (for tests and tools that
// load them without the rest of the app).
extern const managed::AssemblyRegistration kFramesAssembly;
} // namespace Frames
