/*
 * Times BlitImage and its peers on identical pixels, so that their figures can be set side by
 * side. The layout benchmarks take a row of kSwscalePairs by their argument and fill the source
 * from one fixed seed; the float benchmarks copy one array made on first use. A peer first runs
 * once beside BlitImage, and its timed loop starts only when the two whole buffers match. Images
 * and the converter context are made before the loops, so only conversion is measured.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The library's headers declare C functions; without C linkage here the C++ build would look for
// mangled names and fail to link.
extern "C"
{
#include <libswscale/swscale.h>
}

#include "Runtime/Graphics/Image/ImageBlit.h"

// Converting a 2048 x 2048 image between pixel layouts with BlitImage, beside
// libswscale's unscaled converters for the same layouts (ARGB32 to RGBA32,
// RGB24 to ARGB32, BGRA32 to RGBA32) and, for RGBAFloat to ARGB32, beside a
// plain per-pixel loop of the same rule. Each peer's output is checked equal
// to BlitImage's before timing. Goals: BlitImage within the library's time;
// RGBAFloat to ARGB32 in at most half the plain loop's time.

namespace
{
constexpr int kImageBenchmarkSize = 2048;

// Tightly packed pixels with a view onto them. The view points into this object's own vector, so a
// copied BenchmarkImage could not count on its view showing its own bytes.
struct BenchmarkImage
{
    std::vector<uint8_t> bytes;
    ImageView view;

    BenchmarkImage(TextureFormat format, int bytesPerPixel, bool random)
        : bytes(static_cast<size_t>(kImageBenchmarkSize) * kImageBenchmarkSize * bytesPerPixel)
    {
        if (random)
        {
            // The fixed seed gives equal bytes for equal sizes, which lets separate benchmarks
            // convert the same source.
            std::mt19937 generator(17);
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(generator());
        }
        // Set only once the vector has its final size, as a later reallocation would leave the
        // view dangling. Rows have no padding: RGB24 takes 2048 * 3 = 6144 bytes.
        view = ImageView(kImageBenchmarkSize, kImageBenchmarkSize, kImageBenchmarkSize * bytesPerPixel, format, bytes.data());
    }
};

// One conversion named for both sides. Only the source carries a pixel size, because the
// benchmarks allocate 4 bytes a pixel for the destination; a row with another destination size
// would need that changed.
struct SwscalePair
{
    TextureFormat sourceFormat;
    int sourceBytes;
    AVPixelFormat sourcePeer;
    TextureFormat destinationFormat;
    AVPixelFormat destinationPeer;
};

constexpr SwscalePair kSwscalePairs[] = {
    {kTexFormatARGB32, 4, AV_PIX_FMT_ARGB, kTexFormatRGBA32, AV_PIX_FMT_RGBA},
    {kTexFormatRGB24, 3, AV_PIX_FMT_RGB24, kTexFormatARGB32, AV_PIX_FMT_ARGB},
    {kTexFormatBGRA32, 4, AV_PIX_FMT_BGRA, kTexFormatRGBA32, AV_PIX_FMT_RGBA},
};

void SwscaleConvert(SwsContext* context, const BenchmarkImage& source, BenchmarkImage& destination)
{
    const uint8_t* sourcePlanes[1] = {source.bytes.data()};
    const int sourceStrides[1] = {source.view.rowBytes};
    uint8_t* destinationPlanes[1] = {destination.bytes.data()};
    const int destinationStrides[1] = {destination.view.rowBytes};
    // The slice starts at row 0 and is 2048 rows high, so one call converts the whole image.
    sws_scale(context, sourcePlanes, sourceStrides, 0, kImageBenchmarkSize, destinationPlanes, destinationStrides);
}

void BM_BlitImageConvert(benchmark::State& state)
{
    const SwscalePair& pair = kSwscalePairs[state.range(0)];
    const BenchmarkImage source(pair.sourceFormat, pair.sourceBytes, true);
    BenchmarkImage destination(pair.destinationFormat, 4, false);
    for (auto _ : state)
    {
        BlitImage(source.view, destination.view, kImageBlitNone);
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    // Throughput counts bytes written, not read: 16 MiB an iteration even for RGB24, whose source
    // is 12 MiB.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(destination.bytes.size()));
}

void BM_SwscaleConvert(benchmark::State& state)
{
    const SwscalePair& pair = kSwscalePairs[state.range(0)];
    const BenchmarkImage source(pair.sourceFormat, pair.sourceBytes, true);
    BenchmarkImage expected(pair.destinationFormat, 4, false);
    BlitImage(source.view, expected.view, kImageBlitNone);
    BenchmarkImage destination(pair.destinationFormat, 4, false);
    // Source and destination sizes are equal, so the context changes the layout without scaling.
    SwsContext* context = sws_getContext(kImageBenchmarkSize, kImageBenchmarkSize, pair.sourcePeer, kImageBenchmarkSize, kImageBenchmarkSize,
                                         pair.destinationPeer, SWS_POINT, nullptr, nullptr, nullptr);
    if (!context)
    {
        state.SkipWithError("sws_getContext failed");
        return;
    }
    SwscaleConvert(context, source, destination);
    if (destination.bytes != expected.bytes)
    {
        // The context is owned here and must be freed on this early exit as well as after the
        // loop.
        sws_freeContext(context);
        state.SkipWithError("libswscale and BlitImage disagree");
        return;
    }
    for (auto _ : state)
    {
        SwscaleConvert(context, source, destination);
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    sws_freeContext(context);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(destination.bytes.size()));
}

const std::vector<float>& RGBAFloatBenchmarkPixels()
{
    // Built once, on the first call, and then shared: 2048 * 2048 * 4 floats, or 64 MiB.
    static const std::vector<float> pixels = []
    {
        std::vector<float> out(static_cast<size_t>(kImageBenchmarkSize) * kImageBenchmarkSize * 4);
        std::mt19937 generator(5);
        // The range reaches past 0 and 1 on both sides, so the clamps are exercised too.
        std::uniform_real_distribution<float> value(-0.1f, 1.1f);
        for (float& v : out)
            v = value(generator);
        return out;
    }();
    return pixels;
}

uint8_t PlainFloatToByte(float value)
{
    // Written as a negated comparison so that NaN, which compares false, also gives 0. Negatives
    // must stop here, since converting an out-of-range float to uint8_t is undefined.
    if (!(value > 0.0f))
        return 0;
    // Capped, scaled and rounded half up: 0.5 gives 127.5 + 0.5 = 128, and 1.1 is capped to 1 and
    // gives 255.5, cut to 255.
    return static_cast<uint8_t>((value < 1.0f ? value : 1.0f) * 255.0f + 0.5f);
}

void PlainRGBAFloatToARGB32(const float* source, uint8_t* destination, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, source += 4, destination += 4)
    {
        // Alpha moves to the front: RGBA (1, 0.5, 0, 1) becomes the bytes 255, 255, 128, 0.
        destination[0] = PlainFloatToByte(source[3]);
        destination[1] = PlainFloatToByte(source[0]);
        destination[2] = PlainFloatToByte(source[1]);
        destination[3] = PlainFloatToByte(source[2]);
    }
}

void BM_BlitImageRGBAFloatToARGB32(benchmark::State& state)
{
    std::vector<float> pixels = RGBAFloatBenchmarkPixels();
    // A row is 2048 pixels of four 4-byte floats, hence the 16.
    const ImageView source(kImageBenchmarkSize, kImageBenchmarkSize, kImageBenchmarkSize * 16, kTexFormatRGBAFloat, pixels.data());
    BenchmarkImage destination(kTexFormatARGB32, 4, false);
    for (auto _ : state)
    {
        BlitImage(source, destination.view, kImageBlitNone);
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kImageBenchmarkSize * kImageBenchmarkSize);
}

void BM_PlainRGBAFloatToARGB32(benchmark::State& state)
{
    std::vector<float> pixels = RGBAFloatBenchmarkPixels();
    const ImageView source(kImageBenchmarkSize, kImageBenchmarkSize, kImageBenchmarkSize * 16, kTexFormatRGBAFloat, pixels.data());
    BenchmarkImage expected(kTexFormatARGB32, 4, false);
    BlitImage(source, expected.view, kImageBlitNone);
    BenchmarkImage destination(kTexFormatARGB32, 4, false);
    const size_t count = static_cast<size_t>(kImageBenchmarkSize) * kImageBenchmarkSize;
    PlainRGBAFloatToARGB32(pixels.data(), destination.bytes.data(), count);
    if (destination.bytes != expected.bytes)
    {
        state.SkipWithError("the plain loop and BlitImage disagree");
        return;
    }
    for (auto _ : state)
    {
        PlainRGBAFloatToARGB32(pixels.data(), destination.bytes.data(), count);
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
} // namespace

// DenseRange includes both ends, so 0 to 2 covers the three rows of kSwscalePairs; a new row needs
// both ranges widened.
BENCHMARK(BM_BlitImageConvert)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwscaleConvert)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitImageRGBAFloatToARGB32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRGBAFloatToARGB32)->Unit(benchmark::kMillisecond);
