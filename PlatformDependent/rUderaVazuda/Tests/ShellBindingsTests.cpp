#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/Pasteboard.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/PlatformSeams.h"
#include "PlatformDependent/rUderaVazuda/ShellBindings.h"

namespace
{
// What the shell's keyboard was asked, in order.
struct RecordedShellKeyboard
{
    std::vector<std::string> calls;
    std::string createdText;
    std::string createdPlaceholder;
    int32_t limit = -1;
};
RecordedShellKeyboard g_ShellKeyboardCalls;

void RecordKeyboardCreate(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text, const char* placeholder,
                          int32_t limit)
{
    g_ShellKeyboardCalls.calls.push_back("create " + std::to_string(type) + (autocorrection ? " a" : "") + (multiline ? " m" : "") +
                                         (secure ? " s" : "") + (alert ? " !" : ""));
    g_ShellKeyboardCalls.createdText = text;
    g_ShellKeyboardCalls.createdPlaceholder = placeholder;
    g_ShellKeyboardCalls.limit = limit;
}
void RecordKeyboardShow()
{
    g_ShellKeyboardCalls.calls.push_back("show");
}
void RecordKeyboardHide()
{
    g_ShellKeyboardCalls.calls.push_back("hide");
}
void RecordKeyboardLimit(int32_t limit)
{
    g_ShellKeyboardCalls.calls.push_back("limit " + std::to_string(limit));
}

class ShellBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedKeyboard = GetShellKeyboard();
        GetShellKeyboard() = ShellKeyboard();
        g_ShellKeyboardCalls = RecordedShellKeyboard();
        RunDeferredShellRequests();
        ios::Pasteboard::General().Reset();
    }
    void TearDown() override
    {
        GetShellKeyboard() = m_SavedKeyboard;
        RunDeferredShellRequests();
        ios::Pasteboard::General().Reset();
    }
    ShellKeyboard m_SavedKeyboard;
};

TEST_F(ShellBindingsTest, AKeyboardCreatedInAFrameOpensAtTheNextDeferredRequestRunNotBefore)
{
    GetShellKeyboard().create = &RecordKeyboardCreate;
    GetShellKeyboard().show = &RecordKeyboardShow;
    GetShellKeyboard().setCharacterLimit = &RecordKeyboardLimit;

    TouchScreenKeyboardRecord record;
    TouchScreenKeyboardCreate(record, "a long enough text for the heap", 4, true, false, true, false, "name", 12);
    EXPECT_EQ(g_ShellKeyboardCalls.calls, (std::vector<std::string>{"create 4 a s"}));
    EXPECT_EQ(g_ShellKeyboardCalls.createdText, "a long enough text for the heap");
    EXPECT_EQ(g_ShellKeyboardCalls.createdPlaceholder, "name");
    EXPECT_EQ(g_ShellKeyboardCalls.limit, 12);
    EXPECT_EQ(record.keyboardType, 4);
    EXPECT_STREQ(record.text.c_str(), "a long enough text for the heap");
    EXPECT_TRUE(record.autocorrection && record.secure && !record.multiline && !record.alert);
    EXPECT_TRUE(IsKeyboardShowRequested());

    RunDeferredShellRequests();
    EXPECT_EQ(g_ShellKeyboardCalls.calls, (std::vector<std::string>{"create 4 a s", "show"}));
    RunDeferredShellRequests();
    EXPECT_EQ(g_ShellKeyboardCalls.calls.size(), 2u) << "shown once";

    TouchScreenKeyboardSetCharacterLimit(record, 30);
    EXPECT_EQ(record.characterLimit, 30);
    EXPECT_EQ(g_ShellKeyboardCalls.calls.back(), "limit 30");

    TouchScreenKeyboardDestroy(record);
    EXPECT_TRUE(record.text.empty());
    EXPECT_LE(record.text.capacity(), core::string::kInlineCapacity) << "the text's block is freed";
}

TEST_F(ShellBindingsTest, WithoutAKeyboardTheStatusIsCancelledAndTheSelectionEmpty)
{
    EXPECT_EQ(TouchScreenKeyboardGetStatus(), 2);
    int32_t start = 7;
    int32_t length = 7;
    TouchScreenKeyboardGetSelection(&start, &length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(TouchScreenKeyboardIsActive());
    EXPECT_TRUE(TouchScreenKeyboardGetText().empty());
}

TEST_F(ShellBindingsTest, SettingActiveShowsOrLosesFocus)
{
    GetShellKeyboard().show = &RecordKeyboardShow;
    GetShellKeyboard().hide = &RecordKeyboardHide;
    TouchScreenKeyboardSetActive(true);
    TouchScreenKeyboardSetActive(false);
    TouchScreenKeyboardHide();
    EXPECT_EQ(g_ShellKeyboardCalls.calls, (std::vector<std::string>{"show", "hide", "hide"}));
}

TEST_F(ShellBindingsTest, TheClipboardHoldsTheLastTextAndNoTextBesideAnImage)
{
    EXPECT_STREQ(GetSystemCopyBuffer().c_str(), "");
    SetSystemCopyBuffer("frame 7");
    EXPECT_STREQ(GetSystemCopyBuffer().c_str(), "frame 7");
    EXPECT_TRUE(ios::Pasteboard::General().HasString());

    ios::Pasteboard::General().SetImageForTesting({0x89, 'P', 'N', 'G'});
    EXPECT_STREQ(GetSystemCopyBuffer().c_str(), "");
    EXPECT_FALSE(ios::Pasteboard::General().HasString());
    EXPECT_TRUE(ios::Pasteboard::General().HasImage());

    SetSystemCopyBuffer("");
    EXPECT_TRUE(ios::Pasteboard::General().HasString()) << "an empty text is still a text";
    EXPECT_FALSE(ios::Pasteboard::General().HasImage());
}

TEST_F(ShellBindingsTest, TheShellReadsTheCopiedPlayerSettingsAndTheLanguagesFontList)
{
    const PlatformPlayerSettings saved = GetPlatformPlayerSettings();
    GetPlatformPlayerSettings().hideHomeButton = true;
    GetPlatformPlayerSettings().deferSystemGesturesMode = 1 | 8;
    EXPECT_TRUE(GetHideHomeButton());
    EXPECT_EQ(GetDeferSystemGesturesMode(), 9);
    GetPlatformPlayerSettings() = saved;
    EXPECT_EQ(GetHideHomeButton(), saved.hideHomeButton);
    EXPECT_EQ(GetSystemFontFallbackList(), FallbackFontNames());
    ASSERT_NE(GetSystemFontFallbackList(), nullptr);
    EXPECT_NE(GetSystemFontFallbackList()[0], nullptr);
}
} // namespace
