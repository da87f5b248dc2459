/*
 * Times the building of UI canvas batches against hand-written loops that produce the same output
 * from the same 10,000 quad records. CanvasBenchmarkScene supplies the records, the settings and a
 * device whose buffers are ordinary heap memory, so the bytes a build wrote can be read back and
 * compared. The plain-loop benchmarks first run one build and one loop pass, compare them, and
 * report an error instead of a time if they differ. The other benchmarks time the whole build,
 * four builds in flight at once, and the build's stages called directly on one thread. A scene
 * must outlive the batch data built from it, because its destructor unsets the device and shuts
 * down the job queues.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/UI/CanvasBatches.h"
#include "Runtime/UI/CanvasServices.h"

// Building a canvas's batches from its records (extraction, sort, draw list
// and the geometry job writing device-mapped memory) beside one plain loop
// that transforms the same quads and writes the same vertex and index bytes.

namespace
{
// 10,000 quads in 100 columns make 100 rows. They hold 40,000 vertices, few enough for 16-bit
// indices to address in a single batch.
constexpr int kCanvasQuads = 10000;
constexpr int kCanvasColumns = 100;
// Bytes per written vertex: 12 for a three-float position, 4 for the byte colour and 8 for a
// two-float UV, in that order. WritePlainVertex hard-codes the same offsets, so the two must
// change together.
constexpr uint32_t kCanvasStride = 24;

// Buffers are plain memory; only the main thread calls the device.
class CanvasBenchmarkDevice : public NullGfxDevice
{
public:
    // The memory behind a buffer hangs on its client data pointer. It is allocated as a uint8_t
    // array, which is why DeleteBuffer casts back to that type before delete[].
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        GfxBuffer* buffer = new GfxBuffer(desc);
        buffer->SetClientData(new uint8_t[desc.size]());
        return buffer;
    }
    // Data passed here is dropped. Only bytes written through the pointer from BeginBufferWrite
    // reach the memory that the benchmarks compare.
    void UpdateBuffer(GfxBuffer*, const void*, uint32_t) override {}
    // Hands out the buffer's own memory at the offset, with no staging copy, so a write is in
    // place at once and EndBufferWrite has nothing left to do.
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t) override
    {
        return static_cast<uint8_t*>(buffer->GetClientData()) + offset;
    }
    void EndBufferWrite(GfxBuffer*, uint64_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        delete[] static_cast<uint8_t*>(buffer->GetClientData());
        delete buffer;
    }
};

// One 10 x 10 quad with byte colours and UVs; each record has its own, as
// each UI element has.
SharedMeshData* MakeBenchmarkQuad()
{
    // The caller owns the returned mesh; the scene's destructor calls Release once for each
    // record's mesh.
    SharedMeshData* mesh = SharedMeshData::Create(kMemMesh);
    VertexFormatAndDimension formats[kVertexChannelCount] = {};
    formats[kVertexChannelPosition] = {kVertexFormatFloat, 3};
    formats[kVertexChannelColor] = {kVertexFormatColor, 4};
    formats[kVertexChannelTexCoord0] = {kVertexFormatFloat, 2};
    VertexChannelsInfo channels = {};
    BuildVertexChannels(channels, formats, 1u << kVertexChannelPosition | 1u << kVertexChannelColor | 1u << kVertexChannelTexCoord0, 0);
    mesh->m_VertexData.SetChannels(channels, 4);
    mesh->m_VertexData.AllocateBlock();
    // All three channels are interleaved in stream 0, so this one stride steps each of the channel
    // pointers from vertex to vertex.
    const uint32_t stride = mesh->m_VertexData.GetStream(0).stride;
    for (uint32_t v = 0; v < 4; ++v)
    {
        // Vertices 0 to 3 get the UVs (0,0), (1,0), (1,1) and (0,1), and ten times that as
        // positions. The indices 0,1,2 and 0,2,3 then split the square along the diagonal from
        // vertex 0 to vertex 2.
        const float uv[2] = {(v == 1 || v == 2) ? 1.0f : 0.0f, v >= 2 ? 1.0f : 0.0f};
        const float position[3] = {uv[0] * 10, uv[1] * 10, 0};
        const uint8_t color[4] = {200, 100, 50, 255};
        std::memcpy(mesh->m_VertexData.GetChannelData(kVertexChannelPosition) + v * stride, position, sizeof(position));
        std::memcpy(mesh->m_VertexData.GetChannelData(kVertexChannelColor) + v * stride, color, sizeof(color));
        std::memcpy(mesh->m_VertexData.GetChannelData(kVertexChannelTexCoord0) + v * stride, uv, sizeof(uv));
    }
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->m_IndexFormat = kIndexFormatUInt16;
    mesh->m_IndexBuffer.resize_uninitialized(sizeof(indices));
    std::memcpy(mesh->m_IndexBuffer.data(), indices, sizeof(indices));
    SubMesh subMesh;
    subMesh.indexCount = 6;
    subMesh.vertexCount = 4;
    mesh->m_SubMeshes.push_back(subMesh);
    return mesh;
}

struct CanvasBenchmarkScene
{
    // The textures argument sets how many texture IDs the records cycle through, and with it how
    // many batches come out. It must be at least 1, since it is used as a divisor.
    CanvasBenchmarkScene(int textures)
    {
        EnsureObjectModelForBenchmarks();
        if (!AreShaderPropertyNamesInitialized())
            InitializeShaderPropertyNames();
        // The workers the engine starts for the processors this process may
        // use: a pinned run has no more workers than processors, as the
        // player has.
        CreateJobQueues();
        // The device has to be in place before the first build, whose buffers the benchmarks later
        // cast back to plain memory.
        SetGfxDevice(&device);
        GetGeometryJobTable().TakeJobCount();
        material = CreateObjectFromCode<Material>();
        records.resize(kCanvasQuads);
        for (int i = 0; i < kCanvasQuads; ++i)
        {
            CanvasInstruction& r = records[static_cast<size_t>(i)];
            // Quads are 10 wide but placed 12 apart, so no two overlap. Record 205 lands in column
            // 5, row 2, at x = 60, y = 24, and covers 60 to 70 by 24 to 34.
            const float x = static_cast<float>(i % kCanvasColumns) * 12;
            const float y = static_cast<float>(i / kCanvasColumns) * 12;
            r.meshData = MakeBenchmarkQuad();
            r.materials[0] = material->GetInstanceID();
            r.subMeshes[0] = r.meshData->m_SubMeshes[0];
            r.subMeshCount = 1;
            // With four textures the IDs run 1, 2, 3, 4, 1 and so on, so neighbouring records
            // never share a texture and the sort has real work to do. With one texture every
            // record gets ID 1.
            r.textureID = 1 + i % textures;
            r.index = i;
            r.matrix = Matrix4x4f::identity;
            r.matrix.Get(0, 3) = x;
            r.matrix.Get(1, 3) = y;
            r.color = ColorRGBAf(1, 1, 1, 0.5f);
            r.canvasBounds = MinMaxAABB(Vector3f(x, y, 0), Vector3f(x + 10, y + 10, 0));
            // The maxima are negated here, and the minima in upperRect, so that overlap becomes
            // four less-than tests of one record's lowerRect against another's upperRect. For x
            // ranges 0 to 10 and 12 to 22, the z test asks whether -10 < -12, which fails, so they
            // do not overlap. Edges that merely touch do not count either.
            r.lowerRect = Vector4f(x, y, -(x + 10), -(y + 10));
            r.upperRect = Vector4f(x + 10, y + 10, -x, -y);
        }
        settings.screenSpace = true;
        // The grid is 1198 units across, and a tenth of that truncates to 119, so the minimum of
        // 120 decides the cell size. Ten quad steps of 12 fit one cell exactly, so each quad lies
        // in a single cell and each cell holds 100 quads.
        settings.bucketSize = 0.1f;
        settings.minimumCellSize = 120;
    }
    ~CanvasBenchmarkScene()
    {
        // The batches go first, while the device is still set and the job queues still exist. The
        // records' meshes are released only after that, since the batches were built from them.
        ReleaseCanvasBatches(data);
        for (CanvasInstruction& r : records)
            r.meshData->Release();
        SetGfxDevice(nullptr);
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    // Returns only once the build has been waited for, so the caller may read the buffers straight
    // away. The totals passed are the exact vertex and index counts of the records: 40,000 and
    // 60,000.
    void Build()
    {
        BuildCanvasBatches(data, records.data(), kCanvasQuads, 4 * kCanvasQuads, 6 * kCanvasQuads, settings);
        WaitCanvasBatches(data);
    }

    CanvasBenchmarkDevice device;
    Material* material = nullptr;
    std::vector<CanvasInstruction> records;
    CanvasBatchSettings settings;
    CanvasBatchData data;
};

// One vertex of the plain loops: its position moved by the matrix, its
// colour tinted by the record's colour and alpha, its UV; the next vertex's
// place back.
inline uint8_t* WritePlainVertex(uint8_t* vertices, const uint8_t* vertex, uint32_t positions, uint32_t colors, uint32_t uvs,
                                 const Matrix4x4f& m, const ColorRGBAf& tint, float alpha)
{
    // The source is a raw byte pointer, so floats are copied out with memcpy rather than read
    // through a cast pointer.
    float p[3];
    std::memcpy(p, vertex + positions, sizeof(p));
    float out[3];
    // Column 3 holds the translation. The bottom row is not used, so the matrix must be affine, as
    // the scene's are.
    for (int row = 0; row < 3; ++row)
        out[row] = m.Get(row, 0) * p[0] + m.Get(row, 1) * p[1] + m.Get(row, 2) * p[2] + m.Get(row, 3);
    std::memcpy(vertices, out, 12);
    const uint8_t* c = vertex + colors;
    // The bytes are scaled to 0..1, tinted and converted back. The alpha comes from the separate
    // parameter, which the callers have already multiplied by the inherited alpha; tint.a is not
    // read.
    const ColorRGBA32 color =
        ColorRGBA32::FromColorRGBAf(ColorRGBAf(c[0] / 255.0f * tint.r, c[1] / 255.0f * tint.g, c[2] / 255.0f * tint.b, c[3] / 255.0f * alpha));
    std::memcpy(vertices + 12, &color, 4);
    std::memcpy(vertices + 16, vertex + uvs, 8);
    return vertices + kCanvasStride;
}

// The plain loop: every quad's vertices moved by its matrix and written with
// the colour and UV, and its indices after the vertices before it.
void PlainQuadLoop(const std::vector<CanvasInstruction>& records, uint8_t* vertices, uint16_t* indices)
{
    // Every quad mesh has the same layout.
    const VertexData& layout = records[0].meshData->m_VertexData;
    const uint32_t stride = layout.GetStream(0).stride;
    const uint32_t positions = layout.GetChannel(kVertexChannelPosition).offset;
    const uint32_t colors = layout.GetChannel(kVertexChannelColor).offset;
    const uint32_t uvs = layout.GetChannel(kVertexChannelTexCoord0).offset;
    uint32_t base = 0;
    for (const CanvasInstruction& r : records)
    {
        const uint8_t* data = r.meshData->m_VertexData.GetData();
        const uint16_t* source = reinterpret_cast<const uint16_t*>(r.meshData->m_IndexBuffer.data());
        const Matrix4x4f& m = r.matrix;
        const float alpha = r.color.a * r.inheritedAlpha;
        for (uint32_t v = 0; v < 4; ++v)
            vertices = WritePlainVertex(vertices, data + v * stride, positions, colors, uvs, m, r.color, alpha);
        // Indices count from the first vertex of the whole output, which is right only while
        // everything fits one batch. The last quad starts at vertex 39,996, so its highest index
        // is 39,999 and the cast to 16 bits loses nothing.
        for (int j = 0; j < 6; ++j)
            *indices++ = static_cast<uint16_t>(source[j] + base);
        base += 4;
    }
}

void BM_CanvasPlainQuadLoop(benchmark::State& state)
{
    // One texture is required here: the build then makes a single batch in record order, which is
    // the only layout PlainQuadLoop can reproduce byte for byte.
    CanvasBenchmarkScene scene(1);
    std::vector<uint8_t> vertices(kCanvasStride * 4 * kCanvasQuads);
    std::vector<uint16_t> indices(6 * kCanvasQuads);
    // Both give the same bytes before anything is timed.
    scene.Build();
    PlainQuadLoop(scene.records, vertices.data(), indices.data());
    const GfxBuffer* vertexBuffer = scene.data.geometryBuffers->vertexBuffer;
    const GfxBuffer* indexBuffer = scene.data.geometryBuffers->indexBuffer;
    if (std::memcmp(vertexBuffer->GetClientData(), vertices.data(), vertices.size()) != 0 ||
        std::memcmp(indexBuffer->GetClientData(), indices.data(), indices.size() * 2) != 0)
    {
        state.SkipWithError("the batch build and the plain loop wrote different bytes");
        return;
    }
    for (auto _ : state)
    {
        PlainQuadLoop(scene.records, vertices.data(), indices.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCanvasQuads);
}
// Measured in wall-clock time, because a build hands work to job threads whose time the main
// thread's CPU clock would miss. The loops use the same clock so that the figures compare.
BENCHMARK(BM_CanvasPlainQuadLoop)->UseRealTime();

// The plain loop above writes every record's quad in hierarchy order; the
// build also leaves out what would not show, orders the quads so that only
// overlapping ones constrain each other and cuts them into batches. This
// loop does that same work for these records on one thread in plain code:
// the checks, the depth from the earlier quads each one overlaps in a grid
// of cells, the order of depth, material, texture and position, batches cut
// where material or texture change or 65,535 vertices are reached, and each
// quad's indices relative to its batch.
struct PlainSortedQuad
{
    // An index into the records array passed to the loop, not the record's own index field. The
    // two differ for every canvas after the first when the records are split into four.
    int32_t record;
    int32_t depth;
    int32_t material;
    int32_t texture;
};

// Kept by the caller between passes, so that the quad list and the cells reuse their capacity and
// later passes do not pay for allocation again.
struct PlainSortedLoopState
{
    std::vector<PlainSortedQuad> quads;
    std::vector<std::vector<int32_t>> cells;
    int32_t batches = 0;
};

// Tells whether a record would produce visible geometry. knownMaterial carries the last accepted
// material from call to call, so a run of records with the same material costs one object lookup
// instead of one each.
bool PlainQuadIsDrawn(const CanvasInstruction& r, int32_t& knownMaterial)
{
    if (r.cull != 0 || r.meshData == nullptr || r.subMeshCount < 1)
        return false;
    const MinMaxAABB& b = r.canvasBounds;
    // A record is dropped only when its bounds are empty in both directions; a flat line with
    // length in x or y stays. Writing the tests as negated less-than also makes NaN bounds count
    // as empty, and the alpha tests below reject NaN in the same way.
    if (!(b.m_Min.x < b.m_Max.x) && !(b.m_Min.y < b.m_Max.y))
        return false;
    if (!(r.inheritedAlpha > 0) || !(r.color.a > 0))
        return false;
    const SubMesh& range = r.subMeshes[0];
    if (range.vertexCount == 0 || range.indexCount == 0 || range.vertexCount > kCanvasMaxBatchVertices ||
        range.firstVertex + range.vertexCount > r.meshData->m_VertexData.GetVertexCount() ||
        range.firstByte + 2 * range.indexCount > r.meshData->m_IndexBuffer.size())
        return false;
    if (r.materials[0] == 0 || (r.materials[0] != knownMaterial && InstanceIDToObjectIfLoaded(r.materials[0]) == nullptr))
        return false;
    knownMaterial = r.materials[0];
    return true;
}

// The output buffers must have room for all the drawn quads' vertices and indices, as nothing here
// checks their size. Skipped records leave no gap in the output.
void PlainSortedQuadLoop(const CanvasInstruction* records, size_t recordCount, const CanvasBatchSettings& settings,
                         PlainSortedLoopState& state, uint8_t* vertices, uint16_t* indices)
{
    std::vector<PlainSortedQuad>& quads = state.quads;
    quads.clear();
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    int32_t knownMaterial = 0;
    for (size_t i = 0; i < recordCount; ++i)
    {
        const CanvasInstruction& r = records[i];
        if (!PlainQuadIsDrawn(r, knownMaterial))
            continue;
        quads.push_back({static_cast<int32_t>(i), 0, r.materials[0], r.textureID});
        minX = std::min(minX, r.canvasBounds.m_Min.x);
        minY = std::min(minY, r.canvasBounds.m_Min.y);
        maxX = std::max(maxX, r.canvasBounds.m_Max.x);
        maxY = std::max(maxY, r.canvasBounds.m_Max.y);
    }
    if (quads.empty())
        return;

    // Depths: a quad comes after the deepest earlier quad it overlaps, at
    // its depth when it batches with every quad there, else one below.
    const float cell = static_cast<float>(
        std::max(static_cast<int32_t>(std::max(maxX - minX, maxY - minY) * settings.bucketSize), settings.minimumCellSize));
    // Floor rather than a plain cast, so that negative coordinates fall into the cell below: -0.5
    // gives -1, where truncation would give 0 and merge two cells.
    const int32_t firstColumn = static_cast<int32_t>(std::floor(minX / cell));
    const int32_t firstRow = static_cast<int32_t>(std::floor(minY / cell));
    // The ceiling makes an exclusive end. For the full grid 1198 / 120 rounds up to 10 columns,
    // numbered 0 to 9.
    const int32_t columns = static_cast<int32_t>(std::ceil(maxX / cell)) - firstColumn;
    const int32_t rows = static_cast<int32_t>(std::ceil(maxY / cell)) - firstRow;
    state.cells.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    // Entries left from an earlier pass would index that pass's quads. Clearing each cell keeps
    // its capacity, which clearing the outer vector would throw away.
    for (std::vector<int32_t>& c : state.cells)
        c.clear();
    for (size_t q = 0; q < quads.size(); ++q)
    {
        const CanvasInstruction& r = records[static_cast<size_t>(quads[q].record)];
        const int32_t c0 = static_cast<int32_t>(std::floor(r.canvasBounds.m_Min.x / cell)) - firstColumn;
        const int32_t c1 = static_cast<int32_t>(std::ceil(r.canvasBounds.m_Max.x / cell)) - firstColumn;
        const int32_t r0 = static_cast<int32_t>(std::floor(r.canvasBounds.m_Min.y / cell)) - firstRow;
        const int32_t r1 = static_cast<int32_t>(std::ceil(r.canvasBounds.m_Max.y / cell)) - firstRow;
        int32_t depth = 0;
        for (int32_t column = c0; column < c1; ++column)
            for (int32_t row = r0; row < r1; ++row)
            {
                // Cells are stored column by column: with 10 rows, column 3 and row 7 is cell 37.
                std::vector<int32_t>& inCell = state.cells[static_cast<size_t>(column * rows + row)];
                // Looks for the deepest earlier quad overlapped within this cell; -1 means none.
                // The batches flag starts again whenever a deeper quad is found, so it speaks only
                // for the quads at the deepest level. If two overlapped quads both lie at depth 0
                // and one has another texture, the new quad goes to depth 1.
                int32_t deepest = -1;
                bool batches = true;
                for (int32_t earlier : inCell)
                {
                    const PlainSortedQuad& e = quads[static_cast<size_t>(earlier)];
                    const Vector4f& lower = records[static_cast<size_t>(e.record)].lowerRect;
                    if (!(lower.x < r.upperRect.x && lower.y < r.upperRect.y && lower.z < r.upperRect.z && lower.w < r.upperRect.w))
                        continue;
                    const bool shares = e.material == quads[q].material && e.texture == quads[q].texture;
                    if (e.depth > deepest)
                    {
                        deepest = e.depth;
                        batches = shares;
                    }
                    else if (e.depth == deepest)
                        batches = batches && shares;
                }
                // A quad spanning several cells takes the largest answer. If one cell gives 2 and
                // another gives 3, it must be 3 to stay above what it covers in both.
                if (deepest >= 0)
                    depth = std::max(depth, batches ? deepest : deepest + 1);
                // Added after the scan, so a quad is never compared with itself. The earlier quads
                // in the cell already have their final depths, because quads are handled in order.
                inCell.push_back(static_cast<int32_t>(q));
            }
        quads[q].depth = depth;
    }
    const auto before = [](const PlainSortedQuad& a, const PlainSortedQuad& b)
    {
        // The record index breaks every tie, so no two quads compare equal and the unstable
        // std::sort still gives one definite order. Textures compare as unsigned, so a negative ID
        // sorts after all the positive ones.
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.material != b.material)
            return a.material < b.material;
        if (a.texture != b.texture)
            return static_cast<uint32_t>(a.texture) < static_cast<uint32_t>(b.texture);
        return a.record < b.record;
    };
    // With one texture and no overlaps the quads are already in order, and this single pass spares
    // the sort.
    if (!std::is_sorted(quads.begin(), quads.end(), before))
        std::sort(quads.begin(), quads.end(), before);

    // Batches and geometry.
    const VertexData& layout = records[0].meshData->m_VertexData;
    const uint32_t stride = layout.GetStream(0).stride;
    const uint32_t positions = layout.GetChannel(kVertexChannelPosition).offset;
    const uint32_t colors = layout.GetChannel(kVertexChannelColor).offset;
    const uint32_t uvs = layout.GetChannel(kVertexChannelTexCoord0).offset;
    // Counts the vertices written so far over all batches, while batchBase is the count at which
    // the current batch began. Their difference is the quad's place within its batch.
    uint32_t vertex = 0;
    uint32_t batchBase = 0;
    state.batches = 0;
    const PlainSortedQuad* batchFirst = nullptr;
    for (const PlainSortedQuad& q : quads)
    {
        const CanvasInstruction& r = records[static_cast<size_t>(q.record)];
        const uint32_t count = r.subMeshes[0].vertexCount;
        // Since count is added before the comparison, a quad is never split between batches. At
        // four vertices each, 16,383 quads fill 65,532 vertices, and the next would reach 65,536,
        // so it opens a new batch.
        if (batchFirst == nullptr || q.material != batchFirst->material || q.texture != batchFirst->texture ||
            vertex - batchBase + count > kCanvasMaxBatchVertices)
        {
            batchFirst = &q;
            batchBase = vertex;
            ++state.batches;
        }
        const uint8_t* data = r.meshData->m_VertexData.GetData();
        const uint16_t* source = reinterpret_cast<const uint16_t*>(r.meshData->m_IndexBuffer.data() + r.subMeshes[0].firstByte);
        const Matrix4x4f& m = r.matrix;
        const float alpha = r.color.a * r.inheritedAlpha;
        for (uint32_t v = 0; v < count; ++v)
            vertices = WritePlainVertex(vertices, data + v * stride, positions, colors, uvs, m, r.color, alpha);
        // With four textures the second batch begins at vertex 10,000, yet its first quad is
        // written as 0, 1, 2, 0, 2, 3 and its next as 4, 5, 6, 4, 6, 7.
        for (uint32_t j = 0; j < r.subMeshes[0].indexCount; ++j)
            *indices++ = static_cast<uint16_t>(source[j] + vertex - batchBase);
        vertex += count;
    }
}

void BM_CanvasPlainSortedQuadLoop(benchmark::State& state)
{
    CanvasBenchmarkScene scene(static_cast<int>(state.range(0)));
    std::vector<uint8_t> vertices(kCanvasStride * 4 * kCanvasQuads);
    std::vector<uint16_t> indices(6 * kCanvasQuads);
    PlainSortedLoopState loop;
    // The same bytes and batches as the build before anything is timed.
    scene.Build();
    PlainSortedQuadLoop(scene.records.data(), scene.records.size(), scene.settings, loop, vertices.data(), indices.data());
    const GfxBuffer* vertexBuffer = scene.data.geometryBuffers->vertexBuffer;
    const GfxBuffer* indexBuffer = scene.data.geometryBuffers->indexBuffer;
    // The batch counts are compared too, and the indices' element count is doubled because memcmp
    // takes bytes.
    if (std::memcmp(vertexBuffer->GetClientData(), vertices.data(), vertices.size()) != 0 ||
        std::memcmp(indexBuffer->GetClientData(), indices.data(), indices.size() * 2) != 0 || loop.batches != scene.data.usedBatches)
    {
        state.SkipWithError("the batch build and the plain sorted loop wrote different bytes or batches");
        return;
    }
    for (auto _ : state)
    {
        PlainSortedQuadLoop(scene.records.data(), scene.records.size(), scene.settings, loop, vertices.data(), indices.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["batches"] = loop.batches;
    state.SetItemsProcessed(state.iterations() * kCanvasQuads);
}
// One texture gives one batch of 40,000 vertices; four textures give four batches of 10,000 each.
BENCHMARK(BM_CanvasPlainSortedQuadLoop)->Arg(1)->Arg(4)->UseRealTime();

void BM_CanvasBuildBatches(benchmark::State& state)
{
    CanvasBenchmarkScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        scene.Build();
    state.counters["batches"] = scene.data.usedBatches;
    state.SetItemsProcessed(state.iterations() * kCanvasQuads);
}
BENCHMARK(BM_CanvasBuildBatches)->Arg(1)->Arg(4)->UseRealTime();

// The same quads as four canvases of a quarter each: all four builds are
// started before the first is waited for, as the canvas update starts them.
void BM_CanvasBuildFourCanvases(benchmark::State& state)
{
    constexpr int kCanvases = 4;
    constexpr int kQuads = kCanvasQuads / kCanvases;
    CanvasBenchmarkScene scene(static_cast<int>(state.range(0)));
    // Each canvas needs batch data of its own, because all four builds are in flight at the same
    // time.
    CanvasBatchData data[kCanvases];
    for (auto _ : state)
    {
        for (int c = 0; c < kCanvases; ++c)
            BuildCanvasBatches(data[c], scene.records.data() + c * kQuads, kQuads, 4 * kQuads, 6 * kQuads, scene.settings);
        for (CanvasBatchData& canvas : data)
            WaitCanvasBatches(canvas);
    }
    int batches = 0;
    for (CanvasBatchData& canvas : data)
    {
        // The counter adds up what the last iteration left behind: 4 batches with one texture, 16
        // with four. The release is explicit so that it happens before the scene's destructor
        // unsets the device.
        batches += canvas.usedBatches;
        ReleaseCanvasBatches(canvas);
    }
    state.counters["batches"] = batches;
    state.SetItemsProcessed(state.iterations() * kCanvasQuads);
}
BENCHMARK(BM_CanvasBuildFourCanvases)->Arg(1)->Arg(4)->UseRealTime();

// The like-for-like loop over the same four canvases, one after another.
void BM_CanvasPlainSortedFourCanvases(benchmark::State& state)
{
    constexpr int kCanvases = 4;
    constexpr int kQuads = kCanvasQuads / kCanvases;
    CanvasBenchmarkScene scene(static_cast<int>(state.range(0)));
    // Each canvas writes buffers of its own, as each canvas has.
    std::vector<uint8_t> vertices[kCanvases];
    std::vector<uint16_t> indices[kCanvases];
    for (int c = 0; c < kCanvases; ++c)
    {
        vertices[c].resize(kCanvasStride * 4 * kQuads);
        indices[c].resize(6 * kQuads);
    }
    PlainSortedLoopState loop;
    // One batch data serves all four checks in turn, which works because each build is waited for
    // and compared before the next one starts.
    CanvasBatchData data;
    for (int c = 0; c < kCanvases; ++c)
    {
        BuildCanvasBatches(data, scene.records.data() + c * kQuads, kQuads, 4 * kQuads, 6 * kQuads, scene.settings);
        WaitCanvasBatches(data);
        PlainSortedQuadLoop(scene.records.data() + c * kQuads, kQuads, scene.settings, loop, vertices[c].data(), indices[c].data());
        if (std::memcmp(data.geometryBuffers->vertexBuffer->GetClientData(), vertices[c].data(), vertices[c].size()) != 0 ||
            std::memcmp(data.geometryBuffers->indexBuffer->GetClientData(), indices[c].data(), indices[c].size() * 2) != 0 ||
            loop.batches != data.usedBatches)
        {
            ReleaseCanvasBatches(data);
            state.SkipWithError("the batch build and the plain sorted loop wrote different bytes or batches");
            return;
        }
    }
    ReleaseCanvasBatches(data);
    int batches = 0;
    for (auto _ : state)
    {
        // Reset in each iteration, so the counter reports the batches of one pass over the four
        // canvases rather than a running total.
        batches = 0;
        for (int c = 0; c < kCanvases; ++c)
        {
            PlainSortedQuadLoop(scene.records.data() + c * kQuads, kQuads, scene.settings, loop, vertices[c].data(), indices[c].data());
            benchmark::DoNotOptimize(vertices[c].data());
            benchmark::ClobberMemory();
            batches += loop.batches;
        }
    }
    state.counters["batches"] = batches;
    state.SetItemsProcessed(state.iterations() * kCanvasQuads);
}
BENCHMARK(BM_CanvasPlainSortedFourCanvases)->Arg(1)->Arg(4)->UseRealTime();

// The stages one after another on this thread, each timed on its own:
// which one the build spends its time in. The sort is also given in its
// parts (plan, bands, finish, the sorted copy): the plan, the finish and the
// draw list are the steps of the build that one job does alone. The entries
// take no mesh references (the records keep them), so nothing is released.
void BM_CanvasBatchStages(benchmark::State& state)
{
    CanvasBenchmarkScene scene(static_cast<int>(state.range(0)));
    std::vector<CanvasSortEntry> entries(8 * kCanvasQuads);
    std::vector<CanvasSortEntry> sorted(kCanvasQuads);
    std::vector<CanvasSortKey> keys(kCanvasQuads);
    std::vector<CanvasDrawItem> items(kCanvasQuads);
    std::vector<uint8_t> vertices(kCanvasStride * 4 * kCanvasQuads);
    std::vector<uint16_t> indices(6 * kCanvasQuads);
    CanvasBatchData data;
    enum Stage
    {
        kExtract,
        kPlan,
        kBands,
        kFinish,
        kCopy,
        kDrawList,
        kGeometry,
        kStageCount
    };
    double seconds[kStageCount] = {};
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        // Neighbouring stages share a time point, so stage k lasts from t[k] to t[k + 1] and
        // nothing between them goes uncounted. The calls must therefore stay in the order of the
        // Stage enum.
        Clock::time_point t[kStageCount + 1];
        t[0] = Clock::now();
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        MinMaxAABB bounds;
        const int32_t count =
            ExtractCanvasSortEntries(scene.records.data(), 0, kCanvasQuads, true, entries.data(), vertexCount, indexCount, bounds);
        t[1] = Clock::now();
        // 0.1 and 120 repeat the scene's bucketSize and minimumCellSize; if those change, these
        // must follow, or the stages will no longer match the timed build.
        CanvasSortBands* plan = PlanCanvasSortBands(entries.data(), count, GetCanvasSortCellSize(bounds, count, 0.1f, 120), 1, keys.data());
        t[2] = Clock::now();
        SortCanvasSortBand(*plan, 0);
        t[3] = Clock::now();
        FinishCanvasSortBands(plan);
        t[4] = Clock::now();
        // The keys hold the sorted order as positions in entries, so this loop can run only after
        // the finish step. It moves whole entries into draw order for the draw list, and sort_us
        // includes its cost.
        for (int32_t i = 0; i < count; ++i)
            sorted[static_cast<size_t>(i)] = entries[static_cast<size_t>(keys[static_cast<size_t>(i)].index)];
        t[5] = Clock::now();
        // The same batch data is used in every iteration, so the groups and the batch count are
        // emptied to let each draw list start from nothing.
        data.groups.clear();
        data.usedBatches = 0;
        BuildCanvasDrawList(data, sorted.data(), count, items.data());
        t[6] = Clock::now();
        WriteCanvasGeometry(items.data(), count, 0, false, vertices.data(), indices.data());
        t[7] = Clock::now();
        for (int k = 0; k < kStageCount; ++k)
            seconds[k] += std::chrono::duration<double>(t[k + 1] - t[k]).count();
    }
    // Turns summed seconds into microseconds per iteration: 0.5 seconds over 1,000 iterations is
    // reported as 500.
    const double perIteration = 1e6 / static_cast<double>(state.iterations());
    state.counters["extract_us"] = seconds[kExtract] * perIteration;
    state.counters["sort_us"] = (seconds[kPlan] + seconds[kBands] + seconds[kFinish] + seconds[kCopy]) * perIteration;
    state.counters["plan_us"] = seconds[kPlan] * perIteration;
    state.counters["bands_us"] = seconds[kBands] * perIteration;
    state.counters["finish_us"] = seconds[kFinish] * perIteration;
    state.counters["copy_us"] = seconds[kCopy] * perIteration;
    state.counters["drawlist_us"] = seconds[kDrawList] * perIteration;
    state.counters["geometry_us"] = seconds[kGeometry] * perIteration;
    ReleaseCanvasBatches(data);
}
BENCHMARK(BM_CanvasBatchStages)->Arg(1)->Arg(4)->UseRealTime();
} // namespace
