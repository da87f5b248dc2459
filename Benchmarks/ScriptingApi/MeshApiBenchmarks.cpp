#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Benchmarks/ScriptingApi/ApiBenchmarkEnvironment.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "ScriptingApi/Core/Mesh.h"

// Reading a mesh's 10,000 positions from managed code (Mesh.vertices: the
// readable and channel checks, a new Vector3 array and the channel converted
// into it) beside copying the native channel into a buffer made once, in one
// run.

namespace
{
constexpr int32_t kBenchMeshVertices = 10000;

managed::Ref<VeltoEngine::Mesh>& BenchMesh()
{
    static managed::Ref<VeltoEngine::Mesh> s_Mesh = []
    {
        apibench::EnsureApiBenchmarkEnvironment();
        managed::Ref<VeltoEngine::Mesh> mesh = VeltoEngine::Mesh::Create();
        managed::Ref<managed::Array<VeltoEngine::Vector3>> positions = managed::NewArray<VeltoEngine::Vector3>(kBenchMeshVertices);
        for (int32_t i = 0; i < kBenchMeshVertices; ++i)
            (*positions)[i] = VeltoEngine::Vector3(static_cast<float>(i), static_cast<float>(i % 100), 1.0f);
        mesh->set_vertices(positions.Get());
        return mesh;
    }();
    return s_Mesh;
}

void BM_MeshVerticesThroughTheManagedApi(benchmark::State& state)
{
    VeltoEngine::Mesh& mesh = *BenchMesh();
    for (auto _ : state)
    {
        managed::Ref<managed::Array<VeltoEngine::Vector3>> vertices = mesh.get_vertices();
        benchmark::DoNotOptimize(vertices->Data());
    }
    state.SetItemsProcessed(state.iterations() * kBenchMeshVertices);
}
BENCHMARK(BM_MeshVerticesThroughTheManagedApi);

// Baseline: the native channel copied into a buffer made once.
void BM_MeshVerticesNativeChannelCopy(benchmark::State& state)
{
    const ::Mesh& mesh = *static_cast<const ::Mesh*>(BenchMesh()->GetCachedPtr());
    std::vector<Vector3f> positions(static_cast<size_t>(kBenchMeshVertices));
    for (auto _ : state)
    {
        mesh.ExtractVertexArray(positions.data());
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBenchMeshVertices);
}
BENCHMARK(BM_MeshVerticesNativeChannelCopy);
} // namespace
