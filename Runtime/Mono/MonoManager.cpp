#include "Runtime/Mono/MonoManager.h"

#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/NativeCallRegistration.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
const managed::AssemblyRegistration* s_ScriptingAssemblies = nullptr;
size_t s_ScriptingAssemblyCount = 0;
bool s_NativeCallsRegistered = false;
bool s_ScriptingRuntimeShutDown = false;

ScriptingRuntimeStartOptions& StartOptions()
{
    static ScriptingRuntimeStartOptions options;
    return options;
}
} // namespace

void SetScriptingAssemblyRegistrationList(const managed::AssemblyRegistration* assemblies, size_t count)
{
    s_ScriptingAssemblies = assemblies;
    s_ScriptingAssemblyCount = assemblies != nullptr ? count : 0;
}

const ScriptingRuntimeStartOptions& GetScriptingRuntimeStartOptions()
{
    return StartOptions();
}

bool StartScriptingRuntime(const char* configurationFolder, const char* dataFolder, int argumentCount, const char* const* arguments)
{
    if (!s_NativeCallsRegistered)
    {
        s_NativeCallsRegistered = true;
        RegisterAllNativeCalls();
    }
    // Our runtime keeps nothing of a previous start: a second start in the
    // same process would run without the engine's statics.
    if (s_ScriptingRuntimeShutDown)
    {
        ErrorString("The managed runtime was shut down and cannot start again in this process.");
        return false;
    }
    ScriptingRuntimeStartOptions& options = StartOptions();
    options.arguments.clear();
    for (int i = 0; i < argumentCount && arguments != nullptr; ++i)
        options.arguments.push_back(core::string(arguments[i] ? arguments[i] : ""));
    options.configurationFolder = configurationFolder ? configurationFolder : "";
    options.dataFolder = dataFolder ? dataFolder : "";
    options.debuggerOptions = kScriptingDebuggerAgentOptions;
    options.rootDomainName = "KOVRUN Root Domain";
    options.frameworkVersion = "v4.0.30319";
    managed::InitializeRuntime();
    for (size_t i = 0; i < s_ScriptingAssemblyCount; ++i)
        managed::LoadAssembly(s_ScriptingAssemblies[i]);
    options.applicationConfigurationFile = "unused_application_configuration";
    CreateScriptingProfilerState();
    return true;
}

void ShutdownScriptingRuntime()
{
    SetScriptingStackTraceProvider(nullptr);
    if (managed::IsRuntimeInitialized())
    {
        managed::ShutdownRuntime();
        s_ScriptingRuntimeShutDown = true;
    }
    DestroyScriptingProfilerState();
}

ScriptingMethod FindMethodByName(ScriptingClass klass, const char* name)
{
    return klass != nullptr ? FindScriptingMethodByArgCount(klass, name, -1) : nullptr;
}

ScriptingMethod FindStaticMethodInAssembly(const char* assemblyFileName, const char* nameSpace, const char* className, const char* methodName)
{
    return FindMethodByName(GetScriptingClassFromAssembly(assemblyFileName, nameSpace, className), methodName);
}

ScriptingMethod FindMethodInHierarchy(ScriptingClass klass, const char* name, int searchFlags)
{
    // The flagged lookup already walks the ancestors unless told not to.
    return klass != nullptr ? FindScriptingMethodWithFlags(klass, name, -1, searchFlags) : nullptr;
}

ScriptingMethod FindMethodUpTo(const char* name, ScriptingClass klass, ScriptingClass stopClass)
{
    for (ScriptingClass current = klass; current != nullptr && current != stopClass; current = GetScriptingClassParent(current))
    {
        if (ScriptingMethod method = FindScriptingMethodWithFlags(current, name, -1, kScriptingMethodThisClassOnly))
            return method;
    }
    return nullptr;
}

ScriptingClass FindNonGenericBaseClass(ScriptingClass klass, ScriptingClass stopClass)
{
    ScriptingClass current = klass;
    while (current != nullptr && current != stopClass && IsScriptingClassGeneric(current))
        current = GetScriptingClassParent(current);
    return current;
}
