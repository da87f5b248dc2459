/*
 * Measures a mesh particle vertex writer against a scalar loop that does the same work and checks
 * that their results agree. MeshBench prepares the mesh, the particle transforms, colours and
 * sheet positions once; RunKernel and RunScalar then read the same inputs and overwrite the same
 * output buffer. The first benchmark also times both loops side by side and reports their time
 * ratio and largest vertex difference as counters.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Benchmarks/BenchmarkParticleRuns.h"
#include "Benchmarks/BenchmarkVertexDifference.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleGeometry.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleTransform.h"

// The animated mesh particle kernel over 2,000 particles of a 24-vertex mesh
// (position, normal, colour, one UV set on a 4 x 4 grid sheet), beside a
// plain loop that transforms each vertex by the particle's 3 x 4 matrix and
// writes the same layout. Goal: the kernel at most 0.5 of the plain loop's
// time; the "ratio" counter of the first benchmark gives it.

namespace mesh_particle_bench
{
namespace
{
constexpr size_t kParticles = 2000;
constexpr uint32_t kVertices = 24;

// The channels of mesh point into the vectors of this object, so those must be full before the
// pointers are taken and must not be resized later. A copy would still point into the object it
// came from, hence the passing by reference.
struct MeshBench
{
    std::vector<float> positions, normals, uvs;
    std::vector<uint32_t> colors;
    MeshParticleSource mesh;
    MeshParticleVertexLayout layout;
    MeshParticleSheet sheet;
    std::vector<MeshParticleTransform> transforms;
    std::vector<uint32_t> particleColors;
    std::vector<float> sheetPositions;
    std::vector<uint8_t> out;

    MeshBench()
    {
        for (uint32_t j = 0; j < kVertices; ++j)
        {
            // The step is a 24th of a full turn, so the vertices form a ring: j = 6 gives about
            // (0, 1, 0) and the UV (0.5, 1).
            const float a = 0.2617994f * static_cast<float>(j);
            positions.insert(positions.end(), {std::cos(a), std::sin(a), 0.1f * static_cast<float>(j % 3)});
            normals.insert(normals.end(), {std::cos(a), std::sin(a), 0.0f});
            uvs.insert(uvs.end(), {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
            colors.push_back(0xFFFFFFFFu - j);
        }
        mesh.vertexCount = kVertices;
        mesh.channels[0] = {reinterpret_cast<const uint8_t*>(positions.data()), 12};
        mesh.channels[1] = {reinterpret_cast<const uint8_t*>(normals.data()), 12};
        mesh.channels[3] = {reinterpret_cast<const uint8_t*>(colors.data()), 4};
        mesh.channels[4] = {reinterpret_cast<const uint8_t*>(uvs.data()), 8};
        layout.normal = true;
        layout.color = true;
        layout.uvSets = 1;
        sheet.uvMask = 1;
        sheet.frameCount = 16.0f;
        sheet.tilesX = 4;
        sheet.tilesY = 4;

        ParticleSystemParticles particles(kMemDefault);
        particles.Reserve(kParticles + 4);
        particles.Resize(kParticles);
        MeshParticleJobValues values{};
        values.system = Matrix4x4f::identity;
        values.scale = Vector3f(1, 1, 1);
        const Vector3f basis[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        transforms.resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            // Runs from 0 to 0.99 and repeats every 100 particles. As a sheet position it stays
            // below 1, so 0.99 * 16 = 15.84 still selects frame 15, the last of the sheet.
            const float f = static_cast<float>(i % 100) * 0.01f;
            particles.position.x[i] = f;
            particles.position.y[i] = 2.0f * f;
            particles.position.z[i] = static_cast<float>(i % 7);
            particles.rotation.z[i] = 3.0f * f;
            particles.size.x[i] = 0.5f + f;
            particles.agePercent[i] = 100.0f * f;
            particles.randomSeed[i] = static_cast<uint32_t>(i * 2654435761u);
            CalculateMeshParticleTransform(transforms[i], values, i, particles, particles.size, basis);
            particleColors.push_back(0xFF804020u + static_cast<uint32_t>(i & 15));
            sheetPositions.push_back(f);
        }
        out.resize(kParticles * kVertices * layout.VertexSize());
    }
};

// The writer moves the cursor on itself, so particles are packed one after another. The returned
// byte, from vertex 7, gives the caller a value that depends on the output.
double RunKernel(MeshBench& bench)
{
    uint8_t* cursor = bench.out.data();
    for (size_t i = 0; i < kParticles; ++i)
        WriteMeshParticleVerticesAnimatedUV(bench.mesh, bench.layout, bench.particleColors[i], bench.transforms[i], bench.sheetPositions[i],
                                            bench.sheet, cursor);
    return bench.out[bench.layout.VertexSize() * 7];
}

double RunScalar(MeshBench& bench)
{
    uint8_t* out = bench.out.data();
    for (size_t i = 0; i < kParticles; ++i)
    {
        const MeshParticleTransform& m = bench.transforms[i];
        // Truncation picks the frame: position 0.4 gives 6.4, so frame 6, which is column 2 of row
        // 1. The 4 here and the 0.25 below must match the tile counts set in MeshBench.
        const float f = bench.sheetPositions[i] * bench.sheet.frameCount;
        const uint32_t frame = static_cast<uint32_t>(f);
        const float col = static_cast<float>(frame % 4), row = static_cast<float>(frame / 4);
        const uint32_t pc = bench.particleColors[i];
        for (uint32_t j = 0; j < kVertices; ++j)
        {
            const float* p = &bench.positions[j * 3];
            const float* n = &bench.normals[j * 3];
            float vertex[6];
            for (int a = 0; a < 3; ++a)
            {
                // full[3] is the translation, which is added to positions but left out for
                // normals.
                vertex[a] = m.full[3][a] + m.full[0][a] * p[0] + m.full[1][a] * p[1] + m.full[2][a] * p[2];
                vertex[3 + a] = m.full[0][a] * n[0] + m.full[1][a] * n[1] + m.full[2][a] * n[2];
            }
            const float length = std::sqrt(vertex[3] * vertex[3] + vertex[4] * vertex[4] + vertex[5] * vertex[5]);
            // A normal of zero length stays zero instead of becoming NaN.
            const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
            for (int a = 3; a < 6; ++a)
                vertex[a] *= inverse;
            std::memcpy(out, vertex, 24);
            uint32_t color = 0;
            const uint32_t mc = bench.colors[j];
            // Adding 1 to the mesh byte makes 255 neutral: 256 * 32 >> 8 = 32, while 254 gives 255
            // * 32 >> 8 = 31.
            for (int b = 0; b < 32; b += 8)
                color |= ((((mc >> b) & 0xFFu) + 1u) * ((pc >> b) & 0xFFu) >> 8) << b;
            std::memcpy(out + 24, &color, 4);
            // Rows count down from the top of the sheet. In column 2 of row 1, the UV (0.5, 1)
            // becomes (0.625, 0.75).
            const float uv[2] = {bench.uvs[j * 2] * 0.25f + col * 0.25f, bench.uvs[j * 2 + 1] * 0.25f + 0.75f - row * 0.25f};
            std::memcpy(out + 28, uv, 8);
            out += 36;
        }
    }
    return bench.out[36 * 7];
}

// The largest difference between the two loops' vertices.
double LargestDifference(MeshBench& bench)
{
    RunKernel(bench);
    // Both loops write to bench.out, so the kernel's result must be copied before the scalar loop
    // replaces it.
    const std::vector<uint8_t> written = bench.out;
    RunScalar(bench);
    return LargestVertexDifference(written, bench.out);
}

void BM_MeshParticleVerticesAnimatedUV(benchmark::State& state)
{
    MeshBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunKernel(bench));
    // The plain loop measured in the same run, for the ratio.
    const double kernel = SecondsPerRun(bench, RunKernel, 20);
    const double scalar = SecondsPerRun(bench, RunScalar, 20);
    state.counters["ratio"] = scalar > 0.0 ? kernel / scalar : 0.0;
    state.counters["difference"] = LargestDifference(bench);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}
BENCHMARK(BM_MeshParticleVerticesAnimatedUV);

void BM_MeshParticleScalarLoop(benchmark::State& state)
{
    MeshBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScalar(bench));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}
BENCHMARK(BM_MeshParticleScalarLoop);
} // namespace
} // namespace mesh_particle_bench
