// Fuzz target of the software texture decompression: the first bytes choose
// the source format, the destination layout, the level's width and height
// (1..64; powers of two for PVRTC) and whether the destination is the
// level's size or rounded up to whole 4 x 4 blocks; the rest are the level's
// blocks, held in a buffer of exactly the level's size (zeros after the
// input's end). The destination is exactly width x height pixels of the
// layout, as the callers allocate it, so any write past it is caught.
//
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
// Every format of the compressed set, and two without blocks.
const TextureFormat kSourceFormats[] = {
    kTexFormatDXT1,          kTexFormatDXT3,          kTexFormatDXT5,          kTexFormatBC6H,           kTexFormatBC7,
    kTexFormatBC4,           kTexFormatBC5,           kTexFormatDXT1Crunched,  kTexFormatDXT5Crunched,   kTexFormatPVRTC_RGB2,
    kTexFormatPVRTC_RGBA2,   kTexFormatPVRTC_RGB4,    kTexFormatPVRTC_RGBA4,   kTexFormatETC_RGB4,       kTexFormatEAC_R,
    kTexFormatEAC_R_Signed,  kTexFormatEAC_RG,        kTexFormatEAC_RG_Signed, kTexFormatETC2_RGB,       kTexFormatETC2_RGBA1,
    kTexFormatETC2_RGBA8,    kTexFormatASTC_RGB_4x4,  kTexFormatASTC_RGB_5x5,  kTexFormatASTC_RGB_6x6,   kTexFormatASTC_RGB_8x8,
    kTexFormatASTC_RGB_10x10, kTexFormatASTC_RGB_12x12, kTexFormatASTC_RGBA_4x4, kTexFormatASTC_RGBA_5x5, kTexFormatASTC_RGBA_6x6,
    kTexFormatASTC_RGBA_8x8, kTexFormatASTC_RGBA_10x10, kTexFormatASTC_RGBA_12x12, kTexFormatETC_RGB4Crunched, kTexFormatETC2_RGBA8Crunched,
    kTexFormatRGBA32,        kTexFormatR8};
const TextureFormat kDestinationFormats[] = {kTexFormatRGBA32, kTexFormatRGB565, kTexFormatRGBA4444, kTexFormatRGBAHalf,
                                             kTexFormatRG16,   kTexFormatR8,     kTexFormatARGB32,   kTexFormatRGBAFloat};
const size_t kHeaderBytes = 5;
const int kMaxEdge = 64;

bool IsPVRTC(TextureFormat format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

void DecodeFuzzLevel(const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes)
        return;
    const TextureFormat source = kSourceFormats[data[0] % (sizeof(kSourceFormats) / sizeof(kSourceFormats[0]))];
    const TextureFormat destination = kDestinationFormats[data[1] % (sizeof(kDestinationFormats) / sizeof(kDestinationFormats[0]))];
    int width = 1 + data[2] % kMaxEdge;
    int height = 1 + data[3] % kMaxEdge;
    if (IsPVRTC(source))
    {
        width = 1 << (data[2] % 7);
        height = 1 << (data[3] % 7);
    }
    const bool roundUp = (data[4] & 1) != 0;
    const int dstWidth = roundUp ? (width + 3) / 4 * 4 : width;
    const int dstHeight = roundUp ? (height + 3) / 4 * 4 : height;

    std::vector<uint8_t> blocks(static_cast<size_t>(CalculateImageDataSize(width, height, source)));
    const size_t given = std::min(blocks.size(), size - kHeaderBytes);
    if (given > 0)
        std::memcpy(blocks.data(), data + kHeaderBytes, given);
    const size_t pixelBytes = static_cast<size_t>(GetTextureFormatBytesPerPixel(destination));
    std::vector<uint8_t> pixels(static_cast<size_t>(dstWidth) * static_cast<size_t>(dstHeight) * pixelBytes);
    // The crunched formats have no level size of their own (and no decoder):
    // one byte stands for their data.
    if (blocks.empty())
        blocks.resize(1);
    DecodeCompressedImage(source, destination, width, height, blocks.data(), dstWidth, dstHeight, pixels.data());
}

void WriteTextureDecompressionFuzzSeeds(const char* folder)
{
    for (size_t s = 0; s < sizeof(kSourceFormats) / sizeof(kSourceFormats[0]); ++s)
        for (uint8_t d : {0, 1, 2, 4, 5})
        {
            std::vector<uint8_t> seed = {static_cast<uint8_t>(s), d, 29, 17, static_cast<uint8_t>(s & 1)};
            for (int i = 0; i < 1024; ++i)
                seed.push_back(static_cast<uint8_t>(i * 37 + s * 11 + (i >> 3)));
            WriteFuzzSeed(folder, "format" + std::to_string(static_cast<int>(kSourceFormats[s])) + "-to" + std::to_string(d), seed);
        }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteTextureDecompressionFuzzSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    PrepareASTCDecoder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodeFuzzLevel(data, size);
    return 0;
}
