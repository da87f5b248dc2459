// Fuzz target of the HTTP source's byte loop (MjpegCollector) fed from
// memory. A first byte 'R' repeats the rest until past the collector's cap,
// so that long images reach it.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include <vector>

#include "App/Media/Movies/Fuzz/MovieFuzzSupport.h"
#include "App/Media/Movies/LiveSources.h"

namespace
{
void WriteCollectorSeeds(const char* folder)
{
    const std::string part = "--frame\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8\x01\x02\xFF\xD9\r\n";
    WriteFuzzSeed(folder, "parts", std::vector<uint8_t>(part.begin(), part.end()));
    WriteFuzzSeed(folder, "restart", {0xFF, 0xD8, 1, 0xFF, 0xD8, 2, 0xFF, 0xD9, 0xFF, 0xFF, 0xD8, 3, 0xFF, 0xD9});
    WriteFuzzSeed(folder, "long", {'R', 0xFF, 0xD8, 5, 5, 5, 5});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteCollectorSeeds);
    moviefuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    moviefuzz::RunExpectingOnlyDataErrors([&] {
        const bool repeat = size > 1 && data[0] == 'R';
        const uint8_t* body = repeat ? data + 1 : data;
        const size_t length = repeat ? size - 1 : size;
        const size_t total = repeat ? MovieKit::MjpegCollector::kCap + 64 * length : length;
        managed::Ref<MovieKit::MjpegCollector> collector = managed::New<MovieKit::MjpegCollector>();
        for (size_t i = 0; i < total; ++i)
            if (managed::Ref<managed::Array<uint8_t>> image = collector->Push(body[i % length]))
            {
                const int32_t n = image->GetLength();
                if (n < 4 || n > MovieKit::MjpegCollector::kCap || image->Data()[0] != 0xFF || image->Data()[1] != 0xD8 ||
                    image->Data()[n - 2] != 0xFF || image->Data()[n - 1] != 0xD9)
                    std::abort();
            }
    });
    return 0;
}
