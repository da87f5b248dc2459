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
    // Frees the five runtime buffers (dynamic material workspace, albedo
    // buffer, emissive buffer, albedo and emissive texture data).
    void ReleaseRadiosityBuffers();

    // The runtime buffers the albedo and emission updates work on, each made
    // first (all five, EnsureRadiosityBuffers) when it is missing; null when
    // they cannot be made (no RadSystemCore, albedo material data or input
    // workspace, or the kit's allocator refused).
    void* GetAlbedoTextureData();
    void* GetEmissiveTextureData();
    void* GetDynamicMaterialWorkspace();
    void* GetAlbedoBuffer();
    void* GetEmissiveBuffer();
    // The albedo texture size: the system's output size halved; false (and
    // -1, -1) without a RadSystemCore.
    bool GetAlbedoSize(int32_t& width, int32_t& height) const;
    // Makes all five buffers again (the texture data zeroed); true when all
    // five exist.
    bool EnsureRadiosityBuffers();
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
    // Removes every system (probe set) of the map that the runtime manager
    // does not use (its in-use answer for the data hash is false).
    using InUseQuery = bool (*)(void* manager, const Hash128& hash);
    void RemoveUnusedSystems(InUseQuery isSystemInUse, void* manager);
    void RemoveUnusedProbeSets(InUseQuery isProbeSetInUse, void* manager);
    // Takes the lock and lets it go: pending additions running elsewhere
    // have finished.
    void Synchronize();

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
