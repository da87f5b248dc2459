#pragma once

#include <map>
#include <unordered_map>

#include "Host/GIKit/GIDataObjects.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GI/Hash128SortedSet.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

// The loaded objects of one GI system (the kit's RGBX texture and the
// texel-id map as GISceneDataLoading.h makes them); the five runtime
// buffers come from the kit's allocator.
struct GISystemData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    void* visibilityData = nullptr;
    Enlighten::RadSystemCore* radSystemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* clusterAlbedoWorkspaceMaterialData = nullptr;
    void* rgbxTexture = nullptr;
    void* texelIdMap = nullptr;
    Hash128 hash;
    void* albedoTextureData = nullptr;
    void* emissiveTextureData = nullptr;
    void* dynamicMaterialWorkspace = nullptr;
    void* albedoBuffer = nullptr;
    void* emissiveBuffer = nullptr;

    // Frees every loaded object, clearing each pointer, then the buffers.
    void Release();
    void ReleaseRadiosityBuffers();
};

// The loaded objects of one probe set (positions: a ProbeSetPositions).
struct GIProbeSetData
{
    Enlighten::RadProbeSetCore* radProbeSetCore = nullptr;
    void* probeSetPositions = nullptr;
    Hash128 hash;

    void Release();
};

// The loaded GI systems and probe sets, kept by data hash. Scene loading
// adds pending records per scene (any thread); committing a scene moves
// them into the maps, where a hash already loaded keeps its old record and
// the new one is released.
// Threads: the pending operations and CommitScene on any thread (under the
// store's lock); the rest on the main thread.
class GIDataStore
{
public:
    GIDataStore() = default;
    GIDataStore(const GIDataStore&) = delete;
    GIDataStore& operator=(const GIDataStore&) = delete;
    // Releases nothing: the runtime manager removes the records first.
    ~GIDataStore() = default;

    void AddPendingSystem(SceneHandle scene, const GISystemData& record);
    void AddPendingProbeSet(SceneHandle scene, const GIProbeSetData& record);
    void CommitScene(SceneHandle scene);

    GISystemData* FindSystem(const Hash128& hash);
    GIProbeSetData* FindProbeSet(const Hash128& hash);
    void RemoveSystem(const Hash128& hash);
    void RemoveProbeSet(const Hash128& hash);
    // Removes what the known set holds beyond `wanted`; returns how many.
    size_t RemoveSystemsNotIn(Hash128SortedSet& wanted);
    size_t RemoveProbeSetsNotIn(Hash128SortedSet& wanted);

    Hash128SortedSet& GetKnownSystems() { return m_KnownSystems; }
    Hash128SortedSet& GetKnownProbeSets() { return m_KnownProbeSets; }
    size_t GetSystemCount() const { return m_Systems.size(); }
    size_t GetProbeSetCount() const { return m_ProbeSets.size(); }

private:
    Mutex m_Mutex;
    std::unordered_map<SceneHandle, dynamic_array<GISystemData>> m_PendingSystems;
    std::unordered_map<SceneHandle, dynamic_array<GIProbeSetData>> m_PendingProbeSets;
    Hash128SortedSet m_KnownSystems;
    std::map<Hash128, GISystemData> m_Systems;
    Hash128SortedSet m_KnownProbeSets;
    std::map<Hash128, GIProbeSetData> m_ProbeSets;
};
