/*
 * Keeps the Enlighten update manager in step with the scene's GI data and drives realtime GI from
 * frame to frame. SyncSceneData compares the hashes the mapping wants with the registered ones,
 * adds and removes systems and probe sets, and publishes the lightmap textures. Each running
 * update then renders queued albedo, submits it to the kit, sends environment, lights and
 * parameters, runs the kit and uploads what it wrote. The kit works asynchronously on memory held
 * here and in the data store, so a flush has to come before such memory is resized or dropped.
 * When worker count, output format or lightmaps mode changes, the manager is rebuilt and
 * everything is registered again from the store.
 */
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "Host/GIKit/GIAlbedoBuffers.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/Light/LightFalloffTable.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/GI/GILights.h"
#include "Runtime/GI/GIMetaPass.h"
#include "Runtime/GI/GIRuntimeTextures.h"
#include "Runtime/GI/GISceneDataLoading.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/HLRTThreadGroup.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/SharedLightmapSceneData.h"
#include "Runtime/Graphics/GISettings/GISettings.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include <cmath>

// The pointer argument is never read; its type alone selects this overload, which supplies the
// meta pass renderer as the default service.
GIMetaPassServices SeamDefault(const GIMetaPassServices*)
{
    return GIMetaPassServices{&RenderGISystemWithMetaPass};
}

namespace
{
// Kit ids and Hash128 carry the same two 64-bit halves in the same order, so an id can be turned
// into a hash here and rebuilt from u64[0] and u64[1] elsewhere in this file.
Hash128 ToHash(const Enlighten::GeoGuid& id)
{
    return Hash128(id.a, id.b);
}

void FillWanted(const dynamic_array<Hash128>& hashes, Hash128SortedSet& set)
{
    for (const Hash128& hash : hashes)
        set.Append(hash);
}

// Linear search that returns a pointer into the mapping's own array, so the result is good only
// while the mapping stays unchanged. Null means the mapping does not list this data hash.
const EnlightenSystemInformation* FindSystemByRadiosityHash(const EnlightenSceneMapping& mapping, const Hash128& dataHash)
{
    for (const EnlightenSystemInformation& system : mapping.GetSystems())
        if (system.radiositySystemHash == dataHash)
            return &system;
    return nullptr;
}

// Null when there are no lightmap settings. Callers either do nothing then or fall back to an
// empty mapping.
const EnlightenSceneMapping* ActiveMapping()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

// Clears the ranges before asking the service, so without a service the caller is left with an
// empty set and not with values from an earlier call.
bool GetLightProbeRanges(GILightProbeRanges& ranges)
{
    ranges = GILightProbeRanges();
    const GILightProbeServices& services = GetGILightProbeServices();
    return services.getRanges != nullptr && services.getRanges(ranges);
}
} // namespace

EnlightenRuntimeManager::EnlightenRuntimeManager() = default;

// Teardown order matters. The probe coefficients are withdrawn first, while the buffer behind them
// still exists. Clear then unregisters everything through the live manager, and only after that is
// the manager itself stopped and released.
EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    const GILightProbeServices& services = GetGILightProbeServices();
    GILightProbeRanges ranges;
    if (GetLightProbeRanges(ranges) && services.setRealtimeCoefficients != nullptr)
        services.setRealtimeCoefficients(nullptr, 0);
    Clear();
    ReleaseUpdateManager();
    if (m_LightFalloffTable != nullptr)
        m_LightFalloffTable->Release();
}

// Flushes queued work before stopping, and clears the pointer so that a second call does nothing.
// Systems and probe sets should be unregistered beforehand, as CreateUpdateManager and Clear do,
// because their removal goes through this manager.
void EnlightenRuntimeManager::ReleaseUpdateManager()
{
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->Flush();
    m_UpdateManager->Stop();
    m_UpdateManager->Release();
    m_UpdateManager = nullptr;
}

// Only fills the data store and lifts the suspension. Nothing is registered with the kit until
// SyncSceneData commits the scene and compares hashes.
bool EnlightenRuntimeManager::LoadSceneData(SceneHandle scene, const char* folder, const EnlightenSceneMapping& mapping)
{
    LoadSceneGIData(m_DataStore, scene, folder, mapping);
    m_Suspended = false;
    return true;
}

// An existing manager counts as work even with an empty mapping, because it may still hold systems
// that have to be removed.
bool EnlightenRuntimeManager::HasWork() const
{
    if (m_UpdateManager != nullptr)
        return true;
    const EnlightenSceneMapping* mapping = ActiveMapping();
    return mapping != nullptr && (!mapping->GetSystems().empty() || !mapping->GetProbesets().empty());
}

void EnlightenRuntimeManager::SceneLoaded(SceneHandle scene)
{
    if (const EnlightenSceneMapping* mapping = ActiveMapping())
        SyncSceneData(scene, "", *mapping);
}

// Brings the registrations in line with the mapping. The probe output is sized before any set is
// added, since each set receives a pointer into that buffer. Data is dropped from the store only
// after the systems and sets using it have been unregistered.
void EnlightenRuntimeManager::SyncSceneData(SceneHandle scene, const char*, const EnlightenSceneMapping& mapping)
{
    FlushKit();
    Hash128SortedSet wantedSystems, wantedProbeSets;
    dynamic_array<Hash128> hashes;
    mapping.GetRadiositySystemHashes(hashes);
    FillWanted(hashes, wantedSystems);
    hashes.clear();
    mapping.GetProbeSetHashes(hashes);
    FillWanted(hashes, wantedProbeSets);

    m_DataStore.CommitScene(scene);
    GILightProbeRanges ranges;
    UpdateProbeOutputForLightProbes(ranges);
    if (m_UpdateManager == nullptr)
        CreateUpdateManager(mapping);
    SyncSystems(wantedSystems, mapping, true);
    SyncProbeSets(wantedProbeSets, ranges, true);

    // The store keeps only what the mapping wants.
    m_DataStore.RemoveSystemsNotIn(wantedSystems);
    m_DataStore.RemoveProbeSetsNotIn(wantedProbeSets);
    // The second pass compares the registrations with what the store really holds after the
    // pruning, where the first pass went by the mapping's wishes. If both agree, the comparison
    // finds no difference and the pass costs almost nothing.
    ResyncAll(mapping, ranges);

    const GILightProbeServices& services = GetGILightProbeServices();
    if (ranges.probeCount > 0 && services.setRealtimeCoefficients != nullptr)
        services.setRealtimeCoefficients(m_ProbeOutput.data(), GetProbeOutputCount());
    PublishRealtimeLightmaps(mapping);
}

// Registers everything the store knows, without removing any data from it. CreateUpdateManager
// calls this once its new manager exists, so the null check here does not lead back into it from
// that path.
void EnlightenRuntimeManager::ResyncAll(const EnlightenSceneMapping& mapping, const GILightProbeRanges& ranges)
{
    if (m_UpdateManager == nullptr)
        CreateUpdateManager(mapping);
    SyncSystems(m_DataStore.GetKnownSystems(), mapping, false);
    SyncProbeSets(m_DataStore.GetKnownProbeSets(), ranges, false);
}

// Creates the manager on first use, with an empty mapping if no settings exist. The result can
// still be null when creation fails.
HLRTManager* EnlightenRuntimeManager::GetUpdateManager()
{
    if (m_UpdateManager == nullptr)
    {
        static const EnlightenSceneMapping kNoMapping;
        const EnlightenSceneMapping* mapping = ActiveMapping();
        CreateUpdateManager(mapping != nullptr ? *mapping : kNoMapping);
    }
    return m_UpdateManager;
}

// Replaces the manager and moves all registrations to the new one. The old systems and sets are
// removed through the old manager first, with notify false so that their data stays in the store,
// and ResyncAll adds them again at the end. If creation fails the manager stays null and nothing
// is registered.
void EnlightenRuntimeManager::CreateUpdateManager(const EnlightenSceneMapping& mapping)
{
    Hash128SortedSet none;
    GILightProbeRanges noRanges;
    SyncSystems(none, mapping, false);
    SyncProbeSets(none, noRanges, false);
    ReleaseUpdateManager();
    // The new manager knows no environment and no lights. Forgetting what was sent makes the next
    // update send them again; the reported lights are dropped too, so they return with the next
    // UpdateLights call.
    m_EnvironmentHash = Hash128();
    m_SentLights.clear();
    m_ReportedLights.clear();

    // Format, lightmaps mode and worker count are remembered as the values this manager was built
    // with. UpdateManagerSettingsChanged compares the current values with them to decide on a
    // rebuild.
    m_OutputTextureFormat = GetGIOutputFormat(0);
    const LightmapSettings* settings = GetLightmapSettings();
    m_LightmapsMode = settings != nullptr ? settings->GetLightmapsMode() : 0;
    // A positive m_ProcessorCount overrides the detected number. hardware_concurrency may return 0
    // when the count cannot be determined, and ComputeGIWorkerCount then receives that 0.
    const int32_t processors = m_ProcessorCount > 0 ? m_ProcessorCount : static_cast<int32_t>(std::thread::hardware_concurrency());
    m_WorkerThreadCount = ComputeGIWorkerCount(processors);

    Enlighten::UpdateManagerProperties properties;
    properties.m_GpuTextureAllocator = nullptr;
    properties.m_IrradianceOutputFormat = GetGIKitIrradianceOutputFormat(m_OutputTextureFormat);
    properties.m_CubemapOutputFormat = 0;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_SolveType = m_LightmapsMode == 1 ? 1 : 0;
    properties.m_MaxProbeSetUpdates = 4;
    properties.m_ThreadGroup = HLRTThreadGroup::CreateThreadGroup(m_WorkerThreadCount);
    properties.m_WorkerThreadAffinity = -1;
    properties.m_InputLightingPrecisionHint = 0;
    properties.m_UseEntireProbeSetSolver = false;
    properties.m_UseProbeSetLod = false;
    m_UpdateManager = HLRTManager::Create(properties);
    if (m_UpdateManager == nullptr)
    {
        // No manager exists to hold the thread group at this point, so it has to be released here
        // or its threads would be left behind.
        if (properties.m_ThreadGroup != nullptr)
            properties.m_ThreadGroup->Release();
        ErrorString("Error creating the Enlighten update manager: out of memory.");
        return;
    }
    m_UpdateManager->SetSystemParameters(m_SystemParameters);

    // The ranges are fetched afresh because the empty ones above served only the removal.
    // AddProbeSet needs the real ranges to find each set's place in the probe output.
    GILightProbeRanges ranges;
    GetLightProbeRanges(ranges);
    ResyncAll(mapping, ranges);
}

void EnlightenRuntimeManager::FlushKit()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Flush();
}

// Moves the registered systems to the wanted set by difference: what is registered but not wanted
// is removed, what is wanted but not registered is added. With A and B registered and B and C
// wanted, A goes, C comes and B is left alone. With notify true, the data of the removed systems
// leaves the store as well.
void EnlightenRuntimeManager::SyncSystems(Hash128SortedSet& wanted, const EnlightenSceneMapping& mapping, bool notify)
{
    dynamic_array<Hash128> added, removed;
    if (Hash128SortedSet::Diff(m_RegisteredSystemHashes, wanted, added, removed) == 0)
        return;
    for (const Hash128& hash : removed)
    {
        const auto found = m_RegisteredSystems.find(hash);
        // The registration is copied because RemoveSystem erases the map entry it came from; a
        // reference to that entry would dangle halfway through the method.
        if (found != m_RegisteredSystems.end())
            RemoveSystem(Registration(found->second));
    }
    for (const Hash128& hash : added)
        AddSystem(hash, mapping);
    if (m_UpdateManager != nullptr)
        m_UpdateManager->SetAllUpdateCounters(-1);
    if (notify)
        for (const Hash128& hash : removed)
        {
            // The kit may still have queued commands that touch this system's data, so they must
            // finish before the store lets go of it.
            FlushKit();
            m_DataStore.RemoveSystem(hash);
        }
}

// Builds a kit system from stored data and gives it its output textures and solution space. The
// maps are written only at the very end, so a failure on the way leaves the hash unregistered and
// a later sync tries it again. After the manager has accepted the system, each failure path takes
// it out again with RemoveSystem.
bool EnlightenRuntimeManager::AddSystem(const Hash128& dataHash, const EnlightenSceneMapping& mapping)
{
    const core::string name = Hash128ToString(dataHash);
    GISystemData* data = m_DataStore.FindSystem(dataHash);
    if (data == nullptr || data->radSystemCore == nullptr)
    {
        ErrorString(Format("Error adding Enlighten system data: %s. RadiosityData is missing.", name.c_str()).c_str());
        return false;
    }
    if (m_UpdateManager == nullptr)
        return false;
    // Two keys are in play: the data hash names the stored radiosity data, while the kit id is
    // read from the core itself. m_RegisteredSystems maps the first to the second and m_IdToHash
    // leads back.
    const Enlighten::GeoGuid kitId = Enlighten::GeoGuid::FromBytes(data->radSystemCore->systemId);
    auto* system = static_cast<AtlasedSystem*>(m_UpdateManager->AllocateSystem(data->inputWorkspace, data->visibilityData, 1));
    if (system == nullptr)
    {
        ErrorString(Format("Error adding Enlighten system %s: Failed to allocate system.", name.c_str()).c_str());
        return false;
    }
    // A refused system is destroyed by the kit. Its id may be another
    // registered system's: that one stays.
    if (!m_UpdateManager->AddSystem(system))
    {
        ErrorString(Format("Error adding Enlighten system %s: Failed to add system to manager.", name.c_str()).c_str());
        return false;
    }

    // The system's atlas and its regions there. A system takes one use of
    // its atlas record, which both outputs' look-ups raise.
    const EnlightenSystemInformation* information = FindSystemByRadiosityHash(mapping, dataHash);
    // The mapping's input hash carries the same value as the kit id elsewhere in this file, so the
    // id stands in when the mapping does not list this system.
    const Hash128 inputHash = information != nullptr ? information->inputSystemHash : ToHash(kitId);
    const GIFindSystemData findData = [this](const Hash128& hash) { return m_DataStore.FindSystem(hash); };
    const int32_t width = data->radSystemCore->m_OutputWidth, height = data->radSystemCore->m_OutputHeight;
    VeltoGPUTexture* textures[2] = {nullptr, nullptr};
    GIAtlasTextures* atlas = nullptr;
    bool texturesFailed = false;
    for (int32_t index = 0; index < 2; ++index)
    {
        GIAtlasTextures* record = nullptr;
        void* pixels = GetSystemOutputPixels(m_Atlases, findData, inputHash, index, record, mapping);
        if (record != nullptr)
        {
            // Both look-ups raise the use count of the same record, yet the system gives back one
            // use on removal. Starting from 0, the count goes to 1, then 2, and back to 1 here.
            // Without the decrement the record would never reach zero and its textures would stay
            // allocated.
            if (atlas == nullptr)
                atlas = record;
            else
                record->useCount.fetch_sub(1);
        }
        if (pixels == nullptr)
        {
            // The loop carries on after a failure so that the uses and textures already taken are
            // handed to the system below, whose removal then returns them all together.
            texturesFailed = true;
            continue;
        }
        const int32_t rowBytes = GetSystemOutputRowBytes(inputHash, index, mapping);
        const int32_t formatCode = index == 0 ? GetGIOutputFormatCode(m_OutputTextureFormat) : Enlighten::kGpuTextureFormatRgba8;
        // The updater gets the record's pixel lock, the same one UploadOutputs holds while it
        // applies the texture, so that writing and uploading the pixels exclude each other.
        textures[index] = CreateVeltoGPUTexture(
            CreateVeltoGPUTextureUpdater(formatCode, rowBytes, width, height, pixels, index, record != nullptr ? &record->pixelsLock : nullptr));
        texturesFailed = texturesFailed || textures[index] == nullptr;
    }
    // From here the system owns its atlas use and its texture objects: its
    // removal gives them back.
    system->SetAtlas(atlas);
    system->SetOutputTextures(textures[0], textures[1]);
    if (texturesFailed)
    {
        m_UpdateManager->RemoveSystem(kitId);
        ErrorString(Format("Error adding Enlighten system %s: Failed to get the system texture pointer.", name.c_str()).c_str());
        return false;
    }
    Enlighten::SolutionSpace* space = m_UpdateManager->AllocateSolutionSpace(data->radSystemCore, textures[0], textures[1],
                                                                             GetGIKitIrradianceOutputFormat(m_OutputTextureFormat));
    if (space == nullptr)
    {
        m_UpdateManager->RemoveSystem(kitId);
        ErrorString(Format("Error adding Enlighten system %s: Failed to allocate system solution space.", name.c_str()).c_str());
        return false;
    }
    system->SetSolutionSpace(space);
    // From here on nothing can fail. The environment id is queued for the kit, the look-up maps
    // are filled, and the system's albedo is queued because a new system has none yet.
    m_UpdateManager->EnqueueSetEnvironmentId(kitId, GetEnvironmentId());
    m_RegisteredSystems[dataHash] = Registration{dataHash, kitId};
    m_RegisteredSystemHashes.Append(dataHash);
    m_Systems[kitId] = system;
    m_IdToHash[kitId] = dataHash;
    QueueAlbedoRender(kitId);
    return true;
}

// Takes a system out of the kit and then out of each look-up map. The solution space is fetched
// and released while the system pointer is still valid, before the manager is told to remove the
// system. Without a manager only the maps are cleaned.
void EnlightenRuntimeManager::RemoveSystem(const Registration& registration)
{
    const auto found = m_Systems.find(registration.kitId);
    if (found != m_Systems.end() && m_UpdateManager != nullptr)
    {
        Enlighten::SolutionSpace* spaces[1] = {found->second->GetSolutionSpace()};
        if (spaces[0] != nullptr)
            m_UpdateManager->ReleaseSolutionSpaces(spaces, 1);
        m_UpdateManager->RemoveSystem(registration.kitId);
    }
    m_IdToHash.erase(registration.kitId);
    if (found != m_Systems.end())
        m_Systems.erase(found);
    m_RegisteredSystems.erase(registration.dataHash);
    m_RegisteredSystemHashes.Remove(registration.dataHash);
    // The submission queue is sorted by id, so a binary search finds the entry. The render queue
    // is left alone: an id there that no longer has a data hash fails in RenderSystemAlbedo and
    // drops out by itself.
    auto queued = std::lower_bound(m_AlbedoSubmissionQueue.begin(), m_AlbedoSubmissionQueue.end(), registration.kitId);
    if (queued != m_AlbedoSubmissionQueue.end() && *queued == registration.kitId)
        m_AlbedoSubmissionQueue.erase(queued);
}

// The counterpart of SyncSystems for probe sets. The hash is registered here and not in
// AddProbeSet, and only on success, so a set without data or without a range is tried again at the
// next sync that finds a difference.
void EnlightenRuntimeManager::SyncProbeSets(Hash128SortedSet& wanted, const GILightProbeRanges& ranges, bool notify)
{
    dynamic_array<Hash128> added, removed;
    if (Hash128SortedSet::Diff(m_RegisteredProbeSetHashes, wanted, added, removed) == 0)
        return;
    for (const Hash128& hash : removed)
    {
        const auto found = m_RegisteredProbeSets.find(hash);
        // Copied for the same reason as in SyncSystems: the removal erases the entry being read.
        if (found != m_RegisteredProbeSets.end())
            RemoveProbeSet(Registration(found->second));
    }
    for (const Hash128& hash : added)
    {
        const GIProbeSetData* record = m_DataStore.FindProbeSet(hash);
        if (record == nullptr || record->radProbeSetCore == nullptr)
        {
            ErrorString(Format("Error adding Enlighten probeset %s: Data not available.", Hash128ToString(hash).c_str()).c_str());
            continue;
        }
        if (AddProbeSet(hash, *record, ranges))
        {
            const Enlighten::GeoGuid kitId = Enlighten::GeoGuid::FromBytes(record->radProbeSetCore->probeSetId);
            m_RegisteredProbeSets[hash] = Registration{hash, kitId};
            m_RegisteredProbeSetHashes.Append(hash);
        }
    }
    if (m_UpdateManager != nullptr)
        m_UpdateManager->SetAllUpdateCounters(-1);
    if (notify)
        for (const Hash128& hash : removed)
        {
            // The removed set's core data must outlive the kit's queued commands, hence the flush
            // before the store drops it.
            FlushKit();
            m_DataStore.RemoveProbeSet(hash);
        }
}

// Finds the set's slice of the shared probe output and gives the kit a pointer straight into it. A
// set that no light probe range names is refused without an error message, since there is no place
// for its results.
bool EnlightenRuntimeManager::AddProbeSet(const Hash128& dataHash, const GIProbeSetData& record, const GILightProbeRanges& ranges)
{
    const GILightProbeRanges::Range* range = nullptr;
    for (const GILightProbeRanges::Range& candidate : ranges.ranges)
        if (candidate.probeSetHash == dataHash)
        {
            range = &candidate;
            break;
        }
    if (range == nullptr || m_UpdateManager == nullptr)
        return false;
    const core::string name = Hash128ToString(dataHash);
    const int32_t probes = record.radProbeSetCore->m_NumProbes;
    // The kit writes the set's whole output there: it must lie inside.
    if (range->firstProbe < 0 || probes < 0 || range->firstProbe + probes > GetProbeOutputCount())
    {
        ErrorString(Format("Error adding Enlighten probe set: Failed to allocate probe set %s.", name.c_str()).c_str());
        return false;
    }
    const auto* positions = static_cast<const ProbeSetPositions*>(record.probeSetPositions);
    // The set keeps writing to this address for as long as it is registered, so m_ProbeOutput must
    // not be reallocated before the set is removed. The positions are optional and go in as null
    // with a count of 0 when absent.
    Enlighten::ProbeSet* probeSet = m_UpdateManager->AllocateProbeSet(
        record.radProbeSetCore, nullptr, positions != nullptr && !positions->positions.empty() ? &positions->positions[0].x : nullptr,
        positions != nullptr ? static_cast<int32_t>(positions->positions.size()) : 0, Enlighten::kProbeCoefficients,
        m_ProbeOutput.data() + static_cast<size_t>(range->firstProbe) * kProbeOutputFloats, probes * Enlighten::kProbeOutputBytes);
    if (probeSet == nullptr)
    {
        ErrorString(Format("Error adding Enlighten probe set: Failed to allocate probe set %s.", name.c_str()).c_str());
        return false;
    }
    const Enlighten::GeoGuid kitId = probeSet->GetId();
    if (!m_UpdateManager->AddProbeSet(probeSet))
    {
        // Unlike a refused system, a refused probe set is still ours to release.
        m_UpdateManager->ReleaseProbeSet(probeSet);
        ErrorString(Format("Error adding Enlighten probe set: Failed to add probe set %s to update manager.", name.c_str()).c_str());
        return false;
    }
    m_UpdateManager->EnqueueSetEnvironmentId(kitId, GetEnvironmentId());
    m_ProbeSets[kitId].probeSet = probeSet;
    m_IdToHash[kitId] = dataHash;
    return true;
}

void EnlightenRuntimeManager::RemoveProbeSet(const Registration& registration)
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->RemoveProbeSet(registration.kitId);
    m_IdToHash.erase(registration.kitId);
    m_ProbeSets.erase(registration.kitId);
    m_RegisteredProbeSets.erase(registration.dataHash);
    m_RegisteredProbeSetHashes.Remove(registration.dataHash);
}

// Fits the probe output to the current light probe ranges without pulling the buffer from under
// registered sets. New hashes force the removal of all sets and a resize, after which
// SyncSceneData registers them again. If hashes have only gone away, the buffer is resized just
// when it is empty or no set is registered. With equal hashes it is resized only when there are no
// ranges, and so no sets either.
void EnlightenRuntimeManager::UpdateProbeOutputForLightProbes(GILightProbeRanges& ranges)
{
    GetLightProbeRanges(ranges);
    Hash128SortedSet probeHashes;
    for (const GILightProbeRanges::Range& range : ranges.ranges)
        probeHashes.Append(range.probeSetHash);
    dynamic_array<Hash128> added, removed;
    if (Hash128SortedSet::Diff(m_RegisteredProbeSetHashes, probeHashes, added, removed) != 0)
    {
        if (!added.empty())
        {
            // The registered sets write into the old buffer: they go first.
            Hash128SortedSet none;
            SyncProbeSets(none, ranges, false);
            ResizeProbeOutput(ranges.probeCount);
        }
        else if (m_ProbeOutput.empty() || m_RegisteredProbeSets.empty())
            ResizeProbeOutput(ranges.probeCount);
    }
    else if (ranges.ranges.empty())
        ResizeProbeOutput(ranges.probeCount);
}

// Flushes first because the workers may be writing to the buffer. The new content is all zero, so
// probes read as black until the kit has written them; a negative count gives an empty buffer.
void EnlightenRuntimeManager::ResizeProbeOutput(int32_t probeCount)
{
    FlushKit();
    m_ProbeOutput.assign(static_cast<size_t>(std::max(probeCount, 0)) * kProbeOutputFloats, 0.0f);
}

// Keeps the queue sorted and free of duplicates, so queuing a system several times before it is
// rendered costs a single render.
void EnlightenRuntimeManager::QueueAlbedoRender(const Enlighten::GeoGuid& id)
{
    auto at = std::lower_bound(m_AlbedoRenderQueue.begin(), m_AlbedoRenderQueue.end(), id);
    if (at == m_AlbedoRenderQueue.end() || *at != id)
        m_AlbedoRenderQueue.insert(at, id);
}

// Empties everything but keeps the manager itself alive for reuse. The syncs with an empty wanted
// set unregister and drop the data, and the RemoveNotIn calls then catch data that was stored but
// never registered.
void EnlightenRuntimeManager::Clear()
{
    Hash128SortedSet none;
    GILightProbeRanges noRanges;
    static const EnlightenSceneMapping kNoMapping;
    SyncSystems(none, kNoMapping, true);
    SyncProbeSets(none, noRanges, true);
    m_DataStore.RemoveSystemsNotIn(none);
    m_DataStore.RemoveProbeSetsNotIn(none);
    if (m_UpdateManager != nullptr)
    {
        // One more update and flush lets the kit finish the removals before the atlases it wrote
        // into are released below.
        m_UpdateManager->Update();
        m_UpdateManager->Flush();
    }
    m_AlbedoRenderQueue.clear();
    m_AlbedoSubmissionQueue.clear();
    m_Atlases.ReleaseAll();
    m_SentLights.clear();
    m_ReportedLights.clear();
    m_EnvironmentHash = Hash128();
}

// Goes from data hash to kit id to system. Null when either step finds nothing, which callers
// treat as a system that is not registered.
AtlasedSystem* EnlightenRuntimeManager::FindSystemByDataHash(const Hash128& dataHash) const
{
    const auto registered = m_RegisteredSystems.find(dataHash);
    if (registered == m_RegisteredSystems.end())
        return nullptr;
    const auto found = m_Systems.find(registered->second.kitId);
    return found != m_Systems.end() ? found->second : nullptr;
}

bool EnlightenRuntimeManager::CopySystemInputLighting(const Hash128& dataHash, void* buffer, int32_t bytes)
{
    AtlasedSystem* system = FindSystemByDataHash(dataHash);
    if (system == nullptr || m_UpdateManager == nullptr)
        return false;
    // The command refers to this structure on the stack, so the flush has to happen before the
    // method returns. It also makes the copied flag final by the time it is read.
    Enlighten::CopyInputLightingBufferInfo info;
    info.systemId = system->GetId();
    info.buffer = buffer;
    info.bufferBytes = bytes;
    m_UpdateManager->EnqueueCopyInputLightingBuffer(&info);
    m_UpdateManager->Flush();
    return info.copied;
}

Enlighten::ProbeSet* EnlightenRuntimeManager::FindProbeSetByDataHash(const Hash128& dataHash) const
{
    const auto registered = m_RegisteredProbeSets.find(dataHash);
    if (registered == m_RegisteredProbeSets.end())
        return nullptr;
    const auto found = m_ProbeSets.find(registered->second.kitId);
    return found != m_ProbeSets.end() ? found->second.probeSet : nullptr;
}

bool EnlightenRuntimeManager::GetDataHashOfId(const Enlighten::GeoGuid& kitId, Hash128& dataHash) const
{
    const auto found = m_IdToHash.find(kitId);
    if (found == m_IdToHash.end())
        return false;
    dataHash = found->second;
    return true;
}

Texture2D* EnlightenRuntimeManager::GetSystemOutputTexture(const Hash128& dataHash, int32_t index) const
{
    const AtlasedSystem* system = FindSystemByDataHash(dataHash);
    const GIAtlasTextures* atlas = system != nullptr ? system->GetAtlas() : nullptr;
    return atlas != nullptr ? atlas->GetTexture(index) : nullptr;
}

// Builds one entry per atlas in the mapping's order. The position in the list is the atlas index,
// so an atlas with missing textures still gets an entry, filled with black; skipping it would
// shift all later atlases by one.
void EnlightenRuntimeManager::PublishRealtimeLightmaps(const EnlightenSceneMapping& mapping)
{
    dynamic_array<LightmapTextureIDs> ids(kMemTempAlloc);
    for (const EnlightenSystemAtlasInformation& atlas : mapping.GetSystemAtlases())
    {
        // The atlas textures are reached through its first system, as all systems of an atlas
        // share one record. An index outside the system list gives a zero hash, and the look-up
        // then yields no texture.
        const EnlightenSystemInformation* first =
            atlas.firstSystemId >= 0 && static_cast<size_t>(atlas.firstSystemId) < mapping.GetSystems().size()
                ? &mapping.GetSystems()[static_cast<size_t>(atlas.firstSystemId)]
                : nullptr;
        const Hash128 dataHash = first != nullptr ? first->radiositySystemHash : Hash128();
        Texture2D* textures[kGIAtlasTextureCount];
        for (int32_t index = 0; index < kGIAtlasTextureCount; ++index)
            textures[index] = GetSystemOutputTexture(dataHash, index);
        if (textures[0] == nullptr)
            WarningString(Format("GI output for inputsystem: %s (%s) is missing.",
                                 Hash128ToString(first != nullptr ? first->inputSystemHash : Hash128()).c_str(),
                                 Hash128ToString(dataHash).c_str())
                              .c_str());
        ids.push_back(
            LightmapTextureIDs{GetTextureIDOrBlack(textures[0]), GetTextureIDOrBlack(textures[1]), GetTextureIDOrBlack(textures[2])});
    }
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetRealtimeLightmapTextureIDs(ids.data(), ids.size());
}

namespace
{
// Truncates to whole milliseconds: with a budget of 5, work that took 4.9 ms counts as 4 and
// continues, and at 5.0 ms it stops.
int64_t ElapsedWholeMilliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// True when the manager would be built differently today. The processor count and the mode are
// derived exactly as in CreateUpdateManager; if the two ever diverged, each update would rebuild
// the manager.
bool EnlightenRuntimeManager::UpdateManagerSettingsChanged() const
{
    const int32_t processors = m_ProcessorCount > 0 ? m_ProcessorCount : static_cast<int32_t>(std::thread::hardware_concurrency());
    const LightmapSettings* settings = GetLightmapSettings();
    const int32_t mode = settings != nullptr ? settings->GetLightmapsMode() : 0;
    return ComputeGIWorkerCount(processors) != m_WorkerThreadCount || GetGIOutputFormat(0) != m_OutputTextureFormat ||
           mode != m_LightmapsMode;
}

// The gate for the regular path: without GI settings, or with realtime GI disabled, nothing below
// runs.
void EnlightenRuntimeManager::Update()
{
    const GISettings* gi = GetGISettings();
    if (gi != nullptr && IsRealtimeGIEnabled(*gi))
        UpdateRealtimeGI();
}

// Runs one step of realtime GI. The order is fixed: inputs (albedo, environment, lights,
// parameters) are queued before the kit's update so that this update sees them, and outputs are
// collected afterwards. In the asynchronous case the results picked up may stem from an earlier
// update, because the new one can still be running.
void EnlightenRuntimeManager::UpdateRealtimeGI()
{
    if (m_UpdateManager == nullptr)
        return;
    static const GISettings kDefaultSettings;
    const GISettings* settings = GetGISettings();
    const GISettings* gi = settings != nullptr ? settings : &kDefaultSettings;
    static const EnlightenSceneMapping kNoMapping;
    const EnlightenSceneMapping* active = ActiveMapping();
    const EnlightenSceneMapping& mapping = active != nullptr ? *active : kNoMapping;
    if (UpdateManagerSettingsChanged())
    {
        // The rebuild registers all systems again, so their atlas textures may have been replaced;
        // the lightmap settings need the new texture ids.
        CreateUpdateManager(mapping);
        if (m_UpdateManager == nullptr)
            return;
        PublishRealtimeLightmaps(mapping);
    }
    // Taken before the early exits, so the convergence state stays current even while updates are
    // suspended or the kit is busy.
    m_Converged = IsConverged();
    if (m_Suspended)
        return;
    // The stand-in kit is busy while queued commands or an update still run.
    if (m_UpdateManager->IsBusy() && !m_SynchronousUpdate)
        return;

    const int32_t budget = gi->realtimeUpdateBudgetMs;
    // The length is read before any rendering, so the comparison below is between the starts of
    // two successive updates.
    const int32_t queued = static_cast<int32_t>(m_AlbedoRenderQueue.size());
    const int32_t previous = m_PreviousAlbedoQueueLength;
    m_PreviousAlbedoQueueLength = queued;
    // An update stops early only while albedo is left to render: the budget
    // can run out on the queue's last item, and that leaves nothing waiting.
    if (!ProcessAlbedoRenderQueue(budget, mapping) && !m_AlbedoRenderQueue.empty())
    {
        // While the render queue shrinks from one update to the next, the rest of the step waits,
        // so that many systems go to the kit together. If it does not shrink, because new work
        // arrives as fast as it is done, the wait ends once the counter stands at 5 or more. With
        // a steady length of 8 and the counter at 0, four updates return here and the fifth goes
        // on.
        ++m_IncompleteAlbedoUpdates;
        if (queued < previous || m_IncompleteAlbedoUpdates < 5)
            return;
        m_IncompleteAlbedoUpdates = 0;
    }

    UpdateEnvironment(*gi);
    SyncLights(*gi);
    UpdateSystemParameters(false);

    if (!m_AlbedoSubmissionQueue.empty())
    {
        // Submission has its own clock and may use the full budget again. The time is checked
        // after each item, so at least one is handled even with a budget of 0. A failed item stays
        // queued and is skipped over, to be tried again in the next update.
        const auto start = std::chrono::steady_clock::now();
        size_t next = 0;
        while (next < m_AlbedoSubmissionQueue.size())
        {
            const Enlighten::GeoGuid id = m_AlbedoSubmissionQueue[next];
            if (ApplyAlbedo(id))
                m_AlbedoSubmissionQueue.erase(m_AlbedoSubmissionQueue.begin() + static_cast<std::ptrdiff_t>(next));
            else
            {
                ErrorString("Failed to issue albedo update.");
                ++next;
            }
            if (ElapsedWholeMilliseconds(start) >= budget)
                break;
        }
        // The full update is requested only once every waiting system has its new albedo, so that
        // light bouncing between systems is not solved from a half-updated set.
        if (m_AlbedoSubmissionQueue.empty())
            m_UpdateManager->MarkAllSystemsForFullUpdate();
        ++m_AlbedoSubmissionCount;
    }

    if (m_SynchronousUpdate)
    {
        // Each system is given a counter of 1, and the loop runs the kit until no counter is above
        // zero, which means that each has had its turn. The flush inside makes the counters
        // readable between rounds.
        for (const auto& [id, system] : m_Systems)
            system->SetUpdateCounter(1);
        for (;;)
        {
            m_UpdateManager->Update();
            m_UpdateManager->Flush();
            ++m_KitUpdateCount;
            bool pending = false;
            for (const auto& [id, system] : m_Systems)
                pending = pending || system->GetUpdateCounter() > 0;
            if (!pending)
                break;
        }
    }
    else
    {
        m_UpdateManager->Update();
        ++m_KitUpdateCount;
    }

    bool probesChanged = false;
    const bool uploaded = m_TextureUpload && UploadOutputs(probesChanged);
    // Records of atlases no system uses any more go with their textures.
    dynamic_array<Hash128> unused(kMemTempAlloc);
    for (const auto& [hash, record] : m_Atlases.Records())
        if (record->useCount.load() <= 0)
            unused.push_back(hash);
    for (const Hash128& hash : unused)
        m_Atlases.Release(hash);
    if (uploaded || probesChanged)
        NotifyGIOutputConsumers();
    if (probesChanged)
        RefreshLightProbeCoefficients();
}

void EnlightenRuntimeManager::RefreshLightProbeCoefficients()
{
    // The workers write the probe output during the update queued above.
    FlushKit();
    const GILightProbeServices& services = GetGILightProbeServices();
    // The service can decline the coefficients, and an empty output is not offered at all. In both
    // cases the global event tells listeners that the lighting data has changed.
    const bool taken = services.setRealtimeCoefficients != nullptr && !m_ProbeOutput.empty() &&
                       services.setRealtimeCoefficients(m_ProbeOutput.data(), GetProbeOutputCount());
    if (!taken)
        GetGlobalCallbacks().lightingDataChanged.Invoke();
}

// A zero hash stands for no realtime environment lighting, so switching it off counts as a change
// and clears what the kit holds.
void EnlightenRuntimeManager::UpdateEnvironment(const GISettings& gi)
{
    const GIAmbientInput ambient = GetGIAmbientInput();
    UpdateEnvironmentFrom(UsesRealtimeEnvironmentLighting(gi) ? ComputeEnvironmentHash(ambient) : Hash128(), ambient);
}

// Sends the environment only when its hash differs from the one sent last, since rendering the sky
// and updating all systems is costly. The hash is stored only after the send, so m_EnvironmentHash
// describes what the kit has.
void EnlightenRuntimeManager::UpdateEnvironmentFrom(const Hash128& hash, const GIAmbientInput& ambient)
{
    if (hash == m_EnvironmentHash)
        return;
    if (hash != Hash128())
    {
        // Six cube faces of resolution by resolution texels with four floats each. At a resolution
        // of 16 that makes 16 * 16 * 6 * 4 = 6144 floats.
        const size_t floats = static_cast<size_t>(m_EnvironmentResolution) * m_EnvironmentResolution * 6 * 4;
        m_EnvironmentBuffer.resize(floats);
        if (!ProcessSkybox(ambient, m_EnvironmentResolution, m_EnvironmentBuffer.data()))
        {
            // Nothing was sent: the kit's environment is cleared once and the
            // hash last sent says so (zero), so the next update renders the
            // sky again (the sun's hierarchy or the device may be ready then)
            // instead of taking the unrendered sky as sent.
            if (m_EnvironmentHash != Hash128())
            {
                m_UpdateManager->ClearEnvironment(GetEnvironmentId());
                m_UpdateManager->MarkAllSystemsForFullUpdate();
            }
            m_EnvironmentHash = Hash128();
            return;
        }
        m_UpdateManager->SetEnvironment(GetEnvironmentId(), m_EnvironmentResolution, m_EnvironmentBuffer.data());
    }
    else
        m_UpdateManager->ClearEnvironment(GetEnvironmentId());
    m_UpdateManager->MarkAllSystemsForFullUpdate();
    m_EnvironmentHash = hash;
}

void* NotifyGIOutputConsumers()
{
    return GetGIOutputConsumer().OnGIOutputChanged();
}

// Uploads the atlas textures whose pixels have changed and reports through the argument whether
// any probe set produced new output. The return value covers textures only.
bool EnlightenRuntimeManager::UploadOutputs(bool& probesChanged)
{
    bool uploaded = false;
    probesChanged = false;
    for (const auto& [hash, record] : m_Atlases.Records())
        for (int32_t index = 0; index < kGIAtlasTextureCount; ++index)
            if (record->dirty[index].exchange(false))
                if (Texture2D* texture = record->GetTexture(index))
                {
                    // The kit's update started this frame may be writing
                    // these pixels.
                    std::lock_guard<std::mutex> lock(record->pixelsLock);
                    texture->Apply(false, false);
                    uploaded = true;
                }
    for (auto& [id, entry] : m_ProbeSets)
        if (entry.probeSet != nullptr)
        {
            // The counter is compared for inequality and not for growth, so a probe set whose
            // counter starts over is noticed as well. The loop visits all sets even after a first
            // hit, to keep every stored counter current.
            const int32_t counter = entry.probeSet->GetOutputUpdateCounter();
            probesChanged = probesChanged || counter != entry.lastUpdateCounter;
            entry.lastUpdateCounter = counter;
        }
    if (uploaded)
        ++m_OutputUploadCount;
    return uploaded;
}

// Renders systems in id order until the queue is empty (true) or the budget is spent (false). At
// least one system is rendered however small the budget. A system that cannot be rendered leaves
// the queue without being submitted and comes back only when it is queued again.
bool EnlightenRuntimeManager::ProcessAlbedoRenderQueue(int32_t budgetMs, const EnlightenSceneMapping& mapping)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        if (m_AlbedoRenderQueue.empty())
            return true;
        const Enlighten::GeoGuid id = m_AlbedoRenderQueue[0];
        m_AlbedoRenderQueue.erase(m_AlbedoRenderQueue.begin());
        const GISettings* gi = GetGISettings();
        if (RenderSystemAlbedo(id, mapping, gi != nullptr && IsRealtimeGIEnabled(*gi)))
        {
            auto at = std::lower_bound(m_AlbedoSubmissionQueue.begin(), m_AlbedoSubmissionQueue.end(), id);
            if (at == m_AlbedoSubmissionQueue.end() || *at != id)
                m_AlbedoSubmissionQueue.insert(at, id);
        }
        if (ElapsedWholeMilliseconds(start) >= budgetMs)
            return false;
    }
}

// Renders a system's albedo and emission through the meta pass and turns both into the kit's
// buffers. It changes only CPU data in the store; the kit sees the result when ApplyAlbedo submits
// it.
bool EnlightenRuntimeManager::RenderSystemAlbedo(const Enlighten::GeoGuid& id, const EnlightenSceneMapping& mapping, bool withEmission)
{
    Hash128 dataHash;
    GISystemData* data = GetDataHashOfId(id, dataHash) ? m_DataStore.FindSystem(dataHash) : nullptr;
    if (data == nullptr || data->GetAlbedoTextureData() == nullptr || data->GetEmissiveTextureData() == nullptr ||
        data->GetAlbedoBuffer() == nullptr || data->GetEmissiveBuffer() == nullptr || data->GetDynamicMaterialWorkspace() == nullptr ||
        data->clusterAlbedoWorkspaceMaterialData == nullptr)
        return false;
    int32_t width = 0, height = 0;
    if (!data->GetAlbedoSize(width, height) || width <= 0 || height <= 0)
        return false;
    const GIMetaPassServices& metaPass = GetGIMetaPassServices();
    if (metaPass.renderSystem == nullptr)
        return false;
    const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const Hash128 inputHash = ToHash(id);
    {
        // Rendered into temporary memory and copied on success, so a failed render leaves the
        // previous texture as it was. Albedo takes 4 bytes per texel and emission 8: a 64 by 32
        // system has 2048 texels and needs 8192 and 16384 bytes.
        dynamic_array<uint8_t> albedo(texels * 4, kMemTempAlloc);
        if (!metaPass.renderSystem(mapping, inputHash, *data, width, height, false, albedo.data()))
            return false;
        std::memcpy(data->albedoTextureData, albedo.data(), albedo.size());
    }
    if (withEmission)
    {
        dynamic_array<uint8_t> emission(texels * 8, kMemTempAlloc);
        if (!metaPass.renderSystem(mapping, inputHash, *data, width, height, true, emission.data()))
            return false;
        std::memcpy(data->emissiveTextureData, emission.data(), emission.size());
    }
    else
        std::memset(data->emissiveTextureData, 0, texels * 8);
    const auto* material = data->clusterAlbedoWorkspaceMaterialData;
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(data->dynamicMaterialWorkspace, material, data->albedoTextureData, width, height,
                                                      width * 4, data->albedoBuffer))
        return false;
    return Enlighten::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, material, data->emissiveTextureData, width,
                                                          height, width * 8, data->emissiveBuffer);
}

// Hands a system's prepared buffers to the kit. The command is given pointers into the stored
// data, which is why removing that data has to wait for a flush. False leaves the id in the
// submission queue.
bool EnlightenRuntimeManager::ApplyAlbedo(const Enlighten::GeoGuid& id)
{
    Hash128 dataHash;
    GISystemData* data = GetDataHashOfId(id, dataHash) ? m_DataStore.FindSystem(dataHash) : nullptr;
    if (data == nullptr)
    {
        ErrorString(Format("Failed to apply albedo. SystemCoreData %s not found.", Hash128ToString(ToHash(id)).c_str()).c_str());
        return false;
    }
    if (data->albedoBuffer == nullptr || data->emissiveBuffer == nullptr || data->dynamicMaterialWorkspace == nullptr ||
        data->clusterAlbedoWorkspaceMaterialData == nullptr)
    {
        ErrorString(Format("ApplyAlbedo: missing buffer... albedo:%p emissive:%p materialWS:%p materialData:%p.", data->albedoBuffer,
                           data->emissiveBuffer, data->dynamicMaterialWorkspace,
                           static_cast<const void*>(data->clusterAlbedoWorkspaceMaterialData))
                        .c_str());
        return false;
    }
    Enlighten::UpdateAlbedoBuffer(data->dynamicMaterialWorkspace, data->clusterAlbedoWorkspaceMaterialData, data->albedoBuffer);
    Enlighten::UpdateEmissiveBuffer(data->dynamicMaterialWorkspace, data->clusterAlbedoWorkspaceMaterialData, data->emissiveBuffer);
    m_UpdateManager->EnqueueSetAlbedoData(id, data->albedoBuffer, data->emissiveBuffer);
    return true;
}

// Copies the GI scales into the kit's parameters and sends them only on a difference, because each
// send also resets the update counters of all systems. Forced skips that comparison. Without
// settings, all three factors are 1.
void EnlightenRuntimeManager::UpdateSystemParameters(bool forced)
{
    const LightmapSettings* settings = GetLightmapSettings();
    const GISettings* gi = settings != nullptr ? GetGISettings() : nullptr;
    const float bounce = gi != nullptr ? gi->m_BounceScale : 1.0f;
    const float output = gi != nullptr ? gi->m_IndirectOutputScale : 1.0f;
    const float factor = gi != nullptr ? gi->runtimeFactor : 1.0f;
    Enlighten::SystemParameters& record = m_SystemParameters;
    if (!forced && record.m_IndirectOutputScale == output && record.m_BounceScale == bounce && record.m_RuntimeFactor == factor &&
        (record.m_Flags & 0x40) == 0 && record.m_Revision == 2)
        return;
    record.m_Threshold = 0.2f;
    record.m_Flags = static_cast<uint8_t>(record.m_Flags & ~0x40);
    record.m_IndirectOutputScale = output;
    record.m_BounceScale = bounce;
    record.m_RuntimeFactor = factor;
    record.m_Revision = 2;
    // The record is kept even when there is no manager; CreateUpdateManager passes it to the next
    // one.
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->SetSystemParameters(record);
        m_UpdateManager->SetAllUpdateCounters(-1);
    }
}

// True when no solution space is still changing and each existing atlas texture is valid and
// uploaded. With no systems registered the answer is true as well.
bool EnlightenRuntimeManager::IsConverged() const
{
    for (const auto& [id, system] : m_Systems)
    {
        const Enlighten::SolutionSpace* space = system->GetSolutionSpace();
        if (space != nullptr && !space->IsConverged())
            return false;
        const GIAtlasTextures* atlas = system->GetAtlas();
        if (atlas == nullptr)
            continue;
        for (int32_t index = 0; index < kGIAtlasTextureCount; ++index)
        {
            // In lightmaps mode 0 the texture at index 1 does not hold up convergence.
            if (index == 1 && m_LightmapsMode == 0)
                continue;
            if (atlas->GetTexture(index) != nullptr && (atlas->dirty[index].load() || !atlas->valid[index].load()))
                return false;
        }
    }
    return true;
}

// Queues the system that the renderer belongs to, not the renderer alone, since albedo is rendered
// for a whole system. The mapping's input hash serves directly as the kit id.
bool EnlightenRuntimeManager::QueueRendererAlbedoUpdate(InstanceID renderer)
{
    const EnlightenSceneMapping* mapping = ActiveMapping();
    const EnlightenSystemInformation* system = mapping != nullptr ? mapping->FindRendererSystem(renderer) : nullptr;
    if (system == nullptr)
        return false;
    QueueAlbedoRender(Enlighten::GeoGuid{system->inputSystemHash.u64[0], system->inputSystemHash.u64[1]});
    return true;
}

void EnlightenRuntimeManager::QueueAllAlbedoUpdates()
{
    for (const auto& [hash, registration] : m_RegisteredSystems)
        QueueAlbedoRender(registration.kitId);
}

// Flattens a light into the values the kit needs, so that later changes can be found by comparing
// records.
EnlightenRuntimeManager::GILightRecord EnlightenRuntimeManager::MakeGILightRecord(const LightRenderData& light)
{
    GILightRecord record;
    record.id = ComputeGILightId(light);
    record.instance = light.ownerInstanceID;
    record.type = light.type;
    // The matrix is stored by columns: elements 12 to 14 are the position and 8 to 10 the z axis,
    // along which the light points. Type 2 is a point light and gets a zero direction, so turning
    // it does not make its record differ.
    const float* m = light.localToWorldNoScale.m_Data;
    for (int i = 0; i < 3; ++i)
    {
        record.position[i] = m[12 + i];
        record.direction[i] = light.type == 2 ? 0.0f : m[8 + i];
    }
    const GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics != nullptr && graphics->GetLightsUseLinearIntensity())
    {
        const ColorRGBAf& c = light.finalColor;
        const float colour[4] = {c.r, c.g, c.b, c.a};
        for (int i = 0; i < 4; ++i)
            record.colour[i] = colour[i] * light.bounceIntensity;
    }
    else
    {
        // The colour is multiplied by the intensities first and converted to linear after that, so
        // the conversion curve acts on the brightness too. A red of 0.5 with intensity 2 and
        // bounce 1 goes into the conversion as 1.0. Alpha is scaled but not converted.
        const float scale = light.intensity * light.bounceIntensity;
        record.colour[0] = GIColorToLinear(light.color.r * scale);
        record.colour[1] = GIColorToLinear(light.color.g * scale);
        record.colour[2] = GIColorToLinear(light.color.b * scale);
        record.colour[3] = light.color.a * scale;
    }
    record.range = light.type == 3 || light.type == 4 ? light.areaRange : light.range;
    if (light.type == 0)
    {
        // The angle becomes radians, and the inner cone is narrowed through the tangent of the
        // half angle. For 90 degrees the outer angle is 1.571, the half angle's tangent is 1, and
        // 2 * atan(0.71875) gives an inner angle of about 1.246, or 71 degrees.
        record.spotAngle = light.spotAngle / 360.0f * 2.0f * 3.1415927f;
        record.innerAngle = static_cast<float>(2.0 * std::atan(std::tan(static_cast<double>(record.spotAngle) / 2.0) * 0.71875));
    }
    return record;
}

// Replaces the whole list of reported lights, so a light missing from this call is removed from
// the kit at the next SyncLights. Lights with no bounce contribute nothing to GI and are left out.
void EnlightenRuntimeManager::UpdateLights(const dynamic_array<const LightRenderData*>& lights)
{
    m_ReportedLights.clear();
    for (const LightRenderData* light : lights)
        if (light != nullptr && light->bounceIntensity != 0.0f)
        {
            const GILightRecord record = MakeGILightRecord(*light);
            m_ReportedLights.emplace(record.id, record);
        }
}

// Compares the lights that should exist now with those already sent, then sends only removals,
// additions and changes.
void EnlightenRuntimeManager::SyncLights(const GISettings& gi)
{
    std::map<Hash128, GILightRecord> current;
    if (IsRealtimeGIEnabled(gi))
    {
        dynamic_array<Light*> lights(kMemTempAlloc);
        CollectRealtimeGILights(lights);
        for (Light* light : lights)
        {
            light->RefreshTransformData();
            const GILightRecord record = MakeGILightRecord(light->GetRenderData());
            current.emplace(record.id, record);
        }
    }
    // Scene lights were entered first and emplace does not overwrite, so a scene light wins over a
    // reported one with the same id.
    for (const auto& [id, record] : m_ReportedLights)
        current.emplace(id, record);
    dynamic_array<Hash128> removed(kMemTempAlloc);
    for (const auto& [id, record] : m_SentLights)
        if (current.find(id) == current.end())
            removed.push_back(id);
    for (const Hash128& id : removed)
    {
        m_UpdateManager->RemoveLight(Enlighten::GeoGuid{id.u64[0], id.u64[1]});
        m_SentLights.erase(id);
    }
    // A light's id leaves out its colour and intensity: a light whose id was
    // sent but whose record changed is sent again (the kit replaces it).
    for (const auto& [id, record] : current)
    {
        // For a new id emplace stores the record and the light is sent. For a known id it leaves
        // the old record in place, which makes the comparison with the current one possible.
        const auto [at, added] = m_SentLights.emplace(id, record);
        if (!added && IsSameGILight(at->second, record))
            continue;
        at->second = record;
        SendLight(record);
    }
}

// Compares values exactly, without a tolerance, so even the smallest movement or colour change
// leads to a new send. The id is not compared, as both records come from the same map key.
bool EnlightenRuntimeManager::IsSameGILight(const GILightRecord& a, const GILightRecord& b)
{
    return a.type == b.type && std::equal(std::begin(a.position), std::end(a.position), std::begin(b.position)) &&
           std::equal(std::begin(a.direction), std::end(a.direction), std::begin(b.direction)) &&
           std::equal(std::begin(a.colour), std::end(a.colour), std::begin(b.colour)) && a.range == b.range &&
           a.spotAngle == b.spotAngle && a.innerAngle == b.innerAngle;
}

// Translates a record into the kit's input light and queues it. Types other than 0, 1 and 2 have
// no counterpart here and are not sent. A directional light has neither position nor range, so
// both go out as zero.
void EnlightenRuntimeManager::SendLight(const GILightRecord& record)
{
    Enlighten::InputLight light;
    light.m_Id = Enlighten::GeoGuid{record.id.u64[0], record.id.u64[1]};
    switch (record.type)
    {
    case 0:
        light.m_Type = Enlighten::kLightSpot;
        break;
    case 1:
        light.m_Type = Enlighten::kLightDirectional;
        break;
    case 2:
        light.m_Type = Enlighten::kLightPoint;
        break;
    default:
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        light.m_Position[i] = record.type == 1 ? 0.0f : record.position[i];
        light.m_Direction[i] = record.direction[i];
    }
    for (int i = 0; i < 4; ++i)
        light.m_Colour[i] = record.colour[i];
    light.m_Range = record.type == 1 ? 0.0f : record.range;
    light.m_SpotAngle = record.spotAngle;
    light.m_InnerAngle = record.innerAngle;
    const VeltoInputLightFalloffTable* table = GetLightFalloffTable();
    if (table != nullptr && table->GetValues() != nullptr)
        std::memcpy(light.m_Falloff, table->GetValues(), sizeof(light.m_Falloff));
    else
        Enlighten::GetDefaultLightFalloffTable(light.m_Falloff);
    m_UpdateManager->EnqueueUpdateLight(light);
}

// Created on first use and kept until the destructor releases it. The kit's default curve is
// written first, so entries that FillLightFalloffTable leaves alone still hold usable values.
VeltoInputLightFalloffTable* EnlightenRuntimeManager::GetLightFalloffTable()
{
    if (m_LightFalloffTable == nullptr)
    {
        m_LightFalloffTable = new VeltoInputLightFalloffTable();
        if (float* values = m_LightFalloffTable->GetValues())
        {
            Enlighten::GetDefaultLightFalloffTable(values);
            FillLightFalloffTable(*m_LightFalloffTable);
        }
    }
    return m_LightFalloffTable;
}

// Sends an environment supplied by the caller in place of a rendered sky. The count must match the
// resolution exactly, for instance 6144 floats at a resolution of 16.
bool EnlightenRuntimeManager::SetEnvironmentData(const float* data, size_t count)
{
    if (count == 0)
    {
        // Empty data sends nothing. It only forgets the last hash, so with realtime environment
        // lighting the next update renders the sky and sends it again.
        m_EnvironmentHash = Hash128();
        return true;
    }
    const size_t floats = static_cast<size_t>(m_EnvironmentResolution) * m_EnvironmentResolution * 24;
    if (count != floats || data == nullptr || m_UpdateManager == nullptr)
        return false;
    m_EnvironmentBuffer.assign(data, data + count);
    m_UpdateManager->SetEnvironment(GetEnvironmentId(), m_EnvironmentResolution, m_EnvironmentBuffer.data());
    m_UpdateManager->MarkAllSystemsForFullUpdate();
    const GISettings* gi = GetGISettings();
    // Stores the hash that UpdateEnvironment would compute now. The next update then finds no
    // difference and leaves the supplied data in place until the ambient input or the setting
    // changes.
    m_EnvironmentHash = gi != nullptr && UsesRealtimeEnvironmentLighting(*gi) ? ComputeEnvironmentHash(GetGIAmbientInput()) : Hash128();
    return true;
}

// Changes the emissive colour of one renderer without rendering its system again. The colour is
// set in the system's material workspace and the emissive buffer is rebuilt from the stored
// texture, so the system goes straight into the submission queue.
bool EnlightenRuntimeManager::UpdateRendererEmissiveColour(InstanceID renderer, const float colour[4])
{
    const EnlightenSceneMapping* mapping = ActiveMapping();
    const EnlightenRendererInformation* record = mapping != nullptr ? mapping->FindRenderer(renderer) : nullptr;
    const EnlightenSystemInformation* system = mapping != nullptr ? mapping->FindRendererSystem(renderer) : nullptr;
    if (record == nullptr || system == nullptr)
        return false;
    GISystemData* data = m_DataStore.FindSystem(system->radiositySystemHash);
    if (data == nullptr || data->GetDynamicMaterialWorkspace() == nullptr || data->GetEmissiveTextureData() == nullptr ||
        data->GetEmissiveBuffer() == nullptr || data->clusterAlbedoWorkspaceMaterialData == nullptr)
        return false;
    int32_t width = 0, height = 0;
    if (!data->GetAlbedoSize(width, height) || width <= 0 || height <= 0)
        return false;
    // The kit addresses a material instance by renderer and system together, so the same renderer
    // hash in another system would be a different key.
    Enlighten::MaterialInstanceKey key;
    std::memcpy(key.instanceHash, &record->instanceHash, sizeof(key.instanceHash));
    std::memcpy(key.systemId, &system->inputSystemHash, sizeof(key.systemId));
    const float linear[4] = {GIColorToLinear(colour[0]), GIColorToLinear(colour[1]), GIColorToLinear(colour[2]), colour[3]};
    const auto* material = data->clusterAlbedoWorkspaceMaterialData;
    const int32_t lookupBytes = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(material);
    void* lookup = lookupBytes > 0 ? GEO_ALIGNED_MALLOC(static_cast<size_t>(lookupBytes), 16,
                                                        "Enlighten::CalcMaterialGuidsLookupWorkspaceSize(radData->materialData) 16")
                                   : nullptr;
    // The material has to be marked as dynamic before its colour can be set, and the chain stops
    // at the first step that fails. The lookup memory serves only these two calls and is freed on
    // success and failure alike.
    const bool set = lookup != nullptr &&
                     Enlighten::InitialiseMaterialEmissiveAsDynamic(data->dynamicMaterialWorkspace, material, key, lookup) &&
                     Enlighten::SetMaterialEmissiveColour(data->dynamicMaterialWorkspace, material, key, linear, lookup);
    if (lookup != nullptr)
        GEO_ALIGNED_FREE(lookup, "emissiveWorkspaceMemory");
    if (!set || !Enlighten::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, material, data->emissiveTextureData, width,
                                                                height, width * 8, data->emissiveBuffer))
        return false;
    const Enlighten::GeoGuid id{system->inputSystemHash.u64[0], system->inputSystemHash.u64[1]};
    // Inserted at its sorted place and only once, which the binary searches in RemoveSystem and
    // ProcessAlbedoRenderQueue rely on.
    auto at = std::lower_bound(m_AlbedoSubmissionQueue.begin(), m_AlbedoSubmissionQueue.end(), id);
    if (at == m_AlbedoSubmissionQueue.end() || *at != id)
        m_AlbedoSubmissionQueue.insert(at, id);
    return true;
}
