#pragma once

#include <cstdint>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

class LightListEntry;
class LightRenderData;
class RenderNodeQueue;

// The last step of a camera's cull: renderer culling, the scan for the
// renderers that want "OnWillRenderObject" or whose type asked for its
// visible renderers, light and reflection-probe culling, shadowed-light
// slots, the renderer scene's visibility, the "OnWillRenderObject" scripts
// and the renderer type updates, in that order. It returns with renderer
// visibility complete; light, shadow-caster and probe culling may still run
// behind the cull results' fences.
//
// The cull results must be fresh, their parameters set and their visibility
// lists allocated for the six scene lists; the renderer scene must not change
// until renderer culling is waited for (step 5), and the scripts of step 9
// run with it locked.
//
// Threads: main thread. Every job writes only what it owns; their order is
// set by fences alone.
void CullScene(CullResults& results);

// For each active light in [first, end): when it is visible and casts
// visible shadows and its light has shadows, its shadowed-light index
// becomes the number of shadowed-light records and a record is appended for
// it (receiver bounds empty); otherwise -1. The records must have room
// reserved when jobs may read earlier ones.
void AssignShadowedLightSlots(dynamic_array<VisibleLight>& activeLights, dynamic_array<ShadowedLightCullRecord>& shadowedLights,
                              int32_t first, int32_t end);

// The scan after renderer culling takes at least this many visible entries
// per job.
constexpr int kPostCullingScanMinimumPerJob = 500;
// The scan jobs of one visible list of visibleCount entries: the number of
// ranges written (0 for an empty list, which schedules no job).
int32_t SplitPostCullingScan(int32_t visibleCount, JobRange* ranges);

// Fills the queue from the cull's first five visible lists, its additional
// node sources (sized by their announced counts) and, with
// kPrepareAppendProjectorNodes, the projectors. The shared renderer scene
// calls it with both options.
void PrepareSceneRenderNodes(CullResults& results, int32_t options, RenderNodeQueue& queue);

// Installs PrepareSceneRenderNodes as the shared renderer scene's node
// preparation.
void InstallSceneCullingServices();

// One light the light module collects for a cull.
struct CollectedLight
{
    // Spot and point lights: one reference taken, released by the light
    // finishing job. Other types take none.
    LightRenderData* light = nullptr;
    int32_t lightType = 0;
    // The light's object, named by the "Unsupported light type" error.
    int32_t instanceID = 0;
    // Spot and point lights: centre and radius.
    Vector4f boundingSphere{0.0f, 0.0f, 0.0f, 0.0f};
    // Shadows with full strength (the cull's full-shadow byte).
    uint8_t fullShadows = 0;
};

// One eye's 16 bytes of a light in the light culling block.
struct LightCullingEyeRecord
{
    float values[4];
};

// What one cull's light culling keeps from gathering to its finishing job
// ("TempJobAlloc", one block with its arrays after the header): per
// collected spot and point light its record, bounding sphere, one record per
// eye and two int32 values.
struct LightCullingBlock
{
    CullResults* results;
    uint8_t shadowsWanted;
    int32_t eyeCount;
    // Room in each array, and the spot and point lights collected.
    int32_t capacity;
    int32_t count;
    LightRenderData** lights;
    Vector4f* spheres;
    // capacity x eyeCount records, a light's eyes together.
    LightCullingEyeRecord* eyeRecords;
    int32_t (*values)[2];
    // What the light-culling callbacks added: spot lights, then point lights
    // (one reference held on each light until the finishing job ends).
    AdditionalLights additionalLights[2];
    // The light module's own state for this cull (its culling parameters,
    // output lists); freed by its release entry.
    void* lightCullingData;
};

// What the culling driver asks of the light module (gathering, directional
// set-up, the culling jobs and their finish, shadow-caster culling) and of
// the modules that add to a cull. Every entry may be null: with no light
// module no light is collected and nothing is culled, with no terrain module
// no node source is added, with no real-time GI module it adds no light.
//
// Threads: installed at start-up. The finishing entries run in the light
// finishing job, the rest on the main thread.
struct SceneCullingServices
{
    // A light of the light manager: false when it takes no part in this cull
    // (inactive, baked, outside the cull's scenes); otherwise its type and,
    // for spot and point lights, record, sphere and full-shadow byte.
    bool (*collectLight)(LightListEntry& light, const CullResults& results, CollectedLight& collected) = nullptr;
    // The directional lights' active-light records, from the collected ones
    // in list order.
    void (*setupDirectionalLights)(CullResults& results, const CollectedLight* lights, int32_t count) = nullptr;
    // The per-light arrays and the light culling parameters of the block.
    void (*prepareLightCulling)(LightCullingBlock& block) = nullptr;
    // Lights the real-time GI module adds.
    void (*addRealtimeGILights)(LightCullingBlock& block) = nullptr;
    void (*scheduleLightCulling)(LightCullingBlock& block, JobFence& fence) = nullptr;
    // The caster culling of the shadowed-light records [first, end).
    void (*scheduleShadowCasterCulling)(CullResults& results, int32_t first, int32_t end) = nullptr;
    // In the finishing job: the active lights from the culling output, then
    // its output arrays freed.
    void (*finishLightCulling)(LightCullingBlock& block) = nullptr;
    // In the finishing job, last: what is left of lightCullingData.
    void (*releaseLightCulling)(LightCullingBlock& block) = nullptr;
    // The terrain module's node sources and lists of a cull, after the
    // scene-culled callbacks.
    void (*addTerrainNodeSources)(CullResults& results) = nullptr;
    // The particle module's update jobs completed before the renderers' data
    // is refreshed (ParticleSystem::SyncAllSystems).
    void (*syncParticleSystems)() = nullptr;
};

VELTO_SEAM(SceneCullingServices, GetSceneCullingServices, "")
