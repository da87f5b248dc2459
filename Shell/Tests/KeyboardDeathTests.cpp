/*
 * Drives the on-screen keyboard through a launched shell, pass by pass, instead of calling the
 * controller alone. Each scenario launches the shell, runs passes until the app reports ready,
 * opens a keyboard and ends with VeltoShutdown. In the first, timed feeds on the run loop supply
 * the input while a frame observer samples the keyboard and key state from inside a frame. The
 * second takes focus away and checks that deactivating and reactivating the application gives it
 * back.
 */
#include <string>
#include <vector>

#include "Host/iOS/SystemKeyboard.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "Runtime/Input/InputManager.h"
#include "Shell/Keyboard.h"
#include "Shell/Tests/ShellScenarioSupport.h"

namespace
{
using namespace shell_tests;

bool KeyboardGameUIShown()
{
    return GetShellState().appReady;
}

TEST_F(ShellScenarioTest, TheOnScreenKeyboardOpensOnRequestTakesTheFeedAndThenKeysReachTheEngine)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            ASSERT_TRUE(RunPassesUntil(&KeyboardGameUIShown));
            ASSERT_TRUE(KeyboardDelegate::Exists()) << "launch makes the controller";
            EXPECT_EQ(GetShellKeyboardServices().startReorientation, &KeyboardDelegate::StartReorientation);
            EXPECT_EQ(GetShellKeyboard().show, &KeyboardShow);

            KeyboardCreate(0, true, false, false, false, "hi", "", 0);
            // The request only sets a flag. A later pass opens the keyboard, and by the time it is
            // visible the flag has to be clear again.
            RequestKeyboardShow();
            ASSERT_TRUE(RunPassesUntil([] { return ios::SystemKeyboard::Main().IsVisible(); }));
            EXPECT_FALSE(IsKeyboardShowRequested());
            EXPECT_EQ(KeyboardMainView(), shell.controller->GetVeltoView());

            // The feed adds to the initial text: "hi" plus typed " there" plus pasted "!" gives
            // "hi there!", and the last event ends editing.
            ios::Ref<ios::EventFeedSource> feed = FeedFromNow({{0.1, "text \" there\""}, {0.2, "paste \"!\""}, {0.3, "keyboard done"}});
            int statusAtFrame = -1;
            std::string textAtFrame;
            SetShellFrameObserver(
                [&]
                {
                    statusAtFrame = KeyboardStatus();
                    textAtFrame = KeyboardGetText();
                });
            // A finished feed is not enough, because the observer must also have run in a frame
            // after the done event for its two samples to be current.
            ASSERT_TRUE(RunPassesUntil([&] { return feed->IsFinished() && statusAtFrame == kKeyboardStatusDone; }));
            EXPECT_EQ(textAtFrame, "hi there!");
            ASSERT_TRUE(RunPassesUntil([] { return !ios::SystemKeyboard::Main().IsVisible(); }));

            InputManager* input = GetInputManager();
            ASSERT_NE(input, nullptr);
            const int32_t a = KeyCodeFromName("a");
            bool heldSeen = false;
            // The result is latched with |=, so one frame that sees the key down is enough and
            // later frames cannot undo it.
            SetShellFrameObserver([&] { heldSeen |= input->GetKey(a); });
            ios::Ref<ios::EventFeedSource> keys = FeedFromNow({{0.1, "key a"}, {0.6, "keyup a"}});
            ASSERT_TRUE(RunPassesUntil([&] { return keys->IsFinished(); }));
            EXPECT_TRUE(heldSeen);
            EXPECT_TRUE(input->GetKey(a)) << "still held just after its keyup";
            RunPasses(40);
            EXPECT_FALSE(input->GetKey(a)) << "released half a second after the last repeat";
            ios::RunLoop::Main().RemoveInputSource(feed.Get());
            ios::RunLoop::Main().RemoveInputSource(keys.Get());
            VeltoShutdown();
        });
}

TEST_F(ShellScenarioTest, ReactivationGivesTheEditedInputBackItsKeyboard)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            ASSERT_TRUE(RunPassesUntil(&KeyboardGameUIShown));
            KeyboardCreate(0, true, true, false, false, "lines", "", 0);
            KeyboardShow();
            KeyboardDelegate* keyboard = KeyboardDelegate::Instance();
            ASSERT_TRUE(keyboard->GetTextView()->IsFirstResponder());
            // Focus is dropped behind the controller's back: the keyboard turns inactive but
            // nobody ended the editing, which is why the status still reads editing after
            // reactivation.
            keyboard->GetTextView()->ResignFirstResponder();
            EXPECT_FALSE(KeyboardIsActive());
            shell.application->ResignActive();
            RunPasses(3);
            shell.application->BecomeActive();
            ASSERT_TRUE(RunPassesUntil([&] { return keyboard->GetTextView()->IsFirstResponder(); }));
            EXPECT_TRUE(KeyboardIsActive());
            EXPECT_EQ(KeyboardStatus(), kKeyboardStatusEditing);
            VeltoShutdown();
        });
}

} // namespace
