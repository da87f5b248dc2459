/*
 * Checks the calls that pass between scripts and the shell for the on-screen keyboard, the
 * clipboard, player settings, fallback fonts and full-screen movies. Calls to the shell's keyboard
 * and movie player go through seams, where a test installs recording functions and then compares
 * the recorded calls in order. Opening a created keyboard is deferred until
 * RunDeferredShellRequests. The fixture therefore runs those requests before and after each test,
 * so that none of them carries over.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/iOS/Bundle.h"
#include "Host/iOS/Pasteboard.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/ShellBindings.h"
#include "Runtime/Export/Handheld.bindings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/ScriptingApiServices.h"

namespace
{
// What the shell's keyboard was asked, in order.
struct RecordedShellKeyboard
{
    // Shared by the keyboard and movie recorders, so that the order between the two can be checked
    // as well.
    std::vector<std::string> calls;
    std::string createdText;
    std::string createdPlaceholder;
    int32_t limit = -1;
};
RecordedShellKeyboard g_ShellKeyboardCalls;

void RecordKeyboardCreate(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text, const char* placeholder,
                          int32_t limit)
{
    // Flags that are set are appended as short marks, so type 4 with autocorrection and secure
    // input is recorded as "create 4 a s". A flag passed in the wrong position would change the
    // string.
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
    // These members outlive the overrides that tests declare locally: a local one ends with the
    // test body, before TearDown installs its defaults through the members.
    Seam<FullScreenMovieServices>::ScopedOverride m_FullScreenMovieServicesSeam;
    Seam<ShellKeyboard>::ScopedOverride m_ShellKeyboardSeam;
    Seam<ShellMoviePlayer>::ScopedOverride m_ShellMoviePlayerSeam;

protected:
    void SetUp() override
    {
        // The default keyboard goes in first, so a show request left by an earlier test reaches
        // none of the recorders when the deferred requests run below.
        m_ShellKeyboardSeam.Install(ShellKeyboard());
        g_ShellKeyboardCalls = RecordedShellKeyboard();
        RunDeferredShellRequests();
        ios::Pasteboard::General().Reset();
    }
    void TearDown() override
    {
        RunDeferredShellRequests();
        m_ShellMoviePlayerSeam.Install(ShellMoviePlayer());
        m_FullScreenMovieServicesSeam.Install(nullptr);
        ios::Bundle::SetMainPath("");
        ResetDeviceInformationForTests();
        ios::Pasteboard::General().Reset();
    }
};

TEST_F(ShellBindingsTest, AKeyboardCreatedInAFrameOpensAtTheNextDeferredRequestRunNotBefore)
{
    Seam<ShellKeyboard>::ScopedOverride shellKeyboardSeam;
    shellKeyboardSeam->create = &RecordKeyboardCreate;
    shellKeyboardSeam->show = &RecordKeyboardShow;
    shellKeyboardSeam->setCharacterLimit = &RecordKeyboardLimit;

    TouchScreenKeyboardRecord record;
    TouchScreenKeyboardCreate(record, "a long enough text for the heap", 4, true, false, true, false, "name", 12);
    // Creation reaches the shell at once with all its settings; only the show call waits, which is
    // why the list has a single entry here.
    EXPECT_EQ(g_ShellKeyboardCalls.calls, (std::vector<std::string>{"create 4 a s"}));
    EXPECT_EQ(g_ShellKeyboardCalls.createdText, "a long enough text for the heap");
    EXPECT_EQ(g_ShellKeyboardCalls.createdPlaceholder, "name");
    EXPECT_EQ(g_ShellKeyboardCalls.limit, 12);
    EXPECT_EQ(record.keyboardType, 4);
    EXPECT_STREQ(record.text.c_str(), "a long enough text for the heap");
    EXPECT_TRUE(record.autocorrection && record.secure && !record.multiline && !record.alert);
    EXPECT_TRUE(IsKeyboardShowRequested());

    // The run consumes the request, so the second run below finds nothing to show.
    RunDeferredShellRequests();
    EXPECT_EQ(g_ShellKeyboardCalls.calls, (std::vector<std::string>{"create 4 a s", "show"}));
    RunDeferredShellRequests();
    EXPECT_EQ(g_ShellKeyboardCalls.calls.size(), 2u) << "shown once";

    // Unlike showing, a new limit goes to the shell directly, without a deferred run, and is kept
    // in the record too.
    TouchScreenKeyboardSetCharacterLimit(record, 30);
    EXPECT_EQ(record.characterLimit, 30);
    EXPECT_EQ(g_ShellKeyboardCalls.calls.back(), "limit 30");

    TouchScreenKeyboardDestroy(record);
    EXPECT_TRUE(record.text.empty());
    // An empty string could still hold its heap block. Only a capacity back within the inline size
    // shows that the block was released.
    EXPECT_LE(record.text.capacity(), core::string::kInlineCapacity) << "the text's block is freed";
}

TEST_F(ShellBindingsTest, WithoutAKeyboardTheStatusIsCancelledAndTheSelectionEmpty)
{
    // SetUp left a keyboard with no functions installed by the test, so these answers come from
    // the bindings' own fallbacks.
    EXPECT_EQ(TouchScreenKeyboardGetStatus(), 2);
    // Both start at 7 so that the zeros below prove the call wrote them.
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
    Seam<ShellKeyboard>::ScopedOverride shellKeyboardSeam;
    shellKeyboardSeam->show = &RecordKeyboardShow;
    shellKeyboardSeam->hide = &RecordKeyboardHide;
    // Here show is called right away, with no deferred run in between, unlike after a create.
    // Deactivating and hiding both end in the shell's hide, hence two entries.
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

    // Storing an image replaces the text, so the copy buffer reads as empty even though the
    // pasteboard is not.
    ios::Pasteboard::General().SetImageForTesting({0x89, 'P', 'N', 'G'});
    EXPECT_STREQ(GetSystemCopyBuffer().c_str(), "");
    EXPECT_FALSE(ios::Pasteboard::General().HasString());
    EXPECT_TRUE(ios::Pasteboard::General().HasImage());

    SetSystemCopyBuffer("");
    // The copy buffer reads as empty both for an empty text and for no text, so HasString is
    // needed to tell the two apart.
    EXPECT_TRUE(ios::Pasteboard::General().HasString()) << "an empty text is still a text";
    EXPECT_FALSE(ios::Pasteboard::General().HasImage());
}

TEST_F(ShellBindingsTest, TheShellReadsTheCopiedPlayerSettingsAndTheLanguagesFontList)
{
    // The settings are shared by the whole process, so a copy is taken here and put back before
    // the test ends.
    const PlatformPlayerSettings saved = GetPlatformPlayerSettings();
    GetPlatformPlayerSettings().hideHomeButton = true;
    // The mode is a set of bits handed on unchanged: 1 | 8 arrives as 9.
    GetPlatformPlayerSettings().deferSystemGesturesMode = 1 | 8;
    EXPECT_TRUE(GetHideHomeButton());
    EXPECT_EQ(GetDeferSystemGesturesMode(), 9);
    GetPlatformPlayerSettings() = saved;
    EXPECT_EQ(GetHideHomeButton(), saved.hideHomeButton);
    // Compares the pointers, not the names: the shell must get the very list that the font
    // fallback uses.
    EXPECT_EQ(GetSystemFontFallbackList(), FallbackFontNames());
    ASSERT_NE(GetSystemFontFallbackList(), nullptr);
    EXPECT_NE(GetSystemFontFallbackList()[0], nullptr);
}

struct PlayedShellMovie
{
    std::string location;
    bool isURL;
    // Copied value by value in the recorder, because the pointer it receives is to be relied on
    // only during the call.
    float color[4];
    int32_t control;
    int32_t scaling;
};
std::vector<PlayedShellMovie> g_PlayedShellMovies;

void RecordShellMovie(const char* location, bool isURL, const float* rgba, int32_t control, int32_t scaling)
{
    g_ShellKeyboardCalls.calls.push_back("movie");
    g_PlayedShellMovies.push_back({location, isURL, {rgba[0], rgba[1], rgba[2], rgba[3]}, control, scaling});
}

TEST_F(ShellBindingsTest, MoviesLoseTheKeyboardFocusFirstAndFollowTheShellsPathRules)
{
    Seam<ShellKeyboard>::ScopedOverride shellKeyboardSeam;
    Seam<ShellMoviePlayer>::ScopedOverride shellMoviePlayerSeam;
    // The managed runtime has to be running before the lambda below can create managed strings.
    managed::InitializeRuntime();
    ios::Bundle::SetMainPath("/apps/Pose.app");
    // Follows the change of the bundle path, so that paths based on it are worked out from the new
    // one.
    ResetDeviceInformationForTests();
    InstallFullScreenMovieServices();
    shellKeyboardSeam->hide = &RecordKeyboardHide;
    shellMoviePlayerSeam->play = &RecordShellMovie;
    g_PlayedShellMovies.clear();
    const auto play = [](const char* path, ColorRGBA32 bytes)
    {
        const ColorRGBAf color = bytes.ToColorRGBAf();
        return Handheld_PlayFullScreenMovie_Bindings_Injected(managed::String::Create(path).Get(), &color, 2, 3);
    };

    // An empty path still returns true. The list stays empty, so the keyboard was not hidden for
    // it either.
    EXPECT_TRUE(play("", ColorRGBA32(0, 0, 0, 255)));
    EXPECT_TRUE(g_ShellKeyboardCalls.calls.empty()) << "an empty path plays nothing";

    // A URL is passed on unchanged, a path with a leading slash is appended to the bundle path,
    // and a relative path is placed under Data/Raw in the bundle.
    const struct
    {
        const char* path;
        const char* location;
        bool isURL;
    } cases[] = {
        {"https://host/a.mp4", "https://host/a.mp4", true},
        {"/m/a.mp4", "/apps/Pose.app/m/a.mp4", false},
        {"a.mp4", "/apps/Pose.app/Data/Raw/a.mp4", false},
    };
    for (const auto& entry : cases)
    {
        // Both lists are cleared for each row, so the exact comparison below sees this row's calls
        // only.
        g_ShellKeyboardCalls.calls.clear();
        g_PlayedShellMovies.clear();
        EXPECT_TRUE(play(entry.path, ColorRGBA32(255, 51, 0, 128)));
        EXPECT_EQ(g_ShellKeyboardCalls.calls, (std::vector<std::string>{"hide", "movie"})) << entry.path;
        ASSERT_EQ(g_PlayedShellMovies.size(), 1u);
        const PlayedShellMovie& played = g_PlayedShellMovies[0];
        EXPECT_EQ(played.location, entry.location);
        EXPECT_EQ(played.isURL, entry.isURL) << entry.path;
        // The bytes are divided by 255 on the way to floats: 255 gives 1, 51 gives 0.2 and 0 stays
        // 0.
        EXPECT_FLOAT_EQ(played.color[0], 1.0f);
        EXPECT_FLOAT_EQ(played.color[1], 0.2f);
        EXPECT_FLOAT_EQ(played.color[2], 0.0f);
        EXPECT_FLOAT_EQ(played.color[3], 128.0f / 255.0f);
        EXPECT_EQ(played.control, 2);
        EXPECT_EQ(played.scaling, 3);
    }

}
} // namespace
