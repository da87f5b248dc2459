#include <cstdio>
#include <span>

#include "Runtime/Mono/MonoManager.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"
#include "Tools/BundleMaker/BundleMakerCommandLine.h"

int main(int argc, char** argv)
{
    // The assemblies the made script manager names and the player loads: the
    // engine's, as velto-player starts with them.
    const std::span<const managed::AssemblyRegistration> assemblies = VeltoEngine::GetEngineAssemblies();
    SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
    return RunBundleMaker(argc, argv, stdout, stderr);
}
