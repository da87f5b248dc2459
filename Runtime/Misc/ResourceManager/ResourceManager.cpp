/*
 * Keeps two lookups: a multimap from lower-case path to assets, and a list of dependency entries
 * sorted by instance id. GetPathRange answers from the first. PreloadDependencies walks the
 * second, finding each asset's entry through the binary search in FindDependency. That search
 * needs the list sorted, so AddDependencies sorts after each addition, as Transfer does after
 * reading.
 */
#include "Runtime/Misc/ResourceManager/ResourceManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Utilities/HashSet.h"
#include "Runtime/Utilities/Word.h"

VELTO_IMPLEMENT_OBJECT_TRANSFER(ResourceManager)

namespace
{
const TypeAttribute kResourceManagerAttributes[] = {{TypeOf<NotFollowedByUnusedAssetCollector>(), nullptr}};

bool DependencyBefore(const ResourceManager::Dependency& entry, InstanceID instanceID)
{
    return entry.m_Object.GetInstanceID() < instanceID;
}

// The type of an object without loading it: the loaded object's, else the
// one its file records.
const Type* ResourceDependencyType(InstanceID instanceID)
{
    if (Object* loaded = InstanceIDToObjectIfLoaded(instanceID))
        return loaded->GetType();
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    // A null type means that the object is neither loaded nor known to a persistent manager; the
    // script pass then does not load it.
    return persistentManager != nullptr ? persistentManager->GetSerializedType(instanceID) : nullptr;
}
} // namespace

void RegisterClass_ResourceManager(const char* moduleName)
{
    RegisterObjectClass<ResourceManager>(ResourceManager::kPersistentTypeID, "ResourceManager", "", moduleName, kResourceManagerAttributes,
                                         1);
}

ResourceManager::ResourceManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode, kResourceManagerSlot), m_DependentAssets(label)
{
}

ResourceManager::Range ResourceManager::GetPathRange(const core::string& path) const
{
    return m_Container.equal_range(ToLower(path));
}

void ResourceManager::AddResource(const core::string& path, PPtr<Object> object)
{
    // Lowered just as GetPathRange lowers its query, so "UI/Icon" and "ui/icon" meet under one
    // key.
    m_Container.emplace(ToLower(path), object);
}

void ResourceManager::AddDependencies(PPtr<Object> object, const std::vector<PPtr<Object>>& dependencies)
{
    Dependency& entry = m_DependentAssets.emplace_back();
    entry.m_Object = object;
    entry.m_Dependencies.assign(dependencies.data(), dependencies.data() + dependencies.size());
    SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    // Being stable, the sort keeps entries for the same asset in their order, and FindDependency
    // returns the first of them.
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const Dependency& a, const Dependency& b)
                     { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });
}

const ResourceManager::Dependency* ResourceManager::FindDependency(InstanceID instanceID) const
{
    const Dependency* entry = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID, &DependencyBefore);
    if (entry == m_DependentAssets.end() || entry->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return entry;
}

void ResourceManager::PreloadDependencies(InstanceID instanceID)
{
    // The script pass comes first, so scripts found in the graph are requested before the second
    // pass asks for everything else.
    PreloadDependencyPass(instanceID, true);
    PreloadDependencyPass(instanceID, false);
}

// Depth first, each dependency loaded before its own are walked. An explicit
// stack rather than recursion: a file's dependency chain may be arbitrarily
// long.
void ResourceManager::PreloadDependencyPass(InstanceID instanceID, bool scriptsOnly)
{
    // One asset being walked, with the index of its next dependency. The entry pointer needs
    // m_DependentAssets to stay unchanged during the walk.
    struct Step
    {
        const Dependency* entry;
        size_t next;
    };
    HashSet<InstanceID, JenkinsHasher32> visited(kMemTempAlloc);
    dynamic_array<Step> stack(kMemTempAlloc);
    auto enter = [&](InstanceID id)
    {
        // Ends cycles: with A depending on B and B on A, the second arrival at A pushes nothing.
        if (visited.Contains(id))
            return;
        const Dependency* entry = FindDependency(id);
        if (entry == nullptr)
            return;
        visited.Insert(id);
        stack.push_back({entry, 0});
    };

    enter(instanceID);
    while (!stack.empty())
    {
        Step& step = stack.back();
        if (step.next == step.entry->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        // The index advances before enter runs, because a push may move the stack's storage and
        // leave the step reference dangling.
        const InstanceID dependency = step.entry->m_Dependencies[step.next++].GetInstanceID();
        if (dependency == kInstanceIDNone)
            continue;
        // Called for its loading effect; the returned object is not needed.
        if (!scriptsOnly)
            InstanceIDToObjectUnchecked(dependency);
        else if (const Type* type = ResourceDependencyType(dependency); type != nullptr && type->IsDerivedFrom(TypeOf<MonoScript>()))
            InstanceIDToObjectUnchecked(dependency);
        // Walked even when the script pass did not load the dependency, so a script behind a
        // non-script asset is still found.
        enter(dependency);
    }
}

ResourceManager* GetResourceManager()
{
    return GetManagerFromSlotAs<ResourceManager>(kResourceManagerSlot);
}
