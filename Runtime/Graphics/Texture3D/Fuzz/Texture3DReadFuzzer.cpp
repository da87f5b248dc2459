// Fuzz target of the stored volume reads, followed by what uses a loaded
// volume's pixels: the upload to the null device, the float read of every
// level, extraction and a mip rebuild.
//
// Input: a volume stored with its tree (TreeAndBytesInput.h's form). A tree
// that is read drives the type-converting reader; the bytes are also read by
// the binary reader. VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus
// there and exits.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Image/TexturePixelAccess.h"
#include "Runtime/Graphics/Texture3D/Texture3D.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
void WriteTexture3DSeed(const char* folder, const char* name, int width, int height, int depth, TextureFormat format, bool mips)
{
    Texture3D* texture = CreateObjectFromCode<Texture3D>();
    texture->SetName("Seed");
    texture->InitTexture(width, height, depth, format, mips);
    TypeTree tree;
    GenerateTypeTree(*texture, tree, kNoTransferFlags);
    const std::vector<uint8_t> bytes = WriteBinaryWith([texture](StreamBinaryWriter& writer) { texture->DispatchTransferWrite(writer); });
    WriteFuzzSeed(folder, name, MakeTreeAndBytesSeed(0, tree, bytes));
    WriteFuzzSeed(folder, std::string(name) + "-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
    // Version 1 reads "m_MipMap" in place of the mip count.
    TypeTree older = tree;
    older.GetNode(0).m_Version = 1;
    WriteFuzzSeed(folder, std::string(name) + "-version-1", MakeTreeAndBytesSeed(0, older, bytes));
    Object::DeleteInstance(texture);
}

void WriteTexture3DReadSeeds(const char* folder)
{
    WriteTexture3DSeed(folder, "rgba32-mips", 4, 2, 8, kTexFormatRGBA32, true);
    WriteTexture3DSeed(folder, "alpha8", 3, 5, 2, kTexFormatAlpha8, false);
    WriteTexture3DSeed(folder, "rhalf-mips", 2, 2, 2, kTexFormatRHalf, true);
}

void UseLoadedVolume(Texture3D& texture)
{
    const uint64_t texels = static_cast<uint64_t>(texture.GetDataWidth()) * static_cast<uint64_t>(texture.GetDataHeight()) *
                            static_cast<uint64_t>(texture.GetDepth());
    if (texels > (uint64_t(1) << 20))
        return;
    texture.UploadTexture();
    std::vector<ColorRGBAf> colors(static_cast<size_t>(texels) + 1);
    for (int mip = 0; mip <= texture.CountMipmaps(); ++mip)
        texture.GetPixels(colors.data(), mip);
    ImageBuffer image;
    texture.ExtractImage(image, 0);
    texture.RebuildMipMap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartObjectFuzzTypes({&RegisterClass_Texture, &RegisterClass_Texture3D});
    SetGfxDevice(CreateNullGfxDevice());
    Texture::InitializeClass();
    GetGraphicsCaps().has3DTextures = true;
    GetGraphicsCaps().npotSupport = 2;
    GetImagePixelBlockServices().getPixelBlock = &GetTexturePixels;
    WriteFuzzSeedsAndExitWhenAsked(&WriteTexture3DReadSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadObjectTreeAndBytesInput<Texture3D>(data, size, &UseLoadedVolume);
    return 0;
}
