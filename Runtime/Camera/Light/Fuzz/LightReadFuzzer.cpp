// Fuzz target of the reads of the Light component.
//
// Input: one flag byte, then the stored bytes. Bit 0: the data has the other
// byte order. Bit 1: the colour space is linear. The light's tree is used
// with its version set to 1 + (bits 2-5 modulo 8), so every conversion of
// older data runs; bit 6 reads under the tree of an older form instead (the
// fields versions before 7 kept, the baking output at version 1). The bytes
// are read by the type-converting reader under the tree and by the plain
// binary reader; the light is then checked, its derived data recomputed and
// written back. Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed
// corpus there and exits.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"

namespace
{
constexpr int kLightFuzzVersions = 8;
TypeTree* s_LightTrees[kLightFuzzVersions] = {};
TypeTree* s_OldFormTree = nullptr;

// What versions before 7 stored apart from today's fields.
struct OldFormLightBakingOutput
{
    int32_t probeIndex = 1;
    int32_t channel = 2;
    int32_t mask = 4 | (1 << 17);
    static const char* GetTypeString() { return "LightBakingOutput"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(probeIndex, "probeOcclusionLightIndex");
        transfer.Transfer(channel, "occlusionMaskChannel");
        transfer.Transfer(mask, "lightmapBakeMask");
    }
};
struct OldFormLight
{
    int32_t type = 0;
    float intensity = 0.5f;
    float spotAngle = 60.0f;
    bool actuallyLightmapped = true;
    OldFormLightBakingOutput output;
    float indirect = 2.0f;
    static const char* GetTypeString() { return "Light"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
        transfer.Align();
        transfer.Transfer(output, "m_BakingOutput");
        transfer.Transfer(indirect, "m_IndirectIntensity");
    }
};

void WriteLightSeeds(const char* folder)
{
    Light* light = CreateObjectFromCode<Light>();
    light->Reset();
    const std::vector<uint8_t> defaults = StoredObjectBytes(*light);
    WriteFuzzSeed(folder, "light", FuzzSeedWithLeadingByte(7 << 2, defaults));
    WriteFuzzSeed(folder, "light-version-2", FuzzSeedWithLeadingByte(1 << 2, defaults));
    WriteFuzzSeed(folder, "light-version-5-linear", FuzzSeedWithLeadingByte(2 | (4 << 2), defaults));
    WriteFuzzSeed(folder, "light-version-6-swapped", FuzzSeedWithLeadingByte(1 | (5 << 2), defaults));
    light->SetType(kLightSpot);
    light->SetSpotAngle(70.0f);
    light->SetShadowType(2);
    light->SetRenderMode(2);
    light->SetAreaSize(Vector2f(2.0f, 3.0f));
    WriteFuzzSeed(folder, "light-spot", FuzzSeedWithLeadingByte(7 << 2, StoredObjectBytes(*light)));
    Object::DeleteInstance(light);

    OldFormLight old;
    WriteFuzzSeed(folder, "light-old-form", FuzzSeedWithLeadingByte(64, WriteBinary(old)));
}

void ReadLight(const std::vector<uint8_t>& bytes, const TypeTree& tree, TransferFlags flags)
{
    BytesCache blocks(bytes);
    Light* light = CreateObjectFromCode<Light>();
    light->Reset();
    SafeReadObject(*light, blocks, bytes.size(), tree, flags);
    light->CheckConsistency();
    light->UpdateDerivedData();
    StoredObjectBytes(*light);
    BinaryReadObject(*light, blocks, bytes.size(), flags);
    // Unchecked values reach the derived data too: the plain reader trusts
    // its input, the light must not crash on it.
    light->UpdateDerivedData();
    light->CheckConsistency();
    light->UpdateDerivedData();
    StoredObjectBytes(*light);
    Object::DeleteInstance(light);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    StartObjectFuzzTypes({&RegisterClass_Light});
    InitializeManagerContext();
    Light::InitializeClass();
    WriteFuzzSeedsAndExitWhenAsked(&WriteLightSeeds);
    Light* light = CreateObjectFromCode<Light>();
    MakeObjectTreesAtVersions(*light, s_LightTrees, kLightFuzzVersions);
    Object::DeleteInstance(light);
    OldFormLight old;
    s_OldFormTree = new TypeTree();
    BuildTypeTree(old, *s_OldFormTree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flagByte = data[0];
    const TransferFlags flags = (flagByte & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    SetActiveColorSpace((flagByte & 2) != 0 ? kLinearColorSpace : kGammaColorSpace);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const TypeTree& tree = (flagByte & 64) != 0 ? *s_OldFormTree : *s_LightTrees[((flagByte >> 2) & 15) % kLightFuzzVersions];
    ReadLight(bytes, tree, flags);
    return 0;
}
