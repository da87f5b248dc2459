/*
 * Starts the managed runtime, then ties the stored assembly names to the images that runtime has
 * loaded and answers class and method lookups from them. The registration list has to be set
 * before StartScriptingRuntime, which loads it; a MonoManager awakened afterwards matches its own
 * names to the loaded images. From then on a lookup by assembly goes through a seam to
 * FindClassInAssembly, which turns the name into an index and the index into an image. That index
 * is shared by m_AssemblyNames, m_AssemblyTypes and m_AssemblyImages, so the three have to stay in
 * the same order.
 */
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <cstring>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Mono/ExecutionOrder.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Borrowed, not copied: the array has to stay alive as long as a start or
// GetScriptingAssemblyRegistrationList may read it.
const managed::AssemblyRegistration* s_ScriptingAssemblies = nullptr;
size_t s_ScriptingAssemblyCount = 0;
bool s_NativeCallsRegistered = false;
// Set only when a running runtime was stopped, so a shutdown without a started runtime still
// leaves a later start possible.
bool s_ScriptingRuntimeShutDown = false;

// Built on the first call, so code that runs during static initialisation can ask for the options
// too.
ScriptingRuntimeStartOptions& StartOptions()
{
    static ScriptingRuntimeStartOptions options;
    return options;
}
} // namespace

void SetScriptingAssemblyRegistrationList(const managed::AssemblyRegistration* assemblies, size_t count)
{
    s_ScriptingAssemblies = assemblies;
    // A null list forces the count to 0, which keeps the load loop in StartScriptingRuntime from
    // indexing a null pointer.
    s_ScriptingAssemblyCount = assemblies != nullptr ? count : 0;
}

const managed::AssemblyRegistration* GetScriptingAssemblyRegistrationList(size_t& count)
{
    count = s_ScriptingAssemblyCount;
    return s_ScriptingAssemblies;
}

const ScriptingRuntimeStartOptions& GetScriptingRuntimeStartOptions()
{
    return StartOptions();
}

bool StartScriptingRuntime(const char* configurationFolder, const char* dataFolder, int argumentCount, const char* const* arguments)
{
    // The flag is set only when a registration function is installed: a start without one leaves
    // it false, and a later start can still register. This runs ahead of the shut-down check, so a
    // refused start may register the calls as well.
    if (!s_NativeCallsRegistered && GetScriptManagerStartServices().registerNativeCalls != nullptr)
    {
        s_NativeCallsRegistered = true;
        GetScriptManagerStartServices().registerNativeCalls();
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
    // A null argument is stored as an empty string rather than skipped, so the later ones keep
    // their positions: {"a", null, "b"} gives "a", "", "b". A null array gives an empty list
    // whatever the count says.
    for (int i = 0; i < argumentCount && arguments != nullptr; ++i)
        options.arguments.push_back(core::string(arguments[i] ? arguments[i] : ""));
    options.configurationFolder = configurationFolder ? configurationFolder : "";
    options.dataFolder = dataFolder ? dataFolder : "";
    options.debuggerOptions = kScriptingDebuggerAgentOptions;
    options.rootDomainName = "KOVRUN Root Domain";
    options.frameworkVersion = "v4.0.30319";
    managed::InitializeRuntime();
    InstallScriptingObjectHandles();
    // A failure is remembered and the loop goes on, so one start reports each assembly that did
    // not load and not just the first.
    bool assembliesLoaded = true;
    for (size_t i = 0; i < s_ScriptingAssemblyCount; ++i)
    {
        if (managed::LoadAssembly(s_ScriptingAssemblies[i]))
            continue;
        // A class missing from its assembly would surface later as lookups
        // that fail for no visible reason; the start fails here instead.
        const char* name = s_ScriptingAssemblies[i].fileName;
        ErrorString(Format("The managed assembly '%s' could not be loaded.", name != nullptr ? name : "").c_str());
        assembliesLoaded = false;
    }
    options.applicationConfigurationFile = "unused_application_configuration";
    CreateScriptingProfilerState();
    return assembliesLoaded;
}

void ShutdownScriptingRuntime()
{
    // The provider goes before the runtime does; otherwise a message logged during the stop could
    // ask for a managed stack trace from a runtime that is going away.
    Seam<ScriptingStackTraceServices>::Install(nullptr);
    if (managed::IsRuntimeInitialized())
    {
        // Withdrawn while the runtime still exists, since the handles engine objects hold are the
        // runtime's own.
        Seam<IScriptingObjectHandles>::Install(nullptr);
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
    // A class that is not found comes back null and FindMethodByName passes that on, so a missing
    // class and a missing method both give null.
    return FindMethodByName(GetScriptingClassFromAssembly(assemblyFileName, nameSpace, className), methodName);
}

ScriptingMethod FindMethodInHierarchy(ScriptingClass klass, const char* name, int searchFlags)
{
    // The flagged lookup already walks the ancestors unless told not to.
    return klass != nullptr ? FindScriptingMethodWithFlags(klass, name, -1, searchFlags) : nullptr;
}

ScriptingMethod FindMethodUpTo(const char* name, ScriptingClass klass, ScriptingClass stopClass)
{
    // The stop class itself is not searched. With A deriving from B and B from C, stopping at C
    // looks in A, then B; starting at the stop class finds nothing, and a null stop class lets the
    // walk run to the root. The nearest declaration wins because each step looks in one class
    // only.
    for (ScriptingClass current = klass; current != nullptr && current != stopClass; current = GetScriptingClassParent(current))
    {
        if (ScriptingMethod method = FindScriptingMethodWithFlags(current, name, -1, kScriptingMethodThisClassOnly))
            return method;
    }
    return nullptr;
}

ScriptingClass FindNonGenericBaseClass(ScriptingClass klass, ScriptingClass stopClass)
{
    // A class that is not generic is returned at once. The result can also be the stop class, when
    // everything below it is generic, or null when the walk runs past the root, so callers have to
    // expect both.
    ScriptingClass current = klass;
    while (current != nullptr && current != stopClass && IsScriptingClassGeneric(current))
        current = GetScriptingClassParent(current);
    return current;
}

// "m_Scripts" as stored: a set of script pointers, over the sorted ids.
struct MonoManagerStoredScripts
{
    dynamic_array<PPtr<MonoScript>> scripts{kMemTempAlloc};
};

template <> struct ContainerTransferTraits<MonoManagerStoredScripts>
{
    using Element = PPtr<MonoScript>;
    static constexpr bool kIsResizable = true;
    static constexpr bool kIsContiguous = true;
    static size_t Size(const MonoManagerStoredScripts& c) { return c.scripts.size(); }
    // The elements are initialised here because the reader then fills them in place.
    static void ResizeForRead(MonoManagerStoredScripts& c, size_t count) { c.scripts.resize_initialized(count); }
    static Element* Data(MonoManagerStoredScripts& c) { return c.scripts.data(); }
    template <class F> static void ForEach(MonoManagerStoredScripts& c, F&& f)
    {
        for (Element& element : c.scripts)
            f(element);
    }
};

// Takes the transfer behaviour from the container traits above and gives the type the name in
// kSetTypeName, so the wrapper struct does not show in the stored type.
template <>
struct SerializeTraits<MonoManagerStoredScripts> : ContainerSerializeTraits<MonoManagerStoredScripts, &kSetTypeName>
{
};

namespace
{
// Each thread has its own pair, null until that thread calls Set, so a load on one thread does not
// disturb another's.
thread_local void* t_ScriptLoadContextFirst = nullptr;
thread_local void* t_ScriptLoadContextSecond = nullptr;

// The lookup seam holds a plain function pointer, so this finds the manager anew on each call
// instead of keeping a pointer that could outlive it.
ScriptingClass FindClassThroughMonoManager(const char* assemblyName, const char* nameSpace, const char* className)
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindClassInAssembly(assemblyName, nameSpace, className) : nullptr;
}

// Our runtime names its images by file name alone, so a stored name with a
// folder is asked for by its last component too.
ScriptingImage FindLoadedAssemblyImage(const core::string& name)
{
    // The full stored name is tried first. "Managed/Game.dll" is then asked for as "Game.dll"; a
    // name without a folder equals its last component and is not looked up twice.
    if (const managed::Image* image = managed::FindImage(name.c_str()))
        return image;
    const core::string fileName = GetLastPathNameComponent(name.c_str());
    return fileName != name ? managed::FindImage(fileName.c_str()) : nullptr;
}

void SortAndUniqueScripts(dynamic_array<InstanceID>& scripts)
{
    // The sort has to come first, as std::unique drops only neighbouring duplicates: 7, 3, 7
    // becomes 3, 7, 7 and then 3, 7. The resize cuts off the leftovers std::unique leaves at the
    // end.
    std::sort(scripts.begin(), scripts.end());
    scripts.resize_uninitialized(static_cast<size_t>(std::unique(scripts.begin(), scripts.end()) - scripts.begin()));
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(MonoManager, MonoManager::kPersistentTypeID, "")

template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Filled from the current ids in each mode: a write needs them as its output and a remap as
    // the pointers to change, while a read replaces them.
    MonoManagerStoredScripts stored;
    stored.scripts.reserve(m_Scripts.size());
    for (InstanceID script : m_Scripts)
        stored.scripts.push_back(PPtr<MonoScript>::FromInstanceID(script));
    transfer.Transfer(stored, "m_Scripts");
    // Reading and remapping both change the ids, so the list is rebuilt and sorted again; a remap
    // can alter the order or turn two ids into one.
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemappingPPtrs)
    {
        m_Scripts.clear();
        for (const PPtr<MonoScript>& script : stored.scripts)
            m_Scripts.push_back(script.GetInstanceID());
        SortAndUniqueScripts(m_Scripts);
    }
    // The names and types hold no object pointers, so a remap has nothing to do in them.
    if constexpr (!TransferFunction::kIsRemappingPPtrs)
    {
        TRANSFER(m_AssemblyNames);
        TRANSFER(m_AssemblyTypes);
    }
}
VELTO_IMPLEMENT_OBJECT_TRANSFER(MonoManager)

MonoManager::MonoManager(MemLabelId label, ObjectCreationMode mode) : ScriptingManager(label, mode), m_AssemblyNameMap(kMemScriptManager)
{
    // Static because the seam is given its address, which has to stay valid after the constructor
    // returns.
    static const ScriptingClassLookupServices kLookup{&FindClassThroughMonoManager};
    Seam<ScriptingClassLookupServices>::Install(&kLookup);
    InstallScriptExecutionOrderQuery();
}

MonoManager::~MonoManager()
{
    // AwakeAfterLoad installed this provider and the constructor the lookup service; both are
    // withdrawn here so neither seam stays set once the manager is gone.
    Seam<ScriptingStackTraceServices>::Install(nullptr);
    ClearCommonScriptingClasses(m_CommonClasses);
    ClearAssemblyNameMap();
    Seam<ScriptingClassLookupServices>::Install(nullptr);
}

void MonoManager::ClearAssemblyNameMap()
{
    // LoadAssemblies calls this before each refill as well, so the map has to be usable again
    // afterwards.
    StringKeyHashMapDestroy(m_AssemblyNameMap);
}

void MonoManager::SetAssemblies(const dynamic_array<core::string>& names, const dynamic_array<int32_t>& types)
{
    m_AssemblyNames.assign(names.begin(), names.end());
    m_AssemblyTypes.assign(types.begin(), types.end());
}

void MonoManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Read without a running runtime (by the data tools), the manager only
    // keeps its data: there is no managed code to resolve.
    if (!managed::IsRuntimeInitialized())
        return;
    // The order matters: the common classes and type tables are found through the images and name
    // map that LoadAssemblies fills, and the ready callbacks come last so their listeners find all
    // of it in place.
    LoadAssemblies();
    InitializeCommonClasses();
    BuildScriptingTypeTables();
    static const ScriptingStackTraceServices kTraces{&ProvideScriptingStackTrace};
    Seam<ScriptingStackTraceServices>::Install(&kTraces);
    if (const ManagedSerializationSetup setUp = GetScriptManagerStartServices().setUpManagedSerialization)
        setUp();
    GetGlobalCallbacks().scriptingRuntimeReady.Invoke();
}

void MonoManager::LoadAssemblies()
{
    ClearAssemblyNameMap();
    m_AssemblyImages.clear();
    // One entry per stored name, null until matched. Empty names and assemblies that are not
    // loaded keep their null entry, so later indices do not shift against m_AssemblyNames and
    // m_AssemblyTypes.
    m_AssemblyImages.resize_initialized(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const core::string& name = m_AssemblyNames[i];
        if (name.empty())
            continue;
        ScriptingImage image = FindLoadedAssemblyImage(name);
        if (image == nullptr)
            continue;
        m_AssemblyImages[i] = image;
        // Two keys lead to the same index: "Managed/Game.dll" is entered under that full name and,
        // below, as "Game". "Game.dll" is not a key in that case.
        StringHashMapInsert(m_AssemblyNameMap, core::string(name.c_str(), kMemScriptManager), static_cast<int>(i));
        const core::string shortName = DeletePathNameExtension(GetLastPathNameComponent(name.c_str()).c_str());
        StringHashMapInsert(m_AssemblyNameMap, core::string(shortName.c_str(), kMemScriptManager), static_cast<int>(i));
    }

    // With no assembly loaded there is no managed code to start, and the
    // core record's fill would only report every engine class missing.
    if (std::none_of(m_AssemblyImages.begin(), m_AssemblyImages.end(), [](ScriptingImage image) { return image != nullptr; }))
        return;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (ScriptingMethod initialize = core.veltoSynchronizationContextInitializeSynchronizationContext)
    {
        ScriptingMethodCall call(initialize);
        call.Invoke();
    }
    // This lookup comes back to the manager through the seam and needs the name map, so it cannot
    // move above the loop. A method that is not found is skipped without an error.
    if (ScriptingMethod registerCatcher =
            FindStaticMethodInAssembly("VeltoEngine.dll", "VeltoEngine", "UnhandledExceptionHandler", "RegisterUECatcher"))
    {
        ScriptingMethodCall call(registerCatcher);
        call.Invoke();
    }
}

void MonoManager::InitializeCommonClasses()
{
    FillCommonScriptingClasses(m_CommonClasses);
    // Null is possible here: LoadAssemblies returns before asking for the core record when no
    // assembly was loaded.
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingMethod setProjectFolder = core != nullptr ? core->stackTraceUtilitySetProjectFolder : nullptr;
    if (setProjectFolder == nullptr)
        return;
    core::string folder = GetFileSystem().GetCurrentDirectory();
    // An empty folder stays empty, because adding the slash would turn it into "/", the root.
    if (!folder.empty())
        folder += "/";
    ScriptingMethodCall call(setProjectFolder);
    call.AddStringUTF8(folder.c_str());
    call.Invoke();
}

ScriptingClass MonoManager::FindClassInAssembly(const char* assemblyName, const char* nameSpace, const char* className) const
{
    if (assemblyName == nullptr || nameSpace == nullptr || className == nullptr)
        return nullptr;
    // Answered ahead of the name map, so core library classes are found even when the stored list
    // does not name that library or nothing is loaded yet.
    if (std::strcmp(assemblyName, managed::kCorlibFileName) == 0)
        return GetScriptingClassFromName(GetCorlibImage(), nameSpace, className);
    auto found = m_AssemblyNameMap.Find(core::string(assemblyName, kMemTempAlloc));
    if (found == m_AssemblyNameMap.end())
        return nullptr;
    const int index = found->value;
    ScriptingImage image = GetAssemblyImage(index);
    if (ScriptingClass klass = image != nullptr ? GetScriptingClassFromName(image, nameSpace, className) : nullptr)
        return klass;
    // Only index 0 goes on to other assemblies. With types {0, 2, 1, 4}, a class missing from the
    // first is looked for in 1 and then 3; index 2 is passed over because 1 & 6 is 0. The first
    // match in list order wins.
    if (index != 0)
        return nullptr;
    for (size_t i = 1; i < m_AssemblyImages.size(); ++i)
    {
        // The type list may be shorter than the name list; an assembly without an entry counts as
        // 0 and is not searched.
        const int32_t types = i < m_AssemblyTypes.size() ? m_AssemblyTypes[i] : 0;
        if (m_AssemblyImages[i] == nullptr || (types & kAssemblyTypesSearchedAfterFirst) == 0)
            continue;
        if (ScriptingClass klass = GetScriptingClassFromName(m_AssemblyImages[i], nameSpace, className))
            return klass;
    }
    return nullptr;
}

int MonoManager::GetAssemblyIndex(ScriptingImage image) const
{
    // Without this check a null image would match the null entry of an assembly that is not loaded
    // and return its index.
    if (image == nullptr)
        return -1;
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
    {
        if (m_AssemblyImages[i] == image)
            return static_cast<int>(i);
    }
    return -1;
}

ScriptingImage MonoManager::GetAssemblyImage(int index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge size_t. The -1 from
    // GetAssemblyIndex therefore gives null here.
    return index >= 0 && static_cast<size_t>(index) < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
}

void MonoManager::ResolveScripts()
{
    // The count includes entries that are not loaded, so it is 0 only before LoadAssemblies or
    // with an empty name list.
    if (GetAssemblyCount() == 0)
        return;
    // A load runs awake code, which may add scripts to the list: the walk
    // goes over the ids as they were.
    const dynamic_array<InstanceID> scripts(m_Scripts, kMemTempAlloc);
    for (InstanceID id : scripts)
    {
        // Get may load the script from storage; an id that yields no object is skipped and the
        // walk goes on.
        if (MonoScript* script = PPtr<MonoScript>::FromInstanceID(id).Get())
            script->ResolveClass();
    }
}

MonoManager* GetMonoManager()
{
    return GetManagerFromSlotAs<MonoManager>(kMonoManagerSlot);
}

MonoManager* GetMonoManagerPtr()
{
    return GetMonoManager();
}

void ScriptLoadContext::Set(void* first, void* second)
{
    t_ScriptLoadContextFirst = first;
    t_ScriptLoadContextSecond = second;
}

void* ScriptLoadContext::GetFirst()
{
    return t_ScriptLoadContextFirst;
}

void* ScriptLoadContext::GetSecond()
{
    return t_ScriptLoadContextSecond;
}
