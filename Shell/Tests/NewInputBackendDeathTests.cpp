/*
 * Runs the whole shell on a freshly made Data folder and follows a tap and a key press through to
 * the native input bridge. SetUp writes a description and has the bundle maker turn it into the
 * folder; the test launches the shell on it, plays a timed event feed through the main run loop
 * and sorts the drained events by type and format. The backend is available once the app is ready
 * and gone after VeltoShutdown.
 */
#include <cstring>
#include <vector>

#include "PlatformDependent/rUderaVazuda/NewInput/IOSInputBackend.h"
#include "PlatformDependent/rUderaVazuda/TouchInput.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Input/NativeInputBridge.h"
#include "Runtime/Input/Tests/NativeInputTestSupport.h"
#include "Shell/Keyboard.h"
#include "Shell/Tests/ShellScenarioSupport.h"

namespace
{
using namespace shell_tests;

// The shell on a Data folder whose player settings ask for the native back
// ends of the new input system.
class NewInputShellTest : public player_tests::PlayerProgramTest
{
protected:
    void SetUp() override
    {
        player_tests::PlayerProgramTest::SetUp();
        const std::string description = WriteFile("newinput.json", R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}],
            "managers": {"PlayerSettings": {"enableNativePlatformBackendsForNewInputSystem": true}}})");
        const player_tests::ProgramRun made =
            player_tests::RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + m_Data + "' --description '" + description + "' --force", m_Root);
        // A fatal failure in SetUp keeps the test body from running, so the shell is not launched
        // on a folder that was not made.
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    std::string Home() const { return m_Root + "/home"; }
};

TEST_F(NewInputShellTest, AScriptedTapAndKeyComeOutOfTheDrainAsTouchesAndTheKeyboardState)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            ASSERT_TRUE(RunPassesUntil([] { return GetShellState().appReady; }));
            IOSInputBackend* backend = GetIOSInputBackend();
            ASSERT_NE(backend, nullptr);
            NativeInputBridge& bridge = GetNativeInputBridge();
            // Throws away whatever launching has queued, so that the counts below cover the feed
            // alone.
            inputtests::Drain(bridge);
            // Key commands are offered once the on-screen keyboard's first
            // request has ended.
            ASSERT_TRUE(KeyboardDelegate::Exists());
            KeyboardDelegate::Instance()->TextInputCancel();

            ios::Ref<ios::EventFeedSource> feed =
                FeedFromNow({{0.1, "touch began id=1 x=100 y=100"}, {0.2, "touch ended id=1 x=100 y=100"}, {0.3, "key a"}});
            ASSERT_TRUE(RunPassesUntil([&] { return feed->IsFinished(); }));
            // The feed is finished once its last event has been handed over; the extra passes give
            // the key time to reach the bridge.
            RunPasses(2);
            std::vector<inputtests::DrainedEvent> touches;
            std::vector<inputtests::DrainedEvent> keys;
            std::vector<inputtests::DrainedEvent> texts;
            for (const inputtests::DrainedEvent& event : inputtests::Drain(bridge))
            {
                // The one key press arrives twice, as a text event with the character and as a
                // keyboard state event.
                if (event.header.type == kInputEventText)
                    texts.push_back(event);
                if (event.header.type != kInputEventState)
                    continue;
                if (event.Format() == kInputFormatTouch)
                    touches.push_back(event);
                else if (event.Format() == kInputFormatKeyboard)
                    keys.push_back(event);
            }
            ASSERT_EQ(touches.size(), 2u);
            EXPECT_EQ(touches[0].header.deviceId, backend->GetTouchscreenDeviceId());
            // Byte 56 holds the touch phase: 1 for began, 3 for ended. The id at 24 only has to be
            // the same in both events.
            EXPECT_EQ(touches[0].Read<uint8_t>(56), 1);
            EXPECT_EQ(touches[1].Read<uint8_t>(56), 3);
            EXPECT_EQ(touches[0].Read<int32_t>(24), touches[1].Read<int32_t>(24));
            ASSERT_FALSE(keys.empty());
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts[0].Read<uint32_t>(20), static_cast<uint32_t>('a'));
            EXPECT_EQ(keys[0].header.deviceId, backend->GetKeyboardDeviceId());
            // The key bits start after four leading payload bytes, so bit 15 is in byte 4 + 1 = 5
            // under the mask 1 << 7 = 128.
            EXPECT_EQ(keys[0].payload[4 + 15 / 8] & (1 << (15 % 8)), 1 << (15 % 8)) << "'a' is bit 15";
            ios::RunLoop::Main().RemoveInputSource(feed.Get());
            VeltoShutdown();
            // The backend pointer fetched above must not be used from here on.
            EXPECT_EQ(GetIOSInputBackend(), nullptr);
        });
}
} // namespace
