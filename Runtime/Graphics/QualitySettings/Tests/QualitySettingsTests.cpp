/*
 * Tests the quality settings manager through its public calls: built-in levels, clamping, the
 * saved preference, applying a level, and reading old data. The fixture makes a fresh manager for
 * each test, and most tests start from Reset because a new manager has no levels. Old data is
 * produced by two small structs that write the fields of a chosen version, which the real class
 * then reads. Hooks for the preference store and the screen size replace the platform.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
void EnsureQualitySettingsClassForTests()
{
    // The texture classes come first and the type registry is initialised last, once
    // QualitySettings is in it. The static local runs the lambda once per process, however many
    // tests call this.
    EnsureTextureClassesForTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(QualitySettings, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A level as an older file stored it: a few fields and, before version 2,
// "syncToVBL" in place of "vSyncCount".
struct StoredLevel
{
    // Selects the sync field that Transfer writes: 1 or less gives syncToVBL, 2 or more gives
    // vSyncCount. The two are never written together.
    int version = 2;
    core::string name;
    int32_t shadows = 1;
    bool syncToVBL = false;
    int32_t vSyncCount = 0;
    int32_t antiAliasing = 0;

    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version goes out ahead of the fields, since the reader needs it to know which of
        // them to expect.
        transfer.SetVersion(version);
        transfer.Transfer(name, "name");
        transfer.Transfer(shadows, "shadows");
        transfer.Transfer(antiAliasing, "antiAliasing");
        if (version <= 1)
            transfer.Transfer(syncToVBL, "syncToVBL");
        else
            transfer.Transfer(vSyncCount, "vSyncCount");
        // With version 1 the last field is a bool, so padding is needed before the next record of
        // the array starts.
        transfer.Align();
    }
};

struct StoredManager
{
    // The default of 5 writes neither of the older blocks in Transfer. Version 4 adds the three
    // per-platform defaults, and version 3 or less adds the six named records as well.
    int version = 5;
    int32_t current = 0;
    dynamic_array<StoredLevel> levels{kMemDefault};
    int32_t standaloneDefault = 3;
    int32_t mobileDefault = 2;
    int32_t editorQuality = 0;
    // Fixed at six because Transfer pairs each record with one of six names by index.
    StoredLevel oldRecords[6];
    int32_t stripped = 0;

    static const char* GetTypeString() { return "QualitySettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        if (version <= 4)
        {
            transfer.Transfer(standaloneDefault, "m_DefaultStandaloneQuality");
            transfer.Transfer(mobileDefault, "m_DefaultMobileQuality");
            transfer.Transfer(editorQuality, "m_EditorQuality");
        }
        if (version <= 3)
        {
            // The position in this table is the level index the data is expected to land in:
            // record 3 is stored as "Good" and is read into level 3, whose built-in name is
            // "High".
            const char* const names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
            for (int i = 0; i < 6; ++i)
                transfer.Transfer(oldRecords[i], names[i]);
        }
        transfer.Transfer(stripped, "m_StrippedMaximumLODLevel");
    }
};

// Global because the read hook is a plain function pointer and can carry no state of its own. A
// test sets it before each load.
int s_StoredPreference = 0;
// Ignores its second argument and returns the stored number as it is, even when it lies outside
// the list, which leaves the clamping to the manager. The key is checked here because the hook is
// the one place that sees it.
int ReadStoredPreference(const char* key, int)
{
    EXPECT_STREQ(key, "VeltoGraphicsQuality");
    return s_StoredPreference;
}

// A fixed size that lets a surface request be made without a real display.
bool QualityTestScreenSize(int* width, int* height)
{
    *width = 320;
    *height = 240;
    return true;
}
} // namespace

class QualitySettingsTest : public TextureTest
{
protected:
    void SetUp() override
    {
        // The base fixture must be up before the classes are registered, and the class must be
        // registered before an instance can be created. TearDown goes the other way round.
        TextureTest::SetUp();
        EnsureQualitySettingsClassForTests();
        m_Settings = CreateObjectFromCode<QualitySettings>();
    }
    void TearDown() override
    {
        Object::DeleteInstance(m_Settings);
        TextureTest::TearDown();
    }

    QualitySettings* m_Settings = nullptr;
    // A member of the fixture, so it outlives TearDown and still covers the deletion of
    // m_Settings. GoogleTest builds a new fixture for each test, so a hook set in one test does
    // not carry over to the next.
    Seam<QualityPreferenceServices>::ScopedOverride m_QualityPreferenceServicesSeam;
};

TEST_F(QualitySettingsTest, ResetGivesTheSixBuiltinLevels)
{
    // Construction alone adds no levels, yet it already makes the object the one
    // GetQualitySettings returns.
    EXPECT_TRUE(m_Settings->GetLevels().empty());
    EXPECT_EQ(GetQualitySettings(), m_Settings);
    m_Settings->Reset();
    ASSERT_EQ(m_Settings->GetLevels().size(), 6u);
    // Reset selects the last level, Ultra, at index 5 of six.
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 5);
    // Expected values by level, in the order of the columns below. Fields that are checked against
    // a literal in the loop have the same value in all six levels and need no column.
    struct Row
    {
        const char* name;
        int pixelLights, shadows, shadowResolution, projection, cascades;
        float distance;
        int shadowmask, blendWeights, textureQuality, aniso, antiAliasing;
        bool soft, vegetation, probes, billboards;
        int vSync;
        float lodBias;
        int maxLOD, budget;
    };
    const Row rows[] = {
        {"Very Low", 0, 0, 0, 1, 1, 15.0f, 0, 1, 1, 0, 0, false, false, false, false, 0, 0.3f, 0, 4},
        {"Low", 0, 0, 0, 1, 1, 20.0f, 0, 2, 0, 0, 0, false, false, false, false, 0, 0.4f, 0, 16},
        {"Medium", 1, 1, 0, 1, 1, 20.0f, 0, 2, 0, 1, 0, false, false, false, false, 1, 0.7f, 0, 64},
        {"High", 2, 2, 1, 1, 2, 40.0f, 1, 2, 0, 1, 0, false, true, true, true, 1, 1.0f, 0, 256},
        {"Very High", 3, 2, 2, 1, 2, 70.0f, 1, 4, 0, 2, 2, true, true, true, true, 1, 1.5f, 0, 1024},
        {"Ultra", 4, 2, 2, 1, 4, 150.0f, 1, 4, 0, 2, 2, true, true, true, true, 1, 2.0f, 0, 4096},
    };
    for (size_t i = 0; i < 6; ++i)
    {
        const QualitySetting& l = m_Settings->GetLevels()[i];
        const Row& r = rows[i];
        // Adds the level's name to a failure message, which would otherwise show just the two
        // values.
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(l.name.c_str(), r.name);
        EXPECT_EQ(l.pixelLightCount, r.pixelLights);
        EXPECT_EQ(l.shadows, r.shadows);
        EXPECT_EQ(l.shadowResolution, r.shadowResolution);
        EXPECT_EQ(l.shadowProjection, r.projection);
        EXPECT_EQ(l.shadowCascades, r.cascades);
        EXPECT_EQ(Bits(l.shadowDistance), Bits(r.distance));
        EXPECT_EQ(Bits(l.shadowNearPlaneOffset), Bits(3.0f));
        // The expected splits are raw bit patterns, so a value that differs only in its last
        // binary place fails.
        EXPECT_EQ(Bits(l.shadowCascade2Split), 0x3EAAAAABu);
        EXPECT_EQ(Bits(l.shadowCascade4Split.x), 0x3D888889u);
        EXPECT_EQ(Bits(l.shadowCascade4Split.y), Bits(0.2f));
        EXPECT_EQ(Bits(l.shadowCascade4Split.z), 0x3EEEEEEFu);
        EXPECT_EQ(l.shadowmaskMode, r.shadowmask);
        EXPECT_EQ(l.blendWeights, r.blendWeights);
        EXPECT_EQ(l.textureQuality, r.textureQuality);
        EXPECT_EQ(l.anisotropicTextures, r.aniso);
        EXPECT_EQ(l.antiAliasing, r.antiAliasing);
        EXPECT_EQ(l.softParticles, r.soft);
        EXPECT_EQ(l.softVegetation, r.vegetation);
        EXPECT_EQ(l.realtimeReflectionProbes, r.probes);
        EXPECT_EQ(l.billboardsFaceCameraPosition, r.billboards);
        EXPECT_EQ(l.vSyncCount, r.vSync);
        EXPECT_EQ(Bits(l.lodBias), Bits(r.lodBias));
        EXPECT_EQ(l.maximumLODLevel, r.maxLOD);
        EXPECT_EQ(l.particleRaycastBudget, r.budget);
        EXPECT_FALSE(l.streamingMipmapsActive);
        EXPECT_TRUE(l.streamingMipmapsAddAllCameras);
        EXPECT_EQ(Bits(l.streamingMipmapsMemoryBudget), Bits(512.0f));
        EXPECT_EQ(l.streamingMipmapsRenderersPerFrame, 512);
        EXPECT_EQ(l.streamingMipmapsMaxLevelReduction, 2);
        EXPECT_EQ(l.streamingMipmapsMaxFileIORequests, 1024);
        EXPECT_EQ(l.asyncUploadTimeSlice, 2);
        EXPECT_EQ(l.asyncUploadBufferSize, 16);
        EXPECT_TRUE(l.asyncUploadPersistentBuffer);
        EXPECT_EQ(Bits(l.resolutionScalingFixedDPIFactor), Bits(1.0f));
    }
}

TEST_F(QualitySettingsTest, CheckConsistencyClampsEveryField)
{
    // One broken field and its expected repair. The lambdas capture nothing, which is what lets
    // them convert to plain function pointers.
    struct Case
    {
        const char* field;
        void (*set)(QualitySetting&);
        bool (*check)(const QualitySetting&);
    };
    // Fields with a plain range go to the nearest bound: shadows 7 becomes 2 and texture quality
    // 40 becomes 10. Cascades, antialiasing and blend weights allow only certain values and drop
    // to the next lower one: 3 cascades become 2, antialiasing 5 becomes 4, and 3 weights become
    // 2. Below the smallest allowed value the result goes up instead, as with 0 cascades, which
    // become 1.
    const Case cases[] = {
        {"pixel lights", [](QualitySetting& l) { l.pixelLightCount = -3; }, [](const QualitySetting& l) { return l.pixelLightCount == 0; }},
        {"shadows", [](QualitySetting& l) { l.shadows = 7; }, [](const QualitySetting& l) { return l.shadows == 2; }},
        {"resolution", [](QualitySetting& l) { l.shadowResolution = -1; }, [](const QualitySetting& l) { return l.shadowResolution == 0; }},
        {"projection", [](QualitySetting& l) { l.shadowProjection = 5; }, [](const QualitySetting& l) { return l.shadowProjection == 1; }},
        {"cascades 3", [](QualitySetting& l) { l.shadowCascades = 3; }, [](const QualitySetting& l) { return l.shadowCascades == 2; }},
        {"cascades 9", [](QualitySetting& l) { l.shadowCascades = 9; }, [](const QualitySetting& l) { return l.shadowCascades == 4; }},
        {"cascades 0", [](QualitySetting& l) { l.shadowCascades = 0; }, [](const QualitySetting& l) { return l.shadowCascades == 1; }},
        {"aa 1", [](QualitySetting& l) { l.antiAliasing = 1; }, [](const QualitySetting& l) { return l.antiAliasing == 0; }},
        {"aa 3", [](QualitySetting& l) { l.antiAliasing = 3; }, [](const QualitySetting& l) { return l.antiAliasing == 2; }},
        {"aa 5", [](QualitySetting& l) { l.antiAliasing = 5; }, [](const QualitySetting& l) { return l.antiAliasing == 4; }},
        {"aa 16", [](QualitySetting& l) { l.antiAliasing = 16; }, [](const QualitySetting& l) { return l.antiAliasing == 8; }},
        {"distance", [](QualitySetting& l) { l.shadowDistance = -1.0f; }, [](const QualitySetting& l) { return l.shadowDistance == 0.0f; }},
        {"near offset", [](QualitySetting& l) { l.shadowNearPlaneOffset = -2.0f; },
         [](const QualitySetting& l) { return l.shadowNearPlaneOffset == 0.0f; }},
        {"weights 3", [](QualitySetting& l) { l.blendWeights = 3; }, [](const QualitySetting& l) { return l.blendWeights == 2; }},
        {"weights 0", [](QualitySetting& l) { l.blendWeights = 0; }, [](const QualitySetting& l) { return l.blendWeights == 1; }},
        {"texture quality", [](QualitySetting& l) { l.textureQuality = 40; }, [](const QualitySetting& l) { return l.textureQuality == 10; }},
        {"aniso", [](QualitySetting& l) { l.anisotropicTextures = -4; }, [](const QualitySetting& l) { return l.anisotropicTextures == 0; }},
        {"vsync", [](QualitySetting& l) { l.vSyncCount = 9; }, [](const QualitySetting& l) { return l.vSyncCount == 4; }},
        {"lod bias", [](QualitySetting& l) { l.lodBias = 0.0f; }, [](const QualitySetting& l) { return l.lodBias == 0.01f; }},
        {"max lod", [](QualitySetting& l) { l.maximumLODLevel = 8; }, [](const QualitySetting& l) { return l.maximumLODLevel == 7; }},
        {"reduction", [](QualitySetting& l) { l.streamingMipmapsMaxLevelReduction = 0; },
         [](const QualitySetting& l) { return l.streamingMipmapsMaxLevelReduction == 1; }},
        {"renderers", [](QualitySetting& l) { l.streamingMipmapsRenderersPerFrame = -5; },
         [](const QualitySetting& l) { return l.streamingMipmapsRenderersPerFrame == 1; }},
        {"io requests", [](QualitySetting& l) { l.streamingMipmapsMaxFileIORequests = 0; },
         [](const QualitySetting& l) { return l.streamingMipmapsMaxFileIORequests == 1; }},
    };
    for (const Case& c : cases)
    {
        // Starts each case from the built-in levels, so a value broken by an earlier case cannot
        // affect this one.
        m_Settings->Reset();
        // Level 2 is not the current one, which is 5 after Reset, so the check must repair levels
        // that are not in use as well.
        c.set(m_Settings->GetLevels()[2]);
        m_Settings->CheckConsistency();
        EXPECT_TRUE(c.check(m_Settings->GetLevels()[2])) << c.field;
    }

    // An empty list is repaired too: it gets a single level with the name and shadow distance of
    // the built-in "High". The index of 4 no longer fits a list of one and drops to 0.
    m_Settings->GetLevels().clear();
    m_Settings->SetCurrentIndexNoApply(4);
    m_Settings->CheckConsistency();
    ASSERT_EQ(m_Settings->GetLevels().size(), 1u);
    EXPECT_STREQ(m_Settings->GetLevels()[0].name.c_str(), "High");
    EXPECT_EQ(m_Settings->GetLevels()[0].shadowDistance, 40.0f);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, TheSavedLevelIsClampedToTheList)
{
    m_Settings->Reset();
    m_QualityPreferenceServicesSeam->read = &ReadStoredPreference;
    // With six levels the valid indices are 0 to 5, so 9 becomes 5, -2 becomes 0 and 3 stays.
    const struct
    {
        int stored, current;
    } cases[] = {{9, 5}, {-2, 0}, {3, 3}};
    for (const auto& c : cases)
    {
        s_StoredPreference = c.stored;
        // The preference is read during the load step, so each stored number needs its own call to
        // take effect.
        m_Settings->AwakeAfterLoad(kAwakeLoadedFromDisk);
        EXPECT_EQ(m_Settings->GetCurrentIndex(), c.current) << c.stored;
    }
    // Without a preference store the loaded level stays.
    m_QualityPreferenceServicesSeam->read = nullptr;
    // Index 1 differs from the 3 left by the last case and from the 5 that Reset gives, so a
    // wrongly changed index would show.
    m_Settings->SetCurrentIndexNoApply(1);
    m_Settings->AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 1);
}

TEST_F(QualitySettingsTest, ApplyingALevelReachesAnisotropyAndMipSkip)
{
    m_Settings->Reset();
    // SetCurrentIndexNoApply moves only the index. The texture globals follow when ApplySettings
    // runs, here with -1 for no previous level.
    m_Settings->SetCurrentIndexNoApply(kQualityVeryLow);
    m_Settings->ApplySettings(-1, false);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 0);
    // The mip skip comes from the level's texture quality, which is 1 for Very Low and 0 for
    // Ultra.
    EXPECT_EQ(Texture::GetGlobalMipSkip(), 1);
    int minimum = 0;
    int maximum = 0;
    GetAnisoLimits(minimum, maximum);
    // Mode 0 pins both limits to 1, which amounts to no anisotropic filtering. Mode 2, checked
    // below, raises the minimum to 9 and the maximum to 16.
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 1);

    m_Settings->SetCurrentIndexNoApply(kQualityUltra);
    m_Settings->ApplySettings(kQualityVeryLow, false);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    EXPECT_EQ(Texture::GetGlobalMipSkip(), 0);
    GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 9);
    EXPECT_EQ(maximum, 16);

    // The setter clamps a negative distance to 0, and the new value can be read at once with no
    // further ApplySettings.
    m_Settings->SetShadowDistance(-5.0f);
    EXPECT_EQ(GetCurrentShadowDistance(), 0.0f);
    m_Settings->SetShadowDistance(33.0f);
    EXPECT_EQ(GetCurrentShadowDistance(), 33.0f);
}

TEST_F(QualitySettingsTest, SurfaceIsRebuiltOnlyWhenAskedAndForALevelOfTheList)
{
    Seam<ScreenManagerServices>::ScopedOverride screenManagerServicesSeam;
    // The size hook is in place before the first ScreenManager is created, so no real display is
    // asked for its size.
    screenManagerServicesSeam->mainDisplaySize = &QualityTestScreenSize;
    ScreenManager::Create();
    m_Settings->Reset();
    // Level 1 becomes a copy of level 0 with antialiasing 4 instead of 0. Going from 0 to 1
    // therefore differs in that field alone, and a rebuild can have no other cause.
    m_Settings->GetLevels()[1] = m_Settings->GetLevels()[0];
    m_Settings->GetLevels()[1].antiAliasing = 4;
    m_Settings->SetCurrentIndexNoApply(1);
    // Only the second row rebuilds. The first does not ask for the check, -1 and 6 lie outside the
    // six levels, and in the last the previous level is the current one, so nothing differs.
    const struct
    {
        int previous;
        bool check;
        bool rebuilt;
    } cases[] = {{0, false, false}, {0, true, true}, {-1, true, false}, {6, true, false}, {1, true, false}};
    for (const auto& c : cases)
    {
        // A new ScreenManager for each row forgets the request of the row before. A requested
        // width still at -1 afterwards means that ApplySettings asked for no new surface.
        ScreenManager::Destroy();
        ScreenManager::Create();
        m_Settings->ApplySettings(c.previous, c.check);
        EXPECT_EQ(GetScreenManager()->GetRequestedWidth() != -1, c.rebuilt) << c.previous << " " << c.check;
    }
    ScreenManager::Destroy();
}

TEST_F(QualitySettingsTest, VersionFourDataTakesTheMobileDefaultAndRenamesSixLevels)
{
    StoredManager stored;
    stored.version = 4;
    // The stored index of 1 and the editor's 4 below both differ from the expected 3, so a manager
    // that took either would fail.
    stored.current = 1;
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
    {
        StoredLevel level;
        level.name = name;
        stored.levels.push_back(level);
    }
    stored.mobileDefault = 3;
    stored.editorQuality = 4;
    SafeReadInto(stored, *m_Settings);
    ASSERT_EQ(m_Settings->GetLevels().size(), 6u);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 3);
    // Exactly six levels count as the standard set and take the built-in names by position: "A"
    // becomes "Very Low" and "F" becomes "Ultra".
    EXPECT_STREQ(m_Settings->GetLevels()[0].name.c_str(), "Very Low");
    EXPECT_STREQ(m_Settings->GetLevels()[5].name.c_str(), "Ultra");

    // Five levels keep their names.
    stored.levels.clear();
    for (const char* name : {"A", "B", "C", "D", "E"})
    {
        StoredLevel level;
        level.name = name;
        stored.levels.push_back(level);
    }
    // Reads into the same manager again, so the five stored levels must replace the six already
    // there.
    SafeReadInto(stored, *m_Settings);
    EXPECT_STREQ(m_Settings->GetLevels()[0].name.c_str(), "A");
}

TEST_F(QualitySettingsTest, VersionThreeAndTwoDataReadTheOldRecordsOverTheBuiltinLevels)
{
    StoredManager stored;
    // The stored level list stays empty here, so the six levels expected after the read must come
    // from the built-in set, with the named records laid over it.
    stored.version = 3;
    for (int i = 0; i < 6; ++i)
    {
        stored.oldRecords[i].name = "old";
        // Gives 0, 1, 2, 0, 1, 2, whereas the built-in levels hold 0, 0, 1, 2, 2, 2. Levels 1 to 4
        // match only if the records were really read.
        stored.oldRecords[i].shadows = i % 3;
        stored.oldRecords[i].antiAliasing = 2;
    }
    SafeReadInto(stored, *m_Settings);
    ASSERT_EQ(m_Settings->GetLevels().size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(m_Settings->GetLevels()[i].shadows, i % 3) << i;
        EXPECT_EQ(m_Settings->GetLevels()[i].antiAliasing, 2) << i;
        EXPECT_EQ(m_Settings->GetLevels()[i].shadowProjection, 1) << i;
    }
    // Fields the old records did not hold keep the built-in values.
    EXPECT_EQ(m_Settings->GetLevels()[5].particleRaycastBudget, 4096);
    // Level 3 is the built-in "High", whose distance of 40 has no field in StoredLevel and so must
    // survive the read.
    EXPECT_EQ(m_Settings->GetLevels()[3].shadowDistance, 40.0f);

    // The same records stored as version 2 give a shadow projection of 0 instead of 1 in each
    // level, so the version alone decides that value.
    stored.version = 2;
    SafeReadInto(stored, *m_Settings);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m_Settings->GetLevels()[i].shadowProjection, 0) << i;
}

TEST_F(QualitySettingsTest, VersionOneLevelsTurnSyncToVBLIntoVSyncCount)
{
    // The manager data keeps its default version 5 while its levels are at version 1: the two
    // versions are independent, and the level's own one selects the conversion.
    StoredManager stored;
    StoredLevel on;
    on.version = 1;
    on.syncToVBL = true;
    // Copied after the version is set, so both levels are stored in the old form and differ only
    // in the flag.
    StoredLevel off = on;
    off.syncToVBL = false;
    stored.levels.push_back(on);
    stored.levels.push_back(off);
    SafeReadInto(stored, *m_Settings);
    ASSERT_EQ(m_Settings->GetLevels().size(), 2u);
    EXPECT_EQ(m_Settings->GetLevels()[0].vSyncCount, 1);
    EXPECT_EQ(m_Settings->GetLevels()[1].vSyncCount, 0);
}

TEST_F(QualitySettingsTest, BinaryWriteReadWriteIsByteIdentical)
{
    m_Settings->Reset();
    // A changed name and a nonzero stripped level make sure that the copy cannot match through
    // default values alone.
    m_Settings->GetLevels()[2].name = "Custom";
    m_Settings->SetStrippedMaximumLODLevel(3);
    const std::vector<uint8_t> bytes = WriteBinaryWith([this](StreamBinaryWriter& writer) { m_Settings->DispatchTransferWrite(writer); });
    QualitySettings* copy = CreateObjectFromCode<QualitySettings>();
    BytesCache blocks(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    // The reader must stop exactly at the end. A field read with the wrong size or left out would
    // show here even if the values happened to agree.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    EXPECT_EQ(WriteBinaryWith([copy](StreamBinaryWriter& writer) { copy->DispatchTransferWrite(writer); }), bytes);
    EXPECT_STREQ(copy->GetLevels()[2].name.c_str(), "Custom");
    EXPECT_EQ(copy->GetStrippedMaximumLODLevel(), 3);
    Object::DeleteInstance(copy);
    // Creating the copy made it the registered manager, as creating m_Settings did in SetUp. With
    // the copy deleted, the slot has to point to the fixture's object again before TearDown.
    SetManagerInSlot(kQualitySettingsSlot, m_Settings);
}
