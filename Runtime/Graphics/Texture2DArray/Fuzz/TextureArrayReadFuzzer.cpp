// Fuzz target of the stored 2D array reads (or, built with
// VELTO_FUZZ_CUBEMAP_ARRAY, of the stored cube array reads), followed by what
// uses a loaded array's pixels: the upload to the null device, extraction,
// a write to every element's top level and a mip rebuild.
//
// Input: an array stored with its tree (TreeAndBytesInput.h's form). A tree
// that is read drives the type-converting reader; the bytes are also read by
// the binary reader. VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus
// there and exits.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/CubemapArrayTexture/CubemapArray.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Texture2DArray/Texture2DArray.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
#if defined(VELTO_FUZZ_CUBEMAP_ARRAY)
using FuzzedArray = CubemapArray;
void RegisterFuzzedClass(const char* module)
{
    RegisterClass_CubemapArray(module);
}
bool InitFuzzedArray(FuzzedArray& array, int width, int count, TextureFormat format, bool mips)
{
    return array.InitTexture(width, width, count, format, mips);
}
uint8_t* FuzzedElement(FuzzedArray& array, int element)
{
    return array.GetFaceData(element);
}
#else
using FuzzedArray = Texture2DArray;
void RegisterFuzzedClass(const char* module)
{
    RegisterClass_Texture2DArray(module);
}
bool InitFuzzedArray(FuzzedArray& array, int width, int count, TextureFormat format, bool mips)
{
    return array.InitTexture(width, width / 2 + 1, count, format, mips);
}
uint8_t* FuzzedElement(FuzzedArray& array, int element)
{
    return array.GetSliceData(element);
}
#endif

void WriteArraySeed(const char* folder, const char* name, int width, int count, TextureFormat format, bool mips)
{
    FuzzedArray* array = CreateObjectFromCode<FuzzedArray>();
    array->SetName("Seed");
    InitFuzzedArray(*array, width, count, format, mips);
    TypeTree tree;
    GenerateTypeTree(*array, tree, kNoTransferFlags);
    const std::vector<uint8_t> bytes = WriteBinaryWith([array](StreamBinaryWriter& writer) { array->DispatchTransferWrite(writer); });
    WriteFuzzSeed(folder, name, MakeTreeAndBytesSeed(0, tree, bytes));
    WriteFuzzSeed(folder, std::string(name) + "-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
    Object::DeleteInstance(array);
}

void WriteArrayReadSeeds(const char* folder)
{
    WriteArraySeed(folder, "rgba32-mips", 4, 2, kTexFormatRGBA32, true);
    WriteArraySeed(folder, "alpha8", 3, 3, kTexFormatAlpha8, false);
    WriteArraySeed(folder, "dxt1", 8, 1, kTexFormatDXT1, true);
}

void UseLoadedArray(FuzzedArray& array)
{
    if (array.GetImageDataSize() > (uint64_t(1) << 24))
        return;
    array.UploadTexture();
    ImageBuffer image;
    array.ExtractImage(image, 0);
    const uint64_t top = CalculateImageDataSize(array.GetDataWidth(), array.GetDataHeight(), array.GetFormat());
    for (int element = 0; element < array.GetImageCount() && element < 4096; ++element)
        if (uint8_t* pixels = FuzzedElement(array, element); pixels != nullptr && top > 0)
            std::memset(pixels, element, static_cast<size_t>(top));
    array.RebuildMipMap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartObjectFuzzTypes({&RegisterClass_Texture, &RegisterFuzzedClass});
    SetGfxDevice(CreateNullGfxDevice());
    Texture::InitializeClass();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.shaderCaps |= kShaderCaps2DArrays | kShaderCapsCubeArrays;
    caps.maxTextureSize = 16384;
    caps.maxTextureArraySlices = 2048;
    WriteFuzzSeedsAndExitWhenAsked(&WriteArrayReadSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadObjectTreeAndBytesInput<FuzzedArray>(data, size, &UseLoadedArray);
    return 0;
}
