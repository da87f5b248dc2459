// Fuzz target of the JPEG-sequence reader: the marker index over arbitrary
// bytes, then every image it found.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include <vector>

#include "App/Media/Movies/Fuzz/MovieFuzzSupport.h"
#include "App/Media/Movies/SequenceReaders.h"

namespace
{
void WriteSequenceSeeds(const char* folder)
{
    // In order: two complete images back to back, of 6 and 5 bytes; a doubled 0xFF before the
    // start marker and a surplus end marker; an end marker before any start, then an image that
    // never ends.
    const std::vector<uint8_t> seeds[] = {
        {0xFF, 0xD8, 1, 2, 0xFF, 0xD9, 0xFF, 0xD8, 3, 0xFF, 0xD9},
        {0xFF, 0xFF, 0xD8, 0xFF, 0xD9, 0xFF, 0xD9},
        {0xFF, 0xD9, 0xFF, 0xD8, 7, 7, 0xFF},
    };
    int index = 0;
    for (const std::vector<uint8_t>& seed : seeds)
        WriteFuzzSeed(folder, "sequence-" + std::to_string(index++), seed);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Comes before the runtime starts, as these seeds are plain bytes and need no managed objects.
    WriteFuzzSeedsAndExitWhenAsked(&WriteSequenceSeeds);
    moviefuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    moviefuzz::RunExpectingOnlyDataErrors([&] {
        managed::Ref<MovieKit::JpegSequenceReader> reader = managed::New<MovieKit::JpegSequenceReader>();
        reader->Init(moviefuzz::StreamOver(data, size).Get(), nullptr);
        managed::Ref<managed::Array<uint8_t>> image;
        const int32_t frames = reader->GetVideoTrack()->frameCount;
        // The bytes read must match the size the index gives for the same frame.
        for (int32_t frame = 0; frame < frames; ++frame)
            if (reader->ReadVideoFrame(image) != reader->ImageSize(frame))
                std::abort();
        // One read past the last image must return 0 and leave the position at the frame count,
        // also when no image was found.
        if (reader->ReadVideoFrame(image) != 0 || reader->GetVideoPosition() != frames)
            std::abort();
    });
    return 0;
}
