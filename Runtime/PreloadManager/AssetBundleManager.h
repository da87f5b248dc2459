#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class ArchiveStorageReader;

// A run of a bundle's preload table: the objects to load with an asset.
struct AssetBundlePreloadRange
{
    int32_t first = 0;
    int32_t count = 0;
};

// What the registry reads of a loaded bundle. The bundle fills it when it
// loads and keeps it while it is registered.
struct AssetBundleContents
{
    enum Flags : uint32_t
    {
        kNamesInLowerCase = 0x4,
    };

    dynamic_array<InstanceID> preloadTable{kMemDynamicArray};
    std::multimap<core::string, AssetBundlePreloadRange> byAssetPath;
    std::multimap<core::string, AssetBundlePreloadRange> byFileName;
    std::multimap<core::string, AssetBundlePreloadRange> byFileNameWithoutExtension;
    uint32_t flags = 0;
    std::set<core::string> scenePaths;
    // A scene's file name inside the bundle, when recorded.
    std::map<core::string, core::string> sceneFileNames;
    std::unordered_map<InstanceID, AssetBundlePreloadRange> preloadRanges;
    // The bundle's objects, guarded by their own lock.
    dynamic_array<InstanceID> objectIDs{kMemDynamicArray};
    Mutex objectIDsLock;
    // The archive the bundle's files are mounted from, and whether it was
    // read successfully.
    ArchiveStorageReader* storage = nullptr;
    bool storageRead = false;
};

// The registry of loaded bundles: by name, by the bundle object's id, and by
// the paths and names of the scenes they hold. Lookups take the read side of
// its lock, the bundle loader's changes the write side.
class AssetBundleManager
{
public:
    // Registers a bundle under its name and its object's id, with its scenes.
    void AddBundle(const char* name, InstanceID bundleObject, AssetBundleContents& bundle);
    void RemoveBundle(InstanceID bundleObject);

    ReadWriteLock& GetLock() { return m_Lock; }
    // The lookups below expect the lock held (either side).
    AssetBundleContents* FindByName(const char* name) const;
    AssetBundleContents* FindLoaded(InstanceID bundleObject) const;
    AssetBundleContents* FindByScenePath(const core::string& path) const;
    AssetBundleContents* FindBySceneName(const core::string& name) const;
    const std::unordered_map<InstanceID, AssetBundleContents*>& GetLoaded() const { return m_Loaded; }

private:
    // Sorted by byte-wise comparison of the names.
    std::vector<std::pair<core::string, AssetBundleContents*>> m_ByName;
    std::unordered_map<InstanceID, AssetBundleContents*> m_Loaded;
    std::map<core::string, AssetBundleContents*> m_ByScenePath;
    std::map<core::string, AssetBundleContents*> m_BySceneName;
    ReadWriteLock m_Lock;
};

// The registry, created by the engine's initialise pass and destroyed by its
// clean-up pass.
AssetBundleManager& GetAssetBundleManager();

// The asset-bundle module's start and end: installs and removes the interface
// object core code reaches the module through (GetAssetBundleInterface).
void InstallAssetBundleInterface();
void RemoveAssetBundleInterface();
