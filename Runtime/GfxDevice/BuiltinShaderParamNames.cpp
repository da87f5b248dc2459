/*
 * Translates the names of built-in shader parameters to indices and back, for per-draw matrices,
 * vectors, matrices and textures. InitBuiltinShaderParamNames copies the constant lists below,
 * with their aliases and array names, into one table per kind, sorts each and then publishes the
 * registry. The Find functions search those tables, while the name getters read the constant lists
 * directly and the array sizes come from separate lists kept by index. Before initialisation and
 * after cleanup, lookups fail, names read "<noninit>" and array sizes are 0.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// One searchable name. The pointer refers to a string literal, so tables copy it freely and
// nothing owns or frees it.
struct BuiltinParamName
{
    const char* name;
    int32_t index;
};

// A name for a run of consecutive entries, where index is that of the first.
// {"velto_LightPosition", 8, 8} covers 8 to 15.
struct BuiltinParamArray
{
    const char* name;
    int32_t index;
    uint16_t arraySize;
};

// An entry's position is its index, so inserting or moving a name renumbers those after it. The
// aliases and array entries spell out these numbers by hand and must be changed along with it.
constexpr const char* kPerDrawMatrixNames[] = {
    "velto_ObjectToWorld", // 0
    "velto_WorldToObject", // 1
    "velto_MatrixV", // 2
    "velto_MatrixInvV", // 3
    "glstate_matrix_projection", // 4
    "velto_MatrixVP", // 5
};
// Aliases are further names for an existing index. They work for lookups only: the way back from
// an index gives the name in the main list.
constexpr BuiltinParamName kPerDrawMatrixAliases[] = {
    {"_Object2World", 0},
    {"_World2Object", 1},
};
// The numbered names that belong to an array must stay together and in order, since kVectorArrays
// describes them by a start and a length.
constexpr const char* kVectorNames[] = {
    "velto_LightColor0", // 0
    "velto_LightColor1", // 1
    "velto_LightColor2", // 2
    "velto_LightColor3", // 3
    "velto_LightColor4", // 4
    "velto_LightColor5", // 5
    "velto_LightColor6", // 6
    "velto_LightColor7", // 7
    "velto_LightPosition0", // 8
    "velto_LightPosition1", // 9
    "velto_LightPosition2", // 10
    "velto_LightPosition3", // 11
    "velto_LightPosition4", // 12
    "velto_LightPosition5", // 13
    "velto_LightPosition6", // 14
    "velto_LightPosition7", // 15
    "velto_SpotDirection0", // 16
    "velto_SpotDirection1", // 17
    "velto_SpotDirection2", // 18
    "velto_SpotDirection3", // 19
    "velto_SpotDirection4", // 20
    "velto_SpotDirection5", // 21
    "velto_SpotDirection6", // 22
    "velto_SpotDirection7", // 23
    "velto_LightAtten0", // 24
    "velto_LightAtten1", // 25
    "velto_LightAtten2", // 26
    "velto_LightAtten3", // 27
    "velto_LightAtten4", // 28
    "velto_LightAtten5", // 29
    "velto_LightAtten6", // 30
    "velto_LightAtten7", // 31
    "velto_VertexLightParams", // 32
    "glstate_lightmodel_ambient", // 33
    "_WorldSpaceLightPos0", // 34
    "_LightColor0", // 35
    "_WorldSpaceCameraPos", // 36
    "velto_WorldTransformParams", // 37
    "_ProjectionParams", // 38
    "_ScreenParams", // 39
    "_ZBufferParams", // 40
    "velto_OrthoParams", // 41
    "_LightPositionRange", // 42
    "_LightProjectionParams", // 43
    "velto_Ambient", // 44
    "velto_LightmapFade", // 45
    "velto_OcclusionMaskSelector", // 46
    "velto_ProbesOcclusion", // 47
    "_ShadowOffsets0", // 48
    "_ShadowOffsets1", // 49
    "_ShadowOffsets2", // 50
    "_ShadowOffsets3", // 51
    "_LightShadowData", // 52
    "velto_LightShadowBias", // 53
    "_LightSplitsNear", // 54
    "_LightSplitsFar", // 55
    "velto_ShadowSplitSpheres0", // 56
    "velto_ShadowSplitSpheres1", // 57
    "velto_ShadowSplitSpheres2", // 58
    "velto_ShadowSplitSpheres3", // 59
    "velto_ShadowSplitSqRadii", // 60
    "velto_ShadowCascadeScales", // 61
    "velto_ShadowFadeCenterAndType", // 62
    "velto_ShadowColor", // 63
    "velto_LODFade", // 64
    "velto_RenderingLayer", // 65
    "velto_LightmapST", // 66
    "velto_DynamicLightmapST", // 67
    "velto_SHAr", // 68
    "velto_SHAg", // 69
    "velto_SHAb", // 70
    "velto_SHBr", // 71
    "velto_SHBg", // 72
    "velto_SHBb", // 73
    "velto_SHC", // 74
    "_Time", // 75
    "_LastTime", // 76
    "_SinTime", // 77
    "_CosTime", // 78
    "_PiTime", // 79
    "velto_DeltaTime", // 80
    "velto_4LightPosX0", // 81
    "velto_4LightPosY0", // 82
    "velto_4LightPosZ0", // 83
    "velto_4LightAtten0", // 84
    "velto_FogStart", // 85
    "velto_FogEnd", // 86
    "velto_FogDensity", // 87
    "velto_FogColor", // 88
    "velto_FogParams", // 89
    "velto_CameraWorldClipPlanes0", // 90
    "velto_CameraWorldClipPlanes1", // 91
    "velto_CameraWorldClipPlanes2", // 92
    "velto_CameraWorldClipPlanes3", // 93
    "velto_CameraWorldClipPlanes4", // 94
    "velto_CameraWorldClipPlanes5", // 95
    "velto_AmbientSky", // 96
    "velto_AmbientEquator", // 97
    "velto_AmbientGround", // 98
    "velto_IndirectSpecColor", // 99
    "velto_SpecCube0_HDR", // 100
    "velto_SpecCube0_BoxMax", // 101
    "velto_SpecCube0_BoxMin", // 102
    "velto_SpecCube0_ProbePosition", // 103
    "velto_SpecCube1_HDR", // 104
    "velto_SpecCube1_BoxMax", // 105
    "velto_SpecCube1_BoxMin", // 106
    "velto_SpecCube1_ProbePosition", // 107
    "velto_BillboardNormal", // 108
    "velto_BillboardTangent", // 109
    "velto_BillboardCameraParams", // 110
    "velto_ProbeVolumeMin", // 111
    "velto_ProbeVolumeSizeInv", // 112
    "velto_ProbeVolumeParams", // 113
    "velto_StereoEyeIndex", // 114
    "velto_LightIndicesOffsetAndCount", // 115
    "velto_4LightIndices0", // 116
    "velto_4LightIndices1", // 117
    "velto_ReflectionProbeIndicesOffsetAndCount", // 118
    "velto_MotionVectorsParams", // 119
    "velto_HalfStereoSeparation", // 120
};
// Only the first four of the eight lights have aliases. The order here is free, because the tables
// are sorted afterwards.
constexpr BuiltinParamName kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},
    {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8},
    {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},
    {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26},
    {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16},
    {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18},
    {"glstate_light3_spotDirection", 19},
};
// Start plus length must stay within kVectorNames; the last run ends at 90 + 6 = 96, just before
// velto_AmbientSky. The bare name shares its index with element 0, so velto_CameraWorldClipPlanes
// and velto_CameraWorldClipPlanes0 both give 90.
constexpr BuiltinParamArray kVectorArrays[] = {
    {"velto_LightColor", 0, 8},
    {"velto_LightPosition", 8, 8},
    {"velto_SpotDirection", 16, 8},
    {"velto_LightAtten", 24, 8},
    {"_ShadowOffsets", 48, 4},
    {"velto_ShadowSplitSpheres", 56, 4},
    {"velto_CameraWorldClipPlanes", 90, 6},
};
// Some names also occur among the per-draw matrices under another number: velto_MatrixV is 1 here
// and 2 there. An index therefore means something only together with its kind.
constexpr const char* kMatrixNames[] = {
    "glstate_matrix_projection", // 0
    "velto_MatrixV", // 1
    "velto_MatrixInvV", // 2
    "velto_MatrixVP", // 3
    "velto_WorldToCamera", // 4
    "velto_CameraToWorld", // 5
    "velto_WorldToShadow0", // 6
    "velto_WorldToShadow1", // 7
    "velto_WorldToShadow2", // 8
    "velto_WorldToShadow3", // 9
    "velto_LightmapMatrix", // 10
    "velto_Projector", // 11
    "velto_ProjectorDistance", // 12
    "velto_ProjectorClip", // 13
    "velto_GUIClipTextureMatrix", // 14
    "velto_WorldToLight", // 15
    "velto_CameraProjection", // 16
    "velto_CameraInvProjection", // 17
    "velto_ProbeVolumeWorldToObject", // 18
    "velto_MatrixPreviousM", // 19
    "velto_MatrixPreviousMI", // 20
};
// The forms without a number and with a 0 both lead to entry 6, the start of the shadow matrix
// array, and so share its array size of 4.
constexpr BuiltinParamName kMatrixAliases[] = {
    {"_World2Shadow", 6},
    {"_World2Shadow0", 6},
    {"_World2Shadow1", 7},
    {"_World2Shadow2", 8},
    {"_World2Shadow3", 9},
    {"velto_World2Shadow", 6},
    {"velto_World2Shadow0", 6},
    {"velto_World2Shadow1", 7},
    {"velto_World2Shadow2", 8},
    {"velto_World2Shadow3", 9},
    {"_WorldToCamera", 4},
    {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14},
    {"_LightMatrix0", 15},
    {"_Projector", 11},
    {"_ProjectorDistance", 12},
    {"_ProjectorClip", 13},
};
constexpr BuiltinParamArray kMatrixArrays[] = {
    {"velto_WorldToShadow", 6, 4},
};
// Both spellings of gray are entries of their own rather than aliases, so "gray" gives 3 and
// "grey" gives 4.
constexpr const char* kTextureNames[] = {
    "white", // 0
    "black", // 1
    "red", // 2
    "gray", // 3
    "grey", // 4
    "linearGray", // 5
    "linearGrey", // 6
    "grayscaleRamp", // 7
    "greyscaleRamp", // 8
    "bump", // 9
    "blackCube", // 10
    "lightmap", // 11
    "velto_Lightmap", // 12
    "velto_LightmapInd", // 13
    "velto_ShadowMask", // 14
    "velto_DynamicLightmap", // 15
    "velto_DynamicDirectionality", // 16
    "velto_DynamicNormal", // 17
    "_DitherMaskLOD", // 18
    "_DitherMaskLOD2D", // 19
    "velto_RandomRotation16", // 20
    "velto_NHxRoughness", // 21
    "velto_SpecCube0", // 22
    "velto_SpecCube1", // 23
    "velto_ProbeVolumeSH", // 24
};

// These tie the lists to the public counts, which also size the array size lists. They catch a
// missing or extra name, but not two names in the wrong order.
static_assert(sizeof(kPerDrawMatrixNames) / sizeof(kPerDrawMatrixNames[0]) == kBuiltinPerDrawMatrixCount);
static_assert(sizeof(kVectorNames) / sizeof(kVectorNames[0]) == kBuiltinVectorCount);
static_assert(sizeof(kMatrixNames) / sizeof(kMatrixNames[0]) == kBuiltinMatrixCount);
static_assert(sizeof(kTextureNames) / sizeof(kTextureNames[0]) == kBuiltinTextureCount);

// The values index BuiltinParamRegistry::tables, and the last one is the number of tables.
enum BuiltinParamTable
{
    kBuiltinParamPerDrawMatrices,
    kBuiltinParamVectors,
    kBuiltinParamMatrices,
    kBuiltinParamTextures,
    kBuiltinParamTableCount
};

struct BuiltinParamRegistry
{
    // Each table sorted by name, byte-wise.
    dynamic_array<BuiltinParamName> tables[kBuiltinParamTableCount] = {
        dynamic_array<BuiltinParamName>(kMemDynamicArray), dynamic_array<BuiltinParamName>(kMemDynamicArray),
        dynamic_array<BuiltinParamName>(kMemDynamicArray), dynamic_array<BuiltinParamName>(kMemDynamicArray)};
    // Indexed by parameter index, not by table row: sorting moves the rows, and aliases add rows
    // that share an index. Per-draw matrices and textures have no such list.
    dynamic_array<uint16_t> vectorArraySizes{kMemDynamicArray};
    dynamic_array<uint16_t> matrixArraySizes{kMemDynamicArray};
};

// Null means not initialised; the lookups and getters test it before they use a table.
BuiltinParamRegistry* s_BuiltinParamRegistry = nullptr;

// The position in the list becomes the stored index, which keeps an entry's number once sorting
// has moved it.
template <size_t N> void AddBuiltinParamNames(dynamic_array<BuiltinParamName>& table, const char* const (&names)[N])
{
    for (size_t i = 0; i < N; ++i)
        table.push_back({names[i], static_cast<int32_t>(i)});
}

template <size_t N> void AddBuiltinParamAliases(dynamic_array<BuiltinParamName>& table, const BuiltinParamName (&aliases)[N])
{
    for (const BuiltinParamName& alias : aliases)
        table.push_back(alias);
}

// The sizes list must already cover each array's start index, as it is written by index and not
// grown here.
template <size_t N>
void AddBuiltinParamArrays(dynamic_array<BuiltinParamName>& table, dynamic_array<uint16_t>& sizes, const BuiltinParamArray (&arrays)[N])
{
    for (const BuiltinParamArray& array : arrays)
    {
        table.push_back({array.name, array.index});
        // Only the start of a run gets the length. Index 8 reports 8, while 9 to 15 keep the 1
        // they were filled with.
        sizes[static_cast<size_t>(array.index)] = array.arraySize;
    }
}

// FindBuiltinParam depends on this strcmp order, so the two comparisons must change together.
void SortBuiltinParamTable(dynamic_array<BuiltinParamName>& table)
{
    std::sort(table.begin(), table.end(),
              [](const BuiltinParamName& a, const BuiltinParamName& b) { return std::strcmp(a.name, b.name) < 0; });
}

// A binary search for the first entry not below the name. A miss leaves *index untouched, and
// index may be null when the caller only asks whether the name exists.
bool FindBuiltinParam(BuiltinParamTable which, const char* name, int32_t* index)
{
    if (s_BuiltinParamRegistry == nullptr || name == nullptr)
        return false;
    const dynamic_array<BuiltinParamName>& table = s_BuiltinParamRegistry->tables[which];
    const BuiltinParamName* first = table.begin();
    size_t count = table.size();
    // Entries before first are below the name, and those from first + count on are not. Looking
    // for "_World2Object" among the 8 per-draw rows, count goes 8, 4, 2, 1; the last step passes
    // "_Object2World" and leaves first on row 1, the match.
    while (count > 0)
    {
        const size_t half = count / 2;
        if (std::strcmp(first[half].name, name) < 0)
        {
            first += half + 1;
            count -= half + 1;
        }
        else
        {
            count = half;
        }
    }
    // A name above all entries leaves first at the end, so that is tested before first is read.
    // Otherwise first may stand on a neighbour, hence the comparison for equality.
    if (first == table.end() || std::strcmp(first->name, name) != 0)
        return false;
    if (index != nullptr)
        *index = first->index;
    return true;
}

// The list is constant and readable at any time, but the registry is tested all the same, so that
// names are available just when lookups are. The result is never null.
template <size_t N> const char* GetBuiltinParamName(const char* const (&names)[N], int32_t index)
{
    if (s_BuiltinParamRegistry == nullptr || index < 0 || static_cast<size_t>(index) >= N)
        return "<noninit>";
    return names[index];
}

// 0 means no such index or no registry; an entry that is not an array gives 1.
int32_t GetBuiltinParamArraySize(const dynamic_array<uint16_t>* sizes, int32_t index)
{
    if (sizes == nullptr || index < 0 || static_cast<size_t>(index) >= sizes->size())
        return 0;
    return (*sizes)[static_cast<size_t>(index)];
}
} // namespace

void InitBuiltinShaderParamNames()
{
    // A second call keeps the existing registry.
    if (s_BuiltinParamRegistry != nullptr)
        return;
    // The registry is constructed in raw memory, so cleanup has to call the destructor itself
    // before it frees the block under the same label.
    void* memory = VELTO_MALLOC_ALIGNED(kMemDynamicArray, sizeof(BuiltinParamRegistry), alignof(BuiltinParamRegistry));
    BuiltinParamRegistry& registry = *new (memory) BuiltinParamRegistry();

    AddBuiltinParamNames(registry.tables[kBuiltinParamPerDrawMatrices], kPerDrawMatrixNames);
    AddBuiltinParamAliases(registry.tables[kBuiltinParamPerDrawMatrices], kPerDrawMatrixAliases);

    // Filled with 1 before AddBuiltinParamArrays overwrites the starts of the runs.
    registry.vectorArraySizes.resize_initialized(kBuiltinVectorCount, 1);
    AddBuiltinParamNames(registry.tables[kBuiltinParamVectors], kVectorNames);
    AddBuiltinParamAliases(registry.tables[kBuiltinParamVectors], kVectorAliases);
    AddBuiltinParamArrays(registry.tables[kBuiltinParamVectors], registry.vectorArraySizes, kVectorArrays);

    registry.matrixArraySizes.resize_initialized(kBuiltinMatrixCount, 1);
    AddBuiltinParamNames(registry.tables[kBuiltinParamMatrices], kMatrixNames);
    AddBuiltinParamAliases(registry.tables[kBuiltinParamMatrices], kMatrixAliases);
    AddBuiltinParamArrays(registry.tables[kBuiltinParamMatrices], registry.matrixArraySizes, kMatrixArrays);

    AddBuiltinParamNames(registry.tables[kBuiltinParamTextures], kTextureNames);

    // Sorting waits until names, aliases and array names are all in, since a row appended later
    // would break the order the search needs.
    for (dynamic_array<BuiltinParamName>& table : registry.tables)
        SortBuiltinParamTable(table);
    // Set last, so the pointer never refers to a table that is still unsorted.
    s_BuiltinParamRegistry = &registry;
}

void CleanupBuiltinShaderParamNames()
{
    if (s_BuiltinParamRegistry == nullptr)
        return;
    // The destructor releases the tables' own storage and must run while the block still exists.
    // Clearing the pointer afterwards makes lookups fail again and lets a later Init build a new
    // registry.
    s_BuiltinParamRegistry->~BuiltinParamRegistry();
    VELTO_FREE(kMemDynamicArray, s_BuiltinParamRegistry);
    s_BuiltinParamRegistry = nullptr;
}

bool FindBuiltinPerDrawMatrix(const char* name, int32_t* index)
{
    return FindBuiltinParam(kBuiltinParamPerDrawMatrices, name, index);
}
bool FindBuiltinVector(const char* name, int32_t* index)
{
    return FindBuiltinParam(kBuiltinParamVectors, name, index);
}
bool FindBuiltinMatrix(const char* name, int32_t* index)
{
    return FindBuiltinParam(kBuiltinParamMatrices, name, index);
}
bool FindBuiltinTexture(const char* name, int32_t* index)
{
    return FindBuiltinParam(kBuiltinParamTextures, name, index);
}

// Gives the main name even if the index was found through an alias: "_Object2World" finds 0, and 0
// gives "velto_ObjectToWorld".
const char* GetBuiltinPerDrawMatrixName(int32_t index)
{
    return GetBuiltinParamName(kPerDrawMatrixNames, index);
}
const char* GetBuiltinVectorName(int32_t index)
{
    return GetBuiltinParamName(kVectorNames, index);
}
const char* GetBuiltinMatrixName(int32_t index)
{
    return GetBuiltinParamName(kMatrixNames, index);
}
const char* GetBuiltinTextureName(int32_t index)
{
    return GetBuiltinParamName(kTextureNames, index);
}

// For example 48, the start of _ShadowOffsets, gives 4, while 49 gives 1 and 121 is out of range
// and gives 0.
int32_t GetBuiltinVectorArraySize(int32_t index)
{
    return GetBuiltinParamArraySize(s_BuiltinParamRegistry != nullptr ? &s_BuiltinParamRegistry->vectorArraySizes : nullptr, index);
}
int32_t GetBuiltinMatrixArraySize(int32_t index)
{
    return GetBuiltinParamArraySize(s_BuiltinParamRegistry != nullptr ? &s_BuiltinParamRegistry->matrixArraySizes : nullptr, index);
}

// A uniform counts as an array if its name ends in "[0]" or it has more than one element, so
// "a[0]" with size 1 is one too. hasArraySuffix may be null; otherwise it is written in either
// case and tells whether the ending is there to be cut off.
bool IsUniformArrayName(const char* name, size_t length, int32_t arraySize, bool* hasArraySuffix)
{
    // At least one character must precede the suffix, so "[0]" alone does not count. The length
    // test also comes before the memcmp to keep name + length - 3 inside the name, which need not
    // be zero-terminated.
    const bool suffix = name != nullptr && length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    if (hasArraySuffix != nullptr)
        *hasArraySuffix = suffix;
    return suffix || arraySize > 1;
}
