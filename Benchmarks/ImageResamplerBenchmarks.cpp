#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/ImageView.h"

// The filtered resampler (ResampleImage: Mitchell when halving, Catmull-Rom
// when doubling) halving and doubling a 1024 x 1024 RGBA32 image, beside the
// image kit's bilinear scaled blit (BlitFrom mode 2) of the same image in the
// same iteration. The counters give both times and the ratio resampler /
// blit. Goal: a ratio of at most 3 (a Release build gave 2.7 halving and 1.2
// doubling).

namespace
{
constexpr int kResampleSourceSize = 1024;

void BM_ResampleImageBesideScaledBlit(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    ImageBuffer source(kResampleSourceSize, kResampleSourceSize, kTexFormatRGBA32);
    std::mt19937 generator(23);
    uint8_t* bytes = static_cast<uint8_t*>(source.pixels);
    for (int i = 0; i < kResampleSourceSize * kResampleSourceSize * 4; ++i)
        bytes[i] = static_cast<uint8_t>(generator());
    ImageBuffer filtered(size, size, kTexFormatRGBA32);
    ImageBuffer blitted(size, size, kTexFormatRGBA32);
    double resampleSeconds = 0.0;
    double blitSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!ResampleImage(source, filtered, 0))
        {
            state.SkipWithError("the resampler refused the image");
            return;
        }
        benchmark::DoNotOptimize(filtered.pixels);
        const auto middle = std::chrono::steady_clock::now();
        ImageView::BlitFrom(blitted, source, 2);
        benchmark::DoNotOptimize(blitted.pixels);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        resampleSeconds += std::chrono::duration<double>(middle - start).count();
        blitSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["resample_ms"] = resampleSeconds * 1e3 / iterations;
    state.counters["blit_ms"] = blitSeconds * 1e3 / iterations;
    state.counters["ratio"] = blitSeconds > 0.0 ? resampleSeconds / blitSeconds : 0.0;
}
} // namespace

BENCHMARK(BM_ResampleImageBesideScaledBlit)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
