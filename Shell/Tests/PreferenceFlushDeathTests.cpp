/*
 * Checks that preferences saved before start-up shape the running player, and that values set
 * later reach storage at pause, resume and shutdown. Each step sets a key, drives one entry
 * function, then reads the key back through a reset defaults store, so a value held only in memory
 * would not pass.
 */
#include "Host/iOS/Clock.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/UserDefaults.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Misc/Preferences/PlayerPrefs.h"
#include "Shell/Tests/ShellScenarioSupport.h"

namespace
{
using namespace shell_tests;

void StartPlayerOn(const std::string& dataFolder, const std::string& home)
{
    ios::CurrentHostConfiguration().homeFolder = home;
    ios::Clock::Main().UseVirtualTime();
    VeltoSetDataFolder(dataFolder.c_str());
    // The count passed below is 1: the closing null ends the array and is not counted.
    const char* argv[] = {"velto-preference-test", nullptr};
    VeltoMarkStartTime();
    VeltoStartRuntime(1, argv);
    VeltoStartWithoutGraphics(ParentOf(dataFolder).c_str());
    SetNullGfxDeviceForNoGraphics(true);
    VeltoStartGraphics();
    VeltoLoadFirstScene();
}

// What a second process over the same home folder would read.
int32_t ReadAfresh(const char* key)
{
    // Without the reset, the read could be answered from memory. The fallback -1 differs from the
    // stored 1, 2 and 3, so a lost key shows as a mismatch.
    ios::UserDefaults::Standard().Reset();
    return PlayerPrefs::GetInt(key, -1);
}

TEST_F(ShellScenarioTest, PreferencesAreReadAtStartUpAndReachStorageAtPauseResumeAndShutDown)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            ios::CurrentHostConfiguration().homeFolder = Home();
            // Must come after the home folder is set and before the player starts, since the
            // quality level is read during start-up.
            PlayerPrefs::SetInt("VeltoGraphicsQuality", 1);
            StartPlayerOn(m_Data, Home());
            ASSERT_NE(GetQualitySettings(), nullptr);
            EXPECT_EQ(GetQualitySettings()->GetCurrentIndex(), 1) << "the saved quality level is read at start-up";
            VeltoRunFrame();
            PlayerPrefs::SetInt("paused", 1);
            VeltoPause(1);
            EXPECT_EQ(ReadAfresh("paused"), 1);
            PlayerPrefs::SetInt("resumed", 2);
            VeltoPause(0);
            EXPECT_EQ(ReadAfresh("resumed"), 2);
            PlayerPrefs::SetInt("quit", 3);
            VeltoShutdown();
            EXPECT_EQ(ReadAfresh("quit"), 3);
        });
}
} // namespace
