/*
 * Builds the world the runtime manager's tests run in. SetUp makes a temporary folder, active
 * lightmap settings and one atlas; AddSystem and AddProbeSet then extend the scene mapping and
 * write matching data files, and LoadAndSync feeds both to a manager that is created on first use.
 * Allocations and light probe calls go through seams, so the fixture can count live allocations
 * and record what the probe callback received. The probe state is global and is reset for each
 * test.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>

#include "Host/GIKit/GIDataObjects.h"
#include "Host/GIKit/GIUpdateManager.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataWriters.h"
#include "Runtime/GI/GIRuntimeModule.h"
#include "Runtime/GI/GISceneDataLoading.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/Tests/GITestAllocator.h"
#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/StringFormat.h"

// The runtime manager's test scene: GI systems in one 16 x 16 atlas with
// their data files, probe sets, and light probes through a test table.
namespace gi_runtime_test
{
using namespace Enlighten;

constexpr int32_t kSystemSize = 8;
constexpr int32_t kProbes = 4;

inline GILightProbeRanges g_Ranges;
inline bool g_HasLightProbes = false;
inline const float* g_Coefficients = nullptr;
inline int32_t g_CoefficientCount = -1;

// Fills `out` even when it returns false, so the return value alone says whether there are light
// probes.
inline bool TestRanges(GILightProbeRanges& out)
{
    out = g_Ranges;
    return g_HasLightProbes;
}
inline bool TestSetCoefficients(const float* coefficients, int32_t count)
{
    // Keeps the pointer, not the values, so a test can compare it with the address of the
    // manager's own output buffer. SetUp's -1 count means no call has come yet.
    g_Coefficients = coefficients;
    g_CoefficientCount = count;
    return true;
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
        // Set before any manager exists; a manager made later reports the format that is current
        // then.
        SetGIIrradianceOutputFormat(kTexFormatRGBA32);
        // A writable array rather than a literal, because mkdtemp replaces the X characters in
        // place.
        char pattern[] = "/tmp/velto-gi-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Settings = MakeSettings();
        // The GI update ends early when its albedo work reaches the budget;
        // on a loaded machine even one render can take the default 8 ms, so
        // the tests give it no limit unless they test the budget.
        m_Settings->GetWritableGISettings().realtimeUpdateBudgetMs = std::numeric_limits<int32_t>::max();
        MakeActive(m_Settings);
        EnlightenSystemAtlasInformation atlas;
        // With systems 8 texels wide, columns 0 and 1 fill the atlas; column 2 would start at x
        // 16, just past its edge.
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
        // Deleted before the allocation check, so whatever the manager still holds is given back
        // first, while the allocator seam is still installed.
        delete m_Manager;
        m_Manager = nullptr;
        EXPECT_EQ(m_Allocator.live, 0);
        std::filesystem::remove_all(m_Folder);
        // The output format is global, so it is put back for the tests that follow.
        SetGIIrradianceOutputFormat(kTexFormatRGB9E5Float);
        LightmapSettingsTest::TearDown();
    }
    // Created on the first call, which lets a test choose the output format beforehand and lets
    // tests of the module's own manager leave this one unmade.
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

    // A failed ASSERT returns from this helper only; the caller goes on, though the test is
    // already marked as failed.
    void WriteFile(const Hash128& hash, const char* kind, bool platform, const dynamic_array<uint8_t>& bytes)
    {
        // The platform's name follows the kind after a dot for platform files; the others use the
        // kind alone as their extension.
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
        // Column 1 gives x 8; the vertical offset keeps its default.
        system.atlasOffsetX = column * kSystemSize;
        Mapping().GetSystems().push_back(system);
        if (!files)
            return;
        // These eight bytes serve as the main block of both the input workspace and the system
        // core. The blocks point into this stack array, so it has to outlive the write calls.
        alignas(16) int32_t size[2] = {kSystemSize, kSystemSize};
        alignas(16) uint8_t albedo[16];
        std::memset(albedo, 0xFF, sizeof(albedo));
        dynamic_array<uint8_t> bytes;
        InputWorkspace workspace{};
        // The id inside the files is the input hash, while the files are named by the data hash.
        // That is why tests find one system by KitId(Input(i)) in the kit and by Data(i) in the
        // manager.
        std::memcpy(workspace.systemId, &inputHash, 16);
        workspace.m_MainBlock.m_DataStart = size;
        workspace.m_MainBlock.m_Length = sizeof(size);
        WriteInputWorkspace(workspace, bytes);
        WriteFile(dataHash, "iws", true, bytes);
        const uint8_t visibility[16] = {};
        // The buffer is reused for each file and emptied in between, so nothing of the preceding
        // file can end up in the next.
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
        // Gives the texels the ids 0 to 63, one for each texel of the 8 x 8 system.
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
    // Unlike a system, a probe set uses one hash for everything: the mapping entry, the id in the
    // core and the names of both files.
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
        // Places the probes at x 0, 1, 2 and 3, all at height 1; their number has to match
        // m_NumProbes above.
        for (int32_t i = 0; i < kProbes; ++i)
            positions.positions.push_back(Vector4f(static_cast<float>(i), 1.0f, 0.0f, 1.0f));
        bytes.clear();
        WriteProbeSetPositions(positions, bytes);
        WriteFile(hash, "pos", false, bytes);
    }
    // Loading comes first because the sync registers systems from data that has been loaded.
    // Calling it again with an unchanged mapping is allowed, and several tests depend on that.
    void LoadAndSync(SceneHandle scene = 3)
    {
        Manager().LoadSceneData(scene, m_Folder.c_str(), Mapping());
        Manager().SyncSceneData(scene, "", Mapping());
    }
    // The second word keeps the two kinds apart: Input(1) is (1, 0x10) and Data(1) is (1, 0x20),
    // so a lookup with the wrong kind of hash cannot match by accident.
    static Hash128 Input(uint64_t i) { return Hash128(i, 0x10); }
    static Hash128 Data(uint64_t i) { return Hash128(i, 0x20); }
    // Takes the hash's bytes as they are, the same bytes AddSystem copies into systemId.
    static GeoGuid KitId(const Hash128& input) { return GeoGuid::FromBytes(reinterpret_cast<const uint8_t*>(input.u64)); }

    // Declared before the seam that points to it: members are destroyed in reverse order, so the
    // override goes before the allocator does.
    GITestAllocator m_Allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride m_AllocatorSeam{&m_Allocator};
    Seam<GILightProbeServices>::ScopedOverride m_ProbesSeam{GILightProbeServices{&TestRanges, &TestSetCoefficients}};
    std::string m_Folder;
    LightmapSettings* m_Settings = nullptr;
    EnlightenRuntimeManager* m_Manager = nullptr;
};
} // namespace gi_runtime_test
