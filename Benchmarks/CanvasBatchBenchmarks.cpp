#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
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
constexpr int kCanvasQuads = 10000;
constexpr int kCanvasColumns = 100;
constexpr uint32_t kCanvasStride = 24;

// Buffers are plain memory; only the main thread calls the device.
class CanvasBenchmarkDevice : public NullGfxDevice
{
public:
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        GfxBuffer* buffer = new GfxBuffer(desc);
        buffer->SetClientData(new uint8_t[desc.size]());
        return buffer;
    }
    void UpdateBuffer(GfxBuffer*, const void*, uint32_t) override {}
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
    SharedMeshData* mesh = SharedMeshData::Create(kMemMesh);
    VertexFormatAndDimension formats[kVertexChannelCount] = {};
    formats[kVertexChannelPosition] = {kVertexFormatFloat, 3};
    formats[kVertexChannelColor] = {kVertexFormatColor, 4};
    formats[kVertexChannelTexCoord0] = {kVertexFormatFloat, 2};
    VertexChannelsInfo channels = {};
    BuildVertexChannels(channels, formats, 1u << kVertexChannelPosition | 1u << kVertexChannelColor | 1u << kVertexChannelTexCoord0, 0);
    mesh->m_VertexData.SetChannels(channels, 4);
    mesh->m_VertexData.AllocateBlock();
    const uint32_t stride = mesh->m_VertexData.GetStream(0).stride;
    for (uint32_t v = 0; v < 4; ++v)
    {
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
    CanvasBenchmarkScene(int textures)
    {
        EnsureObjectModelForBenchmarks();
        if (!AreShaderPropertyNamesInitialized())
            InitializeShaderPropertyNames();
        CreateJobQueues(std::max(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1));
        SetGfxDevice(&device);
        GetGeometryJobTable().TakeJobCount();
        material = CreateObjectFromCode<Material>();
        records.resize(kCanvasQuads);
        for (int i = 0; i < kCanvasQuads; ++i)
        {
            CanvasInstruction& r = records[static_cast<size_t>(i)];
            const float x = static_cast<float>(i % kCanvasColumns) * 12;
            const float y = static_cast<float>(i / kCanvasColumns) * 12;
            r.meshData = MakeBenchmarkQuad();
            r.materials[0] = material->GetInstanceID();
            r.subMeshes[0] = r.meshData->m_SubMeshes[0];
            r.subMeshCount = 1;
            r.textureID = 1 + i % textures;
            r.index = i;
            r.matrix = Matrix4x4f::identity;
            r.matrix.Get(0, 3) = x;
            r.matrix.Get(1, 3) = y;
            r.color = ColorRGBAf(1, 1, 1, 0.5f);
            r.canvasBounds = MinMaxAABB(Vector3f(x, y, 0), Vector3f(x + 10, y + 10, 0));
            r.lowerRect = Vector4f(x, y, -(x + 10), -(y + 10));
            r.upperRect = Vector4f(x + 10, y + 10, -x, -y);
        }
        settings.screenSpace = true;
        settings.bucketSize = 0.1f;
        settings.minimumCellSize = 120;
    }
    ~CanvasBenchmarkScene()
    {
        ReleaseCanvasBatches(data);
        for (CanvasInstruction& r : records)
            r.meshData->Release();
        SetGfxDevice(nullptr);
        ShutdownJobQueues();
        DestroyJobQueues();
    }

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
        {
            float p[3];
            std::memcpy(p, data + positions + v * stride, sizeof(p));
            float out[3];
            for (int row = 0; row < 3; ++row)
                out[row] = m.Get(row, 0) * p[0] + m.Get(row, 1) * p[1] + m.Get(row, 2) * p[2] + m.Get(row, 3);
            std::memcpy(vertices, out, 12);
            const uint8_t* c = data + colors + v * stride;
            const ColorRGBA32 color = ColorRGBA32::FromColorRGBAf(
                ColorRGBAf(c[0] / 255.0f * r.color.r, c[1] / 255.0f * r.color.g, c[2] / 255.0f * r.color.b, c[3] / 255.0f * alpha));
            std::memcpy(vertices + 12, &color, 4);
            std::memcpy(vertices + 16, data + uvs + v * stride, 8);
            vertices += kCanvasStride;
        }
        for (int j = 0; j < 6; ++j)
            *indices++ = static_cast<uint16_t>(source[j] + base);
        base += 4;
    }
}

void BM_CanvasPlainQuadLoop(benchmark::State& state)
{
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
BENCHMARK(BM_CanvasPlainQuadLoop)->UseRealTime();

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
        batches += canvas.usedBatches;
        ReleaseCanvasBatches(canvas);
    }
    state.counters["batches"] = batches;
    state.SetItemsProcessed(state.iterations() * kCanvasQuads);
}
BENCHMARK(BM_CanvasBuildFourCanvases)->Arg(1)->Arg(4)->UseRealTime();

// The stages one after another on this thread, each timed on its own:
// which one the build spends its time in.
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
    double seconds[4] = {};
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        MinMaxAABB bounds;
        const int32_t count =
            ExtractCanvasSortEntries(scene.records.data(), 0, kCanvasQuads, true, entries.data(), vertexCount, indexCount, bounds);
        const Clock::time_point t1 = Clock::now();
        SortCanvasEntries(entries.data(), count, GetCanvasSortCellSize(bounds, count, 0.1f, 120), keys.data());
        for (int32_t i = 0; i < count; ++i)
            sorted[static_cast<size_t>(i)] = entries[static_cast<size_t>(keys[static_cast<size_t>(i)].index)];
        const Clock::time_point t2 = Clock::now();
        data.groups.clear();
        data.usedBatches = 0;
        BuildCanvasDrawList(data, sorted.data(), count, items.data());
        const Clock::time_point t3 = Clock::now();
        WriteCanvasGeometry(items.data(), count, 0, false, vertices.data(), indices.data());
        const Clock::time_point t4 = Clock::now();
        for (int32_t i = 0; i < count; ++i)
            sorted[static_cast<size_t>(i)].meshData->Release();
        seconds[0] += std::chrono::duration<double>(t1 - t0).count();
        seconds[1] += std::chrono::duration<double>(t2 - t1).count();
        seconds[2] += std::chrono::duration<double>(t3 - t2).count();
        seconds[3] += std::chrono::duration<double>(t4 - t3).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["extract_us"] = seconds[0] / iterations * 1e6;
    state.counters["sort_us"] = seconds[1] / iterations * 1e6;
    state.counters["drawlist_us"] = seconds[2] / iterations * 1e6;
    state.counters["geometry_us"] = seconds[3] / iterations * 1e6;
    ReleaseCanvasBatches(data);
}
BENCHMARK(BM_CanvasBatchStages)->Arg(1)->Arg(4)->UseRealTime();
} // namespace
