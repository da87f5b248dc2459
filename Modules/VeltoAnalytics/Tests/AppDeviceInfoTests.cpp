#include <gtest/gtest.h>

#include <vector>

#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Modules/VeltoAnalytics/AppDeviceInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/Preferences/PlayerPrefs.h"

namespace
{
// The caps are process-wide: each test puts them back.
class AppDeviceInfoCapsTest : public testing::Test
{
protected:
    void SetUp() override { m_Saved = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_Saved; }

    GraphicsCaps m_Saved;
};

using AppDeviceInfoPrefsTest = ios::test::PlatformTest;
} // namespace

TEST_F(AppDeviceInfoCapsTest, GfxVersionLosesASeparatedDriverSuffixOnly)
{
    struct Case
    {
        const char* version;
        const char* driver;
        const char* expected;
    };
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2 ", "", "OpenGL ES 3.2 "},
        {"Mesa 22.3.6 OpenGL ES 3.2", "Mesa 22.3.6", "Mesa 22.3.6 OpenGL ES 3.2"},
        {"3 Mesa", "Mesa", "3"},
        {"OpenGL ES 3.0", "Mesa", "OpenGL ES 3.0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        GetGraphicsCaps().versionString = c.version;
        GetGraphicsCaps().driverVersionString = c.driver;
        EXPECT_EQ(AppDeviceInfo::GetGfxVersion(), c.expected);
    }
}

TEST_F(AppDeviceInfoCapsTest, SupportBitsFollowTheCaps)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    for (uint32_t& word : caps.formatCaps)
        word = 0;
    caps.hasRenderToCubemap = false;
    EXPECT_EQ(AppDeviceInfo::GetGfxTextureSupport(), 0x11u) << "bits 0 and 4 are always set";
    EXPECT_EQ(AppDeviceInfo::GetGfxRenderTargetSupport(), 0x1u);
    caps.formatCaps[48] = (1u << kUsageSample) | (1u << kUsageRender);
    caps.hasRenderToCubemap = true;
    EXPECT_EQ(AppDeviceInfo::GetGfxTextureSupport(), 0x11u | (1u << 8));
    EXPECT_EQ(AppDeviceInfo::GetGfxRenderTargetSupport(), 0x1u | (1u << 3) | (1u << 8));
    caps.videoMemoryMB = 511.9f;
    EXPECT_EQ(AppDeviceInfo::GetVramMB(), 511u);
}

TEST(AppDeviceInfoTest, WithoutAVRModuleEveryVRGetterGivesItsDefault)
{
    EXPECT_EQ(AppDeviceInfo::GetVRDeviceName(), "");
    EXPECT_EQ(AppDeviceInfo::GetVRDeviceModel(), "");
    EXPECT_EQ(AppDeviceInfo::GetVRRefreshRate(), 0.0f);
    EXPECT_EQ(AppDeviceInfo::GetVRFieldOfView(), 0.0f);
    EXPECT_EQ(AppDeviceInfo::GetVRAspectRatio(), -1.0f);
    EXPECT_EQ(AppDeviceInfo::GetVRUserIpd(), 0.0f);
    EXPECT_EQ(AppDeviceInfo::GetStereoRenderingMode(), -1);
    EXPECT_EQ(AppDeviceInfo::GetVRMirrorMode(), -1);
    EXPECT_EQ(AppDeviceInfo::GetVRRenderScale(), 0.0f);
    float dimension[3] = {1.0f, 2.0f, 3.0f};
    AppDeviceInfo::GetVRPlayAreaDimension(dimension);
    EXPECT_EQ(dimension[0] + dimension[1] + dimension[2], 0.0f);
    std::vector<float> points = {5.0f};
    AppDeviceInfo::GetVRPlayAreaGeometry(points);
    EXPECT_EQ(points, std::vector<float>({5.0f})) << "the list is left as it was";
}

TEST(AppDeviceInfoTest, WithoutSettingsTheAppFactsAreEmpty)
{
    EXPECT_EQ(AppDeviceInfo::GetAppBuildVersion(), "");
    std::vector<core::string> tags = {"kept"};
    EXPECT_FALSE(AppDeviceInfo::GetBuildTags(tags));
    EXPECT_EQ(tags.size(), 1u);
    EXPECT_FALSE(IsDevelopmentBuild());
    EXPECT_EQ(GetCloudProjectId(), "");
    EXPECT_EQ(GetProductGuidText(), "00000000000000000000000000000000");
    EXPECT_EQ(GetAnalyticsPlatformId(), 8);
}

TEST_F(AppDeviceInfoPrefsTest, U64PrefsKeepTheirDecimalText)
{
    EXPECT_EQ(GetU64Pref("velto.missing", 7), 7u);
    SetU64Pref("velto.count", 18446744073709551615ull);
    EXPECT_EQ(PlayerPrefs::GetString("velto.count", ""), "18446744073709551615");
    EXPECT_EQ(GetU64Pref("velto.count", 7), 18446744073709551615ull);
    // Read as the session service reads its stored numbers.
    struct Case
    {
        const char* stored;
        uint64_t read;
    };
    const Case cases[] = {{"-3", 0},       {" 5", 5},   {"+5", 5},
                          {"\t +41x", 41}, {" -5", 0},  {"abc", 0},
                          {"", 0},         {"12x", 12}, {"99999999999999999999999", 18446744073709551615ull}};
    for (const Case& c : cases)
    {
        PlayerPrefs::SetString("velto.count", c.stored);
        EXPECT_EQ(GetU64Pref("velto.count", 7), c.read) << "'" << c.stored << "'";
    }
}

namespace
{
bool Yes()
{
    return true;
}
int32_t InstallModeThree()
{
    return 3;
}
int32_t InstallModeSix()
{
    return 6;
}
int32_t English()
{
    return 10;
}
const char* Model()
{
    return "iPhone10,3";
}
} // namespace

TEST(AppDeviceInfoTest, WithoutPlatformFactsTheDeviceFactsAreUnknown)
{
    Seam<AppDevicePlatformFacts>::ScopedOverride none;
    EXPECT_EQ(AppDeviceInfo::GetAppName(), "");
    EXPECT_EQ(AppDeviceInfo::GetInstallMode(), "");
    EXPECT_EQ(AppDeviceInfo::GetDeviceModel(), "");
    EXPECT_EQ(AppDeviceInfo::GetCpuCount(), 0u);
    EXPECT_EQ(AppDeviceInfo::GetLanguage(), "");
    EXPECT_EQ(AppDeviceInfo::GetSensorFlags(), 0x86u) << "bits 1, 2 and 7 only";
    EXPECT_EQ(AppDeviceInfo::GetDpi(), 0u);
    EXPECT_EQ(AppDeviceInfo::GetScreenResolution(), "0 x 0");
    EXPECT_EQ(AppDeviceInfo::GetDeviceFlags() & 0xC0000FFFu, 0xC0000840u) << "no build classification without build settings";
}

TEST(AppDeviceInfoTest, PlatformFactsFillTheDeviceFacts)
{
    AppDevicePlatformFacts facts;
    facts.installMode = &InstallModeThree;
    facts.systemLanguage = &English;
    facts.deviceModel = &Model;
    facts.gyroscopeAvailable = &Yes;
    facts.touchPressureSupported = &Yes;
    Seam<AppDevicePlatformFacts>::ScopedOverride installed(facts);
    EXPECT_EQ(AppDeviceInfo::GetInstallMode(), "adhoc");
    EXPECT_EQ(AppDeviceInfo::GetLanguage(), "en");
    EXPECT_EQ(AppDeviceInfo::GetDeviceModel(), "iPhone10,3");
    EXPECT_EQ(AppDeviceInfo::GetSensorFlags(), 0x86u | 0x1u | 0x40u);
    facts.installMode = &InstallModeSix;
    Seam<AppDevicePlatformFacts>::ScopedOverride unknownMode(facts);
    EXPECT_EQ(AppDeviceInfo::GetInstallMode(), "");
}

TEST(AppDeviceInfoTest, NewSessionIdsAreDistinctWithTheTopBitClear)
{
    const uint64_t first = NewAnalyticsSessionId();
    const uint64_t second = NewAnalyticsSessionId();
    EXPECT_NE(first, second);
    EXPECT_EQ(first >> 63, 0u);
    EXPECT_EQ(second >> 63, 0u);
}
