#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "App/Media/Movies/Tests/TestFrameReader.h"
#include "App/Media/Movies/VideoTrackDecoder.h"
#include "Benchmarks/GLESBenchmarkDevice.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Object.h"

// UncompressedFrameDecoder::DecodeFrame of a 24-bit 640 x 480 bottom-up
// frame (the reader double hands out the same bytes; the decoder converts
// them into the frame texture and uploads it) on the OpenGL ES device of
// Mesa's software driver, beside the baseline: the same work with raw GL, a
// plain loop converting the same bytes into an RGB array of the texture's
// size, then glTexSubImage2D into a GL texture of the same size and format.
// The goal: the decoder costs at most 1.5 times the baseline and allocates
// no managed object per frame. BM_UncompressedDecodeRatio times both in turn
// and reports the ratio, the objects made per frame and, from the GL layer's
// own entry points, the frames and bytes each side uploaded: the two must
// match.

namespace
{
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr size_t kTextureBytes = static_cast<size_t>(kWidth) * kHeight * 3;

// The texture uploads each side makes, counted at the GL layer.
struct UploadCount
{
    int64_t uploads = 0;
    int64_t bytes = 0;
};
UploadCount s_Uploads;
decltype(GLApi::glTexSubImage2D) s_TexSubImage2D = nullptr;
decltype(GLApi::glTexImage2D) s_TexImage2D = nullptr;

int64_t UploadBytes(GLsizei width, GLsizei height, GLenum format)
{
    const int64_t channels = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == GL_RG ? 2 : 1;
    return static_cast<int64_t>(width) * height * channels;
}

void GL_APIENTRY CountedTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                      const void* pixels)
{
    ++s_Uploads.uploads;
    s_Uploads.bytes += UploadBytes(width, height, format);
    s_TexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

void GL_APIENTRY CountedTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                                   GLenum format, GLenum type, const void* pixels)
{
    ++s_Uploads.uploads;
    s_Uploads.bytes += UploadBytes(width, height, format);
    s_TexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

struct DecodeFixture
{
    GfxDeviceGLES* device = nullptr;
    managed::Ref<movietest::TestFrameReader> reader;
    managed::Ref<MovieKit::VideoTrackDecoder> decoder;
    managed::Ref<VeltoEngine::Texture2D> texture;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> converted;
    GLuint baselineTexture = 0;

    DecodeFixture()
    {
        movietest::StartMovieKitEngine();
        device = GetGLESBenchmarkDevice();
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        GLApi& api = device->GetApi();
        s_TexSubImage2D = api.glTexSubImage2D;
        s_TexImage2D = api.glTexImage2D;
        api.glTexSubImage2D = &CountedTexSubImage2D;
        api.glTexImage2D = &CountedTexImage2D;
        managed::Ref<MovieKit::VideoTrackInfo> track = managed::New<MovieKit::VideoTrackInfo>();
        track->width = kWidth;
        track->height = kHeight;
        track->bitsPerPixel = 24;
        bytes.resize(kTextureBytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        converted.resize(kTextureBytes);
        reader = managed::New<movietest::TestFrameReader>(track.Get());
        reader->AddFrame(bytes);
        decoder = MovieKit::VideoTrackDecoder::CreateFor(track.Get());
        decoder->Init(texture, reader.Get(), nullptr);
        // The baseline's texture as the device makes the frame texture's:
        // immutable sRGB storage of one level.
        api.glGenTextures(1, &baselineTexture);
        api.glBindTexture(GL_TEXTURE_2D, baselineTexture);
        api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_SRGB8, kWidth, kHeight);
        api.glBindTexture(GL_TEXTURE_2D, 0);
        device->InvalidateState();
    }

    // The frame texture and the baseline's go before the program ends, so
    // that the device's record of the frame texture does not outlive it.
    ~DecodeFixture()
    {
        if (device == nullptr)
            return;
        if (texture.Get() != nullptr)
            VeltoEngine::Object::DestroyImmediateNoAssets(texture.Get());
        if (baselineTexture != 0)
            device->GetApi().glDeleteTextures(1, &baselineTexture);
    }
};

DecodeFixture& Fixture()
{
    static DecodeFixture fixture;
    return fixture;
}

bool FixtureReady(benchmark::State& state)
{
    if (Fixture().device != nullptr)
        return true;
    state.SkipWithError("no OpenGL ES device");
    return false;
}

void BaselineConvert(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels)
{
    const uint8_t* source = bytes.data();
    uint8_t* destination = pixels.data();
    const size_t count = pixels.size() / 3;
    for (size_t i = 0; i < count; ++i, source += 3, destination += 3)
    {
        destination[0] = source[2];
        destination[1] = source[1];
        destination[2] = source[0];
    }
}

void BaselineFrame(DecodeFixture& fixture)
{
    BaselineConvert(fixture.bytes, fixture.converted);
    GLApi& api = fixture.device->GetApi();
    api.glBindTexture(GL_TEXTURE_2D, fixture.baselineTexture);
    api.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, fixture.converted.data());
    api.glBindTexture(GL_TEXTURE_2D, 0);
    api.glFinish();
}

void DecoderFrame(DecodeFixture& fixture)
{
    fixture.decoder->DecodeFrame(0);
    fixture.device->GetApi().glFinish();
}

void BM_UncompressedDecodeFrame(benchmark::State& state)
{
    if (!FixtureReady(state))
        return;
    DecodeFixture& fixture = Fixture();
    for (auto _ : state)
        DecoderFrame(fixture);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.bytes.size()));
}
BENCHMARK(BM_UncompressedDecodeFrame)->Unit(benchmark::kMicrosecond);

void BM_UncompressedDecodeBaseline(benchmark::State& state)
{
    if (!FixtureReady(state))
        return;
    DecodeFixture& fixture = Fixture();
    for (auto _ : state)
        BaselineFrame(fixture);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.bytes.size()));
}
BENCHMARK(BM_UncompressedDecodeBaseline)->Unit(benchmark::kMicrosecond);

// Where the decoder's time goes: its conversion loop alone.
void BM_UncompressedDecodeConvertOnly(benchmark::State& state)
{
    if (!FixtureReady(state))
        return;
    DecodeFixture& fixture = Fixture();
    std::vector<uint8_t> pixels(kTextureBytes);
    for (auto _ : state)
    {
        MovieKit::UncompressedFrameDecoder::ConvertPixelsToTexture(fixture.bytes.data(), kWidth * kHeight, 24, pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UncompressedDecodeConvertOnly)->Unit(benchmark::kMicrosecond);

// Both in turn, a frame each, in the same run: the ratio of their times, the
// managed objects the decoder made per frame, and each side's frames and
// uploaded bytes. Before the loop the frame texture must hold the baseline's
// converted bytes.
void BM_UncompressedDecodeRatio(benchmark::State& state)
{
    if (!FixtureReady(state))
        return;
    DecodeFixture& fixture = Fixture();
    DecoderFrame(fixture);
    BaselineFrame(fixture);
    managed::Ref<managed::Array<uint8_t>> held = fixture.texture->GetRawTextureData();
    if (!held || static_cast<size_t>(held->GetLength()) != kTextureBytes ||
        std::memcmp(held->Data(), fixture.converted.data(), kTextureBytes) != 0)
    {
        state.SkipWithError("the frame texture does not hold the baseline's pixels");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration decoder{}, baseline{};
    int64_t made = 0;
    UploadCount decoderUploads, baselineUploads;
    for (auto _ : state)
    {
        const int64_t before = managed::ObjectHeap::GetThreadMadeCount();
        const UploadCount start = s_Uploads;
        const Clock::time_point begin = Clock::now();
        DecoderFrame(fixture);
        const Clock::time_point middle = Clock::now();
        const UploadCount between = s_Uploads;
        made += managed::ObjectHeap::GetThreadMadeCount() - before;
        BaselineFrame(fixture);
        const Clock::time_point end = Clock::now();
        decoder += middle - begin;
        baseline += end - middle;
        decoderUploads.uploads += between.uploads - start.uploads;
        decoderUploads.bytes += between.bytes - start.bytes;
        baselineUploads.uploads += s_Uploads.uploads - between.uploads;
        baselineUploads.bytes += s_Uploads.bytes - between.bytes;
    }
    if (decoderUploads.uploads != baselineUploads.uploads || decoderUploads.bytes != baselineUploads.bytes)
    {
        state.SkipWithError(("the two sides uploaded differently: " + std::to_string(decoderUploads.uploads) + " and " +
                             std::to_string(baselineUploads.uploads) + " uploads, " + std::to_string(decoderUploads.bytes) + " and " +
                             std::to_string(baselineUploads.bytes) + " bytes")
                                .c_str());
        return;
    }
    state.counters["ratio"] = baseline.count() > 0 ? double(decoder.count()) / double(baseline.count()) : 0.0;
    state.counters["objects_per_frame"] = state.iterations() > 0 ? double(made) / double(state.iterations()) : 0.0;
    state.counters["decoder_frames"] = double(decoderUploads.uploads);
    state.counters["baseline_frames"] = double(baselineUploads.uploads);
    state.counters["decoder_bytes"] = double(decoderUploads.bytes);
    state.counters["baseline_bytes"] = double(baselineUploads.bytes);
}
BENCHMARK(BM_UncompressedDecodeRatio)->Unit(benchmark::kMicrosecond);
} // namespace
