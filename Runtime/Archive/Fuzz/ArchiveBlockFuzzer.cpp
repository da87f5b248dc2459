// Fuzz target of the block decoders as the archive reader drives them: one
// LZMA or LZ4 block decoded whole into a buffer of exactly the declared size,
// or an LZMA block decoded as a stream in small windows with its input fed in
// small pieces.
//
// Input: a mode byte (bits 0-1: 1 LZMA, 2 or 3 LZ4, 0 LZMA streamed), two
// bytes of declared size (big-endian), then the stored block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Archive/Decompressor.h"
#include "Runtime/Archive/Fuzz/ArchiveFuzzSeeds.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
void WriteArchiveBlockSeeds(const char* folder)
{
    const std::vector<uint8_t> bytes = ArchiveFuzzSampleBytes(20000);
    for (uint8_t mode = 0; mode < 4; ++mode)
    {
        for (size_t size : {size_t(100), size_t(5000), size_t(20000)})
        {
            dynamic_array<uint8_t> packed(kMemTempAlloc);
            if (!ArchiveWriter::Compress(mode == 0 ? 1 : mode, bytes.data(), size, packed))
                continue;
            std::vector<uint8_t> seed = {mode, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
            seed.insert(seed.end(), packed.begin(), packed.end());
            WriteFuzzSeed(folder, "block-" + std::to_string(mode) + "-" + std::to_string(size), seed.data(), seed.size());
        }
    }
}

void DecodeStreamed(IDecompressor& decompressor, const uint8_t* stored, size_t storedSize, size_t declared)
{
    void* state = nullptr;
    if (!decompressor.ResetStreamState(&state))
        return;
    decompressor.LimitStreamOutput(state, declared);
    std::vector<uint8_t> window(97);
    size_t fed = 0;
    size_t produced = 0;
    while (produced < declared)
    {
        const size_t length = std::min(window.size(), declared - produced);
        size_t piece = std::min<size_t>(storedSize - fed, 61);
        size_t made = length;
        const bool last = fed + piece == storedSize && produced + length == declared;
        std::vector<uint8_t> input(stored + fed, stored + fed + piece);
        if (!decompressor.DecompressStream(state, input.data(), &piece, window.data(), &made, last) || made > length || piece > input.size())
            break;
        fed += piece;
        produced += made;
        if (piece == 0 && made == 0)
            break;
    }
    decompressor.ReleaseStreamState(state);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteArchiveBlockSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t mode = data[0] & 3;
    const size_t declared = (static_cast<size_t>(data[1]) << 8) | data[2];
    const uint8_t* stored = data + 3;
    const size_t storedSize = size - 3;
    IDecompressor* decompressor = CreateDecompressor(mode == 0 ? 1 : mode, kMemFile);
    if (mode == 0)
        DecodeStreamed(*decompressor, stored, storedSize, declared);
    else
    {
        std::vector<uint8_t> input(stored, stored + storedSize);
        uint8_t* output = static_cast<uint8_t*>(std::malloc(declared == 0 ? 1 : declared));
        size_t sourceLength = input.size();
        size_t produced = declared;
        if (decompressor->Decompress(input.data(), &sourceLength, output, &produced) && produced > declared)
            std::abort();
        std::free(output);
    }
    DestroyDecompressor(decompressor, kMemFile);
    return 0;
}
