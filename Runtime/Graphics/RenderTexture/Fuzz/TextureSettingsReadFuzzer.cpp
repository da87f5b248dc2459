// Fuzz target of the reads of the quality levels and of render textures.
//
// Input: one flag byte (bit 0: the data has the other byte order; bit 1: a
// render texture, else the quality levels; bit 2: the quality levels' stored
// tree is marked as version 3, which takes the older-version conversions),
// then the object's bytes. The bytes are read into a fresh object by the
// type-converting reader under the class's tree and by the plain binary
// reader; the object is then checked, awakened and (a render texture)
// validated against a null device, and written back. Setting
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"

namespace
{
TypeTree* s_QualityTree = nullptr;
TypeTree* s_QualityVersion3Tree = nullptr;
TypeTree* s_RenderTextureTree = nullptr;

std::vector<uint8_t> ObjectBytes(Object& object)
{
    return WriteBinaryWith([&object](StreamBinaryWriter& writer) { object.DispatchTransferWrite(writer); });
}

void WriteTextureSettingsSeeds(const char* folder)
{
    QualitySettings* quality = CreateObjectFromCode<QualitySettings>();
    quality->Reset();
    const std::vector<uint8_t> levels = ObjectBytes(*quality);
    WriteFuzzSeed(folder, "quality-levels", FuzzSeedWithLeadingByte(0, levels));
    WriteFuzzSeed(folder, "quality-levels-version-3", FuzzSeedWithLeadingByte(4, levels));
    WriteFuzzSeed(folder, "quality-levels-swapped-flag", FuzzSeedWithLeadingByte(1, levels));
    Object::DeleteInstance(quality);

    RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
    texture->SetWidth(64);
    texture->SetHeight(32);
    texture->SetAntiAliasing(4);
    WriteFuzzSeed(folder, "render-texture", FuzzSeedWithLeadingByte(2, ObjectBytes(*texture)));
    texture->SetDimension(kTexDimCube);
    WriteFuzzSeed(folder, "render-texture-cube", FuzzSeedWithLeadingByte(2, ObjectBytes(*texture)));
    Object::DeleteInstance(texture);
}

template <class T> TypeTree* MakeTree()
{
    T* object = CreateObjectFromCode<T>();
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(*object, *tree, kNoTransferFlags);
    Object::DeleteInstance(object);
    return tree;
}

template <class T> T* ReadObject(const std::vector<uint8_t>& bytes, const TypeTree& tree, TransferFlags flags)
{
    BytesCache blocks(bytes);
    T* object = CreateObjectFromCode<T>();
    {
        SafeReader reader(flags, kMemDefault, tree.Root(), 0, bytes.size());
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        object->DispatchTransferSafeRead(reader);
    }
    {
        StreamBinaryReader reader(flags);
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        object->DispatchTransferRead(reader);
    }
    return object;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    RegisterObjectModelClasses();
    RegisterClass_Texture("Core");
    RegisterClass_RenderTexture("Core");
    RegisterClass_QualitySettings("Core");
    InitializeTypeRegistry();
    InitializeManagerContext();
    Texture::InitializeClass();
    SetGfxDevice(CreateNullGfxDevice());
    for (uint32_t& bits : GetGraphicsCaps().formatCaps)
        bits = 0xFFFFFFFFu;
    WriteFuzzSeedsAndExitWhenAsked(&WriteTextureSettingsSeeds);
    s_QualityTree = MakeTree<QualitySettings>();
    s_QualityVersion3Tree = new TypeTree(*s_QualityTree);
    s_QualityVersion3Tree->GetNode(0).m_Version = 3;
    s_RenderTextureTree = MakeTree<RenderTexture>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const TransferFlags flags = (data[0] & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 2) != 0)
    {
        RenderTexture* texture = ReadObject<RenderTexture>(bytes, *s_RenderTextureTree, flags);
        texture->CheckConsistency();
        texture->AwakeAfterLoad(kAwakeLoadedFromDisk);
        RenderTextureDesc desc = texture->GetDescriptor();
        RenderTexture::ValidateDescriptor(desc, GetGfxDevice(), GetGraphicsCaps(), texture->GetInstanceID());
        ObjectBytes(*texture);
        Object::DeleteInstance(texture);
        return 0;
    }
    QualitySettings* quality = ReadObject<QualitySettings>(bytes, (data[0] & 4) != 0 ? *s_QualityVersion3Tree : *s_QualityTree, flags);
    quality->CheckConsistency();
    quality->AwakeAfterLoad(kAwakeLoadedFromDisk);
    ObjectBytes(*quality);
    Object::DeleteInstance(quality);
    return 0;
}
