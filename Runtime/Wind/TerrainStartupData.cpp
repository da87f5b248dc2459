/*
 * Builds and tears down one process-wide record, s_Data, which holds three block pools, the
 * interned shader property names, the splat cache and the vertex-data slots.
 * CreateTerrainStartupData fills it once the property-name registry exists;
 * DestroyTerrainStartupData frees the allocations under the labels they were made with and resets
 * the record, so that a later start can fill it again. The accessors return whatever the record
 * holds at that moment, so a pointer taken from them is dead after the destroy call. The message
 * identifier is a static object of its own and does not depend on either call.
 */
#include "Runtime/Wind/TerrainStartupData.h"

#include <memory>
#include <new>

#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Wind/TreeWind.h"

namespace
{
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", MessageIdentifier::kSendToScripts, TypeOf<TerrainChangedFlags>());

// Asked chunk sizes; the pools round them up to whole pages.
constexpr size_t kTreeNodeRendererChunkSize = 3600;
// 17600 bytes are 50 blocks of 352. Rounded up to 4096-byte pages the chunk becomes 20480, while
// the 3600-byte chunk above becomes 4096 and still has room for just one block.
constexpr size_t kBatchedTreeNodeRendererChunkSize = 17600;
constexpr size_t kPoolAlloc64ChunkSize = 32768;
// The renderers' node records are not built: their pools hand out blocks of
// the size the pools were made for, one record each.
constexpr size_t kTreeNodeRendererBlockSize = 3600;
constexpr size_t kBatchedTreeNodeRendererBlockSize = 352;

// The null defaults carry meaning: RequestPoolAlloc64 makes a pool only while its pointer is null,
// and the accessors return null before creation because of them.
struct StartupData
{
    FixedBlockPool* treeNodeRendererPool = nullptr;
    FixedBlockPool* batchedTreeNodeRendererPool = nullptr;
    FixedBlockPool* poolAlloc64 = nullptr;
    SplatMaterialCache* splatCache = nullptr;
    TerrainVertexDataSlot* vertexSlots[kTerrainVertexDataSlotCount] = {};
    TreeRenderingPropertyNames treeRendering;
    TreeLightingPropertyNames treeLighting;
    TerrainPatchPropertyNames terrainPatches;
    bool created = false;
};
StartupData s_Data;
// Has to be cleared whenever the pool is deleted, since it lives outside StartupData and describes
// the pool that exists now.
bool s_PoolAlloc64Registered = false;

// Both the tree and the terrain start-up ask for the 64-byte pool; it enters
// the global pool list once.
FixedBlockPool* RequestPoolAlloc64()
{
    // The first request makes the pool and the second finds it, so both callers share one pointer
    // and one later delete is enough.
    if (s_Data.poolAlloc64 == nullptr)
        s_Data.poolAlloc64 = NewFixedBlockPool(kMemPoolAlloc, "PoolAlloc64", 64, kPoolAlloc64ChunkSize, 16);
    if (!s_PoolAlloc64Registered)
    {
        s_PoolAlloc64Registered = true;
        BlockPool::RegisterPool(*s_Data.poolAlloc64, "PoolAlloc64");
    }
    return s_Data.poolAlloc64;
}

void RegisterTreeNames()
{
    TreeRenderingPropertyNames& names = s_Data.treeRendering;
    names.cutoff.Init("_Cutoff");
    names.mainTex.Init("_MainTex");
    names.maxDistanceSqr.Init("_maxDistanceSqr");
    names.cameraPosition.Init("_CameraPosition");
    names.waveAndDistance.Init("_WaveAndDistance");
    names.wavingTint.Init("_WavingTint");
    names.cameraRight.Init("_CameraRight");
    names.cameraUp.Init("_CameraUp");
    // The outputs fill the entries from 0 and the animation name goes into the one after them.
    // With 15 outputs that is index 15, the last of windVectors' 16 entries, so a larger output
    // count needs a larger array.
    for (int i = 0; i < kTreeWindOutputCount; ++i)
        names.windVectors[i].Init(GetTreeWindOutputPropertyName(i));
    names.windVectors[kTreeWindOutputCount].Init("_AX_WindAnimation");
    names.windEnabled.Init("_WindEnabled");

    TreeLightingPropertyNames& lighting = s_Data.treeLighting;
    lighting.lightDirections.Init("_TerrainTreeLightDirections");
    lighting.lightColors.Init("_TerrainTreeLightColors");
    lighting.billboardCameraRight.Init("_TreeBillboardCameraRight");
    lighting.billboardCameraUp.Init("_TreeBillboardCameraUp");
    lighting.billboardCameraFront.Init("_TreeBillboardCameraFront");
    lighting.billboardCameraPos.Init("_TreeBillboardCameraPos");
    lighting.billboardDistances.Init("_TreeBillboardDistances");
}

void RegisterTerrainPatchNames()
{
    TerrainPatchPropertyNames& names = s_Data.terrainPatches;
    names.mainTex.Init("_MainTex");
    names.cutoff.Init("_Cutoff");
    names.patchInstanceData.Init("_TerrainPatchInstanceData");
    names.heightmapRecipSize.Init("_TerrainHeightmapRecipSize");
    names.heightmapScale.Init("_TerrainHeightmapScale");
    names.normalmapGenSize.Init("_TerrainNormalmapGenSize");
    names.tilesScaleOffsets.Init("_TerrainTilesScaleOffsets");
    names.specColor.Init("_SpecColor");
    names.shininess.Init("_Shininess");
    names.heightmapTexture.Init("_TerrainHeightmapTexture");
    names.normalmapTexture.Init("_TerrainNormalmapTexture");
    // Interning the same string twice yields the same index, so this field equals mainTex, and
    // windQualitySecond equals windQuality.
    names.mainTexSecond.Init("_MainTex");
    names.wind.Init("_Wind");
    names.windQuality.Init("_WindQuality");
    names.windEnabled.Init("_WindEnabled");
    names.windQualitySecond.Init("_WindQuality");
    names.globalWindTime.Init("_GlobalWindTime");
}
} // namespace

// Stores ids as plain integers taken at construction, so the registries must be ready when this
// runs; nothing looks them up again later. The fourth array alone uses the general dynamic array
// label instead of the terrain one.
SplatMaterialCache::SplatMaterialCache()
    : controlProperty(ShaderPropertyIdFromName("_Control")),
      arrays{dynamic_array<int32_t>(kMemTerrain), dynamic_array<int32_t>(kMemTerrain), dynamic_array<int32_t>(kMemTerrain),
             dynamic_array<int32_t>(kMemDynamicArray), dynamic_array<int32_t>(kMemTerrain), dynamic_array<int32_t>(kMemTerrain),
             dynamic_array<int32_t>(kMemTerrain), dynamic_array<int32_t>(kMemTerrain), dynamic_array<int32_t>(kMemTerrain),
             dynamic_array<int32_t>(kMemTerrain), dynamic_array<int32_t>(kMemTerrain), dynamic_array<int32_t>(kMemTerrain)},
      dstBlendProperty(ShaderPropertyIdFromName("_DstBlend")), lastArray(kMemTerrain),
      normalMapKeyword(ShaderKeyword::Create("_NORMALMAP", kShaderKeywordTypeUser)),
      maskMapKeyword(ShaderKeyword::Create("_MASKMAP", kShaderKeywordTypeUser)), splatCountTag(GetShaderTagID("SplatCount")),
      nameTag(GetShaderTagID("Name")), formatTag(GetShaderTagID("Format")), sizeTag(GetShaderTagID("Size"))
{
}

const MessageIdentifier& GetOnTerrainChangedMessage()
{
    return kOnTerrainChanged;
}

void CreateTerrainStartupData()
{
    if (s_Data.created)
        return;
    // The FastPropertyName fields below are interned at once only while the
    // registry exists; before it a name would wait for start-up in a field
    // that may be gone by then.
    if (!AreShaderPropertyNamesInitialized())
        return;
    // Set only after both early returns, so a call made before the registry exists leaves no trace
    // and can be repeated later.
    s_Data.created = true;

    // The tree renderer's start-up.
    s_Data.treeNodeRendererPool = NewFixedBlockPool(kMemTerrain, "TreeNodeRenderer", kTreeNodeRendererBlockSize, kTreeNodeRendererChunkSize, 16);
    s_Data.batchedTreeNodeRendererPool =
        NewFixedBlockPool(kMemTerrain, "BatchedTreeNodeRenderer", kBatchedTreeNodeRendererBlockSize, kBatchedTreeNodeRendererChunkSize, 16);
    RequestPoolAlloc64();
    RegisterTreeNames();

    // The terrain patch renderer's start-up.
    RequestPoolAlloc64();
    RegisterTerrainPatchNames();
    // Allocated raw to choose label and alignment, then constructed in place; the destroy side
    // therefore runs the destructor by hand and frees under kMemTerrain.
    void* cache = VELTO_MALLOC_ALIGNED(kMemTerrain, sizeof(SplatMaterialCache), alignof(SplatMaterialCache));
    s_Data.splatCache = new (cache) SplatMaterialCache();
    for (TerrainVertexDataSlot*& slot : s_Data.vertexSlots)
    {
        // A slot begins with null data, which the destroy side reads as nothing to free.
        void* memory = VELTO_MALLOC_ALIGNED(kMemDefault, sizeof(TerrainVertexDataSlot), alignof(TerrainVertexDataSlot));
        slot = new (memory) TerrainVertexDataSlot{0, nullptr};
    }
}

void DestroyTerrainStartupData()
{
    if (!s_Data.created)
        return;
    for (TerrainVertexDataSlot*& slot : s_Data.vertexSlots)
    {
        // A set data pointer belongs to the slot and goes first, because the pointer itself lives
        // in the memory freed next.
        if (slot->data != nullptr)
            FreeMemory(slot->data, kMemVertexData);
        FreeMemory(slot, kMemDefault);
        slot = nullptr;
    }
    // The destructor has to run before the memory goes, since the cache's dynamic arrays release
    // their own storage there.
    std::destroy_at(s_Data.splatCache);
    FreeMemory(s_Data.splatCache, kMemTerrain);
    s_Data.splatCache = nullptr;
    DeleteFixedBlockPool(s_Data.poolAlloc64, kMemPoolAlloc);
    // If this stayed true, the next start would make a new pool but skip its registration, and the
    // global list would lack it.
    s_PoolAlloc64Registered = false;
    DeleteFixedBlockPool(s_Data.batchedTreeNodeRendererPool, kMemTerrain);
    DeleteFixedBlockPool(s_Data.treeNodeRendererPool, kMemTerrain);
    s_Data.treeRendering = {};
    s_Data.treeLighting = {};
    s_Data.terrainPatches = {};
    s_Data.created = false;
}

bool IsTerrainStartupDataCreated()
{
    return s_Data.created;
}

FixedBlockPool* GetTreeNodeRendererPool()
{
    return s_Data.treeNodeRendererPool;
}

FixedBlockPool* GetBatchedTreeNodeRendererPool()
{
    return s_Data.batchedTreeNodeRendererPool;
}

FixedBlockPool* GetPoolAlloc64()
{
    return s_Data.poolAlloc64;
}

SplatMaterialCache* GetSplatMaterialCache()
{
    return s_Data.splatCache;
}

// Index 15 gives the last slot; 16 and -1 give null, as does a valid index while nothing is
// created.
TerrainVertexDataSlot* GetTerrainVertexDataSlot(int index)
{
    return index >= 0 && index < kTerrainVertexDataSlotCount ? s_Data.vertexSlots[index] : nullptr;
}

// The reference points into the static record, so it stays valid across a destroy, but the names
// behind it are reset then.
const TreeRenderingPropertyNames& GetTreeRenderingPropertyNames()
{
    return s_Data.treeRendering;
}

const TreeLightingPropertyNames& GetTreeLightingPropertyNames()
{
    return s_Data.treeLighting;
}

const TerrainPatchPropertyNames& GetTerrainPatchPropertyNames()
{
    return s_Data.terrainPatches;
}
