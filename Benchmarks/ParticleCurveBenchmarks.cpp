#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchmarkParticleRuns.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"

// One MinMaxCurve of two three-key curves with a random blend, evaluated for
// 100,000 particles four at a time in its polynomial form, beside a plain
// loop that evaluates both curves per particle through the curve itself and
// blends with RandomFromSeed. Goal: the four-wide form at most 0.25 of the
// plain loop's time; the "ratio" counter of the first benchmark gives it.

namespace
{
constexpr size_t kParticles = 100000;
constexpr uint32_t kOffset = 0xE0FBD834u;

struct ParticleCurveBench
{
    MinMaxCurve curve{kMemDefault, kMinMaxCurveTwoCurves, 2.0f};
    std::vector<float> age;
    std::vector<uint32_t> seed;
    std::vector<float> out;

    ParticleCurveBench() : age(kParticles), seed(kParticles), out(kParticles)
    {
        Keyframe upper[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.4f, 1.0f), Keyframe(1.0f, 0.5f)};
        Keyframe lower[3] = {Keyframe(0.0f, 1.0f), Keyframe(0.6f, 0.2f), Keyframe(1.0f, 0.0f)};
        upper[1].inSlope = upper[1].outSlope = 0.5f;
        lower[1].inSlope = lower[1].outSlope = -1.0f;
        curve.EditMaxCurve().SetKeys(upper, 3);
        curve.EditMinCurve().SetKeys(lower, 3);
        curve.RebuildPolynomialCurves();
        for (size_t i = 0; i < kParticles; ++i)
        {
            age[i] = static_cast<float>(i % 1000) * 0.1f;
            seed[i] = static_cast<uint32_t>(i * 2654435761u);
        }
    }
};

double RunFourWide(ParticleCurveBench& bench)
{
    EvaluateMinMaxCurveOverLifetime(bench.curve, bench.age.data(), bench.seed.data(), kOffset, kParticles, bench.out.data());
    return bench.out[kParticles / 2];
}

double RunScalar(ParticleCurveBench& bench)
{
    const AnimationCurve& upper = bench.curve.GetMaxStorage()->curve;
    const AnimationCurve& lower = bench.curve.GetMinStorage()->curve;
    for (size_t i = 0; i < kParticles; ++i)
    {
        const float t = bench.age[i] * 0.01f;
        const float r = RandomFromSeed(bench.seed[i], kOffset);
        const float hi = upper.Evaluate(t) * bench.curve.scalar;
        const float lo = lower.Evaluate(t) * bench.curve.scalar;
        bench.out[i] = lo + r * (hi - lo);
    }
    return bench.out[kParticles / 2];
}

void BM_ParticleCurveFourWide(benchmark::State& state)
{
    ParticleCurveBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunFourWide(bench));
    // The plain loop measured in the same run, for the ratio.
    const double fourWide = SecondsPerRun(bench, RunFourWide, 20);
    const double scalar = SecondsPerRun(bench, RunScalar, 20);
    state.counters["ratio"] = scalar > 0.0 ? fourWide / scalar : 0.0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}
BENCHMARK(BM_ParticleCurveFourWide);

void BM_ParticleCurveScalarLoop(benchmark::State& state)
{
    ParticleCurveBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScalar(bench));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}
BENCHMARK(BM_ParticleCurveScalarLoop);
} // namespace
