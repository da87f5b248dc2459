#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

struct SerializationExecutor;
struct SerializationCommandCache;

// The JSON module ("JSONSerialize" in the engine's module list): managed
// objects get the JSON write executor (kind 8) and read executor (kind 9)
// beside the built-in ones, and every command cache made after the module
// has initialised holds their lists.
//
// Threads: the module initialises and cleans up on the main thread; the
// executors are made there when the script manager initialises.

// Once (a module flag): hooks CreateJsonExecutors to the callbacks the script
// manager runs after it has registered the built-in executors, and
// BuildJsonCommandLists to the command-cache builders. A second call does
// nothing.
void JsonModuleInitialize();
// Only after JsonModuleInitialize: removes both hooks and clears the flag.
// Executors already registered stay until the registry's clean-up.
void JsonModuleCleanup();
bool IsJsonModuleInitialized();

class ModuleRegistration;
// The module's start-up parts (its descriptor's STARTUP): the JSON module's
// initialise and clean-up above as the work of its engine-module record,
// "JSONSerialize".
void RegisterJsonSerializationModule(ModuleRegistration& registration);

// The read executor, then the write executor, each made afresh and registered
// under its kind (replacing an earlier one).
void CreateJsonExecutors();
void CreateJsonReadExecutor();
void CreateJsonWriteExecutor();
void SetupJsonReadExecutor(SerializationExecutor& executor);
void SetupJsonWriteExecutor(SerializationExecutor& executor);

// A new cache's lists of keys 9 and then 8.
void BuildJsonCommandLists(ScriptingClass klass, SerializationCommandCache& cache, bool* depthWarningGiven);
