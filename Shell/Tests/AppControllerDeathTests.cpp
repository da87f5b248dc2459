/*
 * Launches the whole shell and drives it through start-up, pausing, quitting and failed starts,
 * checking the shell state, the pause flag, the frame count or the process's exit code. Runs that
 * should survive go through EXPECT_SCENARIO_PASSES; runs that should end the process go through
 * EXPECT_EXIT, which matches the exit code and the error output of a child process. The usual
 * order is LaunchShell, passes until Ready, the events under test, then VeltoShutdown. The
 * callbacks are plain functions and so report through the s_ globals, which a scenario must clear
 * or find untouched.
 */
#include <thread>
#include <vector>

#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/Startup/PlayerFrame.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Shell/Tests/ShellScenarioSupport.h"

namespace
{
using namespace shell_tests;

// The device as the graphics back ends drive the shell: every finished
// frame is handed to the shell's present callback.
class PresentingDevice : public IPlayerGfxDevice
{
public:
    void PresentFrame() override { ShellPresent(); }
};

// Filled by CountPresent. The second count is the part of the first that came while the controller
// had no display link yet, which separates the start-up frame from the ticked ones.
struct PresentRecord
{
    int presented = 0;
    int presentedBeforeDisplayLink = 0;
};
PresentRecord s_Presents;

// Stands in for the presentDisplays step. A present without a controller is counted in presented
// alone, since there is no display link to ask about.
void CountPresent()
{
    ++s_Presents.presented;
    VeltoAppController* controller = GetShellState().appController;
    if (controller != nullptr && controller->GetDisplayLink() == nullptr)
        ++s_Presents.presentedBeforeDisplayLink;
}

// "OnApplicationPause" as the scene's objects receive it: one entry per
// transform per message (the made scene has six).
std::vector<bool> s_PauseMessages;
// The scene's six game objects and the renderers' hidden identity object,
// which the first rendered frame makes; every one hears the pause messages.
constexpr size_t kSceneObjects = 7;

// Keeps the flag and drops the receiver, so tests can compare how many objects heard a message and
// in what order the values came, but not which object heard it.
void RecordPause(void*, Object&, int32_t, MessageData& data)
{
    s_PauseMessages.push_back(data.boolValue);
}

// Call it once the shell is ready. The support table is built after the registration, so it is
// built with the callback in place, and the list is cleared last, so a test counts just the
// messages sent from here on.
void ListenForPause()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<Transform>(), kOnApplicationPause, &RecordPause);
    GetMessageHandler().BuildSupportTable();
    s_PauseMessages.clear();
}

// The expected list for a number of messages with the same value: Messages(true, 1) is seven trues
// and Messages(false, 2) would be fourteen falses. A mix of pauses and resumes cannot be written
// this way.
std::vector<bool> Messages(bool value, size_t count)
{
    return std::vector<bool>(count * kSceneObjects, value);
}

// The stop condition for RunPassesUntil. LaunchShell returns before the engine has started, so a
// test has to run passes until this holds before it touches engine state.
bool Ready()
{
    return GetShellState().appReady;
}

// After the launch nothing is scheduled yet; the passes bring the activation and the start.
// Resigning and activating again must leave that one start alone, and a direct second StartVelto
// must assert.
TEST_F(ShellScenarioTest, LaunchStartsOnceFromTheFirstActivationAndPresentsOneFrame)
{
    Seam<IPlayerGfxDevice>::ScopedOverride playerGfxDeviceSeam;
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            PresentingDevice device;
            playerGfxDeviceSeam.Install(&device);
            // Set before the launch, because the present being counted happens during start-up.
            GetShellSurfaceSteps().presentDisplays = &CountPresent;
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            EXPECT_FALSE(GetShellState().startScheduled);
            ASSERT_TRUE(RunPassesUntil(&Ready));
            // Exactly one frame is presented while the display link is still missing: the one
            // start-up draws itself. A second one before the link, or none at all, fails here.
            EXPECT_EQ(s_Presents.presentedBeforeDisplayLink, 1);
            EXPECT_EQ(shell.controller->RenderingAPI(), 0);
            EXPECT_NE(shell.controller->GetDisplayLink(), nullptr);

            shell.application->ResignActive();
            shell.application->BecomeActive();
            RunPasses(10);
            EXPECT_TRUE(GetShellState().startScheduled);
            try
            {
                // Reaching the line after this call means no assertion was thrown, so that line is
                // the failure.
                shell.controller->StartVelto(*shell.application);
                ADD_FAILURE() << "a second start did not assert";
            }
            catch (const ShellAssertion& assertion)
            {
                EXPECT_STREQ(assertion.what(), "[VeltoAppController startVelto:] called after Velto has been initialized");
            }
            // Shuts the engine down while the device is still installed, then takes the pointer
            // out of the seam. The device is a local of this lambda and the seam lives outside it,
            // so the seam would otherwise keep a pointer to a destroyed object.
            VeltoShutdown();
            playerGfxDeviceSeam.Install(nullptr);
        });
}

// The list names Metal first, yet the choice falls on OpenGL ES 3, and the controller, the context
// and VeltoSelectedRenderingAPI must agree on it.
TEST_F(ShellScenarioTest, MetalThenOpenGLES3SelectsOpenGLES3WithARealContextOnce)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {apiMetal, apiOpenGLES3});
            // Checked before any pass runs: the choice and the context are already there when
            // LaunchShell returns.
            EXPECT_EQ(shell.controller->RenderingAPI(), apiOpenGLES3);
            ASSERT_NE(ShellGLContext(), nullptr);
            EXPECT_EQ(ShellGLContext()->Api(), 3);
            EXPECT_EQ(VeltoSelectedRenderingAPI(), apiOpenGLES3);
            try
            {
                // The launch has made the choice already, so this call is the second one and must
                // throw.
                shell.controller->SelectRenderingAPI();
                ADD_FAILURE() << "a second choice did not assert";
            }
            catch (const ShellAssertion& assertion)
            {
                EXPECT_STREQ(assertion.what(), "[VeltoAppController selectRenderingApi] called twice");
            }
            ASSERT_TRUE(RunPassesUntil(&Ready));
            RunPasses(20);
            EXPECT_GT(shell.frames, 2);
            VeltoShutdown();
        });
}

// Queueing a message sends nothing by itself; a later VeltoPause call sends it. The steps build on
// each other, since each starts from the pause state the one before left.
TEST_F(ShellScenarioTest, PauseProtocolSendsEachPauseMessageOnce)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            ASSERT_TRUE(RunPassesUntil(&Ready));
            ListenForPause();

            // The player is running, so VeltoPause(0) changes no state, but it still delivers the
            // queued resume: seven falses, one per object.
            VeltoQueueResumeMessage();
            VeltoPause(0);
            EXPECT_EQ(s_PauseMessages, Messages(false, 1)) << "resume queued while running";

            s_PauseMessages.clear();
            // The first VeltoPause(1) pauses the player and holds the message back. The second,
            // made while already paused, sends it, so the list goes from empty to seven trues.
            VeltoQueuePauseMessage();
            VeltoPause(1);
            EXPECT_TRUE(s_PauseMessages.empty());
            EXPECT_TRUE(VeltoQueryPaused());
            VeltoPause(1);
            EXPECT_EQ(s_PauseMessages, Messages(true, 1));

            testing::internal::CaptureStdout();
            // The call from another thread prints the warning and still takes effect, as the query
            // below shows. Joining at once makes sure the call has finished before the output and
            // the pause state are read.
            std::thread([] { VeltoPause(0); }).join();
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Calling VeltoPause functions should be done on the main thread!");
            EXPECT_FALSE(VeltoQueryPaused());
            VeltoShutdown();
        });
}

// The last frame is drawn inside ResignActive itself: the count is compared right after the call,
// with no pass in between. That frame's count is also the base for showing that thirty further
// passes add nothing.
TEST_F(ShellScenarioTest, ResignRendersOneLastFrameWithThePauseMessageThenTicksRunNothing)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            ASSERT_TRUE(RunPassesUntil(&Ready));
            RunPasses(10);
            ListenForPause();
            const int framesBefore = shell.frames;
            shell.application->ResignActive();
            EXPECT_EQ(shell.frames, framesBefore + 1);
            EXPECT_EQ(s_PauseMessages, Messages(true, 1));
            EXPECT_TRUE(VeltoQueryPaused());
            EXPECT_FALSE(GetPlayerFocus());
            RunPasses(30);
            EXPECT_EQ(shell.frames, framesBefore + 1);

            shell.application->BecomeActive();
            RunPasses(30);
            EXPECT_FALSE(VeltoQueryPaused());
            EXPECT_GT(shell.frames, framesBefore + 1);
            // The list was not cleared after the pause, so it still begins with seven trues.
            // Looking at the last entry is enough to show that a resume followed them.
            EXPECT_EQ(s_PauseMessages.back(), false);
            VeltoShutdown();
        });
}

// The counterpart of the test above: with the custom behaviour on, the same ResignActive draws no
// last frame, sends no message and leaves the player unpaused. Losing focus is the one effect the
// two share.
TEST_F(ShellScenarioTest, CustomBackgroundBehaviourOnlyRemovesFocus)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            ASSERT_TRUE(RunPassesUntil(&Ready));
            GetPlatformPlayerSettings().useCustomAppBackgroundBehavior = true;
            ListenForPause();
            const int framesBefore = shell.frames;
            shell.application->ResignActive();
            EXPECT_EQ(shell.frames, framesBefore);
            EXPECT_TRUE(s_PauseMessages.empty());
            EXPECT_FALSE(VeltoQueryPaused());
            EXPECT_FALSE(GetPlayerFocus());
            VeltoShutdown();
        });
}

// The loop frame at which RequestQuitDuringFrame asks to quit, counted from when that function was
// installed. Nothing here resets s_LoopFrames, so the count relies on starting from zero.
int s_QuitAtFrame = 0;
int s_LoopFrames = 0;

// Runs inside the player loop. The test is for equality, so the request is made once: with
// s_QuitAtFrame at 5 the fifth call asks, and a sixth would not ask again.
void RequestQuitDuringFrame()
{
    if (++s_LoopFrames == s_QuitAtFrame)
        GetInputManager()->SetQuitRequested(true);
}

// The quit is requested in the middle of loop frame 5, and that frame is still finished before the
// shutdown. The handler marks the end, so the process lives on and the calls made after the
// shutdown can be checked.
TEST_F(ShellScenarioTest, AQuitDuringAFrameShutsDownAfterItAndNothingRunsLater)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            bool handled = false;
            shell.controller->SetQuitHandler([&] { handled = true; });
            ASSERT_TRUE(RunPassesUntil(&Ready));
            s_QuitAtFrame = 5;
            SetPlayerLoopFunction(kPlayerLoopUpdateScriptRunBehaviourUpdate, &RequestQuitDuringFrame);
            ASSERT_TRUE(RunPassesUntil([&] { return handled; }));
            EXPECT_TRUE(VeltoIsEngineShutDown());
            EXPECT_EQ(shell.controller->GetDisplayLink(), nullptr);
            const int frames = shell.frames;

            // From here on every call meets an engine that has already shut down. The loop count
            // stays at 5, so the player loop did not run again, although shell.frames goes up by
            // one over these calls.
            RunPasses(30);
            shell.controller->RepaintDisplayLink();
            RenderEngineFrame();
            VeltoShutdown();
            VeltoPause(1);
            EXPECT_FALSE(VeltoQueryPaused());
            EXPECT_EQ(s_LoopFrames, 5);
            EXPECT_EQ(shell.frames, frames + 1);
            // Terminating the application after the engine's own shutdown must leave it shut down.
            shell.application->Terminate();
            EXPECT_TRUE(VeltoIsEngineShutDown());
        });
}

// The same quit without SetQuitHandler, where the shell itself ends the process.
TEST_F(ShellScenarioTest, AQuitWithoutAHandlerEndsTheProcessWithCodeZero)
{
    // The quit comes at loop frame 3, well within the hundred passes. The _exit(3) after them is
    // reached only if the quit did not end the process, so a missed quit shows as code 3 instead
    // of 0.
    EXPECT_EXIT(
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            RunPassesUntil(&Ready);
            s_QuitAtFrame = 3;
            SetPlayerLoopFunction(kPlayerLoopUpdateScriptRunBehaviourUpdate, &RequestQuitDuringFrame);
            RunPasses(100);
            _exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Replaces startScriptingRuntime; false reports that the runtime did not start.
bool FailToStartScripting(const char*, const char*)
{
    return false;
}

// A device that gives a reason for refusing the GPU, which is enough to fail the last start-up
// stage below.
class UnsupportedGpu : public IPlayerGfxDevice
{
public:
    const char* GetUnsupportedGpuReason() override { return "no such GPU"; }
};

// The cases fail in turn at the scripting runtime, the engine, the graphics device and the GPU
// check. The first two end the process inside LaunchShell; the last two need passes, because
// graphics start later. What a case installs in the seams is changed in its child process, so it
// does not reach the next case.
TEST_F(ShellScenarioTest, EachStartupStageFailsWithItsTextAndCodeOne)
{
    Seam<IPlayerGfxDevice>::ScopedOverride playerGfxDeviceSeam;
    Seam<PlatformServices>::ScopedOverride platformServicesSeam;
    EXPECT_EXIT(
        {
            platformServicesSeam->startScriptingRuntime = &FailToStartScripting;
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
        },
        ::testing::ExitedWithCode(1), "   KOVRUN intialization failed");
    // A folder other than m_Data is passed as the data path, which makes the engine stage fail.
    EXPECT_EXIT(
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Root + "/home", Home(), {});
        },
        ::testing::ExitedWithCode(1), "   engine intialization failed");
    EXPECT_EXIT(
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            // Without the no-graphics switch renderer 4 has no device.
            SetNullGfxDeviceForNoGraphics(false);
            RunPasses(10);
        },
        ::testing::ExitedWithCode(1), "   gfx device intialization failed");
    EXPECT_EXIT(
        {
            UnsupportedGpu device;
            playerGfxDeviceSeam.Install(&device);
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            RunPasses(10);
        },
        ::testing::ExitedWithCode(1), "   gfx intialization failed");
}

// An OpenGL ES back end whose driver reports ES 2.0 on a context that needs 3.0.
GfxDevice* MakeOldDriverDevice()
{
    // The device is built by placement new in memory from the engine's allocator under
    // kMemGfxDevice, so a plain delete must not be used on it.
    void* memory = AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    RecordingGfxDevice* device = new (memory) RecordingGfxDevice(kMemGfxDevice);
    device->SetRenderer(kGfxRendererOpenGLES3x);
    // The caps are global. The refusal text is put together from these values, which is why the
    // test expects "Old GPU" and "OpenGL 2.0".
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.rendererString = "Old GPU";
    caps.hasSRGBReadWrite = true;
    caps.gles.contextLevel = 2;
    caps.gles.glMajorVersion = 2;
    caps.gles.glMinorVersion = 0;
    return device;
}

// Creating the device succeeds here; it is the check of the caps afterwards that ends the start.
// The expected text is a regular expression, so the brackets around the GPU name are escaped.
TEST_F(ShellScenarioTest, TheStartupRefusesAGPUBelowTheRequirements)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride gfxDeviceSetupServicesSeam;
    EXPECT_EXIT(
        {
            gfxDeviceSetupServicesSeam->createGfxDeviceGLES = &MakeOldDriverDevice;
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {apiOpenGLES3});
            RunPasses(10);
        },
        ::testing::ExitedWithCode(1),
        "PlayerInitEngineGraphics: GPU not supported; OpenGL ES 3.0 is required. Your GPU \\(Old GPU\\) or OpenGL ES drivers only "
        "supports OpenGL 2.0");
}
// The engine's device where the platform cannot make the master context
// current: creation answers null instead of running GL without a context.
bool RefuseMasterContext(int)
{
    return false;
}

GfxDevice* MakeDeviceWithoutContext()
{
    // Runs in the death test's child, which ends with the failed start-up.
    static Seam<GLPlatformServices>::ScopedOverride platform;
    // The override is static, so it stays installed after this function returns and a later
    // attempt in the same child is refused too.
    platform->createMasterContext = &RefuseMasterContext;
    // Calls the engine's own creation, so the null that start-up sees is its answer to the refused
    // context and not one made up by the test.
    return CreateGfxDeviceGLESForSelectedAPI();
}

// A null device ends the start with the same text as a renderer without a device, one stage before
// the GPU check that stops the old driver above.
TEST_F(ShellScenarioTest, AnOpenGLESDeviceWithoutAContextFailsStartUpWithItsText)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride gfxDeviceSetupServicesSeam;
    EXPECT_EXIT(
        {
            gfxDeviceSetupServicesSeam->createGfxDeviceGLES = &MakeDeviceWithoutContext;
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {apiOpenGLES3});
            RunPasses(10);
        },
        ::testing::ExitedWithCode(1), "   gfx device intialization failed");
}
} // namespace
