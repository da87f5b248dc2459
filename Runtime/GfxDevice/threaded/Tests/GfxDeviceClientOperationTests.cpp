#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/Tests/GfxDeviceWorkerTestSupport.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/StringFormat.h"

// The bindings, shader, constant-buffer, buffer, draw, job and skinning
// operations through a threaded client (its worker run by the test): the back
// end receives what a direct call gives it.
namespace
{
// Arguments made from a parameter's type and name: counts 2, sizes 24, flags
// 0, other numbers from the name; arrays, records and names point into one
// patterned block (its byte 39 is the first zero, so a name has 39
// characters); the buffer is a real one of 64 bytes; shared data is null; other
// objects are stand-in addresses the client only passes on.
alignas(16) uint8_t s_SampleBlock[8192];
GfxBuffer* s_SampleBuffer = nullptr;

bool NameHas(const char* name, const char* part)
{
    return std::strstr(name, part) != nullptr;
}

template <class E>
constexpr bool kCopiedElement =
    std::is_void_v<E> || std::is_arithmetic_v<E> || std::is_pointer_v<E> || std::is_same_v<E, GfxTextureParam> ||
    std::is_same_v<E, GfxSamplerParam> || std::is_same_v<E, VertexStreamSource> || std::is_same_v<E, DrawBuffersRange> ||
    std::is_same_v<E, SkinInputStream> || std::is_same_v<E, GfxConstantBuffer*> || std::is_same_v<E, GfxBufferRange> ||
    std::is_same_v<E, GeometryJobEntry>;

// Surfaces: a back end's record per parameter name, handed to the direct
// device; the client gets a client record of it (its back-end record that
// one).
struct SampleSurface
{
    const char* name;
    alignas(16) uint8_t backend[256];
    ClientRenderSurface client;
};
SampleSurface s_SampleSurfaces[6];
bool s_SampleClientSurfaces = false;

RenderSurfaceBase* SampleSurfaceArgument(const char* name)
{
    for (SampleSurface& sample : s_SampleSurfaces)
    {
        if (sample.name == nullptr)
        {
            sample.name = name;
            std::memset(sample.backend, 0, sizeof(sample.backend));
            InitClientRenderSurface(sample.client, true);
            sample.client.backingSurface = reinterpret_cast<RenderSurfaceBase*>(sample.backend);
        }
        if (std::strcmp(sample.name, name) == 0)
            return s_SampleClientSurfaces ? &sample.client : sample.client.backingSurface;
    }
    return nullptr;
}

template <class T> T SampleArgument(const char* name)
{
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_same_v<U, RenderSurfaceBase*> && std::is_reference_v<T>)
    {
        static RenderSurfaceBase* value = nullptr;
        value = SampleSurfaceArgument(name);
        return value;
    }
    else if constexpr (std::is_same_v<U, RenderSurfaceBase*> || std::is_same_v<U, const RenderSurfaceBase*>)
        return SampleSurfaceArgument(name);
    else if constexpr (std::is_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>)
    {
        static U value{};
        if constexpr (std::is_arithmetic_v<U>)
            value = static_cast<U>(5);
        return value;
    }
    else if constexpr (std::is_same_v<U, GfxBuffer*>)
        return s_SampleBuffer;
    else if constexpr (std::is_same_v<U, GfxPluginEventFunction>)
        return [](int) {}; // the base behaviour calls it
    else if constexpr (std::is_pointer_v<U>)
    {
        using E = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (kCopiedElement<E>)
            return reinterpret_cast<U>(s_SampleBlock);
        else if constexpr (std::is_same_v<E, GfxThreadSharedObject> || std::is_same_v<E, SharedMeshData> ||
                           std::is_same_v<E, SharedTextureData>)
            return nullptr; // the back end's base behaviour drops a reference of a real one
        else
            return reinterpret_cast<U>(static_cast<uintptr_t>(0x10000 + 0x100 * std::strlen(name)));
    }
    else if constexpr (std::is_same_v<U, bool>)
        return true;
    else if constexpr (std::is_same_v<U, TextureID>)
        return TextureID(static_cast<uint32_t>(11 + std::strlen(name)));
    else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U>)
    {
        if (std::strcmp(name, "eye") == 0)
            return static_cast<U>(1);
        if (NameHas(name, "ount"))
            return static_cast<U>(2);
        if (NameHas(name, "ize"))
            return static_cast<U>(24);
        if (NameHas(name, "lags"))
            return static_cast<U>(0);
        return static_cast<U>(3 + std::strlen(name) % 11);
    }
    else
    {
        static_assert(sizeof(U) <= sizeof(s_SampleBlock));
        return *reinterpret_cast<const U*>(s_SampleBlock);
    }
}

struct ArgumentSampledOperation
{
    const char* name;
    void (*invoke)(GfxDevice& device);
};

#define VELTO_SAMPLE_ARGUMENT(type, name) SampleArgument<type>(#name)
#define VELTO_ARGUMENT_SAMPLED_OPERATION(slot, name, returnType, parameters, behaviour, detail, threaded)                                  \
    {#name,                                                                                                                                \
     [](GfxDevice& device) { (void)device.name(VELTO_GFX_FOR_EACH(VELTO_SAMPLE_ARGUMENT, VELTO_GFX_EXPAND_PARAMETERS parameters)); }},
#define VELTO_GFX_EXPAND_PARAMETERS(...) __VA_ARGS__
const ArgumentSampledOperation kArgumentSampledOperations[] = {VELTO_GFX_DEVICE_OPERATIONS(VELTO_ARGUMENT_SAMPLED_OPERATION)};
#undef VELTO_ARGUMENT_SAMPLED_OPERATION
#undef VELTO_SAMPLE_ARGUMENT

int FindOperationSlot(const char* name)
{
    for (int slot = kGfxFirstOperationSlot; slot < kGfxFirstOperationSlot + kGfxDeviceOperationCount; ++slot)
    {
        if (std::strcmp(GetGfxOperationName(slot), name) == 0)
            return slot;
    }
    return -1;
}

// The operations of these slots that have a command of their own; the
// mapped-write pair, the range writes and the job wait (whose fence the
// worker passes from its own variable) have tests of their own.
bool IsCoveredHere(uint32_t id, int slot)
{
    if (!(slot >= 56 && slot <= 107) && !(slot >= 111 && slot <= 159) && slot != 185 && !(slot >= 176 && slot <= 182) &&
        !(slot >= 206 && slot <= 209) && !(slot >= 222 && slot <= 226) && !(slot >= 231 && slot <= 233) && !(slot >= 246 && slot <= 254) &&
        !(slot >= 259 && slot <= 260))
        return false;
    // The synchronous ones hand the worker a result slot of the calling
    // frame, which this test's worker (run later) must not write; the
    // bindings record's counts must match its arrays, and the stereo mode is
    // written only when it changes, and a sheet travels in the shaders' flat
    // form (their own tests).
    if (id == kGfxCommandCreateSparseTexture || id == kGfxCommandGetComputeBufferData || id == kGfxCommandUpdateComputeResources ||
        id == kGfxCommandSetSinglePassStereo || id == kGfxCommandApplyShaderProperties)
        return false;
    // WaitForPendingJobs keeps its reserved id: the client waits for its own
    // fences and writes no command. DestroyGpuProgram forwards on the render
    // thread, which this test's thread is.
    // The constant-buffer uploads' fence is the worker's copy, like the job
    // wait's. Dynamic-VBO jobs are recorded only for chunks not mapped yet,
    // and the back end's scheduler runs the jobs (their own test).
    // Surface records are made, freed and given their resources by tests of
    // their own (the client asks the back end for texture ids first), as is
    // the discard, whose argument is the address of the back-end field.
    if (id == kGfxCommandAllocRenderSurface || id == kGfxCommandDeallocRenderSurface || id == kGfxCommandCreateColorSurfaceResources ||
        id == kGfxCommandCreateDepthSurfaceResources || id == kGfxCommandDiscardSurfaceContents)
        return false;
    return id != kGfxCommandEndBufferWrite && id != kGfxCommandUpdateBufferRanges && id != kGfxCommandWaitGeometryJob &&
           id != kGfxCommandUpdateConstantBuffers && id != kGfxCommandWaitForPendingJobs && id != kGfxCommandDestroyGpuProgram &&
           id != kGfxCommandScheduleDynamicVBOGeometryJobs;
}

// Addresses of copies: the patterned block (direct) and the client's ring
// (replayed) read as "<copy>".
std::string NormalizedAddresses(const std::string& line, const ThreadedStreamBuffer& stream)
{
    std::string out;
    for (size_t at = 0; at < line.size();)
    {
        if (line.compare(at, 2, "0x") != 0)
        {
            out += line[at++];
            continue;
        }
        size_t end = at + 2;
        while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end])))
            ++end;
        const uintptr_t address = std::strtoull(line.substr(at + 2, end - at - 2).c_str(), nullptr, 16);
        const uintptr_t block = reinterpret_cast<uintptr_t>(s_SampleBlock);
        const uintptr_t ring = reinterpret_cast<uintptr_t>(stream.GetRingBase());
        if ((address >= block && address < block + sizeof(s_SampleBlock)) || (address >= ring && address < ring + stream.GetRingSize()))
            out += "<copy>";
        else
            out += line.substr(at, end - at);
        at = end;
    }
    return out;
}

// The sampled call of the slot's operation on the direct device, then through
// the client (surfaces as client records) with its command starting at
// `start` modulo 8 (a bare FlushDeviceState before it moves it by 4), the back
// end's log cleared first; answers where the client's command starts.
template <class Run>
uint32_t CallDirectlyThenThroughTheClient(int slot, RecordingGfxDevice& direct, GfxDeviceClient& client, RecordingGfxDevice& backend,
                                          uint32_t start, Run run)
{
    const ArgumentSampledOperation& operation = kArgumentSampledOperations[slot - kGfxFirstOperationSlot];
    direct.ClearLog();
    operation.invoke(direct);
    const ThreadedStreamBuffer& stream = *client.GetLiveStream();
    if (stream.GetWritePosition() % 8 != start)
    {
        client.FlushDeviceState();
        run(1);
    }
    backend.ClearLog();
    const uint32_t before = stream.GetWritePosition();
    s_SampleClientSurfaces = true;
    operation.invoke(client);
    s_SampleClientSurfaces = false;
    return before;
}

// A device's call lines with the addresses of copies alike (NormalizedAddresses).
template <class Lines> std::vector<std::string> NormalizedCalls(const Lines& lines, const ThreadedStreamBuffer& stream)
{
    std::vector<std::string> normalized;
    for (const auto& line : lines)
        normalized.push_back(NormalizedAddresses(std::string(line.c_str()), stream));
    return normalized;
}

// Fills the block the sampled arrays point into with its pattern and makes
// the recording device the direct calls go to (freed by DestroyDirectDevice).
RecordingGfxDevice* MakeDirectDevice()
{
    for (size_t i = 0; i < sizeof(s_SampleBlock); ++i)
        s_SampleBlock[i] = static_cast<uint8_t>(i * 13 + 5);
    void* memory =
        AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) RecordingGfxDevice(kMemGfxDevice);
}

void DestroyDirectDevice(RecordingGfxDevice* direct)
{
    direct->~RecordingGfxDevice();
    FreeMemory(direct, kMemGfxDevice);
}

TEST_F(GfxDeviceWorkerTest, EveryRecordedOperationOfTheUpperSlotsGivesTheBackEndTheDirectCall)
{
    RecordingGfxDevice* direct = MakeDirectDevice();
    // The geometry jobs', dynamic batching's and constant-buffer uploads'
    // base behaviour would run the sampled jobs, read the sampled vertices and
    // free the sampled blocks: both devices only log them.
    for (GfxOperation operation :
         {kGfxOpAcquireGeometryMemory, kGfxOpDrawBuffersFromGeometryJob, kGfxOpScheduleGeometryJobs, kGfxOpWaitAllGeometryJobs,
          kGfxOpBeginDynamicBatching, kGfxOpDynamicBatchMesh, kGfxOpEndDynamicBatching, kGfxOpUpdateConstantBuffers})
    {
        direct->SetHook(
            operation, [](void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) {}, nullptr);
        m_Backend->SetHook(
            operation, [](void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) {}, nullptr);
    }
    int replayed = 0;
    int measured = 0;
    std::set<std::string> names;
    for (uint32_t start = 0; start < 8; start += 4)
    {
        for (uint32_t id = kGfxFirstCommand; id <= kGfxLastCommand; ++id)
        {
            const int slot = FindOperationSlot(GetGfxCommandName(id));
            const GfxPayloadField* payload = GetGfxCommandPayload(id);
            if (slot < 0 || !IsCoveredHere(id, slot) || !IsGfxCommandHandled(id) || payload == nullptr || payload[0].kind == 3)
                continue;
            SCOPED_TRACE(GetGfxCommandName(id));
            s_SampleBuffer = MakeBuffer(64);
            Run(0);
            const uint32_t before =
                CallDirectlyThenThroughTheClient(slot, *direct, *m_Client, *m_Backend, start, [this](int commands) { Run(commands); });
            EXPECT_GE(Stream().GetWritePosition() - before, GetGfxCommandPayloadBytes(id, before)) << "at " << before;
            // The command's counts, sizes and flags stand where the list
            // marks them: the bytes they give it end where the client's next
            // command starts (or its writing ends).
            ASSERT_GT(Stream().GetWritePosition(), before);
            const uint8_t* command = Stream().GetRingBase() + before;
            const uint64_t bytes = GetGfxCommandBytes(id, command, before, Stream().GetBlockLimit());
            if (bytes != 0)
            {
                ASSERT_LE(before + bytes, Stream().GetWritePosition()) << "at " << before;
                if (before + bytes < Stream().GetWritePosition())
                {
                    uint32_t next = 0;
                    std::memcpy(&next, command + bytes, sizeof(next));
                    EXPECT_TRUE(GetGfxCommandName(next) != nullptr) << next << " at " << before + bytes;
                }
                ++measured;
            }
            Run(1);
            EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition()) << "at " << before;
            EXPECT_EQ(NormalizedCalls(Calls(), Stream()), NormalizedCalls(direct->GetOuterCallLines(), Stream())) << "at " << before;
            if (id != kGfxCommandDeleteBuffer)
            {
                m_Client->DeleteBuffer(s_SampleBuffer);
                Run(1);
            }
            ++replayed;
            names.insert(GetGfxCommandName(id));
        }
    }
    // Bindings, constant buffers, buffer uploads, prepared batches, draws,
    // job waits, pass counts, shared-data releases, skinning, texture
    // registration, uploads, copies, deletion, debug names, immediate mode,
    // compute buffers, random-write targets, procedural draws, back-buffer,
    // stereo and upload hooks, twice.
    EXPECT_EQ(replayed, 2 * static_cast<int>(names.size()));
    EXPECT_GE(names.size(), 18u + 16u + 24u + 10u + 13u) << ::testing::PrintToString(names);
    // Every command with a tail here is measured by its marks, twice.
    EXPECT_GE(measured, 2 * 25);
    DestroyDirectDevice(direct);
}

// The device operations whose row carries a threaded command, with what the
// row says the client does after writing it.
struct ThreadedRow
{
    uint32_t id;
    int slot;
    bool submits;
    bool once;
};
#define VELTO_THREADED_SUBMITS_STREAM false
#define VELTO_THREADED_SUBMITS_SUBMIT true
#define VELTO_THREADED_SUBMITS_ONCE false
#define VELTO_THREADED_SUBMITS_ONCE_SUBMIT true
#define VELTO_THREADED_ONCE_STREAM false
#define VELTO_THREADED_ONCE_SUBMIT false
#define VELTO_THREADED_ONCE_ONCE true
#define VELTO_THREADED_ONCE_ONCE_SUBMIT true
const ThreadedRow kThreadedRows[] = {
#define VELTO_GFX_THREADED_COMMAND(id, when, then, name, returnType, parameters)                                                           \
    {id, kGfxOp##name, VELTO_THREADED_SUBMITS_##then, VELTO_THREADED_ONCE_##then},
    VELTO_GFX_THREADED_COMMANDS
#undef VELTO_GFX_THREADED_COMMAND
};

// Every operation whose command comes from its row, called through the client
// with arguments made from its parameters' types at an 8-byte and a 4-byte
// offset: the client writes the row's id and exactly the fields its
// parameters give, published when the row says so, and the worker gives the
// back end what the direct call gives it. Recorded into a display list, one
// that frees or releases makes the list one that is performed once.
TEST_F(GfxDeviceWorkerTest, EveryOperationWithACommandFromItsRowIsWrittenAsListedAndReplayedAsTheDirectCall)
{
    RecordingGfxDevice* direct = MakeDirectDevice();
    // The base behaviour of the job waits and of dynamic batching would run
    // the sampled jobs: both devices only log them.
    for (GfxOperation operation : {kGfxOpWaitAllGeometryJobs, kGfxOpEndDynamicBatching})
    {
        direct->SetHook(
            operation, [](void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) {}, nullptr);
        m_Backend->SetHook(
            operation, [](void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) {}, nullptr);
    }
    int replayed = 0;
    for (uint32_t start = 0; start < 8; start += 4)
    {
        for (const ThreadedRow& row : kThreadedRows)
        {
            SCOPED_TRACE(GetGfxCommandName(row.id));
            s_SampleBuffer = MakeBuffer(64);
            Run(0);
            const uint32_t before =
                CallDirectlyThenThroughTheClient(row.slot, *direct, *m_Client, *m_Backend, start, [this](int commands) { Run(commands); });
            ASSERT_EQ(Stream().GetWritePosition() - before, GetGfxCommandPayloadBytes(row.id, before)) << "at " << before;
            uint32_t written = 0;
            std::memcpy(&written, Stream().GetRingBase() + before, sizeof(written));
            EXPECT_EQ(written, row.id);
            EXPECT_EQ(Stream().GetPublishedWritePosition() == Stream().GetWritePosition(), row.submits) << "at " << before;
            Run(1);
            EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition()) << "at " << before;
            // The client's own copy of the matrices asks the back end for its
            // projection conventions (arithmetic only).
            std::vector<std::string> calls = Calls();
            calls.erase(std::remove_if(calls.begin(), calls.end(),
                                       [](const std::string& line) { return line.rfind("CalculateDeviceProjection", 0) == 0; }),
                        calls.end());
            EXPECT_EQ(NormalizedCalls(calls, Stream()), NormalizedCalls(direct->GetOuterCallLines(), Stream())) << "at " << before;
            m_Client->DeleteBuffer(s_SampleBuffer);
            Run(1);
            ++replayed;
        }
    }
    EXPECT_EQ(replayed, 2 * static_cast<int>(std::size(kThreadedRows)));

    for (const ThreadedRow& row : kThreadedRows)
    {
        SCOPED_TRACE(GetGfxCommandName(row.id));
        s_SampleBuffer = MakeBuffer(64);
        ASSERT_TRUE(m_Client->BeginRecording());
        kArgumentSampledOperations[row.slot - kGfxFirstOperationSlot].invoke(*m_Client);
        EXPECT_EQ(m_Client->GetCurrentRecordingContext().notReplayable, row.once);
        ThreadedDisplayList* list = nullptr;
        EXPECT_EQ(m_Client->EndRecording(&list, nullptr), !row.once);
        EXPECT_EQ(list == nullptr, row.once);
        if (list != nullptr)
            list->Release();
        // The list's call (or what it held, performed once), then the
        // buffer's deletion.
        m_Client->DeleteBuffer(s_SampleBuffer);
        Stream().WriteSubmitData();
        for (int i = 0; i < 16 && Stream().GetReadPosition() != Stream().GetWritePosition(); ++i)
            m_Worker->RunCommand(Stream());
        GfxDeviceWorker::PublishReadPosition(Stream());
        EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
    }
    DestroyDirectDevice(direct);
}
} // namespace

namespace
{
// What the back end's hooks saw of the arrays behind a call's pointers.
std::vector<std::string> s_Seen;

std::string BytesText(const void* data, size_t size)
{
    std::string text;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        text += Format("%02x", bytes != nullptr ? bytes[i] : 0).c_str();
    return text;
}

void SeeTextures(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    s_Seen.push_back(BytesText(call.Get<const GfxTextureParam*>(2), sizeof(GfxTextureParam) * static_cast<size_t>(call.Get<int>(1))));
}

void SeeDraw(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    s_Seen.push_back(BytesText(call.Get<const VertexStreamSource*>(2), sizeof(VertexStreamSource) * static_cast<size_t>(call.Get<int>(3))) +
                     "|" +
                     BytesText(call.Get<const DrawBuffersRange*>(4), sizeof(DrawBuffersRange) * static_cast<size_t>(call.Get<int>(5))));
}

void SeeConstantBuffer(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    s_Seen.push_back(Format("%d:", static_cast<int>(call.Get<uint64_t>(2))).c_str() +
                     BytesText(call.Get<const void*>(1), static_cast<size_t>(call.Get<uint64_t>(2))));
}

void SeeBufferUpload(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const GfxBuffer* buffer = call.Get<GfxBuffer*>(0);
    const void* data = call.Get<const void*>(1);
    s_Seen.push_back(data == nullptr ? std::string("null") : BytesText(data, static_cast<size_t>(buffer->GetBufferSize())));
}
} // namespace

// The arrays and data blocks the client copies arrive byte for byte; empty
// arrays still make the call.
TEST_F(GfxDeviceWorkerTest, CopiedArraysAndBlocksReachTheBackEndByteForByte)
{
    m_Backend->SetHook(kGfxOpSetTextures, &SeeTextures, nullptr);
    m_Backend->SetHook(kGfxOpDrawBuffers, &SeeDraw, nullptr);
    m_Backend->SetHook(kGfxOpUpdateConstantBuffer, &SeeConstantBuffer, nullptr);
    m_Backend->SetHook(kGfxOpUploadBuffer, &SeeBufferUpload, nullptr);
    GfxBuffer* buffer = MakeBuffer(20);
    Run(0);
    const GfxTextureParam textures[2] = {{0, 1, 0, TextureID(31)}, {3, -1, 0, TextureID(32)}};
    const VertexStreamSource streams[2] = {{buffer, 12}, {nullptr, 0}};
    DrawBuffersRange range{};
    range.topology = 2;
    range.indexCount = 36;
    const uint8_t bytes[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::string seen;
    };
    const Case cases[] = {
        {"two texture bindings", [&] { m_Client->SetTextures(1, 2, textures); }, BytesText(textures, sizeof(textures))},
        {"no texture bindings", [&] { m_Client->SetTextures(1, 0, nullptr); }, ""},
        {"a draw of two streams", [&] { m_Client->DrawBuffers(nullptr, 2, streams, 2, &range, 1, nullptr); },
         BytesText(streams, sizeof(streams)) + "|" + BytesText(&range, sizeof(range))},
        {"a draw of no ranges", [&] { m_Client->DrawBuffers(nullptr, 2, streams, 1, nullptr, 0, nullptr); },
         BytesText(streams, sizeof(VertexStreamSource)) + "|"},
        {"a constant buffer of 10 bytes", [&] { m_Client->UpdateConstantBuffer(nullptr, bytes, 10); }, "10:" + BytesText(bytes, 10)},
        {"a constant buffer without data", [&] { m_Client->UpdateConstantBuffer(nullptr, nullptr, 10); }, "0:"},
        {"a constant buffer of size 0", [&] { m_Client->UpdateConstantBuffer(nullptr, bytes, 0); }, "0:"},
        {"a buffer upload, copied", [&] { m_Client->UploadBuffer(buffer, bytes, 0); }, BytesText(bytes, sizeof(bytes))},
        {"a buffer upload by pointer", [&] { m_Client->UploadBuffer(buffer, bytes, 1); }, BytesText(bytes, sizeof(bytes))},
        {"a buffer upload without data", [&] { m_Client->UploadBuffer(buffer, nullptr, 0); }, "null"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Seen.clear();
        const uint32_t before = Stream().GetWritePosition();
        c.call();
        EXPECT_GT(Stream().GetWritePosition(), before);
        // Draws, constant-buffer updates and uploads are published at once;
        // bindings go with the next published command.
        const bool binding = std::strstr(c.what, "texture") != nullptr;
        EXPECT_EQ(Stream().GetPublishedWritePosition() == Stream().GetWritePosition(), !binding);
        Run(1);
        EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
        EXPECT_EQ(s_Seen, std::vector<std::string>{c.seen});
    }
    m_Client->DeleteBuffer(buffer);
    Run(1);
}

namespace
{
void SeeFence(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    s_Seen.push_back(std::to_string(call.Get<int&>(0)));
}
} // namespace

// A job wait records the fence once and leaves the caller's -1; a wait on -1
// records nothing.
TEST_F(GfxDeviceWorkerTest, AJobWaitIsRecordedOnceAndClearsTheCallersFence)
{
    m_Backend->SetHook(kGfxOpWaitGeometryJob, &SeeFence, nullptr);
    s_Seen.clear();
    int fence = 7;
    const uint32_t before = Stream().GetWritePosition();
    m_Client->WaitGeometryJob(fence);
    EXPECT_EQ(fence, -1);
    const uint32_t afterFirst = Stream().GetWritePosition();
    EXPECT_EQ(afterFirst - before, 8u);
    m_Client->WaitGeometryJob(fence);
    EXPECT_EQ(Stream().GetWritePosition(), afterFirst);
    Run(1);
    EXPECT_EQ(s_Seen, std::vector<std::string>{"7"});
}

namespace
{
GpuProgram* const kStageProgram0 = reinterpret_cast<GpuProgram*>(uintptr_t(0x5000));
GpuProgram* const kStageProgram4 = reinterpret_cast<GpuProgram*>(uintptr_t(0x5400));
GpuProgramParameters* const kStageParameters0 = reinterpret_cast<GpuProgramParameters*>(uintptr_t(0x6000));
GpuProgramParameters* const kStageParameters4 = reinterpret_cast<GpuProgramParameters*>(uintptr_t(0x6400));

// Stage 0 has a program of kind 6 (which runs stages 1 and 2 too), stage 4
// one of kind 1; the values of a stage are stage + 1 repeated 4 x stage + 3
// times, followed by the first byte of the caller's sheet address.
bool StageProgram(const GfxShaderStageEntry*, int stage, GpuProgram** outProgram, GpuProgramParameters** outParameters, int32_t* outKind)
{
    *outProgram = stage == 0 ? kStageProgram0 : (stage == 4 ? kStageProgram4 : nullptr);
    *outParameters = stage == 0 ? kStageParameters0 : (stage == 4 ? kStageParameters4 : nullptr);
    *outKind = stage == 0 ? 6 : 1;
    return *outProgram != nullptr;
}

void StageValues(const GfxShaderStageEntry*, int stage, const ShaderPropertySheet* properties, dynamic_array<uint8_t>& buffer, uint64_t,
                 GpuProgramPatchList*, bool*)
{
    for (int i = 0; i < 4 * stage + 3; ++i)
        buffer.push_back(static_cast<uint8_t>(stage + 1));
    buffer.push_back(static_cast<uint8_t>(reinterpret_cast<uintptr_t>(properties)));
}

void SeeStages(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    GpuProgram* const* programs = call.Get<GpuProgram* const*>(0);
    GpuProgramParameters* const* parameters = call.Get<GpuProgramParameters* const*>(1);
    const uint8_t* const* values = call.Get<const uint8_t* const*>(2);
    std::string seen;
    for (int stage = 0; stage < 6; ++stage)
    {
        seen += Format("%d:%p,%p,", stage, static_cast<void*>(programs[stage]), static_cast<void*>(parameters[stage])).c_str();
        seen += values[stage] == nullptr ? std::string("none") : BytesText(values[stage], static_cast<size_t>(4 * stage + 4));
        seen += ";";
    }
    s_Seen.push_back(seen);
}
} // namespace

// The stages' programs, parameter blocks and values reach the back end's
// SetShadersThreadable alike whether recorded or forwarded (while this
// thread holds the device); the active stages are the client's answer.
TEST_F(GfxDeviceWorkerTest, ShadersSetOnTheMainThreadReachTheBackEndAsItsThreadableForm)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    gfxDeviceServicesSeam->getShaderStageProgram = &StageProgram;
    gfxDeviceServicesSeam->writeShaderStageValues = &StageValues;
    m_Backend->SetHook(kGfxOpSetShadersThreadable, &SeeStages, nullptr);
    const ShaderPropertySheet* sheet = reinterpret_cast<const ShaderPropertySheet*>(uintptr_t(0x7A5));
    GfxShaderStageEntry* entries = reinterpret_cast<GfxShaderStageEntry*>(uintptr_t(0x8000));

    s_Seen.clear();
    m_Client->SetShadersMainThread(entries, sheet, nullptr);
    EXPECT_EQ(Stream().GetPublishedWritePosition(), Stream().GetWritePosition());
    Run(1);
    EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
    const bool expectedActive[6] = {true, true, true, false, true, false};
    for (int stage = 0; stage < 6; ++stage)
        EXPECT_EQ(m_Client->IsShaderStageActive(stage), expectedActive[stage]) << stage;
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpSetShadersMainThread), 0);

    m_Client->BeginThreadAccess();
    Run(1);
    m_Client->SetShadersMainThread(entries, sheet, nullptr);
    m_Client->EndThreadAccess();
    Run(1);
    ASSERT_EQ(s_Seen.size(), 2u);
    EXPECT_EQ(s_Seen[0], s_Seen[1]);
    EXPECT_NE(s_Seen[0].find("0:0x5000,0x6000,010101a5"), std::string::npos) << s_Seen[0];
    std::string stage4 = "4:0x5400,0x6400,";
    for (int i = 0; i < 19; ++i)
        stage4 += "05";
    EXPECT_NE(s_Seen[0].find(stage4 + "a5"), std::string::npos) << s_Seen[0];
    EXPECT_NE(s_Seen[0].find("1:(nil),(nil),none"), std::string::npos) << s_Seen[0];
}

namespace
{
std::vector<GpuProgramParameters*> s_ReleasedParameters;
} // namespace

// A parameter block handed to the client is deleted only after the render
// thread has performed the commands recorded before, which may name it; while
// this thread holds the device, at once.
TEST_F(GfxDeviceWorkerTest, ParameterBlocksAreDeletedAfterTheCommandsBeforeThem)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    gfxDeviceServicesSeam->releaseGpuProgramParameters = [](GpuProgramParameters* parameters)
    { s_ReleasedParameters.push_back(parameters); };
    s_ReleasedParameters.clear();
    GpuProgramParameters* first = reinterpret_cast<GpuProgramParameters*>(uintptr_t(0x9100));
    GpuProgramParameters* second = reinterpret_cast<GpuProgramParameters*>(uintptr_t(0x9200));
    m_Client->DestroyGpuProgramParameters(first);
    EXPECT_TRUE(s_ReleasedParameters.empty());
    Run(1);
    EXPECT_EQ(s_ReleasedParameters, std::vector<GpuProgramParameters*>{first});
    m_Client->BeginThreadAccess();
    Run(1);
    m_Client->DestroyGpuProgramParameters(second);
    EXPECT_EQ(s_ReleasedParameters, (std::vector<GpuProgramParameters*>{first, second}));
    m_Client->EndThreadAccess();
    Run(1);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpDestroyGpuProgramParameters), 2);
}

namespace
{
void SeeName(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const char* name = call.Get<const char*>(1);
    s_Seen.push_back(name != nullptr ? name : "null");
}

void SeeArrayUpload(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const uint64_t size = call.Get<uint64_t>(2) * static_cast<uint64_t>(call.Get<int>(5));
    s_Seen.push_back(std::to_string(size) + ":" + BytesText(call.Get<const uint8_t*>(1), static_cast<size_t>(size)));
}

void SeeCubeArrayUpload(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const uint64_t size = call.Get<uint64_t>(2) * static_cast<uint64_t>(call.Get<int>(4)) * 6;
    s_Seen.push_back(std::to_string(size) + ":" + BytesText(call.Get<const uint8_t*>(1), static_cast<size_t>(size)));
}

void SeeUploadPointer(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    s_Seen.push_back(Format("%p", static_cast<const void*>(call.Get<const uint8_t*>(2))).c_str());
}
} // namespace

// Texture names take their length + 1 bytes padded to 4; array uploads carry
// the element size times the count (cubes: the face size times 6 per cube);
// an upload by pointer carries the caller's pointer only.
TEST_F(GfxDeviceWorkerTest, TextureNamesAndUploadBlocksTakeTheirListedSizes)
{
    m_Backend->SetHook(kGfxOpSetTextureName, &SeeName, nullptr);
    m_Backend->SetHook(kGfxOpUploadTexture2DArray, &SeeArrayUpload, nullptr);
    m_Backend->SetHook(kGfxOpUploadTextureCubeArray, &SeeCubeArrayUpload, nullptr);
    m_Backend->SetHook(kGfxOpUploadTexture2D, &SeeUploadPointer, nullptr);
    std::vector<uint8_t> pixels(12288);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    struct Case
    {
        const char* what;
        std::function<void()> call;
        uint32_t bytes; // written after the id and the listed head
        std::string seen;
    };
    const Case cases[] = {
        {"a five-character name", [&] { m_Client->SetTextureName(TextureID(12), "abcde"); }, 8, "abcde"},
        {"a null name", [&] { m_Client->SetTextureName(TextureID(12), nullptr); }, 0, "null"},
        {"a 2D array of three 4096-byte elements",
         [&] { m_Client->UploadTexture2DArray(TextureID(13), pixels.data(), 4096, 32, 32, 3, GraphicsFormat(4), 1, 0); }, 12288,
         "12288:" + BytesText(pixels.data(), 12288)},
        {"two cubes of 1024-byte faces",
         [&] { m_Client->UploadTextureCubeArray(TextureID(14), pixels.data(), 1024, 16, 2, GraphicsFormat(4), 1, 0); }, 12288,
         "12288:" + BytesText(pixels.data(), 12288)},
        {"a 2D upload by pointer",
         [&] { m_Client->UploadTexture2D(TextureID(15), kTexDim2D, pixels.data(), 12288, 64, 48, GraphicsFormat(4), 1, 1, 0); }, 8,
         Format("%p", static_cast<const void*>(pixels.data())).c_str()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Seen.clear();
        // Start each at an 8-byte position, so the pointer needs no padding.
        if (Stream().GetWritePosition() % 8 != 0)
        {
            m_Client->FlushDeviceState();
            Run(1);
        }
        const uint32_t before = Stream().GetWritePosition();
        c.call();
        const uint32_t id = Stream().GetRingBase()[before] | (Stream().GetRingBase()[before + 1] << 8) |
                            (Stream().GetRingBase()[before + 2] << 16) | (Stream().GetRingBase()[before + 3] << 24);
        EXPECT_EQ(Stream().GetWritePosition() - before, GetGfxCommandPayloadBytes(id, before) + c.bytes);
        Run(1);
        EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
        EXPECT_EQ(s_Seen, std::vector<std::string>{c.seen});
    }
    // The name's length travels before it: 6 for "abcde".
    const uint32_t before = Stream().GetWritePosition();
    m_Client->SetTextureName(TextureID(12), "abcde");
    uint32_t length = 0;
    std::memcpy(&length, Stream().GetRingBase() + before + 8, sizeof(length));
    EXPECT_EQ(length, 6u);
    Run(1);
}

namespace
{
// The back end's readbacks: a request leaves its record in flight, an update
// settles it when told so.
int32_t s_StatusAfterUpdate = 1;

void RequestInFlight(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    if (GfxAsyncReadbackData* data = call.Get<GfxAsyncReadbackData*>(0))
        data->status = 1;
}

void UpdateToStatus(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    if (GfxAsyncReadbackData* data = call.Get<GfxAsyncReadbackData*>(0))
        data->status = s_StatusAfterUpdate;
}
} // namespace

// The client's readback record: 2147483647 before a request, 1 from a request
// until an update sees the render thread's handling of the latest one, then
// the back end's status; updates of a settled record write nothing.
TEST_F(GfxDeviceWorkerTest, ReadbackStatusFollowsTheRenderThreadsHandlingOfTheLatestRequest)
{
    m_Backend->SetHook(kGfxOpRequestAsyncReadback, &RequestInFlight, nullptr);
    m_Backend->SetHook(kGfxOpUpdateAsyncReadbackData, &UpdateToStatus, nullptr);
    s_StatusAfterUpdate = 1;
    GfxAsyncReadbackData* data = m_Client->CreateAsyncReadbackData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->status, 2147483647);
    Run(1);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpCreateAsyncReadbackData), 1);

    // Before any request an update writes nothing.
    uint32_t at = Stream().GetWritePosition();
    m_Client->UpdateAsyncReadbackData(data, false);
    EXPECT_EQ(Stream().GetWritePosition(), at);
    EXPECT_EQ(data->status, 2147483647);

    AsyncReadbackRequestDesc request;
    request.sourceID = 9;
    request.width = 16;
    m_Client->RequestAsyncReadback(data, &request);
    EXPECT_EQ(data->status, 1);
    // Not handled yet: every update writes one command and the status stays 1.
    at = Stream().GetWritePosition();
    m_Client->UpdateAsyncReadbackData(data, false);
    EXPECT_GT(Stream().GetWritePosition(), at);
    EXPECT_EQ(data->status, 1);
    // A second request before the render thread handled the first: the
    // first one's status is not taken.
    m_Client->RequestAsyncReadback(data, &request);
    Run(2);
    s_StatusAfterUpdate = 0;
    m_Client->UpdateAsyncReadbackData(data, false);
    EXPECT_EQ(data->status, 1);
    Run(2);
    // Handled: the back end said done.
    m_Client->UpdateAsyncReadbackData(data, false);
    EXPECT_EQ(data->status, 0);
    at = Stream().GetWritePosition();
    m_Client->UpdateAsyncReadbackData(data, true);
    EXPECT_EQ(Stream().GetWritePosition(), at);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpRequestAsyncReadback), 2);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpUpdateAsyncReadbackData), 2);

    // While this thread holds the device the back end answers at once, and
    // a later update does not go back to an older published status.
    m_Client->BeginThreadAccess();
    Run(1);
    s_StatusAfterUpdate = 1;
    m_Client->RequestAsyncReadback(data, &request);
    EXPECT_EQ(data->status, 1);
    s_StatusAfterUpdate = 0;
    m_Client->UpdateAsyncReadbackData(data, false);
    EXPECT_EQ(data->status, 0);
    m_Client->EndThreadAccess();
    Run(1);
    m_Client->UpdateAsyncReadbackData(data, false);
    EXPECT_EQ(data->status, 0);

    m_Client->DeleteAsyncReadbackData(data);
    Run(1);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpDeleteAsyncReadbackData), 1);
}

namespace
{
void SeePluginData(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    s_Seen.push_back(std::to_string(call.Get<int>(1)) + ":" + std::to_string(call.Get<uint32_t>(3)) + ":" +
                     BytesText(call.Get<void*>(2), 12));
}

void SeeComputeResources(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const ComputeResourceBindings& b = call.Get<const ComputeResourceBindings&>(0);
    std::string seen = Format("%d,%d,%d,%d", b.textureCount, b.samplerCount, b.bufferCount, b.randomWriteCount).c_str();
    for (int i = 0; i < b.textureCount; ++i)
        seen += Format(";t%u/%d/%d/%d", b.textureIDs[i].m_ID, b.textureSecondary[i], b.textureBindings[i], b.textureSamplers[i]).c_str();
    for (int i = 0; i < b.bufferCount; ++i)
        seen += Format(";b%u/%d/%llu", b.bufferIDs[i].m_ID, b.bufferBindings[i], static_cast<unsigned long long>(b.bufferCounterData[i]))
                    .c_str();
    for (int i = 0; i < b.randomWriteCount; ++i)
        seen += Format(";r%u/%u/%d/%u/%x/%llu", b.randomWriteBufferIDs[i].m_ID, b.randomWriteTextureIDs[i].m_ID, b.randomWriteSecondary[i],
                       b.randomWriteMipLevels[i], b.randomWriteBindings[i], static_cast<unsigned long long>(b.randomWriteCounterData[i]))
                    .c_str();
    s_Seen.push_back(seen);
}
} // namespace

// Plug-in data is copied up to its size, or carried by pointer for a size of
// 0; the back end receives a size of 0 either way.
TEST_F(GfxDeviceWorkerTest, PluginEventDataIsCopiedUpToItsSizeOrCarriedByPointer)
{
    m_Backend->SetHook(kGfxOpIssuePluginEventAndData, &SeePluginData, nullptr);
    uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const GfxPluginEventAndDataFunction callback = [](int, void*) {};
    s_Seen.clear();
    uint32_t before = Stream().GetWritePosition();
    m_Client->IssuePluginEventAndData(callback, 4, data, 12);
    const uint32_t copied = Stream().GetWritePosition() - before;
    // The data changes before the render thread runs: the copy is taken.
    data[0] = 99;
    Run(1);
    before = Stream().GetWritePosition();
    m_Client->IssuePluginEventAndData(callback, 5, data, 0);
    const uint32_t carried = Stream().GetWritePosition() - before;
    data[1] = 98;
    Run(1);
    EXPECT_EQ(copied, GetGfxCommandPayloadBytes(kGfxCommandIssuePluginEventAndData, before - copied) + 12);
    EXPECT_EQ(carried, GetGfxCommandPayloadBytes(kGfxCommandIssuePluginEventAndData, before) + 8);
    EXPECT_EQ(s_Seen, (std::vector<std::string>{"4:0:0102030405060708090a0b0c", "5:0:63620304"
                                                                                "05060708090a0b0c"}));
}

// The compute bindings record: four counts (all 0: four 32-bit zeros) and
// each group's arrays after its count; the back end's record reads them.
TEST_F(GfxDeviceWorkerTest, ComputeBindingsTravelGroupByGroup)
{
    m_Backend->SetHook(kGfxOpUpdateComputeResources, &SeeComputeResources, nullptr);
    s_Seen.clear();
    ComputeResourceBindings empty{};
    uint32_t before = Stream().GetWritePosition();
    m_Client->UpdateComputeResources(empty);
    EXPECT_EQ(Stream().GetWritePosition() - before, 4u + 16u);
    uint32_t counts[4] = {1, 1, 1, 1};
    std::memcpy(counts, Stream().GetRingBase() + before + 4, sizeof(counts));
    EXPECT_EQ(counts[0] | counts[1] | counts[2] | counts[3], 0u);
    EXPECT_EQ(Stream().GetPublishedWritePosition() == Stream().GetWritePosition(), false);
    Run(1);

    const TextureID textureIDs[2] = {TextureID(21), TextureID(22)};
    const int32_t secondary[2] = {1, 2}, bindings[2] = {3, 4}, samplers[2] = {5, 6};
    ComputeBufferID bufferIDs[1];
    bufferIDs[0].m_ID = 31;
    const int32_t bufferBindings[1] = {7};
    const uint64_t counters[1] = {0x100000002ull};
    ComputeBufferID targetBuffers[1];
    targetBuffers[0].m_ID = 41;
    const TextureID targetTextures[1] = {TextureID(42)};
    const int32_t targetSecondary[1] = {8};
    const uint8_t mips[1] = {3};
    const uint32_t targetBindings[1] = {0x80000002u};
    const uint64_t targetCounters[1] = {5};
    ComputeResourceBindings full{};
    full.textureCount = 2;
    full.textureIDs = textureIDs;
    full.textureSecondary = secondary;
    full.textureBindings = bindings;
    full.textureSamplers = samplers;
    full.bufferCount = 1;
    full.bufferIDs = bufferIDs;
    full.bufferBindings = bufferBindings;
    full.bufferCounterData = counters;
    full.randomWriteCount = 1;
    full.randomWriteBufferIDs = targetBuffers;
    full.randomWriteTextureIDs = targetTextures;
    full.randomWriteSecondary = targetSecondary;
    full.randomWriteMipLevels = mips;
    full.randomWriteBindings = targetBindings;
    full.randomWriteCounterData = targetCounters;
    m_Client->UpdateComputeResources(full);
    Run(1);
    EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
    EXPECT_EQ(s_Seen, (std::vector<std::string>{"0,0,0,0", "2,0,1,1;t21/1/3/5;t22/2/4/6;b31/7/4294967298;r41/42/8/3/80000002/5"}));
}

// Answers and state the client keeps: random-write targets need the
// capability; an unchanged single-pass stereo mode writes nothing.
TEST_F(GfxDeviceWorkerTest, RandomWriteTargetsAndStereoModeAreTheClientsOwn)
{
    const uint32_t savedCaps = GetGraphicsCaps().shaderCaps;
    GetGraphicsCaps().shaderCaps = savedCaps & ~(1u << 15);
    m_Client->SetRandomWriteTargetTexture(0, TextureID(12));
    EXPECT_FALSE(m_Client->HasRandomWriteTargets());
    GetGraphicsCaps().shaderCaps = savedCaps | (1u << 15);
    EXPECT_TRUE(m_Client->HasRandomWriteTargets());
    m_Client->ClearRandomWriteTargets();
    EXPECT_FALSE(m_Client->HasRandomWriteTargets());
    GetGraphicsCaps().shaderCaps = savedCaps;
    Run(2);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpHasRandomWriteTargets), 0);

    const uint32_t before = Stream().GetWritePosition();
    m_Client->SetSinglePassStereo(m_Client->GetSinglePassStereo());
    EXPECT_EQ(Stream().GetWritePosition(), before);
    m_Client->SetSinglePassStereo(2);
    EXPECT_EQ(m_Client->GetSinglePassStereo(), 2);
    Run(1);
    EXPECT_EQ(m_Backend->GetSinglePassStereo(), 2);
}

namespace
{
void SeeComputeProgramName(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
{
    const char* name = call.Get<const char*>(2);
    s_Seen.push_back(std::string(name != nullptr ? name : "null") + ":" + std::to_string(call.Get<uint64_t>(1)));
    ComputeProgramHandle handle = reinterpret_cast<ComputeProgramHandle>(uintptr_t(0xC0DE0 + s_Seen.size()));
    std::memcpy(result, &handle, sizeof(handle));
}

void SeeProgramUse(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    s_Seen.push_back(
        Format("%s(%p)", GetGfxOperationName(call.GetOperation()), static_cast<void*>(call.Get<ComputeProgramHandle>(0))).c_str());
}

void SeeProgramDestroyed(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    s_Seen.push_back(Format("Destroy(%p)", static_cast<void*>(call.Get<ComputeProgramHandle&>(0))).c_str());
}

void MakeConstantBuffers(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const int count = call.Get<int>(0);
    const uint32_t* sizes = call.Get<const uint32_t*>(1);
    ConstantBufferHandle* out = call.Get<ConstantBufferHandle*>(2);
    std::string seen = "create";
    for (int i = 0; i < count; ++i)
    {
        seen.append(" ").append(std::to_string(sizes[i]));
        out[i] = reinterpret_cast<ConstantBufferHandle>(uintptr_t(0xCB000 + sizes[i]));
    }
    s_Seen.push_back(seen);
}

void SeeConstantBufferHandles(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const int count = call.Get<int>(0);
    const ConstantBufferHandle* handles = call.Get<const ConstantBufferHandle*>(1);
    std::string seen = call.GetOperation() == kGfxOpDestroyComputeConstantBuffers ? "destroy" : "update";
    for (int i = 0; i < count; ++i)
        seen += Format(" %x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(handles[i]) - 0xCB000)).c_str();
    s_Seen.push_back(seen);
}
} // namespace

// Compute programs and constant buffers are the client's boxes: the back end
// gets its own handles, filled in on the render thread; a nameless program
// gets no name; any number of constant buffers passes in one call.
TEST_F(GfxDeviceWorkerTest, ComputeProgramsAndConstantBuffersAreBoxesTheBackEndFills)
{
    m_Backend->SetHook(kGfxOpCreateComputeProgram, &SeeComputeProgramName, nullptr);
    m_Backend->SetHook(kGfxOpSetComputeProgram, &SeeProgramUse, nullptr);
    m_Backend->SetHook(kGfxOpDispatchComputeProgram, &SeeProgramUse, nullptr);
    m_Backend->SetHook(kGfxOpDestroyComputeProgram, &SeeProgramDestroyed, nullptr);
    m_Backend->SetHook(kGfxOpCreateComputeConstantBuffers, &MakeConstantBuffers, nullptr);
    m_Backend->SetHook(kGfxOpDestroyComputeConstantBuffers, &SeeConstantBufferHandles, nullptr);
    m_Backend->SetHook(kGfxOpUpdateComputeConstantBuffers, &SeeConstantBufferHandles, nullptr);
    s_Seen.clear();
    const uint8_t code[6] = {1, 2, 3, 4, 5, 6};
    uint32_t before = Stream().GetWritePosition();
    ComputeProgramHandle nameless = m_Client->CreateComputeProgram(code, sizeof(code), nullptr);
    // The record, no name bytes, the code padded to 8.
    EXPECT_EQ(Stream().GetWritePosition() - before, GetGfxCommandPayloadBytes(kGfxCommandCreateComputeProgram, before) + 8);
    ComputeProgramHandle named = m_Client->CreateComputeProgram(code, sizeof(code), "Skin");
    ASSERT_NE(nameless, nullptr);
    m_Client->SetComputeProgram(named);
    m_Client->DispatchComputeProgram(named, 1, 2, 3);
    m_Client->SetComputeProgram(nullptr);
    m_Client->DispatchComputeProgram(nullptr, 1, 1, 1);
    ComputeProgramHandle none = nullptr;
    before = Stream().GetWritePosition();
    m_Client->DestroyComputeProgram(none);
    EXPECT_EQ(Stream().GetWritePosition(), before);
    m_Client->DestroyComputeProgram(named);
    EXPECT_EQ(named, nullptr);
    Run(5);
    EXPECT_EQ(s_Seen,
              (std::vector<std::string>{"null:6", "Skin:6", Format("SetComputeProgram(%p)", reinterpret_cast<void*>(0xC0DE2)).c_str(),
                                        Format("DispatchComputeProgram(%p)", reinterpret_cast<void*>(0xC0DE2)).c_str(),
                                        Format("Destroy(%p)", reinterpret_cast<void*>(0xC0DE2)).c_str()}));
    m_Client->DestroyComputeProgram(nameless);
    Run(1);

    // Twenty constant buffers: more than the back end's usual sixteen.
    s_Seen.clear();
    uint32_t sizes[20];
    ConstantBufferHandle buffers[20];
    std::string created = "create", used = "update";
    for (uint32_t i = 0; i < 20; ++i)
    {
        sizes[i] = 16 * (i + 1);
        created.append(" ").append(std::to_string(sizes[i]));
        used += Format(" %x", sizes[i]).c_str();
    }
    m_Client->CreateComputeConstantBuffers(20, sizes, buffers);
    const uint8_t data[64] = {};
    const uint32_t offsets[20] = {};
    const int32_t binds[20] = {};
    m_Client->UpdateComputeConstantBuffers(0, buffers, 1, sizeof(data), data, sizes, offsets, binds);
    m_Client->UpdateComputeConstantBuffers(20, buffers, 1, sizeof(data), data, sizes, offsets, binds);
    m_Client->DestroyComputeConstantBuffers(20, buffers);
    EXPECT_EQ(buffers[19], nullptr);
    Run(3);
    std::string destroyed = used;
    destroyed.replace(0, 6, "destroy");
    EXPECT_EQ(s_Seen, (std::vector<std::string>{created, used, destroyed}));
}

namespace
{
// The back end's dynamic buffer: keeps what it was asked for and given.
class TestBackendVBO : public DynamicVBO
{
public:
    explicit TestBackendVBO(GfxDevice& device) : DynamicVBO(device) {}
    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                  void** outIndices) override
    {
        log.push_back(Format("get %u %u %u %d", vertexStride, vertexCount, indexCount, topology).c_str());
        vertices.assign(size_t(vertexCount) * vertexStride, 0);
        indices.assign(size_t(indexCount) * 2, 0);
        *outVertices = vertices.data();
        if (outIndices != nullptr)
            *outIndices = indices.data();
        return true;
    }
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        log.push_back(Format("release %u %u ", verticesWritten, indicesWritten).c_str() + BytesText(vertices.data(), vertices.size()) +
                      "|" + BytesText(indices.data(), indices.size()));
    }
    void DrawChunk(VertexDeclaration*) override { log.push_back("draw"); }
    void ReleaseRetiredBuffers() override { log.push_back("retire"); }

    std::vector<std::string> log;
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> indices;
};
TestBackendVBO* s_BackendVBO = nullptr;
} // namespace

// The client's dynamic buffer: a chunk's bytes travel to a chunk of the back
// end's buffer; empty chunks send nothing; an unusable back end still takes
// the bytes off the stream and draws nothing.
TEST_F(GfxDeviceWorkerTest, DynamicGeometryReachesTheBackEndsBufferThroughTheStream)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    TestBackendVBO backendVBO(*m_Backend);
    s_BackendVBO = &backendVBO;
    gfxDeviceServicesSeam->createDynamicVBO = [](GfxDevice&, MemLabelId) -> DynamicVBO* { return s_BackendVBO; };
    gfxDeviceServicesSeam->destroyDynamicVBO = [](DynamicVBO*, MemLabelId) {};
    DynamicVBO* vbo = m_Client->GetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    EXPECT_NE(vbo, static_cast<DynamicVBO*>(&backendVBO));

    void* vertices = reinterpret_cast<void*>(1);
    void* indices = reinterpret_cast<void*>(1);
    EXPECT_TRUE(vbo->GetChunk(12, 0, 0, 0, &vertices, &indices));
    EXPECT_EQ(vertices, nullptr);
    EXPECT_EQ(indices, nullptr);
    uint32_t before = Stream().GetWritePosition();
    vbo->ReleaseChunk(0, 0);
    vbo->DrawChunk(nullptr);
    EXPECT_EQ(Stream().GetWritePosition(), before);

    // Indices asked for but none written: nothing is sent.
    ASSERT_TRUE(vbo->GetChunk(4, 3, 6, 0, &vertices, &indices));
    vbo->ReleaseChunk(3, 0);
    EXPECT_EQ(Stream().GetWritePosition(), before);

    ASSERT_TRUE(vbo->GetChunk(4, 3, 6, 0, &vertices, &indices));
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    for (int i = 0; i < 12; ++i)
        static_cast<uint8_t*>(vertices)[i] = static_cast<uint8_t>(i + 1);
    static_cast<uint16_t*>(indices)[0] = 0x0201;
    static_cast<uint16_t*>(indices)[1] = 0x0403;
    vbo->ReleaseChunk(2, 2);
    vbo->DrawChunk(nullptr);
    vbo->ReleaseRetiredBuffers();
    Run(3);
    EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
    EXPECT_EQ(backendVBO.log, (std::vector<std::string>{"get 4 2 2 0", "release 2 2 0102030405060708|01020304", "draw", "retire"}));

    backendVBO.log.clear();
    m_Backend->SetAnswer(kGfxOpIsDeviceUsable, false);
    ASSERT_TRUE(vbo->GetChunk(4, 2, 0, 1, &vertices, &indices));
    std::memset(vertices, 7, 8);
    vbo->ReleaseChunk(2, 0);
    vbo->DrawChunk(nullptr);
    Run(2);
    EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
    EXPECT_TRUE(backendVBO.log.empty());
    m_Backend->ClearAnswer(kGfxOpIsDeviceUsable);
}

namespace
{
// A stand-in sheet: its address's low byte is its property count, its flat
// form that many bytes counting up from the count.
int32_t StandInCount(const ShaderPropertySheet* sheet)
{
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(sheet) & 0xFF);
}
} // namespace

// A sheet without properties records nothing; another travels in its flat
// form and is applied from it on the render thread.
TEST_F(GfxDeviceWorkerTest, ShaderPropertiesTravelInTheirFlatFormAndEmptySheetsNotAtAll)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    gfxDeviceServicesSeam->shaderPropertySheetCount = &StandInCount;
    gfxDeviceServicesSeam->flattenedShaderPropertySheetSize = [](const ShaderPropertySheet* sheet)
    { return static_cast<size_t>(StandInCount(sheet)); };
    gfxDeviceServicesSeam->writeFlattenedShaderPropertySheet = [](const ShaderPropertySheet* sheet, void* destination)
    {
        for (int32_t i = 0; i < StandInCount(sheet); ++i)
            static_cast<uint8_t*>(destination)[i] = static_cast<uint8_t>(StandInCount(sheet) + i);
    };
    gfxDeviceServicesSeam->applyFlattenedShaderProperties = [](GfxDevice&, const void* bytes, size_t size)
    { s_Seen.push_back(std::to_string(size) + ":" + BytesText(bytes, size)); };
    s_Seen.clear();
    const uint32_t before = Stream().GetWritePosition();
    m_Client->ApplyShaderProperties(reinterpret_cast<const ShaderPropertySheet*>(uintptr_t(0x1000)));
    m_Client->ApplyShaderProperties(nullptr);
    EXPECT_EQ(Stream().GetWritePosition(), before);
    m_Client->ApplyShaderProperties(reinterpret_cast<const ShaderPropertySheet*>(uintptr_t(0x1005)));
    Run(1);
    EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
    EXPECT_EQ(s_Seen, std::vector<std::string>{"5:0506070809"});
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpApplyShaderProperties), 0);
}

// SetShaderProperties sends a sheet in its flat form too (an empty one not at
// all); while this thread holds the device the back end gets the call itself.
TEST_F(GfxDeviceWorkerTest, SetShaderPropertiesSendsTheSheetInItsFlatForm)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    gfxDeviceServicesSeam->shaderPropertySheetCount = &StandInCount;
    gfxDeviceServicesSeam->flattenedShaderPropertySheetSize = [](const ShaderPropertySheet* sheet)
    { return static_cast<size_t>(StandInCount(sheet)); };
    gfxDeviceServicesSeam->writeFlattenedShaderPropertySheet = [](const ShaderPropertySheet* sheet, void* destination)
    {
        for (int32_t i = 0; i < StandInCount(sheet); ++i)
            static_cast<uint8_t*>(destination)[i] = static_cast<uint8_t>(StandInCount(sheet) + i);
    };
    gfxDeviceServicesSeam->applyFlattenedShaderProperties = [](GfxDevice&, const void* bytes, size_t size)
    { s_Seen.push_back(std::to_string(size) + ":" + BytesText(bytes, size)); };
    m_Backend->SetHook(kGfxOpSetShaderProperties, [](void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) {}, nullptr);
    s_Seen.clear();
    const uint32_t before = Stream().GetWritePosition();
    m_Client->SetShaderProperties(reinterpret_cast<const ShaderPropertySheet*>(uintptr_t(0x2000)));
    EXPECT_EQ(Stream().GetWritePosition(), before);
    m_Client->SetShaderProperties(reinterpret_cast<const ShaderPropertySheet*>(uintptr_t(0x2003)));
    Run(1);
    EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
    EXPECT_EQ(s_Seen, std::vector<std::string>{"3:030405"});
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpSetShaderProperties), 0);

    m_Client->BeginThreadAccess();
    Run(1);
    m_Client->SetShaderProperties(reinterpret_cast<const ShaderPropertySheet*>(uintptr_t(0x2002)));
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpSetShaderProperties), 1);
    m_Client->EndThreadAccess();
    Run(1);
    EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
    EXPECT_EQ(s_Seen.size(), 1u);
}

// Constant-buffer blocks taken while recording are the client's; the render
// thread uploads and frees them; the caller's fence is cleared at once.
TEST_F(GfxDeviceWorkerTest, ConstantBufferBlocksAreUploadedAndFreedOnTheRenderThread)
{
    const uint64_t sizes[2] = {16, 48};
    void* blocks[2] = {};
    m_Client->AllocConstantBufferMemory(blocks, sizes, 2);
    ASSERT_NE(blocks[0], nullptr);
    ASSERT_NE(blocks[1], nullptr);
    std::memset(blocks[0], 1, 16);
    std::memset(blocks[1], 2, 48);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpAllocConstantBufferMemory), 0);
    ConstantBufferHandle buffers[2] = {reinterpret_cast<ConstantBufferHandle>(uintptr_t(0xB1)),
                                       reinterpret_cast<ConstantBufferHandle>(uintptr_t(0xB2))};
    JobFence fence;
    fence.m_Tag = 0;
    m_Client->UpdateConstantBuffers(fence, 2, blocks, buffers, sizes);
    EXPECT_TRUE(fence.IsEmpty());
    Run(1);
    EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpUpdateConstantBuffers), 1);
    // The base upload of each block, which then frees it.
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpUpdateConstantBuffer), 2);
}

namespace
{
RenderSurfaceBase MakeSurface(bool color, uint16_t width, uint16_t height)
{
    RenderSurfaceBase surface{};
    surface.width = width;
    surface.height = height;
    surface.samples = 1;
    surface.mipCount = 1;
    surface.dimension = kTexDim2D;
    surface.isColor = color;
    return surface;
}

void SeeTargets(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const RenderTargetSetup& setup = call.Get<const RenderTargetSetup&>(0);
    s_Seen.push_back(Format("%d %p %p", setup.colorCount, static_cast<void*>(setup.color[0]), static_cast<void*>(setup.depth)).c_str());
}
} // namespace

// Targets: the client answers the active ones; a null entry binds the back
// end's back-buffer surface; colour and depth of different sizes are logged
// and bound anyway; inside a pass the subpass's attachments are the answer.
TEST_F(GfxDeviceWorkerTest, RenderTargetsAreTheClientsAnswerAndNullEntriesBindTheBackBuffer)
{
    RenderSurfaceBase backColor = MakeSurface(true, 64, 32);
    backColor.isBackBuffer = true;
    RenderSurfaceBase backDepth = MakeSurface(false, 64, 32);
    m_Backend->SetAnswer(kGfxOpGetBackBufferColorSurface, &backColor);
    m_Backend->SetAnswer(kGfxOpGetBackBufferDepthSurface, &backDepth);
    m_Backend->SetHook(kGfxOpSetRenderTargets, &SeeTargets, nullptr);
    s_Seen.clear();
    RenderSurfaceBase color = MakeSurface(true, 16, 16);
    RenderSurfaceBase depth = MakeSurface(false, 16, 8);
    LogCapture capture;

    RenderTargetSetup setup = MakeEmptyRenderTargetSetup();
    setup.colorCount = 1;
    m_Client->SetRenderTargets(setup);
    EXPECT_EQ(m_Client->GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(m_Client->GetActiveRenderColorSurface(0), nullptr);
    setup.color[0] = &color;
    setup.depth = &depth;
    m_Client->SetRenderTargets(setup);
    EXPECT_EQ(m_Client->GetActiveRenderColorSurface(0), &color);
    EXPECT_EQ(m_Client->GetActiveRenderDepthSurface(), &depth);
    // The back buffer is not held against the depth surface's size.
    setup.color[0] = &backColor;
    m_Client->SetRenderTargets(setup);
    Run(3);
    EXPECT_EQ(capture.Messages(kLogTypeError),
              std::vector<std::string>{"Dimensions of color surface does not match dimensions of depth surface"});
    EXPECT_EQ(s_Seen, (std::vector<std::string>{Format("1 %p %p", static_cast<void*>(&backColor), static_cast<void*>(&backDepth)).c_str(),
                                                Format("1 %p %p", static_cast<void*>(&color), static_cast<void*>(&depth)).c_str(),
                                                Format("1 %p %p", static_cast<void*>(&backColor), static_cast<void*>(&depth)).c_str()}));

    // A pass of one subpass writing attachment 1 (colour), depth attachment 0.
    RenderSurfaceBase passColor = MakeSurface(true, 16, 8);
    RenderPassSetup pass;
    RenderPassAttachment depthAttachment;
    depthAttachment.surface = &depth;
    RenderPassAttachment colorAttachment;
    colorAttachment.surface = &passColor;
    pass.attachments.push_back(depthAttachment);
    pass.attachments.push_back(colorAttachment);
    SubPassDesc& subPass = pass.subPasses.emplace_back();
    subPass.colors.push_back(1);
    pass.depthAttachmentIndex = 0;
    m_Client->BeginRenderPass(pass);
    EXPECT_EQ(m_Client->GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(m_Client->GetActiveRenderColorSurface(0), &passColor);
    EXPECT_EQ(m_Client->GetActiveRenderColorSurface(1), nullptr);
    EXPECT_EQ(m_Client->GetActiveRenderDepthSurface(), &depth);
    m_Client->EndRenderPass(0);
    Run(1);
    EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
    // The pass bound its targets through the client's SetRenderTargets.
    EXPECT_EQ(s_Seen.back(), Format("1 %p %p", static_cast<void*>(&passColor), static_cast<void*>(&depth)).c_str());
}
