/*
 * Keeps the active lightmap settings and the renderers' lightmap indices consistent while scenes
 * load, unload and become active. Loading and unloading both come down to a packed shift, computed
 * from the active settings and applied to renderers by OffsetRendererLightmapIndices. The baked
 * and the realtime index have separate shifts, because lightmap sets and system atlases are
 * counted separately. The three scene handlers finish by publishing the render loops' record,
 * except that an unload without active settings returns early.
 */
#include "Runtime/GI/LightmapSceneCallbacks.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Indices from here up are markers and not positions in the array. The limit of 65533 sets keeps
// the highest real baked index at 65532, below this value.
constexpr uint16_t kFirstSpecialLightmapIndex = 0xFFFE;

const char* LightmapsModeName(int32_t mode)
{
    return mode == 0 ? "Non-Directional" : "Directional";
}

// Unpacks the shift and applies it to one index. With threshold 2 and offset -2, index 1 stays 1
// and index 3 becomes 1. The offset is negative after an unload, so the sum is formed in signed
// arithmetic before it is narrowed again.
uint16_t ShiftLightmapIndex(uint16_t index, uint64_t shift)
{
    const uint32_t threshold = static_cast<uint32_t>(shift);
    const int32_t offset = static_cast<int32_t>(static_cast<uint32_t>(shift >> 32));
    if (offset == 0 || index >= kFirstSpecialLightmapIndex || index < threshold)
        return index;
    return static_cast<uint16_t>(static_cast<int32_t>(index) + offset);
}

// The scene's own lightmap settings (the first queued object of the class)
// and its renderers.
LightmapSettings* FindQueuedSettingsAndRenderers(AwakeQueue& queue, dynamic_array<Object*>* renderers)
{
    // Walks the queue rank by rank and skips entries without an object or type. Once a settings
    // object is found, further ones fall through to the renderer test and are ignored. Passing
    // null for renderers looks up the settings alone.
    LightmapSettings* settings = nullptr;
    for (int rank = 0; rank < kAwakeQueueRankCount; ++rank)
        for (const AwakeQueueItem& item : queue.GetList(rank))
        {
            if (item.object == nullptr || item.type == nullptr)
                continue;
            if (settings == nullptr && item.type->IsDerivedFrom(TypeOf<LightmapSettings>()))
                settings = static_cast<LightmapSettings*>(item.object);
            else if (renderers != nullptr && item.type->IsDerivedFrom(TypeOf<Renderer>()))
                renderers->push_back(item.object);
        }
    return settings;
}

// Reads the manager slot of the given scene, whereas GetLightmapSettings asks for the current one.
// The result is null when the scene manager, the scene or the object is missing, or when the slot
// holds another class.
LightmapSettings* SceneLightmapSettings(SceneHandle handle)
{
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    Scene* scene = manager != nullptr ? manager->GetSceneByHandle(handle) : nullptr;
    if (scene == nullptr)
        return nullptr;
    Object* object = manager->GetLevelManager(*scene, kLightmapSettingsSlot);
    return object != nullptr && object->IsDerivedFrom(TypeOf<LightmapSettings>()) ? static_cast<LightmapSettings*>(object) : nullptr;
}
} // namespace

void OffsetRendererLightmapIndices(const dynamic_array<Object*>& renderers, uint64_t bakedShift, uint64_t realtimeShift)
{
    if ((bakedShift >> 32) == 0 && (realtimeShift >> 32) == 0)
        return;
    for (Object* object : renderers)
    {
        // The lists may mix object kinds, so the type is tested before the cast.
        if (object == nullptr || !object->IsDerivedFrom(TypeOf<Renderer>()))
            continue;
        RendererData& data = static_cast<Renderer*>(object)->GetRendererData();
        data.lightmapIndex = ShiftLightmapIndex(data.lightmapIndex, bakedShift);
        data.dynamicLightmapIndex = ShiftLightmapIndex(data.dynamicLightmapIndex, realtimeShift);
    }
}

// Finds the transform that, applied after the renderer's own scale-offset, gives the stored one.
// For x, own scale 0.5 and offset 0.25 with stored scale 0.25 and offset 0.5 give scale 0.5 and
// offset 0.5 - 0.25 * 0.5 = 0.375. An own scale of zero on either axis cannot be divided by, so
// the stored value is returned unchanged.
Vector4f GetRendererDynamicLightmapST(const Renderer& renderer, const EnlightenRendererInformation& record)
{
    const Vector4f stored = record.dynamicLightmapSTInSystem;
    const Vector4f own = renderer.GetRendererData().dynamicLightmapST;
    if (own.x == 0.0f || own.y == 0.0f)
        return stored;
    const float scaleX = stored.x / own.x;
    const float scaleY = stored.y / own.y;
    return Vector4f(scaleX, scaleY, stored.z - own.z * scaleX, stored.w - own.w * scaleY);
}

void OnSceneLoadedLightmaps(SceneHandle sceneHandle, AwakeQueue& scene, int loadMode)
{
    dynamic_array<Object*> renderers(kMemTempAlloc);
    LightmapSettings* loaded = FindQueuedSettingsAndRenderers(scene, &renderers);
    LightmapSettings* active = GetLightmapSettings();
    if (loadMode == 0 || loadMode == 2)
    {
        // After a single load the whole content of the active settings belongs to this one scene,
        // whatever ranges were stored before.
        if (active != nullptr)
            active->ResetSceneRanges(sceneHandle);
    }
    else if ((loadMode == 1 || loadMode == 5) && loaded != nullptr && active != nullptr && loaded != active)
    {
        // Reached only when the loaded settings are a different object from the active ones;
        // appending settings to themselves would duplicate their sets.
        EnlightenSceneMapping& mapping = loaded->GetEnlightenSceneMapping();
        const bool hasRealtime = !mapping.GetSystems().empty() || !mapping.GetProbesets().empty();
        if (!loaded->GetLightmaps().empty() || hasRealtime)
        {
            // A differing mode only warns. Appending leaves the active mode alone, which is why
            // the message names the current mode as the one used.
            if (active->GetLightmapsMode() != loaded->GetLightmapsMode())
            {
                const char* current = LightmapsModeName(active->GetLightmapsMode());
                WarningString(
                    Format("The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: %s. Will use: %s.",
                           current, LightmapsModeName(loaded->GetLightmapsMode()), current)
                        .c_str());
            }
            // Both counts must be taken before the append, since they are the positions where the
            // new scene's data will start. With 3 active sets, a loaded renderer's index 1 becomes
            // 4. The threshold of 0 moves each ordinary index, and only the renderers found in
            // this scene's queue are touched.
            const int32_t lightmaps = static_cast<int32_t>(active->GetLightmaps().size());
            const int32_t atlases = static_cast<int32_t>(active->GetEnlightenSceneMapping().GetSystemAtlases().size());
            OffsetRendererLightmapIndices(renderers, MakeLightmapIndexShift(0, lightmaps), MakeLightmapIndexShift(0, atlases));
            active->AppendLightmaps(sceneHandle, loaded->GetLightmaps());
            if (hasRealtime)
            {
                // A mapping without ranges first has them reset to this scene, so it is appended
                // with its owner known.
                if (mapping.GetSceneRanges().empty())
                    mapping.ResetSceneRanges(sceneHandle);
                active->GetEnlightenSceneMapping().AppendScene(sceneHandle, mapping);
            }
        }
    }
    if (IRealtimeGI* gi = GetRealtimeGIInterface())
        gi->OnSceneLoaded(sceneHandle, loaded != nullptr ? &loaded->GetEnlightenSceneMapping() : nullptr);
    LightmapSettings::PublishActiveRenderData();
}

void OnSceneUnloadedLightmaps(SceneHandle sceneHandle)
{
    LightmapSettings* active = GetLightmapSettings();
    if (active == nullptr)
        return;
    EnlightenSceneMapping& mapping = active->GetEnlightenSceneMapping();
    // Stays empty when the scene has no realtime range, so the realtime indices keep their values.
    uint64_t realtimeShift = kEmptyLightmapIndexShift;
    const int32_t range = FindSceneLightingRange(mapping.GetSceneRanges(), sceneHandle);
    if (range >= 0)
    {
        // The runtime is told after the removal and therefore receives the mapping without the
        // scene's data.
        realtimeShift = mapping.RemoveSceneRange(range);
        if (IRealtimeGI* gi = GetRealtimeGIInterface())
            gi->OnSceneDataRemoved(sceneHandle, "", mapping);
    }
    const uint64_t bakedShift = active->RemoveSceneLightmaps(sceneHandle);
    dynamic_array<Object*> objects(kMemTempAlloc);
    // The shift concerns the scenes that remain loaded, so renderers are gathered from memory and
    // not from one scene. Those below the threshold keep their index.
    CollectSceneRenderers(objects);
    CollectSceneTerrains(objects);
    OffsetRendererLightmapIndices(objects, bakedShift, realtimeShift);
    LightmapSettings::PublishActiveRenderData();
}

// The union is copied only when both scenes have lightmap settings. The record is published in
// either case, because the slot may now hold other settings.
void OnActiveSceneChangedLightmaps(SceneHandle previousScene, SceneHandle newScene)
{
    LightmapSettings* previous = SceneLightmapSettings(previousScene);
    LightmapSettings* next = SceneLightmapSettings(newScene);
    if (previous != nullptr && next != nullptr)
        next->CopyLightmapsFrom(*previous);
    LightmapSettings::PublishActiveRenderData();
}

void RegisterLightmapSceneCallbacks()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The load handler hangs on this callback because it takes the scene's settings and renderers
    // out of the awake queue it is handed.
    callbacks.sceneObjectsAboutToAwaken.Register(&OnSceneLoadedLightmaps);
    callbacks.sceneUnloaded.Register(&OnSceneUnloadedLightmaps);
    callbacks.activeSceneChanged.Register(&OnActiveSceneChangedLightmaps);
}

void UnregisterLightmapSceneCallbacks()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneObjectsAboutToAwaken.Unregister(&OnSceneLoadedLightmaps);
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloadedLightmaps);
    callbacks.activeSceneChanged.Unregister(&OnActiveSceneChangedLightmaps);
}
