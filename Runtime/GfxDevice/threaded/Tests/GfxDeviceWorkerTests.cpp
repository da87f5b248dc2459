#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A threaded client whose worker has no thread: the test performs the
// commands itself, one at a time, on the main thread.
class GfxDeviceWorkerTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kRingSize = 64 * 1024;

    void SetUp() override
    {
        m_SavedMode = GetThreadingMode();
        SetThreadingMode(2);
        void* memory =
            AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
        m_Backend = new (memory) RecordingGfxDevice(kMemGfxDevice);
        m_Buffers = std::make_unique<TestBufferStore>(*m_Backend);
        m_Client = new GfxDeviceClient(kMemGfxDevice, GfxDeviceClient::kCreationFlagNoWait, kRingSize, nullptr);
        m_Worker = m_Client->GetWorker();
        m_Worker->m_Device = m_Backend;
        m_Client->SetRealGfxDevice(m_Backend);
        m_Backend->ClearLog();
    }

    void TearDown() override
    {
        // With no-wait set the client leaves its worker (and the back end) alone.
        delete m_Client;
        m_Buffers.reset();
        delete m_Worker;
        SetThreadingMode(m_SavedMode);
    }

    ThreadedStreamBuffer& Stream() { return *m_Client->GetCurrentStream(); }

    // Publishes what was written and performs that many commands.
    void Run(int commands)
    {
        Stream().WriteSubmitData();
        for (int i = 0; i < commands; ++i)
            m_Worker->RunCommand(Stream());
        GfxDeviceWorker::PublishReadPosition(Stream());
    }

    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        for (const core::string& line : m_Backend->GetOuterCallLines())
            lines.push_back(line.c_str());
        return lines;
    }

    GfxBuffer* MakeBuffer(uint64_t size)
    {
        GfxBufferDesc desc{};
        desc.size = size;
        return m_Client->CreateBuffer(desc);
    }

    ScopedGfxDeviceEnvironment m_Environment;
    int m_SavedMode = 0;
    RecordingGfxDevice* m_Backend = nullptr;
    std::unique_ptr<TestBufferStore> m_Buffers;
    GfxDeviceClient* m_Client = nullptr;
    GfxDeviceWorker* m_Worker = nullptr;
};

// The back end maps a range into this memory.
std::vector<uint8_t> s_Mapped;

void MapInto(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
{
    s_Mapped.assign(static_cast<size_t>(call.Get<uint64_t>(2)), 0);
    void* at = s_Mapped.data();
    std::memcpy(result, &at, sizeof(at));
}

TEST_F(GfxDeviceWorkerTest, DataBlocksUpToHalfTheRingAreReadInPlace)
{
    m_Backend->SetHook(kGfxOpBeginBufferWrite, &MapInto, nullptr);
    GfxBuffer* buffer = MakeBuffer(kRingSize);
    struct Case
    {
        uint32_t length;
        bool streamed;
    };
    const Case cases[] = {{kRingSize / 2, false}, {kRingSize / 2 + 1, true}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes(c.length);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        void* memory = m_Client->BeginBufferWrite(buffer, 0, c.length);
        ASSERT_NE(memory, nullptr);
        std::memcpy(memory, bytes.data(), bytes.size());
        m_Client->EndBufferWrite(buffer, c.length);
        Run(1);
        EXPECT_EQ(m_Worker->GetScratchSize() >= c.length, c.streamed) << c.length;
        EXPECT_EQ(s_Mapped, bytes) << c.length;
    }
    m_Client->DeleteBuffer(buffer);
    Run(1);
}

TEST_F(GfxDeviceWorkerTest, ValuesThatWouldCrossTheRingEndAreReadFromItsStart)
{
    // Viewports until the next one would pass the end; each is read whole.
    int written = 0;
    while (Stream().GetWritePosition() + 20 <= kRingSize - 8)
    {
        m_Client->SetViewport(RectInt(written, 0, 1, 1));
        ++written;
        if (written % 256 == 0)
            Run(256);
    }
    Run(written % 256);
    m_Backend->ClearLog();
    m_Client->SetViewport(RectInt(1, 2, 3, 4));
    m_Client->SetViewport(RectInt(5, 6, 7, 8));
    Run(2);
    EXPECT_LT(Stream().GetWritePosition(), 64u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetViewport(1,2,3,4)", "SetViewport(5,6,7,8)"}));
}

TEST_F(GfxDeviceWorkerTest, UnknownCommandIsReportedAndTheNextOneRuns)
{
    LogCapture capture;
    m_Client->DisableScissor();
    Stream().WriteValueType<uint32_t>(10999, 4);
    m_Client->SetViewport(RectInt(0, 0, 2, 2));
    Run(3);
    const std::vector<std::string> errors = capture.Messages(kLogTypeError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Gfx command not handled: 10999 (Last command: " + std::to_string(kGfxCommandDisableScissor) + ")");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DisableScissor()", "SetViewport(0,0,2,2)"}));
}

TEST_F(GfxDeviceWorkerTest, BufferWritePastTheBufferIsRefused)
{
    LogCapture capture;
    m_Backend->SetHook(kGfxOpBeginBufferWrite, &MapInto, nullptr);
    GfxBuffer* buffer = MakeBuffer(16);
    // The client trusts its caller; the worker checks the range.
    void* memory = m_Client->BeginBufferWrite(buffer, 12, 8);
    std::memset(memory, 0xAB, 8);
    m_Client->EndBufferWrite(buffer, 8);
    m_Client->SetViewport(RectInt(9, 9, 9, 9));
    m_Backend->ClearLog();
    Run(2);
    const std::vector<std::string> errors = capture.Messages(kLogTypeError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Illegal offset/size in BeginBufferWrite()");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetViewport(9,9,9,9)"}));
    m_Client->DeleteBuffer(buffer);
    Run(1);
}

TEST_F(GfxDeviceWorkerTest, FinishRenderingFrameMinusOneFinishesRendering)
{
    for (int parameter : {-1, 3})
    {
        m_Backend->ClearLog();
        Stream().WriteValueType<uint32_t>(kGfxCommandFinishRenderingFrame, 4);
        Stream().WriteValueType(FinishRenderingFrameRecord{0, {}, parameter, 1}, 4);
        Run(1);
        EXPECT_EQ(Calls(), (std::vector<std::string>{parameter == -1 ? "FinishRendering()" : "FinishRenderingFrame(3)"}));
    }
}
} // namespace

namespace
{
TEST_F(GfxDeviceWorkerTest, BeginFrameWaitsOnceForTheLastFinishedFrame)
{
    // No finish yet: nothing to wait for (a wait here would never end).
    m_Client->BeginFrame();
    EXPECT_FALSE(m_Client->IsPresentPending());
    // Two finishes without a frame between: only the first asks for the
    // signal, so the next frame waits once and the one after not at all.
    m_Client->FinishRendering();
    m_Client->FinishRendering();
    EXPECT_TRUE(m_Client->IsPresentPending());
    Run(3);
    m_Client->BeginFrame();
    EXPECT_FALSE(m_Client->IsPresentPending());
    m_Client->EndFrame();
    m_Client->BeginFrame();
    m_Client->EndFrame();
    Run(4);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpFinishRendering), 2);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpBeginFrame), 3);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpEndFrame), 2);
}

TEST_F(GfxDeviceWorkerTest, CPUFencesWrapFromTheLastValueToOne)
{
    LogCapture capture;
    m_Client->SetLastCPUFenceForTests(0xFFFFFFFEu);
    EXPECT_EQ(m_Client->InsertCPUFence(), 0xFFFFFFFFu);
    EXPECT_EQ(m_Client->InsertCPUFence(), 1u);
    EXPECT_FALSE(m_Client->HasCPUFencePassed(0xFFFFFFFFu));
    EXPECT_FALSE(m_Client->HasCPUFencePassed(1));
    Run(1);
    EXPECT_TRUE(m_Client->HasCPUFencePassed(0xFFFFFFFFu));
    EXPECT_FALSE(m_Client->HasCPUFencePassed(1));
    Run(1);
    EXPECT_TRUE(m_Client->HasCPUFencePassed(1));
    // Handed out before the wrap, so valid: returns at once, no error.
    m_Client->WaitOnCPUFence(0xFFFFFFFFu);
    m_Client->WaitOnCPUFence(1);
    EXPECT_TRUE(capture.Messages(kLogTypeError).empty());
    // Never handed out: refused without a wait.
    m_Client->WaitOnCPUFence(5);
    EXPECT_EQ(capture.Messages(kLogTypeError), (std::vector<std::string>{"CPU fence is invalid or very old!"}));
}

std::vector<std::pair<GfxDevice*, int>> s_FrameCallbacks;

void RecordFrameCallback(GfxDevice& device, int phase)
{
    s_FrameCallbacks.emplace_back(&device, phase);
}

TEST_F(GfxDeviceWorkerTest, FrameCallbacksRunOnBothSides)
{
    s_FrameCallbacks.clear();
    m_Client->RunFrameCallbacks();
    EXPECT_EQ(Stream().GetWritePosition(), 0u);
    m_Client->AddDeviceCallback(&RecordFrameCallback);
    m_Client->RunFrameCallbacks();
    Run(1);
    // Phase 0 on the client at once, phase 1 on the back end by the worker.
    const std::vector<std::pair<GfxDevice*, int>> expected = {{m_Client, 0}, {m_Backend, 1}};
    EXPECT_EQ(s_FrameCallbacks, expected);
}
} // namespace

namespace
{
// The ranges the back end was given, with their bytes.
std::vector<std::string> s_Ranges;

void TakeRanges(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const GfxBufferRange* ranges = call.Get<const GfxBufferRange*>(1);
    const int count = call.Get<int>(2);
    s_Ranges.clear();
    for (int i = 0; i < count; ++i)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(ranges[i].data);
        s_Ranges.push_back(std::to_string(ranges[i].offset) + ":" + std::string(bytes, bytes + ranges[i].size));
    }
}

TEST_F(GfxDeviceWorkerTest, BufferRangesArriveWithTheirBytes)
{
    m_Backend->SetHook(kGfxOpUpdateBufferRanges, &TakeRanges, nullptr);
    GfxBuffer* buffer = MakeBuffer(4096);
    for (int count : {0, 124, 125})
    {
        for (uint32_t flags : {0u, 1u})
        {
            std::vector<std::string> bytes(static_cast<size_t>(count));
            std::vector<GfxBufferRange> ranges(static_cast<size_t>(count));
            std::vector<std::string> expected;
            for (int i = 0; i < count; ++i)
            {
                bytes[i] = std::string(static_cast<size_t>(i % 5 + 1), static_cast<char>('a' + i % 26));
                ranges[i] = GfxBufferRange{static_cast<uint32_t>(i * 8), static_cast<uint32_t>(bytes[i].size()), bytes[i].data()};
                expected.push_back(std::to_string(i * 8) + ":" + bytes[i]);
            }
            s_Ranges.assign(1, "not called");
            m_Backend->ClearLog();
            m_Client->UpdateBufferRanges(buffer, ranges.data(), count, 16, 32, flags);
            m_Client->SetViewport(RectInt(count, 0, 1, 1));
            Run(2);
            if (count == 0)
            {
                EXPECT_EQ(s_Ranges, std::vector<std::string>{"not called"});
                EXPECT_EQ(Calls(), std::vector<std::string>{"SetViewport(0,0,1,1)"});
            }
            else
            {
                EXPECT_EQ(s_Ranges, expected) << count << " ranges, flags " << flags;
                ASSERT_EQ(Calls().size(), 2u);
                EXPECT_EQ(Calls()[1], "SetViewport(" + std::to_string(count) + ",0,1,1)");
            }
        }
    }
    m_Client->DeleteBuffer(buffer);
    Run(1);
}
} // namespace

namespace
{
TEST_F(GfxDeviceWorkerTest, StatisticsArriveOneSynchronizeLate)
{
    m_Client->GetFrameStats().mainThreadFrameTime = 0.5f;
    m_Backend->GetFrameStats().renderThreadFrameTime = 0.25f;
    m_Backend->GetFrameStats().mainThreadFrameTime = 9.0f;
    m_Client->SynchronizeStats();
    EXPECT_EQ(m_Client->GetFrameStats().renderThreadFrameTime, 0.0f);
    Run(1);
    m_Client->SynchronizeStats();
    EXPECT_EQ(m_Client->GetFrameStats().renderThreadFrameTime, 0.25f);
    EXPECT_EQ(m_Client->GetFrameStats().mainThreadFrameTime, 0.5f);
    Run(1);
}
} // namespace

namespace
{
TEST_F(GfxDeviceWorkerTest, NestedStreamsRunToTheirStop)
{
    ThreadedStreamBuffer recording(kMemGfxThread);
    ASSERT_TRUE(recording.Create(ThreadedStreamBuffer::kModeGrowable, 0));
    recording.WriteValueType<uint32_t>(kGfxCommandSetViewport, 4);
    recording.WriteValueType(RectInt(1, 2, 3, 4), 4);
    recording.WriteValueType<uint32_t>(kGfxCommandStop, 4);
    ThreadedStreamBuffer nested(recording.GetRecordedData(), recording.GetRecordedSize());
    for (ThreadedStreamBuffer* stream : {static_cast<ThreadedStreamBuffer*>(nullptr), &nested})
    {
        Stream().WriteValueType<uint32_t>(kGfxCommandExecuteStream, 4);
        Stream().WriteValueType(stream, 8);
    }
    m_Client->DisableScissor();
    Run(3);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetViewport(1,2,3,4)", "DisableScissor()"}));
}
} // namespace
