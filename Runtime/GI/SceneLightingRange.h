#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Utilities/dynamic_array.h"

// The index ranges one loaded scene owns: a first range and a second range
// (the scene mapping: systems and probe sets; the lightmap settings: lightmap
// sets and (0, 0)). The 16 leading bytes are always zero.
struct SceneLightingRange
{
    uint8_t reserved[16] = {};
    SceneHandle scene = -1;
    int32_t firstA = 0;
    int32_t countA = 0;
    int32_t firstB = 0;
    int32_t countB = 0;
};

// Appends {zero bytes, scene, firstA, countA, firstB, countB}.
void AppendSceneLightingRange(dynamic_array<SceneLightingRange>& ranges, SceneHandle scene, int32_t firstA, int32_t countA,
                              int32_t firstB, int32_t countB);
// The index of the first range of the scene, or -1.
int32_t FindSceneLightingRange(const dynamic_array<SceneLightingRange>& ranges, SceneHandle scene);

// The result of removing a scene's range: the lowest old index that moves
// (low 32 bits) and the shift to apply to it and every later one (high 32
// bits); (-1, 0) when nothing moves.
inline uint64_t MakeLightingIndexRemap(int32_t firstMoving, int32_t shift)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(firstMoving)) | (static_cast<uint64_t>(static_cast<uint32_t>(shift)) << 32);
}
inline int32_t LightingIndexRemapFirst(uint64_t remap) { return static_cast<int32_t>(static_cast<uint32_t>(remap)); }
inline int32_t LightingIndexRemapShift(uint64_t remap) { return static_cast<int32_t>(static_cast<uint32_t>(remap >> 32)); }
constexpr uint64_t kNoLightingIndexRemap = 0xFFFFFFFFull;
