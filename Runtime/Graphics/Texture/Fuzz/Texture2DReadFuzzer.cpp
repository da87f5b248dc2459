// Fuzz target of the stored 2D texture reads, followed by what uses a loaded
// texture's pixels: the upload with its stretched and padded copies to the
// null device (on a device without non-power-of-two support), pixel
// references, extraction and a mip rebuild.
//
// Input: a texture stored with its tree (TreeAndBytesInput.h's form). A tree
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
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
std::vector<uint8_t> WriteTextureBytes(Texture2D& texture)
{
    return WriteBinaryWith([&texture](StreamBinaryWriter& writer) { texture.DispatchTransferWrite(writer); });
}

void WriteTexture2DSeed(const char* folder, const char* name, int width, int height, TextureFormat format, uint32_t flags)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->SetName("Seed");
    texture->InitTexture(width, height, format, flags, 1, -1, nullptr, 0);
    TypeTree tree;
    GenerateTypeTree(*texture, tree, kNoTransferFlags);
    const std::vector<uint8_t> bytes = WriteTextureBytes(*texture);
    WriteFuzzSeed(folder, name, MakeTreeAndBytesSeed(0, tree, bytes));
    WriteFuzzSeed(folder, std::string(name) + "-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
    // Version 1 reads "m_MipMap" in place of the mip count.
    TypeTree older = tree;
    older.GetNode(0).m_Version = 1;
    WriteFuzzSeed(folder, std::string(name) + "-version-1", MakeTreeAndBytesSeed(0, older, bytes));
    Object::DeleteInstance(texture);
}

void WriteTexture2DReadSeeds(const char* folder)
{
    WriteTexture2DSeed(folder, "rgba32-mips", 8, 4, kTexFormatRGBA32, kTexture2DMipmaps);
    WriteTexture2DSeed(folder, "dxt1-npot", 12, 8, kTexFormatDXT1, 0);
    WriteTexture2DSeed(folder, "argb4444", 3, 5, kTexFormatARGB4444, 0);
}

void UseLoadedTexture(Texture2D& texture)
{
    // Extracting or converting a large texture allocates by its size, past
    // this run's memory limit, for any stored record: such are only read.
    if (static_cast<uint64_t>(texture.GetDataWidth()) * static_cast<uint64_t>(texture.GetDataHeight()) > (uint64_t(1) << 22))
        return;
    texture.UploadTexture(false);
    ImageView view;
    if (texture.GetWritableImageReference(view, 0, 0) && view.HasPixels())
        view.pixels[0] ^= 1;
    ImageBuffer image;
    texture.ExtractImage(image, 0);
    texture.RebuildMipMap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartObjectFuzzTypes({&RegisterClass_Texture, &RegisterClass_Texture2D});
    SetGfxDevice(CreateNullGfxDevice());
    Texture::InitializeClass();
    Texture2D::InitializeClass();
    GetGraphicsCaps().npotSupport = 0;
    WriteFuzzSeedsAndExitWhenAsked(&WriteTexture2DReadSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadObjectTreeAndBytesInput<Texture2D>(data, size, &UseLoadedTexture);
    return 0;
}
