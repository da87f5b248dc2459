#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GI/SceneLightingRange.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/Hash128Transfer.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

// One renderer or terrain and its place in a GI system's output.
struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    // Scale x, scale y, offset x, offset y inside the system's output.
    Vector4f dynamicLightmapSTInSystem{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t systemId = 0;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(renderer);
        TRANSFER(dynamicLightmapSTInSystem);
        TRANSFER(systemId);
        TRANSFER(instanceHash);
    }
};

// One GI system: its renderer records, its atlas and its data hashes.
struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    static constexpr size_t kSerializedMinimumSize = 52;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(rendererIndex);
        TRANSFER(rendererSize);
        TRANSFER(atlasIndex);
        TRANSFER(atlasOffsetX);
        TRANSFER(atlasOffsetY);
        TRANSFER(inputSystemHash);
        TRANSFER(radiositySystemHash);
    }
};

// An atlas into which the outputs of consecutive systems are packed.
struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    static constexpr size_t kSerializedMinimumSize = 24;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(atlasSize);
        TRANSFER(atlasHash);
        TRANSFER(firstSystemId);
    }
};

// A terrain's systems: numChunksInX * numChunksInY consecutive systems from
// firstSystemId, chunk j at column j % numChunksInX, row j / numChunksInX.
struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    static constexpr size_t kSerializedMinimumSize = 12;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(firstSystemId);
        TRANSFER(numChunksInX);
        TRANSFER(numChunksInY);
    }
};

// The table that ties a scene's renderers and terrains to its realtime GI
// systems, probe sets and atlases ("m_EnlightenSceneMapping" of the lightmap
// settings). Indices between the lists are plain indices, so the mapping of
// an additively loaded scene is appended (AppendMapping) and removed again
// (RemoveSceneRange) by shifting them. The scene ranges and the renderer
// lookup are not stored; the lookup is rebuilt after every read and change.
//
// Threads: main thread only.
class EnlightenSceneMapping
{
public:
    EnlightenSceneMapping() = default;
    EnlightenSceneMapping(const EnlightenSceneMapping& other) { *this = other; }
    EnlightenSceneMapping& operator=(const EnlightenSceneMapping& other);

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    const dynamic_array<EnlightenRendererInformation>& GetRenderers() const { return m_Renderers; }
    const dynamic_array<EnlightenSystemInformation>& GetSystems() const { return m_Systems; }
    const dynamic_array<Hash128>& GetProbesets() const { return m_Probesets; }
    const dynamic_array<SceneLightingRange>& GetSceneRanges() const { return m_SceneRanges; }
    const dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    const dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }
    // (renderer instance id, renderer index), ascending, one per id.
    const dynamic_array<std::pair<InstanceID, int32_t>>& GetRendererLookup() const { return m_RendererLookup; }

    // Writable lists for the scene data's makers; call BuildRendererLookup after a change.
    dynamic_array<EnlightenRendererInformation>& GetRenderers() { return m_Renderers; }
    dynamic_array<EnlightenSystemInformation>& GetSystems() { return m_Systems; }
    dynamic_array<Hash128>& GetProbesets() { return m_Probesets; }
    dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() { return m_SystemAtlases; }
    dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() { return m_TerrainChunks; }

    // One pair per renderer record, stable-sorted by instance id, the first
    // record of an id kept.
    void BuildRendererLookup();

    // The renderer record at an index, or null outside the list.
    const EnlightenRendererInformation* GetRenderer(int32_t index) const;
    // The renderer record of a renderer instance id (binary search), or null.
    const EnlightenRendererInformation* FindRenderer(InstanceID renderer) const;
    // The renderer's system record and its atlas record, or null (also for
    // indices outside their lists).
    const EnlightenSystemInformation* FindRendererSystem(InstanceID renderer) const;
    const EnlightenSystemAtlasInformation* FindRendererAtlas(InstanceID renderer) const;
    // The index of the first system with the input hash, or -1.
    int32_t FindSystemIndexByInputHash(const Hash128& inputSystemHash) const;
    // The system record of an input hash and that system's atlas record, or null.
    const EnlightenSystemInformation* FindSystemByInputHash(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlasByInputHash(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* FindAtlasByInputHash(const Hash128& inputSystemHash) const
    {
        return GetSystemAtlasByInputHash(inputSystemHash);
    }
    // The atlas record of a system record (its "atlasIndex"), or null
    // outside the atlases.
    const EnlightenSystemAtlasInformation* GetAtlasOfSystem(const EnlightenSystemInformation& system) const;
    // Appends every system's radiosity hash, or every probe-set hash.
    void GetRadiositySystemHashes(dynamic_array<Hash128>& out) const;
    void GetProbeSetHashes(dynamic_array<Hash128>& out) const;
    void GetProbesetHashes(dynamic_array<Hash128>& out) const { GetProbeSetHashes(out); }
    // The input hash of the renderer's system, or a zero hash.
    Hash128 GetRendererInputSystemHash(InstanceID renderer) const;
    Hash128 GetInputSystemHashOfRenderer(InstanceID renderer) const { return GetRendererInputSystemHash(renderer); }
    // A system's first renderer record and renderer count; null and 0 for an
    // index outside the systems (or renderers outside their list).
    const EnlightenRendererInformation* GetSystemFirstRenderer(int32_t systemIndex) const;
    uint32_t GetSystemRendererCount(int32_t systemIndex) const;
    const EnlightenRendererInformation* GetFirstRendererOfSystem(int32_t systemIndex) const { return GetSystemFirstRenderer(systemIndex); }
    uint32_t GetRendererCountOfSystem(int32_t systemIndex) const { return GetSystemRendererCount(systemIndex); }
    // The terrain record whose first system has the input hash, or whose
    // first system holds the renderer: its first system and chunk counts.
    bool GetTerrainChunks(const Hash128& firstSystemInputHash, int32_t& firstSystem, int32_t& chunksX, int32_t& chunksY) const;
    bool GetTerrainChunks(InstanceID terrainRenderer, int32_t& firstSystem, int32_t& chunksX, int32_t& chunksY) const;
    // (1/x, 1/y, (j % x)/x, (j / x)/y) of the terrain's chunk j whose system
    // has the input hash; false when none.
    bool GetTerrainChunkScaleOffset(InstanceID terrainRenderer, const Hash128& chunkInputHash, Vector4f& scaleOffset) const;
    bool GetTerrainChunkUVST(InstanceID terrainRenderer, const Hash128& chunkInputHash, Vector4f& st) const
    {
        return GetTerrainChunkScaleOffset(terrainRenderer, chunkInputHash, st);
    }
    // The chunk counts of the terrain whose first system has the input hash.
    bool GetTerrainChunkCounts(const Hash128& firstSystemInputHash, int32_t& chunksX, int32_t& chunksY) const
    {
        int32_t firstSystem = 0;
        return GetTerrainChunks(firstSystemInputHash, firstSystem, chunksX, chunksY);
    }
    // The terrain's record: its first system, and the counts where asked.
    bool FindTerrainChunks(InstanceID terrainRenderer, int32_t& firstSystem, int32_t* chunksX, int32_t* chunksY) const;

    // Appends a range record for the scene and every list of the other
    // mapping, its indices shifted past this mapping's lists.
    void AppendMapping(SceneHandle scene, const EnlightenSceneMapping& other);
    void AppendScene(SceneHandle scene, const EnlightenSceneMapping& other) { AppendMapping(scene, other); }
    // Removes the range's systems, their renderers and atlases, the terrains
    // starting in it and its probe sets, shifting later indices down. Returns
    // the realtime lightmap (atlas) index remap, (-1, 0) when the range was
    // the last or the index is outside the ranges.
    uint64_t RemoveSceneRange(int32_t rangeIndex);
    // The scene's first range removed as RemoveSceneRange does; the empty
    // remap when the scene has none.
    uint64_t RemoveScene(SceneHandle scene);
    // Clears the ranges and adds {scene, 0, systems, 0, probe sets} when
    // either count is non-zero.
    void ResetSceneRanges(SceneHandle scene);

private:
    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<SceneLightingRange> m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    dynamic_array<std::pair<InstanceID, int32_t>> m_RendererLookup;
};

template <class TransferFunction> void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Renderers);
    TRANSFER(m_Systems);
    TRANSFER(m_Probesets);
    TRANSFER(m_SystemAtlases);
    TRANSFER(m_TerrainChunks);
    if constexpr (TransferFunction::kIsReading)
        BuildRendererLookup();
}

// The mapping's ranges helper for a single-scene load.
inline void ResetSceneMappingRanges(EnlightenSceneMapping& mapping, SceneHandle scene)
{
    mapping.ResetSceneRanges(scene);
}
