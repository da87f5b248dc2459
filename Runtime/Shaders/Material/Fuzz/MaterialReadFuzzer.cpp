// Fuzz target of a material's reads.
//
// Input: one flag byte (bit 0: the data has the other byte order; bit 1: the
// stored tree is the current one marked as version 3, which keeps the
// keywords; bit 2: the stored tree is that of a sheet with name records as
// keys, version 2), then the material's bytes. The bytes are read into a
// fresh material by the type-converting reader under the chosen tree and by
// the plain binary reader; the material is then awakened and written back.
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and
// exits.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Material/Tests/StoredMaterial.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

namespace
{
TypeTree* s_MaterialTree = nullptr;
TypeTree* s_MaterialVersion3Tree = nullptr;
TypeTree* s_LegacySheetTree = nullptr;

std::vector<uint8_t> WithMaterialReadFlags(uint8_t flags, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> seed(1, flags);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

template <class Stored> void FillStoredMaterial(Stored& stored)
{
    stored.m_Name = "Seed";
    stored.m_ShaderKeywords = "A_KEY B_KEY";
    stored.stringTagMap = {{"RenderType", "Opaque"}, {"Queue2", ""}};
    stored.disabledShaderPasses = {"ShadowCaster", "ShadowCaster"};
    stored.m_TexEnvs = {{"_MainTex", VeltoTexEnv{}}};
    stored.m_Floats = {{"_Glossiness", 0.5f}, {"_Metallic", 0.0f}};
    stored.m_Colors = {{"_Color", ColorRGBAf(1, 0.5f, 0.25f, 1)}};
}

void WriteMaterialSeeds(const char* folder)
{
    StoredMaterial current;
    FillStoredMaterial(current);
    const std::vector<uint8_t> bytes = WriteBinaryWith([&current](StreamBinaryWriter& writer) { current.Transfer(writer); });
    WriteFuzzSeed(folder, "material", WithMaterialReadFlags(0, bytes));
    WriteFuzzSeed(folder, "material-version-3", WithMaterialReadFlags(2, bytes));
    WriteFuzzSeed(folder, "material-swapped-flag", WithMaterialReadFlags(1, bytes));
    StoredLegacyMaterial legacy;
    legacy.sheetVersion = 2;
    FillStoredMaterial(legacy);
    WriteFuzzSeed(folder, "material-legacy-keys",
                  WithMaterialReadFlags(4, WriteBinaryWith([&legacy](StreamBinaryWriter& writer) { legacy.Transfer(writer); })));
}

template <class Stored> TypeTree* MakeStoredTree(Stored& stored)
{
    TypeTree* tree = new TypeTree();
    TypeTreeBuilder builder(*tree, kNoTransferFlags);
    builder.EnterField("Base", Stored::GetTypeString(), &stored, kNoFieldMetaFlags);
    stored.Transfer(builder);
    builder.LeaveField();
    return tree;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    RegisterObjectModelClasses();
    RegisterClass_Shader("Core");
    RegisterClass_ScriptMapper("Core");
    RegisterClass_Texture("Core");
    RegisterClass_Material("Core");
    InitializeTypeRegistry();
    RegisterDefaultSafeReadConverters();
    InitShaderNameRegistries();
    InitializeShaderPropertyNames();
    WriteFuzzSeedsAndExitWhenAsked(&WriteMaterialSeeds);
    Material* material = CreateObjectFromCode<Material>();
    s_MaterialTree = new TypeTree();
    GenerateTypeTree(*material, *s_MaterialTree, kNoTransferFlags);
    Object::DeleteInstance(material);
    s_MaterialVersion3Tree = new TypeTree(*s_MaterialTree);
    s_MaterialVersion3Tree->GetNode(0).m_Version = 3;
    StoredLegacyMaterial legacy;
    legacy.sheetVersion = 2;
    s_LegacySheetTree = MakeStoredTree(legacy);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const TransferFlags flags = (data[0] & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    const TypeTree& tree = (data[0] & 4) != 0 ? *s_LegacySheetTree : (data[0] & 2) != 0 ? *s_MaterialVersion3Tree : *s_MaterialTree;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    BytesCache blocks(bytes);
    Material* material = CreateObjectFromCode<Material>();
    {
        SafeReader reader(flags, kMemDefault, tree.Root(), 0, bytes.size());
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        material->DispatchTransferSafeRead(reader);
    }
    {
        StreamBinaryReader reader(flags);
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        material->DispatchTransferRead(reader);
    }
    material->AwakeAfterLoad(kAwakeLoadedFromDisk);
    WriteBinaryWith([material](StreamBinaryWriter& writer) { material->DispatchTransferWrite(writer); });
    Object::DeleteInstance(material);
    return 0;
}
