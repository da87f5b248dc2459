#pragma once

#include "Runtime/Misc/ModuleRegistration.h"

// The script bridge's part of the component rules (ComponentRules.h): the
// status of a script's asset, a script's single-instance class and required
// classes, finding a script by class name, setting a new script host's
// script, and the script facts the removal checks read; and the class name
// of a script component's script that a file read's layout mismatch message
// names (ScriptClassNameServices); and whether a script component runs a
// script asset's class or one derived from it, for the look-up of a game
// object's component by script (ScriptComponentMatchServices); and the
// managed walk of the unused-asset collection (UnusedAssetManagedWalk.h).
// Installed by engine initialisation.
//
// Threads: main thread only.
void InstallScriptComponentAddRules();

// The module's start-up parts (its descriptor's STARTUP): it fills the add
// rules (InstallScriptComponentAddRules) when the engine initialises.
void RegisterScriptComponentModule(ModuleRegistration& registration);
