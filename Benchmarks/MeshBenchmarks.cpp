/*
 * Measures vertex format conversion and mesh bounds calculation against simple loops that serve as
 * baselines. One table of random floats feeds them all, read as tightly packed groups of three or
 * four per vertex. The conversion benchmarks go through a shared runner that describes source and
 * target as single-channel layouts, while the baselines index the floats directly. Rates are
 * counted in vertices throughout, so they can be compared even where the bytes per vertex differ.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Math/Half.h"

// ConvertVertexData over 100,000 vertices of one channel, against a plain
// per-component loop doing the same conversion and a memcpy of the source
// bytes; Mesh::RecalculateBounds over 100,000 positions against a plain
// min/max loop; all in the same run.

namespace
{
constexpr uint32_t kMeshBenchmarkVertices = 100000;

// Holds four floats per vertex, the widest source used here; readers of three components use only
// the first 300,000 of the 400,000 values. The range reaches beyond 0 to 1 on both sides, so the
// clamp to a normalized byte has work to do at either end.
const std::vector<float>& MeshBenchmarkFloats()
{
    static const std::vector<float> values = []
    {
        std::vector<float> out(size_t{kMeshBenchmarkVertices} * 4);
        std::mt19937 random(12);
        std::uniform_real_distribution<float> range(-1.5f, 1.5f);
        for (float& v : out)
            v = range(random);
        return out;
    }();
    return values;
}

// Describes vertex data made of one channel in stream 0, with every other stream and channel left
// zeroed.
struct SingleChannelLayout
{
    StreamInfo streams[kMaxVertexStreams]{};
    ChannelInfo channels[kVertexChannelCount]{};

    SingleChannelLayout(int channel, int format, int dimension)
    {
        channels[channel] = {0, 0, static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
        // The channel entry has to be filled in first, because the stride is computed from it.
        // Three floats give 12 bytes, four half floats 8.
        streams[0] = {1u << channel, 0, static_cast<uint32_t>(GetChannelSize(channels[channel]))};
    }
};

// The source is passed as a bare pointer into the shared table, so sourceDimension must not exceed
// 4 or the conversion would read past its end. The output is sized from the target stride: four
// half floats for 100,000 vertices take 800,000 bytes.
void RunConvert(benchmark::State& state, int channel, int sourceDimension, int targetFormat, int targetDimension)
{
    const SingleChannelLayout source(channel, kVertexFormatFloat, sourceDimension);
    const SingleChannelLayout target(channel, targetFormat, targetDimension);
    std::vector<uint8_t> out(size_t{kMeshBenchmarkVertices} * target.streams[0].stride);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(MeshBenchmarkFloats().data());
    for (auto _ : state)
    {
        ConvertVertexData(kMeshBenchmarkVertices, 1u << channel, source.streams, source.channels, in, target.streams, target.channels,
                          out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshBenchmarkVertices);
}

void BM_ConvertVertexData_Float3ToHalf4(benchmark::State& state)
{
    RunConvert(state, kVertexChannelPosition, 3, kVertexFormatFloat16, 4);
}

void BM_Baseline_LoopFloat3ToHalf4(benchmark::State& state)
{
    const float* in = MeshBenchmarkFloats().data();
    std::vector<uint16_t> out(size_t{kMeshBenchmarkVertices} * 4);
    for (auto _ : state)
    {
        for (uint32_t v = 0; v < kMeshBenchmarkVertices; ++v)
        {
            for (int c = 0; c < 3; ++c)
                out[v * 4 + c] = FloatToHalf(in[v * 3 + c]);
            // This is 1.0 as a half float, written to the fourth component, for which the
            // three-component source has no value.
            out[v * 4 + 3] = 0x3C00;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshBenchmarkVertices);
}

void BM_ConvertVertexData_Float4ToUNorm8x4(benchmark::State& state)
{
    RunConvert(state, kVertexChannelColor, 4, kVertexFormatUNorm8, 4);
}

void BM_Baseline_LoopFloat4ToUNorm8x4(benchmark::State& state)
{
    const float* in = MeshBenchmarkFloats().data();
    std::vector<uint8_t> out(size_t{kMeshBenchmarkVertices} * 4);
    for (auto _ : state)
    {
        // Clamping comes before scaling so that the result fits a byte, and adding 0.5 turns the
        // truncating cast into rounding. An input of 0.5 becomes 127.5, then 128; 1.5 is clamped
        // to 1 and gives 255; negative inputs give 0.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint8_t>(std::clamp(in[i], 0.0f, 1.0f) * 255.0f + 0.5f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshBenchmarkVertices);
}

// Copies all 400,000 floats, the same source bytes the four-component conversion reads, as a
// measure of plain memory throughput.
void BM_Baseline_MemcpyFloat4(benchmark::State& state)
{
    const std::vector<float>& in = MeshBenchmarkFloats();
    std::vector<float> out(in.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), in.data(), in.size() * sizeof(float));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshBenchmarkVertices);
}

void BM_Mesh_RecalculateBounds(benchmark::State& state)
{
    const float* in = MeshBenchmarkFloats().data();
    std::vector<Vector3f> positions(kMeshBenchmarkVertices);
    // Reinterprets the packed floats as positions, so vertex v gets floats 3v to 3v + 2, the same
    // values the min/max baseline reads.
    std::memcpy(static_cast<void*>(positions.data()), in, positions.size() * sizeof(Vector3f));
    // The mesh is created, filled and deleted outside the timed loop, leaving only the bounds
    // calculation and the read of its result inside.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->SetVertices(positions.data(), kMeshBenchmarkVertices);
    for (auto _ : state)
    {
        mesh->RecalculateBounds();
        benchmark::DoNotOptimize(mesh->GetLocalAABB());
    }
    Object::DeleteInstance(mesh);
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshBenchmarkVertices);
}

// Both corners start from vertex 0, which is why the loop begins at 1. Starting from zero instead
// would wrongly include the origin for data lying entirely on one side of it.
void BM_Baseline_LoopMinMax3(benchmark::State& state)
{
    const float* in = MeshBenchmarkFloats().data();
    for (auto _ : state)
    {
        float lo[3] = {in[0], in[1], in[2]};
        float hi[3] = {in[0], in[1], in[2]};
        for (uint32_t v = 1; v < kMeshBenchmarkVertices; ++v)
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], in[v * 3 + k]);
                hi[k] = std::max(hi[k], in[v * 3 + k]);
            }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshBenchmarkVertices);
}
} // namespace

BENCHMARK(BM_ConvertVertexData_Float3ToHalf4);
BENCHMARK(BM_Baseline_LoopFloat3ToHalf4);
BENCHMARK(BM_ConvertVertexData_Float4ToUNorm8x4);
BENCHMARK(BM_Baseline_LoopFloat4ToUNorm8x4);
BENCHMARK(BM_Baseline_MemcpyFloat4);
BENCHMARK(BM_Mesh_RecalculateBounds);
BENCHMARK(BM_Baseline_LoopMinMax3);
