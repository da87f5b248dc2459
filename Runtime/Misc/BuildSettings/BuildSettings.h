#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/Hash128Transfer.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Guid.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

// What the player was built with (manager slot 10, read from
// "globalgamemanagers"): the scenes in build order, the plug-ins to preload,
// the VR devices and build tags, the build's GUID, feature switches, the
// version of the engine that wrote the data, hashes of the runtime classes
// and scripts, and the graphics APIs in order of preference.
//
// Reading refuses data written by an engine older than "5.0.0a1": right
// after "m_Version" is read, an older version logs "Incompatible build
// settings." and ends the process with status 1. After load the level file
// of each scene is named "level%d" with its build index.
//
// While the class is initialised, the scene loader finds build scenes
// through it (Seam<BuildSceneList>::Install).
//
// Threads: loaded and read on the main thread.
class BuildSettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 141;
    // The oldest engine whose data is read.
    static constexpr const char* kOldestCompatibleVersion = "5.0.0a1";
    // The version a made object carries until data or code sets one: older
    // than every compatible version, so data that never set it is refused.
    static constexpr const char* kDefaultVersion = "1.6.0";

    // A runtime class's hash; a null type is stored with id -1.
    using RuntimeClassHash = std::pair<const Type*, Hash128>;
    using ScriptHash = std::pair<Hash128, Hash128>;

    BuildSettings(MemLabelId label, ObjectCreationMode mode);

    // Installs the build-scene lookups of the scene loader; CleanupClass
    // removes them.
    static void InitializeClass();
    static void CleanupClass();

    // Names the level file of each scene.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // The scene path at the build index; empty outside 0 .. count - 1.
    core::string GetScenePathAt(int32_t buildIndex) const;
    // The build index of a scene by name or path (see the .cpp), or -1.
    int32_t GetSceneIndex(const char* name) const;
    int32_t GetSceneCount() const { return static_cast<int32_t>(m_Scenes.size()); }
    const std::vector<core::string>& GetScenes() const { return m_Scenes; }
    void SetScenes(const std::vector<core::string>& scenes) { m_Scenes = scenes; }
    // "level%d" for each scene, named after load; empty before.
    const std::vector<core::string>& GetLevelNames() const { return m_LevelNames; }

    const std::vector<core::string>& GetPreloadedPlugins() const { return m_PreloadedPlugins; }
    const std::vector<core::string>& GetEnabledVRDevices() const { return m_EnabledVRDevices; }
    const std::vector<core::string>& GetBuildTags() const { return m_BuildTags; }
    const GUID& GetBuildGUID() const { return m_BuildGUID; }
    // Ordered by the type's persistent id (none first), then by the hash.
    const std::vector<RuntimeClassHash>& GetRuntimeClassHashes() const { return m_RuntimeClassHashes; }
    // In the order read.
    const std::vector<ScriptHash>& GetScriptHashes() const { return m_ScriptHashes; }

    bool GetHasShadows() const { return m_HasShadows; }
    bool GetHasSoftShadows() const { return m_HasSoftShadows; }
    bool GetHasLocalLightShadows() const { return m_HasLocalLightShadows; }
    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    bool GetIsDebugBuild() const { return m_IsDebugBuild; }
    // Scripts get mouse events only when set.
    bool GetUsesOnMouseEvents() const { return m_UsesOnMouseEvents; }
    void SetUsesOnMouseEvents(bool uses) { m_UsesOnMouseEvents = uses; }
    bool GetHasClusterRendering() const { return m_HasClusterRendering; }

    const core::string& GetVersion() const { return m_Version; }
    void SetVersion(const char* version) { m_Version = version; }

    // Graphics device types in order of preference (16 Metal, 11 OpenGL ES 3,
    // 8 OpenGL ES 2).
    const dynamic_array<int32_t>& GetGraphicsAPIs() const { return m_GraphicsAPIs; }
    void SetGraphicsAPIs(const dynamic_array<int32_t>& apis) { m_GraphicsAPIs = apis; }

private:
    // Ends the process when the version read is older than the oldest
    // compatible one.
    void RefuseIncompatibleVersion() const;
    template <class TransferFunction> void TransferRuntimeClassHashes(TransferFunction& transfer);

    std::vector<core::string> m_Scenes;
    std::vector<core::string> m_LevelNames;
    std::vector<core::string> m_PreloadedPlugins;
    std::vector<core::string> m_EnabledVRDevices;
    std::vector<core::string> m_BuildTags;
    GUID m_BuildGUID;
    std::vector<RuntimeClassHash> m_RuntimeClassHashes;
    std::vector<ScriptHash> m_ScriptHashes;
    bool m_HasShadows = true;
    bool m_HasSoftShadows = true;
    bool m_HasLocalLightShadows = true;
    bool m_EnableDynamicBatching = true;
    bool m_IsDebugBuild = true;
    bool m_UsesOnMouseEvents = true;
    bool m_HasClusterRendering = false;
    core::string m_Version{kDefaultVersion};
    dynamic_array<int32_t> m_GraphicsAPIs{kMemDynamicArray};
};

// Fuzz targets of the settings' reads only: `refused` runs in place of the
// end of the process when a read version is refused (after its error), and
// the read goes on.
struct BuildSettingsVersionRefusal
{
    void (*refused)() = nullptr;
};
VELTO_SEAM(BuildSettingsVersionRefusal, GetBuildSettingsVersionRefusal, "(tests)")

// The build settings of manager slot 10; null before the global managers are
// loaded (both names).
BuildSettings* GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

// Registers BuildSettings (id 141, base GlobalGameManager) in the module.
void RegisterClass_BuildSettings(const char* moduleName);

// A scene's name as the build-scene lookups compare it: in "Assets/", the
// last path component without extension; elsewhere the path without
// extension.
core::string SceneNameFromPath(const core::string& path);
// The project path of a scene: "Assets/" in front unless it lies there, and
// ".velto" behind unless it ends so.
core::string ScenePathFromName(const core::string& name);

// Map order of the runtime class hashes: by the type's persistent id (no
// type first), then by the hash's two 64-bit halves.
void SortRuntimeClassHashes(std::vector<BuildSettings::RuntimeClassHash>& hashes);

// One runtime class hash as stored: the type's persistent id and the hash.
struct StoredRuntimeClassHash
{
    int32_t persistentTypeID = -1;
    Hash128 hash;

    static constexpr size_t kSerializedMinimumSize = 20;
    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(persistentTypeID, "first", "Type*");
        transfer.Transfer(hash, "second");
    }
};

template <class TransferFunction> void BuildSettings::TransferRuntimeClassHashes(TransferFunction& transfer)
{
    std::vector<StoredRuntimeClassHash> stored;
    if constexpr (TransferFunction::kIsWriting)
        for (const RuntimeClassHash& entry : m_RuntimeClassHashes)
            stored.push_back({entry.first != nullptr ? entry.first->persistentTypeID : -1, entry.second});
    transfer.TransferWithTypeString(stored, "runtimeClassHashes", "map");
    if constexpr (TransferFunction::kIsReading)
    {
        m_RuntimeClassHashes.clear();
        for (const StoredRuntimeClassHash& entry : stored)
            m_RuntimeClassHashes.emplace_back(entry.persistentTypeID != -1 ? LookupOrPlaceholderTypeByID(entry.persistentTypeID) : nullptr,
                                              entry.hash);
        SortRuntimeClassHashes(m_RuntimeClassHashes);
    }
}

// Serialized version 2. Every string and list is followed by an alignment
// point, and so is the last switch.
template <class TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scenes, "scenes");
    transfer.Transfer(m_PreloadedPlugins, "preloadedPlugins");
    transfer.Transfer(m_EnabledVRDevices, "enabledVRDevices");
    transfer.Transfer(m_BuildTags, "buildTags");
    transfer.Transfer(m_BuildGUID, "buildGUID");
    transfer.Transfer(m_HasShadows, "hasShadows");
    transfer.Transfer(m_HasSoftShadows, "hasSoftShadows");
    transfer.Transfer(m_HasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(m_HasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    if constexpr (TransferFunction::kIsReading)
        RefuseIncompatibleVersion();
    TransferRuntimeClassHashes(transfer);
    transfer.TransferWithTypeString(m_ScriptHashes, "scriptHashes", "map");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}
