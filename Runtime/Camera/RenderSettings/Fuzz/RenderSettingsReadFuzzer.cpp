// Fuzz target of the reads of the render settings and of spherical harmonics.
//
// Input: one flag byte, then the stored bytes. Bit 0: the data has the other
// byte order. Bit 1: a lone SphericalHarmonicsL2, else a RenderSettings. Bit
// 6: the settings are stored under an older form's tree (the fields version
// 1 to 7 kept apart); otherwise under the class's own tree, whose version is
// 1 + (bits 2-5 modulo 9). The bytes are read by the type-converting reader
// under the tree and by the plain binary reader; the settings are then
// checked, their ambient probe and specular colour computed, and written
// back. Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there
// and exits.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"

namespace
{
TypeTree* s_SettingsTrees[9] = {};
TypeTree* s_OldFormTree = nullptr;
TypeTree* s_ProbeTree = nullptr;

// The fields older versions stored apart from today's.
struct OldFormRenderSettings
{
    ColorRGBAf ambient{0.2f, 0.3f, 0.4f, 1.0f};
    float skyboxAmount = 0.5f;
    int32_t mode = 1;
    ColorRGBAf mixedShadowColor{0.1f, 0.1f, 0.1f, 1.0f};
    float reflectionIntensity = 0.5f;

    static const char* GetTypeString() { return "RenderSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(ambient, "m_Ambient");
        transfer.Transfer(skyboxAmount, "m_AmbientSkyboxAmount");
        transfer.Transfer(mode, "m_AmbientMode");
        transfer.Transfer(mixedShadowColor, "m_MixedShadowColor");
        transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
    }
};

void WriteRenderSettingsSeeds(const char* folder)
{
    RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
    settings->Reset();
    const std::vector<uint8_t> defaults = StoredObjectBytes(*settings);
    WriteFuzzSeed(folder, "render-settings", FuzzSeedWithLeadingByte(8 << 2, defaults));
    WriteFuzzSeed(folder, "render-settings-version-1", FuzzSeedWithLeadingByte(0, defaults));
    WriteFuzzSeed(folder, "render-settings-version-5-swapped", FuzzSeedWithLeadingByte(1 | (4 << 2), defaults));
    settings->SetAmbientMode(kAmbientTrilight);
    settings->SetAmbientSkyColor(ColorRGBAf(2.0f, 0.5f, 0.25f, 1.0f));
    WriteFuzzSeed(folder, "render-settings-trilight", FuzzSeedWithLeadingByte(8 << 2, StoredObjectBytes(*settings)));
    Object::DeleteInstance(settings);

    OldFormRenderSettings old;
    WriteFuzzSeed(folder, "render-settings-old-form", FuzzSeedWithLeadingByte(64, WriteBinary(old)));

    SphericalHarmonicsL2 probe;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        probe.sh[i] = 0.125f * i;
    WriteFuzzSeed(folder, "spherical-harmonics", FuzzSeedWithLeadingByte(2, WriteBinary(probe)));
}

void ReadRenderSettings(const std::vector<uint8_t>& bytes, const TypeTree& tree, TransferFlags flags)
{
    BytesCache blocks(bytes);
    RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
    settings->Reset();
    SafeReadObject(*settings, blocks, bytes.size(), tree, flags);
    settings->CheckConsistency();
    settings->UpdateAmbientProbe();
    settings->UpdateIndirectSpecularColor();
    StoredObjectBytes(*settings);
    BinaryReadObject(*settings, blocks, bytes.size(), flags);
    settings->CheckConsistency();
    settings->UpdateAmbientProbe();
    StoredObjectBytes(*settings);
    Object::DeleteInstance(settings);
}

void ReadProbe(const std::vector<uint8_t>& bytes, TransferFlags flags)
{
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    SafeReadValue(bytes, *s_ProbeTree, probe, flags);
    ReadBinary(bytes, probe, flags);
    WriteBinary(probe);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    StartObjectFuzzTypes({&RegisterClass_RenderSettings});
    InitializeManagerContext();
    RenderSettings::InitializeClass();
    WriteFuzzSeedsAndExitWhenAsked(&WriteRenderSettingsSeeds);
    RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
    MakeObjectTreesAtVersions(*settings, s_SettingsTrees, 9);
    Object::DeleteInstance(settings);
    OldFormRenderSettings old;
    s_OldFormTree = new TypeTree();
    BuildTypeTree(old, *s_OldFormTree);
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    s_ProbeTree = new TypeTree();
    BuildTypeTree(probe, *s_ProbeTree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flagByte = data[0];
    const TransferFlags flags = (flagByte & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if ((flagByte & 2) != 0)
    {
        ReadProbe(bytes, flags);
        return 0;
    }
    const TypeTree& tree = (flagByte & 64) != 0 ? *s_OldFormTree : *s_SettingsTrees[((flagByte >> 2) & 15) % 9];
    ReadRenderSettings(bytes, tree, flags);
    return 0;
}
