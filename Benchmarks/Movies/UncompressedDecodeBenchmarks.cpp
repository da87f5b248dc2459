#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "App/Media/Movies/Tests/TestFrameReader.h"
#include "App/Media/Movies/VideoTrackDecoder.h"
#include "ScriptingApi/Core/Geometry.h"

// UncompressedFrameDecoder::DecodeFrame of a 24-bit 640 x 480 bottom-up
// frame (the reader double hands out the same bytes; the decoder converts
// them into its pixel buffer, sets them into the frame texture and applies
// it) beside the baseline: a plain loop over the same bytes writing the same
// RGBA pixels (alpha kept) into an array, with no kit code around it. The
// goal: the decoder costs at most 1.5 times the baseline and allocates no
// managed object per frame. BM_UncompressedDecodeRatio times both in turn and
// reports the ratio and the objects made per frame.

namespace
{
using VeltoEngine::Color32;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

struct DecodeFixture
{
    managed::Ref<movietest::TestFrameReader> reader;
    managed::Ref<MovieKit::VideoTrackDecoder> decoder;
    managed::Ref<VeltoEngine::Texture2D> texture;
    std::vector<uint8_t> bytes;
    std::vector<Color32> pixels;

    DecodeFixture()
    {
        movietest::StartMovieKitEngine();
        managed::Ref<MovieKit::VideoTrackInfo> track = managed::New<MovieKit::VideoTrackInfo>();
        track->width = kWidth;
        track->height = kHeight;
        track->bitsPerPixel = 24;
        bytes.resize(static_cast<size_t>(kWidth) * kHeight * 3);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        pixels.resize(static_cast<size_t>(kWidth) * kHeight);
        reader = managed::New<movietest::TestFrameReader>(track.Get());
        reader->AddFrame(bytes);
        decoder = MovieKit::VideoTrackDecoder::CreateFor(track.Get());
        decoder->Init(texture, reader.Get(), nullptr);
    }
};

DecodeFixture& Fixture()
{
    static DecodeFixture fixture;
    return fixture;
}

void BaselineConvert(const std::vector<uint8_t>& bytes, std::vector<Color32>& pixels)
{
    const uint8_t* source = bytes.data();
    Color32* destination = pixels.data();
    const size_t count = pixels.size();
    for (size_t i = 0; i < count; ++i, source += 3)
    {
        destination[i].r = source[2];
        destination[i].g = source[1];
        destination[i].b = source[0];
    }
}

void BM_UncompressedDecodeFrame(benchmark::State& state)
{
    DecodeFixture& fixture = Fixture();
    for (auto _ : state)
        fixture.decoder->DecodeFrame(0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.bytes.size()));
}
BENCHMARK(BM_UncompressedDecodeFrame)->Unit(benchmark::kMicrosecond);

void BM_UncompressedDecodeBaseline(benchmark::State& state)
{
    DecodeFixture& fixture = Fixture();
    for (auto _ : state)
    {
        BaselineConvert(fixture.bytes, fixture.pixels);
        benchmark::DoNotOptimize(fixture.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.bytes.size()));
}
BENCHMARK(BM_UncompressedDecodeBaseline)->Unit(benchmark::kMicrosecond);

// Where the decoder's time goes: its conversion loop alone, and the texture's
// pixel set and apply alone.
void BM_UncompressedDecodeConvertOnly(benchmark::State& state)
{
    DecodeFixture& fixture = Fixture();
    managed::Ref<managed::Array<Color32>> pixels = managed::NewArray<Color32>(kWidth * kHeight);
    for (auto _ : state)
    {
        MovieKit::UncompressedFrameDecoder::ConvertPixels(fixture.bytes.data(), kWidth * kHeight, 24, pixels->Data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UncompressedDecodeConvertOnly)->Unit(benchmark::kMicrosecond);

void BM_UncompressedDecodeTextureOnly(benchmark::State& state)
{
    DecodeFixture& fixture = Fixture();
    managed::Ref<managed::Array<Color32>> pixels = managed::NewArray<Color32>(kWidth * kHeight);
    for (auto _ : state)
    {
        fixture.texture->SetPixels32(pixels.Get());
        fixture.texture->ApplyUpdatingMipmaps(false);
    }
}
BENCHMARK(BM_UncompressedDecodeTextureOnly)->Unit(benchmark::kMicrosecond);

// Both in turn, a frame each, in the same run: the ratio of their times and
// the managed objects the decoder made per frame.
void BM_UncompressedDecodeRatio(benchmark::State& state)
{
    DecodeFixture& fixture = Fixture();
    using Clock = std::chrono::steady_clock;
    Clock::duration decoder{}, baseline{};
    int64_t made = 0;
    for (auto _ : state)
    {
        const int64_t before = managed::ObjectHeap::GetThreadMadeCount();
        const Clock::time_point start = Clock::now();
        fixture.decoder->DecodeFrame(0);
        const Clock::time_point middle = Clock::now();
        made += managed::ObjectHeap::GetThreadMadeCount() - before;
        BaselineConvert(fixture.bytes, fixture.pixels);
        benchmark::DoNotOptimize(fixture.pixels.data());
        benchmark::ClobberMemory();
        const Clock::time_point end = Clock::now();
        decoder += middle - start;
        baseline += end - middle;
    }
    state.counters["ratio"] = baseline.count() > 0 ? double(decoder.count()) / double(baseline.count()) : 0.0;
    state.counters["objects_per_frame"] = state.iterations() > 0 ? double(made) / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_UncompressedDecodeRatio)->Unit(benchmark::kMicrosecond);
} // namespace
