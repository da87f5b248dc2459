/*
 * Times two ways of decoding the same pseudo-random bytes into ColorRGBAf values. Each benchmark
 * takes its format from a small table by the range argument and builds its own level, which comes
 * out identical in both because the generator starts from a fixed seed. The per-pixel benchmark
 * also runs the rectangle read once and compares the two results before its timing loop; the row
 * benchmark does no comparison of its own.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Image/TexturePixelAccess.h"

// Reading a 1024 x 1024 level as float colours with GetTexturePixels (one
// loop per format over whole rows) beside one ReadPixelColor call per pixel,
// the codec the rows must agree with; both outputs are checked equal before
// timing. Goal: the rectangle read in less time than the per-pixel calls, for
// RGBA32 (range 0), RGB24 (1) and RGBAHalf (2).
namespace
{
constexpr int kPixelAccessBenchSize = 1024;
constexpr TextureFormat kPixelAccessBenchFormats[3] = {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatRGBAHalf};

std::vector<uint8_t> PixelAccessBenchLevel(TextureFormat format)
{
    // Bytes per pixel. Whatever is not RGBA32 or RGB24 counts as 8, so a format added to the table
    // needs its size here.
    const int bytes = format == kTexFormatRGBA32 ? 4 : format == kTexFormatRGB24 ? 3 : 8;
    std::vector<uint8_t> level(static_cast<size_t>(kPixelAccessBenchSize) * kPixelAccessBenchSize * bytes);
    uint32_t seed = 12345;
    for (uint8_t& byte : level)
    {
        // Unsigned arithmetic wraps modulo 2^32, as this generator needs. The top byte is used
        // because the low bits of such a sequence repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    // Half exponents below 30 keep every value finite.
    if (format == kTexFormatRGBAHalf)
        for (size_t i = 1; i < level.size(); i += 2)
            level[i] &= 0x77;
    // For half levels the mask acts on the odd bytes, the high byte of each little-endian half:
    // 0xFF becomes 0x77, which clears the sign and leaves exponent 29. With no NaN present, the
    // comparison with != can be trusted to find equal values equal.
    return level;
}

void ReadPixelAccessBenchPerPixel(const std::vector<uint8_t>& level, TextureFormat format, std::vector<ColorRGBAf>& colors)
{
    // The pixel size follows from the two lengths: 3145728 / 1048576 = 3 for RGB24. So colors must
    // already hold one entry per pixel and must not be empty.
    const size_t bytes = level.size() / colors.size();
    for (size_t i = 0; i < colors.size(); ++i)
        ReadPixelColor(level.data() + i * bytes, format, colors[i]);
}

// Exact comparison without tolerance; b must be at least as long as a.
bool SamePixelAccessColors(const std::vector<ColorRGBAf>& a, const std::vector<ColorRGBAf>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a)
            return false;
    return true;
}

void BM_GetTexturePixelsRows(benchmark::State& state)
{
    const TextureFormat format = kPixelAccessBenchFormats[state.range(0)];
    const std::vector<uint8_t> level = PixelAccessBenchLevel(format);
    std::vector<ColorRGBAf> colors(static_cast<size_t>(kPixelAccessBenchSize) * kPixelAccessBenchSize);
    for (auto _ : state)
    {
        GetTexturePixels(level.data(), kPixelAccessBenchSize, kPixelAccessBenchSize, format, 0, 0, kPixelAccessBenchSize,
                         kPixelAccessBenchSize, colors.data());
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colors.size()));
}

void BM_ReadPixelColorPerPixel(benchmark::State& state)
{
    const TextureFormat format = kPixelAccessBenchFormats[state.range(0)];
    const std::vector<uint8_t> level = PixelAccessBenchLevel(format);
    std::vector<ColorRGBAf> expected(static_cast<size_t>(kPixelAccessBenchSize) * kPixelAccessBenchSize);
    GetTexturePixels(level.data(), kPixelAccessBenchSize, kPixelAccessBenchSize, format, 0, 0, kPixelAccessBenchSize, kPixelAccessBenchSize,
                     expected.data());
    std::vector<ColorRGBAf> colors(expected.size());
    ReadPixelAccessBenchPerPixel(level, format, colors);
    // Returning before the loop leaves a failed run with an error and no timing.
    if (!SamePixelAccessColors(expected, colors))
    {
        state.SkipWithError("the rectangle read and the pixel codec disagree");
        return;
    }
    for (auto _ : state)
    {
        ReadPixelAccessBenchPerPixel(level, format, colors);
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colors.size()));
}
} // namespace

BENCHMARK(BM_GetTexturePixelsRows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPixelColorPerPixel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
