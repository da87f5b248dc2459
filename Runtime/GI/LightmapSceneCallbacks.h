#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeQueue;
class EnlightenSceneMapping;
class Object;
class Renderer;
struct EnlightenRendererInformation;

// The lightmaps of loaded and unloaded scenes: the active lightmap settings
// hold the union of every loaded scene's lightmaps and scene mapping. An
// additive load appends the scene's share and moves its renderers' lightmap
// indices past the existing ones; an unload cuts the share out and moves
// the indices of everything behind it back; a single load resets the
// per-scene ranges; an active-scene change hands the union to the new
// scene's settings.
//
// Threads: main thread only.

// A lightmap index shift packed as (threshold: low 32 bits, offset: high 32
// bits): an index at or above the threshold gets the offset added. The
// empty shift (threshold 0xFFFFFFFF, offset 0) changes nothing.
inline uint64_t MakeLightmapIndexShift(uint32_t threshold, int32_t offset)
{
    return static_cast<uint64_t>(threshold) | (static_cast<uint64_t>(static_cast<uint32_t>(offset)) << 32);
}
constexpr uint64_t kEmptyLightmapIndexShift = 0xFFFFFFFFull;

// Shifts each renderer's baked index (m_LightmapIndex) by the baked shift
// and its realtime index (m_LightmapIndexDynamic) by the realtime shift;
// 0xFFFE and 0xFFFF are never shifted. Nothing when both offsets are 0.
void OffsetRendererLightmapIndices(const dynamic_array<Object*>& renderers, uint64_t bakedShift, uint64_t realtimeShift);

// The record's scale-offset in its system, made relative to the renderer's
// own realtime lightmap scale-offset when that scales.
Vector4f GetRendererDynamicLightmapST(const Renderer& renderer, const EnlightenRendererInformation& record);

// The scene callbacks (hooked by the lightmap settings' class set-up).
// loadMode: 0 or 2 single, 1 or 5 additive.
void OnSceneLoadedLightmaps(SceneHandle sceneHandle, AwakeQueue& scene, int loadMode);
void OnSceneUnloadedLightmaps(SceneHandle sceneHandle);
void OnActiveSceneChangedLightmaps(SceneHandle previousScene, SceneHandle newScene);

void RegisterLightmapSceneCallbacks();
void UnregisterLightmapSceneCallbacks();

// What the realtime GI runtime hears of scene loads (GetRealtimeGIInterface;
// nothing is told while none is installed).
class IRealtimeGI
{
public:
    virtual ~IRealtimeGI() = default;
    // sceneMapping: the loaded scene's own mapping (null when the scene has
    // no lightmap settings); the active settings already hold its share.
    virtual void OnSceneLoaded(SceneHandle scene, const EnlightenSceneMapping* sceneMapping) = 0;
    virtual void OnSceneDataRemoved(SceneHandle scene, const char* name, const EnlightenSceneMapping& mapping) = 0;
};
VELTO_SEAM_OPTIONAL(IRealtimeGI, GetRealtimeGIInterface, "")
