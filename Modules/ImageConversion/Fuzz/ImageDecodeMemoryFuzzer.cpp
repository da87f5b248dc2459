// Fuzz target of loading image bytes into a 2D texture: the bytes as given
// (loaded and applied, and again with a compression request on a device that
// samples DXT5), then with the first byte forced to 0x89 (the PNG decoder)
// and to 0xFF (the JPEG decoder). The texture is reused from one load to the
// next, as a script's texture is.
//
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <vector>

#include "Modules/ImageConversion/Fuzz/ImageFuzzSeeds.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageDecoder.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
// False when the decoder the first byte picks reads a header of too many
// pixels.
bool ImageDecodeMemoryFuzzFits(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty() || (bytes[0] != 0x89 && bytes[0] != 0xFF))
        return true;
    PngDecoder png;
    JpegDecoder jpeg;
    ImageDecoder& decoder = bytes[0] == 0x89 ? static_cast<ImageDecoder&>(png) : jpeg;
    if (!decoder.OpenMemory(bytes.data(), bytes.size()))
        return true;
    return static_cast<uint64_t>(decoder.GetWidth()) * static_cast<uint64_t>(decoder.GetHeight()) <= kImageFuzzMaxPixels;
}

void ImageDecodeMemoryFuzzSetDXT5Sampling(bool sampled)
{
    uint32_t& caps = GetGraphicsCaps().formatCaps[kFormatRGBA_DXT5_UNorm];
    caps = sampled ? (caps | (1u << kUsageSample)) : (caps & ~(1u << kUsageSample));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterObjectModelClasses();
    RegisterClass_Texture("Core");
    RegisterClass_Texture2D("Core");
    InitializeTypeRegistry();
    SetGfxDevice(CreateNullGfxDevice());
    Texture::InitializeClass();
    Texture2D::InitializeClass();
    WriteFuzzSeedsAndExitWhenAsked(&WriteImageFuzzSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->InitTexture(4, 4, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 0);

    std::vector<uint8_t> bytes(data, data + size);
    if (ImageDecodeMemoryFuzzFits(bytes))
    {
        ImageConversion::LoadMemoryImageIntoTexture(*texture, bytes.data(), bytes.size(), 0, false);
        ImageDecodeMemoryFuzzSetDXT5Sampling(true);
        ImageConversion::DecodeMemoryImageIntoTexture(*texture, bytes.data(), bytes.size(), 2, false);
        ImageDecodeMemoryFuzzSetDXT5Sampling(false);
    }
    for (uint8_t first : {uint8_t(0x89), uint8_t(0xFF)})
    {
        if (bytes.empty())
            break;
        bytes[0] = first;
        if (ImageDecodeMemoryFuzzFits(bytes))
            ImageConversion::DecodeMemoryImageIntoTexture(*texture, bytes.data(), bytes.size(), 0, first == 0xFF);
    }
    Object::DeleteInstance(texture);
    return 0;
}
