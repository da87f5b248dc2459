// Fuzz target of the player settings' type-converting read.
//
// Input: one flag byte (bit 0: the data has the other byte order; bit 1: the
// stored tree is the current one marked as version 12, which takes the splash
// colour conversion), then the object's bytes. The bytes are read into fresh
// settings by the type-converting reader under that valid tree, and by the
// plain binary reader; the settings are then checked and written back.
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus made by the
// writer there and exits.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"

namespace
{
TypeTree* s_CurrentTree = nullptr;
TypeTree* s_Version12Tree = nullptr;

std::vector<uint8_t> WithSettingsFlags(uint8_t flags, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> seed(1, flags);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

struct StoredLogoSeed
{
    dynamic_array<SplashScreenLogo> logos;
    dynamic_array<int32_t> stackTraceTypes;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(logos, "m_SplashScreenLogos");
        transfer.Transfer(stackTraceTypes, "m_StackTraceTypes");
    }
};

void WriteSettingsSeeds(const char* folder)
{
    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>();
    settings->Reset();
    const std::vector<uint8_t> defaults = WriteSettingsBinary(*settings);
    WriteFuzzSeed(folder, "defaults", WithSettingsFlags(0, defaults));
    WriteFuzzSeed(folder, "defaults-version-12", WithSettingsFlags(2, defaults));
    WriteFuzzSeed(folder, "defaults-swapped-flag", WithSettingsFlags(1, defaults));

    StoredSettings<StoredLogoSeed> stored;
    stored.fields.logos.push_back(SplashScreenLogo{PPtr<Sprite>::FromInstanceID(3), 0.5f});
    stored.fields.logos.push_back(SplashScreenLogo{PPtr<Sprite>::FromInstanceID(4), 3.0f});
    const int32_t types[] = {0, 2, 1};
    stored.fields.stackTraceTypes.assign(types, types + 3);
    SafeReadStoredInto(stored, *settings);
    WriteFuzzSeed(folder, "logos", WithSettingsFlags(0, WriteSettingsBinary(*settings)));
    Object::DeleteInstance(settings);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    EnsurePlayerSettingsClassesForTests();
    InitializeManagerContext();
    WriteFuzzSeedsAndExitWhenAsked(&WriteSettingsSeeds);
    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>();
    s_CurrentTree = new TypeTree();
    GenerateTypeTree(*settings, *s_CurrentTree, kNoTransferFlags);
    s_Version12Tree = new TypeTree(*s_CurrentTree);
    s_Version12Tree->GetNode(0).m_Version = 12;
    Object::DeleteInstance(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const TransferFlags flags = (data[0] & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    const TypeTree& tree = (data[0] & 2) != 0 ? *s_Version12Tree : *s_CurrentTree;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    BytesCache blocks(bytes);

    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>();
    {
        SafeReader reader(flags, kMemDefault, tree.Root(), 0, bytes.size());
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        settings->DispatchTransferSafeRead(reader);
    }
    settings->CheckConsistency();
    WriteSettingsBinary(*settings);
    {
        StreamBinaryReader reader(flags);
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        settings->DispatchTransferRead(reader);
    }
    Object::DeleteInstance(settings);
    return 0;
}
