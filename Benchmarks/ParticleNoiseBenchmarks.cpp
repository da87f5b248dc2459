#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "Benchmarks/BenchmarkParticleRuns.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleNoiseJobs.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Tests/ParticleNoiseReference.h"

// The three-dimensional single-octave noise kernel with separate axes over
// 100,000 particles on one thread, beside a plain loop that evaluates the same
// field one particle at a time with scalar floats (the three samples, the
// curl, damping, constant strengths and the push). Goal: the kernel at most
// 0.25 of the plain loop's time; the "ratio" counter of the first benchmark
// gives it, and "kernel_particles" and "scalar_particles" the particles each
// side moved.

namespace noise_bench
{
namespace
{
constexpr size_t kParticles = 100000;

struct NoiseBench
{
    ParticleSystemParticles particles{kMemDefault};
    NoiseModule module{kMemDefault};
    ParticleNoiseJobData record{};

    NoiseBench()
    {
        module.enabled = true;
        module.separateAxes = true;
        module.strength.Reset(kMinMaxCurveScalar, 1.0f);
        module.strengthY.Reset(kMinMaxCurveScalar, 0.5f);
        module.strengthZ.Reset(kMinMaxCurveScalar, 2.0f);
        module.scrollOffset = 0.25f;
        particles.Reserve(kParticles + 32);
        particles.Resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            particles.position.x[i] = 0.011f * float(i % 1000);
            particles.position.y[i] = 0.017f * float(i % 613) - 2.0f;
            particles.position.z[i] = 0.0003f * float(i);
            particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = particles.animatedVelocity.z[i] = 0.0f;
            particles.agePercent[i] = float(i % 100);
            particles.randomSeed[i] = static_cast<uint32_t>(i * 2654435761u);
        }
        float offsets[3];
        ParticleNoiseSampleOffsets(0, offsets);
        record = ParticleNoiseJobData{
            &module, &particles, 0, kParticles, {offsets[0], offsets[1], offsets[2], 0.0f}, {0.02f, 0.02f, 0.02f, 0.02f}};
    }
};

double RunKernel(NoiseBench& b)
{
    ParticleNoiseKernel<3, false, true>(&b.record);
    return b.particles.animatedVelocity.x[kParticles / 2];
}

double RunScalar(NoiseBench& b)
{
    using noise_reference::Noise3D;
    ParticleSystemParticles& p = b.particles;
    const NoiseModule& m = b.module;
    const float f = m.frequency;
    const float damping = m.damping ? 1.0f / f : 1.0f;
    const float ox = b.record.sampleOffsets[0] * 100.0f, oy = b.record.sampleOffsets[1] * 100.0f, oz = b.record.sampleOffsets[2] * 100.0f;
    const float s = m.scrollOffset;
    const float strength[3] = {m.strength.scalar, m.strengthY.scalar, m.strengthZ.scalar};
    const float amount = m.positionAmount.scalar;
    for (size_t i = 0; i < kParticles; ++i)
    {
        const float x = p.position.x[i] + ox, y = p.position.y[i] + oy, z = p.position.z[i] + oz;
        const noise_reference::Derivatives a = Noise3D(z, y, x + s, f);
        const noise_reference::Derivatives bb = Noise3D(x + 100.0f, z, y + s, f);
        const noise_reference::Derivatives c = Noise3D(y, x + 100.0f, z + s, f);
        p.animatedVelocity.x[i] += amount * ((damping * strength[0]) * (c.d0 - bb.d1));
        p.animatedVelocity.y[i] += amount * ((damping * strength[1]) * (a.d0 - c.d1));
        p.animatedVelocity.z[i] += amount * ((damping * strength[2]) * (bb.d0 - a.d1));
    }
    return p.animatedVelocity.x[kParticles / 2];
}

void BM_ParticleNoise3DSeparateAxes(benchmark::State& state)
{
    NoiseBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunKernel(bench));
    // The plain loop measured in the same run, for the ratio.
    const double kernel = SecondsPerRun(bench, RunKernel, 10);
    const double scalar = SecondsPerRun(bench, RunScalar, 10);
    state.counters["ratio"] = scalar > 0.0 ? kernel / scalar : 0.0;
    state.counters["kernel_particles"] = AnimatedVelocitiesMoved(bench, bench.particles, kParticles, RunKernel);
    state.counters["scalar_particles"] = AnimatedVelocitiesMoved(bench, bench.particles, kParticles, RunScalar);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}
BENCHMARK(BM_ParticleNoise3DSeparateAxes);

void BM_ParticleNoise3DScalarLoop(benchmark::State& state)
{
    NoiseBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScalar(bench));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}
BENCHMARK(BM_ParticleNoise3DScalarLoop);
} // namespace
} // namespace noise_bench
