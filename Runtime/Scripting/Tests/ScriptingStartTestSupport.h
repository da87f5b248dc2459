#pragma once

#include <cstring>
#include <initializer_list>

#include "Host/ManagedRuntime/Image.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

// A class as a test program's class lookup answers it: "VeltoEngine.dll"
// stands for the engine's modules merged, searched in the order of
// `modules` (those the program loads); any other assembly by its own name.
// Null when absent.
inline ScriptingClass FindClassInTestAssemblies(const char* assemblyFileName, const char* nameSpace, const char* name,
                                                std::initializer_list<const char*> modules)
{
    const auto inImage = [&](const char* assembly) -> ScriptingClass
    {
        const managed::Image* image = managed::FindImage(assembly);
        return image != nullptr ? image->FindClass(nameSpace, name) : nullptr;
    };
    if (std::strcmp(assemblyFileName, "VeltoEngine.dll") != 0)
        return inImage(assemblyFileName);
    for (const char* module : modules)
        if (ScriptingClass klass = inImage(module))
            return klass;
    return nullptr;
}

// The scripting steps of the player's start-up, for a test program whose
// assemblies are loaded and whose engine classes are registered: engine
// objects get managed handles, engine classes are looked up in the
// program's assemblies with `lookup`, the core and common class records are
// filled and a script manager (in its slot for the program's life) builds
// its type tables. Run once a program: it registers no class.
inline ScriptingManager& StartScriptingForTests(ScriptingClassFromAssemblyLookup lookup)
{
    InstallScriptingObjectHandles();
    // For the program's life.
    static Seam<ScriptingClassLookupServices>::ScopedOverride s_LookupSeam;
    s_LookupSeam->classFromAssembly = lookup;
    FillCoreScriptingClasses();
    ScriptingManager* manager = CreateObjectFromCode<ScriptingManager>(kMemManager);
    FillCommonScriptingClasses(manager->GetCommonClasses());
    manager->BuildScriptingTypeTables();
    return *manager;
}
