/*
 * Builds small scene mappings from records with recognisable numbers and checks how
 * EnlightenSceneMapping serializes, looks up, copies, appends and removes them. The helpers
 * produce index-consistent data: renderers name their system, systems name a run of renderers and
 * an atlas, and atlases name their first system. Tests that push renderers directly call
 * BuildRendererLookup before they query by renderer id, because the lookup is a separate table
 * derived from the renderer list. The two older-layout structs feed the type tree read path, while
 * the other reads use the plain binary path.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// The hash is derived from the id, so a record can be recognised after it was moved or read back:
// id 12 carries Hash128(12, 7). The scale fills only x and y and serves to tell records with the
// same id apart.
EnlightenRendererInformation RendererRecord(InstanceID id, int32_t system, float scale = 1.0f)
{
    EnlightenRendererInformation record;
    record.renderer.SetInstanceID(id);
    record.dynamicLightmapSTInSystem = Vector4f(scale, scale, 0.25f, 0.5f);
    record.systemId = system;
    record.instanceHash = Hash128(static_cast<uint64_t>(id), 7);
    return record;
}

// The renderers of a system are a contiguous run in the mapping's renderer list, given by first
// index and count. The second hash word marks the kind of hash (1 input, 2 radiosity, 3 atlas, 9
// probe set), so a query returning the wrong kind fails its comparison even when the first word is
// the same.
EnlightenSystemInformation System(uint32_t firstRenderer, uint32_t renderers, int32_t atlas, uint64_t hash)
{
    EnlightenSystemInformation system;
    system.rendererIndex = firstRenderer;
    system.rendererSize = renderers;
    system.atlasIndex = atlas;
    system.inputSystemHash = Hash128(hash, 1);
    system.radiositySystemHash = Hash128(hash, 2);
    return system;
}

EnlightenSystemAtlasInformation Atlas(int32_t firstSystem, uint64_t hash)
{
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 64;
    atlas.atlasHash = Hash128(hash, 3);
    atlas.firstSystemId = firstSystem;
    return atlas;
}

// A scene of two systems in one atlas, three renderers and one probe set.
EnlightenSceneMapping SceneMapping(InstanceID firstRenderer, uint64_t hashBase)
{
    // The indices must agree with each other: renderers 0 and 1 name system 0, whose run is (0,
    // 2), and renderer 2 names system 1, whose run is (2, 1). The systems use hashBase and
    // hashBase + 1, so the bases of scenes that are combined must lie at least 2 apart to keep the
    // hashes distinct.
    EnlightenSceneMapping mapping;
    mapping.GetRenderers().push_back(RendererRecord(firstRenderer, 0));
    mapping.GetRenderers().push_back(RendererRecord(firstRenderer + 1, 0));
    mapping.GetRenderers().push_back(RendererRecord(firstRenderer + 2, 1));
    mapping.GetSystems().push_back(System(0, 2, 0, hashBase));
    mapping.GetSystems().push_back(System(2, 1, 0, hashBase + 1));
    mapping.GetSystemAtlases().push_back(Atlas(0, hashBase));
    mapping.GetProbesets().push_back(Hash128(hashBase, 9));
    mapping.BuildRendererLookup();
    return mapping;
}

// The stored form of a renderer record before "instanceHash" was added.
struct RendererWithoutHash
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t systemId = 0;
    // The type string and the field names are those of the current record, so the stored type tree
    // differs from it only by the absent hash.
    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(renderer);
        TRANSFER(dynamicLightmapSTInSystem);
        TRANSFER(systemId);
    }
};

// Only the renderer element type is the older one; the other arrays use the current records. Bytes
// and type tree both come from this one Transfer, so they describe the same layout.
struct MappingWithoutHashes
{
    dynamic_array<RendererWithoutHash> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Renderers);
        TRANSFER(m_Systems);
        TRANSFER(m_Probesets);
        TRANSFER(m_SystemAtlases);
        TRANSFER(m_TerrainChunks);
    }
};
} // namespace

TEST(EnlightenSceneMapping, EmptyMappingIsFiveZeroCountsAndReadsBackEmpty)
{
    EnlightenSceneMapping empty;
    const std::vector<uint8_t> bytes = WriteBinary(empty);
    EXPECT_EQ(bytes, std::vector<uint8_t>(20, 0));

    // The target starts out filled, so the read has to clear each array and the lookup rather than
    // leave old entries behind. Five counts of 4 bytes make the 20 bytes consumed.
    EnlightenSceneMapping read = SceneMapping(10, 100);
    EXPECT_EQ(ReadBinary(bytes, read), 20u);
    EXPECT_TRUE(read.GetRenderers().empty());
    EXPECT_TRUE(read.GetSystems().empty());
    EXPECT_TRUE(read.GetProbesets().empty());
    EXPECT_TRUE(read.GetSystemAtlases().empty());
    EXPECT_TRUE(read.GetTerrainChunks().empty());
    EXPECT_TRUE(read.GetRendererLookup().empty());
}

TEST(EnlightenSceneMapping, RecordsHaveTheirPackedSizesAndRoundTrip)
{
    EnlightenSceneMapping mapping = SceneMapping(10, 100);
    EnlightenTerrainChunksInformation terrain;
    terrain.firstSystemId = 1;
    terrain.numChunksInX = 1;
    terrain.numChunksInY = 1;
    mapping.GetTerrainChunks().push_back(terrain);
    const std::vector<uint8_t> bytes = WriteBinary(mapping);
    // Counts, then 3 renderers of 48 bytes (the path id straight after the
    // file id), 2 systems of 52, 1 probe set of 16, 1 atlas of 24, 1 terrain of 12.
    EXPECT_EQ(bytes.size(), 20u + 3 * 48 + 2 * 52 + 16 + 24 + 12);

    // The 48 bytes of a renderer are 12 for file id and path id, 16 for the vector, 4 for the
    // system id and 16 for the hash. Padding before the path id would break that sum. The total
    // here is 320 bytes.
    EnlightenSceneMapping read;
    EXPECT_EQ(ReadBinary(bytes, read), bytes.size());
    ASSERT_EQ(read.GetRenderers().size(), 3u);
    EXPECT_EQ(read.GetRenderers()[2].renderer.GetInstanceID(), 12);
    EXPECT_EQ(read.GetRenderers()[2].systemId, 1);
    EXPECT_EQ(read.GetRenderers()[2].instanceHash, Hash128(12, 7));
    EXPECT_EQ(read.GetRenderers()[2].dynamicLightmapSTInSystem.w, 0.5f);
    ASSERT_EQ(read.GetSystems().size(), 2u);
    EXPECT_EQ(read.GetSystems()[1].radiositySystemHash, Hash128(101, 2));
    EXPECT_EQ(read.GetTerrainChunks().size(), 1u);
    // The lookup is not part of the stored bytes, and nothing here builds it explicitly, so
    // reading must rebuild it.
    EXPECT_EQ(read.GetRendererLookup().size(), 3u);
    EXPECT_EQ(read.FindRenderer(11), &read.GetRenderers()[1]);
}

// The lookup holds pairs of id and renderer index, sorted by id: 5 comes before 30 although 30 was
// pushed first. Of the two records with id 5, at indices 1 and 2, the one at index 1 wins.
TEST(EnlightenSceneMapping, RendererLookupKeepsTheFirstRecordOfAnId)
{
    EnlightenSceneMapping mapping;
    mapping.GetRenderers().push_back(RendererRecord(30, 0));
    mapping.GetRenderers().push_back(RendererRecord(5, 0, 2.0f));
    mapping.GetRenderers().push_back(RendererRecord(5, 0, 3.0f));
    mapping.BuildRendererLookup();
    ASSERT_EQ(mapping.GetRendererLookup().size(), 2u);
    EXPECT_EQ(mapping.GetRendererLookup()[0], (std::pair<InstanceID, int32_t>{5, 1}));
    EXPECT_EQ(mapping.GetRendererLookup()[1], (std::pair<InstanceID, int32_t>{30, 0}));
    EXPECT_EQ(mapping.FindRenderer(5), &mapping.GetRenderers()[1]);
    // Id 6 falls between the entries 5 and 30; a neighbouring entry must not be returned for it.
    EXPECT_EQ(mapping.FindRenderer(6), nullptr);
}

TEST(EnlightenSceneMapping, RecordWithoutInstanceHashReadsAZeroHash)
{
    MappingWithoutHashes stored;
    RendererWithoutHash record;
    record.renderer.SetInstanceID(44);
    record.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.125f, 1.0f);
    record.systemId = 3;
    stored.m_Renderers.push_back(record);
    stored.m_Probesets.push_back(Hash128(1, 2));

    TypeTree tree;
    BuildTypeTree(stored, tree);
    EnlightenSceneMapping read;
    // The older bytes are read by way of their own type tree. A field the tree lacks keeps its
    // default, here the zero hash, and the fields after the gap still land in the right place.
    SafeReadValue(WriteBinary(stored), tree, read);
    ASSERT_EQ(read.GetRenderers().size(), 1u);
    EXPECT_EQ(read.GetRenderers()[0].renderer.GetInstanceID(), 44);
    EXPECT_EQ(read.GetRenderers()[0].dynamicLightmapSTInSystem.z, 0.125f);
    EXPECT_EQ(read.GetRenderers()[0].systemId, 3);
    EXPECT_EQ(read.GetRenderers()[0].instanceHash, Hash128());
    ASSERT_EQ(read.GetProbesets().size(), 1u);
    EXPECT_EQ(read.GetProbesets()[0], Hash128(1, 2));
    EXPECT_NE(read.FindRenderer(44), nullptr);
}

TEST(EnlightenSceneMapping, CopyingOntoItselfChangesNothing)
{
    EnlightenSceneMapping mapping = SceneMapping(10, 100);
    mapping.ResetSceneRanges(1);
    const std::vector<uint8_t> before = WriteBinary(mapping);
    EnlightenSceneMapping& alias = mapping;
    mapping = alias;
    EXPECT_EQ(WriteBinary(mapping), before);
    // The written bytes contain neither the lookup nor the scene ranges, so both are checked
    // separately.
    EXPECT_EQ(mapping.GetRendererLookup().size(), 3u);
    EXPECT_EQ(mapping.GetSceneRanges().size(), 1u);

    EnlightenSceneMapping copy;
    copy = mapping;
    EXPECT_EQ(WriteBinary(copy), before);
    // The lookup stores indices, not pointers, so the copy resolves id 12 to its own record
    // instead of the source's.
    EXPECT_EQ(copy.FindRenderer(12), &copy.GetRenderers()[2]);
}

TEST(EnlightenSceneMapping, QueriesCheckTheirIndices)
{
    EnlightenSceneMapping mapping = SceneMapping(10, 100);
    mapping.GetRenderers().push_back(RendererRecord(50, 7)); // a system outside the list
    mapping.BuildRendererLookup();
    // Renderer 12 names system 1, whose input hash is (101, 1). Renderer 50 names system 7 of a
    // list of two, which yields the zero hash instead of a read past the end.
    EXPECT_EQ(mapping.GetRendererInputSystemHash(12), Hash128(101, 1));
    EXPECT_EQ(mapping.GetRendererInputSystemHash(50), Hash128());
    EXPECT_EQ(mapping.FindRendererAtlas(10), &mapping.GetSystemAtlases()[0]);
    EXPECT_EQ(mapping.FindSystemIndexByInputHash(Hash128(101, 1)), 1);
    EXPECT_EQ(mapping.FindSystemIndexByInputHash(Hash128(5, 5)), -1);
    EXPECT_EQ(mapping.GetSystemFirstRenderer(1), &mapping.GetRenderers()[2]);
    EXPECT_EQ(mapping.GetSystemRendererCount(0), 2u);
    // Index 2 is one past the last system and -1 lies below the first; both ends of the range are
    // checked.
    EXPECT_EQ(mapping.GetSystemFirstRenderer(2), nullptr);
    EXPECT_EQ(mapping.GetSystemRendererCount(-1), 0u);
    dynamic_array<Hash128> hashes;
    mapping.GetRadiositySystemHashes(hashes);
    mapping.GetProbeSetHashes(hashes);
    // The probe set query appends to the array instead of replacing it: two radiosity hashes come
    // first, then the probe set hash at index 2.
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_EQ(hashes[2], Hash128(100, 9));
}

TEST(EnlightenSceneMapping, TerrainChunksAndTheirScaleOffsets)
{
    EnlightenSceneMapping mapping;
    mapping.GetRenderers().push_back(RendererRecord(70, 0));
    // A terrain of 3 by 2 chunks takes six consecutive systems, one for each chunk, with input
    // hashes 200 to 205. Atlas index -1 leaves them without an atlas.
    for (uint64_t i = 0; i < 6; ++i)
        mapping.GetSystems().push_back(System(0, 1, -1, 200 + i));
    EnlightenTerrainChunksInformation terrain;
    terrain.numChunksInX = 3;
    terrain.numChunksInY = 2;
    mapping.GetTerrainChunks().push_back(terrain);
    mapping.BuildRendererLookup();

    int32_t first = -1, x = 0, y = 0;
    ASSERT_TRUE(mapping.GetTerrainChunks(Hash128(200, 1), first, x, y));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    // Only the terrain's first system identifies it here; 201 belongs to chunk 1 and is refused.
    EXPECT_FALSE(mapping.GetTerrainChunks(Hash128(201, 1), first, x, y));
    Vector4f scaleOffset;
    ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(70, Hash128(204, 1), scaleOffset)); // chunk 4: column 1, row 1
    // Chunk 4 of a terrain 3 wide is column 4 % 3 = 1 and row 4 / 3 = 1. The scale is one chunk's
    // share, (1/3, 1/2), and the offset is column and row times that share.
    EXPECT_FLOAT_EQ(scaleOffset.x, 1.0f / 3);
    EXPECT_FLOAT_EQ(scaleOffset.y, 0.5f);
    EXPECT_FLOAT_EQ(scaleOffset.z, 1.0f / 3);
    EXPECT_FLOAT_EQ(scaleOffset.w, 0.5f);
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(70, Hash128(9, 1), scaleOffset));
    // A known chunk hash is not enough: the renderer id must be found too.
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(71, Hash128(204, 1), scaleOffset));
}

TEST(EnlightenSceneMapping, AppendedScenesShiftTheirIndicesAndRemoveAgain)
{
    EnlightenSceneMapping mapping;
    mapping.AppendMapping(1, SceneMapping(10, 100));
    mapping.AppendMapping(2, SceneMapping(20, 200));
    mapping.AppendMapping(3, SceneMapping(30, 300));
    ASSERT_EQ(mapping.GetSceneRanges().size(), 3u);
    // Each scene brings 2 systems, 3 renderers and 1 atlas, and A counts systems while B counts
    // atlases. The third scene therefore starts at system 4 and atlas 2. Its renderer 32 moves
    // from system 1 to 5, and its second system's run from renderer 2 to 8.
    EXPECT_EQ(mapping.GetSceneRanges()[2].firstA, 4);
    EXPECT_EQ(mapping.GetSceneRanges()[2].firstB, 2);
    EXPECT_EQ(mapping.FindRenderer(32)->systemId, 5);
    EXPECT_EQ(mapping.GetSystems()[5].rendererIndex, 8u);
    EXPECT_EQ(mapping.GetSystems()[5].atlasIndex, 2);
    EXPECT_EQ(mapping.GetSystemAtlases()[2].firstSystemId, 4);

    // The middle scene: its atlas 1 goes, atlas 2 onwards moves down by one.
    const uint64_t remap = mapping.RemoveSceneRange(FindSceneLightingRange(mapping.GetSceneRanges(), 2));
    // The remap packs two numbers into one value: the first index that moves, in the numbering
    // before the removal, and the shift to add to it. Old atlas 2 becomes 1.
    EXPECT_EQ(LightingIndexRemapFirst(remap), 2);
    EXPECT_EQ(LightingIndexRemapShift(remap), -1);
    EXPECT_EQ(mapping.GetRenderers().size(), 6u);
    EXPECT_EQ(mapping.GetSystems().size(), 4u);
    EXPECT_EQ(mapping.GetProbesets().size(), 2u);
    EXPECT_EQ(mapping.FindRenderer(21), nullptr);
    // The indices behind the removed scene drop by what it held: system 5 - 2 = 3, first renderer
    // 8 - 3 = 5, atlas 2 - 1 = 1.
    EXPECT_EQ(mapping.FindRenderer(32)->systemId, 3);
    EXPECT_EQ(mapping.GetSystems()[3].rendererIndex, 5u);
    EXPECT_EQ(mapping.GetSystems()[3].atlasIndex, 1);
    EXPECT_EQ(mapping.GetSystemAtlases()[1].firstSystemId, 2);
    EXPECT_EQ(mapping.GetProbesets()[1], Hash128(300, 9));
    ASSERT_EQ(mapping.GetSceneRanges().size(), 2u);
    EXPECT_EQ(mapping.GetSceneRanges()[1].firstA, 2);
    EXPECT_EQ(mapping.GetSceneRanges()[1].firstB, 1);

    // The last scene: nothing moves.
    EXPECT_EQ(mapping.RemoveSceneRange(1), kNoLightingIndexRemap);
    EXPECT_EQ(mapping.GetSystems().size(), 2u);
    // The argument is a position in the range list, not a scene handle. Position 5 does not exist,
    // so nothing is removed.
    EXPECT_EQ(mapping.RemoveSceneRange(5), kNoLightingIndexRemap);
    EXPECT_EQ(mapping.GetSystems().size(), 2u);
}

TEST(EnlightenSceneMapping, ResetRangesNamesTheWholeMappingOrNothing)
{
    EnlightenSceneMapping mapping = SceneMapping(10, 100);
    mapping.AppendMapping(4, SceneMapping(20, 200));
    // The first two systems were pushed directly and the other two appended as scene 4. The reset
    // replaces the ranges with a single one that covers all 4 systems and 2 atlases.
    mapping.ResetSceneRanges(9);
    ASSERT_EQ(mapping.GetSceneRanges().size(), 1u);
    EXPECT_EQ(mapping.GetSceneRanges()[0].scene, 9);
    EXPECT_EQ(mapping.GetSceneRanges()[0].countA, 4);
    EXPECT_EQ(mapping.GetSceneRanges()[0].countB, 2);
    EnlightenSceneMapping empty;
    // An empty mapping gets no range at all, rather than one with zero counts.
    empty.ResetSceneRanges(9);
    EXPECT_TRUE(empty.GetSceneRanges().empty());
}
