/*
 * Keeps the registry of loaded bundles and answers core code's questions from it through one
 * stateless interface object. The loader's changes go through AddBundle and RemoveBundle, which
 * take the write lock themselves, while the lookups take no lock and leave that to their callers.
 * The interface methods therefore hold the read lock for as long as they use a bundle pointer they
 * looked up. Objects are found through ranges, which are slices of a bundle's preload table, and
 * each index is checked against the table before use.
 */
#include "Runtime/PreloadManager/AssetBundleManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/PreloadManager/AssetBundleInterface.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/Word.h"

namespace
{
RuntimeStatic<AssetBundleManager> s_AssetBundleManager(kMemManager, 16, "Managers", "AssetBundleManager", kRuntimeStaticCreateAtInitialize);

const char* BundleLastComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The last path component without its extension.
core::string BundleSceneNameOf(const char* path)
{
    // Only the last component is searched for a dot, and only its last dot counts: "v1.2/Main"
    // gives "Main" and "a.b.velto" gives "a.b".
    const char* last = BundleLastComponent(path);
    const char* dot = std::strrchr(last, '.');
    core::string name;
    name.append(last, dot != nullptr ? static_cast<size_t>(dot - last) : std::strlen(last));
    return name;
}

bool BundleEndsWithNoCase(const core::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    // The length test comes first because the subtraction would wrap for text shorter than the
    // suffix.
    return text.size() >= length && StrICmp(text.c_str() + text.size() - length, suffix) == 0;
}

// "Assets" as the first whole path component, ignoring case.
bool BundleUnderAssets(const core::string& text)
{
    // The slash is part of the match, so "assets/x" passes and "AssetsOld/x" does not.
    return text.size() >= 7 && StrNICmp(text.c_str(), "Assets/", 7) == 0;
}

// The build settings' scene-path rule: under "Assets/" and ending ".velto".
core::string BundleScenePathKey(const char* scene)
{
    // "Levels/Main" becomes "Assets/Levels/Main.velto". Text that already fits the rule is
    // returned in the case it was given.
    core::string key(scene);
    if (!BundleUnderAssets(key))
        key = core::string("Assets/") + key;
    if (!BundleEndsWithNoCase(key, ".velto"))
        key += ".velto";
    return key;
}

// The registry lock covers just this lookup, so the answer is a snapshot; only the id is used
// afterwards, never the object pointer.
bool IsLiveObject(InstanceID id)
{
    ObjectRegistryLock lock;
    return InstanceIDToObjectIfLoaded(id) != nullptr;
}

// What core code asks of the module; no state of its own.
class AssetBundleInterfaceImpl : public IAssetBundle
{
public:
    const char* GetArchivePrefix() override { return kArchivePrefix; }
    bool GetScenePaths(const char* scene, core::string& scenePath, core::string& sceneFile, core::string& sharedAssetsFile) override;
    void CollectPreloadDependencies(const std::vector<SharedString>& dependencies, dynamic_array<InstanceID>& instanceIDs, bool sort) override;
    void CollectLoadedBundleObjects(dynamic_array<InstanceID>& instanceIDs) override;
    bool IsAssetBundleType(const Type* type) override;
    bool FindObjectsByName(Object* bundle, const char* name, dynamic_array<InstanceID>& instanceIDs) override;
};
AssetBundleInterfaceImpl s_AssetBundleInterface;

// Text without a slash is taken as a scene name and matched ignoring case; anything else is
// completed to a full scene path and looked up by that. Both ways yield the bundle and the scene
// path under which a recorded file name is searched.
bool AssetBundleInterfaceImpl::GetScenePaths(const char* scene, core::string& scenePath, core::string& sceneFile,
                                             core::string& sharedAssetsFile)
{
    if (scene == nullptr)
        return false;
    AssetBundleManager& manager = GetAssetBundleManager();
    ReadLockScope lock(manager.GetLock());
    AssetBundleContents* bundle = nullptr;
    if (std::strchr(scene, '/') == nullptr)
    {
        // AddBundle stores these keys in lower case and without extension, so the name has to be
        // lowered here. The loop then recovers the full path as the bundle spells it; if two
        // scenes share the name, the first in set order wins.
        bundle = manager.FindBySceneName(ToLower(core::string(scene)));
        if (bundle != nullptr)
            for (const core::string& path : bundle->scenePaths)
                if (StrICmp(BundleSceneNameOf(path.c_str()).c_str(), scene) == 0)
                {
                    scenePath = path;
                    break;
                }
    }
    else
    {
        const core::string key = BundleScenePathKey(scene);
        bundle = manager.FindByScenePath(key);
        if (bundle != nullptr)
            scenePath = key;
    }
    // A bundle counts only when its archive was read and has at least one node. scenePath may
    // already be written at this point, so the outputs mean something only when the result is
    // true.
    if (bundle == nullptr || bundle->storage == nullptr || !bundle->storageRead || bundle->storage->GetNodes().empty())
        return false;
    // Without a recorded name null is passed on, which selects the "BuildPlayer-" form.
    auto recorded = bundle->sceneFileNames.find(scenePath);
    MakeBundleScenePaths(bundle->storage->GetNamePrefix().c_str(), scene,
                         recorded != bundle->sceneFileNames.end() ? recorded->second.c_str() : nullptr, sceneFile, sharedAssetsFile);
    return true;
}

// Walks the preload ranges depth first with an explicit stack. An id enters visited once, which
// ends cycles and removes duplicates. Live objects stay in the result but are not expanded. An
// empty list is left as it is.
void AssetBundleInterfaceImpl::CollectPreloadDependencies(const std::vector<SharedString>& dependencies,
                                                          dynamic_array<InstanceID>& instanceIDs, bool sort)
{
    if (instanceIDs.empty())
        return;
    struct Work
    {
        InstanceID id;
        // The bundle whose table named this id, searched before the dependencies; null for ids
        // from the caller's list.
        AssetBundleContents* hint;
    };
    std::set<InstanceID> visited;
    std::vector<Work> work;
    for (InstanceID id : instanceIDs)
        if (visited.insert(id).second && !IsLiveObject(id))
            work.push_back(Work{id, nullptr});
    AssetBundleManager& manager = GetAssetBundleManager();
    while (!work.empty())
    {
        const Work item = work.back();
        work.pop_back();
        ReadLockScope lock(manager.GetLock());
        AssetBundleContents* found = nullptr;
        const AssetBundlePreloadRange* range = nullptr;
        // The first bundle with a range for the id wins; later calls return at once.
        const auto lookIn = [&](AssetBundleContents* bundle) {
            if (bundle == nullptr || range != nullptr)
                return;
            auto it = bundle->preloadRanges.find(item.id);
            if (it != bundle->preloadRanges.end())
            {
                found = bundle;
                range = &it->second;
            }
        };
        lookIn(item.hint);
        for (const SharedString& name : dependencies)
            if (!name.IsNull())
                lookIn(manager.FindByName(name.c_str()));
        // An id that no searched bundle knows still stays in the result, since it is already in
        // visited.
        if (range == nullptr)
            continue;
        // With first = 1 and count = 2, table entries 1 and 2 are taken. A range running past the
        // table is cut at its end.
        for (int32_t i = 0; i < range->count; ++i)
        {
            const int32_t index = range->first + i;
            if (index < 0 || static_cast<size_t>(index) >= found->preloadTable.size())
                break;
            const InstanceID next = found->preloadTable[index];
            if (visited.insert(next).second && !IsLiveObject(next))
                work.push_back(Work{next, found});
        }
    }
    // The list is rebuilt from the set, so the caller's order is lost and ids come out in
    // ascending order unless the sort below rearranges them.
    instanceIDs.clear();
    for (InstanceID id : visited)
        instanceIDs.push_back(id);
    if (sort)
        SortInstanceIDsForLoading(instanceIDs, false);
}

// Ids are gathered in a set so that one listed by several bundles is added once. They are appended
// to the caller's list, whose earlier content is neither cleared nor compared.
void AssetBundleInterfaceImpl::CollectLoadedBundleObjects(dynamic_array<InstanceID>& instanceIDs)
{
    std::set<InstanceID> ids;
    AssetBundleManager& manager = GetAssetBundleManager();
    {
        ReadLockScope lock(manager.GetLock());
        for (const auto& entry : manager.GetLoaded())
        {
            // The registry lock is taken before a bundle's own object lock; code that needs both
            // must keep this order to avoid a deadlock.
            Mutex::AutoUnlock objects(entry.second->objectIDsLock);
            ids.insert(entry.second->objectIDs.begin(), entry.second->objectIDs.end());
        }
    }
    for (InstanceID id : ids)
        instanceIDs.push_back(id);
}

bool AssetBundleInterfaceImpl::IsAssetBundleType(const Type* type)
{
    // The null test matters because a failed type lookup would otherwise equal a null argument.
    // Only the exact type matches here, while FindObjectsByName also accepts derived ones.
    return type != nullptr && type == FindTypeByName("AssetBundle");
}

// Appends the preload objects of the assets filed under the name. The maps are tried from most to
// least specific, and the first one with a match ends the search.
bool AssetBundleInterfaceImpl::FindObjectsByName(Object* bundleObject, const char* name, dynamic_array<InstanceID>& instanceIDs)
{
    const Type* bundleType = FindTypeByName("AssetBundle");
    if (bundleObject == nullptr || name == nullptr || bundleType == nullptr || !bundleObject->IsDerivedFrom(bundleType))
        return false;
    AssetBundleManager& manager = GetAssetBundleManager();
    ReadLockScope lock(manager.GetLock());
    AssetBundleContents* bundle = manager.FindLoaded(bundleObject->GetInstanceID());
    if (bundle == nullptr)
        return false;
    core::string key(name);
    // Keys are compared with forward slashes, so Icons\a.png is looked up as Icons/a.png. Lowering
    // happens only for bundles flagged as storing their names that way.
    std::replace(key.begin(), key.end(), '\\', '/');
    if ((bundle->flags & AssetBundleContents::kNamesInLowerCase) != 0)
        key = ToLower(key);
    const std::multimap<core::string, AssetBundlePreloadRange>* maps[] = {&bundle->byAssetPath, &bundle->byFileName,
                                                                          &bundle->byFileNameWithoutExtension};
    const bool isPath = key.find('/') != core::string::npos;
    bool matched = false;
    for (size_t m = 0; m < 3 && !matched; ++m)
    {
        // A key with a slash can only be an asset path, so the two file-name maps are skipped.
        if (m > 0 && isPath)
            break;
        auto range = maps[m]->equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
        {
            // Set per entry, not per object: an asset with an empty range still reports success.
            // All entries sharing the key contribute.
            matched = true;
            for (int32_t i = 0; i < it->second.count; ++i)
            {
                const int32_t index = it->second.first + i;
                if (index >= 0 && static_cast<size_t>(index) < bundle->preloadTable.size())
                    instanceIDs.push_back(bundle->preloadTable[index]);
            }
        }
    }
    return matched;
}
} // namespace

void AssetBundleManager::AddBundle(const char* name, InstanceID bundleObject, AssetBundleContents& bundle)
{
    WriteLockScope lock(m_Lock);
    const core::string key(name != nullptr ? name : "");
    // Insertion at the lower bound keeps the vector sorted for FindByName. With equal names the
    // newcomer lands in front and is the one found.
    auto position = std::lower_bound(m_ByName.begin(), m_ByName.end(), key,
                                     [](const std::pair<core::string, AssetBundleContents*>& entry, const core::string& text) {
                                         return std::strcmp(entry.first.c_str(), text.c_str()) < 0;
                                     });
    m_ByName.insert(position, {key, &bundle});
    m_Loaded[bundleObject] = &bundle;
    for (const core::string& path : bundle.scenePaths)
    {
        // If two bundles hold the same scene, the one registered last takes over the key.
        m_ByScenePath[path] = &bundle;
        m_BySceneName[ToLower(BundleSceneNameOf(path.c_str()))] = &bundle;
    }
}

// An unknown id changes nothing, so removing twice is harmless.
void AssetBundleManager::RemoveBundle(InstanceID bundleObject)
{
    WriteLockScope lock(m_Lock);
    auto loaded = m_Loaded.find(bundleObject);
    if (loaded == m_Loaded.end())
        return;
    AssetBundleContents* bundle = loaded->second;
    m_Loaded.erase(loaded);
    // The name and scene keys aren't at hand, so these indexes are swept by pointer. A key that
    // another bundle has taken over stays with that bundle.
    std::erase_if(m_ByName, [bundle](const auto& entry) { return entry.second == bundle; });
    std::erase_if(m_ByScenePath, [bundle](const auto& entry) { return entry.second == bundle; });
    std::erase_if(m_BySceneName, [bundle](const auto& entry) { return entry.second == bundle; });
}

// The comparison must match the one AddBundle sorts by, and the name must not be null. The search
// stops at the first entry not below the name, hence the equality test: among "a" and "c", looking
// for "b" lands on "c" and gives null.
AssetBundleContents* AssetBundleManager::FindByName(const char* name) const
{
    auto position = std::lower_bound(m_ByName.begin(), m_ByName.end(), name,
                                     [](const std::pair<core::string, AssetBundleContents*>& entry, const char* text) {
                                         return std::strcmp(entry.first.c_str(), text) < 0;
                                     });
    return position != m_ByName.end() && std::strcmp(position->first.c_str(), name) == 0 ? position->second : nullptr;
}

AssetBundleContents* AssetBundleManager::FindLoaded(InstanceID bundleObject) const
{
    auto it = m_Loaded.find(bundleObject);
    return it != m_Loaded.end() ? it->second : nullptr;
}

AssetBundleContents* AssetBundleManager::FindByScenePath(const core::string& path) const
{
    auto it = m_ByScenePath.find(path);
    return it != m_ByScenePath.end() ? it->second : nullptr;
}

// Expects the name in lower case and without extension, as AddBundle files it.
AssetBundleContents* AssetBundleManager::FindBySceneName(const core::string& name) const
{
    auto it = m_BySceneName.find(name);
    return it != m_BySceneName.end() ? it->second : nullptr;
}

AssetBundleManager& GetAssetBundleManager()
{
    // Dereferenced without a check, so call this only while the registry exists.
    return *s_AssetBundleManager;
}

void InstallAssetBundleInterface()
{
    Seam<IAssetBundle>::Install(&s_AssetBundleInterface);
}

void RemoveAssetBundleInterface()
{
    Seam<IAssetBundle>::Install(nullptr);
}
