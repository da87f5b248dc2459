#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchmarkParticleRuns.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// The aging and motion pass of one step over 100,000 particles (ring buffer
// off, 3D rotation on): ages, positions by velocity and animated velocity,
// rotations by angular velocity, four particles at a time over the particle
// storage, beside a plain loop with the same arithmetic over an array of
// structs. Goal: the storage's pass at most 0.5 of the plain loop's time; the
// "ratio" counter of the first benchmark gives it.

namespace
{
constexpr size_t kAgedParticles = 100000;
constexpr float kStep = 0.02f;

struct PlainParticle
{
    float position[3];
    float velocity[3];
    float animatedVelocity[3];
    float rotation[3];
    float angularVelocity[3];
    float agePercent;
    float invStartLifetime;
};

struct ParticleAgingBench
{
    ParticleSystemParticles particles{kMemDefault};
    std::vector<PlainParticle> plain;

    ParticleAgingBench() : plain(kAgedParticles)
    {
        particles.Add3DRotation();
        particles.AddAngularVelocity();
        particles.Reserve((kAgedParticles + 31) / 32 * 32);
        particles.Resize(kAgedParticles);
        for (size_t i = 0; i < kAgedParticles; ++i)
        {
            const float f = static_cast<float>(i % 997);
            PlainParticle& p = plain[i];
            for (int axis = 0; axis < 3; ++axis)
            {
                p.position[axis] = f * 0.01f + axis;
                p.velocity[axis] = 1.0f + axis;
                p.animatedVelocity[axis] = 0.5f;
                p.rotation[axis] = 0.1f * axis;
                p.angularVelocity[axis] = 0.2f;
            }
            // Long lifetimes: nothing dies, so every run does the same work.
            p.agePercent = f * 0.001f;
            p.invStartLifetime = 1.0f / 1000000.0f;
            ParticleChannel3* channels[5] = {&particles.position, &particles.velocity, &particles.animatedVelocity, &particles.rotation,
                                             &particles.angularVelocity};
            const float* values[5] = {p.position, p.velocity, p.animatedVelocity, p.rotation, p.angularVelocity};
            for (int c = 0; c < 5; ++c)
            {
                channels[c]->x[i] = values[c][0];
                channels[c]->y[i] = values[c][1];
                channels[c]->z[i] = values[c][2];
            }
            particles.agePercent[i] = p.agePercent;
            particles.invStartLifetime[i] = p.invStartLifetime;
        }
    }
};

double RunStorage(ParticleAgingBench& bench)
{
    ParticleSystem::AgeParticles(bench.particles, 0, Vector2f(0.0f, 1.0f), kAgedParticles, 0, kStep);
    ParticleSystem::MoveParticles(bench.particles, 0, kStep);
    ParticleSystem::IntegrateRotation(bench.particles, 0, kStep);
    return bench.particles.position.x[kAgedParticles / 2];
}

double RunPlain(ParticleAgingBench& bench)
{
    for (PlainParticle& p : bench.plain)
    {
        p.agePercent = std::min(p.agePercent + kStep * 100.0f * p.invStartLifetime, 100.00001f);
        for (int axis = 0; axis < 3; ++axis)
        {
            p.position[axis] += (p.velocity[axis] + p.animatedVelocity[axis]) * kStep;
            p.rotation[axis] += p.angularVelocity[axis] * kStep;
        }
    }
    return bench.plain[kAgedParticles / 2].position[0];
}

void BM_ParticleAgingAndMotion(benchmark::State& state)
{
    ParticleAgingBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunStorage(bench));
    // The plain loop measured in the same run, for the ratio.
    const double storage = SecondsPerRun(bench, RunStorage, 50);
    const double plain = SecondsPerRun(bench, RunPlain, 50);
    state.counters["ratio"] = plain > 0.0 ? storage / plain : 0.0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAgedParticles));
}
BENCHMARK(BM_ParticleAgingAndMotion);

void BM_ParticleAgingAndMotionPlainLoop(benchmark::State& state)
{
    ParticleAgingBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunPlain(bench));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAgedParticles));
}
BENCHMARK(BM_ParticleAgingAndMotionPlainLoop);
} // namespace
