/*
 * Times the module's pass over a particle storage against a hand-written loop that reads the same
 * velocities, seeds, range and gradients. The bench constructor fills the storage and the colour
 * buffer once, and both passes then multiply their result into that buffer in place. Google
 * Benchmark times either pass in its own loop. The first benchmark also runs both passes again on
 * one bench after its loop, to get a ratio from a single run.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// Colour by speed over 100,000 particles with a random blend of two
// gradients (the module's two-gradient lookup loop), beside a plain loop that
// computes each particle's speed with sqrt, evaluates both gradients with
// Gradient::EvaluateToColor32 one particle at a time, blends and multiplies
// the bytes. Goal: the module at most 0.3 of the plain loop's time; the
// "ratio" counter of the first benchmark gives it.

namespace color_by_speed_bench
{
namespace
{
constexpr size_t kParticles = 100000;

struct ColorBySpeedBench
{
    ParticleSystemParticles particles{kMemDefault};
    ColorBySpeedModule module{kMemDefault};
    std::vector<ColorRGBA32> buffer;

    ColorBySpeedBench() : buffer(kParticles + 4)
    {
        module.enabled = true;
        module.range = Vector2f(0.0f, 8.0f);
        // Reset comes before the key edits because it sets the two-gradient mode that both passes
        // read. The min gradient is given colour keys only.
        module.gradient.Reset(kMinMaxGradientTwoGradients);
        Gradient::ColorKey upper[4] = {{ColorRGBAf(1, 0, 0, 1), 0.0f},
                                       {ColorRGBAf(1, 1, 0, 1), 0.3f},
                                       {ColorRGBAf(0, 1, 1, 1), 0.7f},
                                       {ColorRGBAf(0, 0, 1, 1), 1.0f}};
        Gradient::ColorKey lower[3] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 0.5f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
        Gradient::AlphaKey alpha[3] = {{1.0f, 0.0f}, {0.5f, 0.6f}, {0.0f, 1.0f}};
        module.gradient.EditMaxGradient().SetColorKeys(upper, 4);
        module.gradient.EditMaxGradient().SetAlphaKeys(alpha, 3);
        module.gradient.EditMinGradient().SetColorKeys(lower, 3);
        particles.Reserve(kParticles + 32);
        particles.Resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            // The x velocity climbs from 0 to 9.99 and repeats every 1000 particles. With the
            // other components, speeds run from about 0.27 to about 11.3, so some pass the range's
            // upper end of 8 and exercise the clamp.
            const float f = static_cast<float>(i % 1000) * 0.01f;
            particles.velocity.x[i] = f;
            particles.velocity.y[i] = 0.5f * f;
            particles.velocity.z[i] = -0.25f;
            particles.animatedVelocity.x[i] = 0.1f;
            particles.animatedVelocity.y[i] = 0.0f;
            particles.animatedVelocity.z[i] = 0.0f;
            // The product is kept modulo 2^32, so i = 2 gives 1013904226. The multiplier is odd,
            // so no two particles share a seed.
            particles.randomSeed[i] = static_cast<uint32_t>(i * 2654435761u);
        }
        Refill();
    }

    void Refill()
    {
        for (ColorRGBA32& c : buffer)
            c = ColorRGBA32(250, 200, 150, 255);
    }
};

// Returns one byte of the result so that the caller has a value to hand to DoNotOptimize.
double RunModule(ColorBySpeedBench& bench)
{
    bench.module.Update(bench.particles, bench.buffer.data());
    return bench.buffer[kParticles / 2].r;
}

double RunScalar(ColorBySpeedBench& bench)
{
    const Gradient& upper = *bench.module.gradient.GetMaxGradient();
    const Gradient& lower = *bench.module.gradient.GetMinGradient();
    // The range is turned into a scale and an offset once, outside the loop, leaving one multiply
    // and one add per particle.
    const SpeedScaleOffset remap = SpeedRangeToScaleOffset(bench.module.range.x, bench.module.range.y);
    const ParticleSystemParticles& p = bench.particles;
    for (size_t i = 0; i < kParticles; ++i)
    {
        const float vx = p.velocity.x[i] + p.animatedVelocity.x[i];
        const float vy = p.velocity.y[i] + p.animatedVelocity.y[i];
        const float vz = p.velocity.z[i] + p.animatedVelocity.z[i];
        const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        const float t = std::fmin(std::fmax(remap.offset + speed * remap.scale, 0.0f), 1.0f);
        // EvaluateToColor32 works on four times at once, so the particle's t fills all four slots
        // and only the first colour of each result is used.
        const float times[4] = {t, t, t, t};
        ColorRGBA32 a[4], b[4];
        lower.EvaluateToColor32(times, a);
        upper.EvaluateToColor32(times, b);
        const float r = RandomFromSeed(p.randomSeed[i], ColorBySpeedModule::kRandomOffset);
        // The cast truncates the blend weight to a whole number: r = 0.5 gives 127.5, which
        // becomes 127.
        const ColorRGBA32 g = LerpColorBytes(a[0], b[0], static_cast<int32_t>(r * 255.0f));
        bench.buffer[i] = MultiplyColorBytes(bench.buffer[i], g);
    }
    return bench.buffer[kParticles / 2].r;
}

// Mean wall time of one call in seconds, over back-to-back calls on the same bench. The total is
// divided by runs, so runs must be above zero.
template <class Run> double SecondsPerRun(ColorBySpeedBench& bench, Run run, int runs)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        benchmark::DoNotOptimize(run(bench));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void BM_ParticleColorBySpeedTwoGradients(benchmark::State& state)
{
    ColorBySpeedBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunModule(bench));
    // The plain loop measured in the same run, for the ratio.
    const double module = SecondsPerRun(bench, RunModule, 20);
    const double scalar = SecondsPerRun(bench, RunScalar, 20);
    // A zero time for the plain loop reports a ratio of 0 instead of dividing by it.
    state.counters["ratio"] = scalar > 0.0 ? module / scalar : 0.0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}
BENCHMARK(BM_ParticleColorBySpeedTwoGradients);

void BM_ParticleColorBySpeedScalarLoop(benchmark::State& state)
{
    // Builds its own bench, so this pass starts from a freshly filled buffer whichever benchmark
    // ran before.
    ColorBySpeedBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScalar(bench));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}
BENCHMARK(BM_ParticleColorBySpeedScalarLoop);
} // namespace
} // namespace color_by_speed_bench
