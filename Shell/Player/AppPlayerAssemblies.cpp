#include "App/Assemblies/AppAssemblies.h"
#include "Shell/Player/PlayerAssemblies.h"

// The engine's assemblies, then the app's.
std::span<const managed::AssemblyRegistration> GetPlayerProgramAssemblies()
{
    return VeltoApp::GetPlayerAssemblies();
}
