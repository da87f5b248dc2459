// Fuzz target of MovieOpener::Open over arbitrary streams (the engine's
// textures underneath), then every frame through the video decoder and the
// audio through the reader.
//
// The frame texture of an uncompressed movie is as large as its header
// claims; inputs whose uncompressed frame would pass 64 times their own size
// open without video, so that a run's memory follows its input.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include "App/Media/Movies/Fuzz/MovieFuzzSupport.h"
#include "App/Media/Movies/MovieOpener.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "ScriptingApi/Core/Object.h"

namespace
{
bool UncompressedFrameFits(const uint8_t* data, size_t size)
{
    bool fits = true;
    moviefuzz::RunExpectingOnlyKitErrors([&] {
        managed::Ref<managed::MemoryStream> stream = moviefuzz::StreamOver(data, size);
        managed::Ref<MovieKit::ContainerReader> reader = MovieKit::ContainerReader::ForStream(stream.Get());
        reader->Init(stream.Get(), nullptr);
        const MovieKit::VideoTrackInfo* track = reader->GetVideoTrack().Get();
        if (track != nullptr && (track->codec == 0 || track->codec == MovieKit::kFourCC_DIB))
            fits = static_cast<int64_t>(track->width) * track->height * 4 <= static_cast<int64_t>(size) * 64 + 4096;
    });
    return fits;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&moviefuzz::WriteSeeds);
    movietest::StartMovieKitEngine();
    // Bad frames are logged on almost every run.
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool withVideo = UncompressedFrameFits(data, size);
    moviefuzz::RunExpectingOnlyKitErrors([&] {
        managed::Ref<MovieKit::MovieLoadOptions> options = MovieKit::MovieLoadOptions::CreateDefault();
        options->skipVideo = !withVideo;
        // The audio clip belongs to the engine's audio module: the samples
        // are read through the reader below.
        options->skipAudio = true;
        managed::Ref<VeltoEngine::Texture2D> texture;
        managed::Ref<managed::Object> clip;
        managed::Ref<MovieKit::OpenedMovie> movie = MovieKit::MovieOpener::OpenStream(moviefuzz::StreamOver(data, size).Get(), texture, clip, options.Get());
        struct Unloader
        {
            MovieKit::OpenedMovie* movie;
            ~Unloader() { MovieKit::MovieOpener::Unload(movie); }
        } unload{movie.Get()};
        MovieKit::ContainerReader* reader = movie->reader.Get();
        if (movie->videoDecoder)
        {
            const int32_t frames = reader->GetVideoTrack()->frameCount;
            for (int32_t frame = 0; frame < frames && frame < 256; ++frame)
                movie->videoDecoder->DecodeNext();
        }
        if (reader->HasAudio())
        {
            managed::Ref<managed::Array<uint8_t>> buffer;
            int32_t run = 1;
            for (int step = 0; step < 64 && reader->GetAudioPosition() < reader->GetAudioTrack()->sampleFrameCount; ++step)
            {
                reader->ReadAudioSamples(buffer, run);
                run = run * 3 % 257 + 1;
            }
        }
    });
    movietest::RunDelayedDestroys();
    return 0;
}
