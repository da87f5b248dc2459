#pragma once

#include "App/Manipulation/UndoAndSelectionKit.h"
#include "Host/ManagedRuntime/Runtime.h"

namespace managed
{
class Image;
}

// Body-part manipulation's part drag controllers, figure rig and followers:
// managed classes in C++ (namespace Manipulation, managed namespace
// "Manipulation") in the app's assembly, after the undo history and the
// selection display.
namespace Manipulation
{
// The classes, in the app assembly's fixed order.
void RegisterPartControllerClasses(managed::Image& image);
// The app's classes up to these registered as the app's assembly (the
// posing kit, the frame editors, the screens, the undo history and the
// selection display, then these), for tests and tools that load them
// without the rest of the app.
extern const managed::AssemblyRegistration kPartControllersAssembly;
} // namespace Manipulation
