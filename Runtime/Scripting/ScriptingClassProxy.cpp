/*
 * Keeps a cached class, an empty array and some field offsets for every row of the class proxy
 * table. Static initialisation links one record for the registry and one per proxy; the
 * initialisation pass then creates the registry and lets each proxy add its load and unload
 * functions. Loading and unloading are reached through the proxy services, which run over the
 * registry and fill or clear the shared static state. The registry has to exist before proxies
 * register, which the order values ensure.
 */
#include "Runtime/Scripting/ScriptingClassProxy.h"

#include <cstdio>
#include <cstring>
#include <array>
#include <new>
#include <utility>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
ScriptingClassProxyRegistry* s_ClassProxyRegistry = nullptr;

// Static storage: empty (class null, handle -1) before any initialiser runs.
ScriptingClassProxyState s_ClassProxyStates[kScriptingClassProxyCount];

// An offset of -1 means not resolved, since 0 could be a real offset. Loading the matching proxy
// fills these in and unloading resets them.
GUIContentFieldAccessors s_GUIContentFields = {{-1, "Text", nullptr}, {-1, "Image", nullptr}, {-1, "Tooltip", nullptr}};
ScriptingFieldAccessor s_ObjectCachedPtrField = {-1, "CachedPtr", nullptr};

struct ProxyFieldBinding
{
    const char* proxyName;
    const char* fieldName;
    ScriptingFieldAccessor* accessor;
};

// Rows are matched by the proxy's full name, so a renamed proxy in the table must be renamed here
// too, or its accessors stay at -1.
const ProxyFieldBinding kProxyFieldBindings[] = {
    {"::Scripting::VeltoEngine::GUIContentProxy", "m_Text", &s_GUIContentFields.text},
    {"::Scripting::VeltoEngine::GUIContentProxy", "m_Image", &s_GUIContentFields.image},
    {"::Scripting::VeltoEngine::GUIContentProxy", "m_Tooltip", &s_GUIContentFields.tooltip},
    {"::Scripting::VeltoEngine::ObjectProxy", "m_CachedPtr", &s_ObjectCachedPtrField},
};

// Resolves one row. If the class is not found, it returns before touching the array or the
// accessors.
void LoadClassProxyAt(uint32_t index)
{
    const ScriptingClassProxyEntry& entry = kScriptingClassProxyTable[index];
    ScriptingClassProxyState& state = s_ClassProxyStates[index];
    char genericName[128];
    const char* className = entry.className;
    if (entry.genericArity > 0)
    {
        // Generic classes are named with their arity: a class name of Foo with arity 2 is looked
        // up as Foo`2. Names beyond 127 characters would be cut off.
        std::snprintf(genericName, sizeof(genericName), "%s`%d", entry.className, static_cast<int>(entry.genericArity));
        className = genericName;
    }
    // A nested class carries no namespace of its own in managed metadata, so the lookup gets an
    // empty one.
    const char* nameSpace = entry.enclosingClass[0] != '\0' ? "" : entry.nameSpace;
    state.klass = FindScriptingClass(entry.assemblyFileName, nameSpace, className);
    if (state.klass == nullptr)
        return;
    ScriptingArrayRef array = NewScriptingArray(state.klass, entry.elementSize, 0);
    // The strong handle keeps the zero-length array alive after the local reference is gone.
    state.array.AcquireStrong(array.Get());
    for (const ProxyFieldBinding& binding : kProxyFieldBindings)
    {
        if (std::strcmp(binding.proxyName, entry.proxyName) != 0)
            continue;
        binding.accessor->field = GetScriptingFieldByName(state.klass, binding.fieldName);
        binding.accessor->offset = binding.accessor->field ? GetScriptingFieldOffset(binding.accessor->field) : -1;
    }
}

// Undoes a load and also works on a proxy whose class was never found.
void UnloadClassProxyAt(uint32_t index)
{
    const ScriptingClassProxyEntry& entry = kScriptingClassProxyTable[index];
    ScriptingClassProxyState& state = s_ClassProxyStates[index];
    state.klass = nullptr;
    state.array.Release();
    for (const ProxyFieldBinding& binding : kProxyFieldBindings)
    {
        if (std::strcmp(binding.proxyName, entry.proxyName) != 0)
            continue;
        binding.accessor->field = nullptr;
        binding.accessor->offset = -1;
    }
}

// The registry calls load functions without arguments, so the row index is built into a separate
// function for each proxy.
template <uint32_t Index>
void LoadClassProxy()
{
    LoadClassProxyAt(Index);
}

template <uint32_t Index>
void UnloadClassProxy()
{
    UnloadClassProxyAt(Index);
}

struct ClassProxyFunctions
{
    ScriptingClassProxyFunction load;
    ScriptingClassProxyFunction unload;
};

template <uint32_t... Indices>
constexpr std::array<ClassProxyFunctions, sizeof...(Indices)> MakeClassProxyFunctions(std::integer_sequence<uint32_t, Indices...>)
{
    return {{{&LoadClassProxy<Indices>, &UnloadClassProxy<Indices>}...}};
}

// Built at compile time; element 3 holds the functions for table row 3.
constexpr std::array<ClassProxyFunctions, kScriptingClassProxyCount> kClassProxyFunctions =
    MakeClassProxyFunctions(std::make_integer_sequence<uint32_t, kScriptingClassProxyCount>{});

// The proxy's index travels as the record's user data.
void RegisterTableClassProxy(void* userData)
{
    // Reverses the cast made when the record was linked.
    const uint32_t index = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(userData));
    ScriptingClassProxyRegistry* registry = GetScriptingClassProxyRegistry();
    DebugAssertMsg(registry != nullptr, "the proxy registry is created before any proxy registers");
    if (registry == nullptr)
        return;
    RegisterScriptingClassProxy(*registry, kScriptingClassProxyTable[index].proxyName, kClassProxyFunctions[index].load,
                                kClassProxyFunctions[index].unload);
}

void LoadAllRegisteredClassProxies()
{
    if (s_ClassProxyRegistry)
        LoadAllScriptingClassProxies(*s_ClassProxyRegistry);
}

void UnloadAllRegisteredClassProxies()
{
    if (s_ClassProxyRegistry)
        UnloadAllScriptingClassProxies(*s_ClassProxyRegistry);
}

void CreateClassProxyRegistry(void*)
{
    if (s_ClassProxyRegistry == nullptr)
    {
        void* memory = VELTO_MALLOC(kMemScriptingNativeRuntime, sizeof(ScriptingClassProxyRegistry));
        s_ClassProxyRegistry = new (memory) ScriptingClassProxyRegistry();
        s_ClassProxyRegistry->entries.reserve(128);
    }
    // Set on every pass, even if the registry already exists, because clean-up resets the
    // services.
    ScriptingClassProxyServices& proxies = GetScriptingClassProxyServices();
    proxies.loadAll = &LoadAllRegisteredClassProxies;
    proxies.unloadAll = &UnloadAllRegisteredClassProxies;
}

void DestroyClassProxyRegistry(void*)
{
    // The services are cleared first, so nothing can reach the registry through them while it is
    // being destroyed.
    GetScriptingClassProxyServices() = ScriptingClassProxyServices{};
    if (s_ClassProxyRegistry == nullptr)
        return;
    // The object was built with placement new, so its destructor is called by hand before the
    // memory goes back under the same label.
    s_ClassProxyRegistry->~ScriptingClassProxyRegistry();
    VELTO_FREE(kMemScriptingNativeRuntime, s_ClassProxyRegistry);
    s_ClassProxyRegistry = nullptr;
}

// Static storage, zero before any initialiser runs; linked at program load
// and unlinked at exit.
InitCleanupRegistration s_ClassProxyRegistryRecord;
InitCleanupRegistration s_ClassProxyRecords[kScriptingClassProxyCount];

struct ClassProxyRegistrations
{
    ClassProxyRegistrations()
    {
        // Order -1 puts the registry ahead of the proxies, which use 0.
        RegisterInitCleanupCallbacks(s_ClassProxyRegistryRecord, &CreateClassProxyRegistry, &DestroyClassProxyRegistry, -1);
        for (uint32_t i = 0; i < kScriptingClassProxyCount; ++i)
            RegisterInitCleanupCallbacks(s_ClassProxyRecords[i], &RegisterTableClassProxy, nullptr, 0,
                                         reinterpret_cast<void*>(static_cast<uintptr_t>(i)));
    }
    // Unlinks the records before their static storage goes away.
    ~ClassProxyRegistrations()
    {
        for (InitCleanupRegistration& record : s_ClassProxyRecords)
            UnregisterInitCleanupCallbacks(record);
        UnregisterInitCleanupCallbacks(s_ClassProxyRegistryRecord);
    }
    ClassProxyRegistrations(const ClassProxyRegistrations&) = delete;
    ClassProxyRegistrations& operator=(const ClassProxyRegistrations&) = delete;
};
const ClassProxyRegistrations s_ClassProxyRegistrations;
} // namespace

// Null before the registry is created and after clean-up.
ScriptingClassProxyRegistry* GetScriptingClassProxyRegistry()
{
    return s_ClassProxyRegistry;
}

void RegisterScriptingClassProxy(ScriptingClassProxyRegistry& registry, const char* name, ScriptingClassProxyFunction load,
                                 ScriptingClassProxyFunction unload)
{
    registry.entries.push_back({name, load, unload});
}

void LoadAllScriptingClassProxies(ScriptingClassProxyRegistry& registry)
{
    // By index: a load may append entries (and move the storage).
    for (size_t i = 0; i < registry.entries.size(); ++i)
        if (ScriptingClassProxyFunction load = registry.entries[i].load)
            load();
}

void UnloadAllScriptingClassProxies(ScriptingClassProxyRegistry& registry)
{
    for (size_t i = 0; i < registry.entries.size(); ++i)
        if (ScriptingClassProxyFunction unload = registry.entries[i].unload)
            unload();
}

// The index must be below the proxy count; the state's class is null while unloaded or not found.
const ScriptingClassProxyState& GetScriptingClassProxyState(uint32_t index)
{
    DebugAssert(index < kScriptingClassProxyCount);
    return s_ClassProxyStates[index];
}

// Linear search. An unknown name gives the proxy count, which is not a valid index, so compare
// before using it.
uint32_t FindScriptingClassProxyIndex(const char* proxyName)
{
    for (uint32_t i = 0; i < kScriptingClassProxyCount; ++i)
        if (std::strcmp(kScriptingClassProxyTable[i].proxyName, proxyName) == 0)
            return i;
    return kScriptingClassProxyCount;
}

const GUIContentFieldAccessors& GetGUIContentFieldAccessors()
{
    return s_GUIContentFields;
}

// The reference stays valid for the whole run, but the offset is -1 until the object proxy is
// loaded.
const ScriptingFieldAccessor& GetObjectCachedPtrFieldAccessor()
{
    return s_ObjectCachedPtrField;
}
