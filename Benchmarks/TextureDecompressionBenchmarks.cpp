#include <benchmark/benchmark.h>

#include <astcenc.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/TextureDecompression.h"

// Decoding one 1024 x 1024 level on the CPU: an ETC2 RGB level to RGBA
// through DecodeCompressedImage, beside libastcenc decoding an ASTC 4 x 4
// image of the same size (its own call, a decompress-only context made once)
// in the same run. Each iteration times both; the counters give each time
// and the ratio ETC2 / ASTC. Goal: a ratio of at most 1.

namespace
{
constexpr int kDecodeBenchmarkSize = 1024;

std::vector<uint8_t> BenchmarkETC2Blocks()
{
    // Random blocks: every mode of the format (individual, differential, T,
    // H, planar) in the proportions random bits select them.
    std::vector<uint8_t> blocks(static_cast<size_t>(kDecodeBenchmarkSize / 4) * (kDecodeBenchmarkSize / 4) * 8);
    std::mt19937 generator(23);
    for (uint8_t& b : blocks)
        b = static_cast<uint8_t>(generator());
    return blocks;
}

std::vector<uint8_t> BenchmarkASTCBlocks()
{
    // A smooth image with noise, encoded by the codec at its fastest preset.
    std::vector<uint8_t> pixels(static_cast<size_t>(kDecodeBenchmarkSize) * kDecodeBenchmarkSize * 4);
    std::mt19937 generator(29);
    for (int y = 0; y < kDecodeBenchmarkSize; ++y)
        for (int x = 0; x < kDecodeBenchmarkSize; ++x)
        {
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kDecodeBenchmarkSize + x) * 4;
            p[0] = static_cast<uint8_t>(x / 4 + generator() % 16);
            p[1] = static_cast<uint8_t>(y / 4 + generator() % 16);
            p[2] = static_cast<uint8_t>((x + y) / 8);
            p[3] = 255;
        }
    astcenc_config config;
    astcenc_context* context = nullptr;
    std::vector<uint8_t> blocks(static_cast<size_t>(kDecodeBenchmarkSize / 4) * (kDecodeBenchmarkSize / 4) * 16);
    if (astcenc_config_init(ASTCENC_PRF_LDR, 4, 4, 1, ASTCENC_PRE_FASTEST, 0, &config) != ASTCENC_SUCCESS ||
        astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
        return {};
    void* slices[1] = {pixels.data()};
    astcenc_image image{kDecodeBenchmarkSize, kDecodeBenchmarkSize, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    const astcenc_error error = astcenc_compress_image(context, &image, &identity, blocks.data(), blocks.size(), 0);
    astcenc_context_free(context);
    return error == ASTCENC_SUCCESS ? blocks : std::vector<uint8_t>();
}

void BM_DecodeETC2BesideASTC(benchmark::State& state)
{
    const std::vector<uint8_t> etc2 = BenchmarkETC2Blocks();
    const std::vector<uint8_t> astc = BenchmarkASTCBlocks();
    astcenc_config config;
    astcenc_context* context = nullptr;
    if (astc.empty() || astcenc_config_init(ASTCENC_PRF_LDR, 4, 4, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS ||
        astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
    {
        state.SkipWithError("the ASTC codec could not be set up");
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kDecodeBenchmarkSize) * kDecodeBenchmarkSize * 4);
    std::vector<uint8_t> peerPixels(pixels.size());
    void* slices[1] = {peerPixels.data()};
    astcenc_image image{kDecodeBenchmarkSize, kDecodeBenchmarkSize, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    double etc2Seconds = 0.0;
    double astcSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        DecodeCompressedImage(kTexFormatETC2_RGB, kTexFormatRGBA32, kDecodeBenchmarkSize, kDecodeBenchmarkSize, etc2.data(),
                              kDecodeBenchmarkSize, kDecodeBenchmarkSize, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        const auto middle = std::chrono::steady_clock::now();
        astcenc_decompress_image(context, astc.data(), astc.size(), &image, &identity, 0);
        astcenc_decompress_reset(context);
        benchmark::DoNotOptimize(peerPixels.data());
        const auto end = std::chrono::steady_clock::now();
        etc2Seconds += std::chrono::duration<double>(middle - start).count();
        astcSeconds += std::chrono::duration<double>(end - middle).count();
    }
    astcenc_context_free(context);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["etc2_ms"] = etc2Seconds * 1000.0 / iterations;
    state.counters["astc_ms"] = astcSeconds * 1000.0 / iterations;
    state.counters["ratio"] = astcSeconds > 0.0 ? etc2Seconds / astcSeconds : 0.0;
    state.SetItemsProcessed(state.iterations() * kDecodeBenchmarkSize * kDecodeBenchmarkSize);
}
} // namespace

BENCHMARK(BM_DecodeETC2BesideASTC)->Unit(benchmark::kMillisecond);
