// Fuzz target of the AVI reader: Init over arbitrary bytes, then every video
// frame and the audio in runs of varied length.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include "App/Media/Movies/AviContainerReader.h"
#include "App/Media/Movies/Fuzz/MovieFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    moviefuzz::InitializeFuzzer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    moviefuzz::RunExpectingOnlyDataErrors([&] {
        managed::Ref<MovieKit::AviContainerReader> reader = managed::New<MovieKit::AviContainerReader>();
        reader->Init(moviefuzz::StreamOver(data, size).Get(), nullptr);
        managed::Ref<managed::Array<uint8_t>> buffer;
        if (reader->HasVideo())
            for (int32_t frame = 0; frame < reader->GetVideoTrack()->frameCount; ++frame)
                reader->ReadVideoFrame(buffer);
        if (reader->HasAudio())
        {
            int32_t run = 1;
            for (int step = 0; step < 64 && reader->GetAudioPosition() < reader->GetAudioTrack()->sampleFrameCount; ++step)
            {
                reader->ReadAudioSamples(buffer, run);
                run = run * 3 % 257 + 1;
            }
        }
    });
    return 0;
}
