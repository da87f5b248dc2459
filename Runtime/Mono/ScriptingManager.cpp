/*
 * Maps native types to managed classes and back, and keeps the script list and script caches.
 * BuildScriptingTypeTables refills both tables and takes a new generation number, which outdates
 * the per-thread memo that GetNativeTypeForClass consults before its binary search. The cache map
 * owns one reference per entry, given back by ReleaseScriptCacheEntry or the destructor. Free
 * functions at the end find the manager in its slot and hold the profiler state, which lives apart
 * from the manager.
 */
#include "Runtime/Mono/ScriptingManager.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>

#include "Host/ManagedRuntime/Class.h"
#include "Runtime/BaseClasses/ComponentClassesStamp.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Threads/Semaphore.h"

namespace
{
std::atomic<uint64_t> s_TypeTablesGenerations{0};

// The first number handed out is 1, so a memo still at its initial 0 never matches a manager.
// Relaxed order is enough because only the uniqueness of the number matters; it publishes no other
// data.
uint64_t NextTypeTablesGeneration()
{
    return s_TypeTablesGenerations.fetch_add(1, std::memory_order_relaxed) + 1;
}

// This thread's last class-to-native-type answer, valid while the manager and
// its tables' generation are the ones it was read from.
struct NativeTypeMemo
{
    const ScriptingManager* manager = nullptr;
    uint64_t generation = 0;
    ScriptingClass klass = nullptr;
    const Type* type = nullptr;
};

thread_local NativeTypeMemo t_NativeTypeMemo;
} // namespace

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode, kMonoManagerSlot), m_Scripts(kMemScriptManager), m_ClassByTypeIndex(label), m_NativeTypeByClass(label),
      m_AssemblyNames(label), m_AssemblyTypes(kMemDynamicArray), m_AssemblyImages(label)
{
    // Taken before any table is built, so that a memo left by an earlier manager at the same
    // address cannot match this one.
    m_TypeTablesGeneration = NextTypeTablesGeneration();
    ChangeComponentClassesStamp();
}

ScriptingManager::~ScriptingManager()
{
    ChangeComponentClassesStamp();
    for (auto& entry : m_ScriptCaches)
    {
        if (entry.second != nullptr)
            entry.second->Release();
    }
}

namespace
{
// A managed class that merely shares a native type's name is refused unless it derives from the
// engine's Object. If that base class was not found, each candidate fails.
bool ScriptingClassIsEngineObject(ScriptingClass klass, ScriptingClass engineObject)
{
    return klass != nullptr && engineObject != nullptr && ScriptingClassHasParent(klass, engineObject);
}

const Type* FindNativeTypeForPair(const char* name)
{
    return FindTypeByName(name);
}
} // namespace

void ScriptingManager::BuildScriptingTypeTables()
{
    dynamic_array<const Type*> types(kMemTempAlloc);
    const Type* root = TypeOf<Object>();
    FindAllDerivedTypes(root, types, false);

    m_ClassByTypeIndex.clear();
    // Starts with null for each type, so a type without a class reads as null.
    m_ClassByTypeIndex.resize_initialized(GetTypeRegistry().GetRuntimeTypeCount(), nullptr);
    m_NativeTypeByClass.clear();
    m_TypeTablesGeneration = NextTypeTablesGeneration();
    ChangeComponentClassesStamp();

    ScriptingClass engineObject = GetScriptingClassFromAssembly("VeltoEngine.dll", "VeltoEngine", "Object");
    for (const Type* type : types)
    {
        // Here "own" is the class named like the type itself, while "klass" may come from a base.
        // If Derived has no class and its base Base has class B, both types map to B, but only the
        // pair of B and Base enters the reverse table, so B never leads back to Derived.
        ScriptingClass own = FindScriptingClassInModules(type->GetName(), type->GetModule());
        if (!ScriptingClassIsEngineObject(own, engineObject))
            own = nullptr;
        ScriptingClass klass = own;
        // Stops before the root, so a type whose only represented ancestor is Object itself keeps
        // a null class.
        for (const Type* base = type->GetBaseClass(); klass == nullptr && base != nullptr && base != root; base = base->GetBaseClass())
        {
            ScriptingClass candidate = FindScriptingClassInModules(base->GetName(), base->GetModule());
            if (ScriptingClassIsEngineObject(candidate, engineObject))
                klass = candidate;
        }
        if (type->GetRuntimeTypeIndex() < m_ClassByTypeIndex.size())
            m_ClassByTypeIndex[type->GetRuntimeTypeIndex()] = klass;
        if (own != nullptr)
            m_NativeTypeByClass.push_back(NativeTypePair(own, type));
    }

    const struct
    {
        ScriptingClass klass;
        const char* nativeName;
    } extraPairs[] = {
        {FindScriptingClassInModules("Collision", "Physics"), "Collision"},
        {FindScriptingClassInModules("Collision2D", "Physics2D"), "Collision2D"},
        {m_CommonClasses.boolean, "bool"},
        {m_CommonClasses.int32, "int"},
        {m_CommonClasses.floatSingle, "float"},
    };
    for (const auto& extra : extraPairs)
    {
        const Type* native = FindNativeTypeForPair(extra.nativeName);
        if (extra.klass != nullptr && native != nullptr)
            m_NativeTypeByClass.push_back(NativeTypePair(extra.klass, native));
    }

    // The stable sort keeps pairs of one class in the order they were added, so the unique step
    // below retains the earliest: (A,T1), (B,T2), (A,T3) sorts to (A,T1), (A,T3), (B,T2) and ends
    // as (A,T1), (B,T2). Pairs from the type loop therefore win over the extra ones. std::less
    // gives pointers a total order, which the look-up must share.
    std::stable_sort(m_NativeTypeByClass.begin(), m_NativeTypeByClass.end(),
                     [](const NativeTypePair& a, const NativeTypePair& b) { return std::less<ScriptingClass>()(a.first, b.first); });
    auto last = std::unique(m_NativeTypeByClass.begin(), m_NativeTypeByClass.end(),
                            [](const NativeTypePair& a, const NativeTypePair& b) { return a.first == b.first; });
    m_NativeTypeByClass.resize_uninitialized(static_cast<size_t>(last - m_NativeTypeByClass.begin()));
}

ScriptingClass ScriptingManager::GetClassForNativeType(uint32_t runtimeTypeIndex) const
{
    return runtimeTypeIndex < m_ClassByTypeIndex.size() ? m_ClassByTypeIndex[runtimeTypeIndex] : nullptr;
}

const Type* ScriptingManager::GetNativeTypeForClass(ScriptingClass klass) const
{
    // Scripts ask for the same class over and over (a GetComponent<T> each
    // frame): the last answer is kept per thread.
    NativeTypeMemo& memo = t_NativeTypeMemo;
    // The manager's address is not enough, since tables can be rebuilt in place; the generation
    // tells the builds apart.
    if (memo.manager == this && memo.generation == m_TypeTablesGeneration && memo.klass == klass)
        return memo.type;
    auto found =
        std::lower_bound(m_NativeTypeByClass.begin(), m_NativeTypeByClass.end(), klass,
                         [](const NativeTypePair& pair, ScriptingClass key) { return std::less<ScriptingClass>()(pair.first, key); });
    // lower_bound yields the first pair not below the class, which may belong to another class,
    // hence the equality test.
    const Type* type = found != m_NativeTypeByClass.end() && found->first == klass ? found->second : nullptr;
    // A null answer is remembered too, so repeated queries for an unmapped class skip the search.
    memo = NativeTypeMemo{this, m_TypeTablesGeneration, klass, type};
    return type;
}

ScriptingObjectRef ScriptingManager::NewScriptingObjectOfClass(ScriptingClass klass) const
{
    return klass ? NewScriptingObject(klass) : nullptr;
}

MonoScriptCache* ScriptingManager::FindScriptCache(uintptr_t key) const
{
    auto found = m_ScriptCaches.find(key);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

void ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    // Indexing creates a null slot for a new key, so a new key and one holding null are filled
    // alike. If the slot is taken, the cache passed in is neither stored nor released here.
    MonoScriptCache*& slot = m_ScriptCaches[cache->GetKey()];
    if (slot == nullptr)
        slot = cache;
}

void ScriptingManager::ReleaseScriptCacheEntry(uintptr_t key)
{
    auto found = m_ScriptCaches.find(key);
    if (found == m_ScriptCaches.end())
        return;
    MonoScriptCache* cache = found->second;
    // A count of 1 is the map's own reference; more means the cache is in use elsewhere, and the
    // entry stays.
    if (cache != nullptr && cache->GetRefCount() > 1)
        return;
    // Erased before the release, so the map never holds a pointer to a freed cache. The pointer
    // was copied out above because erasing invalidates the iterator.
    m_ScriptCaches.erase(found);
    if (cache != nullptr)
        cache->Release();
}

core::string ScriptingManager::GetAssemblyName(size_t index) const
{
    // Names and images run in parallel by index, and a null image marks an assembly that is not
    // loaded.
    if (index >= m_AssemblyNames.size() || index >= m_AssemblyImages.size() || m_AssemblyImages[index] == nullptr)
        return core::string();
    return m_AssemblyNames[index];
}

void ScriptingManager::AddScript(InstanceID script)
{
    // One search serves both the duplicate test and the insertion point: with ids 3, 7 and 9,
    // adding 5 inserts before 7, and adding 7 returns.
    auto position = std::lower_bound(m_Scripts.begin(), m_Scripts.end(), script);
    if (position != m_Scripts.end() && *position == script)
        return;
    m_Scripts.insert(position, script);
}

MonoScript* ScriptingManager::FindScriptByClass(ScriptingClass klass) const
{
    for (InstanceID id : m_Scripts)
    {
        MonoScript* script = PPtr<MonoScript>::FromInstanceID(id).Get();
        if (script != nullptr && script->GetScriptCacheClass() == klass)
            return script;
    }
    return nullptr;
}

MonoScript* ScriptingManager::FindScriptByName(const core::string& name) const
{
    // "Game.UI.Button" splits into "Game.UI" and "Button". A leading dot, as in ".Button", still
    // counts as qualified, with an empty namespace, so it matches only a script that has none.
    const size_t dot = name.rfind('.');
    const bool qualified = dot != core::string::npos;
    const core::string nameSpace = qualified ? core::string(name.c_str(), dot) : core::string();
    const core::string className = qualified ? core::string(name.c_str() + dot + 1) : name;
    for (InstanceID id : m_Scripts)
    {
        MonoScript* script = PPtr<MonoScript>::FromInstanceID(id).Get();
        if (script == nullptr || script->GetScriptClassName() != className)
            continue;
        // For an unqualified name shared by several namespaces, the script earliest in id order
        // wins.
        if (!qualified || script->GetNameSpace() == nameSpace)
            return script;
    }
    return nullptr;
}

ScriptingManager* GetScriptingManager()
{
    // Asked for on every component query and wrapper made: the slot's usual
    // holders (the player's MonoManager, a plain ScriptingManager where no
    // player runs) are recognised by their exact class without the general
    // cast's walk; anything else takes the cast.
    Object* manager = GetManagerFromSlot(kMonoManagerSlot);
    if (manager == nullptr)
        return nullptr;
    // The type records are compared by address only: a record that is not
    // the very same (never the case within the one program) takes the cast.
    const std::type_info* type = &typeid(*manager);
    // An exact type match makes the static cast valid. A class derived from MonoManager does not
    // match and goes on to the dynamic cast, which gives null if the object is no
    // ScriptingManager.
    if (type == &typeid(MonoManager))
        return static_cast<MonoManager*>(manager);
    if (type == &typeid(ScriptingManager))
        return static_cast<ScriptingManager*>(manager);
    return dynamic_cast<ScriptingManager*>(manager);
}

namespace
{
CommonScriptingClasses s_NoCommonScriptingClasses;
} // namespace

CommonScriptingClasses& GetCommonScriptingClasses()
{
    if (ScriptingManager* manager = GetScriptingManager())
        return manager->GetCommonClasses();
    // Reset on each call because callers get a writable reference and could have changed the
    // shared fallback.
    s_NoCommonScriptingClasses = CommonScriptingClasses();
    return s_NoCommonScriptingClasses;
}

namespace
{
struct ScriptingProfilerState
{
    Semaphore dispatchStarted;
    Semaphore dispatchFinished;
    dynamic_array<uint8_t> buffer{kMemProfiler};
    bool deepProfiling = false;
};

ScriptingProfilerState* s_ScriptingProfilerState = nullptr;
} // namespace

void CreateScriptingProfilerState()
{
    // A second call keeps the existing state, so the command line is read once for each state
    // made.
    if (s_ScriptingProfilerState != nullptr)
        return;
    s_ScriptingProfilerState = new ScriptingProfilerState();
    s_ScriptingProfilerState->deepProfiling = HasCommandLineArgument("deepprofiling");
}

void DestroyScriptingProfilerState()
{
    delete s_ScriptingProfilerState;
    // Clearing the pointer makes IsScriptingDeepProfilingEnabled answer false again and lets a
    // later create call build a new state.
    s_ScriptingProfilerState = nullptr;
}

bool IsScriptingDeepProfilingEnabled()
{
    return s_ScriptingProfilerState != nullptr && s_ScriptingProfilerState->deepProfiling;
}
