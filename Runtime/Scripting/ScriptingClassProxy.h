#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// Class proxies: native code of the engine modules keeps the managed classes
// it names loaded once per domain load, never looked up at the point of use.
// Each proxy registers (name, load, unload) in one process-wide registry; the
// registry loads every proxy after the assemblies load and unloads every one
// before they go.
//
// Threads: registration, loading and unloading run on the main thread; a
// proxy's class may be read from attached threads while the domain is loaded.

using ScriptingClassProxyFunction = void (*)();

struct ScriptingClassProxy
{
    const char* name;
    ScriptingClassProxyFunction load;
    ScriptingClassProxyFunction unload;
};

struct ScriptingClassProxyRegistry
{
    dynamic_array<ScriptingClassProxy> entries{kMemDynamicArray};
};

// Null until the runtime set-up's initialise pass (order -1) creates it, and
// again after the clean-up pass frees it.
ScriptingClassProxyRegistry* GetScriptingClassProxyRegistry();
void RegisterScriptingClassProxy(ScriptingClassProxyRegistry& registry, const char* name, ScriptingClassProxyFunction load,
                                 ScriptingClassProxyFunction unload);
// Each entry's function in registration order (never reversed), null ones
// skipped; entries appended during the walk are visited too.
void LoadAllScriptingClassProxies(ScriptingClassProxyRegistry& registry);
void UnloadAllScriptingClassProxies(ScriptingClassProxyRegistry& registry);

// One entry of the engine's proxy table. A nested class names its enclosing
// class; it is looked up with an empty namespace and its own name, which the
// lookup by namespace and name does not find, so its proxy stays empty. A
// generic class is looked up as "Name`arity".
struct ScriptingClassProxyEntry
{
    const char* proxyName;
    const char* assemblyFileName;
    const char* nameSpace;
    const char* enclosingClass; // "" unless nested
    const char* className;
    int32_t genericArity;
    uint32_t elementSize; // passed to the array creation, which ignores it
};

constexpr uint32_t kScriptingClassProxyCount = 501;
extern const ScriptingClassProxyEntry kScriptingClassProxyTable[kScriptingClassProxyCount];

// The loaded state of one proxy: the class (null while unloaded or missing)
// and a strong handle on an empty array of it.
struct ScriptingClassProxyState
{
    ScriptingClass klass;
    ScriptingObjectHandle array;
};
const ScriptingClassProxyState& GetScriptingClassProxyState(uint32_t index);
// The table index of a proxy name; kScriptingClassProxyCount when absent.
uint32_t FindScriptingClassProxyIndex(const char* proxyName);

// A field whose offset readers use directly: -1 and no field until the
// proxy loads, and again after it unloads; the name (without "m_") stays.
struct ScriptingFieldAccessor
{
    int32_t offset;
    const char* name;
    ScriptingField field;
};

struct GUIContentFieldAccessors
{
    ScriptingFieldAccessor text;
    ScriptingFieldAccessor image;
    ScriptingFieldAccessor tooltip;
};
const GUIContentFieldAccessors& GetGUIContentFieldAccessors();
// VeltoEngine.Object's "m_CachedPtr".
const ScriptingFieldAccessor& GetObjectCachedPtrFieldAccessor();
