#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/Tests/GfxDeviceWorkerTestSupport.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/Time.h"

namespace
{
std::string s_Console;
bool s_FailBackend = false;
RecordingGfxDevice* s_Backend = nullptr;
// What the back end answers for its default vertex streams.
GfxBuffer* s_BackendDefaultStream = nullptr;
char s_WorkerThreadName[16] = {};

bool CaptureConsole(void*, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    s_Console += text;
    return true;
}

// The name the system knows the calling thread by, taken when the worker
// tells the back end it runs on the render thread.
void TakeThreadName(void*, RecordingGfxDevice&, const GfxRecordedCall&, void*)
{
    // The worker's call comes first; the creating thread's follows.
    if (s_WorkerThreadName[0] == '\0')
        pthread_getname_np(pthread_self(), s_WorkerThreadName, sizeof(s_WorkerThreadName));
}

GfxDevice* MakeRecordingBackend()
{
    if (s_FailBackend)
        return nullptr;
    void* memory =
        AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    s_Backend = new (memory) RecordingGfxDevice(kMemGfxDevice);
    s_Backend->SetRenderer(kGfxRendererOpenGLES3x);
    s_Backend->SetHook(kGfxOpOnCreatedByClient, &TakeThreadName, nullptr);
    s_Backend->SetAnswer(kGfxOpGetDefaultVertexStream, s_BackendDefaultStream);
    return s_Backend;
}

class GfxDeviceClientTest : public ::testing::Test
{
    Seam<GfxDeviceSetupServices>::ScopedOverride m_SetupServicesSeam;

protected:
    void SetUp() override
    {
        m_SavedMode = GetThreadingMode();
        s_Console.clear();
        s_FailBackend = false;
        s_Backend = nullptr;
        std::memset(s_WorkerThreadName, 0, sizeof(s_WorkerThreadName));
        GfxDeviceSetupServices& services = *m_SetupServicesSeam;
        services = GfxDeviceSetupServices();
        services.createGfxDeviceGLES = &MakeRecordingBackend;
        services.constructDeviceClient = &ConstructGfxDeviceClient;
        services.attachBackendToClient = &AttachBackendToGfxDeviceClient;
        services.destroyDeviceClient = &DestroyGfxDeviceClient;
        SetConsoleHook(&CaptureConsole, nullptr);
    }

    void TearDown() override
    {
        DestroyDevice();
        SetConsoleHook(nullptr, nullptr);
        SetThreadingMode(m_SavedMode);
    }

    GfxDevice* Create(int mode)
    {
        SetThreadingMode(mode);
        m_Device = CreateClientOrBackendGfxDevice(kGfxRendererOpenGLES3x, 0);
        return m_Device;
    }

    GfxDeviceClient* CreateClient(int mode)
    {
        GfxDevice* device = Create(mode);
        EXPECT_TRUE(device != nullptr && device->IsClient());
        return device != nullptr && device->IsClient() ? static_cast<GfxDeviceClient*>(device) : nullptr;
    }

    void DestroyDevice()
    {
        if (m_Device == nullptr)
            return;
        if (GetBackendGfxDevice() == m_Device)
            SetBackendGfxDevice(nullptr);
        DeleteGfxDevice(m_Device);
        m_Device = nullptr;
        SetBackendGfxDevice(nullptr);
    }

    // Makes the worker perform every command written so far: a thread-access
    // round trip waits for its replies.
    static void Drain(GfxDeviceClient& client)
    {
        client.BeginThreadAccess();
        client.EndThreadAccess();
    }

    ScopedGfxDeviceEnvironment m_Environment;
    int m_SavedMode = 0;
    GfxDevice* m_Device = nullptr;
};

TEST_F(GfxDeviceClientTest, FactoryByThreadingMode)
{
    struct Case
    {
        int mode;
        bool client;
        const char* console;
        bool liveRing;
        bool thread;
    };
    const Case cases[] = {
        {0, false, "", false, false},
        {5, false, "", false, false},
        {1, true, "GfxDevice: creating device client; threaded=0\n", false, false},
        {2, true, "GfxDevice: creating device client; threaded=1\n", true, true},
    };
    for (const Case& c : cases)
    {
        s_Console.clear();
        std::memset(s_WorkerThreadName, 0, sizeof(s_WorkerThreadName));
        GfxDevice* device = Create(c.mode);
        ASSERT_NE(device, nullptr) << c.mode;
        EXPECT_EQ(s_Console, c.console) << c.mode;
        EXPECT_EQ(device->IsClient(), c.client) << c.mode;
        EXPECT_EQ(GetBackendGfxDevice(), s_Backend) << c.mode;
        if (c.client)
        {
            GfxDeviceClient& client = static_cast<GfxDeviceClient&>(*device);
            EXPECT_EQ(client.GetRealGfxDevice(), s_Backend);
            EXPECT_EQ(client.GetRenderer(), kGfxRendererOpenGLES3x);
            EXPECT_EQ(client.IsThreaded(), c.thread) << c.mode;
            EXPECT_EQ(client.GetCurrentStream() != nullptr, c.liveRing) << c.mode;
            ASSERT_NE(client.GetWorker(), nullptr) << c.mode;
            EXPECT_EQ(client.GetWorker()->HasThread(), c.thread) << c.mode;
            if (c.thread)
            {
                char expected[16];
                MakeSystemThreadName(GfxDeviceWorker::kThreadName, expected);
                Drain(client);
                EXPECT_STREQ(s_WorkerThreadName, expected);
                EXPECT_STREQ(client.GetWorker()->GetThread()->GetName(), "VeltoGfxDeviceWorker");
            }
        }
        else
        {
            EXPECT_EQ(device, s_Backend) << c.mode;
        }
        DestroyDevice();
    }
}

TEST_F(GfxDeviceClientTest, FailingBackendFreesTheClient)
{
    s_FailBackend = true;
    for (int mode : {1, 2})
    {
        s_Console.clear();
        EXPECT_EQ(Create(mode), nullptr) << mode;
        EXPECT_NE(s_Console.find("threaded="), std::string::npos) << mode;
        EXPECT_EQ(GetBackendGfxDevice(), nullptr) << mode;
    }
}

TEST_F(GfxDeviceClientTest, CreationHandsTheDeviceOverOnce)
{
    for (int mode : {1, 2})
    {
        CreateClient(mode);
        ASSERT_NE(s_Backend, nullptr);
        // Mode 1: the client's thread access does nothing. Mode 2: the worker
        // thread took the device (after the creating thread gave it up) and
        // told the back end; the creating thread's round trip follows.
        dynamic_array<core::string> lines = s_Backend->GetOuterCallLines();
        std::vector<std::string> relevant;
        for (const core::string& line : lines)
        {
            const std::string text(line.c_str());
            if (text.rfind("BeginThreadAccess", 0) == 0 || text.rfind("EndThreadAccess", 0) == 0 || text.rfind("OnCreatedByClient", 0) == 0)
                relevant.push_back(text);
        }
        const std::vector<std::string> expectedOrder =
            mode == 1 ? std::vector<std::string>{"OnCreatedByClient(false)"}
                      : std::vector<std::string>{"EndThreadAccess()", "BeginThreadAccess()", "OnCreatedByClient(true)",
                                                 "EndThreadAccess()", "BeginThreadAccess()", "OnCreatedByClient(false)",
                                                 "EndThreadAccess()", "BeginThreadAccess()"};
        EXPECT_EQ(relevant, expectedOrder) << mode;
        DestroyDevice();
    }
}

TEST_F(GfxDeviceClientTest, ModeOneForwardsAtOnce)
{
    GfxDeviceClient* client = CreateClient(1);
    ASSERT_NE(client, nullptr);
    s_Backend->ClearLog();
    client->SetViewport(RectInt(1, 2, 30, 40));
    client->Clear(7, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 3);
    client->SetDepthBias(1.5f, 2.0f);
    dynamic_array<core::string> lines = s_Backend->GetOuterCallLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_STREQ(lines[0].c_str(), "SetViewport(1,2,30,40)");
    EXPECT_EQ(std::string(lines[1].c_str()).rfind("Clear(7,", 0), 0u) << lines[1].c_str();
    EXPECT_EQ(std::string(lines[2].c_str()).rfind("SetDepthBias(", 0), 0u) << lines[2].c_str();
}

// The same calls through a threaded client and straight on a device give the
// same calls on the back end.
TEST_F(GfxDeviceClientTest, ThreadedClientReplaysAsDirectCalls)
{
    auto drive = [](GfxDevice& device)
    {
        GfxBlendState blend{};
        blend.renderTargets[0].srcBlend = 2;
        GfxDepthState depth{1, 4};
        GfxStencilState stencil{};
        GfxRasterState raster{2, 0, 0.0f, 1, {}};
        device.SetBlendState(device.CreateBlendState(blend));
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetStencilState(device.CreateStencilState(stencil), 5);
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetViewport(RectInt(0, 0, 64, 32));
        device.SetScissorRect(RectInt(1, 1, 8, 8));
        device.DisableScissor();
        device.Clear(3, ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f), 1.0f, 0);
        device.SetInvertProjectionMatrix(true);
        device.InvalidateState();
        device.SetDepthBias(0.5f, 1.0f);
        Matrix4x4f matrix;
        for (int i = 0; i < 16; ++i)
            matrix.m_Data[i] = static_cast<float>(i + 1);
        device.SetDeviceParameter(2);
        device.FlushDeviceState();
        device.SetSRGBWrite(true);
        device.SetProjectionFlipped(true);
        device.SetForcedCullMode(1);
        device.SetWireframe(true);
        device.SetWorldMatrix(matrix);
        device.SetViewMatrix(matrix);
        device.UpdateViewProjectionMatrix();
        // A view matrix: a projection would be converted with the back end on
        // the calling thread, which the recording device cannot share.
        device.SetStereoMatrix(1, 1, matrix);
        device.UpdateStereoMatrices(1);
        device.SetStereoViewport(0, RectInt(2, 3, 4, 5));
        device.SetStereoConstants(Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8));
        device.LinkObjectsByID(7, 8, 9, 0x100000000ull);
        device.SetStereoEyeMask(1);
        device.SaveStereoMatrices();
        device.RestoreStereoMatrices();
        device.SetInvertedWinding(true);
    };
    RecordingGfxDevice direct;
    drive(direct);

    GfxDeviceClient* client = CreateClient(2);
    ASSERT_NE(client, nullptr);
    Drain(*client);
    s_Backend->ClearLog();
    drive(*client);
    Drain(*client);
    std::vector<std::string> replayed;
    for (const core::string& line : s_Backend->GetOuterCallLines())
    {
        const std::string text(line.c_str());
        // The hand-overs of the device between the threads are not the caller's.
        if (text != "BeginThreadAccess()" && text != "EndThreadAccess()" && text.rfind("SetRenderThreadID(", 0) != 0)
            replayed.push_back(text);
    }
    std::vector<std::string> expected;
    for (const core::string& line : direct.GetOuterCallLines())
        expected.push_back(line.c_str());
    EXPECT_EQ(replayed, expected);
}

TEST_F(GfxDeviceClientTest, StateObjectsOneRecordPerDescriptor)
{
    for (int mode : {1, 2})
    {
        GfxDeviceClient* client = CreateClient(mode);
        ASSERT_NE(client, nullptr);
        Drain(*client);
        s_Backend->ClearLog();
        GfxBlendState a{};
        a.renderTargets[0].srcBlend = 1;
        GfxBlendState b = a;
        GfxBlendState c = a;
        reinterpret_cast<uint8_t*>(&c)[sizeof(c) - 1] = 1;
        const DeviceBlendState* first = client->CreateBlendState(a);
        EXPECT_EQ(client->CreateBlendState(b), first);
        EXPECT_NE(client->CreateBlendState(c), first);
        EXPECT_EQ(client->GetBlendStateCount(), 2u);
        GfxDepthState depth{1, 2};
        client->CreateDepthState(depth);
        Drain(*client);
        s_Backend->ClearLog();
        client->CreateDepthState(depth);
        Drain(*client);
        EXPECT_EQ(s_Backend->CountCalls(kGfxOpCreateDepthState), 0) << mode;
        DestroyDevice();
    }
}

TEST_F(GfxDeviceClientTest, ScissorAndViewportAnsweredByTheClient)
{
    GfxDeviceClient* client = CreateClient(2);
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->IsScissorEnabled());
    client->SetScissorRect(RectInt(3, 4, 5, 6));
    EXPECT_EQ(client->GetScissorRect(), RectInt(3, 4, 5, 6));
    EXPECT_TRUE(client->IsScissorEnabled());
    client->SetWireframe(true);
    client->SetSRGBWrite(true);
    EXPECT_TRUE(client->GetWireframe());
    EXPECT_TRUE(client->GetSRGBWrite());
    client->DisableScissor();
    EXPECT_FALSE(client->IsScissorEnabled());
    client->SetViewport(RectInt(0, 0, 10, 20));
    EXPECT_EQ(client->GetViewport(), RectInt(0, 0, 10, 20));
    Drain(*client);
    s_Backend->ClearLog();
    client->SetInvertProjectionMatrix(false);
    client->SetStereoEyeMask(client->GetStereoEyeMask());
    Drain(*client);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpSetInvertProjectionMatrix), 0);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpSetStereoEyeMask), 0);
}

TEST_F(GfxDeviceClientTest, NestedThreadAccessExchangesOnlyAtTheOutermostPair)
{
    GfxDeviceClient* client = CreateClient(2);
    ASSERT_NE(client, nullptr);
    Drain(*client);
    s_Backend->ClearLog();
    client->BeginThreadAccess();
    client->BeginThreadAccess();
    EXPECT_EQ(client->GetThreadAccessNesting(), 2);
    EXPECT_TRUE(IsRenderThread());
    client->EndThreadAccess();
    client->EndThreadAccess();
    EXPECT_EQ(client->GetThreadAccessNesting(), 0);
    // Worker: gives up; this thread: takes, gives back; worker: takes.
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpEndThreadAccess), 2);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpBeginThreadAccess), 2);
}

TEST_F(GfxDeviceClientTest, InvalidateStateResetsTheClientMatrices)
{
    GfxDeviceClient* client = CreateClient(2);
    ASSERT_NE(client, nullptr);
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.m_Data[12] = 5.0f;
    client->SetViewMatrix(matrix);
    client->SetWorldMatrix(matrix);
    EXPECT_EQ(client->GetWorldMatrix().m_Data[12], 5.0f);
    client->InvalidateState();
    EXPECT_EQ(std::memcmp(&client->GetWorldMatrix(), &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(std::memcmp(&client->GetViewMatrix(), &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);
    Drain(*client);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpInvalidateState), 1);
}

TEST_F(GfxDeviceClientTest, CopyStateFromItselfChangesNothing)
{
    GfxDeviceClient* client = CreateClient(1);
    ASSERT_NE(client, nullptr);
    s_Backend->ClearLog();
    client->SetInvertProjectionMatrix(true);
    const Matrix4x4f before = client->GetBuiltinShaderValues().GetMatrix(kShaderMatProjection);
    client->CopyStateFrom(client);
    EXPECT_EQ(std::memcmp(&before, &client->GetBuiltinShaderValues().GetMatrix(kShaderMatProjection), sizeof(before)), 0);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpSaveCachedState) + s_Backend->CountCalls(kGfxOpRestoreCachedState), 0);
}

TEST_F(GfxDeviceClientTest, CommandTableNamesEveryId)
{
    EXPECT_STREQ(GetGfxCommandName(10001), "InvalidateState");
    EXPECT_STREQ(GetGfxCommandName(10123), "Quit");
    EXPECT_STREQ(GetGfxCommandName(10215), "InsertGPUFence");
    EXPECT_EQ(GetGfxCommandName(10000), nullptr);
    EXPECT_EQ(GetGfxCommandName(kGfxLastCommand + 1), nullptr);
    int unhandled = 0;
    for (uint32_t id = kGfxFirstCommand; id <= kGfxLastCommand; ++id)
        unhandled += IsGfxCommandHandled(id) ? 0 : 1;
    EXPECT_EQ(unhandled, 23);
}
} // namespace

namespace
{
TEST_F(GfxDeviceClientTest, UnthreadedClientHasNoFences)
{
    GfxDeviceClient* client = CreateClient(1);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->InsertCPUFence(), 0u);
    EXPECT_TRUE(client->HasCPUFencePassed(12345));
    client->WaitOnCPUFence(12345);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpInsertCPUFence), 0);
}

// A lost device: the frame is closed around the back end's recovery and
// opened again only when it recovered.
TEST_F(GfxDeviceClientTest, RecoveryClosesAndReopensTheFrame)
{
    struct Case
    {
        bool usable;
        bool recovers;
        bool answer;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, false, true, {"IsDeviceUsable()"}},
        {false, true, true, {"IsDeviceUsable()", "EndFrame()", "RecoverUnusableDevice()", "BeginFrame()"}},
        {false, false, false, {"IsDeviceUsable()", "EndFrame()", "RecoverUnusableDevice()"}},
    };
    for (int mode : {1, 2})
    {
        for (const Case& c : cases)
        {
            GfxDeviceClient* client = CreateClient(mode);
            ASSERT_NE(client, nullptr);
            s_Backend->SetAnswer(kGfxOpIsDeviceUsable, c.usable);
            s_Backend->SetAnswer(kGfxOpRecoverUnusableDevice, c.recovers);
            client->BeginFrame();
            Drain(*client);
            s_Backend->ClearLog();
            EXPECT_EQ(client->RecoverUnusableDevice(), c.answer) << mode;
            EXPECT_EQ(client->IsInsideFrame(), c.answer) << mode;
            Drain(*client);
            std::vector<std::string> calls;
            for (const core::string& line : s_Backend->GetOuterCallLines())
            {
                const std::string text(line.c_str());
                if (text == "IsDeviceUsable()" || text == "EndFrame()" || text == "RecoverUnusableDevice()" || text == "BeginFrame()")
                    calls.push_back(text);
            }
            EXPECT_EQ(calls, c.calls) << mode << " usable " << c.usable;
            DestroyDevice();
        }
    }
}

// A back end that keeps its own dynamic buffers lends the client its default
// vertex streams at the link; the client then answers them itself.
TEST_F(GfxDeviceClientTest, DefaultVertexStreamsComeFromTheBackEndAtTheLink)
{
    alignas(GfxBuffer) static uint8_t fakeStream[sizeof(GfxBuffer)];
    s_BackendDefaultStream = reinterpret_cast<GfxBuffer*>(fakeStream);
    GetGraphicsCaps().bufferCaps |= 1;
    GfxDeviceClient* client = CreateClient(2);
    s_BackendDefaultStream = nullptr;
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpGetDefaultVertexStream), 2);
    Drain(*client);
    s_Backend->ClearLog();
    for (int kind : {0, 1})
    {
        uint32_t stride = 99;
        EXPECT_EQ(client->GetDefaultVertexStream(kind, 500, stride), reinterpret_cast<GfxBuffer*>(fakeStream)) << kind;
        EXPECT_EQ(stride, 0u) << kind;
    }
    // Answered without a round trip to the render thread.
    EXPECT_EQ(s_Backend->GetCallCount(), 0u);
}

void SleepOnRenderThread(GfxDevice&, bool onRenderThread)
{
    if (onRenderThread)
        Thread::Sleep(0.02);
}

TEST_F(GfxDeviceClientTest, FrameTimeLeavesOutTheStallOnAFullStream)
{
    SetThreadingMode(2);
    void* memory =
        AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    RecordingGfxDevice* backend = new (memory) RecordingGfxDevice(kMemGfxDevice);
    GfxDeviceClient* client = new GfxDeviceClient(kMemGfxDevice, 0, 16 * 1024, nullptr);
    client->GetWorker()->m_Device = backend;
    client->SetRealGfxDevice(backend);
    client->GetWorker()->StartThread();
    Drain(*client);

    const uint64_t start = GetTimeStampTicks();
    client->BeginFrameStatsTimer();
    // The worker sleeps 20 ms while the client fills the small ring and waits.
    client->ExecuteOnRenderThread(&SleepOnRenderThread);
    for (int i = 0; i < 4096; ++i)
        client->SetViewport(RectInt(i, 0, 1, 1));
    client->EndFrameStatsTimer();
    const double elapsed = TicksToSeconds(static_cast<int64_t>(GetTimeStampTicks() - start));
    const double stall = TicksToSeconds(GetMainThreadStallTicks());
    EXPECT_GT(stall, 0.005);
    EXPECT_LT(client->GetFrameStats().clientFrameTime, elapsed - stall + 0.001);
    EXPECT_GE(client->GetFrameStats().clientFrameTime, 0.0f);
    delete client;
}
} // namespace

namespace
{
pthread_t s_ProgramThread;
GpuProgram* const kFakeProgram = reinterpret_cast<GpuProgram*>(uintptr_t(0x1000));

void BuildProgram(void*, RecordingGfxDevice&, const GfxRecordedCall&, void* result)
{
    s_ProgramThread = pthread_self();
    std::memcpy(result, &kFakeProgram, sizeof(kFakeProgram));
}

TEST_F(GfxDeviceClientTest, GpuProgramsAreBuiltOnTheRenderThread)
{
    GfxDeviceClient* client = CreateClient(2);
    ASSERT_NE(client, nullptr);
    s_Backend->SetHook(kGfxOpCreateGpuProgram, &BuildProgram, nullptr);
    const uint8_t source[] = {1, 2, 3};
    // From the main thread: queued, built by the worker, waited for.
    EXPECT_EQ(client->CreateGpuProgram(4, source, 3, nullptr), kFakeProgram);
    EXPECT_FALSE(pthread_equal(s_ProgramThread, pthread_self()));
    client->DestroyGpuProgram(kFakeProgram);
    Drain(*client);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpDestroyGpuProgram), 1);
    // On the render thread (this one, inside thread access): at once.
    client->BeginThreadAccess();
    EXPECT_EQ(client->CreateGpuProgram(4, source, 3, nullptr), kFakeProgram);
    EXPECT_TRUE(pthread_equal(s_ProgramThread, pthread_self()));
    client->DestroyGpuProgram(kFakeProgram);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpDestroyGpuProgram), 2);
    client->EndThreadAccess();
}
} // namespace

namespace
{
void AnswerPixels(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
{
    uint8_t* pixels = call.Get<uint8_t*>(4);
    for (int i = 0; i < call.Get<int>(2) * call.Get<int>(3) * 4; ++i)
        pixels[i] = static_cast<uint8_t>(i + 1);
    *static_cast<bool*>(result) = true;
}
} // namespace

// The readbacks and the sparse texture's tile size wait for the render
// thread and answer what the back end answered.
TEST_F(GfxDeviceClientTest, SynchronousTextureOperationsAnswerTheBackEnds)
{
    GfxDeviceClient* client = CreateClient(2);
    ASSERT_NE(client, nullptr);
    s_Backend->SetHook(kGfxOpReadbackImage, &AnswerPixels, nullptr);
    s_Backend->SetAnswer(kGfxOpReadPixels, true);
    s_Backend->SetAnswer(kGfxOpCreateSparseTexture, SparseTextureInfo{128, 64});
    uint8_t pixels[2 * 2 * 4] = {};
    EXPECT_TRUE(client->ReadbackImage(1, 2, 2, 2, pixels));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i], i + 1);
    EXPECT_TRUE(client->ReadPixels(nullptr, 0, 0, 4, 4, 0, 0));
    const SparseTextureInfo info = client->CreateSparseTexture(TextureID(20), 256, 256, GraphicsFormat(4), 1);
    EXPECT_EQ(info.tileWidth, 128);
    EXPECT_EQ(info.tileHeight, 64);
    s_Backend->SetAnswer(kGfxOpReadPixels, false);
    EXPECT_FALSE(client->ReadPixels(nullptr, 0, 0, 4, 4, 0, 0));
}

namespace
{
// A chunk of the frame's job work: draws through the device it is handed and
// notes that device, the thread it ran on and its clean-up.
struct ChunkScratch : GfxDeviceAsyncCommand::ArgScratch
{
    ChunkScratch() : ArgScratch(kMemTempAlloc) {}
    void ThreadedCleanup() override { ++cleanups; }
    GfxDevice* seen = nullptr;
    bool onCallingThread = false;
    int cleanups = 0;
};
ThreadId s_ChunkCallingThread;

void RunChunk(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg*)
{
    ChunkScratch& chunk = *static_cast<ChunkScratch*>(scratch);
    chunk.seen = chunk.device;
    chunk.onCallingThread = GetCurrentThreadID() == s_ChunkCallingThread;
    chunk.device->SetViewport(RectInt(0, 0, 7, 5));
}

// The thread-access round trips the back end saw in its log: in each the
// render thread gives the device up, and the calling thread gives it back.
int CountRoundTrips(const RecordingGfxDevice& backend)
{
    return backend.CountCalls(kGfxOpEndThreadAccess) / 2;
}
} // namespace

// The frame's job split, vertex declarations and job work cost the main
// thread no round trip to the render thread: the split's answers and the
// declarations are the back end's, asked at once;
// pending jobs are the client's own; the chunks of a render loop run on the
// calling thread with the client as their device, so what they draw is
// recorded in order with the rest of the frame (performed on the back end
// they would draw outside the stream, inside a round trip each).
TEST_F(GfxDeviceClientTest, TheFramesJobSplitDeclarationsAndJobWorkStayOnTheCallingThreadWithoutARoundTrip)
{
    GfxDeviceClient* client = CreateClient(2);
    ASSERT_NE(client, nullptr);
    Drain(*client);
    s_Backend->SetAnswer(kGfxOpGetRenderJobCount, 3);
    s_Backend->SetAnswer(kGfxOpGetRenderJobBatchSize, 64);
    VertexDeclaration* const declaration = reinterpret_cast<VertexDeclaration*>(uintptr_t(0x4810));
    s_Backend->SetAnswer(kGfxOpGetVertexDeclaration, declaration);
    s_Backend->ClearLog();

    EXPECT_EQ(client->GetRenderJobCount(500), 3);
    EXPECT_EQ(client->GetRenderJobBatchSize(), 64);
    EXPECT_EQ(client->GetVertexDeclaration(VertexChannelsInfo()), declaration);
    client->WaitForPendingJobs();
    s_ChunkCallingThread = GetCurrentThreadID();
    ChunkScratch first, second;
    GfxDeviceAsyncCommand::ArgScratch* chunks[] = {&first, &second};
    client->ExecuteAsyncCommands(2, &RunChunk, chunks, nullptr, JobFence());
    for (const ChunkScratch* chunk : {&first, &second})
    {
        EXPECT_EQ(chunk->seen, client);
        EXPECT_TRUE(chunk->onCallingThread);
        EXPECT_EQ(chunk->cleanups, 1);
    }
    EXPECT_EQ(CountRoundTrips(*s_Backend), 0);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpExecuteAsyncCommands), 0);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpWaitForPendingJobs), 0);

    // The chunks' viewports reach the back end through the stream.
    Drain(*client);
    EXPECT_EQ(CountRoundTrips(*s_Backend), 1);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpSetViewport), 2);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpGetRenderJobCount), 1);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpGetRenderJobBatchSize), 1);
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpGetVertexDeclaration), 1);
}

namespace
{
ComputeProgramHandle const kBackendComputeProgram = reinterpret_cast<ComputeProgramHandle>(uintptr_t(0x7100));
void* const kNativeTexture = reinterpret_cast<void*>(uintptr_t(0x7200));

void FillComputeData(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    uint8_t* destination = call.Get<uint8_t*>(1);
    for (uint64_t i = 0; i < call.Get<uint64_t>(2); ++i)
        destination[i] = static_cast<uint8_t>(0xA0 + i);
}

// The back end fills the kernel record it is handed (here four bytes).
void FillKernel(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const uint32_t filled = 0x5EED;
    std::memcpy(call.Get<ComputeShaderKernel*>(1), &filled, sizeof(filled));
}

void ReadbackInFlight(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    if (GfxAsyncReadbackData* data = call.Get<GfxAsyncReadbackData*>(0))
        data->status = 1;
}

void ReadbackDone(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    if (GfxAsyncReadbackData* data = call.Get<GfxAsyncReadbackData*>(0))
        data->status = 0;
}
} // namespace

// An operation that waits for the render thread's answer, called while a
// display list is recorded, is performed at once (through the live ring, or
// on the back end without a render thread) and answers what the back end
// answers directly; EndRecording then performs the list's commands once and
// gives no list, as after an upload. GPU programs are built through the live
// ring and leave the list replayable; an operation without a command of its
// own (a round trip while a render thread holds the device) is in no list, so
// it drops the list too. With a render thread and without one; each call is
// bounded.
TEST_F(GfxDeviceClientTest, SynchronousOperationsWhileAListIsRecordedAnswerAtOnceAndDropTheList)
{
    ComputeProgramHandle clientProgram = nullptr;
    const uint8_t code[4] = {1, 2, 3, 4};
    // Readback records are deleted once the render thread is done with them.
    std::vector<std::pair<GfxDevice*, GfxAsyncReadbackData*>> readbacks;
    struct Case
    {
        const char* what;
        // The back end's operation that must have run when the call returns
        // (-1: none).
        int operation;
        std::function<std::string(GfxDevice&)> call;
        // Whether EndRecording gives the list, with a render thread and
        // without one.
        bool keptThreaded;
        bool keptUnthreaded;
    };
    const Case cases[] = {
        {"an image readback", kGfxOpReadbackImage,
         [](GfxDevice& device)
         {
             uint8_t pixels[2 * 2 * 4] = {};
             const bool done = device.ReadbackImage(1, 2, 2, 2, pixels);
             return std::to_string(done) + ":" + std::to_string(pixels[0]) + "," + std::to_string(pixels[15]);
         },
         false, false},
        {"pixels read", kGfxOpReadPixels, [](GfxDevice& device) { return std::to_string(device.ReadPixels(nullptr, 0, 0, 4, 4, 0, 0)); },
         false, false},
        {"a sparse texture", kGfxOpCreateSparseTexture,
         [](GfxDevice& device)
         {
             const SparseTextureInfo info = device.CreateSparseTexture(TextureID(20), 256, 256, GraphicsFormat(4), 1);
             return std::to_string(info.tileWidth) + "x" + std::to_string(info.tileHeight);
         },
         false, false},
        {"compute buffer data", kGfxOpGetComputeBufferData,
         [](GfxDevice& device)
         {
             uint8_t bytes[3] = {};
             device.GetComputeBufferData(reinterpret_cast<GfxBuffer*>(uintptr_t(0x7300)), bytes, 3, 0);
             return std::to_string(bytes[0]) + "," + std::to_string(bytes[2]);
         },
         false, false},
        {"compute program resources", kGfxOpResolveComputeProgramResources,
         [&](GfxDevice& device)
         {
             uint32_t kernel[4] = {};
             device.ResolveComputeProgramResources(&device == s_Backend ? kBackendComputeProgram : clientProgram,
                                                   reinterpret_cast<ComputeShaderKernel*>(kernel), nullptr, nullptr, false);
             return std::to_string(kernel[0]);
         },
         false, false},
        {"a readback's status waited for", kGfxOpUpdateAsyncReadbackData,
         [&](GfxDevice& device)
         {
             GfxAsyncReadbackData* data = device.CreateAsyncReadbackData();
             readbacks.emplace_back(&device, data);
             AsyncReadbackRequestDesc request;
             request.width = 4;
             device.RequestAsyncReadback(data, &request);
             const int32_t requested = data->status;
             device.UpdateAsyncReadbackData(data, true);
             return std::to_string(requested) + "->" + std::to_string(data->status);
         },
         false, false},
        {"the commands finished", kGfxOpFinishCommands,
         [](GfxDevice& device)
         {
             device.FinishCommands();
             return std::string();
         },
         false, false},
        {"a CPU fence waited for", -1,
         [](GfxDevice& device)
         {
             const uint32_t fence = device.InsertCPUFence();
             device.WaitOnCPUFence(fence);
             return std::to_string(device.HasCPUFencePassed(fence));
         },
         // Without a render thread there are no fences.
         false, true},
        {"a frame finished and the next begun", kGfxOpFinishRendering,
         [](GfxDevice& device)
         {
             device.FinishRendering();
             device.BeginFrame();
             device.EndFrame();
             return std::string();
         },
         false, false},
        {"the back buffer changed", kGfxOpOnBackBufferSurfacesChanged,
         [](GfxDevice& device)
         {
             device.OnBackBufferSurfacesChanged(nullptr);
             return std::string();
         },
         false, false},
        {"a GPU program built", kGfxOpCreateGpuProgram,
         [&](GfxDevice& device)
         {
             GpuProgram* program = device.CreateGpuProgram(4, code, 4, nullptr);
             return std::to_string(program == kFakeProgram);
         },
         true, true},
        {"a native texture pointer", kGfxOpGetNativeTexturePointer,
         [](GfxDevice& device) { return std::to_string(device.GetNativeTexturePointer(TextureID(20)) == kNativeTexture); }, false, false},
    };
    for (int mode : {2, 1})
    {
        GfxDeviceClient* client = CreateClient(mode);
        ASSERT_NE(client, nullptr);
        // A list's call goes through the main-thread device.
        SetGfxDevice(client);
        s_Backend->SetHook(kGfxOpReadbackImage, &AnswerPixels, nullptr);
        s_Backend->SetAnswer(kGfxOpReadPixels, true);
        s_Backend->SetAnswer(kGfxOpCreateSparseTexture, SparseTextureInfo{128, 64});
        s_Backend->SetHook(kGfxOpGetComputeBufferData, &FillComputeData, nullptr);
        s_Backend->SetAnswer(kGfxOpCreateComputeProgram, kBackendComputeProgram);
        s_Backend->SetHook(kGfxOpResolveComputeProgramResources, &FillKernel, nullptr);
        s_Backend->SetHook(kGfxOpRequestAsyncReadback, &ReadbackInFlight, nullptr);
        s_Backend->SetHook(kGfxOpUpdateAsyncReadbackData, &ReadbackDone, nullptr);
        s_Backend->SetHook(kGfxOpCreateGpuProgram, &BuildProgram, nullptr);
        s_Backend->SetAnswer(kGfxOpGetNativeTexturePointer, kNativeTexture);
        clientProgram = client->CreateComputeProgram(code, sizeof(code), nullptr);
        Drain(*client);
        for (const Case& c : cases)
        {
            const std::string what = std::string(c.what) + " in mode " + std::to_string(mode);
            // The direct answer: the same calls on the back end while this
            // thread holds it.
            client->BeginThreadAccess();
            const int directBefore = c.operation >= 0 ? s_Backend->CountCalls(static_cast<GfxOperation>(c.operation)) : 0;
            const std::string direct = c.call(*s_Backend);
            const int directCalls = c.operation >= 0 ? s_Backend->CountCalls(static_cast<GfxOperation>(c.operation)) - directBefore : 0;
            client->EndThreadAccess();

            const int viewportsBefore = s_Backend->CountCalls(kGfxOpSetViewport);
            ThreadedDisplayList* list = nullptr;
            bool kept = false;
            {
                HangGuard guard(what, 30);
                ASSERT_TRUE(client->BeginRecording()) << what;
                client->SetViewport(RectInt(0, 0, 8, 8));
                const int before = c.operation >= 0 ? s_Backend->CountCalls(static_cast<GfxOperation>(c.operation)) : 0;
                EXPECT_EQ(c.call(*client), direct) << what;
                // Performed before the call returned.
                if (c.operation >= 0)
                {
                    EXPECT_EQ(s_Backend->CountCalls(static_cast<GfxOperation>(c.operation)) - before, directCalls) << what;
                }
                kept = client->EndRecording(&list, nullptr);
                Drain(*client);
            }
            const bool expectKept = mode == 2 ? c.keptThreaded : c.keptUnthreaded;
            EXPECT_EQ(kept, expectKept) << what;
            EXPECT_EQ(list != nullptr, expectKept) << what;
            // The recorded viewport was performed once, by EndRecording.
            EXPECT_EQ(s_Backend->CountCalls(kGfxOpSetViewport) - viewportsBefore, 1) << what;
            if (list != nullptr)
                list->Release();
            for (const auto& [device, data] : readbacks)
            {
                if (device == s_Backend)
                    client->BeginThreadAccess();
                device->DeleteAsyncReadbackData(data);
                if (device == s_Backend)
                    client->EndThreadAccess();
            }
            readbacks.clear();
            Drain(*client);
        }
        client->DestroyComputeProgram(clientProgram);
        Drain(*client);
        SetGfxDevice(nullptr);
        DestroyDevice();
    }
}

namespace
{
std::atomic<bool> s_PresentDone{false};

// The render thread's present takes a while.
void SlowPresent(void*, RecordingGfxDevice&, const GfxRecordedCall&, void*)
{
    Thread::Sleep(0.3);
    s_PresentDone.store(true);
}

// The player's frames over a render thread: the next frame begins only once
// the render thread has carried out the previous frame's present, so the main
// thread never runs more than one frame ahead (and what a frame queued for
// release on the render thread is gone a frame later).
TEST_F(GfxDeviceClientTest, ThePlayersNextFrameWaitsForTheRenderThreadsPresent)
{
    Seam<IPlayerGfxDevice>::ScopedOverride playerGfxDeviceSeam;
    GfxDeviceClient* client = CreateClient(2);
    ASSERT_NE(client, nullptr);
    SetGfxDevice(client);
    InstallPlayerGfxDeviceOverGfxDevice();
    s_Console.clear();
    s_PresentDone.store(false);
    s_Backend->SetHook(kGfxOpPresentFrame, &SlowPresent, nullptr);
    IPlayerGfxDevice& player = GetPlayerGfxDevice();
    {
        HangGuard guard("the player's frames", 30);
        player.BeginFrame();
        player.EndFrame();
        player.PresentFrame();
        player.BeginFrame();
        EXPECT_TRUE(s_PresentDone.load()) << "the frame began before the render thread presented the previous one";
        player.EndFrame();
        s_PresentDone.store(false);
        player.PresentFrame();
        player.BeginFrame();
        EXPECT_TRUE(s_PresentDone.load()) << "the second frame began before the render thread presented the first";
        player.EndFrame();
        Drain(*client);
    }
    EXPECT_EQ(s_Backend->CountCalls(kGfxOpPresentFrame), 2);
    EXPECT_EQ(s_Console, "") << "no fence error";
    RemovePlayerGfxDeviceOverGfxDevice();
    SetGfxDevice(nullptr);
    DestroyDevice();
}
} // namespace
