#include "Runtime/GI/GIDataStore.h"

#include "Host/GIKit/GeoMemory.h"
#include "Runtime/GI/GIDataReaders.h"
#include "Runtime/GI/GISceneDataLoading.h"

void GISystemData::ReleaseRadiosityBuffers()
{
    for (void** buffer : {&albedoTextureData, &emissiveTextureData, &dynamicMaterialWorkspace, &albedoBuffer, &emissiveBuffer})
    {
        GEO_ALIGNED_FREE(*buffer, "GIRuntimeBuffer");
        *buffer = nullptr;
    }
}

void GISystemData::Release()
{
    FreeInputWorkspace(inputWorkspace);
    inputWorkspace = nullptr;
    FreeVisibilityData(visibilityData);
    visibilityData = nullptr;
    FreeRadSystemCore(radSystemCore);
    radSystemCore = nullptr;
    FreeClusterAlbedoWorkspaceMaterialData(clusterAlbedoWorkspaceMaterialData);
    clusterAlbedoWorkspaceMaterialData = nullptr;
    ReleaseGISystemDataExtras(*this);
    ReleaseRadiosityBuffers();
}

void GIProbeSetData::Release()
{
    FreeRadProbeSetCore(radProbeSetCore);
    radProbeSetCore = nullptr;
    ReleaseGIProbeSetDataExtras(*this);
}

void GIDataStore::AddPendingSystem(SceneHandle scene, const GISystemData& record)
{
    Mutex::AutoUnlock lock(m_Mutex);
    m_PendingSystems[scene].push_back(record);
}

void GIDataStore::AddPendingProbeSet(SceneHandle scene, const GIProbeSetData& record)
{
    Mutex::AutoUnlock lock(m_Mutex);
    m_PendingProbeSets[scene].push_back(record);
}

void GIDataStore::CommitScene(SceneHandle scene)
{
    Mutex::AutoUnlock lock(m_Mutex);
    if (auto pending = m_PendingSystems.find(scene); pending != m_PendingSystems.end())
    {
        for (GISystemData& record : pending->second)
        {
            if (m_Systems.emplace(record.hash, record).second)
                m_KnownSystems.Append(record.hash);
            else
                record.Release();
        }
        m_PendingSystems.erase(pending);
    }
    if (auto pending = m_PendingProbeSets.find(scene); pending != m_PendingProbeSets.end())
    {
        for (GIProbeSetData& record : pending->second)
        {
            if (m_ProbeSets.emplace(record.hash, record).second)
                m_KnownProbeSets.Append(record.hash);
            else
                record.Release();
        }
        m_PendingProbeSets.erase(pending);
    }
}

GISystemData* GIDataStore::FindSystem(const Hash128& hash)
{
    auto found = m_Systems.find(hash);
    return found != m_Systems.end() ? &found->second : nullptr;
}

GIProbeSetData* GIDataStore::FindProbeSet(const Hash128& hash)
{
    auto found = m_ProbeSets.find(hash);
    return found != m_ProbeSets.end() ? &found->second : nullptr;
}

void GIDataStore::RemoveSystem(const Hash128& hash)
{
    if (auto found = m_Systems.find(hash); found != m_Systems.end())
    {
        found->second.Release();
        m_Systems.erase(found);
    }
    m_KnownSystems.Remove(hash);
}

void GIDataStore::RemoveProbeSet(const Hash128& hash)
{
    if (auto found = m_ProbeSets.find(hash); found != m_ProbeSets.end())
    {
        found->second.Release();
        m_ProbeSets.erase(found);
    }
    m_KnownProbeSets.Remove(hash);
}

size_t GIDataStore::RemoveSystemsNotIn(Hash128SortedSet& wanted)
{
    dynamic_array<Hash128> added, removed;
    Hash128SortedSet::Diff(m_KnownSystems, wanted, added, removed);
    for (const Hash128& hash : removed)
        RemoveSystem(hash);
    return removed.size();
}

size_t GIDataStore::RemoveProbeSetsNotIn(Hash128SortedSet& wanted)
{
    dynamic_array<Hash128> added, removed;
    Hash128SortedSet::Diff(m_KnownProbeSets, wanted, added, removed);
    for (const Hash128& hash : removed)
        RemoveProbeSet(hash);
    return removed.size();
}
