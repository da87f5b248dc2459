// Fuzz target of the PNG and JPEG decoders alone: each opens the bytes
// through ImageDecoder::Open over a memory reader and, for every format it
// writes, decodes them (flipped and not, in turn) into a buffer of exactly
// the header's size, so that a row written past it is caught.
//
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <vector>

#include "Modules/ImageConversion/Fuzz/ImageFuzzSeeds.h"
#include "Modules/ImageConversion/ImageDecoder.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
template <class Decoder> void ImageDecoderFuzzEveryFormat(const uint8_t* data, size_t size, std::initializer_list<TextureFormat> formats)
{
    bool flip = false;
    for (TextureFormat format : formats)
    {
        Decoder decoder;
        MemoryImageReader reader;
        reader.next = data;
        reader.remaining = size;
        if (!decoder.Open(&reader, &MemoryImageReader::Read))
            return;
        const uint64_t pixels = static_cast<uint64_t>(decoder.GetWidth()) * static_cast<uint64_t>(decoder.GetHeight());
        if (pixels > kImageFuzzMaxPixels)
            return;
        const int rowBytes = decoder.GetWidth() * GetTextureFormatBytesPerPixel(format);
        std::vector<uint8_t> destination(static_cast<size_t>(rowBytes) * static_cast<size_t>(decoder.GetHeight()));
        decoder.Decode(destination.data(), rowBytes, flip, format);
        flip = !flip;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteImageFuzzSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageDecoderFuzzEveryFormat<PngDecoder>(data, size, {kTexFormatBGRA32, kTexFormatARGB32, kTexFormatRGBA32});
    ImageDecoderFuzzEveryFormat<JpegDecoder>(data, size,
                                             {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGR24, kTexFormatBGRA32});
    return 0;
}
