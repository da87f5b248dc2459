/*
 * Builds a grid mesh in code, stores it once as binary data and measures how fast that data is
 * read back into a mesh. A plain memcpy of the same bytes gives the rate to compare with. Both
 * benchmarks share the stored bytes, and both report bytes per second based on their size.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

// The binary read of a stored 100,000-vertex plain mesh (positions, normals,
// tangents and one UV set on a 250 x 400 grid, 32-bit triangle indices)
// against a memcpy of its stored bytes, in the same run.

namespace
{
constexpr uint32_t kReadBenchmarkColumns = 250;
constexpr uint32_t kReadBenchmarkRows = 400;
constexpr uint64_t kReadBenchmarkBlockSize = uint64_t{1} << 20;

const std::vector<uint8_t>& StoredGridMeshBytes()
{
    // Built on the first call, which each benchmark makes before its timed loop; later calls
    // return the same bytes.
    static const std::vector<uint8_t> bytes = []
    {
        const uint32_t count = kReadBenchmarkColumns * kReadBenchmarkRows;
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        std::vector<float> uvs;
        for (uint32_t r = 0; r < kReadBenchmarkRows; ++r)
            for (uint32_t c = 0; c < kReadBenchmarkColumns; ++c)
            {
                const float u = static_cast<float>(c) / (kReadBenchmarkColumns - 1);
                const float v = static_cast<float>(r) / (kReadBenchmarkRows - 1);
                positions.emplace_back(u * 10.0f, 0.0f, v * 10.0f);
                normals.emplace_back(0.0f, 1.0f, 0.0f);
                tangents.emplace_back(1.0f, 0.0f, 0.0f, 1.0f);
                uvs.push_back(u);
                uvs.push_back(v);
            }
        std::vector<uint32_t> indices;
        // Stops one row and one column early, since each cell needs neighbours on both sides: 399
        // * 249 = 99,351 cells with six indices each. The first cell gives 0, 250, 1 and 1, 250,
        // 251.
        for (uint32_t r = 0; r + 1 < kReadBenchmarkRows; ++r)
            for (uint32_t c = 0; c + 1 < kReadBenchmarkColumns; ++c)
            {
                const uint32_t i = r * kReadBenchmarkColumns + c;
                for (uint32_t corner : {i, i + kReadBenchmarkColumns, i + 1, i + 1, i + kReadBenchmarkColumns, i + kReadBenchmarkColumns + 1})
                    indices.push_back(corner);
            }
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->SetName("Grid");
        mesh->SetVertices(positions.data(), count);
        mesh->SetNormals(normals.data(), count);
        mesh->SetTangents(tangents.data(), count);
        mesh->SetUVs(0, uvs.data(), count, 2);
        // The highest index is 99,999, too large for 16 bits, so the format is set before the
        // indices go in.
        mesh->GetSharedMeshData().m_IndexFormat = kIndexFormatUInt32;
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, true, 0);
        std::vector<uint8_t> out = WriteBinaryWith([mesh](StreamBinaryWriter& writer) { mesh->DispatchTransferWrite(writer); });
        Object::DeleteInstance(mesh);
        return out;
    }();
    return bytes;
}

void BM_Mesh_BinaryReadPlain100k(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = StoredGridMeshBytes();
    // The cache is prepared outside the loop, and each iteration starts a new reader at offset 0
    // of it.
    BytesCache cache(bytes, kReadBenchmarkBlockSize);
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    for (auto _ : state)
    {
        StreamBinaryReader reader;
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        mesh->DispatchTransferRead(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(mesh->GetVertexData().GetData());
    }
    // Checks the vertex count left by the last read, so a failed read does not pass as a fast one.
    if (mesh->GetVertexCount() != kReadBenchmarkColumns * kReadBenchmarkRows)
        state.SkipWithError("the stored mesh did not read back");
    Object::DeleteInstance(mesh);
    state.SetBytesProcessed(int64_t{state.iterations()} * static_cast<int64_t>(bytes.size()));
}

void BM_Baseline_MemcpyStoredMesh100k(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = StoredGridMeshBytes();
    // Allocated and zero-filled up front, so the loop times the copy alone.
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t{state.iterations()} * static_cast<int64_t>(bytes.size()));
}
} // namespace

BENCHMARK(BM_Mesh_BinaryReadPlain100k);
BENCHMARK(BM_Baseline_MemcpyStoredMesh100k);
