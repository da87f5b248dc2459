#pragma once

#include "App/Frames/FramesKit.h"
#include "Host/ManagedRuntime/Runtime.h"

namespace managed
{
class Image;
}

// Body-part manipulation's undo history and selection display: managed
// classes in C++ (namespace Manipulation, managed namespace "Manipulation")
// in the app's assembly.
namespace Manipulation
{
inline constexpr const char* kManipulationNamespace = "Manipulation";
inline constexpr const char* kAppAssembly = Frames::kAppAssembly;

// The classes of this library, in the app assembly's fixed order.
void RegisterUndoAndSelectionClasses(managed::Image& image);
} // namespace Manipulation
