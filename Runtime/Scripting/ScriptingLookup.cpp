/*
 * Finds managed classes and methods by name in the loaded assemblies and the core class library. A
 * method lookup resolves its class first and then searches that class and its bases; those
 * searches all end in FindScriptingMethodWithFlags. A miss returns null, and the forms meant for
 * required names also emit an error record. Nothing is cached, so each call repeats the search.
 */
#include "Runtime/Scripting/ScriptingLookup.h"

#include <cstring>

#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Allocator/ScopedAllocation.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/StringFormat.h"

// The order matters: FindScriptingClassInModules returns the first match, so a name present in two
// of these namespaces resolves to the earlier one. The count must equal the number of names, as a
// larger one would leave null entries at the end.
const char* const kScriptingModuleNamespaces[kScriptingModuleNamespaceCount] = {
    "VeltoEngine",       "VeltoEngine.Audio",       "VeltoEngine.Playables",  "VeltoEngine.Playables.Audio",  "VeltoEngine.U2D",
    "VeltoEngine.AI",    "VeltoEngine.Profiling",   "VeltoEngine.XR",         "VeltoEngine.Rendering",        "VeltoEngine.Animations",
    "VeltoEngine.Tilemaps", "VeltoEngine.Experimental.U2D", "VeltoEngine.Video", "VeltoEngine.Experimental.VFX",
};

namespace
{
// The lookups' reports carry these line numbers, so that a listener can tell
// them apart.
constexpr int kFindClassReportLine = 126;
constexpr int kFindMethodReportLine = 143;
constexpr int kFindCorlibClassReportLine = 151;
constexpr int kFindCorlibMethodReportLine = 160;

void ReportLookupMiss(const core::string& message, int line)
{
    LogRecord record;
    record.message = message.c_str();
    record.line = line;
    record.mode = kLogModeError;
    EmitLogRecord(record);
}

ScriptingClass FindNestedClass(ScriptingClass outer, const char* name)
{
    for (const managed::Class* nested : outer->GetNestedTypes())
    {
        if (std::strcmp(nested->GetName(), name) == 0)
            return nested;
    }
    return nullptr;
}
} // namespace

ScriptingClass FindScriptingClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    // A plain name needs no splitting and so no temporary copy.
    if (std::strchr(name, '/') == nullptr)
        return GetScriptingClassFromAssembly(assemblyFileName, nameSpace, name);

    // The path is cut up in place by overwriting its slashes, which needs a writable copy; the
    // extra byte is the terminator.
    const size_t size = std::strlen(name) + 1;
    ScopedAllocation copy(VELTO_MALLOC(kMemTempAlloc, size), kMemTempAlloc);
    char* path = static_cast<char*>(copy.pointer);
    std::memcpy(path, name, size);

    char* part = path;
    char* slash = std::strchr(part, '/');
    *slash = '\0';
    ScriptingClass current = GetScriptingClassFromAssembly(assemblyFileName, nameSpace, part);
    // For "A/B/C", A comes from the assembly, B from A's nested types and C from B's. After C no
    // slash is left and the loop ends; a part that is not found makes `current` null and ends it
    // early.
    while (current != nullptr && slash != nullptr)
    {
        part = slash + 1;
        slash = std::strchr(part, '/');
        if (slash != nullptr)
            *slash = '\0';
        current = FindNestedClass(current, part);
    }
    return current;
}

ScriptingClass FindScriptingClassOrLog(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    ScriptingClass klass = FindScriptingClass(assemblyFileName, nameSpace, name);
    if (klass == nullptr)
        ReportLookupMiss(Format("Unable to find type [%s]%s.%s", assemblyFileName, nameSpace, name), kFindClassReportLine);
    return klass;
}

ScriptingMethod FindScriptingMethod(const char* assemblyFileName, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingClass klass = FindScriptingClass(assemblyFileName, nameSpace, className);
    // -1 accepts any number of parameters. A missing class and a missing method give the same
    // report, which names both.
    ScriptingMethod method = klass ? FindScriptingMethodByArgCount(klass, methodName, -1) : nullptr;
    if (method == nullptr)
        ReportLookupMiss(Format("Unable to find method %s in [%s]%s.%s", methodName, assemblyFileName, nameSpace, className),
                         kFindMethodReportLine);
    return method;
}

ScriptingClass FindCorlibClass(const char* nameSpace, const char* name)
{
    // Goes straight to the image, so a nested path with '/' is not split here as it is in
    // FindScriptingClass.
    ScriptingClass klass = GetScriptingClassFromName(GetCorlibImage(), nameSpace, name);
    if (klass == nullptr)
        ReportLookupMiss(Format("Unable to find corlib type %s.%s", nameSpace, name), kFindCorlibClassReportLine);
    return klass;
}

ScriptingMethod FindCorlibMethod(const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingClass klass = GetScriptingClassFromName(GetCorlibImage(), nameSpace, className);
    ScriptingMethod method = klass ? FindScriptingMethodByArgCount(klass, methodName, -1) : nullptr;
    if (method == nullptr)
        ReportLookupMiss(Format("Unable to find method %s in corlib %s.%s", methodName, nameSpace, className), kFindCorlibMethodReportLine);
    return method;
}

ScriptingMethod FindScriptingMethodByArgCount(ScriptingClass klass, const char* name, int parameterCount)
{
    return FindScriptingMethodWithFlags(klass, name, parameterCount, 0);
}

namespace
{
// Each flag only narrows the search. Asking for static only and instance only together rejects
// every method.
bool MethodPassesSearchFlags(ScriptingMethod method, int flags)
{
    if ((flags & kScriptingMethodStaticOnly) != 0 && method->IsInstance())
        return false;
    if ((flags & kScriptingMethodInstanceOnly) != 0 && !method->IsInstance())
        return false;
    if ((flags & kScriptingMethodNoParameters) != 0 && method->GetParameterCount() != 0)
        return false;
    return true;
}
} // namespace

// The runtime has no generic method definitions, so none needs skipping.
ScriptingMethod FindScriptingMethodWithFlags(ScriptingClass klass, const char* name, int parameterCount, int flags)
{
    // The most derived match wins. A mismatch in count or flags only skips that method: when a
    // class has a two-parameter overload and its base a one-parameter one, a search for count 1
    // goes on to the base. With -1, the first overload listed that passes the flags is taken.
    for (ScriptingClass current = klass; current != nullptr; current = current->GetParent())
    {
        for (const managed::Method* method : current->GetMethods())
        {
            if (std::strcmp(method->GetName(), name) != 0)
                continue;
            if (parameterCount != -1 && method->GetParameterCount() != parameterCount)
                continue;
            if (MethodPassesSearchFlags(method, flags))
                return method;
        }
        // Tested after the class's own methods, so that class is still searched in full.
        if ((flags & kScriptingMethodThisClassOnly) != 0)
            break;
    }
    return nullptr;
}

ScriptingClass FindScriptingClassInModules(const char* name, const char* moduleName)
{
    // The module name "Audio" gives "VeltoEngine.AudioModule.dll".
    const core::string assembly = Format("VeltoEngine.%sModule.dll", moduleName);
    for (const char* nameSpace : kScriptingModuleNamespaces)
    {
        // Misses are expected while trying one namespace after another, so none is logged, not
        // even when all fail.
        if (ScriptingClass klass = GetScriptingClassFromAssembly(assembly.c_str(), nameSpace, name))
            return klass;
    }
    return nullptr;
}
