#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

// The core class cache: the managed classes and methods of the engine's own
// assemblies that native code calls by name. An entry is null while its class
// or method is absent (before the assemblies load, or when an assembly lacks
// it), and every caller tests for that.
struct CoreScriptingClasses
{
    // VeltoEngine.Object of "VeltoEngine.CoreModule.dll".
    ScriptingClass object = nullptr;
    // StackTraceUtility.ExtractStringFromExceptionInternal (static; the
    // exception, an out message, an out stack trace).
    ScriptingMethod extractStringFromExceptionInternal = nullptr;
    // AttributeHelperEngine's queries (static; one reflection type argument;
    // results: int, a type object, an array of type objects).
    ScriptingMethod getDefaultExecutionOrderFor = nullptr;
    ScriptingMethod getParentTypeDisallowingMultipleInclusion = nullptr;
    ScriptingMethod getRequiredComponents = nullptr;
};

CoreScriptingClasses& GetCoreScriptingClasses();
