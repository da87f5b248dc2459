/*
 * Checks the facts the program reports about its device, bundle and process, using a host whose
 * configuration, user defaults, bundle folder and clock the tests control. Parsers and estimates
 * are fed tables of inputs, while the getters are asked after their sources have been set up. Some
 * getters keep their first answer for the run, so the fixture clears those answers around each
 * test, and a test that changes a source midway clears them again. The sources are process-wide,
 * so each test must put back what the fixture does not.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/Bundle.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/Device.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/HostFiles.h"
#include "Host/iOS/PropertyList.h"
#include "Host/iOS/UserDefaults.h"
#include "Modules/VeltoAnalytics/CoreStats/AnalyticsPlatformIdentifiers.h"
#include "PlatformDependent/rUderaVazuda/DeviceFacts.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "Runtime/Misc/Scripting/Application.bindings.h"

namespace
{
// Gives each test an empty temporary folder that serves as the bundle and holds the home folder,
// so whatever is written there is deleted with it.
class DeviceFactsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velto-device-facts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        ios::CurrentHostConfiguration() = ios::HostConfiguration();
        ios::CurrentHostConfiguration().homeFolder = m_Root + "/home";
        ios::UserDefaults::Standard().Reset();
        ios::Bundle::SetMainPath(m_Root);
        // The kept answers are cleared last, once every source is in place, so the first question
        // in a test is answered from this setup.
        ResetDeviceInformationForTests();
        ResetDeviceFactsForTests();
    }
    void TearDown() override
    {
        ResetDeviceFactsForTests();
        ResetDeviceInformationForTests();
        ios::UserDefaults::Standard().Reset();
        ios::Bundle::SetMainPath("");
        ios::CurrentHostConfiguration() = ios::HostConfiguration();
        std::filesystem::remove_all(m_Root);
    }
    // Writes an Info.plist of string entries and sets the bundle path again so that the new file
    // is in place for it. Answers already kept are not cleared: a test that calls this twice
    // resets the device facts in between. A failed ASSERT here leaves only this helper, not the
    // calling test.
    void WriteInfo(const std::vector<std::pair<const char*, const char*>>& entries)
    {
        ios::Ref<ios::Dictionary> info = ios::MakeRef<ios::Dictionary>();
        for (const auto& entry : entries)
            info->Set(entry.first, ios::Value(entry.second));
        ASSERT_TRUE(ios::WriteFileReplacing(m_Root + "/Info.plist", ios::WritePropertyList(ios::Value(info))));
        ios::Bundle::SetMainPath(m_Root);
    }
    std::string m_Root;
};

// Wraps the body in a property list between binary bytes. The explicit lengths matter: the closing
// bytes end in a zero, which a plain C string conversion would drop.
std::string Profile(const std::string& body)
{
    // Signed profiles carry binary bytes around the property list.
    return std::string("\x30\x82\x0b\xff", 4) + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
           "</dict></plist>" + std::string("\xa0\x82\x00", 3);
}

TEST_F(DeviceFactsTest, PreferredLanguagesGiveTheEngineCodes)
{
    struct Case
    {
        const char* language;
        int32_t code;
    };
    // For Chinese the script or region decides: "zh-TW", "zh-HK" and "zh-Hant-TW" give 41,
    // "zh-Hans-CN" gives 40, and "zh-CN" and bare "zh" give 6. The older codes "iw" and "in" are
    // still understood, "sr" and "hr" share 31, and unknown, empty or null input gives 42.
    const Case kCases[] = {
        {"zh-TW", 41}, {"zh-HK", 41}, {"zh-Hant-TW", 41}, {"zh-Hans-CN", 40}, {"zh-CN", 6}, {"zh", 6},  {"iw-IL", 17}, {"in", 20},
        {"nb-NO", 26}, {"sr", 31},    {"hr", 31},         {"pt-PT", 28},      {"pt-BR", 28}, {"xx", 42}, {"", 42},      {nullptr, 42},
    };
    for (const Case& test : kCases)
        EXPECT_EQ(SystemLanguageFromPreferredLanguage(test.language), test.code) << (test.language != nullptr ? test.language : "null");

    // An empty array is not the same as no setting: it gives 42 without turning to LANG, which
    // supplies the language further down once the setting is gone.
    ios::UserDefaults::Standard().SetObject("AppleLanguages", ios::Value(ios::MakeRef<ios::Array>()));
    EXPECT_EQ(GetSystemLanguage(), 42) << "no preferred language";
    // The answer 42 would otherwise be kept, and the LANG check below would see it again.
    ResetDeviceInformationForTests();
    ResetDeviceFactsForTests();
    ios::UserDefaults::Standard().Reset();

    const char* lang = std::getenv("LANG");
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const std::string savedLang = lang != nullptr ? lang : "";
    // With no preferred languages set, the language part "de" of LANG decides; the region and
    // encoding do not prevent the match.
    setenv("LANG", "de_AT.UTF-8", 1);
    EXPECT_EQ(GetSystemLanguage(), 15);
    ios::UserDefaults::Standard().SetObject("AppleLanguages", ios::Value(ios::MakeRef<ios::Array>(std::vector<ios::Value>{"fr-FR"})));
    EXPECT_EQ(GetSystemLanguage(), 15) << "kept for the run";
    // An unset LANG is restored by unsetting it, since an empty value is not the same as none.
    if (lang != nullptr)
        setenv("LANG", savedLang.c_str(), 1);
    else
        unsetenv("LANG");
}

TEST_F(DeviceFactsTest, VersionsMemoryAndArchitecture)
{
    struct Case
    {
        const char* text;
        int32_t expected;
    };
    // Each version is major * 10000 + minor * 100 + patch, with missing parts as 0: "13.4.1" gives
    // 130000 + 400 + 1 = 130401 and "9" gives 90000. Text after the numbers is ignored, text
    // without a leading number gives 0, and a number too large stops at 2000000000 instead of
    // overflowing.
    const Case kVersions[] = {
        {"13.4.1", 130401}, {"9", 90000}, {"12.1", 120100}, {"16.10.2 beta", 161002}, {"", 0}, {"beta", 0}, {nullptr, 0}, {"99999999999", 2000000000},
    };
    for (const Case& test : kVersions)
        EXPECT_EQ(ParseOSVersionValue(test.text), test.expected) << (test.text != nullptr ? test.text : "null");
    // This is the default host configuration's version, 12.4, as both a number and text.
    EXPECT_EQ(GetOperatingSystemVersionNumber(), 120400);
    EXPECT_EQ(GetOperatingSystemString(), "iOS 12.4");

    EXPECT_EQ(GraphicsMemoryMBEstimateFor(3000), 1024);
    // The step lies just above 4096: that size still gives 1024, and one more megabyte gives 2048.
    EXPECT_EQ(GraphicsMemoryMBEstimateFor(4096), 1024);
    EXPECT_EQ(GraphicsMemoryMBEstimateFor(4097), 2048);
    // Page count times page size is in bytes, and the shift by 20 turns it into megabytes. The
    // cast comes before the multiplication so that it is done in 64 bits.
    EXPECT_EQ(GetPhysicalMemoryMB(), static_cast<int32_t>((static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE)) >> 20));
    EXPECT_EQ(GetGraphicsMemoryMBEstimate(), GraphicsMemoryMBEstimateFor(GetPhysicalMemoryMB()));

    utsname names = {};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_STREQ(GetProcessorArchitectureName(), names.machine);
    EXPECT_TRUE(IsIPhoneModel());
}

TEST_F(DeviceFactsTest, TimeSinceStartupFollowsTheVirtualClock)
{
    ios::Clock::Main().UseVirtualTime();
    ios::Clock::Main().AdvanceTo(2.0);
    // The first question fixes the start of the count, so it answers 0 although the clock stands
    // at 2.0; at 2.5 the answer is 0.5.
    EXPECT_EQ(GetTimeSinceStartup(), 0.0);
    const double uptime = GetUptime();
    ios::Clock::Main().AdvanceTo(2.5);
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 0.5);
    // Uptime has its own base, so only the difference between two readings is compared.
    EXPECT_DOUBLE_EQ(GetUptime() - uptime, 0.5);
    // Switching to virtual time again sets the clock back, which makes the earlier start of 2.0
    // lie in the future. The count begins anew instead of going negative.
    ios::Clock::Main().UseVirtualTime();
    EXPECT_EQ(GetTimeSinceStartup(), 0.0) << "a restarted clock starts the count again";
    ios::Clock::Main().AdvanceTo(1.0);
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 1.0);

    // Real time cannot be predicted, so the checks ask only that uptime is positive and does not
    // run backwards.
    ios::Clock::Main().UseRealTime();
    const double first = GetUptime();
    EXPECT_GT(first, 0.0);
    EXPECT_GE(GetUptime(), first);
    ios::Clock::Main().UseVirtualTime();
}

TEST_F(DeviceFactsTest, InstallModeComesFromTheProfile)
{
    const std::string devices = "<key>ProvisionedDevices</key><array><string>00008020-0001</string></array>";
    struct Case
    {
        std::string profile;
        int32_t mode;
    };
    // The order of the rules shows in the rows: ProvisionsAllDevices gives 4 even beside a device
    // list; a device list that is not empty gives 2 when get-task-allow is true and 3 when it is
    // false or absent; everything else gives 1. An empty device list counts as none. A list that
    // lacks its closing tag or has a key without a value also gives 1, although
    // ProvisionsAllDevices appears in it.
    const Case kCases[] = {
        {Profile("<key>ProvisionsAllDevices</key><true/>" + devices), 4},
        {Profile(devices + "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>"), 2},
        {Profile(devices + "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>"), 3},
        {Profile(devices), 3},
        {Profile("<key>ProvisionedDevices</key><array></array><key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>"), 1},
        {Profile("<key>Name</key><string>Caf\xE9</string>"), 1},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ProvisionsAllDevices</key><true/></dict>", 1},
        {Profile("<key>ProvisionsAllDevices</key><true/><key>broken</key>"), 1},
        {"no property list at all", 1},
    };
    for (const Case& test : kCases)
        EXPECT_EQ(InstallModeFromProfile(test.profile), test.mode) << test.profile;

    // No profile in the bundle: the store.
    EXPECT_EQ(GetInstallMode(), 1);
    EXPECT_STREQ(GetInstallStore(), "Apple Store");
}

TEST_F(DeviceFactsTest, BundleFactsAndLaunchStoryboard)
{
    WriteInfo({{"CFBundleVersion", "42"}, {"CFBundleIdentifier", "org.velto.posing"}});
    // Without CFBundleShortVersionString the short version falls back to CFBundleVersion, hence
    // "42" for both.
    EXPECT_EQ(GetBundleShortVersion(), "42");
    EXPECT_EQ(GetBundleVersion(), "42");
    EXPECT_EQ(GetBundleIdentifier(), "org.velto.posing");
    EXPECT_EQ(GetLaunchStoryboardName(), nullptr);
    // Clears what was kept from the first Info.plist before the second one is written.
    ResetDeviceFactsForTests();
    WriteInfo({{"CFBundleVersion", "42"}, {"CFBundleShortVersionString", "1.2"}, {"UILaunchStoryboardName", "LaunchScreen"}});
    EXPECT_EQ(GetBundleShortVersion(), "1.2");
    EXPECT_STREQ(GetLaunchStoryboardName(), "LaunchScreen");
}

TEST_F(DeviceFactsTest, LoadedImagesLeaveOutTheProgram)
{
    // The list holds the shared libraries in the process. The C library serves as the known
    // member, found by part of its path because folder and suffix differ between systems.
    const std::vector<std::string> images = GetLoadedImagePaths();
    const std::string executable = GetExecutablePath();
    ASSERT_FALSE(executable.empty());
    bool libc = false;
    for (const std::string& image : images)
    {
        EXPECT_NE(image, executable);
        EXPECT_FALSE(image.empty());
        libc |= image.find("libc.so") != std::string::npos;
    }
    EXPECT_TRUE(libc);
    EXPECT_FALSE(IsARKitLoaded());
}

TEST_F(DeviceFactsTest, ReachabilityFollowsTheSetterAndReachesTheManagedValue)
{
    Seam<ApplicationPlatformServices>::ScopedOverride applicationPlatformServicesSeam;
    // The managed getter asks this service for flags, so the lambda turns the value 2 into flag
    // 0x2 and anything else into no flags. This shows that a set value travels through both
    // layers.
    applicationPlatformServicesSeam->networkReachabilityFlags = [](uint32_t* flags)
    {
        *flags = GetInternetReachability() == 2 ? 0x2u : 0u;
        return true;
    };
    SetInternetReachabilityForTesting(0);
    EXPECT_EQ(GetInternetReachability(), 0);
    EXPECT_EQ(Application_get_internetReachability(), 0);
    SetInternetReachabilityForTesting(2);
    EXPECT_EQ(GetInternetReachability(), 2);
    EXPECT_EQ(Application_get_internetReachability(), 2);
    // -1 ends the forced value, and the answer then depends on the machine's network, so either
    // result passes. It also leaves nothing forced for later tests.
    SetInternetReachabilityForTesting(-1);
    const int32_t measured = GetInternetReachability();
    EXPECT_TRUE(measured == 0 || measured == 2);
}

TEST_F(DeviceFactsTest, IdleTimerAndAdvertisingIdentifier)
{
    EXPECT_TRUE(IsIdleTimerEnabled());
    SetIdleTimerEnabled(false);
    EXPECT_FALSE(IsIdleTimerEnabled());
    // Turned on again because the fixture does not set the idle timer itself.
    SetIdleTimerEnabled(true);
    EXPECT_TRUE(IsIdleTimerEnabled());

    AdvertisingIdentifierRecord record;
    // The record starts with stale values to show that the call overwrites both fields: it
    // succeeds with an empty identifier and tracking off, rather than leaving them as they were.
    record.identifier = "stale";
    record.trackingEnabled = true;
    EXPECT_TRUE(GetAdvertisingIdentifier(record));
    EXPECT_EQ(record.identifier, "");
    EXPECT_FALSE(record.trackingEnabled);
}

// What an analytics listener was told: (identifier, tracking, error) per call.
class HeardIdentifiers final : public IAdsIdListener
{
public:
    void OnAdsIdReceived(const core::string& identifier, bool trackingEnabled, const core::string& error) override
    {
        // Each call becomes one string, such as an identifier followed by " tracked". A non-empty
        // error adds " error", so comparing the whole string also proves that no error was passed.
        heard.push_back(std::string(identifier.c_str()) + (trackingEnabled ? " tracked" : " untracked") + (error.empty() ? "" : " error"));
    }
    std::vector<std::string> heard;
};

// The advertising manager's answer: the first identifier, tracked, until the
// second (untracked) takes its place.
bool s_SecondAdvertisingIdentifier = false;

// The analytics object's identifiers are the platform's once the start-up
// installs them: the device identifier is the vendor identifier, and the
// advertising identifier comes from the advertising manager, asked again only
// 120 s after the last time on the platform clock, each waiting listener told
// once with no error.
TEST_F(DeviceFactsTest, TheAnalyticsIdentifiersAreTheVendorAndAdvertisingIdentifiers)
{
    // Both overrides last for this scope, so the installed identifiers and the fake manager do not
    // reach other tests.
    Seam<AnalyticsPlatformIdentifiers>::ScopedOverride identifiers;
    Seam<AdvertisingManagerServices>::ScopedOverride advertising;
    s_SecondAdvertisingIdentifier = false;
    // The fake manager reads a file-level flag because the lambda is stored as a function pointer
    // and cannot capture a local.
    advertising->query = [](std::string* identifier, bool* tracking)
    {
        *identifier = s_SecondAdvertisingIdentifier ? "22222222-2222-4222-8222-222222222222" : "11111111-1111-4111-8111-111111111111";
        *tracking = !s_SecondAdvertisingIdentifier;
        return true;
    };
    // Starts the clock at 0, so the first request is made at 0 and the times below count from it.
    ios::Clock::Main().UseVirtualTime();
    InstallAnalyticsPlatformIdentifiers();
    const AnalyticsPlatformIdentifiers& installed = GetAnalyticsPlatformIdentifiers();
    ASSERT_NE(installed.deviceIdentifier, nullptr);
    ASSERT_NE(installed.requestAdvertisingIdentifier, nullptr);
    const std::string vendor = ios::Device::Current().IdentifierForVendor();
    // 36 characters is the text form of a UUID: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(vendor.size(), 36u) << vendor;
    EXPECT_EQ(installed.deviceIdentifier().c_str(), vendor);

    HeardIdentifiers first;
    HeardIdentifiers second;
    installed.requestAdvertisingIdentifier(&first);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"11111111-1111-4111-8111-111111111111 tracked"}));
    // Within 120 s the kept answer, though the manager would answer anew.
    s_SecondAdvertisingIdentifier = true;
    ios::Clock::Main().AdvanceTo(119.0);
    installed.requestAdvertisingIdentifier(&second);
    EXPECT_EQ(second.heard, (std::vector<std::string>{"11111111-1111-4111-8111-111111111111 tracked"}));
    // 121 s have passed since the manager was asked at 0. The request at 119 was served from the
    // kept answer and did not renew its age; otherwise only 2 s would have passed and the first
    // identifier would come back.
    ios::Clock::Main().AdvanceTo(121.0);
    installed.requestAdvertisingIdentifier(&second);
    EXPECT_EQ(second.heard.back(), "22222222-2222-4222-8222-222222222222 untracked");
    // Each listener is told once a request.
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(second.heard.size(), 2u);
    ios::Clock::Main().UseVirtualTime();
}

TEST_F(DeviceFactsTest, BackupExclusionFollowsTheChangedAttributes)
{
    const std::string file = m_Root + "/save.dat";
    ASSERT_TRUE(ios::WriteFileReplacing(file, "x"));
    // Tries both setting and removing, since not every file system accepts user attributes. When
    // both succeed the file is left without the attribute, which is the state the first row
    // expects.
    if (!SetExcludedFromBackup(file.c_str(), true) || !SetExcludedFromBackup(file.c_str(), false))
        GTEST_SKIP() << "the file system under /tmp refuses user attributes";
    // With size 0 getxattr copies nothing and returns the attribute's length, so any result from 0
    // up means it exists, even when empty.
    auto hasAttribute = [&] { return getxattr(file.c_str(), "user.com.apple.MobileBackup", nullptr, 0) >= 0; };
    struct Case
    {
        uint32_t mask;
        uint32_t values;
        bool result;
        bool attributeAfter;
    };
    // The rows share one file and must run in order, each starting from the state the one before
    // left. Only bits in the mask count: 0x1 or 0x8 set in both mask and values adds the
    // attribute, and 0x8 in the mask but not in the values removes it. Clearing 0x1 alone changes
    // nothing, so the attribute from the third row survives the fourth. The last row fails because
    // the row before it already removed the attribute.
    const Case kCases[] = {
        {0x1, 0x1, true, true},  // set
        {0x8, 0x0, true, false}, // remove
        {0x8, 0x8, true, true},  // set through the second bit
        {0x1, 0x0, true, true},  // any other change: untouched
        {0x2, 0x9, true, true},  // not a backup bit: untouched
        {0x9, 0x0, true, false}, // remove
        {0x8, 0x0, false, false}, // nothing to remove: the attribute call fails
    };
    for (const Case& test : kCases)
    {
        EXPECT_EQ(SetExcludedFromBackup(file.c_str(), test.mask, test.values), test.result) << test.mask << "/" << test.values;
        EXPECT_EQ(hasAttribute(), test.attributeAfter) << test.mask << "/" << test.values;
    }
}
} // namespace
