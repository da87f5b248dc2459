#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/Tests/CanvasBatchTestSupport.h"

namespace
{
struct Totals
{
    uint32_t vertices = 0;
    uint32_t indices = 0;
};

Totals CountRecords(const std::vector<CanvasInstruction>& records)
{
    Totals totals;
    for (const CanvasInstruction& record : records)
        for (int32_t k = 0; k < record.subMeshCount; ++k)
        {
            totals.vertices += record.subMeshes[k].vertexCount;
            totals.indices += record.subMeshes[k].indexCount;
        }
    return totals;
}

CanvasBatchSettings Settings(float bucket = 0.1f, int32_t extra = 0)
{
    CanvasBatchSettings settings;
    settings.screenSpace = true;
    settings.bucketSize = bucket;
    settings.minimumCellSize = 1;
    settings.extraChannels = extra;
    return settings;
}

struct Output
{
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> indices;
    std::vector<DrawBuffersRange> ranges;
    std::vector<int32_t> textures;
    MinMaxAABB bounds;
};

int32_t MainTexture(const ShaderPropertySheet& sheet)
{
    const int32_t offset = sheet.FindTextureProperty(FastPropertyName("_MainTex"));
    return offset >= 0 ? sheet.GetTextureRecordAtOffset(offset).textureID : -1;
}

Output Collect(CanvasBatchData& data, uint32_t vertexBytes, uint32_t indexBytes)
{
    Output out;
    if (data.geometryBuffers != nullptr)
    {
        const uint8_t* vertices = CanvasBufferBytes(data.geometryBuffers->vertexBuffer);
        const uint8_t* indices = CanvasBufferBytes(data.geometryBuffers->indexBuffer);
        out.vertices.assign(vertices, vertices + vertexBytes);
        out.indices.assign(indices, indices + indexBytes);
    }
    for (int32_t i = 0; i < data.usedBatches; ++i)
    {
        out.ranges.push_back(data.batches[static_cast<size_t>(i)].range);
        out.textures.push_back(MainTexture(*data.batches[static_cast<size_t>(i)].sheet));
    }
    out.bounds = data.bounds;
    return out;
}

// The same stages run one after another over a single range.
Output BuildInOneRange(const std::vector<CanvasInstruction>& records, const CanvasBatchSettings& settings, uint32_t vertexBytes,
                       uint32_t indexBytes)
{
    std::vector<CanvasSortEntry> entries(8 * records.size());
    uint32_t vertices = 0;
    uint32_t indices = 0;
    MinMaxAABB bounds;
    const int32_t count = ExtractCanvasSortEntries(records.data(), 0, static_cast<int32_t>(records.size()), settings.screenSpace, entries.data(),
                                                   vertices, indices, bounds);
    entries.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        entries[static_cast<size_t>(i)].index = i;
    std::vector<CanvasSortKey> keys(entries.size());
    SortCanvasEntries(entries.data(), count, GetCanvasSortCellSize(bounds, count, settings.bucketSize, settings.minimumCellSize), keys.data());
    std::vector<CanvasSortEntry> sorted;
    for (const CanvasSortKey& key : keys)
        sorted.push_back(entries[static_cast<size_t>(key.index)]);
    CanvasBatchData data;
    std::vector<CanvasDrawItem> items(sorted.size());
    BuildCanvasDrawList(data, sorted.data(), count, items.data());
    Output out;
    out.vertices.assign(vertexBytes, 0);
    out.indices.assign(indexBytes, 0);
    WriteCanvasGeometry(items.data(), count, settings.extraChannels, false, out.vertices.data(), out.indices.data());
    for (int32_t i = 0; i < data.usedBatches; ++i)
    {
        out.ranges.push_back(data.batches[static_cast<size_t>(i)].range);
        out.textures.push_back(MainTexture(*data.batches[static_cast<size_t>(i)].sheet));
    }
    out.bounds = data.bounds;
    ReleaseCanvasBatches(data);
    return out;
}

bool SameRanges(const std::vector<DrawBuffersRange>& a, const std::vector<DrawBuffersRange>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(DrawBuffersRange)) == 0;
}

class CanvasBatchBuildTest : public ::testing::Test
{
protected:
    CanvasBatchBuildTest() : m_Material(GetCanvasTestMaterialID()), m_Quad(MakeCanvasQuadMesh(1)) {}
    ~CanvasBatchBuildTest() override
    {
        ReleaseCanvasBatches(m_Data);
        ReleaseCanvasTestRecords(m_Records);
        m_Quad->Release();
    }

    CanvasInstruction& Add(float x0, float y0, float x1, float y1, int32_t texture = 1, SharedMeshData* mesh = nullptr)
    {
        m_Records.push_back(MakeCanvasTestRecord(mesh != nullptr ? mesh : m_Quad, m_Material, x0, y0, x1, y1));
        m_Records.back().textureID = texture;
        m_Records.back().index = static_cast<int32_t>(m_Records.size()) - 1;
        return m_Records.back();
    }

    void Build(const CanvasBatchSettings& settings = Settings())
    {
        const Totals totals = CountRecords(m_Records);
        BuildCanvasBatches(m_Data, m_Records.data(), static_cast<int32_t>(m_Records.size()), totals.vertices, totals.indices, settings);
        WaitCanvasBatches(m_Data);
    }

    ScopedCanvasMemoryDevice m_Device;
    int32_t m_Material;
    SharedMeshData* m_Quad;
    std::vector<CanvasInstruction> m_Records;
    CanvasBatchData m_Data;
};
} // namespace

TEST_F(CanvasBatchBuildTest, ExtractionOverSeveralRangesMatchesOneRange)
{
    CreateJobQueues(3);
    ASSERT_GT(GetJobWorkerThreadCount(), 0);
    // 3,000 records on a grid, every seventh culled, every fifth of another
    // texture, some overlapping their neighbour.
    for (int i = 0; i < 3000; ++i)
    {
        const float x = static_cast<float>(i % 60) * 10;
        const float y = static_cast<float>(i / 60) * 10;
        CanvasInstruction& record = Add(x, y, x + (i % 3 == 0 ? 15.0f : 9.0f), y + 9, i % 5 == 0 ? 2 : 1);
        record.cull = i % 7 == 0 ? 1 : 0;
    }
    // The second build finds the sort's cells beside the extraction, with
    // the first's cell size, and moves them with the entries past the culled.
    for (int round = 0; round < 2; ++round)
    {
        Build();
        const Totals totals = CountRecords(m_Records);
        const Output built = Collect(m_Data, 24 * totals.vertices, 2 * totals.indices);
        const Output expected = BuildInOneRange(m_Records, Settings(), 24 * totals.vertices, 2 * totals.indices);
        EXPECT_GT(built.ranges.size(), 1u) << "round " << round;
        EXPECT_TRUE(SameRanges(expected.ranges, built.ranges)) << "round " << round;
        EXPECT_EQ(expected.textures, built.textures) << "round " << round;
        EXPECT_TRUE(expected.vertices == built.vertices) << "round " << round;
        EXPECT_TRUE(expected.indices == built.indices) << "round " << round;
        // The mesh is held by its records alone once the build is done.
        EXPECT_EQ(3001, m_Quad->GetRefCount()) << "round " << round;
    }
    ReleaseCanvasBatches(m_Data);
    ShutdownJobQueues();
    DestroyJobQueues();
}

// The canvas's bounds are those of its drawn entries, whichever range drew
// them: an element reaching to infinity widens them though it sizes no
// sort cell, a coordinate that is not a number moves no side while the
// element's other coordinates do, and neither a culled element nor a nested
// canvas's placeholder counts, however far out it lies.
TEST_F(CanvasBatchBuildTest, TheBoundsOverSeveralRangesAreThoseOfTheDrawnEntries)
{
    CreateJobQueues(3);
    ASSERT_GT(GetJobWorkerThreadCount(), 0);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 3000; ++i)
    {
        const float x = static_cast<float>(i % 60) * 10;
        const float y = static_cast<float>(i / 60) * 10;
        if (i == 100)
            Add(-9000, -9000, 9000, 9000).cull = 1;
        else if (i == 1400)
        {
            CanvasInstruction& placeholder = Add(-8000, -8000, 8000, 8000);
            placeholder.meshData->Release();
            placeholder.meshData = nullptr;
            placeholder.subMeshCount = 0;
            placeholder.nestedPlaceholder = 1;
        }
        else if (i == 1700)
            Add(x, y, inf, y + 9, 2);
        else if (i == 2900)
            Add(nan, -300, x + 9, y + 9);
        else
            Add(x, y, x + 9, y + 9, i % 5 == 0 ? 2 : 1);
    }
    for (int round = 0; round < 2; ++round)
    {
        Build();
        const Totals totals = CountRecords(m_Records);
        const Output built = Collect(m_Data, 24 * totals.vertices, 2 * totals.indices);
        const Output expected = BuildInOneRange(m_Records, Settings(), 24 * totals.vertices, 2 * totals.indices);
        EXPECT_GT(built.ranges.size(), 1u) << "round " << round;
        EXPECT_EQ(expected.bounds.m_Min, built.bounds.m_Min) << "round " << round;
        EXPECT_EQ(expected.bounds.m_Max, built.bounds.m_Max) << "round " << round;
        EXPECT_EQ(Vector3f(0, -300, 0), built.bounds.m_Min) << "round " << round;
        EXPECT_EQ(Vector3f(inf, 499, 0), built.bounds.m_Max) << "round " << round;
        EXPECT_TRUE(SameRanges(expected.ranges, built.ranges)) << "round " << round;
        EXPECT_TRUE(expected.vertices == built.vertices) << "round " << round;
    }
    ReleaseCanvasBatches(m_Data);
    ShutdownJobQueues();
    DestroyJobQueues();
}

// A rebuild keeps the last build's cut of its sort into bands while no entry
// crosses it: an element widened across the cut, of another texture, must
// still put the pieces it covers in both bands one deeper (the sort then
// cannot be cut), and a cut into fewer bands than wanted is not kept, so
// that the bands come back with the element; an element no longer flat
// orders everything around it, which no cut of one run does.
TEST_F(CanvasBatchBuildTest, ARebuildKeepsTheSortsCutOnlyWhileNoEntryCrossesIt)
{
    CreateJobQueues(3);
    ASSERT_GT(GetJobWorkerThreadCount(), 0);
    for (int i = 0; i < 3000; ++i)
    {
        const float x = static_cast<float>(i % 60) * 10;
        const float y = static_cast<float>(i / 60) * 10;
        CanvasInstruction& record = Add(x, y, x + 9, y + 9, i % 5 == 0 ? 2 : 1);
        record.matrix.Get(0, 3) = x;
        record.matrix.Get(1, 3) = y;
    }
    const CanvasInstruction kept = m_Records[1500];
    enum Change
    {
        kNone,
        kWidened,
        kNotFlat
    };
    struct Round
    {
        const char* name;
        Change change;
        int32_t bands;
    };
    const Round rounds[] = {{"first build", kNone, 2},       {"unchanged", kNone, 2},        {"one piece across the canvas", kWidened, 1},
                            {"across the canvas again", kWidened, 1}, {"back in its place", kNone, 2}, {"one piece not flat", kNotFlat, 0},
                            {"flat again", kNone, 2}};
    for (const Round& round : rounds)
    {
        m_Records[1500] = kept;
        m_Records[1500].flat = round.change == kNotFlat ? 0 : kept.flat;
        if (round.change == kWidened)
        {
            m_Records[1500].canvasBounds.m_Max.x = 595;
            m_Records[1500].lowerRect.z = -595;
            m_Records[1500].upperRect.x = 595;
            m_Records[1500].textureID = 3;
        }
        Build();
        const Totals totals = CountRecords(m_Records);
        const Output built = Collect(m_Data, 24 * totals.vertices, 2 * totals.indices);
        const Output expected = BuildInOneRange(m_Records, Settings(), 24 * totals.vertices, 2 * totals.indices);
        EXPECT_EQ(round.bands, m_Data.sortCut.bandCount) << round.name;
        EXPECT_TRUE(SameRanges(expected.ranges, built.ranges)) << round.name;
        EXPECT_EQ(expected.textures, built.textures) << round.name;
        EXPECT_TRUE(expected.indices == built.indices) << round.name;
        EXPECT_TRUE(expected.vertices == built.vertices) << round.name;
    }
    ReleaseCanvasBatches(m_Data);
    ShutdownJobQueues();
    DestroyJobQueues();
}

// Each range has a place of one entry a record; a range whose records draw
// more sub-meshes than that writes apart and is gathered with the others.
// Ranges of one, two and three sub-meshes a record, some culled, so that some
// ranges fit their place and some do not, twice: the second build also has
// the first's cell size.
TEST_F(CanvasBatchBuildTest, RecordsOfSeveralSubMeshesOverSeveralRangesMatchOneRange)
{
    CreateJobQueues(3);
    ASSERT_GT(GetJobWorkerThreadCount(), 0);
    struct Case
    {
        const char* name;
        // Sub-meshes of record i: the first that applies.
        int everyThirdHas;
        int fromRecord;
        int cullEvery;
    };
    const Case cases[] = {{"every third record of three", 3, 0, 0},
                          {"records of two past the middle", 2, 2000, 0},
                          {"records of two, culled as often", 2, 0, 2},
                          {"records of two in the last range", 2, 3700, 0}};
    for (const Case& c : cases)
    {
        for (int i = 0; i < 4000; ++i)
        {
            const float x = static_cast<float>(i % 60) * 10;
            const float y = static_cast<float>(i / 60) * 10;
            CanvasInstruction& record = Add(x, y, x + (i % 4 == 0 ? 14.0f : 9.0f), y + 9, i % 5 == 0 ? 2 : 1);
            const int subMeshes = i < c.fromRecord ? 1 : c.everyThirdHas == 3 ? (i % 3 == 0 ? 3 : 1) : c.everyThirdHas;
            for (int k = 1; k < subMeshes; ++k)
            {
                record.subMeshes[k] = record.subMeshes[0];
                record.materials[k] = record.materials[0];
            }
            record.subMeshCount = subMeshes;
            record.cull = c.cullEvery != 0 && i % c.cullEvery == 1 ? 1 : 0;
            record.matrix.Get(0, 3) = x;
            record.matrix.Get(1, 3) = y + static_cast<float>(subMeshes);
        }
        const Totals totals = CountRecords(m_Records);
        const Output expected = BuildInOneRange(m_Records, Settings(), 24 * totals.vertices, 2 * totals.indices);
        for (int round = 0; round < 2; ++round)
        {
            Build();
            const Output built = Collect(m_Data, 24 * totals.vertices, 2 * totals.indices);
            EXPECT_GT(built.ranges.size(), 1u) << c.name << ", round " << round;
            EXPECT_TRUE(SameRanges(expected.ranges, built.ranges)) << c.name << ", round " << round;
            EXPECT_EQ(expected.textures, built.textures) << c.name << ", round " << round;
            EXPECT_TRUE(expected.vertices == built.vertices) << c.name << ", round " << round;
            EXPECT_TRUE(expected.indices == built.indices) << c.name << ", round " << round;
        }
        EXPECT_EQ(4001, m_Quad->GetRefCount()) << c.name;
        ReleaseCanvasBatches(m_Data);
        ReleaseCanvasTestRecords(m_Records);
    }
    ShutdownJobQueues();
    DestroyJobQueues();
}

// The canvas update waits only for the batch fence before it changes its
// records for the next frame: once that fence is complete the batch records
// must be whole, and the geometry still being written must read nothing of
// the records. Both sizes: one geometry job, and geometry in ranges.
TEST_F(CanvasBatchBuildTest, TheBatchFenceAloneGivesWholeBatchesAndLeavesTheRecordsFreeToChange)
{
    CreateJobQueues(3);
    ASSERT_GT(GetJobWorkerThreadCount(), 0);
    SharedMeshData* second = MakeCanvasQuadMesh(1);
    for (const int count : {600, 5000})
    {
        for (int i = 0; i < count; ++i)
        {
            const float x = static_cast<float>(i % 50) * 10;
            const float y = static_cast<float>(i / 50) * 10;
            CanvasInstruction& record = Add(x, y, x + (i % 4 == 0 ? 13.0f : 9.0f), y + 9, 1 + (i / 7) % 3);
            record.cull = i % 11 == 0 ? 1 : 0;
            record.color = ColorRGBAf(1, 0.2f * static_cast<float>(1 + i % 5), 0.5f, 1);
            record.matrix.Get(0, 3) = x;
            record.matrix.Get(1, 3) = y;
        }
        const Totals totals = CountRecords(m_Records);
        const Output expected = BuildInOneRange(m_Records, Settings(), 24 * totals.vertices, 2 * totals.indices);
        ASSERT_GT(expected.ranges.size(), 1u);
        for (int round = 0; round < 3; ++round)
        {
            BuildCanvasBatches(m_Data, m_Records.data(), static_cast<int32_t>(m_Records.size()), totals.vertices, totals.indices, Settings());
            SyncFence(m_Data.batchJobFence);
            std::vector<DrawBuffersRange> ranges;
            std::vector<int32_t> textures;
            for (int32_t i = 0; i < m_Data.usedBatches; ++i)
            {
                ranges.push_back(m_Data.batches[static_cast<size_t>(i)].range);
                textures.push_back(MainTexture(*m_Data.batches[static_cast<size_t>(i)].sheet));
            }
            EXPECT_TRUE(SameRanges(expected.ranges, ranges)) << count << " records, round " << round;
            EXPECT_EQ(expected.textures, textures) << count << " records, round " << round;
            // What the next frame's update may do to the records meanwhile.
            std::vector<CanvasInstruction> kept = m_Records;
            for (CanvasInstruction& record : m_Records)
            {
                record.matrix.Get(0, 3) += 1000;
                record.color = ColorRGBAf(0, 0, 0, 1);
                record.subMeshes[0].vertexCount = 0;
                record.meshData = second;
            }
            WaitCanvasBatches(m_Data);
            const Output built = Collect(m_Data, 24 * totals.vertices, 2 * totals.indices);
            EXPECT_TRUE(expected.vertices == built.vertices) << count << " records, round " << round;
            EXPECT_TRUE(expected.indices == built.indices) << count << " records, round " << round;
            m_Records = kept;
        }
        EXPECT_EQ(1 + count, m_Quad->GetRefCount());
        ReleaseCanvasBatches(m_Data);
        ReleaseCanvasTestRecords(m_Records);
    }
    EXPECT_EQ(1, second->GetRefCount());
    second->Release();
    ShutdownJobQueues();
    DestroyJobQueues();
}

TEST_F(CanvasBatchBuildTest, CanvasesBuiltTogetherInGeometryRangesMatchOneThreadsBuildOfEach)
{
    CreateJobQueues(3);
    ASSERT_GT(GetJobWorkerThreadCount(), 0);
    CanvasTestMeshOptions wide;
    wide.colorFormat = kVertexFormatFloat;
    wide.normals = true;
    wide.indices32 = true;
    SharedMeshData* strip = MakeCanvasQuadMesh(3, wide);
    CanvasTestMeshOptions coloured;
    coloured.colorFormat = kVertexFormatColor;
    SharedMeshData* tinted = MakeCanvasQuadMesh(1, coloured, 0.5f);
    // Each canvas is large enough for its sort to be cut into bands and its
    // geometry to be written in several ranges, of pieces of one, three and one quads of several textures,
    // some culled, some overlapping the next, with its own extra channels;
    // all are started before the first is waited for.
    // The last holds nested canvases' places, which get invalid items that
    // take no room in the buffers.
    struct CanvasCase
    {
        int records;
        int32_t extraChannels;
        int textureEvery;
        int placeholderEvery;
    };
    const CanvasCase cases[] = {{5000, 0, 0, 0}, {4200, 8 | 16, 5, 0}, {3100, 1 | 4, 3, 0}, {2600, 0, 2, 0}, {2400, 0, 3, 2383}};
    constexpr int kCanvases = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    // Cells of 70 units whatever the canvas's exact bounds.
    const auto CellSettings = [](int32_t extraChannels)
    {
        CanvasBatchSettings settings = Settings(0.1f, extraChannels);
        settings.minimumCellSize = 70;
        return settings;
    };
    std::vector<CanvasInstruction> records[kCanvases];
    CanvasBatchData data[kCanvases];
    Totals totals[kCanvases];
    for (int c = 0; c < kCanvases; ++c)
    {
        for (int i = 0; i < cases[c].records; ++i)
        {
            SharedMeshData* mesh = i % 11 == 0 ? strip : i % 4 == 1 ? tinted : m_Quad;
            const float x = static_cast<float>(i % 70) * 10;
            const float y = static_cast<float>(i / 70) * 10;
            // Pieces overlap their neighbour within a column of the sort's
            // 70-unit cells, never across one, so that the sort cuts bands.
            records[c].push_back(MakeCanvasTestRecord(mesh, m_Material, x, y, x + (i % 6 == 0 && i % 7 != 6 ? 14.0f : 9.0f), y + 9));
            CanvasInstruction& record = records[c].back();
            record.index = i;
            record.textureID = cases[c].textureEvery != 0 && i % cases[c].textureEvery == 0 ? 2 + c : 1;
            record.cull = i % 13 == 0 ? 1 : 0;
            record.nestedPlaceholder = cases[c].placeholderEvery != 0 && i % cases[c].placeholderEvery == 7 ? 1 : 0;
            record.color = ColorRGBAf(1, 0.25f * static_cast<float>(1 + i % 4), 0.5f, 1);
            record.matrix.Get(0, 3) = x;
            record.matrix.Get(1, 3) = y;
        }
        totals[c] = CountRecords(records[c]);
        BuildCanvasBatches(data[c], records[c].data(), static_cast<int32_t>(records[c].size()), totals[c].vertices, totals[c].indices,
                           CellSettings(cases[c].extraChannels));
    }
    for (int c = kCanvases - 1; c >= 0; --c)
        WaitCanvasBatches(data[c]);
    for (int c = 0; c < kCanvases; ++c)
    {
        const uint32_t vertexBytes = GetCanvasVertexStride(cases[c].extraChannels) * totals[c].vertices;
        const Output built = Collect(data[c], vertexBytes, 2 * totals[c].indices);
        const Output expected = BuildInOneRange(records[c], CellSettings(cases[c].extraChannels), vertexBytes, 2 * totals[c].indices);
        EXPECT_TRUE(SameRanges(expected.ranges, built.ranges)) << "canvas " << c;
        EXPECT_EQ(expected.textures, built.textures) << "canvas " << c;
        EXPECT_TRUE(expected.vertices == built.vertices) << "canvas " << c;
        EXPECT_TRUE(expected.indices == built.indices) << "canvas " << c;
        ReleaseCanvasBatches(data[c]);
        ReleaseCanvasTestRecords(records[c]);
    }
    EXPECT_EQ(1, strip->GetRefCount());
    EXPECT_EQ(1, tinted->GetRefCount());
    strip->Release();
    tinted->Release();
    ShutdownJobQueues();
    DestroyJobQueues();
}

// A range past the last whole round of the threads runs alone after the
// others: ten ranges on eight threads take twice as long as eight.
TEST(CanvasBatchRangesTest, RangesComeInWholeRoundsOfTheThreadsAndCoverEveryRecord)
{
    struct Case
    {
        int count;
        int threads;
        int ranges;
    };
    const Case cases[] = {{10000, 8, 8},  {20000, 8, 16}, {10000, 16, 9}, {10000, 4, 8},  {10000, 3, 9},  {2500, 8, 2},
                          {5000, 8, 4},   {1023, 8, 1},   {10000, 1, 1},  {40000, 20, 16}, {30000, 6, 12}, {0, 8, 0}};
    for (const Case& c : cases)
    {
        JobRange ranges[kMaxJobRanges];
        const int made = SplitCanvasBuildRanges(ranges, c.count, 1024, c.threads);
        EXPECT_EQ(c.ranges, made) << c.count << " on " << c.threads << " threads";
        int next = 0;
        for (int r = 0; r < made; ++r)
        {
            EXPECT_EQ(next, ranges[r].start) << c.count << " on " << c.threads << " threads, range " << r;
            EXPECT_EQ(made, ranges[r].totalJobCount);
            if (made > 1)
            {
                EXPECT_GE(ranges[r].count, 1024) << c.count << " on " << c.threads << " threads, range " << r;
            }
            next += ranges[r].count;
        }
        EXPECT_EQ(c.count, next) << c.count << " on " << c.threads << " threads";
    }
}

TEST_F(CanvasBatchBuildTest, BuffersAreSizedMadeAndWrittenOnce)
{
    Add(0, 0, 1, 1);
    Add(2, 0, 3, 1);
    Build(Settings(0.1f, 8 | 16));
    ASSERT_NE(nullptr, m_Data.geometryBuffers);
    EXPECT_EQ(6, m_Data.geometryBuffers->memoryLabel);
    EXPECT_EQ(1, m_Data.geometryBuffers->refCount);
    const GfxBufferDesc& vertexDesc = m_Data.geometryBuffers->vertexBuffer->GetDesc();
    const GfxBufferDesc& indexDesc = m_Data.geometryBuffers->indexBuffer->GetDesc();
    EXPECT_EQ((std::vector<uint64_t>{8 * 52, 1, 1}), (std::vector<uint64_t>{vertexDesc.size, vertexDesc.target, vertexDesc.usage}));
    EXPECT_EQ((std::vector<uint64_t>{24, 2, 1}), (std::vector<uint64_t>{indexDesc.size, indexDesc.target, indexDesc.usage}));
    EXPECT_EQ(0x1Fu, m_Data.channelMask);
    EXPECT_EQ(2, m_Device.device.created.load());
    EXPECT_EQ(2, m_Device.device.mapped.load());
    ASSERT_EQ(1, m_Data.usedBatches);
    ASSERT_EQ(1u, m_Data.groups.size());
    EXPECT_EQ(-1, m_Data.geometryFenceNumber);
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(CanvasBufferBytes(m_Data.geometryBuffers->indexBuffer));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), std::vector<uint16_t>(indices, indices + 12));

    // The same sizes again: the pair is kept.
    GfxBuffer* vertexBuffer = m_Data.geometryBuffers->vertexBuffer;
    Build(Settings(0.1f, 8 | 16));
    EXPECT_EQ(vertexBuffer, m_Data.geometryBuffers->vertexBuffer);
    EXPECT_EQ(2, m_Device.device.created.load());

    ReleaseCanvasBatches(m_Data);
    EXPECT_EQ(nullptr, m_Data.geometryBuffers);
    EXPECT_EQ(0, m_Data.usedBatches);
    EXPECT_EQ(0u, m_Data.channelMask);
    EXPECT_EQ(2, m_Device.device.deleted.load());
}

TEST_F(CanvasBatchBuildTest, AnEmptyCanvasSchedulesNoJob)
{
    Build();
    EXPECT_EQ(nullptr, m_Data.geometryBuffers);
    EXPECT_EQ(0, m_Device.device.created.load());
    EXPECT_EQ(0, m_Device.device.mapped.load());
    EXPECT_EQ(-1, m_Data.geometryFenceNumber);
    EXPECT_TRUE(m_Data.batchJobFence.IsEmpty());

    // Records without drawn alpha keep the buffers their totals ask for but
    // run nothing.
    Add(0, 0, 1, 1);
    const Totals totals = CountRecords(m_Records);
    BuildCanvasBatches(m_Data, m_Records.data(), 0, totals.vertices, totals.indices, Settings());
    WaitCanvasBatches(m_Data);
    EXPECT_NE(nullptr, m_Data.geometryBuffers);
    EXPECT_EQ(0, m_Device.device.mapped.load());
    EXPECT_EQ(0, m_Data.usedBatches);
    EXPECT_TRUE(m_Data.groups.empty());
}

TEST_F(CanvasBatchBuildTest, ABuildWhileTheLastFramesRendererHoldsThePairMakesANewOne)
{
    Add(0, 0, 1, 1);
    Build();
    CanvasGeometryBuffers* held = m_Data.geometryBuffers;
    held->AddRef();
    Build();
    EXPECT_NE(held, m_Data.geometryBuffers);
    EXPECT_EQ(4, m_Device.device.created.load());
    EXPECT_EQ(1, held->refCount);
    EXPECT_EQ(0, m_Device.device.deleted.load());
    held->Release();
    EXPECT_EQ(2, m_Device.device.deleted.load());
}

TEST_F(CanvasBatchBuildTest, ARebuildFindsItsCellsWithTheLastCellSizeOnlyWhileTheBoundsStillGiveIt)
{
    // Each build's extraction finds the sort's cells with the cell size of
    // the build before. Between two pieces of one texture that do not
    // overlap, a wide piece of another texture that overlaps neither sorts
    // after both at one depth (two batches) when it is flat, and between
    // them (three) when it is ordered as a barrier, which it would be with
    // the small canvas's cell size: over a thousand columns of cells.
    const auto build = [this](const char* name)
    {
        Build();
        const Totals totals = CountRecords(m_Records);
        const Output built = Collect(m_Data, 24 * totals.vertices, 2 * totals.indices);
        const Output expected = BuildInOneRange(m_Records, Settings(), 24 * totals.vertices, 2 * totals.indices);
        EXPECT_TRUE(SameRanges(expected.ranges, built.ranges)) << name;
        EXPECT_EQ(expected.textures, built.textures) << name;
        EXPECT_TRUE(expected.vertices == built.vertices) << name;
        EXPECT_TRUE(expected.indices == built.indices) << name;
        return built.textures;
    };
    const auto small = [this]
    {
        ReleaseCanvasTestRecords(m_Records);
        Add(0, 50, 10, 60, 1);
        Add(0, 0, 100, 10, 2);
        Add(50, 50, 60, 60, 1);
    };
    small();
    EXPECT_EQ((std::vector<int32_t>{1, 2}), build("a small canvas, first built"));
    EXPECT_EQ((std::vector<int32_t>{1, 2}), build("the same canvas again, with its own cell size"));
    ReleaseCanvasTestRecords(m_Records);
    Add(5000, 500, 5010, 510, 1);
    Add(0, 0, 20000, 100, 2);
    Add(15000, 500, 15010, 510, 1);
    EXPECT_EQ((std::vector<int32_t>{1, 2}), build("a wide canvas after the small one"));
    small();
    EXPECT_EQ((std::vector<int32_t>{1, 2}), build("the small one after the wide one"));
}

TEST_F(CanvasBatchBuildTest, AHugeOrNonFiniteElementStillDrawsInHierarchyOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float x0, x1;
        float bucket;
    };
    const Case cases[] = {
        {"thousands of canvases wide with a tiny bucket", -1e7f, 1e7f, 0.000001f},
        {"not finite", nan, 10, 0.1f},
    };
    for (const Case& c : cases)
    {
        ReleaseCanvasTestRecords(m_Records);
        Add(0, 0, 10, 10, 1);
        Add(c.x0, 0, c.x1, 10, 2);
        Add(0, 0, 10, 10, 1);
        Build(Settings(c.bucket));
        const Output out = Collect(m_Data, 0, 0);
        EXPECT_EQ((std::vector<int32_t>{1, 2, 1}), out.textures) << c.name;
    }
}

TEST_F(CanvasBatchBuildTest, AnEntryTooLargeForABatchIsLeftOutAndTheRestDraws)
{
    SharedMeshData* huge = MakeCanvasQuadMesh(16384);
    Add(0, 0, 10, 10, 1);
    Add(0, 0, 10, 10, 1, huge);
    Add(20, 0, 30, 10, 1);
    Build();
    ASSERT_EQ(1, m_Data.usedBatches);
    EXPECT_EQ(8, m_Data.batches[0].range.vertexCount);
    EXPECT_EQ(12, m_Data.batches[0].range.indexCount);
    huge->Release();
}

namespace
{
class CanvasUpdateBatchTest : public CanvasTest
{
protected:
    Seam<CanvasServices>::ScopedOverride m_CanvasServicesSeam;

    void SetUp() override
    {
        CanvasTest::SetUp();
        CanvasServices& seams = *m_CanvasServicesSeam;
        seams.buildBatches = nullptr;
        seams.releaseBatches = nullptr;
        seams.waitBatches = nullptr;
        seams.syncBatchFence = nullptr;
    }

    Mesh& MakeQuad()
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 10, 0), Vector3f(0, 10, 0)};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(positions, 4);
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, true, 0);
        m_Assets.push_back(mesh);
        return *mesh;
    }
};
} // namespace

TEST_F(CanvasUpdateBatchTest, TheCanvasUpdateBuildsTheBatchesOfItsRenderers)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Material* material = CreateObjectFromCode<Material>();
    m_Assets.push_back(material);
    Mesh& quad = MakeQuad();
    for (const char* name : {"A", "B"})
    {
        CanvasRenderer& renderer = MakeRenderer(name, canvas.GetGameObject());
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        renderer.SetMesh(&quad);
    }
    UpdateCanvases();
    WaitCanvasBatches(canvas);
    CanvasBatchData& data = canvas.GetBatchData();
    ASSERT_EQ(1u, data.groups.size());
    EXPECT_EQ(material->GetInstanceID(), data.groups[0].materialID);
    ASSERT_EQ(1, data.usedBatches);
    EXPECT_EQ(8, data.batches[0].range.vertexCount);
    EXPECT_EQ(12, data.batches[0].range.indexCount);
    EXPECT_EQ(Vector3f(10, 10, 0), data.bounds.m_Max);

    canvas.ClearBatchData();
    EXPECT_EQ(0, data.usedBatches);
    EXPECT_TRUE(data.batches.empty());
}

namespace
{
// The memory device, holding the geometry jobs it is given while hold is
// set: they are scheduled when the test lets them go or when something
// waits for one, so that a build's geometry is still to be written while the
// test changes the canvas.
class HeldGeometryDevice : public CanvasMemoryDevice
{
public:
    void ScheduleGeometryJobs(GeometryJobFunction function, const GeometryJobEntry* entries, int count) override
    {
        if (!hold)
        {
            CanvasMemoryDevice::ScheduleGeometryJobs(function, entries, count);
            return;
        }
        heldFunction = function;
        held.insert(held.end(), entries, entries + count);
    }
    void WaitGeometryJob(int& jobIndex) override
    {
        LetGo();
        CanvasMemoryDevice::WaitGeometryJob(jobIndex);
    }
    void WaitAllGeometryJobs(int count) override
    {
        LetGo();
        CanvasMemoryDevice::WaitAllGeometryJobs(count);
    }
    void LetGo()
    {
        hold = false;
        if (held.empty())
            return;
        const std::vector<GeometryJobEntry> entries = std::move(held);
        held.clear();
        CanvasMemoryDevice::ScheduleGeometryJobs(heldFunction, entries.data(), static_cast<int>(entries.size()));
    }

    bool hold = false;
    GeometryJobFunction heldFunction = nullptr;
    std::vector<GeometryJobEntry> held;
};

// What the canvas's build found when it started: the watched mesh's count.
SharedMeshData* g_WatchedMesh = nullptr;
int32_t g_WatchedCountAtBuild = -1;
} // namespace

// The records hold their meshes for the build, whose entries take no
// reference of their own: a mesh a record lets go of while the canvas's
// geometry is still to be written stays alive until that geometry is done,
// and is released then. Three ways a record lets go: its renderer's mesh
// changes (applied in the next update, before that update's build waits for
// the last one), its renderer goes, the canvas is switched off; each with a
// canvas written by one geometry job and one written in ranges.
TEST_F(CanvasUpdateBatchTest, AMeshItsRecordLetsGoMidBuildLivesUntilTheGeometryIsWrittenAndIsReleasedThen)
{
    enum Change
    {
        kMeshChanged,
        kRendererDestroyed,
        kCanvasDisabled
    };
    CreateJobQueues(3);
    HeldGeometryDevice device;
    GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    GetGeometryJobTable().TakeJobCount();
    m_CanvasServicesSeam->buildBatches = [](Canvas& canvas, const CanvasInstruction* records, int32_t count, uint32_t vertices,
                                            uint32_t indices, const CanvasBatchSettings& settings)
    {
        if (g_WatchedMesh != nullptr)
            g_WatchedCountAtBuild = g_WatchedMesh->GetRefCount();
        BuildCanvasBatches(canvas.GetBatchData(), records, count, vertices, indices, settings);
    };
    Material* material = CreateObjectFromCode<Material>();
    m_Assets.push_back(material);
    Mesh& replacement = MakeQuad();
    for (const int renderers : {3, 2100})
        for (const Change change : {kMeshChanged, kRendererDestroyed, kCanvasDisabled})
        {
            const std::string name = std::to_string(renderers) + " renderers, change " + std::to_string(change);
            Canvas& canvas = MakeCanvas("Canvas");
            CanvasRenderer* renderer = nullptr;
            Mesh* lastMesh = nullptr;
            for (int i = 0; i < renderers; ++i)
            {
                renderer = &MakeRenderer("Quad", canvas.GetGameObject());
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(material, 0);
                lastMesh = &MakeQuad();
                renderer->SetMesh(lastMesh);
            }
            // The last renderer's own mesh, watched through a reference of
            // the test's.
            CanvasRenderer& last = *renderer;
            SharedMeshData* watched = last.GetMeshData();
            ASSERT_NE(nullptr, watched) << name;
            watched->AddRef();
            device.hold = true;
            UpdateCanvases();
            SyncCanvasBatchFence(canvas);
            ASSERT_FALSE(device.held.empty()) << name;
            // The test, the mesh, the renderer and the record.
            ASSERT_EQ(4, watched->GetRefCount()) << name;
            // What still holds the mesh once the record has let it go: the
            // test, and with the canvas switched off the mesh and renderer.
            int32_t holders = 1;
            if (change == kMeshChanged)
            {
                last.SetMesh(&replacement);
                g_WatchedMesh = watched;
                g_WatchedCountAtBuild = -1;
            }
            else if (change == kRendererDestroyed)
                DestroyObjectChecked(last.GetGameObjectPtr());
            else
            {
                canvas.SetEnabled(false);
                holders = 3;
            }
            if (change != kCanvasDisabled)
            {
                m_Assets.erase(std::find(m_Assets.begin(), m_Assets.end(), lastMesh));
                DestroyObjectChecked(lastMesh);
            }
            if (change == kMeshChanged)
            {
                // The next update applies the change before its build waits
                // for the last one's geometry.
                UpdateCanvases();
                EXPECT_EQ(holders + 1, g_WatchedCountAtBuild) << name << ": the record's reference kept for the last build";
                g_WatchedMesh = nullptr;
            }
            else
            {
                EXPECT_EQ(holders + 1, watched->GetRefCount()) << name << ": the record's reference kept for the build";
                EXPECT_FALSE(device.held.empty()) << name;
            }
            // The geometry reads the mesh now, then lets it go.
            WaitCanvasBatches(canvas);
            EXPECT_TRUE(device.held.empty()) << name;
            EXPECT_EQ(holders, watched->GetRefCount()) << name;
            const CanvasBatchData& data = canvas.GetBatchData();
            ASSERT_NE(nullptr, data.geometryBuffers) << name;
            const float* positions = reinterpret_cast<const float*>(CanvasBufferBytes(data.geometryBuffers->vertexBuffer));
            const uint32_t written = 4u * static_cast<uint32_t>(renderers);
            const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
            for (uint32_t v = 0; v < written; ++v)
            {
                ASSERT_EQ(corners[v % 4][0], positions[6 * v]) << name << ", vertex " << v;
                ASSERT_EQ(corners[v % 4][1], positions[6 * v + 1]) << name << ", vertex " << v;
            }
            watched->Release();
            EXPECT_TRUE(data.heldMeshes.empty()) << name;
            GameObject* root = canvas.GetGameObjectPtr();
            m_CanvasObjects.erase(std::find(m_CanvasObjects.begin(), m_CanvasObjects.end(), root));
            DestroyObjectChecked(root);
        }
    device.WaitAllGeometryJobs(GetGeometryJobTable().TakeJobCount());
    SetGfxDevice(previous);
    ShutdownJobQueues();
    DestroyJobQueues();
}
