/*
 * Resolves renderers, GI systems, atlases and terrain chunks to one another through plain list
 * indices, and keeps those indices right when a scene's data is added or taken out. Queries by
 * renderer start at the sorted lookup and go from renderer record to system to atlas, while
 * queries by input hash scan the system list. An index outside its list ends a query with null,
 * false, zero or a default hash. AppendMapping shifts incoming indices by the old list sizes and
 * records the scene's range, which RemoveSceneRange later uses to cut the same entries out and
 * shift the rest back. Both finish by rebuilding the lookup, because it stores renderer indices
 * that they change.
 */
#include "Runtime/GI/EnlightenSceneMapping.h"

#include <algorithm>
#include <limits>

namespace
{
// The index is taken as signed 64-bit and the size is cast to match, so -1 compares as negative
// instead of wrapping to a huge unsigned value.
template <class T> bool InRange(const dynamic_array<T>& list, int64_t index)
{
    return index >= 0 && index < static_cast<int64_t>(list.size());
}

// Clamps [first, first + count) to [0, size).
void ClampRange(int64_t size, int64_t& first, int64_t& count)
{
    // first has to be clamped before count: that keeps size - first from going negative, and
    // std::clamp needs its lower bound not to exceed its upper one. With size 10, first 8 and
    // count 5 the result is 8 and 2; with first 12 it is 10 and 0.
    first = std::clamp<int64_t>(first, 0, size);
    count = std::clamp<int64_t>(count, 0, size - first);
}

template <class T> void EraseRange(dynamic_array<T>& list, int64_t first, int64_t count)
{
    if (count > 0)
        list.erase(list.begin() + first, list.begin() + first + count);
}
} // namespace

// The copy constructor delegates here, so a new member must be added to this list too or copies
// will silently lack it. The lookup can be copied as it stands because it holds ids and indices,
// not pointers into the other mapping.
EnlightenSceneMapping& EnlightenSceneMapping::operator=(const EnlightenSceneMapping& other)
{
    if (this == &other)
        return *this;
    m_Renderers = other.m_Renderers;
    m_Systems = other.m_Systems;
    m_Probesets = other.m_Probesets;
    m_SceneRanges = other.m_SceneRanges;
    m_SystemAtlases = other.m_SystemAtlases;
    m_TerrainChunks = other.m_TerrainChunks;
    m_RendererLookup = other.m_RendererLookup;
    return *this;
}

void EnlightenSceneMapping::BuildRendererLookup()
{
    m_RendererLookup.clear();
    m_RendererLookup.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup.push_back({m_Renderers[i].renderer.GetInstanceID(), static_cast<int32_t>(i)});
    // The sort must be stable: pairs are pushed in index order, so among equal ids the lowest
    // renderer index stays in front and is the one std::unique keeps. Ids 7, 3, 7 give (7,0),
    // (3,1), (7,2), then (3,1), (7,0), (7,2) after sorting, and finally (3,1), (7,0).
    std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto last =
        std::unique(m_RendererLookup.begin(), m_RendererLookup.end(), [](const auto& a, const auto& b) { return a.first == b.first; });
    m_RendererLookup.erase(last, m_RendererLookup.end());
}

// The pointer refers to an element of the list itself, so don't hold it across an append, a
// removal or another change to the renderers.
const EnlightenRendererInformation* EnlightenSceneMapping::GetRenderer(int32_t index) const
{
    return InRange(m_Renderers, index) ? &m_Renderers[index] : nullptr;
}

const EnlightenRendererInformation* EnlightenSceneMapping::FindRenderer(InstanceID renderer) const
{
    // Binary search relies on the ascending order made by BuildRendererLookup. After an edit
    // through the writable lists, results reflect the old contents until that method runs again.
    auto found = std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), renderer,
                                  [](const auto& pair, InstanceID id) { return pair.first < id; });
    if (found == m_RendererLookup.end() || found->first != renderer)
        return nullptr;
    // Going through GetRenderer bounds-checks the stored index, so an entry left over from a
    // longer list gives null instead of reading past the end.
    return GetRenderer(found->second);
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindRendererSystem(InstanceID renderer) const
{
    const EnlightenRendererInformation* record = FindRenderer(renderer);
    // A record with a negative systemId belongs to no system and ends here as null.
    if (record == nullptr || !InRange(m_Systems, record->systemId))
        return nullptr;
    return &m_Systems[record->systemId];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::FindRendererAtlas(InstanceID renderer) const
{
    const EnlightenSystemInformation* system = FindRendererSystem(renderer);
    if (system == nullptr || !InRange(m_SystemAtlases, system->atlasIndex))
        return nullptr;
    return &m_SystemAtlases[system->atlasIndex];
}

// Linear scan in list order. If two appended scenes share a hash, the system appended earlier
// wins.
int32_t EnlightenSceneMapping::FindSystemIndexByInputHash(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return static_cast<int32_t>(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystemByInputHash(const Hash128& inputSystemHash) const
{
    const int32_t index = FindSystemIndexByInputHash(inputSystemHash);
    return index < 0 ? nullptr : &m_Systems[index];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlasByInputHash(const Hash128& inputSystemHash) const
{
    const EnlightenSystemInformation* system = FindSystemByInputHash(inputSystemHash);
    if (system == nullptr || !InRange(m_SystemAtlases, system->atlasIndex))
        return nullptr;
    return &m_SystemAtlases[system->atlasIndex];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetAtlasOfSystem(const EnlightenSystemInformation& system) const
{
    return InRange(m_SystemAtlases, system.atlasIndex) ? &m_SystemAtlases[system.atlasIndex] : nullptr;
}

bool EnlightenSceneMapping::FindTerrainChunks(InstanceID terrainRenderer, int32_t& firstSystem, int32_t* chunksX, int32_t* chunksY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        // Matches on the first renderer record of the terrain's first system, so it doesn't use
        // the lookup. The outputs are written only on a match.
        const EnlightenRendererInformation* first = GetSystemFirstRenderer(terrain.firstSystemId);
        if (first == nullptr || first->renderer.GetInstanceID() != terrainRenderer)
            continue;
        firstSystem = terrain.firstSystemId;
        if (chunksX != nullptr)
            *chunksX = terrain.numChunksInX;
        if (chunksY != nullptr)
            *chunksY = terrain.numChunksInY;
        return true;
    }
    return false;
}

// Removes one range per call, so a scene that was appended twice needs two calls.
uint64_t EnlightenSceneMapping::RemoveScene(SceneHandle scene)
{
    const int32_t range = FindSceneLightingRange(m_SceneRanges, scene);
    return range < 0 ? kNoLightingIndexRemap : RemoveSceneRange(range);
}

void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& out) const
{
    out.reserve(out.size() + m_Systems.size());
    for (const EnlightenSystemInformation& system : m_Systems)
        out.push_back(system.radiositySystemHash);
}

void EnlightenSceneMapping::GetProbeSetHashes(dynamic_array<Hash128>& out) const
{
    out.reserve(out.size() + m_Probesets.size());
    for (const Hash128& hash : m_Probesets)
        out.push_back(hash);
}

Hash128 EnlightenSceneMapping::GetRendererInputSystemHash(InstanceID renderer) const
{
    const EnlightenSystemInformation* system = FindRendererSystem(renderer);
    return system != nullptr ? system->inputSystemHash : Hash128();
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemFirstRenderer(int32_t systemIndex) const
{
    if (!InRange(m_Systems, systemIndex))
        return nullptr;
    // rendererIndex is unsigned; capping it at the int32_t maximum keeps the cast from turning a
    // large value negative, and GetRenderer then does the bounds check.
    return GetRenderer(static_cast<int32_t>(std::min<uint32_t>(m_Systems[systemIndex].rendererIndex, std::numeric_limits<int32_t>::max())));
}

uint32_t EnlightenSceneMapping::GetSystemRendererCount(int32_t systemIndex) const
{
    if (!InRange(m_Systems, systemIndex))
        return 0;
    return m_Systems[systemIndex].rendererSize;
}

bool EnlightenSceneMapping::GetTerrainChunks(const Hash128& firstSystemInputHash, int32_t& firstSystem, int32_t& chunksX,
                                             int32_t& chunksY) const
{
    // The hash is first turned into a system index, and a terrain matches only if it starts at
    // exactly that index. A hash held only by a later chunk's system therefore returns false.
    const int32_t system = FindSystemIndexByInputHash(firstSystemInputHash);
    if (system < 0)
        return false;
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
        if (terrain.firstSystemId == system)
        {
            firstSystem = terrain.firstSystemId;
            chunksX = terrain.numChunksInX;
            chunksY = terrain.numChunksInY;
            return true;
        }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunks(InstanceID terrainRenderer, int32_t& firstSystem, int32_t& chunksX, int32_t& chunksY) const
{
    // The lookup keeps one record per id, the one with the lowest index, so the terrain is found
    // when that record lies in its first system.
    const EnlightenRendererInformation* record = FindRenderer(terrainRenderer);
    if (record == nullptr)
        return false;
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
        if (terrain.firstSystemId == record->systemId)
        {
            firstSystem = terrain.firstSystemId;
            chunksX = terrain.numChunksInX;
            chunksY = terrain.numChunksInY;
            return true;
        }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(InstanceID terrainRenderer, const Hash128& chunkInputHash,
                                                       Vector4f& scaleOffset) const
{
    int32_t first = 0, chunksX = 0, chunksY = 0;
    // Rejecting counts of zero or less here protects the divisions and the modulo below.
    if (!GetTerrainChunks(terrainRenderer, first, chunksX, chunksY) || chunksX <= 0 || chunksY <= 0)
        return false;
    // Widened before multiplying so that large chunk counts can't overflow 32 bits.
    const int64_t chunks = static_cast<int64_t>(chunksX) * chunksY;
    for (int64_t j = 0; j < chunks; ++j)
    {
        const int64_t system = first + j;
        // Chunks are consecutive systems, so once one lies outside the list the search gives up.
        if (!InRange(m_Systems, system))
            return false;
        if (m_Systems[system].inputSystemHash == chunkInputHash)
        {
            // For 4 by 2 chunks and j = 5, the column is 5 % 4 = 1 and the row is 5 / 4 = 1,
            // giving scale (0.25, 0.5) and offset (0.25, 0.5).
            scaleOffset = Vector4f(1.0f / chunksX, 1.0f / chunksY, static_cast<float>(j % chunksX) / chunksX,
                                   static_cast<float>(j / chunksX) / chunksY);
            return true;
        }
    }
    return false;
}

void EnlightenSceneMapping::AppendMapping(SceneHandle scene, const EnlightenSceneMapping& source)
{
    // The source may be this mapping itself.
    const EnlightenSceneMapping other = source;
    // These sizes are the shifts for the incoming indices and the start of the new range, so they
    // must be read before anything is pushed.
    const int32_t systems = static_cast<int32_t>(m_Systems.size());
    const uint32_t renderers = static_cast<uint32_t>(m_Renderers.size());
    const int32_t atlases = static_cast<int32_t>(m_SystemAtlases.size());
    AppendSceneLightingRange(m_SceneRanges, scene, systems, static_cast<int32_t>(other.m_Systems.size()),
                             static_cast<int32_t>(m_Probesets.size()), static_cast<int32_t>(other.m_Probesets.size()));
    for (EnlightenRendererInformation record : other.m_Renderers)
    {
        // Negative ids mean no system and must stay negative. With 3 systems already present,
        // systemId 1 becomes 4 and -1 stays -1.
        if (record.systemId >= 0)
            record.systemId += systems;
        m_Renderers.push_back(record);
    }
    for (EnlightenSystemInformation system : other.m_Systems)
    {
        system.rendererIndex += renderers;
        // A negative atlasIndex marks a system without an atlas and is left unshifted for the same
        // reason.
        if (system.atlasIndex >= 0)
            system.atlasIndex += atlases;
        m_Systems.push_back(system);
    }
    for (const Hash128& hash : other.m_Probesets)
        m_Probesets.push_back(hash);
    for (EnlightenSystemAtlasInformation atlas : other.m_SystemAtlases)
    {
        atlas.firstSystemId += systems;
        m_SystemAtlases.push_back(atlas);
    }
    for (EnlightenTerrainChunksInformation terrain : other.m_TerrainChunks)
    {
        terrain.firstSystemId += systems;
        m_TerrainChunks.push_back(terrain);
    }
    BuildRendererLookup();
}

uint64_t EnlightenSceneMapping::RemoveSceneRange(int32_t rangeIndex)
{
    if (!InRange(m_SceneRanges, rangeIndex))
        return kNoLightingIndexRemap;
    // Copied by value because the entry is erased from m_SceneRanges further down. The A pair
    // covers systems and the B pair covers probe sets.
    const SceneLightingRange range = m_SceneRanges[rangeIndex];
    int64_t firstSystem = range.firstA, systemCount = range.countA;
    int64_t firstProbe = range.firstB, probeCount = range.countB;
    ClampRange(static_cast<int64_t>(m_Systems.size()), firstSystem, systemCount);
    ClampRange(static_cast<int64_t>(m_Probesets.size()), firstProbe, probeCount);
    const int64_t systemEnd = firstSystem + systemCount;

    // The renderers and atlases of the range's systems (contiguous).
    int64_t rendererStart = std::numeric_limits<int64_t>::max(), rendererEnd = 0;
    int64_t atlasStart = std::numeric_limits<int64_t>::max(), atlasEnd = 0;
    // The range stores no renderer or atlas span, so both are derived from its systems as lowest
    // start and highest end. This must happen before m_Systems is erased, and everything between
    // the two bounds is removed, which is why the entries have to be contiguous.
    for (int64_t s = firstSystem; s < systemEnd; ++s)
    {
        const EnlightenSystemInformation& system = m_Systems[s];
        rendererStart = std::min<int64_t>(rendererStart, system.rendererIndex);
        rendererEnd = std::max<int64_t>(rendererEnd, static_cast<int64_t>(system.rendererIndex) + system.rendererSize);
        if (system.atlasIndex >= 0)
        {
            atlasStart = std::min<int64_t>(atlasStart, system.atlasIndex);
            atlasEnd = std::max<int64_t>(atlasEnd, static_cast<int64_t>(system.atlasIndex) + 1);
        }
    }
    // If no system contributed, the start is still the maximum and the end 0, so the count becomes
    // 0.
    int64_t rendererCount = rendererEnd > rendererStart ? rendererEnd - rendererStart : 0;
    int64_t atlasCount = atlasEnd > atlasStart ? atlasEnd - atlasStart : 0;
    if (rendererCount == 0)
        rendererStart = 0;
    if (atlasCount == 0)
        atlasStart = 0;
    ClampRange(static_cast<int64_t>(m_Renderers.size()), rendererStart, rendererCount);
    ClampRange(static_cast<int64_t>(m_SystemAtlases.size()), atlasStart, atlasCount);
    const int64_t rendererStop = rendererStart + rendererCount;
    const int64_t atlasStop = atlasStart + atlasCount;

    dynamic_array<EnlightenTerrainChunksInformation> terrains;
    for (EnlightenTerrainChunksInformation terrain : m_TerrainChunks)
    {
        // With firstSystem 2 and systemCount 3, systemEnd is 5: a terrain starting at 4 is
        // dropped, one at 5 moves to 2, and one at 1 stays.
        if (terrain.firstSystemId >= firstSystem && terrain.firstSystemId < systemEnd)
            continue;
        if (terrain.firstSystemId >= systemEnd)
            terrain.firstSystemId -= static_cast<int32_t>(systemCount);
        terrains.push_back(terrain);
    }
    m_TerrainChunks = terrains;

    EraseRange(m_Renderers, rendererStart, rendererCount);
    for (EnlightenRendererInformation& record : m_Renderers)
        if (record.systemId >= systemEnd)
            record.systemId -= static_cast<int32_t>(systemCount);

    EraseRange(m_Systems, firstSystem, systemCount);
    for (EnlightenSystemInformation& system : m_Systems)
    {
        // Only indices at or past the removed span move. With rendererStop 10 and rendererCount 4,
        // index 12 becomes 8. A negative atlasIndex is below atlasStop and so keeps its value.
        if (system.rendererIndex >= rendererStop)
            system.rendererIndex -= static_cast<uint32_t>(rendererCount);
        if (system.atlasIndex >= atlasStop)
            system.atlasIndex -= static_cast<int32_t>(atlasCount);
    }

    EraseRange(m_SystemAtlases, atlasStart, atlasCount);
    for (EnlightenSystemAtlasInformation& atlas : m_SystemAtlases)
        if (atlas.firstSystemId >= systemEnd)
            atlas.firstSystemId -= static_cast<int32_t>(systemCount);

    EraseRange(m_Probesets, firstProbe, probeCount);

    // Has to be worked out before the erase below shortens the list.
    const bool wasLast = rangeIndex + 1 == static_cast<int32_t>(m_SceneRanges.size());
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
    // After the erase, the following range sits at rangeIndex, so the loop starts there. Shifting
    // every later range is right only while ranges are kept in the same order as their data, which
    // appending at the end ensures.
    for (size_t i = rangeIndex; i < m_SceneRanges.size(); ++i)
    {
        m_SceneRanges[i].firstA -= static_cast<int32_t>(systemCount);
        m_SceneRanges[i].firstB -= static_cast<int32_t>(probeCount);
    }
    BuildRendererLookup();

    if (wasLast || atlasCount == 0)
        return kNoLightingIndexRemap;
    // Passes the first old atlas index behind the removed span and a negative shift. Removing
    // atlases 2 and 3 gives 4 and -2, so old index 4 becomes 2.
    return MakeLightingIndexRemap(static_cast<int32_t>(atlasStop), -static_cast<int32_t>(atlasCount));
}

// Replaces all ranges with one spanning the whole mapping: 5 systems and 2 probe sets give (0, 5)
// and (0, 2). Transfer doesn't carry ranges, so after a read into a fresh mapping RemoveScene has
// nothing to find until this has run.
void EnlightenSceneMapping::ResetSceneRanges(SceneHandle scene)
{
    m_SceneRanges.clear();
    if (!m_Systems.empty() || !m_Probesets.empty())
        AppendSceneLightingRange(m_SceneRanges, scene, 0, static_cast<int32_t>(m_Systems.size()), 0,
                                 static_cast<int32_t>(m_Probesets.size()));
}
