#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/Application.h"
#include "Host/iOS/Assertion.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/EventFeed.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Screen.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/Startup/Tests/ScenarioSupport.h"
#include "Shell/ShellPreparation.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Shell/VeltoAppController.h"

// The shell in the test's own process: the engine starts once per process,
// so each scenario runs in a child (EXPECT_SCENARIO_PASSES) on a Data folder
// the built data maker made for the test.
namespace shell_tests
{
// Thrown by the assertion handler the scenarios install, so that a misuse
// stops the call that made it.
struct ShellAssertion : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

inline void ThrowAssertion(const ios::AssertionFailure& failure)
{
    throw ShellAssertion(failure.text);
}

struct LaunchedShell
{
    ios::Ref<VeltoAppController> controller;
    ios::Ref<ios::Application> application;
    int frames = 0;
    // Assertions throw while the shell lives.
    Seam<ios::AssertionHandlerServices>::ScopedOverride assertionHandlerSeam;
};

// Starts the runtime on the folder and launches the app controller with the
// given rendering-API candidates on a main screen of the given kind, without
// running the loop.
inline void LaunchShell(LaunchedShell& shell, const std::string& dataFolder, const std::string& home, std::vector<int> candidates,
                        ios::Ref<VeltoAppController> controller = nullptr, const ios::ScreenSpec& screen = ios::ScreenSpec())
{
    ios::HostConfiguration& configuration = ios::CurrentHostConfiguration();
    configuration = ios::HostConfiguration();
    configuration.homeFolder = home;
    ios::Clock::Main().SetTickRate(60.0);
    ios::Clock::Main().UseVirtualTime();
    ios::Screen::ResetScreens(screen);
    shell.assertionHandlerSeam->handle = &ThrowAssertion;
    VeltoSetDataFolder(dataFolder.c_str());
    PrepareShell();
    const char* argv[] = {"velto-shell-test", nullptr};
    VeltoMarkStartTime();
    VeltoStartRuntime(1, argv);
    GetShellState().hasApiCandidates = true;
    // A run that names no API runs without graphics, as the player's --api none.
    SetNullGfxDeviceForNoGraphics(candidates.empty());
    GetShellState().apiCandidates = std::move(candidates);
    SetShellFrameObserver([&shell] { ++shell.frames; });
    shell.controller = controller ? controller : ios::MakeRef<VeltoAppController>();
    shell.controller->Init();
    shell.application = ios::Application::Launch(shell.controller);
}

// Runs passes of the main run loop (virtual time moving a tick at a time
// when idle) until the condition holds or the passes run out.
inline bool RunPassesUntil(const std::function<bool()>& done, int passes = 600)
{
    for (int i = 0; i < passes; ++i)
    {
        if (done())
            return true;
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, ios::Clock::Main().Now() + 1.0 / 60.0);
    }
    return done();
}

inline void RunPasses(int passes)
{
    RunPassesUntil([] { return false; }, passes);
}

// A feed on the main run loop whose times count from now.
inline ios::Ref<ios::EventFeedSource> FeedFromNow(const std::vector<std::pair<double, std::string>>& lines)
{
    const double now = ios::Clock::Main().Now();
    std::string text;
    for (const auto& [after, event] : lines)
    {
        char time[32];
        std::snprintf(time, sizeof(time), "%.4f ", now + after);
        text += time + event + "\n";
    }
    std::vector<ios::FeedEvent> events;
    std::string error;
    EXPECT_TRUE(ios::ParseEventFeed(text, "feed", &events, &error)) << error;
    ios::Ref<ios::EventFeedSource> feed = ios::MakeRef<ios::EventFeedSource>(std::move(events));
    ios::RunLoop::Main().AddInputSource(feed);
    return feed;
}

inline std::string ParentOf(const std::string& folder)
{
    return std::filesystem::path(folder).parent_path().string();
}

// The scenarios count the objects of the cube folder's one scene (the
// default folder is the app's): its description is made instead.
class ShellScenarioTest : public player_tests::PlayerProgramTest
{
protected:
    void SetUp() override
    {
        player_tests::PlayerProgramTest::SetUp();
        const player_tests::ProgramRun made = player_tests::RunProgram(
            VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + m_Data + "' --force --description '" VELTO_CUBE_SCENE_DESCRIPTION "'", m_Root);
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    std::string Home() const { return m_Root + "/home"; }
};
} // namespace shell_tests
