#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

// The scripting steps of the player's start-up, for a test program whose
// assemblies are loaded and whose engine classes are registered: engine
// objects get managed handles, engine classes are looked up in the
// program's assemblies with `lookup`, the core and common class records are
// filled and a script manager (in its slot for the program's life) builds
// its type tables. Run once a program: it registers no class.
inline ScriptingManager& StartScriptingForTests(ScriptingClassFromAssemblyLookup lookup)
{
    InstallScriptingObjectHandles();
    SetScriptingClassFromAssemblyLookup(lookup);
    FillCoreScriptingClasses();
    ScriptingManager* manager = CreateObjectFromCode<ScriptingManager>(kMemManager);
    FillCommonScriptingClasses(manager->GetCommonClasses());
    manager->BuildScriptingTypeTables();
    return *manager;
}
