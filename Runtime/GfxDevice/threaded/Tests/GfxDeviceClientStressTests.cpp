#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GPUFencePool.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

// The main thread records tens of thousands of commands of mixed sizes (data
// blocks around half the ring, bindings, draws, dynamic geometry, render
// textures, texture uploads, readbacks, skinning, a render loop's job chunks,
// display lists with shader values patched at each call, lists that wait for
// the render thread while they are recorded, fences, synchronous replies,
// nested thread access) while the render thread
// replays them; the back end sees what a
// device called directly sees.
namespace
{
constexpr uint32_t kRingSize = 64 * 1024;
constexpr int kRounds = 4000;

// The bytes a device's buffer received, through its mapped range.
struct MappedBuffer
{
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kRingSize, 0);
    uint64_t offset = 0;
    std::vector<std::vector<uint8_t>> seen;
};

void MapRange(void* userData, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
{
    MappedBuffer& mapped = *static_cast<MappedBuffer*>(userData);
    mapped.offset = call.Get<uint64_t>(1);
    void* at = mapped.bytes.data() + mapped.offset;
    std::memcpy(result, &at, sizeof(at));
}

// The bytes behind the pointers of the calls that take arrays or data, as
// the back end saw them during each call.
void SeeTextures(void* userData, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(call.Get<const GfxTextureParam*>(2));
    static_cast<MappedBuffer*>(userData)->seen.emplace_back(bytes, bytes + sizeof(GfxTextureParam) * static_cast<size_t>(call.Get<int>(1)));
}

void SeeDraw(void* userData, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    // The streams' strides (their buffers are each device's own), then the
    // ranges.
    const VertexStreamSource* streams = call.Get<const VertexStreamSource*>(2);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < call.Get<int>(3); ++i)
        bytes.push_back(static_cast<uint8_t>(streams[i].stride));
    const uint8_t* ranges = reinterpret_cast<const uint8_t*>(call.Get<const DrawBuffersRange*>(4));
    bytes.insert(bytes.end(), ranges, ranges + sizeof(DrawBuffersRange) * static_cast<size_t>(call.Get<int>(5)));
    static_cast<MappedBuffer*>(userData)->seen.push_back(bytes);
}

// The skinning streams' strides, offsets and formats (their buffers are each
// device's own).
void SeeSkinning(void* userData, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const SkinInputStream* streams = call.Get<const SkinInputStream*>(0);
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < call.Get<uint32_t>(1); ++i)
        bytes.insert(bytes.end(), {static_cast<uint8_t>(streams[i].stride), streams[i].offset, streams[i].format});
    static_cast<MappedBuffer*>(userData)->seen.push_back(bytes);
}

// A render loop's chunk: draws its share through the device it is handed,
// which is the client when it runs through one.
struct StressChunk : GfxDeviceAsyncCommand::ArgScratch
{
    StressChunk() : ArgScratch(kMemTempAlloc) {}
    void ThreadedCleanup() override {}
    GfxBuffer* buffer = nullptr;
    int first = 0;
};

void DrawStressChunk(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg*)
{
    const StressChunk& chunk = *static_cast<StressChunk*>(scratch);
    const VertexStreamSource streams[1] = {{chunk.buffer, 24}};
    for (int i = 0; i < 3; ++i)
    {
        DrawBuffersRange range{};
        range.indexCount = static_cast<uint32_t>(chunk.first + i);
        chunk.device->SetViewport(RectInt(chunk.first + i, 1, 16, 16));
        chunk.device->DrawBuffers(nullptr, 2, streams, 1, &range, 1, nullptr);
    }
}

void SeeUpload(void* userData, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const uint8_t* data = call.Get<const uint8_t*>(2);
    static_cast<MappedBuffer*>(userData)->seen.emplace_back(data, data + call.Get<uint32_t>(3));
}

// A readback request leaves the record in flight; an update finishes it.
void RequestReadback(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    call.Get<GfxAsyncReadbackData*>(0)->status = 1;
}

void UpdateReadback(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    call.Get<GfxAsyncReadbackData*>(0)->status = 0;
}

// A display list's shader stage: stage 0 has a program whose values are a
// header word and two floats, which the caller's sheet gives at each call.
// The sheet of a call is its float array: at most two elements of it.
constexpr int32_t kListValueName = 301;
GpuProgram* const kListProgram = reinterpret_cast<GpuProgram*>(uintptr_t(0x5000));
GpuProgramParameters* const kListParameters = reinterpret_cast<GpuProgramParameters*>(uintptr_t(0x6000));
const GfxShaderStageEntry* const kListStages = reinterpret_cast<const GfxShaderStageEntry*>(uintptr_t(0x8000));
constexpr uint32_t kListValuesHeader = 0x00020000u;

bool ListStageProgram(const GfxShaderStageEntry*, int stage, GpuProgram** outProgram, GpuProgramParameters** outParameters,
                      int32_t* outKind)
{
    *outProgram = stage == 0 ? kListProgram : nullptr;
    *outParameters = stage == 0 ? kListParameters : nullptr;
    *outKind = 1;
    return *outProgram != nullptr;
}

void ListStageValues(const GfxShaderStageEntry*, int, const ShaderPropertySheet*, dynamic_array<uint8_t>& buffer, uint64_t patchBase,
                     GpuProgramPatchList* patches, bool*)
{
    const size_t at = buffer.size();
    buffer.resize_uninitialized(at + 12);
    std::memset(buffer.data() + at, 0, 12);
    std::memcpy(buffer.data() + at, &kListValuesHeader, 4);
    if (patches != nullptr)
    {
        GpuProgramPatchEntry entry{};
        entry.position = patchBase + at + 4;
        entry.nameID = kListValueName;
        entry.sourcePosition = -1;
        entry.declaredCount = 2;
        patches->entries[kGpuPatchFloats].push_back(entry);
        patches->totals[kGpuPatchFloats] += 2;
    }
}

bool FindListValue(const ShaderPropertySheet* sheet, int32_t kind, int32_t nameID, int32_t* outOffset, int32_t* outArraySize)
{
    if (sheet == nullptr || kind != kGpuPatchFloats || nameID != kListValueName)
        return false;
    *outOffset = 0;
    *outArraySize = static_cast<int32_t>(reinterpret_cast<const std::vector<float>*>(sheet)->size());
    return true;
}

const uint8_t* ListSheetBytes(const ShaderPropertySheet* sheet, size_t* outSize)
{
    const std::vector<float>* values = reinterpret_cast<const std::vector<float>*>(sheet);
    *outSize = values != nullptr ? values->size() * sizeof(float) : 0;
    return values != nullptr ? reinterpret_cast<const uint8_t*>(values->data()) : nullptr;
}

void SeeStageValues(void* userData, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const uint8_t* values = call.Get<const uint8_t* const*>(2)[0];
    static_cast<MappedBuffer*>(userData)->seen.emplace_back(values, values + 12);
}

// The round's sheet: two values, or one on odd rounds.
std::vector<float> ListSheetValues(int round)
{
    return round % 2 == 0 ? std::vector<float>{float(round), float(round) + 0.5f} : std::vector<float>{float(round)};
}

// What a display list holds: a viewport, shaders with their values, a draw
// and a chunk of dynamic geometry drawn.
void ListCommands(GfxDevice& device, GfxBuffer* buffer)
{
    device.SetViewport(RectInt(7, 7, 70, 70));
    device.SetShadersMainThread(kListStages, nullptr, nullptr);
    const VertexStreamSource streams[1] = {{buffer, 20}};
    DrawBuffersRange range{};
    range.indexCount = 99;
    device.DrawBuffers(nullptr, 2, streams, 1, &range, 1, nullptr);
    DynamicVBO* vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (vbo != nullptr && vbo->GetChunk(8, 700, 0, 0, &vertices, &indices))
    {
        for (uint32_t i = 0; i < 8 * 700; ++i)
            static_cast<uint8_t*>(vertices)[i] = static_cast<uint8_t>(i * 5);
        vbo->ReleaseChunk(700, 0);
        vbo->DrawChunk(nullptr);
    }
}

// The same on a direct device, with the values the round's sheet gives.
void ListCommandsDirect(GfxDevice& device, GfxBuffer* buffer, int round)
{
    device.SetViewport(RectInt(7, 7, 70, 70));
    const std::vector<float> sheet = ListSheetValues(round);
    uint8_t values[12] = {};
    std::memcpy(values, &kListValuesHeader, 4);
    std::memcpy(values + 4, sheet.data(), sheet.size() * sizeof(float));
    GpuProgram* programs[6] = {kListProgram};
    GpuProgramParameters* parameters[6] = {kListParameters};
    const uint8_t* stageValues[6] = {values};
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, parameters, stageValues);
    const VertexStreamSource streams[1] = {{buffer, 20}};
    DrawBuffersRange range{};
    range.indexCount = 99;
    device.DrawBuffers(nullptr, 2, streams, 1, &range, 1, nullptr);
    DynamicVBO* vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (vbo != nullptr && vbo->GetChunk(8, 700, 0, 0, &vertices, &indices))
    {
        for (uint32_t i = 0; i < 8 * 700; ++i)
            static_cast<uint8_t*>(vertices)[i] = static_cast<uint8_t>(i * 5);
        vbo->ReleaseChunk(700, 0);
        vbo->DrawChunk(nullptr);
    }
}

// Calls the client's list with the round's sheet, or performs its commands
// on the direct device.
void CallList(GfxDevice& device, ThreadedDisplayList* list, GfxBuffer* buffer, int round)
{
    if (list == nullptr)
    {
        ListCommandsDirect(device, buffer, round);
        return;
    }
    const std::vector<float> sheet = ListSheetValues(round);
    list->Call(reinterpret_cast<const ShaderPropertySheet*>(&sheet));
}

// Operations that wait for the render thread's answer: a readback settled
// by a waiting update, pixels read, the commands finished, and on the
// client a CPU fence waited for (a direct device has none).
void WaitingCommands(GfxDevice& device, GfxDeviceClient* client, int round)
{
    GfxAsyncReadbackData* readback = device.CreateAsyncReadbackData();
    AsyncReadbackRequestDesc request;
    request.sourceID = static_cast<uint32_t>(round);
    device.RequestAsyncReadback(readback, &request);
    device.UpdateAsyncReadbackData(readback, true);
    EXPECT_EQ(readback->status, 0);
    device.DeleteAsyncReadbackData(readback);
    device.ReadPixels(nullptr, round % 4, 0, 4, 4, 0, 0);
    device.FinishCommands();
    if (client != nullptr)
    {
        const uint32_t fence = client->InsertCPUFence();
        client->WaitOnCPUFence(fence);
        EXPECT_TRUE(client->HasCPUFencePassed(fence));
    }
}

// A list that waits for the render thread while it is recorded: what it
// recorded before the first wait is performed first, then the waits are
// answered and the rest goes live, each once; no list results. The direct
// device performs the same calls in the same order. The list also deletes
// a texture, which it could not replay either.
void RecordWaitingList(GfxDevice& device, GfxDeviceClient* client, int round)
{
    if (client == nullptr)
    {
        device.SetViewport(RectInt(0, round, 16, 16));
        device.DeleteTexture(TextureID(uint32_t(5000 + round)));
        WaitingCommands(device, nullptr, round);
        device.Clear(1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0);
        return;
    }
    EXPECT_TRUE(client->BeginRecording());
    device.SetViewport(RectInt(0, round, 16, 16));
    device.DeleteTexture(TextureID(uint32_t(5000 + round)));
    WaitingCommands(device, client, round);
    device.Clear(1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0);
    ThreadedDisplayList* once = reinterpret_cast<ThreadedDisplayList*>(uintptr_t(0x10));
    EXPECT_FALSE(client->EndRecording(&once, nullptr));
    EXPECT_EQ(once, nullptr);
}

// The dynamic buffer of both back ends: the bytes of each chunk it was
// given and each draw, in order.
class StressVBO : public DynamicVBO
{
public:
    explicit StressVBO(GfxDevice& device) : DynamicVBO(device) {}
    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t, int, void** outVertices, void** outIndices) override
    {
        memory.assign(size_t(vertexStride) * vertexCount, 0);
        *outVertices = memory.data();
        if (outIndices != nullptr)
            *outIndices = nullptr;
        return true;
    }
    void ReleaseChunk(uint32_t, uint32_t) override { chunks.push_back(memory); }
    void DrawChunk(VertexDeclaration*) override { chunks.emplace_back(1, uint8_t(0xDD)); }
    void ReleaseRetiredBuffers() override {}

    std::vector<uint8_t> memory;
    std::vector<std::vector<uint8_t>> chunks;
};

RecordingGfxDevice* MakeBackend(MappedBuffer& mapped)
{
    void* memory =
        AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    RecordingGfxDevice* device = new (memory) RecordingGfxDevice(kMemGfxDevice);
    device->SetHook(kGfxOpBeginBufferWrite, &MapRange, &mapped);
    device->SetHook(kGfxOpSetTextures, &SeeTextures, &mapped);
    device->SetHook(kGfxOpDrawBuffers, &SeeDraw, &mapped);
    device->SetHook(kGfxOpUploadTexture2D, &SeeUpload, &mapped);
    device->SetHook(kGfxOpSkinWithTransformFeedback, &SeeSkinning, &mapped);
    device->SetHook(kGfxOpRequestAsyncReadback, &RequestReadback, nullptr);
    device->SetHook(kGfxOpUpdateAsyncReadbackData, &UpdateReadback, nullptr);
    device->SetHook(kGfxOpSetShadersThreadable, &SeeStageValues, &mapped);
    return device;
}

// One run of the mixed calls; the client run adds fences and thread access,
// which a direct device has no use for.
void Drive(GfxDevice& device, GfxDeviceClient* client)
{
    GfxBufferDesc desc{};
    desc.size = kRingSize;
    // The client forwards buffer creation on the calling thread; the
    // recording back end is not made for two threads at once, so it is given
    // to this one for the call.
    if (client != nullptr)
        client->BeginThreadAccess();
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (client != nullptr)
        client->EndThreadAccess();
    GfxBlendState blend{};
    blend.renderTargets[0].writeMask = 15;
    const DeviceBlendState* blendState = device.CreateBlendState(blend);
    GfxDepthState depth{1, 4};
    const DeviceDepthState* depthState = device.CreateDepthState(depth);
    std::vector<uint8_t> block(kRingSize / 2 + 8);
    std::vector<uint8_t> pixels(300);
    DynamicVBO* vbo = device.GetDynamicVBO();
    uint32_t lastFence = 0;
    // A GPU fence the caller holds; each command through the client carries
    // a reference of its own, which the render thread drops.
    GPUFence gpuFence;
    gpuFence.AddRef();
    // The display list, recorded once (and called once by EndRecording with
    // round 0's sheet).
    ThreadedDisplayList* list = nullptr;
    if (client != nullptr)
    {
        EXPECT_TRUE(client->BeginRecording());
        ListCommands(*client, buffer);
        const std::vector<float> sheet = ListSheetValues(0);
        EXPECT_TRUE(client->EndRecording(&list, reinterpret_cast<const ShaderPropertySheet*>(&sheet)));
    }
    else
    {
        ListCommandsDirect(device, buffer, 0);
    }
    for (int round = 0; round < kRounds; ++round)
    {
        if (round % 19 == 0)
            CallList(device, list, buffer, round);
        if (round % 11 == 0)
        {
            device.InsertGPUFence(&gpuFence, round % 2);
            device.WaitOnGPUFence(&gpuFence, 1);
        }
        // Bindings and a draw each round, their arrays reused at once.
        const GfxTextureParam textures[2] = {{0, 0, 0, TextureID(uint32_t(round + 11))}, {1, -1, 0, TextureID(uint32_t(round + 12))}};
        device.SetTextures(1, 1 + round % 2, textures);
        const VertexStreamSource streams[1] = {{buffer, static_cast<uint32_t>(12 + round % 4)}};
        DrawBuffersRange range{};
        range.topology = round % 3;
        range.indexCount = round;
        device.DrawBuffers(nullptr, 2, streams, 1, &range, round % 5 == 0 ? 0 : 1, nullptr);
        if (round % 3 == 0 && vbo != nullptr)
        {
            // Dynamic geometry: a chunk of 40 to 5,000 bytes, drawn.
            void* vertices = nullptr;
            void* indices = nullptr;
            const uint32_t count = 1 + static_cast<uint32_t>(round * 37 % 400);
            if (vbo->GetChunk(12, count, 0, 0, &vertices, &indices))
            {
                for (uint32_t i = 0; i < count * 12; ++i)
                    static_cast<uint8_t*>(vertices)[i] = static_cast<uint8_t>(round + i * 3);
                vbo->ReleaseChunk(count, 0);
                vbo->DrawChunk(nullptr);
            }
        }
        if (round % 10 == 0)
        {
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<uint8_t>(round * 3 + i);
            device.UploadTexture2D(TextureID(uint32_t(round + 11)), kTexDim2D, pixels.data(), 300, 10, 10, GraphicsFormat(4), 1, 0, 0);
        }
        if (round % 29 == 0)
        {
            // A render texture's surfaces, made, bound, drawn into and
            // destroyed within the frame.
            const int size = 8 + round % 24;
            RenderSurfaceBase* color =
                device.CreateRenderColorSurface(TextureID(uint32_t(round + 5000)), size, size, 1, 1, kTexDim2D, GraphicsFormat(4), 0);
            RenderSurfaceBase* depthSurface =
                device.CreateRenderDepthSurface(TextureID(0), size, size, 1, 1, kTexDim2D, GraphicsFormat(93), 0);
            RenderTargetSetup setup = MakeEmptyRenderTargetSetup();
            setup.colorCount = 1;
            setup.color[0] = color;
            setup.depth = depthSurface;
            device.SetRenderTargets(setup);
            device.Clear(7, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
            device.DrawBuffers(nullptr, 2, streams, 1, &range, 1, nullptr);
            device.DestroyRenderSurface(color);
            device.DestroyRenderSurface(depthSurface);
        }
        if (round % 13 == 0)
        {
            // A skinned mesh's frame: its pose uploaded, then skinned by
            // transform feedback from streams the caller reuses at once.
            GPUSkinPoseBuffer* pose = reinterpret_cast<GPUSkinPoseBuffer*>(uintptr_t(0x1000 + 16 * (round % 7)));
            device.UpdateSkinBonePoses(pose, reinterpret_cast<SkinPoseData*>(uintptr_t(0x2000 + 16 * (round % 5))));
            device.UpdateSkinPoseBuffer(pose);
            SkinInputStream skin[2];
            skin[0].buffer = buffer;
            skin[0].stride = static_cast<uint32_t>(40 + round % 3);
            skin[1].buffer = buffer;
            skin[1].stride = 16;
            skin[1].offset = static_cast<uint8_t>(round % 9);
            skin[1].format = 2;
            device.SkinWithTransformFeedback(skin, 1 + round % 2, pose, buffer, static_cast<uint32_t>(round), 4, buffer, 1, round % 2 == 0);
            skin[0] = skin[1] = SkinInputStream();
        }
        if (round % 23 == 0)
        {
            // A render loop's two chunks, run with the device's job work.
            StressChunk first, second;
            first.buffer = second.buffer = buffer;
            first.first = round;
            second.first = round + 3;
            GfxDeviceAsyncCommand::ArgScratch* chunks[] = {&first, &second};
            device.ExecuteAsyncCommands(2, &DrawStressChunk, chunks, nullptr, JobFence());
        }
        if (round % 17 == 0)
        {
            // A readback through its record, settled by a waiting update.
            GfxAsyncReadbackData* readback = device.CreateAsyncReadbackData();
            AsyncReadbackRequestDesc request;
            request.sourceID = static_cast<uint32_t>(round);
            device.RequestAsyncReadback(readback, &request);
            device.UpdateAsyncReadbackData(readback, true);
            EXPECT_EQ(readback->status, 0);
            device.DeleteAsyncReadbackData(readback);
        }
        device.SetViewport(RectInt(round, 0, 64, 32));
        device.SetBlendState(blendState);
        device.SetDepthState(depthState);
        device.SetScissorRect(RectInt(0, round, 8, 8));
        if (round % 3 == 0)
            device.DisableScissor();
        device.SetDepthBias(static_cast<float>(round), 0.5f);
        if (round % 7 == 0)
            device.Clear(1, ColorRGBAf(0.0f, 0.5f, 1.0f, 1.0f), 1.0f, static_cast<uint32_t>(round));
        if (round % 50 == 0)
        {
            // Around half the ring: in place, exactly half, streamed.
            const uint32_t length = kRingSize / 2 - 4 + static_cast<uint32_t>(round / 50 % 3) * 4 + (round / 50 % 3 == 2 ? 1 : 0);
            for (uint32_t i = 0; i < length; ++i)
                block[i] = static_cast<uint8_t>(round + i);
            void* memory = device.BeginBufferWrite(buffer, 0, length);
            std::memcpy(memory, block.data(), length);
            device.EndBufferWrite(buffer, length);
        }
        if (round % 97 == 0)
            device.FinishCommands();
        if (round % 61 == 0)
            RecordWaitingList(device, client, round);
        if (client != nullptr)
        {
            if (round % 5 == 0)
            {
                const uint32_t fence = client->InsertCPUFence();
                EXPECT_TRUE(fence != 0);
                if (lastFence != 0)
                    client->WaitOnCPUFence(lastFence);
                lastFence = fence;
            }
            if (round % 211 == 0)
            {
                client->BeginThreadAccess();
                client->BeginThreadAccess();
                client->SetWireframe(round % 2 == 0);
                // Performed at once on this thread.
                CallList(device, list, buffer, round + 1);
                client->EndThreadAccess();
                client->EndThreadAccess();
            }
            else if (round % 113 == 0)
            {
                // No command of its own: performed inside a round trip.
                client->SetWireframe(round % 2 == 0);
            }
        }
        else if (round % 211 == 0 || round % 113 == 0)
        {
            device.SetWireframe(round % 2 == 0);
            if (round % 211 == 0)
                CallList(device, nullptr, buffer, round + 1);
        }
    }
    device.FinishCommands();
    if (list != nullptr)
    {
        // Every call's reference was dropped by the render thread.
        EXPECT_EQ(list->GetRefCount(), 1);
        list->Release();
    }
    device.DeleteBuffer(buffer);
    device.FinishCommands();
    EXPECT_EQ(gpuFence.refCount.load(), 1);
}

// The calls made from outside, in order; a render loop's job work stands for
// the calls its chunks made (a direct device runs them inside the call, the
// client on the calling thread through its stream).
dynamic_array<core::string> OuterCallsWithJobWork(const RecordingGfxDevice& device)
{
    dynamic_array<core::string> lines(kMemGfxDevice);
    bool inJobWork = false;
    for (const GfxRecordedCall& call : device.GetLog())
    {
        if (call.GetDepth() == 0)
        {
            inJobWork = call.GetOperation() == kGfxOpExecuteAsyncCommands;
            if (!inJobWork)
                lines.push_back(call.ToText());
        }
        else if (call.GetDepth() == 1 && inJobWork)
            lines.push_back(call.ToText());
    }
    return lines;
}

std::vector<std::string> CallsOf(const RecordingGfxDevice& device)
{
    std::vector<std::string> lines;
    for (const core::string& line : OuterCallsWithJobWork(device))
    {
        // Addresses are each device's own (arrays are copies on the render
        // thread); the bytes behind them are compared on their own.
        std::string text;
        for (size_t at = 0; at < line.size();)
        {
            if (line.c_str()[at] == '0' && at + 1 < line.size() && line.c_str()[at + 1] == 'x')
            {
                text += "0x";
                at += 2;
                while (at < line.size() && std::isxdigit(static_cast<unsigned char>(line.c_str()[at])))
                    ++at;
                continue;
            }
            text += line.c_str()[at++];
        }
        // The hand-overs between the threads, and buffer and state handles,
        // which are the devices' own.
        // The worker asks whether the device is usable before dynamic geometry.
        // Surfaces are made by the back end's parts on the render thread
        // (the direct device makes them inside one call).
        static const char* const kSurfaceCalls[] = {"CreateRenderColorSurface(", "CreateRenderDepthSurface(", "DestroyRenderSurface(",
                                                    "AllocRenderSurface(",       "DeallocRenderSurface(",     "EnsureSurfaceTextureID(",
                                                    "CreateColorSurfaceResources(", "CreateDepthSurfaceResources(",
                                                    "DestroySurfaceResources("};
        // A set-up's surfaces are each device's own records (its first nine
        // pointers); the rest is compared.
        const std::string targets = "SetRenderTargets({";
        if (text.rfind(targets, 0) == 0 && text.size() > targets.size() + 9 * 16)
            text = targets + text.substr(targets.size() + 9 * 16);
        bool surfaceCall = false;
        for (const char* prefix : kSurfaceCalls)
            surfaceCall = surfaceCall || text.rfind(prefix, 0) == 0;
        if (surfaceCall)
            continue;
        if (text == "BeginThreadAccess()" || text == "EndThreadAccess()" || text == "IsDeviceUsable()" ||
            text.rfind("SetRenderThreadID(", 0) == 0 || text.rfind("OnCreatedByClient(", 0) == 0 || text.rfind("CreateBuffer(", 0) == 0 ||
            text.rfind("DeleteBuffer(", 0) == 0 || text.rfind("BeginBufferWrite(", 0) == 0 || text.rfind("EndBufferWrite(", 0) == 0)
            continue;
        lines.push_back(text);
    }
    return lines;
}

StressVBO* s_DirectVBO = nullptr;
StressVBO* s_ReplayedVBO = nullptr;

TEST(GfxDeviceClientStress, RenderThreadReplaysWhatTheMainThreadRecords)
{
    ScopedGfxDeviceEnvironment environment;
    const int savedMode = GetThreadingMode();
    // The first device to ask gets the direct run's buffer, the next the
    // replay's back end's (the client has its own).
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    gfxDeviceServicesSeam->createDynamicVBO = [](GfxDevice&, MemLabelId) -> DynamicVBO*
    { return s_DirectVBO->chunks.empty() && s_DirectVBO->memory.empty() ? static_cast<DynamicVBO*>(s_DirectVBO) : s_ReplayedVBO; };
    gfxDeviceServicesSeam->destroyDynamicVBO = [](DynamicVBO*, MemLabelId) {};
    gfxDeviceServicesSeam->getShaderStageProgram = &ListStageProgram;
    gfxDeviceServicesSeam->writeShaderStageValues = &ListStageValues;
    gfxDeviceServicesSeam->findShaderSheetProperty = &FindListValue;
    gfxDeviceServicesSeam->shaderSheetValueBytes = &ListSheetBytes;

    MappedBuffer directMapped;
    RecordingGfxDevice* direct = MakeBackend(directMapped);
    StressVBO directVBO(*direct);
    s_DirectVBO = &directVBO;
    TestBufferStore directBuffers(*direct);
    Drive(*direct, nullptr);

    SetThreadingMode(2);
    MappedBuffer replayedMapped;
    RecordingGfxDevice* backend = MakeBackend(replayedMapped);
    StressVBO replayedVBO(*backend);
    s_ReplayedVBO = &replayedVBO;
    TestBufferStore replayedBuffers(*backend);
    GfxDeviceClient* client = new GfxDeviceClient(kMemGfxDevice, 0, kRingSize, nullptr);
    client->GetWorker()->m_Device = backend;
    client->SetRealGfxDevice(backend);
    backend->ClearLog();
    client->GetWorker()->StartThread();
    GfxDevice* savedDevice = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(client);
    Drive(*client, client);
    SetGfxDevice(savedDevice);
    client->BeginThreadAccess();
    const std::vector<std::string> replayed = CallsOf(*backend);
    const std::vector<std::string> expected = CallsOf(*direct);
    EXPECT_EQ(replayedMapped.bytes, directMapped.bytes);
    EXPECT_TRUE(replayedMapped.seen == directMapped.seen);
    EXPECT_EQ(replayedMapped.seen.size(), directMapped.seen.size());
    EXPECT_FALSE(directVBO.chunks.empty());
    EXPECT_TRUE(replayedVBO.chunks == directVBO.chunks);
    client->EndThreadAccess();
    EXPECT_EQ(replayed.size(), expected.size());
    // The first difference, when there is one.
    size_t first = 0;
    while (first < replayed.size() && first < expected.size() && replayed[first] == expected[first])
        ++first;
    EXPECT_EQ(first, expected.size()) << (first < replayed.size() ? replayed[first] : std::string("(end)")) << " replayed, "
                                      << (first < expected.size() ? expected[first] : std::string("(end)")) << " direct";
    delete client;
    DeleteGfxDevice(direct);
    SetBackendGfxDevice(nullptr);
    SetThreadingMode(savedMode);
}

// The two questions the client puts to the back end from the main thread while
// the render thread replays into it: the device projection is arithmetic on
// the caller's matrix with the caps' conventions, and the frame value at
// BeginFrame is the back end's fixed answer; neither reads the state the
// render thread is writing (its projection, its inversion flag), which a
// thread checker run of this test would report.
TEST(GfxDeviceClientStress, TheMainThreadsProjectionAndFrameValueQuestionsReadNoStateTheRenderThreadWrites)
{
    ScopedGfxDeviceEnvironment environment;
    const int savedMode = GetThreadingMode();
    SetThreadingMode(2);
    NullGfxDevice* backend = CreateNullGfxDevice();
    ASSERT_NE(backend, nullptr);
    NullGfxDevice* reference = CreateNullGfxDevice();
    ASSERT_NE(reference, nullptr);
    GfxDeviceClient* client = new GfxDeviceClient(kMemGfxDevice, 0, kRingSize, nullptr);
    client->GetWorker()->m_Device = backend;
    client->SetRealGfxDevice(backend);
    client->GetWorker()->StartThread();
    GfxDevice* savedDevice = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(client);
    int wrong = 0;
    uint32_t frameValues = 0;
    for (int frame = 0; frame < kRounds; ++frame)
    {
        client->BeginFrame();
        frameValues |= client->GetBackendFrameValue();
        Matrix4x4f projection;
        projection.SetPerspective(30.0f + static_cast<float>(frame % 60), 1.5f, 0.1f, 100.0f);
        client->SetInvertProjectionMatrix((frame & 1) != 0);
        client->SetProjectionMatrix(projection);
        Matrix4x4f device = projection;
        client->CalculateDeviceProjection(device, (frame & 2) != 0, (frame & 4) != 0);
        Matrix4x4f expected = projection;
        reference->CalculateDeviceProjection(expected, (frame & 2) != 0, (frame & 4) != 0);
        if (std::memcmp(device.m_Data, expected.m_Data, sizeof(expected.m_Data)) != 0)
            ++wrong;
        client->EndFrame();
        client->PresentFrame();
        client->FinishRendering();
    }
    SetGfxDevice(savedDevice);
    client->BeginThreadAccess();
    const bool lastInversion = backend->GetInvertProjectionMatrix();
    client->EndThreadAccess();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(frameValues, 0u);
    EXPECT_TRUE(lastInversion); // the render thread did replay the frames' state
    delete client;
    DeleteGfxDevice(reference);
    SetBackendGfxDevice(nullptr);
    SetThreadingMode(savedMode);
}
} // namespace
