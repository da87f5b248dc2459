#pragma once

#include <cstddef>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace managed
{
struct AssemblyRegistration;
}

// Starting and stopping the managed runtime, and the method lookups the
// script method cache, SendMessage and the animation module share.
//
// Threads: main thread.

// The process's managed assemblies in load order (engine modules, then the
// app); the runtime start loads them. Null until the program installs its
// list.
void SetScriptingAssemblyRegistrationList(const managed::AssemblyRegistration* assemblies, size_t count);

// What the start handed to the runtime. Our runtime reads no folders,
// arguments or configuration, so they are kept, not used.
struct ScriptingRuntimeStartOptions
{
    core::string configurationFolder;
    core::string dataFolder;
    dynamic_array<core::string> arguments{kMemScriptManager};
    core::string debuggerOptions;
    core::string rootDomainName;
    core::string frameworkVersion;
    core::string applicationConfigurationFile;
};
const ScriptingRuntimeStartOptions& GetScriptingRuntimeStartOptions();

// Registers every internal call (once per process), starts the runtime and
// loads the assembly list, then makes the scripting profiler state. False
// when the runtime cannot start: it was shut down in this process already.
bool StartScriptingRuntime(const char* configurationFolder, const char* dataFolder, int argumentCount, const char* const* arguments);
// Removes the stack-trace provider from the log, stops the runtime, frees
// the profiler state.
void ShutdownScriptingRuntime();

// Exact, case-sensitive names throughout.
// Any parameter count; null for a null class.
ScriptingMethod FindMethodByName(ScriptingClass klass, const char* name);
ScriptingMethod FindStaticMethodInAssembly(const char* assemblyFileName, const char* nameSpace, const char* className, const char* methodName);
// The class, then each ancestor; only the class with kScriptingMethodThisClassOnly.
ScriptingMethod FindMethodInHierarchy(ScriptingClass klass, const char* name, int searchFlags);
// The class and its ancestors below `stopClass`, each on its own.
ScriptingMethod FindMethodUpTo(const char* name, ScriptingClass klass, ScriptingClass stopClass);
// Up from the class while it is generic and not the stop class.
ScriptingClass FindNonGenericBaseClass(ScriptingClass klass, ScriptingClass stopClass);
