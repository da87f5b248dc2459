#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

// Finding managed classes and methods by name, with and without an error
// report. Reports are error records with an empty file name and no stack
// trace. No lock: lookups may run on any attached thread.

// A class of an assembly; the name may be a path of nested classes joined by
// '/' (outer class first). Null, silently, when any part is missing.
ScriptingClass FindScriptingClass(const char* assemblyFileName, const char* nameSpace, const char* name);
// As FindScriptingClass; a miss logs "Unable to find type [%s]%s.%s".
ScriptingClass FindScriptingClassOrLog(const char* assemblyFileName, const char* nameSpace, const char* name);
// Any parameter count; a miss of class or method logs
// "Unable to find method %s in [%s]%s.%s".
ScriptingMethod FindScriptingMethod(const char* assemblyFileName, const char* nameSpace, const char* className, const char* methodName);
// A class of the core class library; a miss logs "Unable to find corlib type %s.%s".
ScriptingClass FindCorlibClass(const char* nameSpace, const char* name);
// A miss logs "Unable to find method %s in corlib %s.%s".
ScriptingMethod FindCorlibMethod(const char* nameSpace, const char* className, const char* methodName);

enum ScriptingMethodSearchFlags : int
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodThisClassOnly = 8,
};

// The first method of that name (and parameter count, unless -1) in
// declaration order, the class before its bases; no report.
ScriptingMethod FindScriptingMethodByArgCount(ScriptingClass klass, const char* name, int parameterCount);
ScriptingMethod FindScriptingMethodWithFlags(ScriptingClass klass, const char* name, int parameterCount, int flags);
// The silent method lookup under the name its other callers know.
inline ScriptingMethod TryFindScriptingMethod(ScriptingClass klass, const char* name, int parameterCount = -1)
{
    return FindScriptingMethodByArgCount(klass, name, parameterCount);
}

// The class of an engine module's assembly ("VeltoEngine.<module>Module.dll"),
// trying the engine's namespaces in a fixed order.
ScriptingClass FindScriptingClassInModules(const char* name, const char* moduleName);
// The namespaces FindScriptingClassInModules tries, in order.
constexpr int kScriptingModuleNamespaceCount = 14;
extern const char* const kScriptingModuleNamespaces[kScriptingModuleNamespaceCount];
