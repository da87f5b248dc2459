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
#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"
#include "Runtime/Serialize/SafeReader.h"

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

std::vector<uint8_t> SettingsBytes(RenderSettings& settings)
{
    return WriteBinaryWith([&settings](StreamBinaryWriter& writer) { settings.DispatchTransferWrite(writer); });
}

void WriteRenderSettingsSeeds(const char* folder)
{
    RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
    settings->Reset();
    const std::vector<uint8_t> defaults = SettingsBytes(*settings);
    WriteFuzzSeed(folder, "render-settings", FuzzSeedWithLeadingByte(8 << 2, defaults));
    WriteFuzzSeed(folder, "render-settings-version-1", FuzzSeedWithLeadingByte(0, defaults));
    WriteFuzzSeed(folder, "render-settings-version-5-swapped", FuzzSeedWithLeadingByte(1 | (4 << 2), defaults));
    settings->SetAmbientMode(kAmbientTrilight);
    settings->SetAmbientSkyColor(ColorRGBAf(2.0f, 0.5f, 0.25f, 1.0f));
    WriteFuzzSeed(folder, "render-settings-trilight", FuzzSeedWithLeadingByte(8 << 2, SettingsBytes(*settings)));
    Object::DeleteInstance(settings);

    OldFormRenderSettings old;
    WriteFuzzSeed(folder, "render-settings-old-form", FuzzSeedWithLeadingByte(64, WriteBinary(old)));

    SphericalHarmonicsL2 probe;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        probe.sh[i] = 0.125f * i;
    WriteFuzzSeed(folder, "spherical-harmonics", FuzzSeedWithLeadingByte(2, WriteBinary(probe)));
}

bool SilenceRenderSettingsFuzzConsole(void*, const char*, va_list)
{
    return true;
}

void ReadRenderSettings(const std::vector<uint8_t>& bytes, const TypeTree& tree, TransferFlags flags)
{
    BytesCache blocks(bytes);
    RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
    settings->Reset();
    {
        SafeReader reader(flags, kMemDefault, tree.Root(), 0, bytes.size());
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        settings->DispatchTransferSafeRead(reader);
    }
    settings->CheckConsistency();
    settings->UpdateAmbientProbe();
    settings->UpdateIndirectSpecularColor();
    SettingsBytes(*settings);
    {
        StreamBinaryReader reader(flags);
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        settings->DispatchTransferRead(reader);
    }
    settings->CheckConsistency();
    settings->UpdateAmbientProbe();
    SettingsBytes(*settings);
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
    SetConsoleHook(&SilenceRenderSettingsFuzzConsole, nullptr);
    RegisterObjectModelClasses();
    RegisterClass_RenderSettings("Core");
    InitializeTypeRegistry();
    InitializeManagerContext();
    RegisterDefaultSafeReadConverters();
    RenderSettings::InitializeClass();
    if (const char* folder = std::getenv("VELTO_FUZZ_WRITE_SEEDS"))
    {
        WriteRenderSettingsSeeds(folder);
        std::exit(0);
    }
    RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
    TypeTree current;
    GenerateTypeTree(*settings, current, kNoTransferFlags);
    Object::DeleteInstance(settings);
    for (int version = 1; version <= 9; ++version)
    {
        s_SettingsTrees[version - 1] = new TypeTree(current);
        s_SettingsTrees[version - 1]->GetNode(0).m_Version = version;
    }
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
