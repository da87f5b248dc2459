#include <cstdio>
#include <span>

#include "App/Assemblies/AppAssemblies.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/BundleMaker/BundleMakerCommandLine.h"

int main(int argc, char** argv)
{
    // The assemblies the made script manager names and the player loads: the
    // engine's and the app's, as velto-player starts with them.
    const std::span<const managed::AssemblyRegistration> assemblies = VeltoApp::GetPlayerAssemblies();
    SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
    return RunBundleMaker(argc, argv, stdout, stderr);
}
