#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Host/GIKit/GIUpdateManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/GI/GIAtlasTextures.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/GI/Hash128SortedSet.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class AtlasedSystem;
struct GISettings;
class EnlightenSceneMapping;
class HLRTManager;
class LightRenderData;
class VeltoInputLightFalloffTable;
class Texture2D;

// Where each probe set's probes start in the scene's light probes, and how
// many probes there are.
struct GILightProbeRanges
{
    struct Range
    {
        Hash128 probeSetHash;
        int32_t firstProbe = 0;
    };
    dynamic_array<Range> ranges;
    int32_t probeCount = 0;
};

// What the runtime needs of the scene's light probes: their probe-set
// ranges, and the hand-over of the buffer the kit writes their coefficients
// into (accepted only when it holds one record per probe; null unsets it).
// The GI module installs the lighting data's (GIRealtimeLightProbes.h).
struct GILightProbeServices
{
    // False when the scene has no light probes.
    bool (*getRanges)(GILightProbeRanges& out) = nullptr;
    // True when the light probes took the coefficients; they then ran their
    // change callbacks.
    bool (*setRealtimeCoefficients)(const float* coefficients, int32_t probeCount) = nullptr;
};
VELTO_SEAM(GILightProbeServices, GetGILightProbeServices, "")

// How the runtime renders a system's albedo (4 bytes a texel) or emission
// (four half floats a texel) at width x height texels into `out`: by default
// the meta pass (RenderGISystemWithMetaPass, GIMetaPass.h); tests without a
// graphics device put a double in. False when nothing could be rendered.
struct GIMetaPassServices
{
    bool (*renderSystem)(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash, const GISystemData& data, int32_t width,
                         int32_t height, bool emission, void* out) = nullptr;
};
VELTO_SEAM_DEFAULT(GIMetaPassServices, GetGIMetaPassServices, "(tests)")

// A module that reads the GI output (the realtime lightmaps or the probe
// coefficients) and hears when a frame's update changed it: the light-probe
// proxy volumes' manager, which marks its volumes dirty. One at a time.
class IGIOutputConsumer
{
public:
    virtual ~IGIOutputConsumer() = default;
    // Answers what the consumer gives back; null by default.
    virtual void* OnGIOutputChanged() { return nullptr; }
};
VELTO_SEAM(IGIOutputConsumer, GetGIOutputConsumer, "")
// The installed consumer's answer; null without one.
void* NotifyGIOutputConsumers();

// The engine's one object between the scenes' realtime GI data and the GI
// kit: it owns the kit's update manager, registers one kit system per
// system of the scene mapping and one probe set per probe set of the light
// probes, gives every system its region of its atlas's output textures and
// tells the lightmap settings which textures hold the realtime lightmaps.
// Systems and probe sets are registered and removed by the difference
// between what is registered and what the mapping wants; every failure to
// add one is logged with its hash and the others carry on.
// Threads: main thread only; the kit's workers read the registered objects.
class EnlightenRuntimeManager
{
public:
    // A registered system or probe set: its data hash and its kit id.
    struct Registration
    {
        Hash128 dataHash;
        Enlighten::GeoGuid kitId;
    };

    EnlightenRuntimeManager();
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;
    ~EnlightenRuntimeManager();

    // Reads the data files of the mapping's systems and probe sets from the
    // folder into the store as the scene's pending records; clears the
    // suspension. Always true.
    bool LoadSceneData(SceneHandle scene, const char* folder, const EnlightenSceneMapping& mapping);
    // The scene's pending records go live, then the kit's systems and probe
    // sets follow the mapping (the folder is not used) and the realtime
    // lightmaps are published.
    void SyncSceneData(SceneHandle scene, const char* folder, const EnlightenSceneMapping& mapping);
    // SyncSceneData with the active lightmap settings' mapping.
    void SceneLoaded(SceneHandle scene);
    // Whether a sync can change anything: a kit manager exists, or the
    // active mapping names systems or probe sets.
    bool HasWork() const;
    void SuspendUpdates() { m_Suspended = true; }
    bool IsSuspended() const { return m_Suspended; }
    // Releases every system's and probe set's data, removes them from the
    // kit, runs one kit update and releases the atlas records.
    void Clear();

    // The kit manager, made first when missing (with the active mapping).
    HLRTManager* GetUpdateManager();
    // Lets the kit's queued work finish, stops its workers and releases the
    // kit manager; the next update makes a new one. Nothing of the kit
    // writes into the systems' output pixels after it.
    void ReleaseUpdateManager();
    HLRTManager* FindUpdateManager() const { return m_UpdateManager; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    // Worker count for the kit manager made next (0: from the processors).
    void SetProcessorCount(int32_t processors) { m_ProcessorCount = processors; }

    GIDataStore& GetDataStore() { return m_DataStore; }
    GISystemData* FindSystemData(const Hash128& dataHash) { return m_DataStore.FindSystem(dataHash); }
    // The registered system or probe set of a data hash; null when none.
    AtlasedSystem* FindSystemByDataHash(const Hash128& dataHash) const;
    // The kit's copy of a registered system's input lighting into the
    // buffer (an albedo buffer of its size), waited for; false for a system
    // not registered or without input lighting yet.
    bool CopySystemInputLighting(const Hash128& dataHash, void* buffer, int32_t bytes);
    Enlighten::ProbeSet* FindProbeSetByDataHash(const Hash128& dataHash) const;
    // The data hash of a kit id; false when the id is not registered.
    bool GetDataHashOfId(const Enlighten::GeoGuid& kitId, Hash128& dataHash) const;
    const std::map<Hash128, Registration>& GetRegisteredSystems() const { return m_RegisteredSystems; }
    const std::map<Hash128, Registration>& GetRegisteredProbeSets() const { return m_RegisteredProbeSets; }
    // Output 0, 1 or 2 of the atlas of the registered system of a data hash.
    Texture2D* GetSystemOutputTexture(const Hash128& dataHash, int32_t index) const;
    const GIAtlasTextureMap& GetAtlases() const { return m_Atlases; }

    // Systems whose albedo must be rendered again, ascending.
    const dynamic_array<Enlighten::GeoGuid>& GetAlbedoRenderQueue() const { return m_AlbedoRenderQueue; }
    size_t GetPendingAlbedoUpdateCount() const { return m_AlbedoRenderQueue.size(); }

    // The kit writes light-probe coefficients here: 27 floats per probe.
    const std::vector<float>& GetProbeOutput() const { return m_ProbeOutput; }
    int32_t GetProbeOutputCount() const { return static_cast<int32_t>(m_ProbeOutput.size() / kProbeOutputFloats); }

    const Enlighten::SystemParameters& GetSystemParameters() const { return m_SystemParameters; }
    TextureFormat GetOutputTextureFormat() const { return m_OutputTextureFormat; }
    int32_t GetLightmapsMode() const { return m_LightmapsMode; }
    // The id of the one environment every system and probe set uses.
    static Enlighten::GeoGuid GetEnvironmentId() { return Enlighten::GeoGuid{0, 8}; }

    // The frame's GI work ("PostLateUpdate/EnlightenRuntimeUpdate"): albedo
    // within the budget, the system parameters, one kit update (synchronous:
    // until every system updated once), the changed outputs uploaded and
    // unused atlases released.
    void Update();
    // The same once realtime GI is known to be on for the active settings.
    void UpdateRealtimeGI();
    // Every registered system's output converged and its atlas textures
    // uploaded and valid.
    bool IsConverged() const;
    bool GetConvergedFlag() const { return m_Converged; }
    bool GetSynchronousMode() const { return m_SynchronousUpdate; }
    void SetSynchronousMode(bool synchronous) { m_SynchronousUpdate = synchronous; }
    void SetTextureUpload(bool upload) { m_TextureUpload = upload; }
    uint64_t GetKitUpdateCount() const { return m_KitUpdateCount; }
    int32_t GetAlbedoSubmissionCount() const { return m_AlbedoSubmissionCount; }
    int32_t GetOutputUploadCount() const { return m_OutputUploadCount; }
    // The renderer's system joins the albedo render queue; false for a
    // renderer the active mapping does not know.
    bool QueueRendererAlbedoUpdate(InstanceID renderer);
    void QueueAllAlbedoUpdates();
    int32_t GetEnvironmentResolution() const { return m_EnvironmentResolution; }
    // Sends the given faces (resolution x resolution x 24 floats) as the
    // environment; an empty array makes the next update send the scene's
    // again. False for another length or without a kit manager.
    bool SetEnvironmentData(const float* data, size_t count);
    // The fast emission update of an animated renderer: its system's
    // emission takes the colour (made linear) and joins the albedo
    // submission queue. False for a renderer without a system or data.
    bool UpdateRendererEmissiveColour(InstanceID renderer, const float colour[4]);
    // The environment is sent again by the next update.
    void InvalidateEnvironment() { m_EnvironmentHash = Hash128(~0ull, ~0ull); }
    const Hash128& GetEnvironmentHashLastSent() const { return m_EnvironmentHash; }
    // The environment step of an update for the environment hash E and the
    // ambient it was computed from: E zero clears the kit's environment; a
    // new E sends the six faces, or, when they cannot be rendered, clears it
    // once and leaves zero as the hash last sent so that the next update
    // renders them again.
    void UpdateEnvironmentFrom(const Hash128& hash, const GIAmbientInput& ambient);
    // One light as sent to the kit (ordered by its id).
    struct GILightRecord
    {
        Hash128 id;
        InstanceID instance = kInstanceIDNone;
        // 0 spot, 1 directional, 2 point; 3 and 4 (area) are never sent.
        int32_t type = 2;
        float position[3] = {0, 0, 0};
        float direction[3] = {0, 0, 0};
        float colour[4] = {0, 0, 0, 0};
        float range = 0.0f;
        float spotAngle = 0.0f;
        float innerAngle = 0.0f;
    };
    static GILightRecord MakeGILightRecord(const LightRenderData& light);
    // The same light for the kit: every field but the id and instance alike.
    static bool IsSameGILight(const GILightRecord& a, const GILightRecord& b);
    // The render loop's lights: each with a non-zero bounce intensity is
    // reported to the kit with the scene's realtime GI lights.
    void UpdateLights(const dynamic_array<const LightRenderData*>& lights);
    const std::map<Hash128, GILightRecord>& GetSentLights() const { return m_SentLights; }
    const std::map<Hash128, GILightRecord>& GetReportedLights() const { return m_ReportedLights; }
    // The falloff table every light is sent with, made on first use: the
    // kit's defaults with the engine's light attenuation at the table's
    // distances. The manager holds one reference.
    VeltoInputLightFalloffTable* GetLightFalloffTable();
    // Sends the bounce and output scales when they changed (or forced).
    void UpdateSystemParameters(bool forced);

    // Hands one triple of output texture ids per system atlas of the
    // mapping to the active lightmap settings.
    void PublishRealtimeLightmaps(const EnlightenSceneMapping& mapping);

private:
    static constexpr size_t kProbeOutputFloats = 27;

    void CreateUpdateManager(const EnlightenSceneMapping& mapping);
    void ResyncAll(const EnlightenSceneMapping& mapping, const GILightProbeRanges& ranges);
    void SyncSystems(Hash128SortedSet& wanted, const EnlightenSceneMapping& mapping, bool notify);
    bool AddSystem(const Hash128& dataHash, const EnlightenSceneMapping& mapping);
    void RemoveSystem(const Registration& registration);
    void SyncProbeSets(Hash128SortedSet& wanted, const GILightProbeRanges& ranges, bool notify);
    bool AddProbeSet(const Hash128& dataHash, const GIProbeSetData& record, const GILightProbeRanges& ranges);
    void RemoveProbeSet(const Registration& registration);
    void UpdateProbeOutputForLightProbes(GILightProbeRanges& ranges);
    void ResizeProbeOutput(int32_t probeCount);
    void FlushKit();
    void QueueAlbedoRender(const Enlighten::GeoGuid& id);
    bool ProcessAlbedoRenderQueue(int32_t budgetMs, const EnlightenSceneMapping& mapping);
    bool RenderSystemAlbedo(const Enlighten::GeoGuid& id, const EnlightenSceneMapping& mapping, bool withEmission);
    bool ApplyAlbedo(const Enlighten::GeoGuid& id);
    bool UpdateManagerSettingsChanged() const;
    // Uploads the changed atlas textures and reads the probe sets' output
    // counters; true when a texture was uploaded, `probesChanged` when a
    // counter moved.
    bool UploadOutputs(bool& probesChanged);
    // The probe output moved: once the kit's queued work is done, its copy
    // in the light probes is refreshed, which runs the lighting-data-changed
    // callbacks (run here when the light probes took nothing).
    void RefreshLightProbeCoefficients();
    void UpdateEnvironment(const GISettings& gi);
    void SyncLights(const GISettings& gi);
    void SendLight(const GILightRecord& record);

    bool m_SynchronousUpdate = false;
    dynamic_array<Enlighten::GeoGuid> m_AlbedoRenderQueue;
    dynamic_array<Enlighten::GeoGuid> m_AlbedoSubmissionQueue;
    GIDataStore m_DataStore;
    int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::SystemParameters m_SystemParameters;
    std::map<Enlighten::GeoGuid, Hash128> m_IdToHash;
    std::map<Enlighten::GeoGuid, AtlasedSystem*> m_Systems;
    GIAtlasTextureMap m_Atlases;
    struct ProbeSetEntry
    {
        Enlighten::ProbeSet* probeSet = nullptr;
        int32_t lastUpdateCounter = 0;
    };
    std::map<Enlighten::GeoGuid, ProbeSetEntry> m_ProbeSets;
    std::vector<float> m_ProbeOutput;
    // By data hash, with the same hashes in the sets the differences use.
    std::map<Hash128, Registration> m_RegisteredSystems;
    Hash128SortedSet m_RegisteredSystemHashes;
    std::map<Hash128, Registration> m_RegisteredProbeSets;
    Hash128SortedSet m_RegisteredProbeSetHashes;
    Hash128 m_EnvironmentHash;
    int32_t m_EnvironmentResolution = 8;
    std::vector<float> m_EnvironmentBuffer;
    bool m_Suspended = false;
    int32_t m_ProcessorCount = 0;
    TextureFormat m_OutputTextureFormat = kTexFormatRGB9E5Float;
    int32_t m_LightmapsMode = 0;
    std::map<Hash128, GILightRecord> m_SentLights;
    std::map<Hash128, GILightRecord> m_ReportedLights;
    VeltoInputLightFalloffTable* m_LightFalloffTable = nullptr;
    bool m_TextureUpload = true;
    bool m_Converged = false;
    uint64_t m_KitUpdateCount = 0;
    int32_t m_AlbedoSubmissionCount = 0;
    int32_t m_OutputUploadCount = 0;
    // The albedo queue's length at the previous update, and how many updates
    // in a row ended with albedo renders still queued.
    int32_t m_PreviousAlbedoQueueLength = 0;
    int32_t m_IncompleteAlbedoUpdates = 0;
};
