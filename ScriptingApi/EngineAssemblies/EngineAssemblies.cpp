/*
 * Assembles the ordered list of assembly registrations for the managed runtime: the engine's own
 * name, then its modules, then, in a separate copy, a program's scripts.
 */
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"

namespace VeltoEngine
{
namespace
{
void RegisterNoEngineAssemblyClasses(managed::Image&) {}
} // namespace

std::span<const managed::AssemblyRegistration> GetEngineAssemblies()
{
    // Made on first use: the modules' registrations are defined in other
    // units.
    static const std::vector<managed::AssemblyRegistration> assemblies = []
    {
        std::vector<managed::AssemblyRegistration> list{{kEngineAssembly, &RegisterNoEngineAssemblyClasses}};
        const std::span<const managed::AssemblyRegistration> modules = GetEngineModuleAssemblies();
        list.insert(list.end(), modules.begin(), modules.end());
        return list;
    }();
    // The span views the static vector, which is not changed once built, so it stays valid after
    // the return.
    return assemblies;
}

// Returns a new vector, leaving the shared engine list untouched.
std::vector<managed::AssemblyRegistration> EngineAssembliesWith(std::span<const managed::AssemblyRegistration> own)
{
    const std::span<const managed::AssemblyRegistration> engine = GetEngineAssemblies();
    std::vector<managed::AssemblyRegistration> assemblies(engine.begin(), engine.end());
    assemblies.insert(assemblies.end(), own.begin(), own.end());
    return assemblies;
}
} // namespace VeltoEngine
