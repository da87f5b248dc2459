// Fuzz target of the RIFF walker: arbitrary bytes walked to the end with
// handlers that read a few values at the parser's position.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include "App/Media/Movies/Fuzz/MovieFuzzSupport.h"

namespace
{
bool ReadFormOrList(MovieKit::RiffChunkParser* parser, uint32_t type, int32_t length)
{
    int64_t position = parser->GetPosition();
    if (length >= 4)
        parser->GetReader()->ReadUInt32(position);
    return (type & 1) == 0;
}

void ReadChunk(MovieKit::RiffChunkParser* parser, uint32_t, int32_t size, int32_t)
{
    int64_t position = parser->GetPosition();
    if (size >= 8)
        parser->GetReader()->ReadInt64(position);
    parser->GetReader()->ReadUInt16(position);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    moviefuzz::InitializeFuzzer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    moviefuzz::RunExpectingOnlyDataErrors([&] {
        managed::Ref<MovieKit::RiffChunkParser> parser =
            managed::New<MovieKit::RiffChunkParser>(managed::New<MovieKit::LockedBinaryReader>(moviefuzz::StreamOver(data, size).Get()).Get());
        managed::Ref<MovieKit::RiffChunkHandler> chunk = MovieKit::RiffChunkHandler::Create(&ReadChunk);
        managed::Ref<MovieKit::RiffListHandler> list = MovieKit::RiffListHandler::Create(&ReadFormOrList);
        managed::Ref<MovieKit::RiffFormHandler> form = MovieKit::RiffFormHandler::Create(&ReadFormOrList);
        int64_t last = -1;
        while (parser->ReadNext(chunk.Get(), list.Get(), form.Get()))
        {
            if (parser->GetPosition() <= last)
                std::abort();
            last = parser->GetPosition();
        }
    });
    return 0;
}
