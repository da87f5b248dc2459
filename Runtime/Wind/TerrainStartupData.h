#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/dynamic_array.h"

class FixedBlockPool;
class MessageIdentifier;

// What the terrain patch renderer, the tree renderer and the tree wind make
// at start-up: their block pools, shader property names, keywords and tags,
// the splat material cache record, the vertex-data slots and the
// "OnTerrainChanged" message. The renderers are not built; the data exists
// all the same (the names and keywords take registry entries, the pools
// appear in the global pool list).

// The flags "OnTerrainChanged" carries.
enum TerrainChangedFlags : int32_t
{
    kTerrainChangedNone = 0,
};

// The message's parameter type record, named as the message registry shows it.
template <> struct TypeContainer<TerrainChangedFlags>
{
    static inline Type rtti{.className = "TerrainChangedFlags", .isPseudoType = true};
};

const MessageIdentifier& GetOnTerrainChangedMessage();

// The terrain's splat material cache, its arrays empty (their meaning is the
// terrain renderer's).
struct SplatMaterialCache
{
    SplatMaterialCache();

    int32_t controlProperty;
    dynamic_array<int32_t> arrays[12];
    int32_t dstBlendProperty;
    dynamic_array<int32_t> lastArray;
    int32_t normalMapKeyword;
    int32_t maskMapKeyword;
    ShaderTagID splatCountTag;
    ShaderTagID nameTag;
    ShaderTagID formatTag;
    ShaderTagID sizeTag;
};

struct TerrainVertexDataSlot
{
    int32_t value;
    void* data; // freed under "VertexData" at shut-down when set
};
constexpr int kTerrainVertexDataSlotCount = 16;

// The property names of the three groups, registered at start-up.
struct TreeRenderingPropertyNames
{
    FastPropertyName cutoff, mainTex, maxDistanceSqr, cameraPosition, waveAndDistance, wavingTint, cameraRight, cameraUp;
    FastPropertyName windVectors[16]; // "_AX_WindVector" .. "_AX_WindAnimation"
    FastPropertyName windEnabled;
};
struct TreeLightingPropertyNames
{
    FastPropertyName lightDirections, lightColors, billboardCameraRight, billboardCameraUp, billboardCameraFront, billboardCameraPos,
        billboardDistances;
};
struct TerrainPatchPropertyNames
{
    FastPropertyName mainTex, cutoff, patchInstanceData, heightmapRecipSize, heightmapScale, normalmapGenSize, tilesScaleOffsets,
        specColor, shininess, heightmapTexture, normalmapTexture, mainTexSecond, wind, windQuality, windEnabled, windQualitySecond,
        globalWindTime;
};

// Start-up (after the property-name registry and the keyword table exist)
// and shut-down; both idempotent.
void CreateTerrainStartupData();
void DestroyTerrainStartupData();
bool IsTerrainStartupDataCreated();

// Made by CreateTerrainStartupData; null before and after.
FixedBlockPool* GetTreeNodeRendererPool();
FixedBlockPool* GetBatchedTreeNodeRendererPool();
FixedBlockPool* GetPoolAlloc64();
SplatMaterialCache* GetSplatMaterialCache();
TerrainVertexDataSlot* GetTerrainVertexDataSlot(int index);
const TreeRenderingPropertyNames& GetTreeRenderingPropertyNames();
const TreeLightingPropertyNames& GetTreeLightingPropertyNames();
const TerrainPatchPropertyNames& GetTerrainPatchPropertyNames();
