#include "Runtime/Misc/Startup/PlayerStartup.h"

#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/File/DamagedFiles.h"
#include "Runtime/File/FileCacherRead.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/Startup/EngineInitialization.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Misc/Startup/PlayerUtilities.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
bool s_RuntimeInitialized = false;

// The data folder the player started with; freed by the runtime's clean-up
// pass.
core::string* s_PlayerDataFolder = nullptr;

void InitPlayerDataFolder(void*) {}

void CleanupPlayerDataFolder(void*)
{
    delete s_PlayerDataFolder;
    s_PlayerDataFolder = nullptr;
}

InitCleanupRegistration s_PlayerDataFolderRecord;
InitCleanupAutoRegistration s_PlayerDataFolderRegistration(s_PlayerDataFolderRecord, InitPlayerDataFolder, CleanupPlayerDataFolder, 0);

constexpr int kFirstGlobalManagerSlots[] = {kPlayerSettingsSlot,   kInputManagerSlot,    kBuildSettingsSlot,
                                            kGraphicsSettingsSlot, kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot};

// The manager stored with local id slot + 1 in the file; null when the file
// has no loadable object there.
Object* LoadGlobalManagerObject(const char* path, int slot)
{
    PersistentManager& persistentManager = GetPersistentManager();
    const InstanceID instanceID = persistentManager.InstanceIDForPathAndLocalID(path, slot + 1);
    if (Object* loaded = InstanceIDToObjectIfLoaded(instanceID))
        return loaded;
    if (!persistentManager.IsObjectAvailable(instanceID))
        return nullptr;
    return persistentManager.LoadObjectByInstanceID(instanceID);
}

// A manager whose class is not the slot's is not installed.
void InstallGlobalManager(int slot, Object* manager)
{
    const Type* expected = GetManagerSlotType(slot);
    SetManagerInSlot(slot, expected != nullptr && manager->IsDerivedFrom(expected) ? manager : nullptr);
}

// The built-in resources sit in the data folder itself, whatever the folder
// is called (the player may be given any folder as its data).
void RegisterBuiltinResourceRemaps(const char* dataFolder)
{
    PersistentManager& persistentManager = GetPersistentManager();
    persistentManager.SetPathRemap("library/velto default resources", AppendPathName(dataFolder, "velto default resources").c_str());
    core::string extra("Resources/velto_builtin_extra");
    core::string lowered(extra);
    ToLowerASCIIPath(lowered.data());
    persistentManager.SetPathRemap(lowered.c_str(), extra.c_str());
}
} // namespace

void PlayerRuntimeSetup()
{
    if (s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = true;
    SetCurrentThreadAsMainThread();
    GetMemoryManager().Initialize();
    GetFileSystem();
    RunInitializeCallbacks();
    // The managed runtime starts before the engine initialises and registers
    // the internal calls as it starts, so it must know the list by then.
    GetScriptManagerStartServices().registerNativeCalls = &RegisterPlayerNativeCalls;
}

void PlayerRuntimeTeardown()
{
    if (!s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = false;
    RunCleanupCallbacks();
    DestroyFileSystem();
    CleanupPlayerLoop();
    GetMemoryManager().FrameMaintenance(true);
    GetMemoryManager().ReleaseAllocators();
}

namespace
{
// The files of the player's data without which it cannot run; a damaged
// one refuses the start. Every other file of the data is optional: its
// damage is named once and the part is skipped.
const char* const kCoreDataFiles[] = {"globalgamemanagers", "globalgamemanagers.assets", "velto default resources", "level0",
                                      "sharedassets0.assets"};

// Opens a serialized file of the data as the persistent manager will; a file
// that does not open is named once (its damage listed).
void CheckDataFileOpens(const core::string& path)
{
    SerializedFile* file = NewFileObject<SerializedFile>(kMemSerialization, kMemSerialization);
    const int32_t result = file->Open(path.c_str(), FileCacherRead::kSerializedFileBlockSize, false, 0, -1, kNoTransferFlags);
    if (result != kSerializedFileOpenSucceeded)
    {
        const uint64_t size = file->GetCache() != nullptr ? file->GetCache()->GetFileLength() : 0;
        ReportSerializedFileOpenResult(result, path.c_str(), size);
        NoteDamagedFile(path.c_str(), result == kSerializedFileInvalid ? "does not open as a serialized file" : "cannot be read by this player");
    }
    file->Release();
}

// Opens the data's serialized files before the engine reads from them: the
// core files after the global managers, then the other scenes' files and the
// resources, so that a damaged file is refused (a core one) or named once at
// the start (another one, which is then skipped when it is asked for).
void CheckDataFilesOpen(const char* dataFolder)
{
    for (const char* name : kCoreDataFiles)
    {
        const core::string path = AppendPathName(dataFolder, name);
        if (std::strcmp(name, "globalgamemanagers") != 0 && IsFile(path.c_str()))
            CheckDataFileOpens(path);
    }
    const core::string resources = AppendPathName(dataFolder, "resources.assets");
    if (IsFile(resources.c_str()))
        CheckDataFileOpens(resources);
    for (int level = 1;; ++level)
    {
        const core::string scene = AppendPathName(dataFolder, Format("level%d", level).c_str());
        const core::string shared = AppendPathName(dataFolder, Format("sharedassets%d.assets", level).c_str());
        const bool sceneThere = IsFile(scene.c_str()), sharedThere = IsFile(shared.c_str());
        if (!sceneThere && !sharedThere)
            break;
        if (sceneThere)
            CheckDataFileOpens(scene);
        if (sharedThere)
            CheckDataFileOpens(shared);
    }
}
} // namespace

core::string DescribeDamagedCoreData()
{
    DamagedFile archive;
    if (FindDamagedFileNamed("data.velto3d", &archive))
        return Format("The player data archive %s is damaged: it %s.", archive.path.c_str(), archive.what.c_str());
    for (const char* name : kCoreDataFiles)
    {
        DamagedFile damaged;
        if (!FindDamagedFileNamed(name, &damaged))
            continue;
        const char* dataFolder = GetPlayerDataFolder();
        const core::string archivePath = AppendPathName(dataFolder, "data.velto3d");
        if (IsFile(archivePath.c_str()))
            return Format("The player data archive %s is damaged: its file '%s' %s.", archivePath.c_str(), name, damaged.what.c_str());
        return Format("The player data in %s is damaged: the file '%s' %s.", dataFolder, name, damaged.what.c_str());
    }
    return core::string();
}

bool PlayerInitEngineNoGraphics(const char* dataFolder)
{
    WaitForNativeDebugger();

    if (s_PlayerDataFolder == nullptr)
        s_PlayerDataFolder = new core::string(kMemString);
    s_PlayerDataFolder->assign(dataFolder);
    GetFileSystem().SetCurrentDirectory(dataFolder);
    InitPersistentManager();
    RegisterBuiltinResourceRemaps(dataFolder);

    if (!InitializeEngine())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // The player has no edit mode: its world plays from the first object
    // it loads until PlayerCleanup.
    SetIsWorldPlaying(true);

    // A missing archive is no error to the install itself: the player goes on
    // with loose files, but says so.
    const core::string archivePath = AppendPathName(dataFolder, "data.velto3d");
    InstallArchiveFileSystemFactory();
    if (!IsFile(archivePath.c_str()))
        PrintConsole("Failed to install Player data archive: %s!\n", archivePath.c_str());
    else if (!GetFileSystem().InstallPlayerDataArchive(dataFolder, archivePath.c_str()))
    {
        // An archive that is there but fails its checks is no archive to do
        // without: what the player would run is not the app.
        const core::string damaged = DescribeDamagedCoreData();
        if (!damaged.empty())
        {
            PrintConsole("PlayerInitEngineNoGraphics: %s\n", damaged.c_str());
            return false;
        }
    }

    const core::string managersPath = AppendPathName(dataFolder, "globalgamemanagers");
    if (!IsFile(managersPath.c_str()))
    {
        PrintConsole("No GlobalGameManagers file was found at %s, quitting player!\n", dataFolder);
        return false;
    }
    // By name, as every later load of the file asks for it.
    const core::string error = LoadGlobalManagers("globalgamemanagers");
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    CheckDataFilesOpen(dataFolder);
    const core::string damaged = DescribeDamagedCoreData();
    if (!damaged.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics: %s\n", damaged.c_str());
        return false;
    }
    GetGlobalCallbacks().globalManagersLoaded.Invoke();
    return true;
}

const char* GetPlayerDataFolder()
{
    return s_PlayerDataFolder != nullptr ? s_PlayerDataFolder->c_str() : "";
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const char* unsupportedGpu = GetPlayerGfxDevice().GetUnsupportedGpuReason();
    if (unsupportedGpu[0] != '\0')
    {
        PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupportedGpu);
        return false;
    }
    WaitForManagedDebugger();

    const core::string error = LoadRemainingGlobalManagers("globalgamemanagers", "globalgamemanagers.assets");
    // A core file that a read found damaged on the way refuses the start,
    // with the file named once, rather than a player without its resources.
    const core::string damaged = DescribeDamagedCoreData();
    if (!error.empty() || !damaged.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", damaged.empty() ? error.c_str() : damaged.c_str());
        return false;
    }
    // The script manager has loaded its assemblies; the scripts the loads
    // awakened have no class yet, and the scenes' script components need it.
    if (MonoManager* scripts = GetMonoManager())
        scripts->ResolveScripts();

    GetPlayerShaderServices().SetShaderTimeValues(-1.0f);
    GetPlayerGfxDevice().SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
    GetGlobalCallbacks().playerGraphicsInitialized.Invoke();
    return true;
}

core::string LoadGlobalManagers(const char* path)
{
    for (int slot : kFirstGlobalManagerSlots)
    {
        Object* manager = LoadGlobalManagerObject(path, slot);
        if (manager == nullptr)
            return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with mismatching\r\n"
                          "editor and platform support versions.",
                          GetManagerSlotClassName(slot), slot);
        InstallGlobalManager(slot, manager);
    }
    return core::string();
}

core::string LoadRemainingGlobalManagers(const char* path, const char* assetsPath)
{
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        if (GetManagerFromSlot(slot) != nullptr)
            continue;
        if (Object* manager = LoadGlobalManagerObject(path, slot))
            InstallGlobalManager(slot, manager);
    }
    if (IsFile(GetFileSystem().ResolvePath(assetsPath).c_str()) && GetPersistentManager().LoadFileCompletely(assetsPath))
        return Format("Failed to load %s", assetsPath);
    return core::string();
}

LoadSceneOperation* PlayerLoadFirstScene(bool asynchronous)
{
    if (TimeManager* timeManager = GetTimeManager())
        timeManager->ResetTime();

    // The build settings name the first scene's path; its files are always
    // the first level's.
    BuildSceneFiles files;
    if (!GetSceneFileNames(nullptr, 0, files))
        files.path = "level0";
    LoadSceneParameters parameters;
    parameters.mode = LoadSceneOperation::kFirstScene;
    RuntimeSceneManager& sceneManager = GetSceneManager();
    if (asynchronous)
        return sceneManager.LoadSceneAsync(files.path.c_str(), "level0", "sharedassets0.assets", nullptr, 0, parameters);
    sceneManager.LoadScene(files.path.c_str(), "level0", "sharedassets0.assets", nullptr, 0, parameters);
    return nullptr;
}

LoadSceneOperation* PlayerLoadFirstSceneGuarded(bool asynchronous)
{
    GetGlobalCallbacks().beforeFirstScene.Invoke();
    IVRDevice* vrDevice = GetVRDeviceInterface();
    if (vrDevice != nullptr && vrDevice->ClaimFirstSceneLoad())
        return nullptr;
    return PlayerLoadFirstScene(asynchronous);
}
