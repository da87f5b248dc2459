#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "Benchmarks/BenchmarkParticleRuns.h"
#include "Runtime/ParticleSystem/Modules/ModuleSpace.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// The orbital kernel of the velocity module over 100,000 particles with all
// three orbital speeds as two constants, constant offsets and a constant
// radial speed, beside a plain loop that does the same arithmetic one
// particle at a time with std::sin, std::cos and std::sqrt. Goal: the kernel
// at most 0.25 of the plain loop's time; the "ratio" counter of the first
// benchmark gives it, and "kernel_particles" and "scalar_particles" the
// particles each side moved.

namespace orbital_velocity_bench
{
namespace
{
constexpr size_t kParticles = 100000;

struct OrbitalBench
{
    ParticleSystemParticles particles{kMemDefault};
    VelocityModule module{kMemDefault};
    ParticlePositionMatrix out;
    ParticlePositionMatrix in;
    float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};

    OrbitalBench()
    {
        for (MinMaxCurve* c : {&module.orbitalX, &module.orbitalY, &module.orbitalZ})
        {
            c->Reset(kMinMaxCurveTwoScalars, 3.0f);
            c->minScalar = -1.0f;
        }
        module.orbitalOffsetX.Reset(kMinMaxCurveScalar, 0.5f);
        module.orbitalOffsetY.Reset(kMinMaxCurveScalar, -0.25f);
        module.orbitalOffsetZ.Reset(kMinMaxCurveScalar, 0.0f);
        module.radial.Reset(kMinMaxCurveScalar, 0.75f);
        Matrix4x4f localToWorld, worldToLocal;
        localToWorld.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f), Vector3f(2.0f, 2.0f, 2.0f));
        Matrix4x4f::InvertAffine(localToWorld, worldToLocal);
        ModuleSpace::GetPositionMatrixPair(out, in, true, false, localToWorld, worldToLocal);
        particles.Reserve(kParticles + 32);
        particles.Resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float f = static_cast<float>(i % 1000) * 0.01f;
            particles.position.x[i] = f;
            particles.position.y[i] = 1.0f - 0.5f * f;
            particles.position.z[i] = 0.25f * f;
            particles.animatedVelocity.x[i] = 0.0f;
            particles.animatedVelocity.y[i] = 0.0f;
            particles.animatedVelocity.z[i] = 0.0f;
            particles.agePercent[i] = f * 10.0f;
            particles.randomSeed[i] = static_cast<uint32_t>(i * 2654435761u);
        }
    }
};

double RunKernel(OrbitalBench& b)
{
    const VelocityModule& m = b.module;
    VelocityModule::UpdateOrbital(m.orbitalX, m.orbitalY, m.orbitalZ, m.orbitalOffsetX, m.orbitalOffsetY, m.orbitalOffsetZ, m.radial, b.particles, 0,
                                  kParticles, b.out, b.in, b.dt);
    return b.particles.animatedVelocity.x[kParticles / 2];
}

double RunScalar(OrbitalBench& b)
{
    const VelocityModule& m = b.module;
    ParticleSystemParticles& p = b.particles;
    const float dt = b.dt[0];
    const float reciprocal = dt > 1e-6f ? 1.0f / dt : 0.0f;
    const float offset[3] = {m.orbitalOffsetX.scalar, m.orbitalOffsetY.scalar, m.orbitalOffsetZ.scalar};
    const float radialSpeed = m.radial.scalar;
    const MinMaxCurve* orbital[3] = {&m.orbitalX, &m.orbitalY, &m.orbitalZ};
    for (size_t i = 0; i < kParticles; ++i)
    {
        Rand random(p.randomSeed[i] + VelocityModule::kOrbitalRandomOffset);
        float angle[3];
        for (int k = 0; k < 3; ++k)
        {
            const float r = random.GetFloat();
            angle[k] = dt * (orbital[k]->minScalar + r * (orbital[k]->scalar - orbital[k]->minScalar));
        }
        const float sx = std::sin(angle[0]), cx = std::cos(angle[0]);
        const float sy = std::sin(angle[1]), cy = std::cos(angle[1]);
        const float sz = std::sin(angle[2]), cz = std::cos(angle[2]);
        const float px = p.position.x[i], py = p.position.y[i], pz = p.position.z[i];
        float q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = b.in.columns[0][k] * px + b.in.columns[1][k] * py + b.in.columns[2][k] * pz + b.in.columns[3][k] - offset[k];
        float w[3] = {(cy * cz + sx * sy * sz) * q[0] + (sx * sy * cz - cy * sz) * q[1] + cx * sy * q[2],
                      cx * sz * q[0] + cx * cz * q[1] - sx * q[2],
                      (sx * cy * sz - sy * cz) * q[0] + (sx * cy * cz + sy * sz) * q[1] + cx * cy * q[2]};
        const float lengthSquared = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
        if (lengthSquared > 1e-30f)
        {
            const float push = dt * radialSpeed / std::sqrt(lengthSquared);
            for (float& c : w)
                c += push * c;
        }
        const float d[3] = {w[0] - q[0], w[1] - q[1], w[2] - q[2]};
        p.animatedVelocity.x[i] += (b.out.columns[0][0] * d[0] + b.out.columns[1][0] * d[1] + b.out.columns[2][0] * d[2]) * reciprocal;
        p.animatedVelocity.y[i] += (b.out.columns[0][1] * d[0] + b.out.columns[1][1] * d[1] + b.out.columns[2][1] * d[2]) * reciprocal;
        p.animatedVelocity.z[i] += (b.out.columns[0][2] * d[0] + b.out.columns[1][2] * d[1] + b.out.columns[2][2] * d[2]) * reciprocal;
    }
    return p.animatedVelocity.x[kParticles / 2];
}

void BM_ParticleOrbitalVelocityTwoConstants(benchmark::State& state)
{
    OrbitalBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunKernel(bench));
    // The plain loop measured in the same run, for the ratio.
    const double kernel = SecondsPerRun(bench, RunKernel, 20);
    const double scalar = SecondsPerRun(bench, RunScalar, 20);
    state.counters["ratio"] = scalar > 0.0 ? kernel / scalar : 0.0;
    state.counters["kernel_particles"] = AnimatedVelocitiesMoved(bench, bench.particles, kParticles, RunKernel);
    state.counters["scalar_particles"] = AnimatedVelocitiesMoved(bench, bench.particles, kParticles, RunScalar);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}
BENCHMARK(BM_ParticleOrbitalVelocityTwoConstants);

void BM_ParticleOrbitalVelocityScalarLoop(benchmark::State& state)
{
    OrbitalBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScalar(bench));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}
BENCHMARK(BM_ParticleOrbitalVelocityScalarLoop);
} // namespace
} // namespace orbital_velocity_bench
