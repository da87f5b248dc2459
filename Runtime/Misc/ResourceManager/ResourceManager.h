#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The assets scripts may load by path (manager slot 12, from
// "globalgamemanagers"), under their lower-case paths, several per path, and
// what each of them depends on. Filled once when the global managers load,
// read-only afterwards; main thread.
//
// Its references do not keep the listed assets alive: the class declares the
// attribute that stops the unused-asset collector at its objects.
class ResourceManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 147;

    struct Dependency
    {
        PPtr<Object> m_Object;
        dynamic_array<PPtr<Object>> m_Dependencies{kMemDynamicArray};

        static const char* GetTypeString() { return "ResourceManager_Dependency"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            TRANSFER(m_Object);
            TRANSFER(m_Dependencies);
        }
    };

    // Keys compared bytewise; entries with one path keep their insertion
    // order.
    using Container = std::multimap<core::string, PPtr<Object>>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    ResourceManager(MemLabelId label, ObjectCreationMode mode);

    bool BoolClassQuery() const override { return true; }

    // The entries whose key is the path with its ASCII letters lowered; an
    // empty range when none. Backslashes are the caller's to turn into "/".
    Range GetPathRange(const core::string& path) const;
    // Every entry, in key order.
    Range GetContainer() const { return {m_Container.begin(), m_Container.end()}; }
    const dynamic_array<Dependency>& GetDependentAssets() const { return m_DependentAssets; }

    // Loads the asset's dependencies, then theirs: one pass loading only
    // scripts, then one loading everything. Each pass visits an asset once.
    // An asset without a dependency entry loads nothing.
    void PreloadDependencies(InstanceID instanceID);
    // One of those passes, from a fresh visited set.
    void PreloadDependencyPass(InstanceID instanceID, bool scriptsOnly);

    // What the data maker fills before writing: the path is stored lower-cased.
    void AddResource(const core::string& path, PPtr<Object> object);
    void AddDependencies(PPtr<Object> object, const std::vector<PPtr<Object>>& dependencies);

private:
    const Dependency* FindDependency(InstanceID instanceID) const;
    void SortDependentAssets();

    dynamic_array<Dependency> m_DependentAssets;
    Container m_Container;
};

// Stored: "m_Container" (path and reference per entry, in key order), then
// "m_DependentAssets". Reading replaces both, keeps the file's order among
// equal paths and sorts the dependencies by their asset's instance id.
template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsReading)
        m_Container.clear();
    TRANSFER(m_Container);
    TRANSFER(m_DependentAssets);
    if constexpr (TransferFunction::kIsReading)
        SortDependentAssets();
}

// The resource manager of manager slot 12; null while the slot holds none.
ResourceManager* GetResourceManager();

// The class's registration entry, which the module's registration adds
// (ResourcesModule.h), called with its module name.
void RegisterClass_ResourceManager(const char* moduleName);
