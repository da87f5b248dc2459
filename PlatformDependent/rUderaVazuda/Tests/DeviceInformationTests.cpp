/*
 * Checks the shell's device queries, from model name to generation and density, through languages,
 * fonts, folders and capture permission, to processor count and advertising identifiers. The
 * fixture gives each test a temporary home folder and a default host configuration, so most
 * answers come from simulated host state. Some answers are kept between calls, which is why that
 * state is reset before and after a test and sometimes in the middle of one. Tests that replace a
 * service do so through a scoped seam and steer it with namespace-level variables, because the
 * replacements are lambdas without captures.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Host/iOS/Bundle.h"
#include "Host/iOS/CaptureDevice.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/HostFiles.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/UserDefaults.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "Runtime/File/PlatformFolders.h"

namespace
{
class DeviceInformationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/velto-device-info-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        ios::CurrentHostConfiguration() = ios::HostConfiguration();
        // The home folder is only named here, not created.
        ios::CurrentHostConfiguration().homeFolder = m_Root + "/home";
        ios::UserDefaults::Standard().Reset();
        ResetDeviceInformationForTests();
    }
    void TearDown() override
    {
        // Host state is put back before the folder is removed, so a later test does not inherit a
        // home path that no longer exists.
        ResetDeviceInformationForTests();
        ios::CaptureDevice::ResetAuthorizations();
        ios::RunLoop::Main().Reset();
        ios::UserDefaults::Standard().Reset();
        ios::CurrentHostConfiguration() = ios::HostConfiguration();
        std::filesystem::remove_all(m_Root);
    }
    std::string m_Root;
};

TEST_F(DeviceInformationTest, GenerationsDensitiesAndMasksByModel)
{
    struct Case
    {
        const char* model;
        int generation;
        float dpi;
    };
    // Some models that miss an exact match still get a family value: iPhone2,2 gives 10001,
    // iPad13,1 gives 10002 and iPod9,1 gives 10003, and these keep a usable density of 326 or 264.
    // iPhone12,10 guards against prefix matching, which would take it for iPhone12,1 and answer
    // 48. A name of no known family, x86_64, gives 0 for both.
    const Case cases[] = {
        {"iPhone2,1", 3, 163},     {"iPhone2,2", 10001, 326}, {"iPhone5,2", 13, 326},   {"iPhone5,4", 17, 326},  {"iPhone10,3", 39, 458},
        {"iPhone10,4", 37, 326},   {"iPhone11,6", 41, 458},   {"iPhone12,1", 48, 326},  {"iPhone12,10", 10001, 326},
        {"iPod4,1", 9, 326},       {"iPod9,1", 10003, 326},   {"iPad2,5", 15, 163},     {"iPad6,3", 30, 264},    {"iPad6,12", 34, 264},
        {"iPad8,5", 44, 264},      {"iPad13,1", 10002, 264},  {"x86_64", 0, 0},         {"iPhone11,8", 42, 326}, {"iPad6,11", 34, 264},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(DeviceGeneration(test.model), test.generation) << test.model;
        EXPECT_EQ(ScreenDpiForGeneration(DeviceGeneration(test.model)), test.dpi) << test.model;
    }
    // A null model is accepted and gives the same 0 as an unknown family. The generations below
    // have no density and answer 0 instead of a guess.
    EXPECT_EQ(DeviceGeneration(nullptr), 0);
    EXPECT_EQ(ScreenDpiForGeneration(46), 0.0f);
    EXPECT_EQ(ScreenDpiForGeneration(51), 0.0f);
    EXPECT_EQ(ScreenDpiForGeneration(5), 0.0f);

    // This device: the host's default model.
    EXPECT_STREQ(GetDeviceModelName(), "iPhone10,1");
    // iPhone10,1 shares generation 37 with iPhone10,4 from the table, hence the density of 326
    // below.
    EXPECT_EQ(GetDeviceGeneration(), 37);
    // 30 is 2 + 4 + 8 + 16, so bits 1 to 4 are set and bit 0 is clear.
    EXPECT_EQ(SupportedOrientationMask(), 30);
    EXPECT_FALSE(IsSelectedTabletGeneration());
    EXPECT_EQ(GetScreenDpi(), 326.0f);
    EXPECT_FALSE(MainScreenHasP3Gamut());
    EXPECT_FALSE(AbortOnScriptException());
}

TEST_F(DeviceInformationTest, LanguageChoosesTheFontOrder)
{
    EXPECT_STREQ(FallbackFontNamesForLanguage("ko-KR")[0], "Apple SD Gothic Neo");
    EXPECT_STREQ(FallbackFontNamesForLanguage("zh-Hant-TW")[0], "Heiti TC");
    EXPECT_STREQ(FallbackFontNamesForLanguage("zh-Hans-CN")[1], "Heiti SC");
    EXPECT_STREQ(FallbackFontNamesForLanguage("fr-FR")[0], "Hiragino Kaku Gothic ProN");
    // A null language is accepted too; the name that leads for Korean then comes fourth.
    EXPECT_STREQ(FallbackFontNamesForLanguage(nullptr)[3], "Apple SD Gothic Neo");
    // Eighteen names, then the terminator the font code stops at.
    for (const char* language : {"ko", "zh", "en"})
    {
        const char* const* names = FallbackFontNamesForLanguage(language);
        EXPECT_STREQ(names[4], ".Sukhumvit Set UI") << language;
        EXPECT_STREQ(names[17], ".LastResort") << language;
        EXPECT_EQ(names[18], nullptr) << language;
    }

    const char* lang = std::getenv("LANG");
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // the pointer is only compared with null, which tells an unset variable from an empty one when
    // restoring.
    const std::string savedLang = lang != nullptr ? lang : "";
    setenv("LANG", "pt_BR.UTF-8", 1);
    EXPECT_STREQ(PreferredLanguage(), "pt-BR"); // seeded: nothing stored yet
    if (lang != nullptr)
        setenv("LANG", savedLang.c_str(), 1);
    else
        unsetenv("LANG");
    ResetDeviceInformationForTests();

    // A stored but empty list gives null and does not fall back to LANG. No reset follows, so the
    // next query also shows that a null answer is not kept.
    ios::UserDefaults::Standard().SetObject("AppleLanguages", ios::Value(ios::MakeRef<ios::Array>()));
    EXPECT_EQ(PreferredLanguage(), nullptr);
    ios::UserDefaults::Standard().SetObject("AppleLanguages", ios::Value(ios::MakeRef<ios::Array>(std::vector<ios::Value>{"fr-FR"})));
    EXPECT_STREQ(PreferredLanguage(), "fr-FR");

    // The encoding suffix is cut off and the underscore becomes a hyphen; a null, C or POSIX
    // locale falls back to "en".
    EXPECT_EQ(ios::LanguageTagFromLocale("pt_BR.UTF-8"), "pt-BR");
    EXPECT_EQ(ios::LanguageTagFromLocale(nullptr), "en");
    EXPECT_EQ(ios::LanguageTagFromLocale("C"), "en");
    EXPECT_EQ(ios::LanguageTagFromLocale("POSIX"), "en");
}

TEST_F(DeviceInformationTest, FoldersLieUnderTheHomeAndTakeTheBackupAttribute)
{
    const std::string home = m_Root + "/home";
    EXPECT_EQ(std::string(ShellDocumentsPath()), home + "/Documents");
    EXPECT_EQ(std::string(ShellLibraryPath()), home + "/Library");
    // rfind with position 0 can only match at the start, so a result of 0 means the path begins
    // with the home folder.
    EXPECT_EQ(std::string(ShellCachesPath()).rfind(home, 0), 0u);
    ios::Bundle::SetMainPath(m_Root + "/App");
    EXPECT_EQ(std::string(ShellBundlePath()), m_Root + "/App");
    ios::Bundle::SetMainPath("");

    const std::string file = std::string(ShellDocumentsPath()) + "/save.dat";
    ASSERT_TRUE(ios::WriteFileReplacing(file, "x"));
    EXPECT_FALSE(SetExcludedFromBackup(nullptr, true));
    EXPECT_FALSE(SetExcludedFromBackup((m_Root + "/missing").c_str(), true));
    // A file system without user attributes skips the rest, since the refusal says nothing about
    // the code under test.
    if (!SetExcludedFromBackup(file.c_str(), true))
        GTEST_SKIP() << "the file system under /tmp refuses user attributes";
    // Starting from 0 shows that the 1 checked below was really read from the attribute.
    unsigned char value = 0;
    EXPECT_EQ(getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), false));
    // The first call removed the attribute, so a second removal reports failure here, unlike the
    // engine's function in the next test.
    EXPECT_FALSE(SetExcludedFromBackup(file.c_str(), false));
}

TEST_F(DeviceInformationTest, TheEnginesPlatformFoldersAreTheShells)
{
    // The override is opened before the install, so that the installed folders belong to its
    // scope.
    Seam<PlatformFolders>::ScopedOverride folders;
    InstallShellPlatformFolders();
    ios::Bundle::SetMainPath(m_Root + "/App");
    const std::string home = m_Root + "/home";
    EXPECT_EQ(GetBundlePath().c_str(), m_Root + "/App");
    EXPECT_EQ(GetDocumentsDirectoryPath().c_str(), home + "/Documents");
    EXPECT_EQ(GetLibraryDirectoryPath().c_str(), home + "/Library");
    EXPECT_EQ(GetCachesDirectoryPath().c_str(), home + "/Library/Caches");
    ios::Bundle::SetMainPath("");

    // The engine's backup mark is the shell's, and removing a mark that is
    // not there succeeds.
    const std::string file = home + "/Documents/save.dat";
    ASSERT_TRUE(ios::WriteFileReplacing(file, "x"));
    EXPECT_FALSE(SetExcludeFromBackup(nullptr, true));
    if (!SetExcludeFromBackup(file.c_str(), true))
        GTEST_SKIP() << "the file system under /tmp refuses user attributes";
    unsigned char value = 0;
    EXPECT_EQ(getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(SetExcludeFromBackup(file.c_str(), false));
    EXPECT_TRUE(SetExcludeFromBackup(file.c_str(), false));
}

int s_AuthorisationsFinished = 0;

TEST_F(DeviceInformationTest, CaptureAuthorisationCompletesOnALaterPass)
{
    s_AuthorisationsFinished = 0;
    Seam<DeviceInformationServices>::ScopedOverride deviceInformationServicesSeam;
    deviceInformationServicesSeam->captureAuthorizationFinished = [] { ++s_AuthorisationsFinished; };
    // Kinds 0 and 3 answer 2, the same value that denied and restricted give further down; kind 1
    // starts undecided at 0.
    EXPECT_EQ(CaptureAuthorizationStatus(0), 2);
    EXPECT_EQ(CaptureAuthorizationStatus(3), 2);
    EXPECT_EQ(CaptureAuthorizationStatus(1), 0);
    // The request only schedules the answer: the counter is still 0 after the call and reaches 1
    // once the main run loop has made a pass.
    RequestCaptureAuthorization(1);
    EXPECT_EQ(s_AuthorisationsFinished, 0);
    ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(s_AuthorisationsFinished, 1);
    EXPECT_EQ(CaptureAuthorizationStatus(1), 1);

    ios::CaptureDevice::SetAuthorizationStatusForTesting(ios::kMediaTypeAudio, ios::kAuthorizationDenied);
    EXPECT_EQ(CaptureAuthorizationStatus(2), 2);
    ios::CaptureDevice::SetAuthorizationStatusForTesting(ios::kMediaTypeAudio, ios::kAuthorizationRestricted);
    EXPECT_EQ(CaptureAuthorizationStatus(2), 2);
    // An unknown kind never reports completion, so the counter stays at 1 even after another pass.
    RequestCaptureAuthorization(7);
    ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(s_AuthorisationsFinished, 1);
}

int s_ProcessorAnswer = -1;

TEST_F(DeviceInformationTest, ProcessorCountIsAskedAgainAfterAFailure)
{
    EXPECT_EQ(GetProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    // The real count was kept by the call above and would hide the replacement without this reset.
    ResetDeviceInformationForTests();
    Seam<DeviceInformationServices>::ScopedOverride deviceInformationServicesSeam;
    deviceInformationServicesSeam->processorCount = [] { return s_ProcessorAnswer; };
    // A failure of -1 is handed on but not kept, so the next call asks again and gets 6. That
    // success is kept, and the later answer of 2 is never seen.
    s_ProcessorAnswer = -1;
    EXPECT_EQ(GetProcessorCount(), -1);
    s_ProcessorAnswer = 6;
    EXPECT_EQ(GetProcessorCount(), 6);
    s_ProcessorAnswer = 2;
    EXPECT_EQ(GetProcessorCount(), 6);
}

int s_AdvertisingCalls = 0;

TEST_F(DeviceInformationTest, SupersededAdvertisingIdentifiersStayReadable)
{
    Seam<AdvertisingManagerServices>::ScopedOverride advertisingManagerServicesSeam;
    EXPECT_EQ(AdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(AdvertisingTrackingEnabled());
    s_AdvertisingCalls = 0;
    // The first query yields the identifier of ones and later queries the one of twos, so the
    // second call below has a changed value to store.
    advertisingManagerServicesSeam->query = [](std::string* identifier, bool* tracking)
    {
        *identifier = ++s_AdvertisingCalls == 1 ? "11111111-1111-4111-8111-111111111111" : "22222222-2222-4222-8222-222222222222";
        *tracking = true;
        return true;
    };
    const char* first = AdvertisingIdentifier();
    // The text is copied before the second call; comparing the old pointer with it afterwards
    // shows that the newer identifier did not overwrite or release the earlier string.
    const std::string firstCopy = first;
    const char* second = AdvertisingIdentifier();
    EXPECT_STREQ(second, "22222222-2222-4222-8222-222222222222");
    EXPECT_EQ(std::string(first), firstCopy);
    EXPECT_TRUE(AdvertisingTrackingEnabled());
}
} // namespace
