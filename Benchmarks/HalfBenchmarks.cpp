#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Runtime/Math/Half.h"

// 1M floats to halves and back. The peer is the processor's F16C instructions
// eight at a time (ties to even, NaNs quietened), beside the engine's array
// forms (ties away from zero, bit for bit the scalar conversion): the one
// chosen for this processor, the SSE2 form and the scalar loop, in the same run.
// Goal: the chosen form within 2x of F16C.

namespace
{
constexpr size_t kHalfBenchmarkCount = 1 << 20;

// Magnitudes across the half range, a quarter of them small enough to give
// subnormals.
const std::vector<float>& HalfBenchmarkFloats()
{
    static const std::vector<float> values = []
    {
        std::vector<float> out(kHalfBenchmarkCount);
        std::mt19937 random(8);
        std::uniform_real_distribution<float> range(-70000.0f, 70000.0f);
        for (float& v : out)
            v = range(random) * (random() % 4 == 0 ? 1e-9f : 1.0f);
        return out;
    }();
    return values;
}

const std::vector<uint16_t>& HalfBenchmarkHalves()
{
    static const std::vector<uint16_t> values = []
    {
        std::vector<uint16_t> out(kHalfBenchmarkCount);
        FloatToHalfArray(HalfBenchmarkFloats().data(), out.data(), kHalfBenchmarkCount);
        return out;
    }();
    return values;
}

#if defined(__x86_64__)
[[gnu::target("avx,f16c")]] void FloatsToHalvesPeerF16C(const float* source, uint16_t* destination, size_t count)
{
    for (size_t i = 0; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(source + i), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}

[[gnu::target("avx,f16c")]] void HalvesToFloatsPeerF16C(const uint16_t* source, float* destination, size_t count)
{
    for (size_t i = 0; i + 8 <= count; i += 8)
        _mm256_storeu_ps(destination + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i))));
}

const HalfArrayConverters kPeerF16C = {FloatsToHalvesPeerF16C, HalvesToFloatsPeerF16C};
#endif

// 0 the F16C peer, 1 the engine's chosen form, 2 its SSE2 form, 3 the scalar loop.
const HalfArrayConverters* HalfBenchmarkForm(int64_t form)
{
    switch (form)
    {
    case 0:
#if defined(__x86_64__)
        return GetF16CHalfArrayConverters() != nullptr ? &kPeerF16C : nullptr;
#else
        return nullptr;
#endif
    case 1:
        return &GetHalfArrayConverters();
    case 2:
        return GetSSE2HalfArrayConverters();
    default:
        return &GetScalarHalfArrayConverters();
    }
}

void BM_FloatToHalf1M(benchmark::State& state)
{
    const HalfArrayConverters* form = HalfBenchmarkForm(state.range(0));
    if (form == nullptr)
        return state.SkipWithError("not available on this processor");
    const std::vector<float>& in = HalfBenchmarkFloats();
    std::vector<uint16_t> out(kHalfBenchmarkCount);
    for (auto _ : state)
    {
        form->floatsToHalves(in.data(), out.data(), kHalfBenchmarkCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kHalfBenchmarkCount));
}

void BM_HalfToFloat1M(benchmark::State& state)
{
    const HalfArrayConverters* form = HalfBenchmarkForm(state.range(0));
    if (form == nullptr)
        return state.SkipWithError("not available on this processor");
    const std::vector<uint16_t>& in = HalfBenchmarkHalves();
    std::vector<float> out(kHalfBenchmarkCount);
    for (auto _ : state)
    {
        form->halvesToFloats(in.data(), out.data(), kHalfBenchmarkCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kHalfBenchmarkCount));
}
} // namespace

BENCHMARK(BM_FloatToHalf1M)->Name("FloatToHalf1M/f16c-peer")->Arg(0);
BENCHMARK(BM_FloatToHalf1M)->Name("FloatToHalf1M/engine")->Arg(1);
BENCHMARK(BM_FloatToHalf1M)->Name("FloatToHalf1M/engine-sse2")->Arg(2);
BENCHMARK(BM_FloatToHalf1M)->Name("FloatToHalf1M/engine-scalar")->Arg(3);
BENCHMARK(BM_HalfToFloat1M)->Name("HalfToFloat1M/f16c-peer")->Arg(0);
BENCHMARK(BM_HalfToFloat1M)->Name("HalfToFloat1M/engine")->Arg(1);
BENCHMARK(BM_HalfToFloat1M)->Name("HalfToFloat1M/engine-sse2")->Arg(2);
BENCHMARK(BM_HalfToFloat1M)->Name("HalfToFloat1M/engine-scalar")->Arg(3);
