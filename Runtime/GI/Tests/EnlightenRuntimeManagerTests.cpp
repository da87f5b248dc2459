#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "Host/GIKit/GIDataObjects.h"
#include "Host/GIKit/GIUpdateManager.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataWriters.h"
#include "Runtime/GI/GISceneDataLoading.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/Tests/GITestAllocator.h"
#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/StringFormat.h"

using namespace Enlighten;

namespace
{
constexpr int32_t kSystemSize = 8;
constexpr int32_t kProbes = 4;

GILightProbeRanges g_Ranges;
bool g_HasLightProbes = false;
const float* g_Coefficients = nullptr;
int32_t g_CoefficientCount = -1;

bool TestRanges(GILightProbeRanges& out)
{
    out = g_Ranges;
    return g_HasLightProbes;
}
void TestSetCoefficients(const float* coefficients, int32_t count)
{
    g_Coefficients = coefficients;
    g_CoefficientCount = count;
}

// A scene of GI systems in one 16 x 16 atlas (8 x 8 systems side by side),
// their data files written as the data maker writes them, and the runtime
// manager over the active lightmap settings. Single-threaded kit unless a
// test asks for workers.
class EnlightenRuntimeManagerTest : public LightmapSettingsTest
{
protected:
    void SetUp() override
    {
        LightmapSettingsTest::SetUp();
        GetGraphicsCaps().formatCaps[kFormatRGB9E5_UFloat] = 0;
        SetGIIrradianceOutputFormat(kTexFormatRGBA32);
        char pattern[] = "/tmp/velto-gi-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Settings = MakeSettings();
        MakeActive(m_Settings);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 16;
        atlas.atlasHash = Hash128(0xA7, 0xA7);
        m_Settings->GetEnlightenSceneMapping().GetSystemAtlases().push_back(atlas);
        g_Ranges = GILightProbeRanges();
        g_HasLightProbes = false;
        g_Coefficients = nullptr;
        g_CoefficientCount = -1;
    }
    void TearDown() override
    {
        delete m_Manager;
        m_Manager = nullptr;
        EXPECT_EQ(m_Allocator.live, 0);
        std::filesystem::remove_all(m_Folder);
        SetGIIrradianceOutputFormat(kTexFormatRGB9E5Float);
        LightmapSettingsTest::TearDown();
    }
    EnlightenRuntimeManager& Manager()
    {
        if (m_Manager == nullptr)
        {
            m_Manager = new EnlightenRuntimeManager();
            m_Manager->SetProcessorCount(1);
        }
        return *m_Manager;
    }
    EnlightenSceneMapping& Mapping() { return m_Settings->GetEnlightenSceneMapping(); }

    void WriteFile(const Hash128& hash, const char* kind, bool platform, const dynamic_array<uint8_t>& bytes)
    {
        const core::string extension = platform ? Format("%s.%s", kind, GetGIPlatformName(-1)) : core::string(kind);
        const std::string path = m_Folder + "/" + MakeGIDataFilePath(hash, extension.c_str()).c_str();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    // Adds a system to the mapping at the atlas column `column`; with files
    // its six data files are written, its core's id being `kitId`.
    void AddSystem(const Hash128& inputHash, const Hash128& dataHash, int32_t column, bool files)
    {
        EnlightenSystemInformation system;
        system.inputSystemHash = inputHash;
        system.radiositySystemHash = dataHash;
        system.atlasOffsetX = column * kSystemSize;
        Mapping().GetSystems().push_back(system);
        if (!files)
            return;
        alignas(16) int32_t size[2] = {kSystemSize, kSystemSize};
        alignas(16) uint8_t albedo[16];
        std::memset(albedo, 0xFF, sizeof(albedo));
        dynamic_array<uint8_t> bytes;
        InputWorkspace workspace{};
        std::memcpy(workspace.systemId, &inputHash, 16);
        workspace.m_MainBlock.m_DataStart = size;
        workspace.m_MainBlock.m_Length = sizeof(size);
        WriteInputWorkspace(workspace, bytes);
        WriteFile(dataHash, "iws", true, bytes);
        const uint8_t visibility[16] = {};
        bytes.clear();
        WriteVisibilityData(visibility, sizeof(visibility), bytes);
        WriteFile(dataHash, "vis", false, bytes);
        RadSystemCore core;
        InitRadSystemCore(core);
        std::memcpy(core.systemId, &inputHash, 16);
        core.m_OutputWidth = kSystemSize;
        core.m_OutputHeight = kSystemSize;
        core.m_MainBlock.m_DataStart = size;
        core.m_MainBlock.m_Length = sizeof(size);
        bytes.clear();
        WriteRadSystemCore(core, bytes);
        WriteFile(dataHash, "rsc", true, bytes);
        std::vector<uint8_t> white(static_cast<size_t>(kSystemSize * kSystemSize * 4), 0xFF);
        bytes.clear();
        WriteRGBXTexture(kSystemSize, kSystemSize, white.data(), bytes);
        WriteFile(dataHash, "rgb", false, bytes);
        GITexelIdMap texels;
        texels.width = kSystemSize;
        texels.height = kSystemSize;
        for (uint32_t i = 0; i < static_cast<uint32_t>(kSystemSize * kSystemSize); ++i)
            texels.texels.push_back(i);
        bytes.clear();
        WriteGITexelIdMap(texels, bytes);
        WriteFile(dataHash, "ecm", false, bytes);
        ClusterAlbedoWorkspaceMaterialData material{};
        std::memcpy(material.systemId, &inputHash, 16);
        material.m_MainBlock.m_DataStart = albedo;
        material.m_MainBlock.m_Length = sizeof(albedo);
        bytes.clear();
        WriteClusterAlbedoWorkspaceMaterialData(material, bytes);
        WriteFile(dataHash, "caw", false, bytes);
    }
    void AddProbeSet(const Hash128& hash)
    {
        Mapping().GetProbesets().push_back(hash);
        RadProbeSetCore core;
        InitRadProbeSetCore(core);
        std::memcpy(core.probeSetId, &hash, 16);
        core.m_NumProbes = kProbes;
        dynamic_array<uint8_t> bytes;
        WriteRadProbeSetCore(core, bytes);
        WriteFile(hash, "rpc", true, bytes);
        ProbeSetPositions positions;
        for (int32_t i = 0; i < kProbes; ++i)
            positions.positions.push_back(Vector4f(static_cast<float>(i), 1.0f, 0.0f, 1.0f));
        bytes.clear();
        WriteProbeSetPositions(positions, bytes);
        WriteFile(hash, "pos", false, bytes);
    }
    void LoadAndSync(SceneHandle scene = 3)
    {
        Manager().LoadSceneData(scene, m_Folder.c_str(), Mapping());
        Manager().SyncSceneData(scene, "", Mapping());
    }
    static Hash128 Input(uint64_t i) { return Hash128(i, 0x10); }
    static Hash128 Data(uint64_t i) { return Hash128(i, 0x20); }
    static GeoGuid KitId(const Hash128& input) { return GeoGuid::FromBytes(reinterpret_cast<const uint8_t*>(input.u64)); }

    GITestAllocator m_Allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride m_AllocatorSeam{&m_Allocator};
    Seam<GILightProbeServices>::ScopedOverride m_ProbesSeam{GILightProbeServices{&TestRanges, &TestSetCoefficients}};
    std::string m_Folder;
    LightmapSettings* m_Settings = nullptr;
    EnlightenRuntimeManager* m_Manager = nullptr;
};

TEST_F(EnlightenRuntimeManagerTest, TheSameSceneSyncedTwiceRegistersEachSystemOnce)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(2), Data(2), 1, true);
    LogCapture log;
    LoadAndSync();
    LoadAndSync();
    EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Messages()[0] : "");

    EnlightenRuntimeManager& manager = Manager();
    HLRTManager* kit = manager.FindUpdateManager();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(manager.GetRegisteredSystems().size(), 2u);
    EXPECT_EQ(manager.GetDataStore().GetSystemCount(), 2u);
    for (uint64_t i : {1, 2})
    {
        AtlasedSystem* system = manager.FindSystemByDataHash(Data(i));
        ASSERT_NE(system, nullptr) << i;
        EXPECT_EQ(kit->FindSystem(KitId(Input(i))), system);
        EXPECT_NE(system->GetSolutionSpace(), nullptr);
        Hash128 dataHash;
        ASSERT_TRUE(manager.GetDataHashOfId(KitId(Input(i)), dataHash));
        EXPECT_EQ(dataHash, Data(i));
    }
    // Both systems share one atlas record: one use each.
    ASSERT_EQ(manager.GetAtlases().Size(), 1u);
    const GIAtlasTextures* atlas = manager.GetAtlases().Records().begin()->second;
    EXPECT_EQ(atlas->useCount, 2);
    EXPECT_EQ(manager.GetPendingAlbedoUpdateCount(), 2u);
    // The atlas's outputs are published as the realtime lightmaps.
    const auto& published = m_Settings->GetSceneData().realtimeTextureIDs;
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].lightmap, GetTextureIDOrBlack(atlas->GetTexture(0)));
    EXPECT_EQ(published[0].directional, GetTextureIDOrBlack(atlas->GetTexture(1)));
    EXPECT_NE(published[0].lightmap, GetTextureIDOrBlack(nullptr));

    // The kit writes the systems' outputs into the atlas.
    kit->Update();
    kit->Flush();
    EXPECT_TRUE(atlas->dirty[0]);
    EXPECT_TRUE(atlas->valid[0]);
}

TEST_F(EnlightenRuntimeManagerTest, ASystemWithoutDataFilesLogsEachReadFailureAndTheMissingDataWhileTheOthersRegister)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(2), Data(2), 1, false);
    LogCapture log;
    LoadAndSync();
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    ASSERT_GE(errors.size(), 2u);
    // One message per file of the missing system, then the missing data.
    size_t missingFiles = 0;
    for (const std::string& error : errors)
        missingFiles += error.find(Hash128ToString(Data(2)).c_str()) != std::string::npos ? 1 : 0;
    EXPECT_EQ(missingFiles, errors.size());
    EXPECT_EQ(
        errors.back(),
        std::string(Format("Error adding Enlighten system data: %s. RadiosityData is missing.", Hash128ToString(Data(2)).c_str()).c_str()));
    EXPECT_EQ(errors.size(), 7u); // six files, one message each
    EXPECT_NE(Manager().FindSystemByDataHash(Data(1)), nullptr);
    EXPECT_EQ(Manager().FindSystemByDataHash(Data(2)), nullptr);
    EXPECT_EQ(Manager().GetRegisteredSystems().size(), 1u);
}

TEST_F(EnlightenRuntimeManagerTest, SystemsTheMappingNoLongerWantsAreRemovedWithTheirDataAndAtlasUse)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(2), Data(2), 1, true);
    LoadAndSync();
    const GIAtlasTextures* atlas = Manager().GetAtlases().Records().begin()->second;
    Mapping().GetSystems().erase(Mapping().GetSystems().begin() + 1);
    Manager().SyncSceneData(3, "", Mapping());
    EXPECT_EQ(Manager().GetRegisteredSystems().size(), 1u);
    EXPECT_EQ(Manager().FindSystemByDataHash(Data(2)), nullptr);
    EXPECT_EQ(Manager().FindUpdateManager()->FindSystem(KitId(Input(2))), nullptr);
    EXPECT_EQ(Manager().GetDataStore().FindSystem(Data(2)), nullptr);
    EXPECT_EQ(atlas->useCount, 1);
    Hash128 dataHash;
    EXPECT_FALSE(Manager().GetDataHashOfId(KitId(Input(2)), dataHash));

    Mapping().GetSystems().clear();
    Manager().SyncSceneData(3, "", Mapping());
    EXPECT_TRUE(Manager().GetRegisteredSystems().empty());
    EXPECT_EQ(atlas->useCount, 0);
    EXPECT_EQ(Manager().GetDataStore().GetSystemCount(), 0u);
}

TEST_F(EnlightenRuntimeManagerTest, ASecondSystemWithARegisteredKitIdIsRefusedAndTheFirstStays)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(1), Data(2), 1, true); // same core id, other data
    LogCapture log;
    LoadAndSync();
    // (Each sync of the scene tries the refused one again.)
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    ASSERT_GE(errors.size(), 1u);
    const Hash128 refused = Manager().FindSystemByDataHash(Data(1)) != nullptr ? Data(2) : Data(1);
    for (const std::string& error : errors)
        EXPECT_EQ(
            error,
            std::string(
                Format("Error adding Enlighten system %s: Failed to add system to manager.", Hash128ToString(refused).c_str()).c_str()));
    const Hash128 kept = refused == Data(2) ? Data(1) : Data(2);
    AtlasedSystem* system = Manager().FindSystemByDataHash(kept);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(Manager().FindUpdateManager()->FindSystem(KitId(Input(1))), system);
    Manager().FindUpdateManager()->Update();
    Manager().FindUpdateManager()->Flush();
}

TEST_F(EnlightenRuntimeManagerTest, ASystemOutsideItsAtlasFailsToGetItsTexturePointer)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(2), Data(2), 2, true); // at x 16: outside the 16 x 16 atlas
    LogCapture log;
    LoadAndSync();
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    ASSERT_GE(errors.size(), 1u);
    for (const std::string& error : errors)
        EXPECT_EQ(error, std::string(Format("Error adding Enlighten system %s: Failed to get the system texture pointer.",
                                            Hash128ToString(Data(2)).c_str())
                                         .c_str()));
    EXPECT_EQ(Manager().FindUpdateManager()->FindSystem(KitId(Input(2))), nullptr);
    EXPECT_EQ(Manager().GetAtlases().Records().begin()->second->useCount, 1);
}

TEST_F(EnlightenRuntimeManagerTest, TheOutputFormatChoosesTheKitFormats)
{
    struct Case
    {
        TextureFormat format;
        int32_t code;
        int32_t kitFormat;
    };
    for (const Case& c : {Case{kTexFormatRGBA32, 3, 6}, Case{kTexFormatRGB9E5Float, 11, 5}})
    {
        SetGIIrradianceOutputFormat(c.format);
        EnlightenRuntimeManager manager;
        manager.SetProcessorCount(1);
        ASSERT_NE(manager.GetUpdateManager(), nullptr);
        EXPECT_EQ(manager.GetOutputTextureFormat(), c.format);
        EXPECT_EQ(GetGIOutputFormatCode(manager.GetOutputTextureFormat()), c.code);
        EXPECT_EQ(GetGIKitIrradianceOutputFormat(manager.GetOutputTextureFormat()), c.kitFormat);
    }
    // A system registers in each format (the kit refuses an updater of the
    // wrong code).
    AddSystem(Input(1), Data(1), 0, true);
    LogCapture log;
    LoadAndSync();
    EXPECT_NE(Manager().FindSystemByDataHash(Data(1)), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError), 0u);
}

TEST_F(EnlightenRuntimeManagerTest, ProbeSetsWriteIntoTheProbeOutputWhichIsResizedOnlyWhenTheSetsChange)
{
    AddProbeSet(Data(7));
    AddProbeSet(Data(8)); // not among the light probes: quietly left out
    g_HasLightProbes = true;
    g_Ranges.probeCount = kProbes + 2;
    g_Ranges.ranges.push_back({Data(7), 2});
    LogCapture log;
    LoadAndSync();
    EXPECT_EQ(log.Count(kLogTypeError), 0u);
    EXPECT_NE(Manager().FindProbeSetByDataHash(Data(7)), nullptr);
    EXPECT_EQ(Manager().FindProbeSetByDataHash(Data(8)), nullptr);
    EXPECT_EQ(Manager().GetProbeOutputCount(), kProbes + 2);
    const float* buffer = Manager().GetProbeOutput().data();
    EXPECT_EQ(g_Coefficients, buffer);
    EXPECT_EQ(g_CoefficientCount, kProbes + 2);

    // Unchanged sets: the kit keeps writing into the same buffer.
    LoadAndSync();
    EXPECT_EQ(Manager().GetProbeOutput().data(), buffer);
    Manager().FindUpdateManager()->Update();
    Manager().FindUpdateManager()->Flush();
    EXPECT_GT(Manager().FindProbeSetByDataHash(Data(7))->GetOutputUpdateCounter(), 0);

    // A probe set without its data is reported.
    g_Ranges.ranges.push_back({Hash128(9, 9), 0});
    Mapping().GetProbesets().push_back(Hash128(9, 9));
    LoadAndSync();
    EXPECT_EQ(
        log.Messages(kLogTypeError).back(),
        std::string(Format("Error adding Enlighten probeset %s: Data not available.", Hash128ToString(Hash128(9, 9)).c_str()).c_str()));
    EXPECT_NE(Manager().FindProbeSetByDataHash(Data(7)), nullptr);
}

TEST_F(EnlightenRuntimeManagerTest, WorkersSolveTheRegisteredSystemsAndClearLeavesNothing)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(2), Data(2), 1, true);
    Manager().SetProcessorCount(4);
    LoadAndSync();
    HLRTManager* kit = Manager().FindUpdateManager();
    ASSERT_NE(kit, nullptr);
    for (int i = 0; i < 3; ++i)
        kit->Update();
    kit->Flush();
    EXPECT_EQ(Manager().GetRegisteredSystems().size(), 2u);
    Manager().Clear();
    EXPECT_TRUE(Manager().GetRegisteredSystems().empty());
    EXPECT_EQ(Manager().GetAtlases().Size(), 0u);
    EXPECT_EQ(Manager().GetDataStore().GetSystemCount(), 0u);
    EXPECT_EQ(Manager().GetPendingAlbedoUpdateCount(), 0u);
}
} // namespace

namespace
{
TEST_F(EnlightenRuntimeManagerTest, AProbeSetWhoseProbesRunPastTheLightProbesIsRefused)
{
    AddProbeSet(Data(7));
    g_HasLightProbes = true;
    g_Ranges.probeCount = kProbes + 2;
    g_Ranges.ranges.push_back({Data(7), 3}); // probes 3 to 6 of 6
    LogCapture log;
    LoadAndSync();
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    ASSERT_GE(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              std::string(
                  Format("Error adding Enlighten probe set: Failed to allocate probe set %s.", Hash128ToString(Data(7)).c_str()).c_str()));
    EXPECT_EQ(Manager().FindProbeSetByDataHash(Data(7)), nullptr);
}
} // namespace
