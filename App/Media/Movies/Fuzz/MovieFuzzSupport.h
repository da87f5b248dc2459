#pragma once

// Shared by the movie kit's fuzz targets: the runtime started once, the
// errors a run may end with, and the seed corpus written by the kit's writer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Media/Movies/MovieKitRegistration.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace moviefuzz
{
inline void StartRuntime()
{
    managed::InitializeRuntime();
    managed::LoadAssembly(MovieKit::kMovieKitAssembly);
}

// Runs body; only bad-data errors may end it, anything else stops the run.
template <class F> void RunExpectingOnlyDataErrors(F&& body)
{
    try
    {
        body();
    }
    catch (const managed::ManagedException& e)
    {
        managed::Object* error = e.GetException().Get();
        if (managed::As<MovieKit::RiffFormatError>(error) || managed::As<MovieKit::MovieFormatError>(error) ||
            managed::As<managed::EndOfStreamException>(error))
            return;
        std::fprintf(stderr, "unexpected error: %s\n", managed::String::ToUTF8(e.GetException()->ToString().Get()).c_str());
        std::abort();
    }
}

// Runs body; the kit's bad-data errors, its argument errors (the argument
// error itself, no subclass) and its not-supported errors may end it.
template <class F> void RunExpectingOnlyKitErrors(F&& body)
{
    RunExpectingOnlyDataErrors([&] {
        try
        {
            body();
        }
        catch (const managed::ManagedException& e)
        {
            managed::Object* error = e.GetException().Get();
            if (error->GetClass() == managed::ArgumentException::StaticClass() || managed::As<managed::NotSupportedException>(error))
                return;
            throw;
        }
    });
}

inline void WriteSeeds(const char* folder);

// A target's start: writes the seed corpus and exits when
// VELTO_FUZZ_WRITE_SEEDS names a folder, else starts the runtime.
inline void InitializeFuzzer()
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    StartRuntime();
}

inline managed::Ref<managed::MemoryStream> StreamOver(const uint8_t* data, size_t size)
{
    managed::Ref<managed::Array<uint8_t>> bytes = managed::NewArray<uint8_t>(static_cast<int32_t>(size));
    for (size_t i = 0; i < size; ++i)
        (*bytes)[static_cast<int32_t>(i)] = data[i];
    return managed::New<managed::MemoryStream>(bytes.Get());
}

// Movies written by the kit's writer: with and without audio, several
// segments, and a legacy-index variant made by hand from the first.
inline void WriteSeeds(const char* folder)
{
    StartRuntime();
    int index = 0;
    auto save = [&](const managed::Array<uint8_t>* bytes) {
        std::string path = std::string(folder) + "/movie-" + std::to_string(index++) + ".avi";
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(bytes->Data(), 1, static_cast<size_t>(bytes->GetLength()), file);
            std::fclose(file);
        }
    };
    for (int variant = 0; variant < 3; ++variant)
    {
        managed::Ref<managed::MemoryStream> stream = managed::New<managed::MemoryStream>();
        managed::Ref<MovieKit::AviContainerWriter> writer = managed::New<MovieKit::AviContainerWriter>(32, variant == 2 ? 120 : 2000000000);
        managed::Ref<MovieKit::VideoTrackInfo> video = managed::New<MovieKit::VideoTrackInfo>();
        video->codec = MovieKit::kFourCC_MJPG;
        video->bitsPerPixel = 24;
        managed::Ref<MovieKit::AudioTrackInfo> audio;
        if (variant != 0)
        {
            audio = managed::New<MovieKit::AudioTrackInfo>();
            audio->codec = 1;
            audio->formatTag = 1;
            audio->channels = 2;
            audio->bytesPerSampleFrame = 4;
            audio->sampleRate = 8000;
        }
        writer->Init(stream.Get(), video.Get(), audio.Get());
        for (int i = 0; i < 6; ++i)
        {
            managed::Ref<managed::Array<uint8_t>> frame = managed::NewArray<uint8_t>(13 + 9 * i);
            for (int32_t k = 0; k < frame->GetLength(); ++k)
                (*frame)[k] = static_cast<uint8_t>(i * 17 + k);
            writer->WriteVideoFrame(frame.Get(), -1);
            if (audio)
                writer->WriteAudioSamples(frame.Get(), 4 * (i + 1));
        }
        writer->Finish();
        save(stream->ToArray().Get());
    }
    // A legacy-index file: RIFF 'AVI ' with a header, one 'movi' frame and an 'idx1'.
    const uint8_t legacy[] = {
        'R', 'I', 'F', 'F', 196, 0, 0, 0, 'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T', 136, 0, 0, 0, 'h', 'd', 'r', 'l',
        'a', 'v', 'i', 'h', 56, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
        2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        'L', 'I', 'S', 'T', 64, 0, 0, 0, 's', 't', 'r', 'l', 's', 't', 'r', 'h', 16, 0, 0, 0, 'v', 'i', 'd', 's', 'M', 'J', 'P', 'G', 0, 0, 0, 0, 0, 0, 0, 0,
        's', 't', 'r', 'f', 24, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 'M', 'J', 'P', 'G', 0, 0, 0, 0,
        'L', 'I', 'S', 'T', 16, 0, 0, 0, 'm', 'o', 'v', 'i', '0', '0', 'd', 'b', 3, 0, 0, 0, 1, 2, 3, 0,
        'i', 'd', 'x', '1', 16, 0, 0, 0, '0', '0', 'd', 'b', 16, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0};
    managed::Ref<managed::Array<uint8_t>> bytes = managed::NewArray<uint8_t>(sizeof(legacy));
    for (size_t i = 0; i < sizeof(legacy); ++i)
        (*bytes)[static_cast<int32_t>(i)] = legacy[i];
    save(bytes.Get());
}
} // namespace moviefuzz
