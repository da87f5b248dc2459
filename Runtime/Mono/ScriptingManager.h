#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/stl_allocator.h"

class MonoScript;
class MonoScriptCache;

// What the scripting bridge knows of the loaded managed code (manager slot
// 5): the assemblies, the tables between native engine types and the managed
// classes that represent them, the common classes and the per-class script
// caches. The script manager derives from it, loads the assemblies and fills
// the tables.
//
// Threads: built on the main thread; the type tables are read without a lock
// from attached threads while no load is in progress.
//
// It is a step of the script manager's class, not a registered engine class
// of its own: its objects report the type of the class made from it.
class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // Reserved for the script manager; nothing overrides it yet.
    virtual int GetScriptingManagerExtension() const { return 0; }

    // Maps every engine type derived from Object to the managed class of its
    // module named like it (or its nearest base's), and each class found to
    // its type. Run after the common classes are filled.
    void BuildScriptingTypeTables();
    ScriptingClass GetClassForNativeType(uint32_t runtimeTypeIndex) const;
    const Type* GetNativeTypeForClass(ScriptingClass klass) const;
    ScriptingObjectRef NewScriptingObjectOfClass(ScriptingClass klass) const;

    MonoScriptCache* FindScriptCache(uintptr_t key) const;
    // Keeps the cache (taking the reference the caller made for the
    // registry) unless one is registered under its key already.
    void RegisterScriptCache(MonoScriptCache* cache);
    // Drops the entry and its reference, unless someone else still holds the
    // cache.
    void ReleaseScriptCacheEntry(uintptr_t key);

    // Keeps "m_Scripts" sorted; an id already listed is not added again.
    void AddScript(InstanceID script);
    const dynamic_array<InstanceID>& GetScripts() const { return m_Scripts; }
    // The first listed script (skipping ids that no longer resolve) whose
    // cache is of the class; null at the end.
    MonoScript* FindScriptByClass(ScriptingClass klass) const;
    // "Namespace.Class" splits at its last '.', and both parts must match; a
    // name without '.' matches the class name in any namespace.
    MonoScript* FindScriptByName(const core::string& name) const;

    // The assembly's file name; "" past the end or for an assembly not loaded.
    core::string GetAssemblyName(size_t index) const;

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }

protected:
    using ScriptCacheMap = std::map<uintptr_t, MonoScriptCache*, std::less<uintptr_t>,
                                    stl_allocator<std::pair<const uintptr_t, MonoScriptCache*>, kMemScriptManagerId>>;
    using NativeTypePair = std::pair<ScriptingClass, const Type*>;

    dynamic_array<InstanceID> m_Scripts; // sorted
    CommonScriptingClasses m_CommonClasses = {};
    dynamic_array<ScriptingClass> m_ClassByTypeIndex;
    ScriptCacheMap m_ScriptCaches;
    dynamic_array<NativeTypePair> m_NativeTypeByClass; // sorted by class, one pair per class
    // Changes with every build of the type tables, unique across managers, so
    // that a memo of a look-up in them knows when it is out of date.
    uint64_t m_TypeTablesGeneration = 0;
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<int32_t> m_AssemblyTypes;
    dynamic_array<ScriptingImage> m_AssemblyImages;
};

// The manager in slot 5, or null.
ScriptingManager* GetScriptingManager();

// The runtime start options of this manager that the script manager passes
// when it starts the runtime: no managed debugger agent.
constexpr const char* kScriptingDebuggerAgentOptions = "";

// The scripting profiler's state: made when the runtime starts and released
// when it stops. Deep profiling is on when the command line has
// "-deepprofiling".
void CreateScriptingProfilerState();
void DestroyScriptingProfilerState();
bool IsScriptingDeepProfilingEnabled();
