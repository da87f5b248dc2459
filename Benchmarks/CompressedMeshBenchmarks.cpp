/*
 * Times mesh decompression and float unpacking next to simpler ways of producing comparable data.
 * The three mesh benchmarks each build their source from the same fixed seed, convert it to their
 * own input form and delete it before timing starts. The two unpack benchmarks share one packed
 * vector, built on first use. Rates are per vertex in the mesh group and per item in the unpack
 * group, so rows compare within a group.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

// CompressedMesh::Decompress of a 100,000-vertex mesh compressed at level 2,
// against the plain stored geometry of the same mesh read back (its vertex
// data and index buffer through the binary reader) and against a memcpy of
// those plain bytes; UnpackFloats of 1,000,000 items against a plain loop of
// the same shifts and scales; all in the same run.

namespace
{
constexpr uint32_t kCompressedBenchmarkVertices = 100000;
constexpr uint32_t kUnpackBenchmarkItems = 1000000;

// Positions, normals, tangents, one UV set and a triangle grid.
Mesh* MakeCompressedBenchmarkMesh()
{
    std::mt19937 random(31);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<float> uvs;
    for (uint32_t v = 0; v < kCompressedBenchmarkVertices; ++v)
    {
        positions.emplace_back(unit(random) * 10.0f, unit(random) * 10.0f, unit(random) * 10.0f);
        // a and b are angles, which makes the normal unit length without normalising. The tangent
        // (-sin a, cos a, 0) is also unit length and perpendicular to it, as the two products in
        // their dot product cancel.
        const float a = unit(random) * 3.14159f;
        const float b = unit(random) * 1.5f;
        normals.emplace_back(std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b));
        tangents.emplace_back(-std::sin(a), std::cos(a), 0.0f, v % 2 ? 1.0f : -1.0f);
        uvs.push_back(unit(random) * 0.5f + 0.5f);
        uvs.push_back(unit(random) * 0.5f + 0.5f);
    }
    std::vector<uint32_t> indices;
    // Each step joins four vertices with two triangles: v = 0 gives 0, 1, 2 and 2, 1, 3. The last
    // step is v = 99996, so there are 49,999 steps and 299,994 indices. With an even vertex count
    // v + 3 is always in range; the fallback to v serves only an odd count.
    for (uint32_t v = 0; v + 2 < kCompressedBenchmarkVertices; v += 2)
        indices.insert(indices.end(), {v, v + 1, v + 2, v + 2, v + 1, v + 3 < kCompressedBenchmarkVertices ? v + 3 : v});
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->Unshare();
    // 100,000 vertices are more than 16-bit indices can address.
    mesh->GetSharedMeshData().m_IndexFormat = kIndexFormatUInt32;
    mesh->SetVertices(positions.data(), kCompressedBenchmarkVertices);
    mesh->SetNormals(normals.data(), kCompressedBenchmarkVertices);
    mesh->SetTangents(tangents.data(), kCompressedBenchmarkVertices);
    mesh->SetUVs(0, uvs.data(), kCompressedBenchmarkVertices, 2);
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, false, 0);
    return mesh;
}

// The plain stored geometry: the vertex data record, then the index buffer.
struct PlainStoredGeometry
{
    VertexData vertexData;
    dynamic_array<uint8_t> indexBuffer{kMemDynamicArray};

    static const char* GetTypeString() { return "PlainStoredGeometry"; }
    // One function serves both writing and reading, so the two sides go through the fields in the
    // same order, index buffer first.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Transfer(vertexData, "m_VertexData");
    }
};

void BM_CompressedMesh_DecompressLevel2(benchmark::State& state)
{
    Mesh* source = MakeCompressedBenchmarkMesh();
    CompressedMesh compressed;
    compressed.Compress(*source, GetMeshCompressionBits(2));
    Object::DeleteInstance(source);
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->Unshare();
    mesh->GetSharedMeshData().m_IndexFormat = kIndexFormatUInt32;
    for (auto _ : state)
    {
        compressed.Decompress(*mesh);
        benchmark::DoNotOptimize(mesh->GetVertexData().GetData());
        state.PauseTiming();
        // Empties the mesh with the timer paused, so that each Decompress starts from a cleared
        // mesh and the clearing is not counted.
        mesh->Clear(false);
        state.ResumeTiming();
    }
    Object::DeleteInstance(mesh);
    state.SetItemsProcessed(int64_t{state.iterations()} * kCompressedBenchmarkVertices);
}

void BM_Baseline_PlainGeometryBinaryRead(benchmark::State& state)
{
    Mesh* source = MakeCompressedBenchmarkMesh();
    PlainStoredGeometry stored;
    stored.vertexData.CopyFrom(source->GetVertexData());
    stored.indexBuffer = source->GetIndexBuffer();
    Object::DeleteInstance(source);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    BytesCache blocks(bytes);
    for (auto _ : state)
    {
        // Constructed anew in each iteration, so the time includes allocating and freeing the
        // vertex and index storage, not just reading the bytes.
        PlainStoredGeometry read;
        StreamBinaryReader reader;
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        read.Transfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(read.vertexData.GetData());
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kCompressedBenchmarkVertices);
}

void BM_Baseline_MemcpyPlainGeometry(benchmark::State& state)
{
    Mesh* source = MakeCompressedBenchmarkMesh();
    std::vector<uint8_t> plain(source->GetVertexData().GetData(), source->GetVertexData().GetData() + source->GetVertexData().GetDataSize());
    plain.insert(plain.end(), source->GetIndexBuffer().begin(), source->GetIndexBuffer().end());
    Object::DeleteInstance(source);
    // Allocated once before the loop, so this row times the copy alone, with no allocation.
    std::vector<uint8_t> out(plain.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), plain.data(), plain.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kCompressedBenchmarkVertices);
}

const PackedBitVectorFloat& UnpackBenchmarkVector()
{
    // A function-local static, packed on the first call. Both callers fetch it before their loops,
    // so the packing is not timed, and both decode identical bits.
    static const PackedBitVectorFloat vector = []
    {
        std::vector<float> values(kUnpackBenchmarkItems);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> range(-4.0f, 12.0f);
        for (float& v : values)
            v = range(random);
        PackedBitVectorFloat packed;
        PackFloats(packed, values.data(), 1, sizeof(float), kUnpackBenchmarkItems, 16, false);
        return packed;
    }();
    return vector;
}

void BM_UnpackFloats_1M16Bits(benchmark::State& state)
{
    const PackedBitVectorFloat& vector = UnpackBenchmarkVector();
    std::vector<float> out(kUnpackBenchmarkItems);
    for (auto _ : state)
    {
        UnpackFloats(vector, out.data(), 1, sizeof(float), 0, -1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kUnpackBenchmarkItems);
}

// The same decode written as one plain loop: gather the item's bytes, shift,
// mask, scale and offset in double precision.
void BM_Baseline_LoopUnpack1M16Bits(benchmark::State& state)
{
    const PackedBitVectorFloat& vector = UnpackBenchmarkVector();
    std::vector<float> out(kUnpackBenchmarkItems);
    const uint8_t* data = vector.m_Data.data();
    const uint32_t bits = vector.m_BitSize;
    // The largest code maps to start + range, and code 0 to start. With 16 bits, a start of -4 and
    // a range of 16, code 32768 gives 32768 * 16 / 65535 - 4, about 4.0001. The width must be 1 to
    // 31: 0 would make the divisor zero, and 32 would overshift the mask below.
    const double scale = static_cast<double>(vector.m_Range) / ((uint64_t{1} << bits) - 1);
    const double start = vector.m_Start;
    for (auto _ : state)
    {
        uint64_t position = 0;
        for (uint32_t i = 0; i < kUnpackBenchmarkItems; ++i, position += bits)
        {
            const uint64_t byte = position >> 3;
            const uint32_t shift = static_cast<uint32_t>(position & 7);
            uint64_t gathered = 0;
            // Reads just the bytes the item touches, lowest first, whatever the host's byte order.
            // For 10-bit items, item 1 starts at bit 10: byte 1, shift 2, and (2 + 10 + 7) / 8 = 2
            // bytes. At 16 bits the shift is always 0 and two bytes are read.
            for (uint32_t k = 0; k < (shift + bits + 7) / 8; ++k)
                gathered |= uint64_t{data[byte + k]} << (8 * k);
            const uint32_t code = static_cast<uint32_t>(gathered >> shift) & ((1u << bits) - 1);
            out[i] = static_cast<float>(scale * code + start);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kUnpackBenchmarkItems);
}
} // namespace

BENCHMARK(BM_CompressedMesh_DecompressLevel2);
BENCHMARK(BM_Baseline_PlainGeometryBinaryRead);
BENCHMARK(BM_Baseline_MemcpyPlainGeometry);
BENCHMARK(BM_UnpackFloats_1M16Bits);
BENCHMARK(BM_Baseline_LoopUnpack1M16Bits);
