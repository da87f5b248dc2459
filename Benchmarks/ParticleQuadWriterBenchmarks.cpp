#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Benchmarks/BenchmarkParticleRuns.h"
#include "Benchmarks/BenchmarkVertexDifference.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// The quad writer over view-aligned, rotated billboards in the default vertex
// layout, beside a plain loop that writes the same vertices one particle at a
// time with std::sin and std::cos. Goal: the writer at most 0.35 of the plain
// loop's time; the "ratio" counter of the first benchmark gives it, and
// "writer_particles" and "scalar_particles" the particles each side wrote.
// The argument is the particle count: 1,000 (a system's default maximum),
// 4,096 (input and vertices, about 0.7 MB, within one core's 1 MB second-level
// cache) and 100,000 (14.4 MB of vertices, which only the shared last-level
// cache holds, so the figure follows what the machine's other processes do
// with it).

namespace particle_quad_bench
{
namespace
{
constexpr size_t kVertexBytes = 36;

struct QuadBench
{
    ParticleSystemParticles particles{kMemDefault};
    ParticleSystemModules modules{kMemDefault};
    ParticleRenderArrays arrays;
    ParticleSystemRenderData renderData{};
    ParticleRendererSettings settings{};
    size_t count;
    std::vector<uint8_t> out;
    ParticleQuadWriterFunction writer = nullptr;

    explicit QuadBench(size_t particleCount) : count(particleCount), out(particleCount * 4 * kVertexBytes)
    {
        particles.Reserve(count + 32);
        particles.Resize(count);
        arrays.Allocate(count, false, false);
        for (size_t i = 0; i < count; ++i)
        {
            const float f = static_cast<float>(i % 1000) * 0.01f;
            particles.position.x[i] = f;
            particles.position.y[i] = 0.5f * f;
            particles.position.z[i] = static_cast<float>(i % 37);
            particles.velocity.x[i] = particles.velocity.y[i] = particles.velocity.z[i] = 0.0f;
            particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = particles.animatedVelocity.z[i] = 0.0f;
            particles.rotation.z[i] = f * 3.0f;
            particles.size.x[i] = 0.5f + 0.001f * static_cast<float>(i % 500);
            particles.agePercent[i] = static_cast<float>(i % 100);
            particles.randomSeed[i] = static_cast<uint32_t>(i * 2654435761u);
            arrays.colors[i] = ColorRGBA32(static_cast<uint8_t>(i), 128, 64, 255);
        }
        const float axes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}};
        std::memcpy(renderData.cameraRight, axes[0], 16);
        std::memcpy(renderData.cameraUp, axes[1], 16);
        std::memcpy(renderData.cameraForward, axes[2], 16);
        std::memcpy(renderData.cameraPosition, axes[3], 16);
        renderData.simulationToWorld = Matrix4x4f::identity;
        renderData.cameraRotation[3] = 1.0f;
        renderData.depthPlane[2] = 1.0f;
        renderData.depthPlane[3] = 10.0f;
        renderData.scale = Vector3f(1.0f, 1.0f, 1.0f);
        renderData.maxSizeOffset = -1.0f;
        renderData.normalBendWeight = 0.70710677f;
        settings.m_VertexStreams[0] = kParticleStreamListEnd;
        const ParticleGeometryWriterChoice choice = ChooseParticleGeometryWriter(0, settings, 0, false, false, false);
        writer = GetParticleQuadWriter(choice.QuadMember());
    }
};

double RunWriter(QuadBench& bench)
{
    bench.writer(bench.out.data(), bench.renderData, bench.settings, bench.modules, bench.particles, bench.arrays);
    return bench.out[kVertexBytes * 7];
}

double RunScalar(QuadBench& bench)
{
    const size_t count = bench.count;
    const ParticleSystemParticles& p = bench.particles;
    const float t = bench.renderData.normalBendWeight;
    uint8_t* out = bench.out.data();
    for (size_t i = 0; i < count; ++i)
    {
        const float cx = p.position.x[i], cy = p.position.y[i], cz = p.position.z[i];
        const float h = p.agePercent[i] < 100.0f ? p.size.x[i] * 0.5f : 0.0f;
        const float s = std::sin(p.rotation.z[i]), c = std::cos(p.rotation.z[i]);
        // R = right cos - up sin, U = right sin + up cos with the camera axes.
        const float rx = c, ry = -s, ux = s, uy = c;
        const float corners[4][2] = {{-h, h}, {h, h}, {h, -h}, {-h, -h}};
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const float ax = -h * rx + h * ux, ay = -h * ry + h * uy;
        const float bx = h * rx + h * ux, by = h * ry + h * uy;
        const float la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
        const float na[3] = {la > 0 ? ax / la : 1.0f, la > 0 ? ay / la : 0.0f, 0.0f};
        const float nb[3] = {lb > 0 ? bx / lb : 0.0f, lb > 0 ? by / lb : 1.0f, 0.0f};
        const float nz = (1.0f - t) * (na[0] * nb[1] - na[1] * nb[0]);
        const float normals[4][3] = {{t * na[0], t * na[1], nz}, {t * nb[0], t * nb[1], nz}, {-t * na[0], -t * na[1], nz}, {-t * nb[0], -t * nb[1], nz}};
        for (int k = 0; k < 4; ++k)
        {
            const float vertex[3] = {cx + corners[k][0] * rx + corners[k][1] * ux, cy + corners[k][0] * ry + corners[k][1] * uy, cz};
            std::memcpy(out, vertex, 12);
            std::memcpy(out + 12, normals[k], 12);
            std::memcpy(out + 24, &bench.arrays.colors[i], 4);
            std::memcpy(out + 28, uv[k], 8);
            out += kVertexBytes;
        }
    }
    return bench.out[kVertexBytes * 7];
}

// The largest difference between the two loops' vertices.
double LargestDifference(QuadBench& bench)
{
    RunWriter(bench);
    const std::vector<uint8_t> written = bench.out;
    RunScalar(bench);
    return LargestVertexDifference(written, bench.out);
}

// The particles one run wrote: the output filled with 0xFF bytes, then each
// particle's four vertices counted where any byte changed.
template <class Run> double ParticlesWritten(QuadBench& bench, Run run)
{
    std::fill(bench.out.begin(), bench.out.end(), uint8_t(0xFF));
    run(bench);
    double written = 0.0;
    for (size_t i = 0; i < bench.count; ++i)
    {
        const uint8_t* quad = bench.out.data() + i * 4 * kVertexBytes;
        if (std::any_of(quad, quad + 4 * kVertexBytes, [](uint8_t b) { return b != 0xFF; }))
            written += 1.0;
    }
    return written;
}

void BM_ParticleQuadWriterBillboards(benchmark::State& state)
{
    QuadBench bench(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunWriter(bench));
    // The plain loop measured in the same run, for the ratio: 21 alternating
    // rounds of about a millisecond of the writer each, in processor time.
    const int runsPerRound = std::max(1, int(200000 / bench.count));
    state.counters["ratio"] = AlternatingRatio(bench, RunWriter, RunScalar, 21, runsPerRound);
    state.counters["difference"] = LargestDifference(bench);
    state.counters["writer_particles"] = ParticlesWritten(bench, RunWriter);
    state.counters["scalar_particles"] = ParticlesWritten(bench, RunScalar);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ParticleQuadWriterBillboards)->Arg(1000)->Arg(4096)->Arg(100000);

void BM_ParticleQuadScalarLoop(benchmark::State& state)
{
    QuadBench bench(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScalar(bench));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ParticleQuadScalarLoop)->Arg(1000)->Arg(4096)->Arg(100000);
} // namespace
} // namespace particle_quad_bench
