/*
 * Drives the managed TouchScreenKeyboard over plain function pointers that take the place of the
 * shell's keyboard. The recorders append one text line for each call to a single global list,
 * which the test compares in order. The fixture starts a test with a blank ShellKeyboard and an
 * empty list, and the test then assigns just the entries it wants answered. Showing the keyboard
 * is a deferred request, so it reaches the list when RunDeferredShellRequests runs.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/String.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/ShellBindings.h"
#include "PlatformDependent/rUderaVazuda/Tests/ManagedApiTestSupport.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "ScriptingApi/Core/TouchScreenKeyboard.h"

// The managed keyboard over the platform layer's keyboard services and a
// recording shell keyboard.
namespace
{
namespace ve = VeltoEngine;

std::vector<std::string> g_ShellKeyboardAsked;

void AskedCreate(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text, const char* placeholder,
                 int32_t limit)
{
    // A flag adds its mark when set: type 1 with autocorrection and alert, limit 20, gives "create
    // 1 a ! 'Pose 1' 'Name' 20".
    g_ShellKeyboardAsked.push_back("create " + std::to_string(type) + (autocorrection ? " a" : "") + (multiline ? " m" : "") +
                                   (secure ? " s" : "") + (alert ? " !" : "") + " '" + text + "' '" + placeholder + "' " +
                                   std::to_string(limit));
}
void AskedLimit(int32_t limit)
{
    g_ShellKeyboardAsked.push_back("limit " + std::to_string(limit));
}
void AskedShow()
{
    g_ShellKeyboardAsked.push_back("show");
}
int AskedStatusDone()
{
    return 1;
}

class ManagedKeyboardTest : public ::testing::Test
{
    Seam<TouchScreenKeyboardServices>::ScopedOverride m_TouchScreenKeyboardServicesSeam;
    Seam<ShellKeyboard>::ScopedOverride m_ShellKeyboardSeam;

protected:
    void SetUp() override
    {
        EnsureManagedApiOverThePlatform();
        m_ShellKeyboardSeam.Install(ShellKeyboard());
        g_ShellKeyboardAsked.clear();
        InstallTouchScreenKeyboardServices();
    }
    void TearDown() override
    {
        // Drains what a test left queued, so that it cannot run during a later one.
        RunDeferredShellRequests();
        m_TouchScreenKeyboardServicesSeam.Install(nullptr);
    }
};

TEST_F(ManagedKeyboardTest, OpeningConfiguresTheShellKeyboardAndAKeyboardNeverCreatedReportsCancelled)
{
    Seam<ShellKeyboard>::ScopedOverride shellKeyboardSeam;
    // Status is left unassigned here, and the first get_status below depends on that.
    shellKeyboardSeam->create = &AskedCreate;
    shellKeyboardSeam->setCharacterLimit = &AskedLimit;
    shellKeyboardSeam->show = &AskedShow;
    managed::Ref<ve::TouchScreenKeyboard> keyboard =
        ve::TouchScreenKeyboard::Open(managed::String::Create("Pose 1").Get(), ve::TouchScreenKeyboardType::ASCIICapable, true, false, false,
                                      true, managed::String::Create("Name").Get(), 20);
    ASSERT_NE(keyboard->nativeKeyboard, 0);
    keyboard->set_characterLimit(8);
    // nativeKeyboard holds the address of the native record as an integer. A new limit has to
    // reach both that record and the shell.
    EXPECT_EQ(reinterpret_cast<TouchScreenKeyboardRecord*>(keyboard->nativeKeyboard)->characterLimit, 8);
    // The shell shows it between frames, not while the object is made.
    EXPECT_EQ(g_ShellKeyboardAsked, (std::vector<std::string>{"create 1 a ! 'Pose 1' 'Name' 20", "limit 8"}));
    RunDeferredShellRequests();
    EXPECT_EQ(g_ShellKeyboardAsked.back(), "show");

    // No status from the shell: its keyboard was never made.
    EXPECT_EQ(keyboard->get_status(), ve::TouchScreenKeyboard::Status::Canceled);
    // The status is asked for anew on each read, so the same keyboard object now answers Done.
    shellKeyboardSeam->status = &AskedStatusDone;
    EXPECT_EQ(keyboard->get_status(), ve::TouchScreenKeyboard::Status::Done);
    keyboard->Destroy();
    EXPECT_EQ(keyboard->nativeKeyboard, 0);
}
} // namespace
