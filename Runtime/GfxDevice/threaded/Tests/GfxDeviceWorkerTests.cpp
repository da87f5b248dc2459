#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GPUFencePool.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/Tests/GfxDeviceWorkerTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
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

TEST_F(GfxDeviceWorkerTest, AnInvokedCallbackRunsPhaseOneOnTheBackEnd)
{
    s_FrameCallbacks.clear();
    m_Client->InvokeDeviceCallback(&RecordFrameCallback);
    // Phase 0 at once; phase 1 waits for the worker.
    EXPECT_EQ(s_FrameCallbacks, (std::vector<std::pair<GfxDevice*, int>>{{m_Client, 0}}));
    Run(1);
    const std::vector<std::pair<GfxDevice*, int>> expected = {{m_Client, 0}, {m_Backend, 1}};
    EXPECT_EQ(s_FrameCallbacks, expected);
    // Not added to the frame-callback list.
    s_FrameCallbacks.clear();
    m_Client->RunFrameCallbacks();
    EXPECT_TRUE(s_FrameCallbacks.empty());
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
    m_Client->GetFrameStats().clientFrameTime = 0.5f;
    m_Backend->GetFrameStats().renderThreadFrameTime = 0.25f;
    m_Backend->GetFrameStats().clientFrameTime = 9.0f;
    m_Client->SynchronizeFrameStats();
    EXPECT_EQ(m_Client->GetFrameStats().renderThreadFrameTime, 0.0f);
    Run(1);
    m_Client->SynchronizeFrameStats();
    EXPECT_EQ(m_Client->GetFrameStats().renderThreadFrameTime, 0.25f);
    EXPECT_EQ(m_Client->GetFrameStats().clientFrameTime, 0.5f);
    Run(1);
}

TEST_F(GfxDeviceWorkerTest, TheClientResetKeepsItsRenderThreadCountsUntilTheNextSynchronize)
{
    m_Backend->GetFrameStats().draws = 5;
    m_Client->SynchronizeFrameStats();
    Run(1);
    m_Client->SynchronizeFrameStats();
    EXPECT_EQ(m_Client->GetFrameStats().draws, 5);
    m_Client->GetFrameStats().shadowCasters = 3;
    m_Client->GetFrameStats().clientFrameTime = 0.5f;
    m_Client->ResetFrameStats();
    EXPECT_EQ(m_Client->GetFrameStats().draws, 5);
    EXPECT_EQ(m_Client->GetFrameStats().shadowCasters, 0);
    EXPECT_EQ(m_Client->GetFrameStats().clientFrameTime, 0.0f);
    Run(2); // the snapshot of 5 draws, then the back end's reset
    EXPECT_EQ(m_Backend->GetFrameStats().draws, 0);
    m_Client->SynchronizeFrameStats();
    EXPECT_EQ(m_Client->GetFrameStats().draws, 5);
    Run(1);
    m_Client->SynchronizeFrameStats();
    EXPECT_EQ(m_Client->GetFrameStats().draws, 0);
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

namespace
{
// Arguments for any operation whose parameters are all plain values: each
// argument differs from the others and from the device's initial state.
template <class T>
constexpr bool kHasSample = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, RectInt> || std::is_same_v<T, Matrix4x4f> ||
                            std::is_same_v<T, Vector4f> || std::is_same_v<T, ColorRGBAf>;

template <class P>
constexpr bool kPlainParameter =
    !std::is_pointer_v<std::remove_reference_t<P>> &&
    (!std::is_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>)&&kHasSample<std::remove_cv_t<std::remove_reference_t<P>>>;

template <class T> T SampleValue(int index)
{
    const float f = 0.25f * static_cast<float>(index + 1);
    if constexpr (std::is_same_v<T, bool>)
        return true;
    else if constexpr (std::is_arithmetic_v<T>)
        return static_cast<T>(index == 0 ? 1 : index - 1); // an eye, then a kind of stereo matrix
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(index == 0 ? 1 : index - 1); // an eye, then a kind of stereo matrix
    else if constexpr (std::is_same_v<T, RectInt>)
        return RectInt(index + 1, index + 2, index + 30, index + 40);
    else if constexpr (std::is_same_v<T, Matrix4x4f>)
    {
        float data[16];
        for (int i = 0; i < 16; ++i)
            data[i] = f + static_cast<float>(i);
        return Matrix4x4f(data);
    }
    else if constexpr (std::is_same_v<T, Vector4f>)
        return Vector4f(f, f + 1.0f, f + 2.0f, f + 3.0f);
    else
        return ColorRGBAf(f, 0.5f, 0.75f, 1.0f);
}

template <class... P> struct SampleCall
{
    static constexpr bool kPlain = (kPlainParameter<P> && ...);

    template <class Method> static void Invoke(GfxDevice& device, Method method)
    {
        if constexpr (kPlain)
            InvokeIndexed(device, method, std::index_sequence_for<P...>{});
    }

private:
    template <class Method, size_t... I> static void InvokeIndexed(GfxDevice& device, Method method, std::index_sequence<I...>)
    {
        (device.*method)(SampleValue<std::remove_cv_t<std::remove_reference_t<P>>>(static_cast<int>(I))...);
    }
};

struct SampleOperation
{
    const char* name;
    void (*invoke)(GfxDevice& device); // null when a parameter is not plain
};

const SampleOperation kSampleOperations[] = {
#define VELTO_SAMPLE_OPERATION(slot, name, returnType, parameters, behaviour, detail, threaded)                                            \
    {#name, SampleCall<VELTO_GFX_TYPES parameters>::kPlain                                                                                 \
                ? +[](GfxDevice& device) { SampleCall<VELTO_GFX_TYPES parameters>::Invoke(device, &GfxDevice::name); }                     \
                : nullptr},
    VELTO_GFX_DEVICE_OPERATIONS(VELTO_SAMPLE_OPERATION)
#undef VELTO_SAMPLE_OPERATION
};

const SampleOperation* FindSampleOperation(const char* name)
{
    for (const SampleOperation& operation : kSampleOperations)
    {
        if (std::strcmp(operation.name, name) == 0)
            return &operation;
    }
    return nullptr;
}

// Commands whose worker does not perform the operation of the same name with
// the same arguments: the worker's own bookkeeping, or the client's
// exchange of the device.
bool IsOwnWorkOfTheWorker(uint32_t id)
{
    switch (id)
    {
    case kGfxCommandInsertCPUFence:
    case kGfxCommandBeginFrameStatsTimer:
    case kGfxCommandEndFrameStatsTimer:
    case kGfxCommandSynchronizeFrameStats:
    case kGfxCommandBeginThreadAccess:
    case kGfxCommandEndThreadAccess:
        return true;
    default:
        return false;
    }
}

// The reserved ids: the client never writes them (the operation is
// forwarded or answered by the client).
bool IsWithoutWriter(uint32_t id)
{
    return id == kGfxCommandWaitForPendingJobs || id == kGfxCommandRecoverUnusableDevice || id == kGfxCommandExecuteAsyncCommands ||
           id == kGfxCommandStop;
}
} // namespace

TEST_F(GfxDeviceWorkerTest, EveryRecordedOperationReplaysAsTheDirectCallInItsListedLayout)
{
    void* memory =
        AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    RecordingGfxDevice* direct = new (memory) RecordingGfxDevice(kMemGfxDevice);
    // Each command is written once at an 8-byte and once at a 4-byte offset,
    // by a fresh client each time: the client records some operations only
    // when they change its state.
    int replayed = 0;
    for (uint32_t start = 0; start < 8; start += 4)
    {
        TearDown();
        SetUp();
        for (uint32_t id = kGfxFirstCommand; id <= kGfxLastCommand; ++id)
        {
            const SampleOperation* operation = FindSampleOperation(GetGfxCommandName(id));
            // A readback record and a surface record are the client's own,
            // with tests of their own.
            if (operation == nullptr || operation->invoke == nullptr || !IsGfxCommandHandled(id) || !IsGfxCommandPayloadFixed(id) ||
                IsOwnWorkOfTheWorker(id) || IsWithoutWriter(id) || id == kGfxCommandCreateAsyncReadbackData ||
                id == kGfxCommandAllocRenderSurface)
                continue;
            SCOPED_TRACE(GetGfxCommandName(id));
            direct->ClearLog();
            operation->invoke(*direct);
            if (Stream().GetWritePosition() % 8 != start)
            {
                m_Client->FlushDeviceState(); // a bare id: 4 bytes
                Run(1);
            }
            m_Backend->ClearLog();
            const uint32_t before = Stream().GetWritePosition();
            operation->invoke(*m_Client);
            const uint32_t written = Stream().GetWritePosition() - before;
            EXPECT_EQ(written, GetGfxCommandPayloadBytes(id, before)) << "at " << before;
            Run(1);
            EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition()) << "at " << before;
            // The client asks the back end itself for its projection
            // conventions (arithmetic only) and, at BeginFrame, its frame
            // value; after a back-buffer query the worker takes the back
            // end's back-buffer records.
            std::vector<std::string> calls;
            for (const std::string& line : Calls())
            {
                if (line.rfind("CalculateDeviceProjection", 0) != 0 && line != "GetBackendFrameValue()" &&
                    line != "GetBackBufferColorSurface()" && line != "GetBackBufferDepthSurface()")
                    calls.push_back(line);
            }
            std::vector<std::string> expected;
            for (const core::string& line : direct->GetOuterCallLines())
                expected.push_back(line.c_str());
            EXPECT_EQ(calls, expected) << "at " << before;
            ++replayed;
        }
    }
    // Every state, matrix, stereo, viewport, scissor, frame and statistics
    // command with a plain payload, twice.
    EXPECT_GE(replayed, 2 * 30);
    direct->~RecordingGfxDevice();
    FreeMemory(direct, kMemGfxDevice);
}

namespace
{
int s_PoolDepth = 0;
int s_PoolsPushed = 0;
int s_PoolsPopped = 0;

void* PushPool()
{
    ++s_PoolsPushed;
    ++s_PoolDepth;
    return &s_PoolDepth;
}

void PopPool(void* pool)
{
    EXPECT_EQ(pool, &s_PoolDepth);
    ++s_PoolsPopped;
    --s_PoolDepth;
}
} // namespace

// On the Metal back end each command (also of a nested stream) runs inside
// an autorelease pool of its own; on any other back end no pool is made.
TEST_F(GfxDeviceWorkerTest, MetalCommandsRunInsideAnAutoreleasePoolEach)
{
    GfxDeviceWorkerServices pools;
    pools.pushAutoreleasePool = &PushPool;
    pools.popAutoreleasePool = &PopPool;
    Seam<GfxDeviceWorkerServices>::ScopedOverride poolsSeam(pools);
    struct Case
    {
        GfxDeviceRenderer renderer;
        int pools;
    };
    // Three commands and the Stop of the loop; the nested stream's two
    // commands each have their own pool inside the ExecuteStream one.
    const Case cases[] = {{kGfxRendererMetal, 4 + 2}, {kGfxRendererOpenGLES3x, 0}};
    for (const Case& c : cases)
    {
        m_Backend->SetRenderer(c.renderer);
        s_PoolsPushed = s_PoolsPopped = 0;
        ThreadedStreamBuffer recording(kMemGfxThread);
        ASSERT_TRUE(recording.Create(ThreadedStreamBuffer::kModeGrowable, 0));
        recording.WriteValueType<uint32_t>(kGfxCommandDisableScissor, 4);
        recording.WriteValueType<uint32_t>(kGfxCommandStop, 4);
        ThreadedStreamBuffer nested(recording.GetRecordedData(), recording.GetRecordedSize());
        Stream().WriteValueType<uint32_t>(kGfxCommandInvalidateState, 4);
        Stream().WriteValueType<uint32_t>(kGfxCommandExecuteStream, 4);
        Stream().WriteValueType<ThreadedStreamBuffer*>(&nested, 8);
        Stream().WriteValueType<uint32_t>(kGfxCommandInvalidateState, 4);
        Stream().WriteValueType<uint32_t>(kGfxCommandStop, 4);
        Stream().WriteSubmitData();
        m_Worker->RunCommandLoop(Stream());
        EXPECT_EQ(s_PoolsPushed, c.pools) << c.renderer;
        EXPECT_EQ(s_PoolsPopped, c.pools) << c.renderer;
        EXPECT_EQ(s_PoolDepth, 0);
    }
}

// The worker of the calling thread: the creating thread's until the worker
// goes, the render thread's once it started; the clean-up pass renews the
// key.
TEST_F(GfxDeviceWorkerTest, ThreadLocalKeyHoldsTheWorkerOfTheThread)
{
    EXPECT_EQ(GfxDeviceWorker::GetCurrentThreadWorker(), m_Worker);
    GfxDeviceWorker* other = new GfxDeviceWorker(nullptr);
    EXPECT_EQ(GfxDeviceWorker::GetCurrentThreadWorker(), other);
    GfxDeviceWorker* seenOnAnotherThread = other;
    Thread thread;
    thread.Run(
        [](void* data) -> void*
        {
            *static_cast<GfxDeviceWorker**>(data) = GfxDeviceWorker::GetCurrentThreadWorker();
            return nullptr;
        },
        &seenOnAnotherThread);
    thread.WaitForExit(false);
    EXPECT_EQ(seenOnAnotherThread, nullptr);
    delete other;
    EXPECT_EQ(GfxDeviceWorker::GetCurrentThreadWorker(), nullptr);
}

namespace
{
void IgnoreFrameCallback(GfxDevice&, int) {}
} // namespace

// Commands with a tail: the client writes the listed head, then exactly the
// tail its values describe, and the worker reads both.
TEST_F(GfxDeviceWorkerTest, CommandsWithATailTakeTheListedHeadAndTheirTail)
{
    m_Backend->SetHook(kGfxOpBeginBufferWrite, &MapInto, nullptr);
    GfxBuffer* buffer = MakeBuffer(64);
    Run(0);
    m_Client->AddDeviceCallback(&IgnoreFrameCallback);
    m_Client->AddDeviceCallback(&IgnoreFrameCallback);
    struct Case
    {
        GfxCommand command;
        uint32_t tail;
        void (*write)(GfxDeviceClient& client, GfxBuffer* buffer);
    };
    const Case cases[] = {
        // No ranges: the head only.
        {kGfxCommandUpdateBufferRanges, 0,
         [](GfxDeviceClient& client, GfxBuffer* buffer) { client.UpdateBufferRanges(buffer, nullptr, 0, 0, 0, 0); }},
        // Two callbacks after the count.
        {kGfxCommandRunFrameCallbacks, 2 * 8, [](GfxDeviceClient& client, GfxBuffer*) { client.RunFrameCallbacks(); }},
        // Ten bytes in place, padded to 12.
        {kGfxCommandEndBufferWrite, 12,
         [](GfxDeviceClient& client, GfxBuffer* buffer)
         {
             void* memory = client.BeginBufferWrite(buffer, 4, 10);
             std::memset(memory, 7, 10);
             client.EndBufferWrite(buffer, 10);
         }},
    };
    for (const Case& c : cases)
    {
        for (uint32_t start = 0; start < 8; start += 4)
        {
            if (Stream().GetWritePosition() % 8 != start)
            {
                m_Client->FlushDeviceState();
                Run(1);
            }
            const uint32_t before = Stream().GetWritePosition();
            c.write(*m_Client, buffer);
            EXPECT_EQ(Stream().GetWritePosition() - before, GetGfxCommandPayloadBytes(c.command, before) + c.tail)
                << GetGfxCommandName(c.command) << " at " << before;
            Run(1);
            EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition()) << GetGfxCommandName(c.command);
        }
    }
    m_Client->DeleteBuffer(buffer);
    Run(1);
}

namespace
{
void IgnorePluginEvent(int, void*) {}

alignas(16) uint8_t s_Bytes[256];
} // namespace

// The counts, sizes and flags of the commands with a tail stand where the
// command list marks them, and the bytes the marks give the command are the
// bytes the client writes and the worker reads: each case gives every mark
// its own value, in both data forms where the command has two.
TEST_F(GfxDeviceWorkerTest, CountsSizesAndFlagsStandWhereTheListMarksThem)
{
    for (size_t i = 0; i < sizeof(s_Bytes); ++i)
        s_Bytes[i] = static_cast<uint8_t>(i + 1);
    GfxBuffer* buffer = MakeBuffer(20);
    Run(0);
    static GfxBuffer* s_Buffer;
    s_Buffer = buffer;
    const uint64_t bufferValue = reinterpret_cast<uintptr_t>(buffer);
    struct Case
    {
        GfxCommand command;
        void (*write)(GfxDeviceClient& client);
        std::vector<uint64_t> marks; // the values of the marks that name one, in list order
    };
    const Case cases[] = {
        {kGfxCommandSetTextures,
         [](GfxDeviceClient& client) { client.SetTextures(1, 3, reinterpret_cast<const GfxTextureParam*>(s_Bytes)); },
         {3}},
        {kGfxCommandSetTextureSamplers,
         [](GfxDeviceClient& client) { client.SetTextureSamplers(0, 5, reinterpret_cast<const GfxSamplerParam*>(s_Bytes)); },
         {5}},
        {kGfxCommandDrawBuffers,
         [](GfxDeviceClient& client)
         {
             const VertexStreamSource streams[2] = {{s_Buffer, 12}, {nullptr, 0}};
             client.DrawBuffers(nullptr, 2, streams, 2, reinterpret_cast<const DrawBuffersRange*>(s_Bytes), 3, nullptr);
         },
         {2, 3}},
        {kGfxCommandUploadTexture2D,
         [](GfxDeviceClient& client) { client.UploadTexture2D(TextureID(21), kTexDim2D, s_Bytes, 10, 2, 2, GraphicsFormat(4), 1, 0, 0); },
         {0, 10}},
        {kGfxCommandUploadTexture2D,
         [](GfxDeviceClient& client) { client.UploadTexture2D(TextureID(21), kTexDim2D, s_Bytes, 10, 2, 2, GraphicsFormat(4), 1, 1, 0); },
         {1, 10}},
        {kGfxCommandUploadTexture2DArray,
         [](GfxDeviceClient& client) { client.UploadTexture2DArray(TextureID(22), s_Bytes, 8, 1, 2, 3, GraphicsFormat(4), 1, 0); },
         {0, 8, 3}},
        {kGfxCommandUploadTextureCubeArray,
         [](GfxDeviceClient& client) { client.UploadTextureCubeArray(TextureID(23), s_Bytes, 4, 1, 2, GraphicsFormat(4), 1, 0); },
         {0, 4, 2}},
        {kGfxCommandUploadTextureCubeArray,
         [](GfxDeviceClient& client) { client.UploadTextureCubeArray(TextureID(23), s_Bytes, 4, 1, 2, GraphicsFormat(4), 1, 1); },
         {1, 4, 2}},
        {kGfxCommandUploadBuffer, [](GfxDeviceClient& client) { client.UploadBuffer(s_Buffer, nullptr, 0); }, {0, 0, bufferValue}},
        {kGfxCommandUpdateBuffer, [](GfxDeviceClient& client) { client.UpdateBuffer(s_Buffer, s_Bytes, 0); }, {1, 0, bufferValue}},
        {kGfxCommandUpdateBuffer, [](GfxDeviceClient& client) { client.UpdateBuffer(s_Buffer, s_Bytes, 1); }, {1, 1, bufferValue}},
        {kGfxCommandUploadBuffer, [](GfxDeviceClient& client) { client.UploadBuffer(s_Buffer, s_Bytes, 0); }, {0, 1, bufferValue}},
        {kGfxCommandUploadBuffer, [](GfxDeviceClient& client) { client.UploadBuffer(nullptr, s_Bytes, 1); }, {1, 1, 0}},
        {kGfxCommandUpdateBufferRanges,
         [](GfxDeviceClient& client)
         {
             const GfxBufferRange ranges[3] = {{0, 4, s_Bytes}, {8, 3, s_Bytes + 4}, {12, 6, s_Bytes + 8}};
             client.UpdateBufferRanges(s_Buffer, ranges, 3, 0, 18, 0);
         },
         {0, 3}},
        {kGfxCommandUpdateBufferRanges,
         [](GfxDeviceClient& client)
         {
             static const GfxBufferRange ranges[2] = {{0, 4, s_Bytes}, {8, 3, s_Bytes + 4}};
             client.UpdateBufferRanges(s_Buffer, ranges, 2, 0, 11, 1);
         },
         {1, 2}},
        {kGfxCommandIssuePluginEventAndData,
         [](GfxDeviceClient& client) { client.IssuePluginEventAndData(&IgnorePluginEvent, 7, s_Bytes, 6); },
         {6}},
        {kGfxCommandIssuePluginEventAndData,
         [](GfxDeviceClient& client) { client.IssuePluginEventAndData(&IgnorePluginEvent, 7, s_Bytes, 0); },
         {0}},
        {kGfxCommandSetTextureName, [](GfxDeviceClient& client) { client.SetTextureName(TextureID(24), "abcde"); }, {6}},
        {kGfxCommandSetBufferName, [](GfxDeviceClient& client) { client.SetBufferName(s_Buffer, "abcdefghi"); }, {10}},
        {kGfxCommandCreateComputeProgram,
         [](GfxDeviceClient& client)
         {
             ComputeProgramHandle program = client.CreateComputeProgram(s_Bytes, 12, "kern");
             client.DestroyComputeProgram(program);
         },
         {5, 12}},
        {kGfxCommandUpdateConstantBuffer, [](GfxDeviceClient& client) { client.UpdateConstantBuffer(nullptr, s_Bytes, 20); }, {20}},
        {kGfxCommandUpdateConstantBuffer, [](GfxDeviceClient& client) { client.UpdateConstantBuffer(nullptr, nullptr, 20); }, {0}},
    };
    for (const Case& c : cases)
    {
        for (uint32_t start = 0; start < 8; start += 4)
        {
            SCOPED_TRACE(::testing::Message() << GetGfxCommandName(c.command) << " at " << start);
            if (Stream().GetWritePosition() % 8 != start)
            {
                m_Client->FlushDeviceState();
                Run(1);
            }
            const uint32_t before = Stream().GetWritePosition();
            c.write(*m_Client);
            const uint8_t* command = Stream().GetRingBase() + before;
            uint32_t id = 0;
            std::memcpy(&id, command, sizeof(id));
            ASSERT_EQ(id, static_cast<uint32_t>(c.command));
            std::vector<uint64_t> marks;
            for (const GfxPayloadMark* mark = GetGfxCommandMarks(id); mark->role != kGfxMarkEnd; ++mark)
            {
                if (mark->width != 0)
                    marks.push_back(ReadGfxCommandMarkValue(*mark, id, command, before));
            }
            EXPECT_EQ(marks, c.marks);
            const uint64_t bytes = GetGfxCommandBytes(id, command, before, Stream().GetBlockLimit());
            const int commands = c.command == kGfxCommandCreateComputeProgram ? 2 : 1;
            if (commands == 1)
                EXPECT_EQ(Stream().GetWritePosition() - before, bytes);
            else
                EXPECT_LT(bytes, Stream().GetWritePosition() - before);
            Run(1);
            EXPECT_EQ(Stream().GetReadPosition(), before + bytes);
            Run(commands - 1);
            EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
        }
    }
    m_Client->DeleteBuffer(buffer);
    Run(1);
}

// GPU fences go to the render thread with a reference of their own: the back
// end gets the fence and the stage as from a direct call, and the render
// thread drops the reference after the call. A release on the render thread
// (where a fence's last reference may be dropped) goes to the back end at
// once, without a round trip through the stream.
TEST_F(GfxDeviceWorkerTest, GPUFenceCommandsCarryAReferenceTheRenderThreadDrops)
{
    GPUFence fence;
    fence.AddRef(); // the caller's
    Run(0);
    void* memory =
        AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    RecordingGfxDevice* direct = new (memory) RecordingGfxDevice(kMemGfxDevice);
    direct->WaitOnGPUFence(&fence, 2);
    direct->InsertGPUFence(&fence, 1);
    m_Backend->ClearLog();
    m_Client->WaitOnGPUFence(&fence, 2);
    m_Client->InsertGPUFence(&fence, 1);
    EXPECT_EQ(fence.refCount.load(), 3);
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    Run(1);
    EXPECT_EQ(fence.refCount.load(), 2);
    Run(1);
    EXPECT_EQ(fence.refCount.load(), 1);
    EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
    std::vector<std::string> expected;
    for (const core::string& line : direct->GetOuterCallLines())
        expected.push_back(line.c_str());
    EXPECT_EQ(Calls(), expected);
    direct->~RecordingGfxDevice();
    FreeMemory(direct, kMemGfxDevice);

    // No fence: nothing to hold.
    m_Backend->ClearLog();
    m_Client->InsertGPUFence(nullptr, 0);
    Run(1);
    EXPECT_EQ(Calls().size(), 1u);

    ASSERT_TRUE(IsRenderThread());
    m_Backend->ClearLog();
    const uint32_t before = Stream().GetWritePosition();
    m_Client->ReleaseGPUFence(&fence);
    EXPECT_EQ(Stream().GetWritePosition(), before);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].rfind("ReleaseGPUFence(", 0), 0u) << Calls()[0];
}

namespace
{
// What the back end's scheduler was handed: the job index, count, entries and
// each chunk (its buffer and offset, or "none").
std::vector<std::string> s_Scheduled;

std::string ChunkText(const GeometryBufferReference* chunk)
{
    if (chunk == nullptr)
        return "none";
    return Format("%p+%d", static_cast<void*>(chunk->buffer), static_cast<int>(chunk->offset)).c_str();
}

void SeeScheduledJobs(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
{
    s_Scheduled.push_back(
        Format("%d %d %p ", call.Get<int>(0), call.Get<int>(5), static_cast<void*>(call.Get<DynamicVBOGeometryJobEntry*>(4))).c_str() +
        ChunkText(call.Get<GeometryBufferReference*>(6)) + " " + ChunkText(call.Get<GeometryBufferReference*>(7)));
    const bool scheduled = call.Get<int>(0) >= 0;
    std::memcpy(result, &scheduled, sizeof(scheduled));
}

void BuildNothing(DynamicVBOGeometryJobEntry*, uint32_t) {}
} // namespace

// Jobs writing into a chunk not mapped yet go to the render thread, which
// maps it: the call answers true at once and the back end gets the job, the
// entries and the chunks (an absent one as none) when the command runs.
// Without such a chunk, or with jobs the back end refuses, the back end
// schedules at once and its answer is the call's.
TEST_F(GfxDeviceWorkerTest, DynamicVBOGeometryJobsOnUnmappedChunksGoToTheRenderThread)
{
    m_Backend->SetHook(kGfxOpScheduleDynamicVBOGeometryJobs, &SeeScheduledJobs, nullptr);
    GfxBuffer* buffer = MakeBuffer(256);
    Run(0);
    DynamicVBOGeometryJobEntry entries[2] = {};
    uint8_t mapped[16];
    const std::string entriesText = Format("%p", static_cast<void*>(entries)).c_str();
    const std::string bufferText = Format("%p", static_cast<void*>(buffer)).c_str();
    struct Case
    {
        int jobIndex;
        bool vertexChunk;
        bool indexChunk;
        bool mappedVertexChunk;
        bool recorded;
        bool answer;
        std::string chunks;
    };
    const Case cases[] = {
        {3, true, false, false, true, true, bufferText + "+32 none"},
        {4, true, true, false, true, true, bufferText + "+32 " + bufferText + "+64"},
        {5, false, false, false, false, true, "none none"},
        {6, true, false, true, false, true, bufferText + "+32 none"},
        {-1, true, false, false, false, false, bufferText + "+32 none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.jobIndex);
        s_Scheduled.clear();
        GeometryBufferReference vertexChunk{buffer, 1, kGeometryBufferVertex, 32, c.mappedVertexChunk ? mapped : nullptr};
        GeometryBufferReference indexChunk{buffer, 1, kGeometryBufferIndex, 64, nullptr};
        const uint32_t before = Stream().GetWritePosition();
        const bool answer =
            m_Client->ScheduleDynamicVBOGeometryJobs(c.jobIndex, &BuildNothing, nullptr, nullptr, entries, 2,
                                                     c.vertexChunk ? &vertexChunk : nullptr, c.indexChunk ? &indexChunk : nullptr);
        EXPECT_EQ(answer, c.answer);
        // The caller's references may go at once.
        vertexChunk = GeometryBufferReference{};
        indexChunk = GeometryBufferReference{};
        if (c.recorded)
        {
            EXPECT_EQ(Stream().GetWritePosition() - before, GetGfxCommandPayloadBytes(kGfxCommandScheduleDynamicVBOGeometryJobs, before));
            EXPECT_TRUE(s_Scheduled.empty());
            Run(1);
        }
        else
        {
            // Performed inside a round trip: the hand-over and the hand-back.
            EXPECT_EQ(Stream().GetWritePosition() - before, 8u);
            Run(2);
        }
        EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
        const std::string expected = Format("%d 2 ", c.jobIndex).c_str() + entriesText + " " + c.chunks;
        EXPECT_EQ(s_Scheduled, std::vector<std::string>{expected});
    }
    m_Client->DeleteBuffer(buffer);
    Run(1);
}
