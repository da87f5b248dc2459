#pragma once

#include "Host/ManagedRuntime/Runtime.h"

namespace managed
{
class Image;
}

namespace MovieKit
{
// The movie kit's classes, in the app assembly's fixed order.
void RegisterMovieKitClasses(managed::Image& image);
// The kit registered as the app's assembly (for tools and tests that load
// the kit without the rest of the app).
extern const managed::AssemblyRegistration kMovieKitAssembly;
} // namespace MovieKit
