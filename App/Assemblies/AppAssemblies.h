#pragma once

#include <span>
#include <vector>

#include "Host/ManagedRuntime/Runtime.h"

// The app's managed assemblies, loaded after the engine's.
namespace VeltoApp
{
// "VeltoApp.dll": the movie kit's classes, the posing kit's, the frame
// editors', the screens', body-part manipulation's, then the recorder's.
std::span<const managed::AssemblyRegistration> GetAppAssemblies();

// The engine's assemblies followed by the app's: the list the player
// installs before the runtime starts (kept for the whole run).
std::span<const managed::AssemblyRegistration> GetPlayerAssemblies();
} // namespace VeltoApp
