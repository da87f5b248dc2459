/*
 * Owns the loaded GI objects by data hash and makes the radiosity work buffers of each system when
 * first asked for. Loaders queue records per scene, CommitScene moves them into the maps and notes
 * their hashes in the known sets, and the Remove methods free the objects and take the hash out of
 * both. The records are plain structs of raw pointers without a destructor, so copying one shares
 * its objects and erasing one frees nothing: Release must be called exactly where a record leaves
 * the store.
 */
#include "Runtime/GI/GIDataStore.h"

#include <cstring>

#include "Host/GIKit/GIAlbedoBuffers.h"
#include "Host/GIKit/GeoMemory.h"
#include "Runtime/GI/GIDataReaders.h"
#include "Runtime/GI/GISceneDataLoading.h"

namespace
{
constexpr size_t kRuntimeBufferAlignment = 16;

// Takes the pointer by reference so that the member itself is cleared and the getters see the
// buffer as missing.
void FreeRuntimeBuffer(void*& buffer)
{
    GEO_ALIGNED_FREE(buffer, "GIRuntimeBuffer");
    buffer = nullptr;
}

// The kit's buffer of `size` bytes laid out by `create`, or null.
template <class Create> void* MakeKitBuffer(int32_t size, Create&& create)
{
    if (size <= 0)
        return nullptr;
    void* memory = GEO_ALIGNED_MALLOC(static_cast<size_t>(size), kRuntimeBufferAlignment, "GIRuntimeBuffer");
    if (memory == nullptr)
        return nullptr;
    // The pointer that create returns is the one kept and later handed to GEO_ALIGNED_FREE, so
    // create has to return the start of the memory it was given.
    void* buffer = create(memory);
    if (buffer == nullptr)
        GEO_ALIGNED_FREE(memory, "GIRuntimeBuffer");
    return buffer;
}

void* MakeZeroedBuffer(int64_t size)
{
    // The size comes in as 64 bits so that a large texture is refused instead of wrapping: 16384 x
    // 16384 texels of 8 bytes are 2147483648 bytes, one more than INT32_MAX, and give null.
    if (size <= 0 || size > INT32_MAX)
        return nullptr;
    void* memory = GEO_ALIGNED_MALLOC(static_cast<size_t>(size), kRuntimeBufferAlignment, "GIRuntimeBuffer");
    if (memory != nullptr)
        std::memset(memory, 0, static_cast<size_t>(size));
    return memory;
}
} // namespace

void GISystemData::ReleaseRadiosityBuffers()
{
    for (void** buffer : {&dynamicMaterialWorkspace, &albedoBuffer, &emissiveBuffer, &albedoTextureData, &emissiveTextureData})
        FreeRuntimeBuffer(*buffer);
}

bool GISystemData::GetAlbedoSize(int32_t& width, int32_t& height) const
{
    return Enlighten::GetTextureSize(radSystemCore, 1, width, height);
}

// Frees the old buffers before making new ones, so pointers handed out earlier by the getters are
// dead after this call. A failed attempt keeps the buffers it did make until the next attempt or
// release.
bool GISystemData::EnsureRadiosityBuffers()
{
    // This check also keeps GetAlbedoSize from answering -1, -1 below, whose product would be 1
    // texel.
    if (radSystemCore == nullptr || clusterAlbedoWorkspaceMaterialData == nullptr || inputWorkspace == nullptr)
        return false;
    // Every buffer is made anew; none of an earlier, partial attempt is kept.
    ReleaseRadiosityBuffers();
    const Enlighten::ClusterAlbedoWorkspaceMaterialData* material = clusterAlbedoWorkspaceMaterialData;
    const Enlighten::InputWorkspace* workspace = inputWorkspace;
    dynamicMaterialWorkspace = MakeKitBuffer(Enlighten::CalcDynamicMaterialWorkspaceSize(material),
                                             [&](void* memory) { return Enlighten::CreateDynamicMaterialWorkspace(material, memory); });
    albedoBuffer = MakeKitBuffer(Enlighten::CalcAlbedoBufferSize(workspace),
                                 [&](void* memory) { return Enlighten::CreateAlbedoBuffer(workspace, memory); });
    emissiveBuffer = MakeKitBuffer(Enlighten::CalcEmissiveBufferSize(workspace),
                                   [&](void* memory) { return Enlighten::CreateEmissiveBuffer(workspace, memory); });
    int32_t width = 0;
    int32_t height = 0;
    GetAlbedoSize(width, height);
    // Widened before the multiplication. A 128 x 64 albedo texture has 8192 texels, so 32768 bytes
    // of albedo and 65536 bytes of emission.
    const int64_t texels = static_cast<int64_t>(width) * height;
    albedoTextureData = MakeZeroedBuffer(texels * 4);
    emissiveTextureData = MakeZeroedBuffer(texels * 8);
    return dynamicMaterialWorkspace != nullptr && albedoBuffer != nullptr && emissiveBuffer != nullptr && albedoTextureData != nullptr &&
           emissiveTextureData != nullptr;
}

void* GISystemData::GetAlbedoTextureData()
{
    // The || binds tighter than the ?:, so this reads as (present or made) ? buffer : null. An
    // existing buffer is returned without touching the other four; the getters below work the same
    // way.
    return albedoTextureData != nullptr || EnsureRadiosityBuffers() ? albedoTextureData : nullptr;
}

void* GISystemData::GetEmissiveTextureData()
{
    return emissiveTextureData != nullptr || EnsureRadiosityBuffers() ? emissiveTextureData : nullptr;
}

void* GISystemData::GetDynamicMaterialWorkspace()
{
    return dynamicMaterialWorkspace != nullptr || EnsureRadiosityBuffers() ? dynamicMaterialWorkspace : nullptr;
}

void* GISystemData::GetAlbedoBuffer()
{
    return albedoBuffer != nullptr || EnsureRadiosityBuffers() ? albedoBuffer : nullptr;
}

void* GISystemData::GetEmissiveBuffer()
{
    return emissiveBuffer != nullptr || EnsureRadiosityBuffers() ? emissiveBuffer : nullptr;
}

// Leaves the hash in place, as only the pointers are cleared.
void GISystemData::Release()
{
    FreeInputWorkspace(inputWorkspace);
    inputWorkspace = nullptr;
    FreeVisibilityData(visibilityData);
    visibilityData = nullptr;
    FreeRadSystemCore(radSystemCore);
    radSystemCore = nullptr;
    FreeClusterAlbedoWorkspaceMaterialData(clusterAlbedoWorkspaceMaterialData);
    clusterAlbedoWorkspaceMaterialData = nullptr;
    ReleaseGISystemDataExtras(*this);
    ReleaseRadiosityBuffers();
}

void GIProbeSetData::Release()
{
    FreeRadProbeSetCore(radProbeSetCore);
    radProbeSetCore = nullptr;
    ReleaseGIProbeSetDataExtras(*this);
}

void GIDataStore::AddPendingSystem(SceneHandle scene, const GISystemData& record)
{
    Mutex::AutoUnlock lock(m_Mutex);
    // Stores a copy of the pointers, so from here the store frees the objects and the caller must
    // not. The first record of a scene creates its list.
    m_PendingSystems[scene].push_back(record);
}

void GIDataStore::AddPendingProbeSet(SceneHandle scene, const GIProbeSetData& record)
{
    Mutex::AutoUnlock lock(m_Mutex);
    m_PendingProbeSets[scene].push_back(record);
}

void GIDataStore::CommitScene(SceneHandle scene)
{
    Mutex::AutoUnlock lock(m_Mutex);
    if (auto pending = m_PendingSystems.find(scene); pending != m_PendingSystems.end())
    {
        for (GISystemData& record : pending->second)
        {
            // emplace changes nothing when the hash is present, so pointers from FindSystem stay
            // good. With pending hashes A, B, A, the first two go in and the second A is released.
            if (m_Systems.emplace(record.hash, record).second)
                m_KnownSystems.Append(record.hash);
            else
                record.Release();
        }
        // Drops only the list: its objects now belong to the map's copies or were released above.
        m_PendingSystems.erase(pending);
    }
    if (auto pending = m_PendingProbeSets.find(scene); pending != m_PendingProbeSets.end())
    {
        for (GIProbeSetData& record : pending->second)
        {
            if (m_ProbeSets.emplace(record.hash, record).second)
                m_KnownProbeSets.Append(record.hash);
            else
                record.Release();
        }
        m_PendingProbeSets.erase(pending);
    }
}

GISystemData* GIDataStore::FindSystem(const Hash128& hash)
{
    auto found = m_Systems.find(hash);
    // The map does not move its records, so the pointer holds until this hash is removed, even
    // when others are added.
    return found != m_Systems.end() ? &found->second : nullptr;
}

GIProbeSetData* GIDataStore::FindProbeSet(const Hash128& hash)
{
    auto found = m_ProbeSets.find(hash);
    return found != m_ProbeSets.end() ? &found->second : nullptr;
}

void GIDataStore::RemoveSystem(const Hash128& hash)
{
    if (auto found = m_Systems.find(hash); found != m_Systems.end())
    {
        // Must come before the erase, which would otherwise lose the last pointers to the objects.
        found->second.Release();
        m_Systems.erase(found);
    }
    // Done even without a record in the map, so the known set cannot keep a hash that was asked to
    // go.
    m_KnownSystems.Remove(hash);
}

void GIDataStore::RemoveProbeSet(const Hash128& hash)
{
    if (auto found = m_ProbeSets.find(hash); found != m_ProbeSets.end())
    {
        found->second.Release();
        m_ProbeSets.erase(found);
    }
    m_KnownProbeSets.Remove(hash);
}

size_t GIDataStore::RemoveSystemsNotIn(Hash128SortedSet& wanted)
{
    dynamic_array<Hash128> added, removed;
    // With A, B, C known and B, D wanted, removed gets A and C and the result is 2; D is not
    // loaded here. The hashes are gathered first because RemoveSystem changes the known set.
    Hash128SortedSet::Diff(m_KnownSystems, wanted, added, removed);
    for (const Hash128& hash : removed)
        RemoveSystem(hash);
    return removed.size();
}

size_t GIDataStore::RemoveProbeSetsNotIn(Hash128SortedSet& wanted)
{
    dynamic_array<Hash128> added, removed;
    Hash128SortedSet::Diff(m_KnownProbeSets, wanted, added, removed);
    for (const Hash128& hash : removed)
        RemoveProbeSet(hash);
    return removed.size();
}

void GIDataStore::RemoveUnusedSystems(InUseQuery isSystemInUse, void* manager)
{
    // Gathered first, as RemoveSystem erases from the map this loop walks. Without a query every
    // system counts as unused, which empties the map.
    dynamic_array<Hash128> unused;
    for (const auto& [hash, record] : m_Systems)
        if (isSystemInUse == nullptr || !isSystemInUse(manager, hash))
            unused.push_back(hash);
    for (const Hash128& hash : unused)
        RemoveSystem(hash);
}

void GIDataStore::RemoveUnusedProbeSets(InUseQuery isProbeSetInUse, void* manager)
{
    dynamic_array<Hash128> unused;
    for (const auto& [hash, record] : m_ProbeSets)
        if (isProbeSetInUse == nullptr || !isProbeSetInUse(manager, hash))
            unused.push_back(hash);
    for (const Hash128& hash : unused)
        RemoveProbeSet(hash);
}

void GIDataStore::Synchronize()
{
    // Commits nothing: records added before this stay pending until their scene's CommitScene.
    Mutex::AutoUnlock lock(m_Mutex);
}
