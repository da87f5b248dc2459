/*
 * Exercises graphics device start-up and shut-down through replaceable service functions, with
 * recording devices in the place of real back ends. The fakes append a word to one shared event
 * list, and a test proves order by comparing that list with an expected one. File-level variables
 * carry both the inputs the fakes answer with and pointers to the devices they made last. The
 * fixture resets inputs and logs before a test, then tears down the device and restores
 * process-wide state after it. A test that puts a client in front of a back end must detach and
 * delete the back end itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"

namespace
{
std::vector<std::string> s_SetupEvents;
std::string s_SetupConsole;
// Read by the fixture's service lambdas when they are called, so a test can change these inputs
// after SetUp and before start-up.
int s_SetupApi = 0;
int s_SetupProcessors = 4;
bool s_FailBackend = false;
// Neither pointer owns its device. A failed factory call leaves the old back end pointer in place,
// and only DestroyClient clears the client pointer, so use them only while the device is known to
// be alive.
RecordingGfxDevice* s_LastBackend = nullptr;
RecordingGfxDevice* s_LastClient = nullptr;

// Constructs the device in memory taken under kMemGfxDevice instead of with plain new, because
// these devices end in DeleteGfxDevice and not in a plain delete.
RecordingGfxDevice* MakeRecordingDevice(GfxDeviceRenderer renderer)
{
    void* memory = AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    RecordingGfxDevice* device = new (memory) RecordingGfxDevice(kMemGfxDevice);
    device->SetRenderer(renderer);
    return device;
}

GfxDevice* MakeGLESBackend()
{
    // Logged before the failure check, so a failed attempt still leaves "factory" in the list.
    // ClientFactory counts on that to show the back end was tried before the client was destroyed.
    s_SetupEvents.push_back("factory");
    if (s_FailBackend)
        return nullptr;
    s_LastBackend = MakeRecordingDevice(kGfxRendererOpenGLES3x);
    return s_LastBackend;
}

GfxDevice* MakeMetalBackend()
{
    // A word different from the OpenGL ES factory's, so an event list shows which of the two was
    // chosen.
    s_SetupEvents.push_back("metal");
    if (s_FailBackend)
        return nullptr;
    s_LastBackend = MakeRecordingDevice(kGfxRendererMetal);
    return s_LastBackend;
}

// The client is a recording device too, which lets tests read the calls made on it. The threaded
// flag goes into the event word, so comparing the list also checks the flag.
GfxDevice* ConstructClient(bool threaded)
{
    s_SetupEvents.push_back(threaded ? "client threaded" : "client");
    s_LastClient = MakeRecordingDevice(kGfxRendererNull);
    return s_LastClient;
}

// Only logs. The client never takes hold of the back end here, which is why tests with a client
// release the two devices separately.
void AttachBackend(GfxDevice&, GfxDevice&, bool)
{
    s_SetupEvents.push_back("attach");
}

void DestroyClient(GfxDevice* client)
{
    s_SetupEvents.push_back("destroy client");
    DeleteGfxDevice(client);
    // Cleared so that a test can tell from a null pointer that the client went through this
    // function.
    s_LastClient = nullptr;
}

void BeforeDevice()
{
    // The plain word appears only when no device is installed yet, so finding "before" in a list
    // proves both that the callback ran and that it ran early enough.
    s_SetupEvents.push_back(HasGfxDevice() ? "before (device exists)" : "before");
}

void CapsReady()
{
    // HasGfxDevice comes first so that GetGfxDevice is not reached without a device. With a client
    // in front, the back end and the current device differ, and the "device not set" word is then
    // the expected result.
    const bool backendIsDevice = HasGfxDevice() && GetBackendGfxDevice() == &GetGfxDevice() && IsRenderThread();
    s_SetupEvents.push_back(backendIsDevice ? "caps ready" : "caps ready (device not set)");
}

void BackBufferActive()
{
    s_SetupEvents.push_back("back buffer");
}

void GfxInited()
{
    const PlayerLoopDeviceServices& hooks = GetPlayerLoopDeviceServices();
    // The player loop hooks must already be in place when this is called; if either is missing,
    // the different word makes the list comparison fail.
    s_SetupEvents.push_back(hooks.afterScriptUpdate != nullptr && hooks.afterScriptLateUpdate != nullptr ? "gfx inited" : "gfx inited (no hooks)");
}

void PushEvent(const char* name)
{
    s_SetupEvents.push_back(name);
}

bool CaptureConsole(void*, const char* format, va_list args)
{
    char text[512];
    // Text longer than 511 characters is cut to fit the buffer. Messages are appended, so a test
    // that compares the whole console must clear it first.
    std::vsnprintf(text, sizeof(text), format, args);
    s_SetupConsole += text;
    return true;
}

class GfxDeviceSetupTest : public ::testing::Test
{
    // As members, the overrides are in force before SetUp and are undone only after TearDown, so
    // the DestroyGfxDevice call in TearDown still sees the fake services.
    Seam<GfxDeviceSetupServices>::ScopedOverride m_GfxDeviceSetupServicesSeam;
    Seam<PlayerLoopDeviceServices>::ScopedOverride m_PlayerLoopDeviceServicesSeam;

protected:
    void SetUp() override
    {
        // Saved before anything else, since start-up and several tests overwrite the process-wide
        // mode.
        m_SavedMode = GetThreadingMode();
        s_SetupEvents.clear();
        s_SetupConsole.clear();
        // API 3 maps to renderer 11, so a test that changes nothing gets the OpenGL ES factory.
        s_SetupApi = 3;
        s_SetupProcessors = 4;
        s_FailBackend = false;
        GetBootConfigData().Clear();
        GfxDeviceSetupServices& services = *m_GfxDeviceSetupServicesSeam;
        // Starts from default services, so nothing but the functions set below is filled in. In
        // particular no client functions are set; tests that want a client add them.
        services = GfxDeviceSetupServices();
        services.selectedRenderingAPI = [] { return s_SetupApi; };
        services.processorCount = [] { return s_SetupProcessors; };
        services.createGfxDeviceGLES = &MakeGLESBackend;
        services.createGfxDeviceMetal = &MakeMetalBackend;
        services.setBackBufferActive = &BackBufferActive;
        services.gfxInited = &GfxInited;
        GetGlobalCallbacks().beforeGfxDeviceCreated.Register(&BeforeDevice);
        GetGlobalCallbacks().graphicsCapsReady.Register(&CapsReady);
        SetConsoleHook(&CaptureConsole, nullptr);
    }

    void TearDown() override
    {
        // Comes first, while the fake services and callbacks are still registered. Tests that have
        // already destroyed their device may reach this too, because a second destroy does
        // nothing.
        DestroyGfxDevice();
        SetConsoleHook(nullptr, nullptr);
        GetGlobalCallbacks().beforeGfxDeviceCreated.Unregister(&BeforeDevice);
        GetGlobalCallbacks().graphicsCapsReady.Unregister(&CapsReady);
        m_PlayerLoopDeviceServicesSeam.Install(PlayerLoopDeviceServices());
        SetThreadingMode(m_SavedMode);
        SetNullGfxDeviceForNoGraphics(false);
        GetBootConfigData().Clear();
        // Parses a plain command line again because the threading mode test ends on a case with
        // -batchmode, which would otherwise carry over into later tests.
        static const char* const kPlainArguments[] = {"velto-tests"};
        ParseCommandLine(1, kPlainArguments);
    }

    static void SetOptions(std::vector<const char*> arguments)
    {
        // Clearing first makes the given options replace the earlier ones, so cases in a loop
        // don't build on each other.
        GetBootConfigData().Clear();
        GetBootConfigData().AppendArguments(arguments.data(), static_cast<int>(arguments.size()));
    }

    ScopedGfxDeviceEnvironment m_Environment;
    int m_SavedMode = 0;
};

TEST_F(GfxDeviceSetupTest, ThreadingModeFromOptions)
{
    static const char* const kBatch[] = {"velto-tests", "-batchmode"};
    static const char* const kPlain[] = {"velto-tests"};
    struct Case
    {
        std::vector<const char*> options;
        bool batch;
        int processors;
        int expected;
    };
    // The rows fix which input wins. With the three force options together the result is 0, so
    // direct beats the others. Forced mt on one processor in batch mode still gives 2, so a forced
    // mode overrides both. Without options, one processor gives 0 and eight give 2, or 1 in batch
    // mode.
    const Case cases[] = {
        {{"-force-gfx-mt", "-force-gfx-st", "-force-gfx-direct"}, true, 4, 0},
        {{"-force-gfx-st"}, false, 4, 1},
        {{"-force-gfx-mt"}, true, 1, 2},
        {{}, false, 1, 0},
        {{"-gfx-disable-mt-rendering"}, false, 8, 0},
        {{}, false, 8, 2},
        {{}, true, 8, 1},
    };
    for (const Case& c : cases)
    {
        SetOptions(c.options);
        ParseCommandLine(c.batch ? 2 : 1, c.batch ? kBatch : kPlain);
        s_SetupProcessors = c.processors;
        EXPECT_EQ(GetThreadingModeFromOptions(), c.expected) << c.options.size() << " options, batch " << c.batch << ", " << c.processors;
    }
}

TEST_F(GfxDeviceSetupTest, ThreadingModeForRenderer)
{
    // Includes both sides of the accepted range, 1 and 2 at the low end and 23 and 24 at the high
    // end, plus a negative number.
    const int renderers[] = {0, 1, 2, 4, 8, 11, 13, 14, 16, 17, 18, 21, 22, 23, 24, 100, -1};
    for (int renderer : renderers)
    {
        for (int mode = 0; mode <= 5; ++mode)
        {
            int expected = mode;
            if (renderer < 2 || renderer > 23)
                expected = 0;
            else
            {
                const bool native = renderer == 13 || renderer == 18 || renderer >= 21;
                // Mode 4 survives only on the native renderers. This step comes before the keeps
                // check, which can still turn the 3 into 0: mode 4 on renderer 16 ends as 3, on 17
                // as 0, and on 13 stays 4.
                if (mode == 4 && !native)
                    expected = 3;
                const bool keeps = renderer == 2 || renderer == 4 || renderer == 13 || renderer == 14 || renderer == 16 || renderer == 18 ||
                                   renderer >= 21;
                if (!keeps)
                    expected = 0;
            }
            EXPECT_EQ(AdjustThreadingModeForRenderer(mode, renderer), expected) << mode << " on " << renderer;
        }
    }
    // The named cases: OpenGL ES runs direct, Metal turns 4 into 3.
    for (int mode = 0; mode <= 5; ++mode)
    {
        EXPECT_EQ(AdjustThreadingModeForRenderer(mode, 8), 0);
        EXPECT_EQ(AdjustThreadingModeForRenderer(mode, 11), 0);
        EXPECT_EQ(AdjustThreadingModeForRenderer(mode, 17), 0);
        EXPECT_EQ(AdjustThreadingModeForRenderer(mode, 16), mode == 4 ? 3 : mode);
    }
}

TEST_F(GfxDeviceSetupTest, RendererFromAPI)
{
    // Only 2, 3 and 4 have a renderer of their own; the other rows, the negative one included,
    // fall back to renderer 4.
    const int table[][2] = {{2, 8}, {3, 11}, {4, 16}, {0, 4}, {1, 4}, {5, 4}, {-1, 4}};
    for (const auto& row : table)
        EXPECT_EQ(GetRendererForRenderingAPI(row[0]), row[1]) << row[0];
}

TEST_F(GfxDeviceSetupTest, CreationOrderOverTheSeams)
{
    // Direct mode means no client, so the device returned by start-up must be the back end itself.
    SetOptions({"-force-gfx-direct"});
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device, s_LastBackend);
    const std::vector<std::string> expected = {"before", "factory", "caps ready", "back buffer", "gfx inited"};
    EXPECT_EQ(s_SetupEvents, expected);
    EXPECT_EQ(&GetGfxDevice(), device);
    EXPECT_EQ(GetBackendGfxDevice(), device);
    EXPECT_TRUE(IsRenderThread());
    EXPECT_EQ(GetThreadingMode(), 0);
    // The factory tells the back end its render thread, then the wait point
    // is asked, then mode 0 records the render thread again.
    ASSERT_EQ(s_LastBackend->GetCallCount(), 3u);
    EXPECT_EQ(s_LastBackend->GetCall(0).GetOperation(), kGfxOpSetRenderThreadID);
    EXPECT_EQ(s_LastBackend->GetCall(1).GetOperation(), kGfxOpGetDefaultJobsSyncPoint);
    EXPECT_EQ(s_LastBackend->GetCall(2).GetOperation(), kGfxOpSetRenderThreadID);
    const PlayerLoopDeviceServices& hooks = GetPlayerLoopDeviceServices();
    // These must be assertions and not expectations, because the hooks are called further down and
    // a null one would crash the test.
    ASSERT_NE(hooks.afterScriptUpdate, nullptr);
    ASSERT_NE(hooks.afterScriptLateUpdate, nullptr);
    EXPECT_TRUE(GetPlayerGfxDevice().Exists());

    // The two hooks are wait points 1 and 2.
    s_LastBackend->ClearLog();
    // With the wait point at 2, the first hook must leave the device alone and the second must do
    // the sync. RunFrameCallbacks serves as the sign that the sync ran.
    device->SetFrameWaitPoint(2);
    hooks.afterScriptUpdate();
    EXPECT_EQ(s_LastBackend->CountCalls(kGfxOpRunFrameCallbacks), 0);
    hooks.afterScriptLateUpdate();
    EXPECT_EQ(s_LastBackend->CountCalls(kGfxOpRunFrameCallbacks), 1);

    // The checks after this look at global state only, since s_LastBackend is not cleared when its
    // device is destroyed.
    DestroyGfxDevice();
    EXPECT_FALSE(HasGfxDevice());
    EXPECT_EQ(GetBackendGfxDevice(), nullptr);
    EXPECT_EQ(GetPlayerLoopDeviceServices().afterScriptUpdate, nullptr);
    EXPECT_FALSE(GetPlayerGfxDevice().Exists());
}

TEST_F(GfxDeviceSetupTest, MetalAndUnknownAPIs)
{
    s_SetupApi = 4;
    SetOptions({"-force-gfx-direct"});
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererMetal);
    DestroyGfxDevice();

    // No back end for renderer 4: nothing installed, the shell not told, the
    // mode as it was before the adjustment.
    for (int api : {0, 7})
    {
        s_SetupEvents.clear();
        s_SetupApi = api;
        SetOptions({"-force-gfx-st"});
        // A value that -force-gfx-st does not give. Reading 1 afterwards therefore proves that
        // start-up set the mode from the options even though it returned no device.
        SetThreadingMode(5);
        EXPECT_EQ(InitializeGfxDevice(), nullptr) << api;
        EXPECT_EQ(GetThreadingMode(), 1) << api;
        EXPECT_FALSE(HasGfxDevice());
        EXPECT_EQ(GetPlayerLoopDeviceServices().afterScriptUpdate, nullptr);
        const std::vector<std::string> expected = {"before"};
        EXPECT_EQ(s_SetupEvents, expected);
    }

    // With the no-graphics switch renderer 4 gets the null device.
    SetNullGfxDeviceForNoGraphics(true);
    s_SetupApi = 0;
    SetOptions({"-force-gfx-direct"});
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(device, nullptr);
    // The type is checked as well as the renderer, because the fake client also reports
    // kGfxRendererNull.
    EXPECT_NE(dynamic_cast<NullGfxDevice*>(device), nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
}

TEST_F(GfxDeviceSetupTest, ClientFactory)
{
    // This override sits on top of the fixture's and keeps its functions, as the expected
    // "factory" event shows, so only the three client functions need adding.
    Seam<GfxDeviceSetupServices>::ScopedOverride gfxDeviceSetupServicesSeam;
    GfxDeviceSetupServices& services = *gfxDeviceSetupServicesSeam;
    services.constructDeviceClient = &ConstructClient;
    services.attachBackendToClient = &AttachBackend;
    services.destroyDeviceClient = &DestroyClient;
    for (int mode = 1; mode <= 4; ++mode)
    {
        s_SetupEvents.clear();
        s_SetupConsole.clear();
        SetThreadingMode(mode);
        GfxDevice* client = CreateClientOrBackendGfxDevice(kGfxRendererOpenGLES3x, 0);
        ASSERT_NE(client, nullptr);
        ASSERT_EQ(client, s_LastClient);
        // Mode 1 uses a client without a thread; modes 2 to 4 use a threaded one. The flag must
        // agree in both the console line and the event word.
        const bool threaded = mode >= 2;
        EXPECT_EQ(s_SetupConsole, threaded ? "GfxDevice: creating device client; threaded=1\n" : "GfxDevice: creating device client; threaded=0\n");
        const std::vector<std::string> expected = {threaded ? "client threaded" : "client", "factory", "attach"};
        EXPECT_EQ(s_SetupEvents, expected);
        EXPECT_EQ(GetBackendGfxDevice(), s_LastBackend);
        // The client is new in each round, so its log holds just this creation: one begin and one
        // end of thread access, in that order.
        ASSERT_EQ(s_LastClient->GetCallCount(), 2u);
        EXPECT_EQ(s_LastClient->GetCall(0).GetOperation(), kGfxOpBeginThreadAccess);
        EXPECT_EQ(s_LastClient->GetCall(1).GetOperation(), kGfxOpEndThreadAccess);
        EXPECT_EQ(s_LastBackend->CountCalls(kGfxOpOnCreatedByClient), 1);
        EXPECT_EQ(s_LastBackend->GetOuterCallLines().back(), "OnCreatedByClient(false)");
        DeleteGfxDevice(client);
        // The global pointer is cleared before the back end is deleted, so it never refers to a
        // freed device when the next round starts.
        SetBackendGfxDevice(nullptr);
        DeleteGfxDevice(s_LastBackend);
    }

    // A failing back end frees the client.
    s_SetupEvents.clear();
    s_FailBackend = true;
    SetThreadingMode(2);
    EXPECT_EQ(CreateClientOrBackendGfxDevice(kGfxRendererOpenGLES3x, 0), nullptr);
    // "factory" is present but "attach" is not: the client is built first, the back end fails, and
    // the client is destroyed without ever being attached.
    const std::vector<std::string> expected = {"client threaded", "factory", "destroy client"};
    EXPECT_EQ(s_SetupEvents, expected);
    EXPECT_EQ(s_LastClient, nullptr);
}

// A creation service given to start-up makes the device in place of the
// renderer's threading adjustment: OpenGL ES, which the player keeps direct,
// behind a client in mode 2; without it OpenGL ES stays direct.
TEST_F(GfxDeviceSetupTest, ACreationServiceMakesTheDeviceInPlaceOfTheAdjustment)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride gfxDeviceSetupServicesSeam;
    GfxDeviceSetupServices& services = *gfxDeviceSetupServicesSeam;
    services.constructDeviceClient = &ConstructClient;
    services.attachBackendToClient = &AttachBackend;
    services.destroyDeviceClient = &DestroyClient;
    // The option asks for mode 2, but renderer 11 turns it into 0. The client functions installed
    // above then go unused and the device is the back end.
    SetOptions({"-force-gfx-mt"});
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    EXPECT_EQ(GetThreadingMode(), 0);
    EXPECT_EQ(&GetGfxDevice(), s_LastBackend);
    DestroyGfxDevice();

    // Static so that the lambda can write to it without a capture. The assignment below is still
    // needed, because a static keeps its value if the test is repeated in one process.
    static int s_CreatedRenderer = 0;
    s_CreatedRenderer = 0;
    services.createMainThreadDevice = [](int renderer, int flags)
    {
        s_CreatedRenderer = renderer;
        // Set before the call because CreateClientOrBackendGfxDevice decides from the current mode
        // whether to build a client. The service replaces the adjustment, so nothing turns this
        // back to 0.
        SetThreadingMode(2);
        return CreateClientOrBackendGfxDevice(renderer, flags);
    };
    s_SetupEvents.clear();
    SetOptions({"-force-gfx-mt"});
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(s_CreatedRenderer, kGfxRendererOpenGLES3x);
    EXPECT_EQ(GetThreadingMode(), 2);
    EXPECT_EQ(device, s_LastClient);
    EXPECT_EQ(&GetGfxDevice(), s_LastClient);
    EXPECT_EQ(GetBackendGfxDevice(), s_LastBackend);
    // The caps are ready with the client in front of the back end.
    const std::vector<std::string> expected = {"before",      "client threaded", "factory", "attach", "caps ready (device not set)",
                                               "back buffer", "gfx inited"};
    EXPECT_EQ(s_SetupEvents, expected);
    DestroyGfxDevice();
    // DestroyGfxDevice dealt with the client, but the fake attach gave it no hold on the back end,
    // so the test clears the global pointer and frees the back end here.
    SetBackendGfxDevice(nullptr);
    DeleteGfxDevice(s_LastBackend);
}

TEST_F(GfxDeviceSetupTest, WithoutAClientTheBackEndRunsDirect)
{
    // The fixture sets no client functions, so the request for mode 2 cannot be met. The factory
    // drops the mode to 0, returns the back end itself and prints no client message.
    SetThreadingMode(2);
    GfxDevice* device = CreateClientOrBackendGfxDevice(kGfxRendererMetal, 0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetThreadingMode(), 0);
    EXPECT_EQ(GetBackendGfxDevice(), device);
    EXPECT_TRUE(s_SetupConsole.empty());
    SetBackendGfxDevice(nullptr);
    DeleteGfxDevice(device);
}

TEST_F(GfxDeviceSetupTest, WaitPointOption)
{
    struct Case
    {
        const char* value;
        int expected;
    };
    // Letter case is ignored, but the whole word must match: one extra letter in "end-of-frames"
    // is enough to fall back to the device's own answer, as is an empty value.
    const Case cases[] = {
        {"END-OF-FRAME", 0}, {"After-Script-Update", 1}, {"after-script-LATE-update", 2}, {"Wait-For-Present", 3},
        {"end-of-frames", 7}, {"", 7},
    };
    RecordingGfxDevice device;
    // None of the named options gives 7, so reading it back shows that the device's default was
    // used.
    device.SetAnswer(kGfxOpGetDefaultJobsSyncPoint, 7);
    for (const Case& c : cases)
    {
        const char* arguments[] = {"-gfx-jobs-sync", c.value};
        SetOptions({arguments[0], arguments[1]});
        InitJobsSyncPoint(device);
        EXPECT_EQ(device.GetFrameWaitPoint(), c.expected) << c.value;
    }
    SetOptions({});
    InitJobsSyncPoint(device);
    EXPECT_EQ(device.GetFrameWaitPoint(), 7);
}

TEST_F(GfxDeviceSetupTest, SyncAtWaitPointSteps)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    Seam<GfxDeviceSetupServices>::ScopedOverride gfxDeviceSetupServicesSeam;
    gfxDeviceSetupServicesSeam->releaseFrameGeometryBuffers = [] { PushEvent("release buffers"); };
    gfxDeviceServicesSeam->pollGPUFences = [] { PushEvent("poll"); };
    RecordingGfxDevice device;
    // The value the fake fence returns, expected later as the last CPU fence value.
    device.SetAnswer(kGfxOpInsertCPUFence, 77u);
    device.SetHook(
        kGfxOpWaitForPendingJobs, [](void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) { PushEvent("slot 90"); }, nullptr);
    device.SetHook(
        kGfxOpWaitAllGeometryJobs, [](void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) { PushEvent("slot 91"); }, nullptr);
    device.SetHook(
        kGfxOpRunFrameCallbacks, [](void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) { PushEvent("slot 272"); }, nullptr);
    device.SetHook(
        kGfxOpInsertCPUFence, [](void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) { PushEvent("slot 171"); }, nullptr);
    // The device lives on the stack, so it must be uninstalled at the end of the test; otherwise
    // TearDown would try to destroy an object that no longer exists.
    SetGfxDevice(&device);
    device.SetFrameWaitPoint(1);

    // The wait point is 1, so 2 does nothing. Point 4 runs the full sync even though it is not the
    // chosen point, and the later call with 1 runs the same steps because it matches.
    GfxDevice::SyncAtWaitPoint(2);
    EXPECT_TRUE(s_SetupEvents.empty());
    // The pending count is handed to WaitAllGeometryJobs, hence the "(3)" in the log line below,
    // and is back at 0 after the sync.
    AddPendingGeometryJobs(3);
    GfxDevice::SyncAtWaitPoint(4);
    const std::vector<std::string> expected = {"slot 90", "release buffers", "slot 91", "slot 272", "slot 171", "poll"};
    EXPECT_EQ(s_SetupEvents, expected);
    EXPECT_EQ(GetLastCPUFenceValue(), 77u);
    EXPECT_EQ(GetPendingGeometryJobCount(), 0);
    const dynamic_array<core::string> lines = device.GetOuterCallLines();
    // Six events but four device calls: releasing the buffers and polling the fences go through
    // services and leave no line in the device's log.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "WaitAllGeometryJobs(3)");

    s_SetupEvents.clear();
    GfxDevice::SyncAtWaitPoint(1);
    EXPECT_EQ(s_SetupEvents, expected);

    s_SetupEvents.clear();
    // A new answer, so that 78 read back below can only come from this second fence and not from
    // the syncs before it.
    device.SetAnswer(kGfxOpInsertCPUFence, 78u);
    // The inner part of the sync, called directly: it neither waits for pending jobs first nor
    // polls the fences at the end.
    GfxDevice::SyncFrameWork(device);
    const std::vector<std::string> frameWork = {"release buffers", "slot 91", "slot 272", "slot 171"};
    EXPECT_EQ(s_SetupEvents, frameWork);
    EXPECT_EQ(GetLastCPUFenceValue(), 78u);
    SetGfxDevice(nullptr);
}

TEST_F(GfxDeviceSetupTest, DestroyReleasesWhatCreationMade)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride gfxDeviceSetupServicesSeam;
    GfxDeviceSetupServices& services = *gfxDeviceSetupServicesSeam;
    services.createRendererGlobals = [] { PushEvent("globals"); };
    services.destroyRendererGlobals = [] { PushEvent("globals gone"); };
    services.createGPUFenceManager = [] { PushEvent("fences"); };
    services.destroyGPUFenceManager = [] { PushEvent("fences gone"); };
    services.releaseAllGeometryBuffers = [] { PushEvent("buffers gone"); };
    services.createRenderSurfaceOwners = [] { PushEvent(HasGfxDevice() ? "owners with device" : "owners without device"); };
    services.destroyRenderSurfaceOwners = [] { PushEvent(HasGfxDevice() ? "owners gone before device" : "owners gone"); };
    GetGraphicsCaps().needsPostCreateInit = true;
    SetOptions({"-force-gfx-direct"});
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    // Counted instead of compared as a list, because creation logs many other events around it.
    // The word also proves the device was installed when the owners were made.
    EXPECT_EQ(std::count(s_SetupEvents.begin(), s_SetupEvents.end(), "owners with device"), 1);
    // Given a value only so that the check after the destroy can see it being emptied.
    GetGraphicsCaps().rendererString = "GPU";
    s_SetupEvents.clear();
    DestroyGfxDevice();
    // "owners gone" without "before device" means the device was no longer installed when the
    // surface owners were released. The geometry buffers go first and the fence manager last.
    const std::vector<std::string> expected = {"buffers gone", "owners gone", "globals gone", "fences gone"};
    EXPECT_EQ(s_SetupEvents, expected);
    EXPECT_TRUE(GetGraphicsCaps().rendererString.empty());
    EXPECT_FALSE(HasGfxDevice());
    s_SetupEvents.clear();
    // A second destroy must release nothing again. TearDown depends on this after tests that
    // destroy their own device.
    DestroyGfxDevice();
    EXPECT_TRUE(s_SetupEvents.empty());
}

// Adds nothing to the interface, since the test needs only an object whose address differs from
// the built-in view's.
class UnsupportedTestGpu : public IPlayerGfxDevice
{
};

TEST_F(GfxDeviceSetupTest, ThePlayersViewChecksTheGPU)
{
    Seam<IPlayerGfxDevice>::ScopedOverride playerGfxDeviceSeam;
    SetOptions({"-force-gfx-direct"});
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.rendererString = "Old GPU";
    caps.gles.contextLevel = 2;
    caps.gles.glMajorVersion = 2;
    caps.gles.glMinorVersion = 0;
    EXPECT_STREQ(GetPlayerGfxDevice().GetUnsupportedGpuReason(),
                 "OpenGL ES 3.0 is required. Your GPU (Old GPU) or OpenGL ES drivers only supports OpenGL 2.0");
    // Only the major version changes while contextLevel stays 2, so the empty reason that follows
    // comes from the version alone.
    caps.gles.glMajorVersion = 3;
    EXPECT_STREQ(GetPlayerGfxDevice().GetUnsupportedGpuReason(), "");
    // The application's load starts the device's frame statistics timer.
    EXPECT_FALSE(GetGfxDevice().GetFrameStats().timerRunning);
    GetPlayerGfxDevice().RestartFrameTimer();
    EXPECT_TRUE(GetGfxDevice().GetFrameStats().timerRunning);
    DestroyGfxDevice();

    // A view the player installed itself stays.
    UnsupportedTestGpu own;
    // Start-up and shut-down must both leave this pointer alone, unlike the built-in view, which
    // is gone after a destroy. The object is on the stack, so the last line of the test takes it
    // out again before it goes away.
    playerGfxDeviceSeam.Install(&own);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    EXPECT_EQ(&GetPlayerGfxDevice(), &own);
    DestroyGfxDevice();
    EXPECT_EQ(&GetPlayerGfxDevice(), &own);
    playerGfxDeviceSeam.Install(nullptr);
}
} // namespace
