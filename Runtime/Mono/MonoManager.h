#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/StringMaps.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace managed
{
struct AssemblyRegistration;
}

class MonoScript;

// The script manager (manager slot 5), starting and stopping the managed
// runtime, and the method lookups the script method cache, SendMessage and
// the animation module share.
//
// Threads: main thread.

// The project's script manager, read from the global managers file: the
// assemblies to load ("m_AssemblyNames", with their type flags
// "m_AssemblyTypes") and every script asset ("m_Scripts", sorted ascending,
// no duplicates). After its load it resolves the assemblies to the
// runtime's images, fills the common classes and the type tables and
// announces that scripting is ready. Class lookups by assembly
// (GetScriptingClassFromAssembly) come here while it exists.
class MonoManager : public ScriptingManager
{
    VELTO_DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 116;
    // Assemblies searched when a class is not in the first one.
    static constexpr int32_t kAssemblyTypesSearchedAfterFirst = 2 | 4;

    MonoManager(MemLabelId label, ObjectCreationMode mode);
    ~MonoManager() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Resolves each named assembly to its image (null when the runtime has
    // none), fills the name map, starts the synchronization context and
    // registers the unhandled-exception catcher.
    void LoadAssemblies();
    // Fills the common classes, then tells the stack-trace utility the
    // project folder.
    void InitializeCommonClasses();

    // "mscorlib.dll" is the core library. Another name (stored, or file name
    // without folder and extension) selects one assembly; only the first
    // assembly falls back to the later ones flagged 2 or 4.
    ScriptingClass FindClassInAssembly(const char* assemblyName, const char* nameSpace, const char* className) const;
    // -1 when the image is not one of the loaded assemblies.
    int GetAssemblyIndex(ScriptingImage image) const;
    // Null past the end and for an assembly not loaded.
    ScriptingImage GetAssemblyImage(int index) const;
    size_t GetAssemblyCount() const { return m_AssemblyImages.size(); }

    // The list of assemblies to load; the types default to 0. Takes effect
    // at the next LoadAssemblies.
    void SetAssemblies(const dynamic_array<core::string>& names, const dynamic_array<int32_t>& types);
    const dynamic_array<core::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    const dynamic_array<int32_t>& GetAssemblyTypes() const { return m_AssemblyTypes; }

    // Resolves the class of every listed script, loading the ones not in
    // memory yet: the persistent manager awakens the scripts it reads
    // without resolving them, so the player runs this once the assemblies
    // are loaded. Nothing before then.
    void ResolveScripts();

private:
    void ClearAssemblyNameMap();

    StringHashMap<int> m_AssemblyNameMap;
};

// The script manager in slot 5, or null (both names).
MonoManager* GetMonoManager();
MonoManager* GetMonoManagerPtr();

// Registers the script manager with the engine's classes.
void RegisterClass_MonoManager(const char* moduleName);

// The managed-object serialization set-up the script manager runs once its
// type tables are built; the managed-object serialization installs it.
using ManagedSerializationSetup = void (*)();

// The pair of pointers the persistent manager keeps for the thread that is
// loading, cleared around each load; nothing else reads them.
struct ScriptLoadContext
{
    static void Set(void* first, void* second);
    static void* GetFirst();
    static void* GetSecond();
    static void Clear() { Set(nullptr, nullptr); }
};

// The process's managed assemblies in load order (engine modules, then the
// app); the runtime start loads them. Null until the program installs its
// list.
void SetScriptingAssemblyRegistrationList(const managed::AssemblyRegistration* assemblies, size_t count);
// The installed list (null and 0 when none is).
const managed::AssemblyRegistration* GetScriptingAssemblyRegistrationList(size_t& count);
// The function that registers every internal call (the list generated from
// the manifest, Runtime/Export/RegisterInternalCalls.h, which sits above the
// bridge); engine initialisation installs it. Null: the start registers none.
using NativeCallRegistration = void (*)();

// What the script manager's start runs of the layers above it (both null
// until installed).
struct ScriptManagerStartServices
{
    ManagedSerializationSetup setUpManagedSerialization = nullptr;
    NativeCallRegistration registerNativeCalls = nullptr;
};
VELTO_SEAM(ScriptManagerStartServices, GetScriptManagerStartServices, "")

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
// loads the assembly list, gives engine objects the runtime's GC handles
// (InstallScriptingObjectHandles), then makes the scripting profiler state. False
// when the runtime cannot start: it was shut down in this process already,
// or an assembly of the list did not load (a registration without a name or
// a list, or a class its image refused); the others still load.
bool StartScriptingRuntime(const char* configurationFolder, const char* dataFolder, int argumentCount, const char* const* arguments);
// Removes the stack-trace provider from the log, takes the GC handles back
// from engine objects, stops the runtime, frees the profiler state.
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
