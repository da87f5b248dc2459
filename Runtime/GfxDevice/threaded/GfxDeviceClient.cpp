/*
 * Turns the engine's graphics calls on the main thread into either direct calls on the back-end
 * device or commands in a stream that a render thread reads and performs. The m_Recording flag
 * picks the path: false calls m_Backend at once, true writes an id and its payload to
 * m_CurrentStream, and Submit publishes what was written. Operations that need an answer write
 * into the live ring and wait, or take the device over with BeginThreadAccess and hand it back
 * with EndThreadAccess. Display lists use the same write path with a second, growable stream and
 * context. Objects handed out before the render thread has made them are client records that hold
 * the back-end object behind them.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/DynamicResolutionRegistry.h"
#include "Runtime/GfxDevice/GPUFencePool.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Time.h"

// Holds the device for one direct back-end call. With aheadOfRecording false, an open display list
// is first sent to the live ring, so that the call sees the effects of what was recorded before
// it. With true the recording goes on, and the call is performed ahead of the recorded commands.
GfxDeviceClientForwarding::BackendAccess::BackendAccess(GfxDeviceClientForwarding& client, bool aheadOfRecording)
    : m_Client(client), m_RoundTrip(false)
{
    if (!aheadOfRecording)
        client.BeforeBackendAccess();
    // Decided after the step above, which can end the recording and change m_Recording. Both flags
    // are needed: a client without a render thread has m_Recording true while it records a display
    // list, yet there is no thread to take the device from.
    m_RoundTrip = client.m_Threaded && client.m_Recording;
    if (m_RoundTrip)
        m_Client.BeginThreadAccess();
}

// Tests the remembered decision, not m_Recording, because BeginThreadAccess has cleared
// m_Recording by now. Begin and end stay balanced for nested scopes too: an inner scope finds
// m_Recording false and does no hand-over of its own.
GfxDeviceClientForwarding::BackendAccess::~BackendAccess()
{
    if (m_RoundTrip)
        m_Client.EndThreadAccess();
}

// One body for each row of the operation table. The access object is built first and destroyed
// after the return expression has been evaluated, so the back-end call and the making of its
// result both happen while this thread holds the device.
#define VELTO_GFX_DEFINE_FORWARDED_OPERATION(slot, name, returnType, parameters, behaviour, detail, threaded)                              \
    returnType GfxDeviceClientForwarding::name VELTO_GFX_PARAMETERS parameters                                                             \
    {                                                                                                                                      \
        BackendAccess access(*this);                                                                                                       \
        return m_Backend->name VELTO_GFX_ARGUMENTS parameters;                                                                             \
    }
VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_DEFINE_FORWARDED_OPERATION)
#undef VELTO_GFX_DEFINE_FORWARDED_OPERATION

// The operations whose row has a threaded command: performed on the back end
// at once unless the client records (when), else written with their
// arguments, then published or marked as a display list cannot replay them
// (then). The row's when and then are explained in GfxDeviceOperations.h. A
// surface argument is the client's record: the back end is given the record
// behind it, here and by the worker.
namespace
{
// Most arguments go to the back end unchanged. A RenderSurfaceBase pointer picks the overload
// below, since a non-template function wins over a template that matches equally well, and that
// overload swaps the client's record for the back end's.
template <class T> const T& ThreadedBackendArgument(const T& value)
{
    return value;
}
RenderSurfaceBase* ThreadedBackendArgument(RenderSurfaceBase* surface)
{
    return BackendSurfaceOf(surface);
}
} // namespace
// Strips the parentheses from a row's parameter list, so that the for-each macro sees the type and
// name pairs as separate arguments.
#define VELTO_GFX_THREADED_UNPACK(...) __VA_ARGS__
// The BEFORE step of a row runs ahead of the path test, so the client's own copy of a value is
// updated whether the call is forwarded or written. This kind has nothing to remember and expands
// to nothing.
#define VELTO_GFX_THREADED_BEFORE_RECORDING(name, parameters)
#define VELTO_GFX_THREADED_BEFORE_AFTER_BASE(name, parameters) GfxDevice::name VELTO_GFX_ARGUMENTS parameters;
#define VELTO_GFX_THREADED_BEFORE_RENDER_THREAD(name, parameters)
// Pastes the operation's name onto Remember: a row named SetViewport calls RememberSetViewport
// with the same arguments. Such a row needs a Remember method of that exact name and parameter
// list in the client.
#define VELTO_GFX_THREADED_BEFORE_REMEMBERED(name, parameters) Remember##name VELTO_GFX_ARGUMENTS parameters;
// The RECORDS macros give the condition under which the command is written. Three kinds test
// m_Recording; the render-thread kind asks RecordsForRenderThread instead.
#define VELTO_GFX_THREADED_RECORDS_RECORDING m_Recording
#define VELTO_GFX_THREADED_RECORDS_AFTER_BASE m_Recording
#define VELTO_GFX_THREADED_RECORDS_REMEMBERED m_Recording
#define VELTO_GFX_THREADED_RECORDS_RENDER_THREAD RecordsForRenderThread()
#define VELTO_GFX_THREADED_THEN_STREAM
#define VELTO_GFX_THREADED_THEN_SUBMIT Submit();
// For commands that may be performed one time but not replayed from a kept display list.
// EndRecording still performs such a list once and then returns no list to its caller.
#define VELTO_GFX_THREADED_THEN_ONCE MarkNotReplayable();
#define VELTO_GFX_THREADED_THEN_ONCE_SUBMIT                                                                                                \
    MarkNotReplayable();                                                                                                                   \
    Submit();
#define VELTO_GFX_THREADED_BACKEND_ARGUMENT(type, name) ThreadedBackendArgument(name)
// Generates the client's method for a threaded row: the remember step, the direct call when not
// recording, else id, values and the THEN step. The bare return in the direct branch means that a
// row's return type has to be void. The values are written in parameter order, which is also the
// order in which the payload description lists them.
#define VELTO_GFX_THREADED_COMMAND(id, when, then, name, returnType, parameters)                                                           \
    returnType GfxDeviceClient::name VELTO_GFX_PARAMETERS parameters                                                                       \
    {                                                                                                                                      \
        VELTO_GFX_THREADED_BEFORE_##when(name, parameters) if (!(VELTO_GFX_THREADED_RECORDS_##when))                                       \
        {                                                                                                                                  \
            m_Backend->name(VELTO_GFX_FOR_EACH(VELTO_GFX_THREADED_BACKEND_ARGUMENT, VELTO_GFX_THREADED_UNPACK parameters));                \
            return;                                                                                                                        \
        }                                                                                                                                  \
        WriteCommand(kGfxCommand##name);                                                                                                   \
        WriteThreadedValues VELTO_GFX_ARGUMENTS parameters;                                                                                \
        VELTO_GFX_THREADED_THEN_##then                                                                                                     \
    }
VELTO_GFX_THREADED_COMMANDS
#undef VELTO_GFX_THREADED_COMMAND

GfxDeviceClient::GfxDeviceClient(MemLabelId label, uint32_t creationFlags, uint32_t liveRingSize, GfxDeviceWorker* worker)
    : GfxDeviceClientForwarding(label)
{
    // Threading mode 1 gives a client without a stream that forwards its calls. The two flags
    // start equal but part later: thread access clears m_Recording while m_Threaded stays true,
    // and recording a display list sets m_Recording even without a render thread.
    m_Threaded = m_Recording = GetThreadingMode() != 1;
    // A client with this flag returns from SubmitAndWait without waiting, installs no wait hook on
    // its ring, and leaves its worker alone when it is destroyed.
    m_NoWait = (creationFlags & kCreationFlagNoWait) != 0;
    m_IsClient = true;
    m_ForwardDeviceCallback = &GfxDeviceClient::ForwardDeviceCallback;
    m_ActiveRenderTargetSelection[0] = -1;
    m_ActiveRenderTargetSelection[1] = 0;
    m_ActiveRenderTargetSelection[2] = 0;
    m_StateDirty = true;
    if (m_Threaded)
    {
        // Allocated and constructed in two steps, so the destructor has to undo both with
        // destroy_at and FreeMemory, using the same kMemGfxThread label.
        void* memory = AllocateMemory(sizeof(ThreadedStreamBuffer), 64, kMemGfxThread, kAllocateOptionNone, __FILE__, __LINE__);
        m_LiveStream = new (memory) ThreadedStreamBuffer(label);
        m_LiveStream->Create(ThreadedStreamBuffer::kModeRing, liveRingSize);
        m_CurrentStream = m_LiveStream;
        // Context 0 belongs to the live ring and context 1 to display lists; the second gets its
        // stream when BeginRecording is first called.
        m_Contexts[0].stream = m_LiveStream;
        // The hook adds up the time the main thread stalls on a full ring. EndFrameStatsTimer
        // takes that time off the client's frame time.
        if (!m_NoWait)
            m_LiveStream->SetWriterWaitHook(&AccumulateMainThreadStall);
    }
    ResetMatrices();
    // The back buffer's two client records; their back-end records come with
    // the back end.
    for (int i = 0; i < 2; ++i)
    {
        // InitClientRenderSurface zeroes the whole record, so the back-buffer mark has to be set
        // after it. Index 0 is the colour record and index 1 the depth record throughout the
        // client.
        m_ClientBackBuffer[i] = new ClientRenderSurface;
        InitClientRenderSurface(*m_ClientBackBuffer[i], i == 0);
        m_ClientBackBuffer[i]->isBackBuffer = true;
    }
    m_BackBufferColor = m_ClientBackBuffer[0];
    m_BackBufferDepth = m_ClientBackBuffer[1];
    // A worker passed in becomes the client's: unless the no-wait flag is set, the destructor
    // deletes it just like one made here.
    m_Worker = worker != nullptr ? worker : new GfxDeviceWorker(m_CurrentStream);
    void* vboMemory =
        AllocateMemory(sizeof(ThreadedDynamicVBO), alignof(ThreadedDynamicVBO), label, kAllocateOptionNone, __FILE__, __LINE__);
    // Built last, since it is given a reference to this client. The release store lets a thread
    // that loads the pointer with acquire see the finished object; the destructor takes it out
    // again with an exchange.
    m_DynamicVBO.store(new (vboMemory) ThreadedDynamicVBO(*this), std::memory_order_release);
}

GfxDeviceClient::~GfxDeviceClient()
{
    // The client's own dynamic buffer (the device base would hand it to the
    // meshes' destroyer).
    if (DynamicVBO* vbo = m_DynamicVBO.exchange(nullptr, std::memory_order_acq_rel))
    {
        // Constructed with placement new in the client's constructor, hence the explicit
        // destruction through its real type, followed by the release of the memory under the
        // device's label.
        std::destroy_at(static_cast<ThreadedDynamicVBO*>(vbo));
        FreeMemory(vbo, m_MemLabel);
    }
    // The render thread gives the back end up before it ends, so the back end
    // is destroyed on this thread with its context (a bare Quit would leave
    // the context current on a thread that is gone).
    StopRenderThread();
    if (!m_NoWait && m_Worker != nullptr)
    {
        // Streams the client made itself (the back end's own are the back
        // end's to release).
        if ((GetGraphicsCaps().bufferCaps & 1) == 0 && m_Backend != nullptr)
        {
            // Has to come before the worker is deleted, because DeleteBuffer needs the back end,
            // and the worker's destructor destroys it. The bit tested above is the one
            // SetRealGfxDevice tests: when it is set, the array holds the back end's own streams,
            // which are not deleted here.
            for (GfxBuffer*& stream : m_DefaultVertexStreams)
            {
                if (stream != nullptr)
                    DeleteBuffer(stream);
                stream = nullptr;
            }
        }
        // The worker's destructor joins the render thread and destroys the
        // back end.
        delete m_Worker;
        // Both pointers are dropped together, since the back end went away with the worker.
        m_Worker = nullptr;
        m_Backend = nullptr;
    }
    // The stream exists only if a display list was ever begun. Context 1 points at the same object
    // and is cleared with it.
    if (m_DisplayListStream != nullptr)
    {
        std::destroy_at(m_DisplayListStream);
        FreeMemory(m_DisplayListStream, kMemGfxThread);
        m_DisplayListStream = nullptr;
        m_Contexts[1].stream = nullptr;
    }
    // Freed after the worker's deletion has joined the render thread, which reads from this ring
    // until it ends.
    if (m_LiveStream != nullptr)
    {
        std::destroy_at(m_LiveStream);
        FreeMemory(m_LiveStream, kMemGfxThread);
        m_LiveStream = m_CurrentStream = nullptr;
    }
    // Each cache owns the records that FindOrCreateState allocated. Their addresses travel in
    // stream commands, so they are deleted here, after the render thread has gone, and not
    // earlier.
    auto destroyRecords = [](auto& cache)
    {
        for (auto& entry : cache)
            delete entry.second;
        cache.clear();
    };
    destroyRecords(m_RasterStates);
    destroyRecords(m_StencilStates);
    destroyRecords(m_DepthStates);
    destroyRecords(m_BlendStates);
    for (ClientRenderSurface*& record : m_ClientBackBuffer)
    {
        delete record;
        record = nullptr;
    }
    m_BackBufferColor = m_BackBufferDepth = nullptr;
}

// Connects the client to its back end and copies what the engine may ask for without a round trip:
// renderer, frames in flight, default depth setting, upload fence and the starting render targets.
// A null device puts the plain defaults back and leaves the surface records as they are.
void GfxDeviceClient::SetRealGfxDevice(GfxDevice* device)
{
    m_Backend = device;
    if (device == nullptr)
    {
        m_Renderer = kGfxRendererNull;
        m_FramesInFlight = 1;
        m_AsyncUploadFence = 0;
        return;
    }
    m_Renderer = device->GetRenderer();
    m_FramesInFlight = device->GetFramesInFlight();
    m_DefaultDepthSetting = device->GetDefaultDepthSetting();
    m_AsyncUploadFence = device->GetBackendFrameValue();
    // Links each client record to its back-end record. It has to precede the describing step,
    // which skips a record without a backing surface.
    TakeBackBufferRecordsFromBackend(*device, m_ClientBackBuffer[0], m_ClientBackBuffer[1]);
    // The render thread has not started: the back end's back buffer is
    // described here, so the engine sees its size from the first frame (a
    // clear of the whole target is a clear, not a draw).
    DescribeBackBufferRecordsFromBackend(m_ClientBackBuffer[0], m_ClientBackBuffer[1]);
    // The targets the back end starts with, its back buffer as the client's
    // back-buffer records.
    auto clientRecordOf = [&](RenderSurfaceBase* surface) -> RenderSurfaceBase*
    {
        // The back end reports its own surfaces. The two that back the client's back buffer are
        // translated into the client's records, so that later comparisons by address work; any
        // other surface is kept as given.
        if (surface != nullptr && surface == m_ClientBackBuffer[0]->backingSurface)
            return m_ClientBackBuffer[0];
        if (surface != nullptr && surface == m_ClientBackBuffer[1]->backingSurface)
            return m_ClientBackBuffer[1];
        return surface;
    };
    m_ActiveColorCount = device->GetActiveRenderTargetCount();
    // Clamped to the eight slots of the array: a count of -1 becomes 0 and 12 becomes 8. The loop
    // below fills the slots past the count with null, so no old pointer stays behind.
    m_ActiveColorCount = m_ActiveColorCount < 0 ? 0 : (m_ActiveColorCount > 8 ? 8 : m_ActiveColorCount);
    for (int i = 0; i < 8; ++i)
        m_ActiveColorSurfaces[i] = i < m_ActiveColorCount ? clientRecordOf(device->GetActiveRenderColorSurface(i)) : nullptr;
    m_ActiveDepthSurface = clientRecordOf(device->GetActiveRenderDepthSurface());
    // A back end that keeps its own dynamic buffers serves every vertex from
    // one element: its streams are the client's answers.
    if ((GetGraphicsCaps().bufferCaps & 1) != 0)
    {
        // Asks for each kind with a vertex count of 1. Kinds for which the back end returns null
        // keep what the client had. The pointers stay the back end's property, which is why the
        // destructor skips them for this capability.
        for (int kind = 0; kind < kGfxDefaultStreamCount; ++kind)
        {
            uint32_t stride = 0;
            if (GfxBuffer* stream = device->GetDefaultVertexStream(kind, 1, stride))
                m_DefaultVertexStreams[kind] = stream;
        }
    }
}

GfxBuffer* GfxDeviceClient::GetDefaultVertexStream(int kind, uint32_t vertexCount, uint32_t& outStride)
{
    return GfxDevice::GetDefaultVertexStream(kind, vertexCount, outStride);
}

// Ends the render thread and leaves the client forwarding directly. The order matters: the worker
// first lets go of the back end, then quits, then its thread is stopped, and only then does this
// thread take the device.
void GfxDeviceClient::StopRenderThread()
{
    // Also makes a second call harmless, since m_Threaded is false once the thread has been
    // stopped.
    if (!m_Threaded || m_NoWait || m_Backend == nullptr)
        return;
    // A display list half recorded: what it holds so far is performed once,
    // ahead of the stop, as before any wait for the render thread, and the
    // recording is dropped (EndRecording then gives no list).
    SendRecordingLive();
    // The stop is the client's own and goes through the live ring: written
    // into a list the render thread would never quit and this thread would
    // wait for ever.
    m_CurrentStream = m_LiveStream;
    // Each of the two commands is waited for by itself: the first reply says that the back end has
    // been given up, the second that the worker has handled the quit.
    WriteCommand(kGfxCommandEndThreadAccess);
    SubmitAndWait();
    WriteCommand(kGfxCommandQuit);
    SubmitAndWait();
    m_Worker->StopThread();
    // Taken after the thread has stopped, so two threads do not hold the device at once. This
    // thread then also counts as the render thread, which lets code that tests IsRenderThread call
    // the back end directly.
    m_Backend->BeginThreadAccess();
    ::SetBackendGfxDevice(m_Backend);
    ::SetRenderThreadID(GetCurrentThreadID());
    // From here on the operations take their direct branch, including the buffer deletions that
    // follow in the destructor.
    m_Threaded = false;
    m_Recording = false;
}

// Makes the bytes written so far readable and wakes the reader. A command written without it, such
// as a state change, stays pending until a later call publishes the stream. While a display list
// is recorded, this acts on the list's stream and not on the live ring.
void GfxDeviceClient::Submit()
{
    m_CurrentStream->WriteSubmitData();
    m_CurrentStream->WakeReader();
}

// Publishes and waits until the worker replies. Callers use it when a command carries the address
// of a local or caller-owned result, which has to stay valid until the render thread has written
// it.
void GfxDeviceClient::SubmitAndWait()
{
    Submit();
    if (!m_NoWait && m_Worker != nullptr)
        m_Worker->WaitForReply();
}

// Sends the commands written within its lifetime to the live ring, for operations whose effect or
// answer cannot wait for a display list. Records tells the caller whether to write a command or to
// call the back end directly.
GfxDeviceClient::LiveCommandScope::LiveCommandScope(GfxDeviceClient& client) : m_Client(client)
{
    // Into the list it would have gone: the list cannot be replayed, and
    // what it holds so far goes ahead of the operation.
    client.LeaveRecordingForLiveOperation();
    // Read after the recording has been left, which may itself switch the current stream and clear
    // m_Recording. Saved earlier, it would name the list's stream, whose recording has already
    // been sent.
    m_Stream = client.m_CurrentStream;
    m_Records = client.m_Recording && client.m_Threaded;
    if (client.m_Threaded)
        client.m_CurrentStream = client.m_LiveStream;
}

// Does nothing unless a display list is open and calls are being written. Inside a thread access
// that began during a recording, m_Recording is false, so the open list is left alone.
void GfxDeviceClient::LeaveRecordingForLiveOperation()
{
    if (!m_IsRecording || !m_Recording)
        return;
    m_CurrentContext->notReplayable = true;
    SendRecordingLive();
}

// The hook that BackendAccess calls for accesses that are not ahead of the recording.
void GfxDeviceClient::BeforeBackendAccess()
{
    LeaveRecordingForLiveOperation();
}

// Cuts an open recording short: what it holds is performed now, and later calls go live.
// m_RecordingDepth stays 1, so the matching EndRecording still pairs up; it sees
// m_RecordingSentLive and returns no list.
void GfxDeviceClient::SendRecordingLive()
{
    if (m_RecordingDepth != 1 || m_RecordingSentLive)
        return;
    // Still goes into the list's stream, since m_CurrentStream is switched further down. A
    // recording ends with this command.
    WriteCommand(kGfxCommandEndDisplayList);
    RecordingContext& context = m_Contexts[1];
    // Performed once, now: the values stay as recorded, which is what the
    // calls saw when they were made.
    context.patches.Clear();
    // Built from the recorded bytes and the context, so it has to be made before both are reset
    // below.
    ThreadedDisplayList* list =
        ThreadedDisplayList::Create(kMemGfxDevice, m_DisplayListStream->GetRecordedData(), m_DisplayListStream->GetRecordedSize(), context);
    m_DisplayListStream->ResetRecording();
    context.Reset();
    // The client is switched back to live operation before the list is called; otherwise the call
    // would be written into the recording it came from. m_Recording becomes true only if there is
    // a render thread and no thread access is open, so a client without a thread goes back to
    // direct calls.
    m_RecordingSentLive = true;
    m_IsRecording = false;
    m_Recording = m_Threaded && m_ThreadAccessNesting == 0;
    m_CurrentContext = &m_Contexts[0];
    m_CurrentStream = m_LiveStream;
    // No property sheet is passed, because the patches were cleared above and there are no values
    // to fill in. The release after it drops the reference from creation; a call that was written
    // into the stream holds its own.
    list->CallThrough(*this, nullptr);
    list->Release();
}

// Writes the data that follows a command's head in one of three forms: an address, a series of
// chunks, or one block in place. The command's reader has to choose the same form from the same
// flag, length and block limit, so the length given here must equal the one that the head
// describes.
void GfxDeviceClient::WriteDataBlock(const void* data, uint64_t length, bool byPointer)
{
    if (byPointer)
    {
        // Only the address travels, so the caller's memory has to stay valid and unchanged until
        // the render thread has read it. The other two forms copy the bytes into the stream.
        WriteValue(data);
        Submit();
        return;
    }
    if (length > m_CurrentStream->GetBlockLimit())
    {
        // A block longer than the limit could not get contiguous room in the ring, so it goes in
        // chunks that the reader can take while the rest is still being written.
        m_CurrentStream->WriteStreamingData(data, static_cast<uint32_t>(length), 4, GfxDeviceWorker::kDataChunkSize);
        return;
    }
    // Publishes the head first. If the ring is full, the next step waits for room, and the reader
    // can free that room only after it has been shown what is already written.
    Submit();
    // Rounded up to a multiple of 4, so that the next command starts aligned: 5 bytes take 8,
    // while 8 stay 8. The copy below uses the true length and is skipped for a length of 0 or when
    // no room was given.
    void* at = m_CurrentStream->GetWriteDataPointer(static_cast<uint32_t>((length + 3) & ~uint64_t(3)), 4);
    if (at != nullptr && length > 0)
        std::memcpy(at, data, static_cast<size_t>(length));
    Submit();
}

// Vertices are written in any case, indices only when there are some, which is how the command's
// marks describe the tail. The sizes follow from the record: 100 vertices of stride 32 stream 3200
// bytes. The data is copied, so the caller may reuse its arrays afterwards.
void GfxDeviceClient::WriteDynamicVBOChunk(const DynamicVBOChunkRecord& chunk, const void* vertices, const void* indices)
{
    WriteCommand(kGfxCommandDynamicVBOChunk);
    WriteValue(chunk);
    m_CurrentStream->WriteStreamingData(vertices, chunk.vertexCount * chunk.vertexStride, 4, GfxDeviceWorker::kDataChunkSize);
    if (chunk.indexCount > 0)
        m_CurrentStream->WriteStreamingData(indices, chunk.indexCount * chunk.indexStride, 4, GfxDeviceWorker::kDataChunkSize);
    Submit();
}

void GfxDeviceClient::WriteDynamicVBODrawChunk(VertexDeclaration* vertexDecl)
{
    WriteCommand(kGfxCommandDynamicVBODrawChunk);
    WriteValue(vertexDecl);
    Submit();
}

void GfxDeviceClient::WriteDynamicVBOReleaseRetiredBuffers()
{
    WriteCommand(kGfxCommandDynamicVBOReleaseQueuedBuffers);
    Submit();
}

// Puts the client's matrices and the matching built-in shader values back to identity together.
// The world-view product of two identities is identity as well, so it is stored directly and not
// marked stale. The dirty mark makes the built-in values count as changed.
void GfxDeviceClient::ResetMatrices()
{
    m_WorldMatrix = Matrix4x4f::identity;
    m_ProjectionMatrix = Matrix4x4f::identity;
    m_WorldViewMatrix = Matrix4x4f::identity;
    m_WorldViewMatrixStale = false;
    m_BuiltinValues.GetWritableMatrix(kShaderMatView) = Matrix4x4f::identity;
    m_BuiltinValues.GetWritableMatrix(kShaderMatProjection) = Matrix4x4f::identity;
    m_BuiltinValues.GetWritableMatrix(kShaderMatViewProjection) = Matrix4x4f::identity;
    m_BuiltinValues.isDirty = true;
}

// Runs for a forwarded and for a written invalidate alike, so the client's cached state is reset
// on both paths.
void GfxDeviceClient::RememberInvalidateState()
{
    GfxDevice::InvalidateState();
    ResetMatrices();
}

// Plugin events need no begin or end step on the client: neither method writes a command or calls
// the back end.
void GfxDeviceClient::BeginPluginEvent() {}

void GfxDeviceClient::EndPluginEvent() {}

void GfxDeviceClient::RememberSetDeviceParameter(int framesInFlight)
{
    m_FramesInFlight = framesInFlight;
}

void GfxDeviceClient::RememberSetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
}

void GfxDeviceClient::RememberSetProjectionFlipped(bool flipped)
{
    m_ProjectionFlipped = flipped;
    // The flip and the forced cull mode both mark the client's state dirty, so that work derived
    // from them is done again.
    m_StateDirty = true;
}

void GfxDeviceClient::RememberSetForcedCullMode(int cullMode)
{
    m_ForcedCullMode = cullMode;
    m_StateDirty = true;
}

void GfxDeviceClient::RememberSetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
}

void GfxDeviceClient::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    // The base sets the world matrix and the winding through this client.
    GfxDevice::SetWorldMatrixAndType(matrix, transformType);
}

void GfxDeviceClient::GetStereoMatrix(int eye, int kind, Matrix4x4f& outMatrix)
{
    GfxDevice::GetStereoMatrix(eye, kind, outMatrix);
}

void GfxDeviceClient::RememberSetStereoViewport(int eye, const RectInt& rect)
{
    m_StereoState.SetEyeViewport(eye, rect, true);
}

// The zero between the ids and the kind fills the record so that the 64-bit kind starts at byte
// 16: three ids, one filler and the kind make the 24 bytes that the payload declares.
void GfxDeviceClient::LinkObjectsByID(uint32_t idA, uint32_t idB, uint32_t idC, uint64_t kind)
{
    ForwardOrRecord(
        kGfxCommandLinkObjectsByID, [&](GfxDevice& device) { device.LinkObjectsByID(idA, idB, idC, kind); },
        LinkObjectsRecord{idA, idB, idC, 0, kind});
}

// An unchanged mask costs neither a command nor a back-end call. The base is told first and keeps
// the value that the next comparison uses.
void GfxDeviceClient::SetStereoEyeMask(int eyeMask)
{
    if (eyeMask == m_StereoEyeMask)
        return;
    GfxDevice::SetStereoEyeMask(eyeMask);
    ForwardOrRecord(
        kGfxCommandSetStereoEyeMask, [&](GfxDevice& device) { device.SetStereoEyeMask(eyeMask); }, int32_t(eyeMask));
}

void GfxDeviceClient::CalculateDeviceProjection(Matrix4x4f& matrix, bool openGLConventions, bool invertProjection)
{
    // Arithmetic on the caller's matrix with the back end's conventions; it
    // touches no back-end state, so no thread access is needed.
    m_Backend->CalculateDeviceProjection(matrix, openGLConventions, invertProjection);
}

// Clears the bound targets and, while the frame statistics timer runs, notes on the client's
// records that they were cleared. Bit 0 of the flags concerns the colour targets, bits 1 and 2 the
// depth target: flags of 5 mark both kinds, flags of 2 the depth target alone.
void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    if (m_Stats.timerRunning)
    {
        if ((clearFlags & 1u) != 0)
        {
            for (RenderSurfaceBase* target : m_ActiveColorSurfaces)
                MarkLoadState(target, kClientSurfaceLoadCleared);
        }
        if ((clearFlags & 6u) != 0)
            MarkLoadState(m_ActiveDepthSurface, kClientSurfaceLoadCleared);
    }
    if (!m_Recording)
    {
        m_Backend->Clear(clearFlags, color, depth, stencil);
        return;
    }
    WriteCommand(kGfxCommandClear);
    // Flags, four colour floats, depth and stencil make 4 + 16 + 4 + 4 = 28 bytes, the size given
    // for Clear in the command list. The stencil is carried as a signed 32-bit value with the same
    // bits.
    WriteValue(ClearCommandRecord{clearFlags, color, depth, static_cast<int32_t>(stencil)});
    Submit();
}

// Skips a value that is already set. The command is not published here; it travels with the next
// one that is.
void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    if (!m_Recording)
    {
        m_Backend->SetInvertProjectionMatrix(enable);
        return;
    }
    WriteCommand(kGfxCommandSetInvertProjectionMatrix);
    WriteValue<uint32_t>(enable ? 1 : 0);
}

// Gives one record per distinct descriptor, so equal descriptors get the same handle and the
// back-end object is asked for once. The handle is the record's address, not the back-end state,
// and it is valid before the render thread has made that state. Handles stay valid until the
// client is destroyed, since the cache does not drop entries earlier.
template <class Handle, class Descriptor, class Record, class Create>
const Handle* GfxDeviceClient::FindOrCreateState(StateCache<Descriptor, Record>& cache, const Descriptor& descriptor, GfxCommand command,
                                                 Create create)
{
    auto found = cache.find(descriptor);
    if (found != cache.end())
        return reinterpret_cast<const Handle*>(found->second);
    Record* record = new Record();
    record->descriptor = descriptor;
    // Entered before the create command is written, so a second request finds this record and
    // writes no second command.
    cache.emplace(descriptor, record);
    if (!m_Recording)
    {
        record->backend = create(*m_Backend, descriptor);
    }
    else
    {
        // The command writes into the record and is meant to run once, so a display list that
        // holds it is performed but not kept.
        MarkNotReplayable();
        WriteCommand(command);
        WriteValue(record);
        Submit();
    }
    return reinterpret_cast<const Handle*>(record);
}

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    // Handle appears only in the return type and has to be named here; the descriptor, record and
    // function types are deduced from the arguments. The other three create methods follow the
    // same pattern.
    return FindOrCreateState<DeviceBlendState>(m_BlendStates, state, kGfxCommandCreateBlendState,
                                               [](GfxDevice& device, const GfxBlendState& descriptor)
                                               { return device.CreateBlendState(descriptor); });
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return FindOrCreateState<DeviceDepthState>(m_DepthStates, state, kGfxCommandCreateDepthState,
                                               [](GfxDevice& device, const GfxDepthState& descriptor)
                                               { return device.CreateDepthState(descriptor); });
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return FindOrCreateState<DeviceStencilState>(m_StencilStates, state, kGfxCommandCreateStencilState,
                                                 [](GfxDevice& device, const GfxStencilState& descriptor)
                                                 { return device.CreateStencilState(descriptor); });
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return FindOrCreateState<DeviceRasterState>(m_RasterStates, state, kGfxCommandCreateRasterState,
                                                [](GfxDevice& device, const GfxRasterState& descriptor)
                                                { return device.CreateRasterState(descriptor); });
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    const ClientBlendState* record = ClientRecordOf(state);
    if (!m_Recording)
    {
        m_Backend->SetBlendState(BackendStateOf(record));
        return;
    }
    // The client record travels, not the state behind it: its create command may still be waiting
    // in the stream, and then record->backend is not filled in yet. By the time the render thread
    // reaches this command it has performed the earlier create.
    WriteCommand(kGfxCommandSetBlendState);
    WriteValue(record);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ClientRasterState* record = ClientRecordOf(state);
    if (!m_Recording)
    {
        m_Backend->SetRasterState(BackendStateOf(record));
        return;
    }
    WriteCommand(kGfxCommandSetRasterState);
    WriteValue(record);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ClientDepthState* record = ClientRecordOf(state);
    if (!m_Recording)
    {
        m_Backend->SetDepthState(BackendStateOf(record));
        return;
    }
    WriteCommand(kGfxCommandSetDepthState);
    WriteValue(record);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const ClientStencilState* record = ClientRecordOf(state);
    if (!m_Recording)
    {
        m_Backend->SetStencilState(BackendStateOf(record), stencilRef);
        return;
    }
    // The record comes first, then the reference value in a 32-bit slot. The reference is not part
    // of the descriptor, so one cached stencil state serves many reference values.
    WriteCommand(kGfxCommandSetStencilState);
    WriteValue(record);
    WriteValue<int32_t>(stencilRef);
}

void GfxDeviceClient::StoreStencilRef(int stencilRef)
{
    // While a display list is recorded the value is the list's, not the
    // live state's.
    m_CurrentContext->stencilRef = stencilRef;
    if (m_CurrentContext == &m_Contexts[0])
        m_StencilRef = stencilRef;
}

// Kept on the client, so that GetViewport can answer from this thread without asking the render
// thread.
void GfxDeviceClient::RememberSetViewport(const RectInt& rect)
{
    m_Viewport = rect;
}

RectInt GfxDeviceClient::GetViewport()
{
    return m_Viewport;
}

void GfxDeviceClient::RememberSetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    m_ScissorState = 1;
}

void GfxDeviceClient::RememberDisableScissor()
{
    // The rectangle is left as it was: GetScissorRect still returns the last one set while
    // IsScissorEnabled is false.
    m_ScissorState = 0;
}

bool GfxDeviceClient::IsScissorEnabled()
{
    return m_ScissorState == 1;
}

RectInt GfxDeviceClient::GetScissorRect()
{
    return m_ScissorRect;
}

// Binds a run of textures for one stage. The entries are copied into the stream, so the caller's
// array is free again on return.
void GfxDeviceClient::SetTextures(int shaderStage, int count, const GfxTextureParam* textures)
{
    if (!m_Recording)
    {
        m_Backend->SetTextures(shaderStage, count, textures);
        return;
    }
    // A negative count becomes 0, and the written count and the array length both come from this
    // one value. The reader advances by count times 16 bytes, so 3 textures are followed by 48
    // bytes; if the two differed, the next command would be read from the wrong place.
    const int written = count > 0 ? count : 0;
    WriteCommand(kGfxCommandSetTextures);
    WriteValue<int32_t>(shaderStage);
    WriteValue<int32_t>(written);
    WriteArray(textures, sizeof(GfxTextureParam) * static_cast<size_t>(written));
}

void GfxDeviceClient::SetTextureSamplers(int shaderStage, int count, const GfxSamplerParam* samplers)
{
    if (!m_Recording)
    {
        m_Backend->SetTextureSamplers(shaderStage, count, samplers);
        return;
    }
    // The same rule as for textures, with entries of 8 bytes: 3 samplers are followed by 24 bytes.
    const int written = count > 0 ? count : 0;
    WriteCommand(kGfxCommandSetTextureSamplers);
    WriteValue<int32_t>(shaderStage);
    WriteValue<int32_t>(written);
    WriteArray(samplers, sizeof(GfxSamplerParam) * static_cast<size_t>(written));
}

// Writes a property sheet in the flat form that the shader services provide. It falls back to the
// forwarded operation, with its hand-over of the device, when a service is absent or the flat form
// is too long for one block.
void GfxDeviceClient::ApplyShaderProperties(const ShaderPropertySheet* properties)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.shaderPropertySheetCount == nullptr || services.flattenedShaderPropertySheetSize == nullptr ||
        services.writeFlattenedShaderPropertySheet == nullptr || services.applyFlattenedShaderProperties == nullptr)
    {
        // Without the shaders' flat form the sheet goes to the back end as it is.
        GfxDeviceClientForwarding::ApplyShaderProperties(properties);
        return;
    }
    // An empty sheet changes nothing, so neither path does any work for it.
    if (services.shaderPropertySheetCount(properties) == 0)
        return;
    if (!m_Recording)
    {
        m_Backend->ApplyShaderProperties(properties);
        return;
    }
    const size_t size = services.flattenedShaderPropertySheetSize(properties);
    // The flattening service writes straight into the stream and therefore needs contiguous room,
    // which the stream grants only up to its block limit.
    if (size > m_CurrentStream->GetBlockLimit())
    {
        GfxDeviceClientForwarding::ApplyShaderProperties(properties);
        return;
    }
    WriteCommand(kGfxCommandApplyShaderProperties);
    WriteValue<uint64_t>(size);
    // Shows the reader what has been written before a wait for room can begin. The sheet's bytes
    // are then reserved rounded up to a multiple of 4, so a flat size of 10 takes 12, while the
    // size written above stays 10.
    PublishBeforeWaiting(size + 4);
    if (void* at = m_CurrentStream->GetWriteDataPointer(static_cast<uint32_t>((size + 3) & ~size_t(3)), 4))
        services.writeFlattenedShaderPropertySheet(properties, at);
}

// Uses the apply command when it can write the sheet, and otherwise forwards the operation. The
// conditions mirror those of ApplyShaderProperties, so that it does not fall back by itself. An
// empty sheet passes the size test unmeasured and then returns there without writing.
void GfxDeviceClient::SetShaderProperties(const ShaderPropertySheet* properties)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    const bool flattens = services.shaderPropertySheetCount != nullptr && services.flattenedShaderPropertySheetSize != nullptr &&
                          services.writeFlattenedShaderPropertySheet != nullptr && services.applyFlattenedShaderProperties != nullptr;
    if (!m_Recording || !flattens ||
        (services.shaderPropertySheetCount(properties) != 0 &&
         services.flattenedShaderPropertySheetSize(properties) > m_CurrentStream->GetBlockLimit()))
    {
        GfxDeviceClientForwarding::SetShaderProperties(properties);
        return;
    }
    ApplyShaderProperties(properties);
}

// Collects each stage's program and parameters from the shader services, then either writes them
// with their constant values or hands them to the back end in the form it accepts. The current
// context's stage flags are rebuilt on both paths, for IsShaderStageActive.
void GfxDeviceClient::SetShadersMainThread(const GfxShaderStageEntry* stages, const ShaderPropertySheet* properties,
                                           const BuiltinShaderValues* builtins)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    ShaderStagesRecord record{};
    RecordingContext& context = *m_CurrentContext;
    // Cleared before the loop and not inside it, because one stage can switch on the flags of
    // later ones.
    for (bool& active : context.stageActive)
        active = false;
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        int32_t kind = -1;
        if (services.getShaderStageProgram == nullptr ||
            !services.getShaderStageProgram(stages, stage, &record.programs[stage], &record.parameters[stage], &kind) ||
            record.programs[stage] == nullptr)
        {
            // A null program tells the reader that no values follow for this stage. The stage's
            // active flag is left alone, since a program of kind 6 at an earlier stage may have
            // set it.
            record.programs[stage] = nullptr;
            record.parameters[stage] = nullptr;
            continue;
        }
        context.stageActive[stage] = true;
        // A program of kind 6 runs the two stages after the vertex stage too.
        if (kind == 6)
            context.stageActive[1] = context.stageActive[2] = true;
    }
    context.shadersSet = true;
    dynamic_array<uint8_t> values(kMemTempAlloc);
    if (m_Recording)
    {
        // The record holds a program and a parameter pointer for each stage, 96 bytes for six
        // stages. Behind it comes a length and its bytes for each stage that has a program, in
        // stage order.
        WriteCommand(kGfxCommandSetShadersThreadable);
        WriteValue(record);
        for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        {
            if (record.programs[stage] == nullptr)
                continue;
            // The array is reused for each stage. The address noted below is where the stage's
            // values will stand: with the write position at 102, the 32-bit size goes to 104 and
            // the values start at 108. Nothing may be written between taking that position and
            // writing the size, or the patches would hit the wrong bytes.
            values.clear();
            // While a display list is recorded the writer notes where the
            // values it must patch at each call go in the recorded bytes: the
            // values follow their 32-bit size.
            const uint64_t valuesAt = ((m_CurrentStream->GetWritePosition() + 3u) & ~3u) + 4u;
            bool notReplayable = false;
            if (services.writeShaderStageValues != nullptr)
                services.writeShaderStageValues(stages, stage, properties, values, m_IsRecording ? valuesAt : 0,
                                                m_IsRecording ? &context.patches : nullptr, m_IsRecording ? &notReplayable : nullptr);
            // Once set, the mark stays for the whole recording: a later stage that could be
            // replayed does not clear it.
            context.notReplayable = context.notReplayable || notReplayable;
            WriteValue<uint32_t>(static_cast<uint32_t>(values.size()));
            WriteArray(values.data(), values.size());
        }
        Submit();
        return;
    }
    if (m_Backend->IsThreadable())
    {
        // A threadable back end takes prepared values and no property sheet. The stages' values
        // are packed into one array: if the first stage writes 48 bytes, the second starts at
        // offset 48. Offsets are kept because pointers into a growing array would not last.
        size_t offsets[kGfxShaderStageCount] = {};
        for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        {
            offsets[stage] = values.size();
            if (record.programs[stage] != nullptr && services.writeShaderStageValues != nullptr)
                services.writeShaderStageValues(stages, stage, properties, values, 0, nullptr, nullptr);
        }
        // The values' addresses only once every stage is written: the array
        // may have moved while later stages were appended.
        const uint8_t* stageValues[kGfxShaderStageCount] = {};
        for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        {
            if (record.programs[stage] != nullptr)
                stageValues[stage] = values.data() + offsets[stage];
        }
        static_cast<GfxThreadableDevice*>(m_Backend)->SetShadersThreadable(record.programs, record.parameters, stageValues);
    }
    else
    {
        // A back end without the threadable interface works out the values itself from the stages,
        // the sheet and the built-in values.
        m_Backend->SetShadersMainThread(stages, properties, builtins);
    }
    // Reached by the two direct branches only; the recorded path returned above.
    m_Backend->ClearMatrixChangeBits();
}

// Answers from the current context, so within a recording it tells of the list's shaders and not
// of those of the live stream. A stage outside the range counts as inactive.
bool GfxDeviceClient::IsShaderStageActive(int stage)
{
    return stage >= 0 && stage < kGfxShaderStageCount && m_CurrentContext->stageActive[stage];
}

void GfxDeviceClient::UpdateConstantBuffer(ConstantBufferHandle buffer, const void* data, uint64_t size)
{
    if (!m_Recording)
    {
        m_Backend->UpdateConstantBuffer(buffer, data, size);
        return;
    }
    // Null data is written as a size of 0, so the head does not announce a block that is not
    // there. With 0 the command is just published, and the reader takes no tail.
    const uint64_t written = data != nullptr ? size : 0;
    WriteCommand(kGfxCommandUpdateConstantBuffer);
    WriteValue(ConstantBufferUpdateRecord{buffer, written});
    if (written == 0)
        Submit();
    else
        WriteDataBlock(data, written, false);
}

void GfxDeviceClient::SetConstantBuffers(const ConstantBufferHandle* buffers, const uint64_t* bindings, int count, uint32_t flags)
{
    if (!m_Recording)
    {
        m_Backend->SetConstantBuffers(buffers, bindings, count, flags);
        return;
    }
    const size_t written = count > 0 ? static_cast<size_t>(count) : 0;
    WriteCommand(kGfxCommandSetConstantBuffers);
    // One count serves both arrays. Two buffers give 16 bytes of handles and 16 bytes of bindings,
    // both at 8-byte alignment, and then the flags, which therefore sit at a place that depends on
    // the count.
    WriteValue<uint64_t>(written);
    WriteArray(buffers, written * sizeof(ConstantBufferHandle), 8);
    WriteArray(bindings, written * sizeof(uint64_t), 8);
    WriteValue<uint32_t>(flags);
}

// While commands are written the base allocates the blocks on this thread, so the caller can fill
// them at once without taking the device. UpdateConstantBuffers later sends their addresses.
void GfxDeviceClient::AllocConstantBufferMemory(void** outBlocks, const uint64_t* sizes, int count)
{
    if (!m_Recording)
    {
        m_Backend->AllocConstantBufferMemory(outBlocks, sizes, count);
        return;
    }
    GfxDevice::AllocConstantBufferMemory(outBlocks, sizes, count);
}

// Uploads blocks that jobs may still be filling. The arrays of pointers, handles and sizes are
// copied into the stream, but the blocks themselves are passed by address.
void GfxDeviceClient::UpdateConstantBuffers(JobFence& fence, int count, void* const* blocks, const ConstantBufferHandle* buffers,
                                            const uint64_t* sizes)
{
    if (!m_Recording)
    {
        m_Backend->UpdateConstantBuffers(fence, count, blocks, buffers, sizes);
        return;
    }
    const size_t written = count > 0 ? static_cast<size_t>(count) : 0;
    // The back end frees the blocks after the upload.
    MarkNotReplayable();
    WriteCommand(kGfxCommandUpdateConstantBuffers);
    // The job fence travels with the command, so the wait for the jobs goes along with it. The
    // caller's fence is cleared at the end, which leaves the caller nothing to wait for.
    WriteValue(ConstantBuffersUpdateRecord{fence, written});
    WriteArray(blocks, written * sizeof(void*), 8);
    WriteArray(buffers, written * sizeof(ConstantBufferHandle), 8);
    WriteArray(sizes, written * sizeof(uint64_t), 8);
    fence.Clear();
}

// Replaces a buffer's whole content. The command carries no length: the size of the data is the
// buffer's own size, on both sides of the stream.
void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (!m_Recording)
    {
        m_Backend->UpdateBuffer(buffer, data, flags);
        return;
    }
    WriteCommand(kGfxCommandUpdateBuffer);
    WriteValue(buffer);
    WriteValue<uint32_t>(data != nullptr ? 1u : 0u);
    WriteValue<uint32_t>(flags);
    // The block is written only when there is both data and a buffer to give its size. Bit 0 of
    // the flags selects the pointer form, in which the data has to outlive the call; without it
    // the bytes are copied.
    if (data != nullptr && buffer != nullptr)
        WriteDataBlock(data, buffer->GetBufferSize(), (flags & 1) != 0);
    else
        Submit();
}

void GfxDeviceClient::UploadBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (!m_Recording)
    {
        m_Backend->UploadBuffer(buffer, data, flags);
        return;
    }
    WriteCommand(kGfxCommandUploadBuffer);
    // The same tail rules as UpdateBuffer, with the head packed into one 16-byte record: the
    // buffer, the flags and whether data follows.
    WriteValue(UploadBufferRecord{buffer, flags, data != nullptr ? 1u : 0u});
    if (data != nullptr && buffer != nullptr)
        WriteDataBlock(data, buffer->GetBufferSize(), (flags & 1) != 0);
    else
        Submit();
}

// Sends a draw with its vertex streams and ranges copied into the stream, so the caller's arrays
// need not outlive the call. Negative counts are written as 0.
void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexStride, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* vertexDecl)
{
    if (!RecordsForRenderThread())
    {
        m_Backend->DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount, vertexDecl);
        return;
    }
    const uint32_t streamsWritten = streamCount > 0 ? static_cast<uint32_t>(streamCount) : 0;
    const uint32_t rangesWritten = rangeCount > 0 ? static_cast<uint32_t>(rangeCount) : 0;
    WriteCommand(kGfxCommandDrawBuffers);
    // The two counts in the record give the size of both arrays behind it. Two streams of 16 bytes
    // and one range of 32 bytes put 64 bytes after the 32-byte record. The streams hold pointers
    // and need 8-byte alignment; the ranges do with 4.
    WriteValue(DrawBuffersRecord{indexBuffer, indexStride, streamsWritten, rangesWritten, 0, vertexDecl});
    WriteArray(streams, sizeof(VertexStreamSource) * streamsWritten, 8);
    WriteArray(ranges, sizeof(DrawBuffersRange) * rangesWritten);
    Submit();
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                          VertexDeclaration* vertexDecl, int topology, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    if (!RecordsForRenderThread())
    {
        m_Backend->DrawBuffersIndirect(indexBuffer, streams, streamCount, vertexDecl, topology, argsBuffer, argsOffset);
        return;
    }
    const uint32_t written = streamCount > 0 ? static_cast<uint32_t>(streamCount) : 0;
    WriteCommand(kGfxCommandDrawBuffersIndirect);
    // The argument buffer goes by its id, and the zeros fill the gaps, so that the record has the
    // declared 40 bytes.
    WriteValue(DrawBuffersIndirectRecord{indexBuffer, written, 0, vertexDecl, topology, argsBuffer.m_ID, argsOffset, 0});
    WriteArray(streams, sizeof(VertexStreamSource) * written, 8);
    Submit();
}

void GfxDeviceClient::AcquireGeometryMemory(uint32_t kind, uint64_t count, uint64_t stride)
{
    ForwardOrRecordThreaded(
        kGfxCommandAcquireGeometryMemory, [=](GfxDevice& device) { device.AcquireGeometryMemory(kind, count, stride); },
        AcquireGeometryMemoryRecord{kind, 0, count, stride});
    // Asks the same question as the helper above, so it publishes only when a command was written;
    // a forwarded call leaves nothing to publish.
    if (RecordsForRenderThread())
        Submit();
}

void GfxDeviceClient::DrawBuffersFromGeometryJob(const GeometryBufferReference& vertexChunk, uint64_t vertexStride,
                                                 const GeometryBufferReference& indexChunk, uint64_t indexStride, int jobIndex,
                                                 const DrawBuffersRange* ranges, uint64_t rangeCount, uint64_t drawInfo)
{
    if (!RecordsForRenderThread())
    {
        m_Backend->DrawBuffersFromGeometryJob(vertexChunk, vertexStride, indexChunk, indexStride, jobIndex, ranges, rangeCount, drawInfo);
        return;
    }
    // Null ranges become a count of 0 whatever the caller passed. The count stands at byte 88 of
    // the 104-byte record, where the command's mark looks for it, so the order of the record's
    // fields may not change without the mark.
    const uint64_t written = ranges != nullptr ? rangeCount : 0;
    WriteCommand(kGfxCommandDrawBuffersFromGeometryJob);
    WriteValue(DrawBuffersFromGeometryJobRecord{vertexChunk, vertexStride, indexChunk, indexStride, jobIndex, 0, written, drawInfo});
    WriteArray(ranges, sizeof(DrawBuffersRange) * static_cast<size_t>(written));
    Submit();
}

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunction function, const GeometryJobEntry* entries, int count)
{
    if (!RecordsForRenderThread())
    {
        m_Backend->ScheduleGeometryJobs(function, entries, count);
        return;
    }
    // The entries are copied, 48 bytes each. Null entries or a negative count write a command with
    // no entries.
    const int written = entries != nullptr && count > 0 ? count : 0;
    WriteCommand(kGfxCommandScheduleGeometryJobs);
    WriteValue(ScheduleGeometryJobsRecord{function, written, 0});
    WriteArray(entries, sizeof(GeometryJobEntry) * static_cast<size_t>(written), 8);
    Submit();
}

// Takes one of three ways. Without recording, the back end is called. With recording, requests
// that it would refuse, and those whose chunks are already mapped, go to it through a thread
// access, so the caller gets its real answer. The rest become a command, because a chunk still has
// to get its memory on the render thread.
bool GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(int jobIndex, GeometryJobForEachFunction jobFunction,
                                                     GeometryJobCombineFunction combineFunction, GeometryJobFenceCallback fenceCallback,
                                                     DynamicVBOGeometryJobEntry* entries, int count, GeometryBufferReference* vertexChunk,
                                                     GeometryBufferReference* indexChunk)
{
    if (!RecordsForRenderThread())
        return m_Backend->ScheduleDynamicVBOGeometryJobs(jobIndex, jobFunction, combineFunction, fenceCallback, entries, count, vertexChunk,
                                                         indexChunk);
    // A chunk without mapped memory is one that this thread cannot give to the jobs yet. A null
    // chunk needs nothing.
    const auto needsRenderThread = [](const GeometryBufferReference* chunk) { return chunk != nullptr && chunk->mappedData == nullptr; };
    // Jobs the back end would refuse go to it, so that its answer reaches
    // the caller, who then knows nothing will run them.
    const bool acceptable = jobIndex >= 0 && jobFunction != nullptr && (entries != nullptr || count <= 0);
    if (!acceptable || (!needsRenderThread(vertexChunk) && !needsRenderThread(indexChunk)))
        return GfxDeviceClientForwarding::ScheduleDynamicVBOGeometryJobs(jobIndex, jobFunction, combineFunction, fenceCallback, entries,
                                                                         count, vertexChunk, indexChunk);
    ScheduleDynamicVBOGeometryJobsRecord record{};
    record.jobIndex = jobIndex;
    record.jobFunction = jobFunction;
    record.combineFunction = combineFunction;
    record.fenceCallback = fenceCallback;
    record.entries = entries;
    record.count = count;
    // The chunk references are copied into the record by value, but the entries are passed by
    // address and have to stay valid until the render thread has performed the command.
    if (vertexChunk != nullptr)
        record.vertexChunk = *vertexChunk;
    if (indexChunk != nullptr)
        record.indexChunk = *indexChunk;
    WriteCommand(kGfxCommandScheduleDynamicVBOGeometryJobs);
    WriteValue(record);
    Submit();
    // The true says that the command was accepted for later; at this point no job has been
    // scheduled.
    return true;
}

void GfxDeviceClient::BeginDynamicBatching(uint32_t availableChannels, uint32_t channels, uint32_t stride, VertexDeclaration* vertexDecl,
                                           uint64_t vertexCapacity, uint64_t indexCapacity, int topology)
{
    ForwardOrRecordThreaded(
        kGfxCommandBeginDynamicBatching,
        [=](GfxDevice& device)
        { device.BeginDynamicBatching(availableChannels, channels, stride, vertexDecl, vertexCapacity, indexCapacity, topology); },
        BeginDynamicBatchingRecord{availableChannels, channels, stride, 0, vertexDecl, vertexCapacity, indexCapacity, topology, 0});
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t firstVertex, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t indexCount, const VertexStreamsLayout& layout)
{
    // The matrix and the layout are copied into the record, while vertices and indices go by
    // address. The mesh data therefore has to stay in place until the render thread has read it.
    ForwardOrRecordThreaded(
        kGfxCommandDynamicBatchMesh,
        [&](GfxDevice& device) { device.DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, layout); },
        DynamicBatchMeshRecord{matrix, vertices, firstVertex, vertexCount, indices, indexCount, layout, 0});
    if (RecordsForRenderThread())
        Submit();
}

// An index of -1 means that there is no job, and nothing is done. When recording, this thread does
// not wait itself.
void GfxDeviceClient::WaitGeometryJob(int& jobIndex)
{
    if (jobIndex == -1)
        return;
    if (!RecordsForRenderThread())
    {
        m_Backend->WaitGeometryJob(jobIndex);
        return;
    }
    WriteCommand(kGfxCommandWaitGeometryJob);
    WriteValue<int32_t>(jobIndex);
    // A second wait on the same job does nothing here; the render thread
    // waits before the commands that follow.
    jobIndex = -1;
}

void GfxDeviceClient::SkinWithTransformFeedback(const SkinInputStream* streams, uint32_t streamCount, GPUSkinPoseBuffer* poseBuffer,
                                                GfxBuffer* source, uint32_t firstVertex, uint32_t bonesPerVertex, GfxBuffer* destination,
                                                uint32_t flags, bool runNow)
{
    if (!RecordsForRenderThread())
    {
        m_Backend->SkinWithTransformFeedback(streams, streamCount, poseBuffer, source, firstVertex, bonesPerVertex, destination, flags,
                                             runNow);
        return;
    }
    SkinWithTransformFeedbackRecord record{};
    // Null streams are written as a count of 0. The count is the record's first field, and the
    // array behind it is sized from this same field, 16 bytes per stream.
    record.streamCount = streams != nullptr ? streamCount : 0;
    record.poseBuffer = poseBuffer;
    record.source = source;
    record.firstVertex = firstVertex;
    record.bonesPerVertex = bonesPerVertex;
    record.destination = destination;
    record.flags = flags;
    record.runNow = runNow ? 1 : 0;
    WriteCommand(kGfxCommandSkinWithTransformFeedback);
    WriteValue(record);
    WriteArray(streams, sizeof(SkinInputStream) * record.streamCount, 8);
    Submit();
}

GfxBuffer* GfxDeviceClient::CreateGeometryBuffer(GeometryScratch** outScratch, uint32_t size, uint32_t kind, uint32_t mode)
{
    // The true argument lets an open display list go on recording: the device is taken over
    // through the live ring, and the recorded commands stay in their list. The geometry and
    // skinning creation calls below do the same.
    BackendAccess access(*this, true);
    return m_Backend->CreateGeometryBuffer(outScratch, size, kind, mode);
}

void GfxDeviceClient::PrepareGeometryScratch(GeometryScratch* scratch)
{
    BackendAccess access(*this, true);
    m_Backend->PrepareGeometryScratch(scratch);
}

void* GfxDeviceClient::BeginGeometryBufferWrite(GfxBuffer* buffer)
{
    BackendAccess access(*this, true);
    return m_Backend->BeginGeometryBufferWrite(buffer);
}

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    BackendAccess access(*this, true);
    return m_Backend->CreateGPUSkinPoseBuffer();
}

int GfxDeviceClient::GetRenderJobCount(int itemCount)
{
    // Asked directly, without taking the device over, so the question costs no round trip. The
    // batch size and the vertex declaration below are obtained in the same way.
    return m_Backend->GetRenderJobCount(itemCount);
}

int GfxDeviceClient::GetRenderJobBatchSize()
{
    return m_Backend->GetRenderJobBatchSize();
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_Backend->GetVertexDeclaration(channels);
}

void GfxDeviceClient::WaitForPendingJobs()
{
    GfxDevice::WaitForPendingJobs();
}

void GfxDeviceClient::ExecuteAsyncCommands(int count, GfxAsyncCommandFunction function, GfxDeviceAsyncCommand::ArgScratch** commands,
                                           const GfxDeviceAsyncCommand::Arg* argument, const JobFence& fence)
{
    GfxDevice::ExecuteAsyncCommands(count, function, commands, argument, fence);
}

// The buffer object is made on this thread, so the caller gets a real one at once. The client
// hangs a write record on it, which BeginBufferWrite and EndBufferWrite use, and which
// DeleteBuffer frees.
GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc)
{
    GfxBuffer* buffer = m_Backend->CreateBuffer(desc);
    if (buffer != nullptr)
    {
        void* memory =
            AllocateMemory(sizeof(BufferWriteRecord), alignof(BufferWriteRecord), kMemGfxThread, kAllocateOptionNone, __FILE__, __LINE__);
        buffer->SetClientData(new (memory) BufferWriteRecord());
    }
    return buffer;
}

// The native object is passed by address and not copied, so it has to exist until the render
// thread has registered it.
void GfxDeviceClient::RegisterNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dimension)
{
    if (!m_Recording)
    {
        m_Backend->RegisterNativeTexture(texture, nativeTexture, dimension);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandRegisterNativeTexture);
    WriteValue(RegisterNativeTextureRecord{texture.m_ID, 0, nativeTexture, static_cast<int32_t>(dimension), 0});
    Submit();
}

// The pattern of the texture uploads: the direct call, or a command with a fixed record and the
// pixels as a data block. Bit 0 of uploadFlags selects the pointer form, where the pixels must
// stay valid until the render thread has read them; otherwise they are copied and the caller may
// free them on return.
void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, uint32_t dataSize, int width,
                                      int height, GraphicsFormat format, int mipCount, uint32_t uploadFlags, int usageMode)
{
    if (!m_Recording)
    {
        m_Backend->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags, usageMode);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandUploadTexture2D);
    // Nine 32-bit values, 36 bytes. The reader finds the data size at byte 8 and the flags at byte
    // 28 of this record, and from them knows the form and length of the block that follows.
    WriteValue(UploadTexture2DRecord{texture.m_ID, static_cast<int32_t>(dimension), dataSize, width, height, static_cast<int32_t>(format),
                                     mipCount, uploadFlags, usageMode});
    WriteDataBlock(data, dataSize, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t dataSize, int mipLevel, int x, int y,
                                             int width, int height, GraphicsFormat format, uint32_t uploadFlags)
{
    if (!m_Recording)
    {
        m_Backend->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format, uploadFlags);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandUploadTextureSubData2D);
    // Also 36 bytes, but in another order than the full upload: here the data size is the second
    // value and the flags are the last.
    WriteValue(
        UploadTextureSubData2DRecord{texture.m_ID, dataSize, mipLevel, x, y, width, height, static_cast<int32_t>(format), uploadFlags});
    WriteDataBlock(data, dataSize, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceDataSize, int size,
                                        GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!m_Recording)
    {
        m_Backend->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandUploadTextureCube);
    // dataSize is the length of the whole block and the one that the reader uses for the tail;
    // faceDataSize is only passed on to the back end.
    WriteValue(UploadTextureCubeRecord{texture.m_ID, dataSize, faceDataSize, size, static_cast<int32_t>(format), mipCount, uploadFlags});
    WriteDataBlock(data, dataSize, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, uint32_t dataSize, int width, int height, int depth,
                                      GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!m_Recording)
    {
        m_Backend->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandUploadTexture3D);
    WriteValue(UploadTexture3DRecord{texture.m_ID, dataSize, width, height, depth, static_cast<int32_t>(format), mipCount, uploadFlags});
    WriteDataBlock(data, dataSize, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, uint64_t elementSize, int width, int height,
                                           int elementCount, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!m_Recording)
    {
        m_Backend->UploadTexture2DArray(texture, data, elementSize, width, height, elementCount, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandUploadTexture2DArray);
    // The zero after the texture id brings the 64-bit element size to byte 8, as its alignment
    // requires.
    WriteValue(UploadTexture2DArrayRecord{texture.m_ID, 0, elementSize, width, height, elementCount, static_cast<int32_t>(format), mipCount,
                                          uploadFlags});
    // The record holds the size of one element, so the block's length is a product that both sides
    // work out: 4096 bytes and 3 elements give 12288. A count below 0 gives an empty block.
    WriteDataBlock(data, elementSize * static_cast<uint64_t>(elementCount > 0 ? elementCount : 0), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint64_t faceDataSize, int size, int cubeCount,
                                             GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!m_Recording)
    {
        m_Backend->UploadTextureCubeArray(texture, data, faceDataSize, size, cubeCount, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandUploadTextureCubeArray);
    WriteValue(UploadTextureCubeArrayRecord{texture.m_ID, 0, faceDataSize, size, cubeCount, static_cast<int32_t>(format), mipCount,
                                            uploadFlags, 0});
    // The size is that of one face, hence the factor of 6: 1000 bytes per face and 2 cubes make
    // 12000 bytes. The multiplication is done in 64 bits, so large arrays do not overflow it.
    WriteDataBlock(data, faceDataSize * static_cast<uint64_t>(cubeCount > 0 ? cubeCount : 0) * 6, (uploadFlags & 1) != 0);
}

// Waits for pending jobs before the deletion on either path, so that jobs started earlier have
// finished by the time the texture goes.
void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (HasGfxDevice())
        GetGfxDevice().WaitForPendingJobs();
    if (!m_Recording)
    {
        m_Backend->DeleteTexture(texture);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandDeleteTexture);
    WriteValue<uint32_t>(texture.m_ID);
    Submit();
}

// The caller needs the tile layout at once, so the command goes into the live ring, and this
// thread waits for the answer.
SparseTextureInfo GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, GraphicsFormat format, int mipCount)
{
    LiveCommandScope live(*this);
    if (!live.Records())
        return m_Backend->CreateSparseTexture(texture, width, height, format, mipCount);
    // The render thread writes its answer into this local through the address in the command,
    // which is why the wait below may not be dropped. The initial 1 by 1 stands if nothing is
    // written.
    SparseTextureInfo result{1, 1};
    WriteCommand(kGfxCommandCreateSparseTexture);
    WriteValue(CreateSparseTextureRecord{texture.m_ID, width, height, static_cast<int32_t>(format), mipCount, 0, &result});
    SubmitAndWait();
    return result;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, uint32_t dataSize,
                                              int rowPitch)
{
    if (!m_Recording)
    {
        m_Backend->UploadSparseTextureTile(texture, tileX, tileY, mipLevel, data, dataSize, rowPitch);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandUploadSparseTextureTile);
    WriteValue(UploadSparseTextureTileRecord{texture.m_ID, tileX, tileY, mipLevel, dataSize, rowPitch});
    // An empty tile has no block behind its record. Other data is copied in either case, since
    // this command has no flag for a pointer form.
    if (dataSize == 0)
        Submit();
    else
        WriteDataBlock(data, dataSize, false);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                         int destinationMip)
{
    MarkNotReplayable();
    // The values are gathered up front and written as one array of six words, the 24 bytes that
    // the command declares.
    const int32_t words[6] = {static_cast<int32_t>(source.m_ID),      sourceElement,      sourceMip,
                              static_cast<int32_t>(destination.m_ID), destinationElement, destinationMip};
    // Called without payload values: when recording, it writes the id alone and the words are
    // added below. When forwarding, the lambda has done the whole copy, and the test after it
    // returns.
    ForwardOrRecord(kGfxCommandCopyTextureElement, [&](GfxDevice& device)
                    { device.CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement, destinationMip); });
    if (!m_Recording)
        return;
    WriteArray(words, sizeof(words));
    Submit();
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                                        TextureID destination, int destinationElement, int destinationMip, int destinationX,
                                        int destinationY)
{
    MarkNotReplayable();
    // Twelve words, 48 bytes: the source with its rectangle, then the destination with its
    // position. Their order is the stream's layout.
    const int32_t words[12] = {
        static_cast<int32_t>(source.m_ID),      sourceElement,      sourceMip,      sourceX,      sourceY,     width, height,
        static_cast<int32_t>(destination.m_ID), destinationElement, destinationMip, destinationX, destinationY};
    ForwardOrRecord(kGfxCommandCopyTextureRegion,
                    [&](GfxDevice& device)
                    {
                        device.CopyTextureRegion(source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination,
                                                 destinationElement, destinationMip, destinationX, destinationY);
                    });
    if (!m_Recording)
        return;
    WriteArray(words, sizeof(words));
    Submit();
}

// Reads pixels back and tells whether that worked, which is known only after the render thread has
// done it.
bool GfxDeviceClient::ReadbackImage(int x, int y, int width, int height, uint8_t* rgba32Pixels)
{
    LiveCommandScope live(*this);
    if (!live.Records())
        return m_Backend->ReadbackImage(x, y, width, height, rgba32Pixels);
    // Starts as failure. Both this byte and the caller's pixel memory are written by the render
    // thread, so the method may not return before SubmitAndWait does.
    uint8_t result = 0;
    WriteCommand(kGfxCommandReadbackImage);
    WriteValue(ReadbackImageRecord{x, y, width, height, rgba32Pixels, &result});
    SubmitAndWait();
    return result != 0;
}

bool GfxDeviceClient::ReadPixels(ImageView* destination, int sourceX, int sourceY, int width, int height, int destinationX,
                                 int destinationY)
{
    LiveCommandScope live(*this);
    if (!live.Records())
        return m_Backend->ReadPixels(destination, sourceX, sourceY, width, height, destinationX, destinationY);
    // The success flag lives on this thread's stack, as in ReadbackImage, and is filled before the
    // wait ends.
    uint8_t result = 0;
    WriteCommand(kGfxCommandReadPixels);
    WriteValue(ReadPixelsRecord{destination, sourceX, sourceY, width, height, destinationX, destinationY, &result});
    SubmitAndWait();
    return result != 0;
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_Recording)
    {
        m_Backend->SetTextureName(texture, name);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandSetTextureName);
    WriteValue<uint32_t>(texture.m_ID);
    WriteName(name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (!m_Recording)
    {
        m_Backend->SetBufferName(buffer, name);
        return;
    }
    // The length includes the terminating zero, so the reader gets a finished C string: "abc" is
    // written as 4 bytes. A null name gives 0 and no bytes, which keeps it apart from an empty
    // name with a length of 1.
    const uint32_t n = name != nullptr ? static_cast<uint32_t>(std::strlen(name)) + 1 : 0;
    MarkNotReplayable();
    WriteCommand(kGfxCommandSetBufferName);
    WriteValue(ObjectNameRecord{buffer, n, 0});
    WriteArray(name, n);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!m_Recording)
    {
        m_Backend->SetGpuProgramName(program, name);
        return;
    }
    const uint32_t n = name != nullptr ? static_cast<uint32_t>(std::strlen(name)) + 1 : 0;
    MarkNotReplayable();
    WriteCommand(kGfxCommandSetGpuProgramName);
    // The record is the same one that buffers use, with the program's address in its first field.
    // The name is copied behind it, so the caller's string may go away.
    WriteValue(ObjectNameRecord{program, n, 0});
    WriteArray(name, n);
    Submit();
}

// Returns the client's record at once. When recorded, the back end's own object is made later by
// the command, which carries the record's address; until then record->backend is not set.
GfxAsyncReadbackData* GfxDeviceClient::CreateAsyncReadbackData()
{
    void* memory = AllocateMemory(sizeof(ThreadedAsyncReadbackData), 8, kMemGfxThread, kAllocateOptionNone, __FILE__, __LINE__);
    ThreadedAsyncReadbackData* record = new (memory) ThreadedAsyncReadbackData();
    LiveCommandScope live(*this);
    if (!live.Records())
    {
        record->backend = m_Backend->CreateAsyncReadbackData();
        return record;
    }
    WriteCommand(kGfxCommandCreateAsyncReadbackData);
    WriteValue(record);
    Submit();
    return record;
}

// The direct path destroys the back end's object and then the record that points to it. A null
// record is ignored.
void GfxDeviceClient::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    ThreadedAsyncReadbackData* record = static_cast<ThreadedAsyncReadbackData*>(data);
    if (record == nullptr)
        return;
    LiveCommandScope live(*this);
    if (!live.Records())
    {
        m_Backend->DeleteAsyncReadbackData(record->backend);
        std::destroy_at(record);
        FreeMemory(record, kMemGfxThread);
        return;
    }
    // The record is not freed on this path: commands still waiting in the stream may point to it,
    // and this one carries its address as well. The caller may not use the record after this call.
    WriteCommand(kGfxCommandDeleteAsyncReadbackData);
    WriteValue(record);
    Submit();
}

namespace
{
// A readback performed on this thread: its status, published as the render
// thread would, so that a later recorded update does not take an older one.
void TakeBackendReadbackStatus(ThreadedAsyncReadbackData& record)
{
    // Without a back-end object the request counts as failed, so a caller that polls the status
    // does not wait for ever.
    record.status = record.backend != nullptr ? record.backend->status : GfxAsyncReadbackData::kStatusFailed;
    // The status is stored before the request number. A reader that sees the number with acquire
    // is then sure to see the status that belongs to it.
    record.publishedStatus.store(record.status, std::memory_order_release);
    record.completedRequest.store(record.requestNumber, std::memory_order_release);
}

// The status the render thread published, once it has handled the latest
// request.
void TakePublishedReadbackStatus(ThreadedAsyncReadbackData& record)
{
    // Compares request numbers so that an older answer is not taken for a newer request: with
    // request 3 under way and 2 completed, the status stays as it was. Once the render thread has
    // stored 3, its published status is taken over.
    if (record.completedRequest.load(std::memory_order_acquire) == record.requestNumber)
        record.status = record.publishedStatus.load(std::memory_order_acquire);
}
} // namespace

void GfxDeviceClient::RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequestDesc* request)
{
    ThreadedAsyncReadbackData* record = static_cast<ThreadedAsyncReadbackData*>(data);
    if (record == nullptr)
        return;
    LiveCommandScope live(*this);
    if (!live.Records())
    {
        m_Backend->RequestAsyncReadback(record->backend, request);
        TakeBackendReadbackStatus(*record);
        return;
    }
    // A new number for each recorded request; the answer is matched against it later. The number
    // also travels with the command.
    ++record->requestNumber;
    WriteCommand(kGfxCommandRequestAsyncReadback);
    WriteValue(record);
    // The description is copied into the command. A null request is written as a default
    // description, because the payload has a fixed size and cannot leave the field out.
    WriteValue(request != nullptr ? *request : AsyncReadbackRequestDesc());
    WriteValue<int32_t>(record->requestNumber);
    Submit();
    // Status 1 means under way. This field belongs to the main thread, and the published one is
    // separate, so setting it after the command has been published does not overwrite an answer.
    record->status = 1;
}

// Polls a readback, or with wait set finishes it. The polling form sees its result at a later
// call, once the render thread has published it.
void GfxDeviceClient::UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait)
{
    ThreadedAsyncReadbackData* record = static_cast<ThreadedAsyncReadbackData*>(data);
    if (record == nullptr)
        return;
    LiveCommandScope live(*this);
    if (!live.Records())
    {
        m_Backend->UpdateAsyncReadbackData(record->backend, wait);
        TakeBackendReadbackStatus(*record);
        return;
    }
    // Picks up an answer that may have arrived since the last call, which can save the command
    // altogether.
    TakePublishedReadbackStatus(*record);
    // Nothing in flight.
    if (record->status != 1)
        return;
    WriteCommand(kGfxCommandUpdateAsyncReadbackData);
    WriteValue(record);
    WriteValue<uint32_t>(wait ? 1u : 0u);
    WriteValue<int32_t>(record->requestNumber);
    if (!wait)
    {
        Submit();
        return;
    }
    // After the wait the render thread has handled the update, so the status taken next includes
    // its effect.
    SubmitAndWait();
    TakePublishedReadbackStatus(*record);
}

// With a size, the data is copied into the stream and the caller may reuse its memory. With size 0
// the bare pointer is sent, and what it points to has to stay valid until the callback has run on
// the render thread.
void GfxDeviceClient::IssuePluginEventAndData(GfxPluginEventAndDataFunction function, int eventID, void* data, uint32_t dataSize)
{
    if (!m_Recording)
    {
        m_Backend->IssuePluginEventAndData(function, eventID, data, 0);
        return;
    }
    WriteCommand(kGfxCommandIssuePluginEventAndData);
    WriteValue(function);
    WriteValue<int32_t>(eventID);
    WriteValue<uint64_t>(dataSize);
    // The size that was just written tells the reader which of the two follows: that many bytes,
    // or one pointer.
    if (dataSize != 0)
        WriteArray(data, dataSize);
    else
        WriteValue(data);
    Submit();
}

void GfxDeviceClient::IssuePluginDataEvent(GfxPluginEventAndDataFunction function, void* data)
{
    // A private copy of fixed size. The surface inside it is swapped below for the back end's, and
    // the caller's data must not change through that.
    uint8_t record[kPluginDataEventRecordSize] = {};
    if (data != nullptr)
        std::memcpy(record, data, sizeof(record));
    if (!m_Recording)
    {
        // The callback sees the back end's surface record on either path.
        if (data == nullptr)
        {
            m_Backend->IssuePluginDataEvent(function, nullptr);
            return;
        }
        ResolvePluginDataEventSurface(record);
        m_Backend->IssuePluginDataEvent(function, record);
        return;
    }
    // On this path the record still holds the client's surface; the swap is left to the side that
    // performs the command.
    WriteCommand(kGfxCommandIssuePluginDataEvent);
    WriteValue(function);
    WriteArray(record, sizeof(record), 8);
    Submit();
}

void GfxDeviceClient::IssuePluginCustomTextureUpdate(GfxPluginEventAndDataFunction function, void* updateParams)
{
    if (!m_Recording)
    {
        m_Backend->IssuePluginCustomTextureUpdate(function, updateParams);
        return;
    }
    // Starts zeroed, so null parameters give a record of zeros. The parameters are copied by value
    // and need not outlive the call.
    PluginTextureUpdateRecord record{};
    if (updateParams != nullptr)
        std::memcpy(&record.params, updateParams, sizeof(record.params));
    WriteCommand(kGfxCommandIssuePluginCustomTextureUpdate);
    WriteValue(function);
    WriteValue(record);
    Submit();
}

void GfxDeviceClient::SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size, uint64_t offset)
{
    if (!m_Recording)
    {
        m_Backend->SetComputeBufferData(buffer, data, size, offset);
        return;
    }
    // Null data counts as no bytes. The size in the record and the length of the block both come
    // from this value.
    const uint64_t written = data != nullptr ? size : 0;
    MarkNotReplayable();
    WriteCommand(kGfxCommandSetComputeBufferData);
    WriteValue(ComputeBufferRangeRecord{buffer, written, offset});
    WriteDataBlock(data, written, false);
}

// The destination is the caller's memory, written by the render thread, so this method waits even
// though it returns no value.
void GfxDeviceClient::GetComputeBufferData(GfxBuffer* buffer, void* destination, uint64_t size, uint64_t offset)
{
    LiveCommandScope live(*this);
    if (!live.Records())
    {
        m_Backend->GetComputeBufferData(buffer, destination, size, offset);
        return;
    }
    WriteCommand(kGfxCommandGetComputeBufferData);
    WriteValue(ComputeBufferRangeRecord{buffer, size, offset});
    WriteValue(destination);
    SubmitAndWait();
}

// Only the fact that some target was set is kept, not which one. It stays until the targets are
// cleared.
void GfxDeviceClient::RememberSetRandomWriteTargetTexture(int, TextureID)
{
    m_RandomWriteTargets = true;
}

void GfxDeviceClient::RememberSetRandomWriteTargetBuffer(int, ComputeBufferID)
{
    m_RandomWriteTargets = true;
}

void GfxDeviceClient::RememberClearRandomWriteTargets()
{
    m_RandomWriteTargets = false;
}

bool GfxDeviceClient::HasRandomWriteTargets()
{
    // The capability bit is tested as well, so a device without it reports no such targets even if
    // some were set.
    return (GetGraphicsCaps().shaderCaps & (1u << 15)) != 0 && m_RandomWriteTargets;
}

// Writes four groups: textures, samplers, buffers and random-write targets, each a count followed
// by its arrays. The groups have no length in the head, so the reader has to go through them in
// this same order; an array added or moved here needs the same change there.
void GfxDeviceClient::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    if (!m_Recording)
    {
        m_Backend->UpdateComputeResources(bindings);
        return;
    }
    // A negative count becomes 0, and each group's count and its array lengths use the one
    // converted value.
    auto count = [](int32_t value) { return value > 0 ? static_cast<size_t>(value) : size_t(0); };
    const size_t textures = count(bindings.textureCount);
    const size_t samplers = count(bindings.samplerCount);
    const size_t buffers = count(bindings.bufferCount);
    const size_t targets = count(bindings.randomWriteCount);
    WriteCommand(kGfxCommandUpdateComputeResources);
    // Four arrays of 4-byte values follow the count: two textures take 4 bytes for the count and
    // 32 for the arrays.
    WriteValue<uint32_t>(static_cast<uint32_t>(textures));
    WriteArray(bindings.textureIDs, 4 * textures);
    WriteArray(bindings.textureSecondary, 4 * textures);
    WriteArray(bindings.textureBindings, 4 * textures);
    WriteArray(bindings.textureSamplers, 4 * textures);
    WriteValue<uint32_t>(static_cast<uint32_t>(samplers));
    WriteArray(bindings.samplerStates, 4 * samplers);
    WriteArray(bindings.samplerBindings, 4 * samplers);
    WriteValue<uint32_t>(static_cast<uint32_t>(buffers));
    WriteArray(bindings.bufferIDs, 4 * buffers);
    WriteArray(bindings.bufferBindings, 4 * buffers);
    // The 64-bit arrays at 8-byte positions, so that the back end reads
    // them aligned (no padding for an empty group).
    WriteArray(bindings.bufferCounterData, 8 * buffers, buffers != 0 ? 8 : 4);
    WriteValue<uint32_t>(static_cast<uint32_t>(targets));
    WriteArray(bindings.randomWriteBufferIDs, 4 * targets);
    WriteArray(bindings.randomWriteTextureIDs, 4 * targets);
    WriteArray(bindings.randomWriteSecondary, 4 * targets);
    // One byte for each target, unlike its neighbours. The next array starts on a 4-byte boundary
    // again, so a number of targets that is not a multiple of 4 leaves padding in between.
    WriteArray(bindings.randomWriteMipLevels, targets);
    WriteArray(bindings.randomWriteBindings, 4 * targets);
    WriteArray(bindings.randomWriteCounterData, 8 * targets, targets != 0 ? 8 : 4);
}

void GfxDeviceClient::WriteGPUFenceCommand(GfxCommand command, GPUFence* fence, int stage)
{
    // The command holds a reference of its own, so the fence stays alive even if the caller
    // releases it while the command is still waiting. A replayed command would drop that one
    // reference again and again, hence the mark below.
    if (fence != nullptr)
        fence->AddRef();
    // The render thread drops the reference the command carries.
    MarkNotReplayable();
    WriteCommand(command);
    WriteValue(fence);
    WriteValue(static_cast<int32_t>(stage));
    Submit();
}

void GfxDeviceClient::WaitOnGPUFence(GPUFence* fence, int stage)
{
    if (!m_Recording)
    {
        m_Backend->WaitOnGPUFence(fence, stage);
        return;
    }
    WriteGPUFenceCommand(kGfxCommandWaitOnGPUFence, fence, stage);
}

void GfxDeviceClient::InsertGPUFence(GPUFence* fence, int stage)
{
    if (!m_Recording)
    {
        m_Backend->InsertGPUFence(fence, stage);
        return;
    }
    WriteGPUFenceCommand(kGfxCommandInsertGPUFence, fence, stage);
}

// Releases directly when there is no render thread or when this is the render thread, which would
// otherwise wait for a hand-over from itself. Other threads go through the forwarded operation.
void GfxDeviceClient::ReleaseGPUFence(GPUFence* fence)
{
    if (!m_Threaded || IsRenderThread())
    {
        m_Backend->ReleaseGPUFence(fence);
        return;
    }
    GfxDeviceClientForwarding::ReleaseGPUFence(fence);
}

// Like the stereo eye mask, an unchanged mode is dropped here, and the base is updated before the
// back end.
void GfxDeviceClient::SetSinglePassStereo(int mode)
{
    if (mode == m_SinglePassStereo)
        return;
    GfxDevice::SetSinglePassStereo(mode);
    ForwardOrRecord(
        kGfxCommandSetSinglePassStereo, [=](GfxDevice& device) { device.SetSinglePassStereo(mode); }, static_cast<uint32_t>(mode));
}

// The settings are copied into the command, but the request and the context go by address and have
// to outlive this call when it is recorded.
void GfxDeviceClient::AsyncResourceUpload(AsyncUploadRequest* request, void* context, const AsyncUploadSettings& settings)
{
    ForwardOrRecord(
        kGfxCommandAsyncResourceUpload, [&](GfxDevice& device) { device.AsyncResourceUpload(request, context, settings); },
        AsyncResourceUploadRecord{request, context}, settings);
    if (m_Recording)
        Submit();
}

// The handle is the address of a small client record, the box. When recorded, it is returned
// before the back end has compiled anything; later commands carry the box, and the program behind
// it is looked up when they are performed.
ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, uint64_t codeSize, const char* name)
{
    void* memory =
        AllocateMemory(sizeof(ClientComputeProgram), alignof(ClientComputeProgram), kMemGfxThread, kAllocateOptionNone, __FILE__, __LINE__);
    ClientComputeProgram* box = new (memory) ClientComputeProgram();
    if (!m_Recording)
    {
        box->backend = m_Backend->CreateComputeProgram(code, codeSize, name);
        return reinterpret_cast<ComputeProgramHandle>(box);
    }
    const uint64_t n = name != nullptr ? std::strlen(name) + 1 : 0;
    const uint64_t size = code != nullptr ? codeSize : 0;
    MarkNotReplayable();
    WriteCommand(kGfxCommandCreateComputeProgram);
    // The name's length counts its terminating zero, and null code counts as size 0. The name
    // comes straight after the record and the code after the name, the order in which the
    // command's marks list them.
    WriteValue(CreateComputeProgramRecord{box, n, size});
    WriteArray(name, static_cast<size_t>(n));
    WriteDataBlock(code, size, false);
    return reinterpret_cast<ComputeProgramHandle>(box);
}

void FreeClientComputeProgram(ClientComputeProgram* box)
{
    std::destroy_at(box);
    FreeMemory(box, kMemGfxThread);
}

// Sets the caller's handle to null on both paths. When recorded, the box itself stays for the
// command, since earlier commands in the stream may still refer to it.
void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (program == nullptr)
        return;
    ClientComputeProgram* box = ClientRecordOf(program);
    if (!m_Recording)
    {
        // A local copy, because the back end's destroy takes the handle by reference and may
        // change it. The program goes first, then the box that held it.
        ComputeProgramHandle backend = box->backend;
        m_Backend->DestroyComputeProgram(backend);
        FreeClientComputeProgram(box);
    }
    else
    {
        MarkNotReplayable();
        WriteCommand(kGfxCommandDestroyComputeProgram);
        WriteValue(box);
        Submit();
    }
    program = nullptr;
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel* kernel,
                                                     ComputeShaderConstantBuffers* constantBuffers, ComputeShaderUniforms* uniforms,
                                                     bool updateOnly)
{
    if (program == nullptr)
        return;
    LiveCommandScope live(*this);
    if (!live.Records())
    {
        m_Backend->ResolveComputeProgramResources(BackendHandleOf(program), kernel, constantBuffers, uniforms, updateOnly);
        return;
    }
    // The kernel, constant buffers and uniforms are the caller's objects and are passed by
    // address, so this thread waits until the render thread is done with them.
    WriteCommand(kGfxCommandResolveComputeProgramResources);
    WriteValue(ResolveComputeProgramRecord{
        ClientRecordOf(program), kernel, constantBuffers, uniforms, static_cast<uint8_t>(updateOnly ? 1 : 0), {}});
    SubmitAndWait();
}

// Makes one box for each buffer and hands their addresses out as handles. The size is kept in the
// box, so the command needs to carry only the boxes.
void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* outBuffers)
{
    const int n = count > 0 ? count : 0;
    for (int i = 0; i < n; ++i)
    {
        void* memory = AllocateMemory(sizeof(ClientComputeConstantBuffer), alignof(ClientComputeConstantBuffer), kMemGfxThread,
                                      kAllocateOptionNone, __FILE__, __LINE__);
        ClientComputeConstantBuffer* box = new (memory) ClientComputeConstantBuffer();
        box->size = sizes != nullptr ? sizes[i] : 0;
        outBuffers[i] = reinterpret_cast<ConstantBufferHandle>(box);
    }
    if (!m_Recording)
    {
        CreateComputeConstantBuffersOnBackend(*m_Backend, n, outBuffers);
        return;
    }
    MarkNotReplayable();
    // The handles are written one by one behind the count. The caller's array is not referred to
    // afterwards; the boxes are, and they stay until they are destroyed.
    WriteCommand(kGfxCommandCreateComputeConstantBuffers);
    WriteValue<uint32_t>(static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i)
        WriteValue(outBuffers[i]);
    Submit();
}

// Creates the back-end buffers behind a list of boxes: sizes are taken out of the boxes, all
// buffers are created in one call, and the resulting handles are put back into them. A null entry
// asks for size 0, and its result is not stored.
void CreateComputeConstantBuffersOnBackend(GfxDevice& backend, int count, ConstantBufferHandle const* boxes)
{
    // Any count: the handles are collected in one array of that length.
    dynamic_array<uint32_t> sizes(kMemTempAlloc);
    dynamic_array<ConstantBufferHandle> handles(kMemTempAlloc);
    sizes.resize_uninitialized(static_cast<size_t>(count));
    // Starts as null handles, so an entry that the back end does not fill is stored in its box as
    // null and not as a stray value.
    handles.resize_initialized(static_cast<size_t>(count), nullptr);
    for (int i = 0; i < count; ++i)
        sizes[i] = boxes[i] != nullptr ? ClientRecordOf(boxes[i])->size : 0;
    backend.CreateComputeConstantBuffers(count, sizes.data(), handles.data());
    for (int i = 0; i < count; ++i)
    {
        if (boxes[i] != nullptr)
            ClientRecordOf(boxes[i])->backend = handles[i];
    }
}

// Collects the back-end handles and frees the boxes on the way, then destroys the buffers in one
// call. Each handle is copied out before its box goes. Null entries stay null in the array, so
// that the count still matches.
void DestroyComputeConstantBuffersOnBackend(GfxDevice& backend, int count, ConstantBufferHandle const* boxes)
{
    dynamic_array<ConstantBufferHandle> handles(kMemTempAlloc);
    handles.resize_initialized(static_cast<size_t>(count), nullptr);
    for (int i = 0; i < count; ++i)
    {
        if (boxes[i] == nullptr)
            continue;
        ClientComputeConstantBuffer* box = ClientRecordOf(boxes[i]);
        handles[i] = box->backend;
        std::destroy_at(box);
        FreeMemory(box, kMemGfxThread);
    }
    backend.DestroyComputeConstantBuffers(count, handles.data());
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ConstantBufferHandle* buffers)
{
    const int n = count > 0 ? count : 0;
    if (!m_Recording)
    {
        DestroyComputeConstantBuffersOnBackend(*m_Backend, n, buffers);
    }
    else
    {
        MarkNotReplayable();
        WriteCommand(kGfxCommandDestroyComputeConstantBuffers);
        WriteValue<uint32_t>(static_cast<uint32_t>(n));
        for (int i = 0; i < n; ++i)
            WriteValue(buffers[i]);
        Submit();
    }
    // Done last, because both branches above still read the handles. A caller that passes the
    // array again then hands in nulls and not freed boxes.
    for (int i = 0; i < n; ++i)
        buffers[i] = nullptr;
}

void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle, const ComputeShaderUniform*, uint32_t, const void*) {}

// Updates several compute constant buffers from one data block. The direct path has to translate
// the boxes into back-end handles first; the recorded path sends the boxes.
void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const ConstantBufferHandle* buffers, uint32_t dirtyMask, uint64_t dataSize,
                                                   const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                   const int32_t* bindIndices)
{
    if (count <= 0)
        return;
    if (!m_Recording)
    {
        dynamic_array<ConstantBufferHandle> handles(kMemTempAlloc);
        handles.resize_uninitialized(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            handles[i] = BackendHandleOf(buffers[i]);
        m_Backend->UpdateComputeConstantBuffers(count, handles.data(), dirtyMask, dataSize, data, sizes, offsets, bindIndices);
        return;
    }
    WriteCommand(kGfxCommandUpdateComputeConstantBuffers);
    WriteValue<uint32_t>(static_cast<uint32_t>(count));
    WriteValue<uint32_t>(dirtyMask);
    for (int i = 0; i < count; ++i)
    {
        // Each entry is 20 bytes long but starts with an 8-byte pointer, so entries stand 24 bytes
        // apart, as the command's mark says. Missing size, offset or index arrays are written as 0
        // to keep that layout.
        WriteValue(buffers[i]);
        WriteValue<uint32_t>(sizes != nullptr ? sizes[i] : 0);
        WriteValue<uint32_t>(offsets != nullptr ? offsets[i] : 0);
        WriteValue<int32_t>(bindIndices != nullptr ? bindIndices[i] : 0);
    }
    const uint64_t written = data != nullptr ? dataSize : 0;
    // The block's length stands in the tail and not in the head, since it follows a list of
    // variable length. The reader takes it from there before it reads the data.
    WriteValue<uint64_t>(written);
    WriteDataBlock(data, written, false);
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    if (program == nullptr)
        return;
    // The lambda looks the back-end handle up in the box when the call is made directly; the
    // recorded command carries the box, whose program may not exist yet.
    ForwardOrRecord(
        kGfxCommandSetComputeProgram, [=](GfxDevice& device) { device.SetComputeProgram(BackendHandleOf(program)); },
        ClientRecordOf(program));
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, uint32_t threadGroupsX, uint32_t threadGroupsY,
                                             uint32_t threadGroupsZ)
{
    if (program == nullptr)
        return;
    ForwardOrRecord(
        kGfxCommandDispatchComputeProgram,
        [=](GfxDevice& device) { device.DispatchComputeProgram(BackendHandleOf(program), threadGroupsX, threadGroupsY, threadGroupsZ); },
        ClientRecordOf(program), threadGroupsX, threadGroupsY, threadGroupsZ);
    if (m_Recording)
        Submit();
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    if (program == nullptr)
        return;
    // The indirect arguments are named by the buffer's id and an offset, so the group counts are
    // read from that buffer and do not pass through this thread.
    ForwardOrRecord(
        kGfxCommandDispatchComputeProgramIndirect,
        [=](GfxDevice& device) { device.DispatchComputeProgramIndirect(BackendHandleOf(program), argsBuffer, argsOffset); },
        ClientRecordOf(program), argsBuffer.m_ID, argsOffset);
    if (m_Recording)
        Submit();
}

// Gives raw memory its starting state, so it can be used on blocks that no constructor has run on.
// The non-zero defaults have to follow the memset. The backing surface starts as null until the
// back end's record is known.
void InitClientRenderSurface(ClientRenderSurface& surface, bool color)
{
    std::memset(static_cast<void*>(&surface), 0, sizeof(surface));
    surface.samples = 1;
    surface.mipCount = 1;
    surface.dimension = kTexDim2D;
    surface.isColor = color;
    surface.isProxy = true;
}

// Brings the back end's record up to date with a description of the client's. The description is a
// parameter of its own because a recorded command carries a copy from the time of the call, while
// the client's record may have moved on since.
void CopySurfaceDescriptionToBackend(RenderSurfaceBase* surface, const RenderSurfaceBase& description)
{
    ClientRenderSurface* client = ClientSurfaceOf(surface);
    if (client == nullptr || client->backingSurface == nullptr)
        return;
    RenderSurfaceBase* backend = client->backingSurface;
    std::memcpy(static_cast<void*>(backend), &description, sizeof(RenderSurfaceBase));
    // The copy above brought the client's values with it. Two of them are wrong for a back-end
    // record and are put right: it is no proxy, and its resolve target has to be the back end's
    // surface.
    backend->isProxy = false;
    backend->resolveTarget = BackendSurfaceOf(description.resolveTarget);
}

// Gives the back-end record to bind and refreshes its resolve target, which may have been set on
// the client's record after the last description was copied. When the surface already is a
// back-end record, it is returned untouched.
RenderSurfaceBase* BackendTargetOf(RenderSurfaceBase* surface)
{
    RenderSurfaceBase* backend = BackendSurfaceOf(surface);
    if (backend != nullptr && backend != surface)
        backend->resolveTarget = BackendSurfaceOf(surface->resolveTarget);
    return backend;
}

// Works on a copy of the setup, so the caller's keeps its client records. An empty colour slot
// below the count, and an empty depth, stand for the back end's own back buffer. The count is
// clamped to the eight slots.
void BindRenderTargetsOnBackend(GfxDevice& backend, const RenderTargetSetup& setup)
{
    RenderTargetSetup bound = setup;
    const int count = setup.colorCount < 0 ? 0 : (setup.colorCount > 8 ? 8 : setup.colorCount);
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* color = BackendTargetOf(setup.color[i]);
        bound.color[i] = color != nullptr ? color : backend.GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = BackendTargetOf(setup.depth);
    bound.depth = depth != nullptr ? depth : backend.GetBackBufferDepthSurface();
    backend.ValidateRenderTargets(bound);
}

// Replaces the surfaces in a copy of the setup; the subpasses refer to attachments by index and
// stay valid as they are.
void BeginRenderPassOnBackend(GfxDevice& backend, const RenderPassSetup& setup)
{
    RenderPassSetup bound = setup;
    for (RenderPassAttachment& attachment : bound.attachments)
        attachment.surface = BackendTargetOf(attachment.surface);
    backend.BeginRenderPass(bound);
}

// The surface pointer stands at byte 8 of the record. It is moved with memcpy because the record
// is a plain byte array, and it is replaced in place; a null pointer is left alone.
void ResolvePluginDataEventSurface(uint8_t* record)
{
    RenderSurfaceBase* surface = nullptr;
    std::memcpy(&surface, record + 8, sizeof(surface));
    if (surface == nullptr)
        return;
    surface = BackendSurfaceOf(surface);
    std::memcpy(record + 8, &surface, sizeof(surface));
}

// The load state lives on client records, so a surface that is not one of the client's is passed
// over.
void GfxDeviceClient::MarkLoadState(RenderSurfaceBase* surface, uint32_t state)
{
    if (ClientRenderSurface* client = ClientSurfaceOf(surface))
        client->loadState = state;
}

// Load states are followed only while the frame statistics timer runs; at other times this does
// nothing.
void GfxDeviceClient::MarkActiveTargets(uint32_t state)
{
    if (!m_Stats.timerRunning)
        return;
    for (RenderSurfaceBase* color : m_ActiveColorSurfaces)
        MarkLoadState(color, state);
    MarkLoadState(m_ActiveDepthSurface, state);
}

void GfxDeviceClient::ResetBackBufferLoadStates()
{
    for (ClientRenderSurface* record : m_ClientBackBuffer)
    {
        if (record != nullptr)
            record->loadState = kClientSurfaceLoadNone;
    }
}

// Makes the given surfaces the active targets on the client and then binds them on the back end or
// writes the command. The client's view changes at once, so the getters answer for the new targets
// before the render thread has bound them.
void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    const int count = setup.colorCount < 0 ? 0 : (setup.colorCount > 8 ? 8 : setup.colorCount);
    if (m_Stats.timerRunning)
    {
        // Targets that stop being targets keep what was drawn into them.
        for (int i = 0; i < 8; ++i)
        {
            // Has to run before the active slots are overwritten below. Slots are compared one by
            // one: a surface that stays in its slot keeps its state, and one with no recorded
            // state is left so. The same surface in another slot counts as having left this one.
            ClientRenderSurface* old = ClientSurfaceOf(m_ActiveColorSurfaces[i]);
            if (old != nullptr && old->loadState != kClientSurfaceLoadNone && !(i < count && setup.color[i] == old))
                old->loadState = kClientSurfaceLoadLeft;
        }
        ClientRenderSurface* oldDepth = ClientSurfaceOf(m_ActiveDepthSurface);
        if (oldDepth != nullptr && oldDepth->loadState != kClientSurfaceLoadNone && setup.depth != oldDepth)
            oldDepth->loadState = kClientSurfaceLoadLeft;
    }
    for (int i = 0; i < 8; ++i)
        m_ActiveColorSurfaces[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepthSurface = setup.depth;
    m_ActiveColorCount = count;
    const RenderSurfaceBase* color = m_ActiveColorSurfaces[0];
    const RenderSurfaceBase* depth = m_ActiveDepthSurface;
    // Only reports the mismatch; the targets are bound all the same. Back-buffer colour surfaces
    // are exempt.
    if (color != nullptr && !color->isBackBuffer && depth != nullptr && (color->width != depth->width || color->height != depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (!m_Recording)
    {
        BindRenderTargetsOnBackend(*m_Backend, setup);
        return;
    }
    WriteCommand(kGfxCommandSetRenderTargets);
    // The whole setup is copied with the client's surfaces in it; the back-end records are looked
    // up when the command is performed, by which time earlier create commands have run.
    WriteValue(setup);
    Submit();
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                             TextureDimension dimension, GraphicsFormat format, uint32_t flags)
{
    return GfxDevice::CreateRenderColorSurface(texture, width, height, samples, depth, dimension, format, flags);
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int depth,
                                                             TextureDimension dimension, GraphicsFormat format, uint32_t flags)
{
    return GfxDevice::CreateRenderDepthSurface(texture, width, height, samples, depth, dimension, format, flags);
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    GfxDevice::DestroyRenderSurface(surface);
}

size_t GfxDeviceClient::GetRenderSurfaceSize(bool)
{
    // The size of the client's record, for colour and depth alike: code that allocates or copies
    // surfaces through the client deals with these records and not with the back end's.
    return sizeof(ClientRenderSurface);
}

// Returns the client's record at once. When recorded, its backing surface stays null until the
// command has been performed, and this thread must not rely on it before then.
RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool color)
{
    void* memory = AllocateMemory(sizeof(ClientRenderSurface), 16, kMemGfxThread, kAllocateOptionNone, __FILE__, __LINE__);
    ClientRenderSurface* surface = static_cast<ClientRenderSurface*>(memory);
    InitClientRenderSurface(*surface, color);
    if (!m_Recording)
    {
        surface->backingSurface = m_Backend->AllocRenderSurface(color);
        return surface;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandAllocRenderSurface);
    WriteValue(surface);
    WriteValue<uint32_t>(color ? 1u : 0u);
    Submit();
    return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    ClientRenderSurface* client = ClientSurfaceOf(surface);
    if (client == nullptr)
    {
        // A back end's own record (never one this client made).
        ForwardOrRecord(
            kGfxCommandDeallocRenderSurface, [=](GfxDevice& device) { device.DeallocRenderSurface(surface); }, surface);
        if (m_Recording)
        {
            MarkNotReplayable();
            Submit();
        }
        return;
    }
    if (!m_Recording)
    {
        // The back end's record first, then the client's record that leads to it. When recorded,
        // neither is freed here, because commands already in the stream may carry this address.
        if (client->backingSurface != nullptr)
            m_Backend->DeallocRenderSurface(client->backingSurface);
        FreeMemory(client, kMemGfxThread);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandDeallocRenderSurface);
    WriteValue(surface);
    Submit();
}

// Gives the back-end record the description and has the surface's objects created. A failure is
// marked in the record's flags after the description has been copied, so the copy cannot wipe the
// mark.
bool CreateSurfaceResourcesOnBackend(GfxDevice& backend, bool color, RenderSurfaceBase* surface, GraphicsFormat format,
                                     const RenderSurfaceBase& description)
{
    CopySurfaceDescriptionToBackend(surface, description);
    RenderSurfaceBase* record = BackendSurfaceOf(surface);
    if (record == nullptr)
        return false;
    const bool created = color ? backend.CreateColorSurfaceResources(record, format) : backend.CreateDepthSurfaceResources(record, format);
    if (!created)
        record->flags |= kSurfaceNoBackendObject;
    return created;
}

void GfxDeviceClient::EnsureBackendSurfaceTextureID(RenderSurfaceBase* surface, GraphicsFormat format)
{
    // The back end's own operation on the client record, on this thread: it
    // may make objects of the back end (on OpenGL ES a multisampled surface's
    // resolve surface, which the main thread's pass ends resolve into), so
    // this thread takes the device for it. A surface of one sample needs no
    // second texture, and no back end gives it one: while the render thread
    // holds the device it costs no round trip.
    if (surface == nullptr)
        return;
    if (m_Threaded && m_Recording && surface->samples < 2)
        return;
    BackendAccess access(*this);
    m_Backend->EnsureSurfaceTextureID(surface, format);
}

bool GfxDeviceClient::CreateColorSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format)
{
    // Comes before the test of m_Recording, because taking the device can send an open display
    // list live and so change the path that the rest of this method takes.
    EnsureBackendSurfaceTextureID(surface, format);
    // Forwarded, the caller marks its record from the answer; recorded, the
    // render thread marks only the back end's (the client record is the main
    // thread's).
    if (!m_Recording)
        return CreateSurfaceResourcesOnBackend(*m_Backend, true, surface, format, *surface);
    MarkNotReplayable();
    WriteCommand(kGfxCommandCreateColorSurfaceResources);
    WriteValue(SurfaceResourcesRecord{static_cast<uint32_t>(format), 0, surface});
    // A copy of the description as it is now. This thread may change its record as soon as the
    // method returns, and the render thread must not see half of such a change.
    WriteValue(*static_cast<const RenderSurfaceBase*>(surface));
    Submit();
    // Says that the command was written, not that the surface exists: whether the creation
    // succeeds is not known yet.
    return true;
}

bool GfxDeviceClient::CreateDepthSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format)
{
    EnsureBackendSurfaceTextureID(surface, format);
    if (!m_Recording)
        return CreateSurfaceResourcesOnBackend(*m_Backend, false, surface, format, *surface);
    MarkNotReplayable();
    WriteCommand(kGfxCommandCreateDepthSurfaceResources);
    WriteValue(SurfaceResourcesRecord{static_cast<uint32_t>(format), 0, surface});
    WriteValue(*static_cast<const RenderSurfaceBase*>(surface));
    Submit();
    return true;
}

void GfxDeviceClient::EnsureSurfaceTextureID(RenderSurfaceBase*, GraphicsFormat) {}

TextureID GfxDeviceClient::CreateTextureID()
{
    return GfxDevice::CreateTextureID();
}

void GfxDeviceClient::FreeTextureID(TextureID texture)
{
    GfxDevice::FreeTextureID(texture);
}

// Copies one surface's description to another, on the client's records and on the back end's. Null
// surfaces and a copy onto itself are ignored, the latter also because memcpy does not allow
// overlapping memory.
void GfxDeviceClient::CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    ClientRenderSurface* target = ClientSurfaceOf(destination);
    const ClientRenderSurface* from = ClientSurfaceOf(source);
    if (target != nullptr && from != nullptr)
    {
        std::memcpy(static_cast<void*>(static_cast<RenderSurfaceBase*>(target)), static_cast<const RenderSurfaceBase*>(from),
                    sizeof(RenderSurfaceBase));
        // The two values that belong to the client's record are copied apart from the base part.
        target->setting = from->setting;
        target->loadState = from->loadState;
    }
    if (!m_Recording)
    {
        m_Backend->CopyRenderSurfaceRecord(BackendSurfaceOf(destination), BackendSurfaceOf(source));
        return;
    }
    WriteCommand(kGfxCommandCopyRenderSurfaceRecord);
    WriteValue(destination);
    WriteValue(source);
    Submit();
}

// The client notes that the contents no longer matter, then tells the back end. The direct calls
// differ, since a client record has to be replaced by its backing surface; a recorded command
// carries the surface as given in both cases.
void GfxDeviceClient::DiscardSurfaceContents(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    if (ClientRenderSurface* client = ClientSurfaceOf(surface))
    {
        client->loadState = kClientSurfaceLoadNone;
        client->loadAction = kLoadActionDontCare;
        if (!m_Recording)
        {
            m_Backend->DiscardSurfaceContents(client->backingSurface);
            return;
        }
    }
    else if (!m_Recording)
    {
        m_Backend->DiscardSurfaceContents(surface);
        return;
    }
    WriteCommand(kGfxCommandDiscardSurfaceContents);
    WriteValue(surface);
    Submit();
}

// Unlike MarkActiveTargets, this does not ask whether the statistics timer runs, so states left
// over from an earlier measurement can be cleared at any time.
void GfxDeviceClient::ClearLoadFlagOfActiveTargets()
{
    for (RenderSurfaceBase* color : m_ActiveColorSurfaces)
        MarkLoadState(color, kClientSurfaceLoadNone);
    MarkLoadState(m_ActiveDepthSurface, kClientSurfaceLoadNone);
}

void GfxDeviceClient::ClearLoadFlagOfSurface(RenderSurfaceBase* surface)
{
    MarkLoadState(surface, kClientSurfaceLoadNone);
}

int GfxDeviceClient::GetActiveRenderColorSurfaces(RenderSurfaceBase** outColors, RenderSurfaceBase*& outDepth)
{
    return GfxDevice::GetActiveRenderColorSurfaces(outColors, outDepth);
}

namespace
{
// A size of the client record, or of its back-end record when the client's
// is 0; scaled up (ceiling) when the surface follows dynamic resolution.
int ActiveTargetSize(const RenderSurfaceBase* surface, bool width)
{
    // Used for both width and height. No surface gives 0.
    if (surface == nullptr)
        return 0;
    int size = width ? surface->width : surface->height;
    if (size == 0)
    {
        // The client's size can still be 0 where only the back end knows it. The second test keeps
        // a record that stands for itself from being asked again.
        const RenderSurfaceBase* backend = BackendSurfaceOf(surface);
        size = backend != nullptr && backend != surface ? (width ? backend->width : backend->height) : 0;
    }
    if ((surface->flags & kSurfaceDynamicallyScaled) == 0)
        return size;
    // Rounded up, so a scaled surface is not reported smaller than its fraction asks for: 1001 at
    // a scale of 0.5 gives 500.5 and becomes 501. Surfaces without the flag keep their plain size.
    const DynamicResolutionRegistry& registry = GetDynamicResolutionRegistry();
    const float scale = width ? registry.GetWidthScale() : registry.GetHeightScale();
    return static_cast<int>(std::ceil(static_cast<float>(size) * scale));
}
} // namespace

int GfxDeviceClient::GetActiveRenderTargetWidth()
{
    // Uses the first colour target, and through the getter it follows the current subpass of a
    // render pass as well.
    return ActiveTargetSize(GetActiveRenderColorSurface(0), true);
}

int GfxDeviceClient::GetActiveRenderTargetHeight()
{
    return ActiveTargetSize(GetActiveRenderColorSurface(0), false);
}

bool GfxDeviceClient::IsActiveRenderTargetBackBuffer()
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr && surface->isBackBuffer;
}

RenderSurfaceBase* GfxDeviceClient::GetBackBufferColorSurface()
{
    return m_ClientBackBuffer[0];
}

RenderSurfaceBase* GfxDeviceClient::GetBackBufferDepthSurface()
{
    return m_ClientBackBuffer[1];
}

// Sets new back-buffer surfaces on the back end and copies them into the records that stand behind
// the client's back buffer. Surfaces bound through those records then lead to the new description.
// A missing surface leaves its record unchanged.
void SetBackBufferSurfacesOnBackend(GfxDevice& backend, RenderSurfaceBase* color, RenderSurfaceBase* depth, RenderSurfaceBase* clientColor,
                                    RenderSurfaceBase* clientDepth)
{
    RenderSurfaceBase* given[2] = {BackendSurfaceOf(color), BackendSurfaceOf(depth)};
    RenderSurfaceBase* records[2] = {BackendSurfaceOf(clientColor), BackendSurfaceOf(clientDepth)};
    backend.SetBackBufferSurfaces(given[0], given[1]);
    for (int i = 0; i < 2; ++i)
    {
        if (given[i] == nullptr || records[i] == nullptr)
            continue;
        backend.CopyRenderSurfaceRecord(records[i], given[i]);
        // Set again after the copy, since the given surface need not carry the mark.
        records[i]->isBackBuffer = true;
    }
}

// Performs or writes the change first and updates the client's own records afterwards. Engine code
// keeps using the same two record addresses; only what they describe changes.
void GfxDeviceClient::SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (!m_Recording)
        SetBackBufferSurfacesOnBackend(*m_Backend, color, depth, m_ClientBackBuffer[0], m_ClientBackBuffer[1]);
    else
    {
        WriteCommand(kGfxCommandSetBackBufferSurfaces);
        WriteValue(color);
        WriteValue(depth);
        WriteValue(BackBufferRecordsRecord{m_ClientBackBuffer[0], m_ClientBackBuffer[1]});
        Submit();
    }
    // The client's records take the given description and keep their
    // back-end records.
    RenderSurfaceBase* given[2] = {color, depth};
    for (int i = 0; i < 2; ++i)
    {
        ClientRenderSurface* record = m_ClientBackBuffer[i];
        // Also skips a record that is given to itself, which has nothing to copy.
        if (given[i] == nullptr || record == nullptr || given[i] == record)
            continue;
        // Saved before the copy and put back after it: the description comes from the given
        // surface, but the record has to go on leading to its own back-end surface.
        RenderSurfaceBase* backend = record->backingSurface;
        std::memcpy(static_cast<void*>(static_cast<RenderSurfaceBase*>(record)), given[i], sizeof(RenderSurfaceBase));
        if (const ClientRenderSurface* from = ClientSurfaceOf(given[i]))
        {
            record->setting = from->setting;
            record->loadState = from->loadState;
        }
        record->isProxy = true;
        record->isBackBuffer = true;
        record->backingSurface = backend;
    }
}

void TakeBackBufferRecordsFromBackend(GfxDevice& backend, RenderSurfaceBase* clientColor, RenderSurfaceBase* clientDepth)
{
    if (ClientRenderSurface* color = ClientSurfaceOf(clientColor))
        color->backingSurface = backend.GetBackBufferColorSurface();
    if (ClientRenderSurface* depth = ClientSurfaceOf(clientDepth))
        depth->backingSurface = backend.GetBackBufferDepthSurface();
}

// Copies the back end's description into the client's back-buffer records. A record without a
// backing surface, or one that backs itself, is skipped, so the link step has to come first.
void DescribeBackBufferRecordsFromBackend(RenderSurfaceBase* clientColor, RenderSurfaceBase* clientDepth)
{
    for (RenderSurfaceBase* surface : {clientColor, clientDepth})
    {
        ClientRenderSurface* record = ClientSurfaceOf(surface);
        if (record == nullptr || record->backingSurface == nullptr || record->backingSurface == record)
            continue;
        // Kept across the copy, so the record stays the colour or the depth one as the client made
        // it. The back-buffer and proxy marks are set again for the same reason.
        const bool color = record->isColor;
        std::memcpy(static_cast<void*>(static_cast<RenderSurfaceBase*>(record)), record->backingSurface, sizeof(RenderSurfaceBase));
        record->isColor = color;
        record->isBackBuffer = true;
        record->isProxy = true;
        // A back-end record's resolve target is the back end's, not a record
        // the engine knows.
        record->resolveTarget = nullptr;
    }
}

// The platform's surface has changed, and the caller needs the new back buffer's description on
// return, so the recorded path waits. The records are passed along so that they can be linked and
// described where the back end is held.
void GfxDeviceClient::OnBackBufferSurfacesChanged(void* platformSurface)
{
    RenderSurfaceBase* color = GetBackBufferColorSurface();
    RenderSurfaceBase* depth = GetBackBufferDepthSurface();
    LiveCommandScope live(*this);
    if (!live.Records())
    {
        m_Backend->OnBackBufferSurfacesChanged(platformSurface);
        TakeBackBufferRecordsFromBackend(*m_Backend, color, depth);
        DescribeBackBufferRecordsFromBackend(color, depth);
        return;
    }
    WriteCommand(kGfxCommandOnBackBufferSurfacesChanged);
    WriteValue(platformSurface);
    WriteValue(BackBufferRecordsRecord{color, depth});
    SubmitAndWait();
}

// Refreshes the back-buffer records for a display. When recorded it does not wait, so the records
// are updated some time after the return. The result is 1 on both paths and does not depend on the
// back end's answer.
int GfxDeviceClient::QueryBackBufferState(int displayIndex)
{
    RenderSurfaceBase* color = GetBackBufferColorSurface();
    RenderSurfaceBase* depth = GetBackBufferDepthSurface();
    if (!m_Recording)
    {
        m_Backend->QueryBackBufferState(displayIndex);
        TakeBackBufferRecordsFromBackend(*m_Backend, color, depth);
        DescribeBackBufferRecordsFromBackend(color, depth);
        return 1;
    }
    WriteCommand(kGfxCommandQueryBackBufferState);
    WriteValue(static_cast<int32_t>(displayIndex));
    WriteValue(BackBufferRecordsRecord{color, depth});
    Submit();
    return 1;
}

// Makes an empty client record that is not a surface of its own. It is allocated under
// kMemGfxDevice and so has to be freed by ReleaseResourceProxy; DeallocRenderSurface frees under
// another label.
RenderSurfaceBase* GfxDeviceClient::CreateResourceProxy()
{
    void* memory = AllocateMemory(sizeof(ClientRenderSurface), 8, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    ClientRenderSurface* surface = static_cast<ClientRenderSurface*>(memory);
    InitClientRenderSurface(*surface, false);
    return surface;
}

// Lets the proxy stand for another surface: it takes the description and names the source as its
// backing surface. The source is not owned and has to outlive its use through the proxy. A target
// that is not a client record is left alone.
void GfxDeviceClient::CopyResourceProxy(RenderSurfaceBase*& target, RenderSurfaceBase* source, uint32_t value)
{
    ClientRenderSurface* record = ClientSurfaceOf(target);
    if (record == nullptr || source == nullptr)
        return;
    std::memcpy(static_cast<void*>(static_cast<RenderSurfaceBase*>(record)), source, sizeof(RenderSurfaceBase));
    record->isProxy = true;
    record->backingSurface = source;
    record->setting = value;
    record->loadState = kClientSurfaceLoadNone;
}

// Frees the proxy alone, not the surface behind it, and clears the caller's pointer.
void GfxDeviceClient::ReleaseResourceProxy(RenderSurfaceBase*& proxy)
{
    if (proxy != nullptr)
        FreeMemory(proxy, kMemGfxDevice);
    proxy = nullptr;
}

// Sends nothing to the back end; on the client it just notes that the active targets have been
// drawn into, and that only while the statistics timer runs.
void GfxDeviceClient::SetBuiltinPerDrawConstants()
{
    MarkActiveTargets(kClientSurfaceLoadDrawn);
}

// The description goes over first, so the back end assigns the texture to a record that is up to
// date.
void SetRenderSurfaceTextureIDOnBackend(GfxDevice& backend, RenderSurfaceBase* surface, TextureID texture,
                                        const RenderSurfaceBase& description)
{
    CopySurfaceDescriptionToBackend(surface, description);
    backend.SetRenderSurfaceTextureID(BackendSurfaceOf(surface), texture);
}

void GfxDeviceClient::SetRenderSurfaceTextureID(RenderSurfaceBase* surface, TextureID texture)
{
    if (surface == nullptr)
    {
        // Without a surface there is no description to copy, and the lambda passes null on. The
        // command still carries an empty description, because its payload has a fixed layout.
        ForwardOrRecord(
            kGfxCommandSetRenderSurfaceTextureID, [=](GfxDevice& device) { device.SetRenderSurfaceTextureID(nullptr, texture); }, surface,
            texture.m_ID, RenderSurfaceBase{});
        return;
    }
    ForwardOrRecord(
        kGfxCommandSetRenderSurfaceTextureID,
        [=](GfxDevice& device) { SetRenderSurfaceTextureIDOnBackend(device, surface, texture, *surface); }, surface, texture.m_ID,
        *static_cast<const RenderSurfaceBase*>(surface));
}

void GfxDeviceClient::SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    ForwardOrRecord(
        kGfxCommandSetRenderSurfaceFlags, [=](GfxDevice& device) { device.SetRenderSurfaceFlags(BackendSurfaceOf(surface), flags); },
        ObjectNameRecord{surface, flags, 0});
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface, int x, int y, int width,
                                            int height)
{
    ForwardOrRecord(
        kGfxCommandGrabIntoRenderTexture,
        [=](GfxDevice& device)
        { device.GrabIntoRenderTexture(BackendSurfaceOf(colorSurface), BackendSurfaceOf(depthSurface), x, y, width, height); },
        GrabIntoRenderTextureRecord{colorSurface, depthSurface, x, y, width, height});
    if (m_Recording)
        Submit();
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!m_Recording)
    {
        m_Backend->SetRenderSurfaceName(BackendSurfaceOf(surface), name);
        return;
    }
    const uint32_t n = name != nullptr ? static_cast<uint32_t>(std::strlen(name)) + 1 : 0;
    MarkNotReplayable();
    WriteCommand(kGfxCommandSetRenderSurfaceName);
    WriteValue(ObjectNameRecord{surface, n, 0});
    WriteArray(name, n);
}

// Outside a render pass the answer comes from the slots that SetRenderTargets filled. Inside one
// it goes through two indices: with subpass colours 2 and 0, index 0 gives the surface of
// attachment 2. An index out of range or a negative attachment gives null.
RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    if (index < 0 || index >= 8)
        return nullptr;
    if (GetCurrentSubPassIndex() < 0)
        return m_ActiveColorSurfaces[index];
    const RenderPassSetup& pass = GetRenderPass();
    if (static_cast<size_t>(GetCurrentSubPassIndex()) >= pass.subPasses.size())
        return nullptr;
    const SubPassDesc& subPass = pass.subPasses[GetCurrentSubPassIndex()];
    if (static_cast<size_t>(index) >= subPass.colors.size())
        return nullptr;
    const int32_t attachment = subPass.colors[index];
    return attachment >= 0 && static_cast<size_t>(attachment) < pass.attachments.size() ? pass.attachments[attachment].surface : nullptr;
}

// Follows the same rule as the colour surfaces: the stored target outside a pass, else the depth
// attachment of the pass, or null when it has none.
RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface()
{
    if (GetCurrentSubPassIndex() < 0)
        return m_ActiveDepthSurface;
    const RenderPassSetup& pass = GetRenderPass();
    const int32_t attachment = GetDepthAttachmentIndex();
    return attachment >= 0 && static_cast<size_t>(attachment) < pass.attachments.size() ? pass.attachments[attachment].surface : nullptr;
}

int GfxDeviceClient::GetActiveRenderTargetCount()
{
    if (GetCurrentSubPassIndex() < 0)
        return m_ActiveColorCount;
    const RenderPassSetup& pass = GetRenderPass();
    if (static_cast<size_t>(GetCurrentSubPassIndex()) >= pass.subPasses.size())
        return 0;
    // Counts the subpass's colour entries, including those with a negative attachment, for which
    // GetActiveRenderColorSurface returns null.
    return static_cast<int>(pass.subPasses[GetCurrentSubPassIndex()].colors.size());
}

// The command's marks describe the attachment array as elements of 40 bytes at 8-byte alignment. A
// change to the structure has to stop the build here, or the length computed for the command would
// no longer fit.
static_assert(sizeof(RenderPassAttachment) == 40 && alignof(RenderPassAttachment) == 8, "attachments travel as 40-byte records");

// Begins a pass in one of three ways: by the base class where native passes are not supported, on
// the back end directly, or as a command.
void GfxDeviceClient::BeginRenderPassImpl(const RenderPassSetup* setup)
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::BeginRenderPassImpl(setup);
        return;
    }
    // Native passes are performed by the back end on its own records.
    if (setup == nullptr)
        return;
    if (!m_Recording)
    {
        BeginRenderPassOnBackend(*m_Backend, *setup);
        return;
    }
    // Each subpass its input and colour indices and its read-only flag, then
    // the attachments (their surfaces the client's) and the depth index.
    WriteCommand(kGfxCommandBeginRenderPass);
    // The number of subpasses tells the reader how often the group below repeats. A subpass with
    // one input and two colours writes the counts 1 and 2, 12 bytes of indices and its flag.
    WriteValue<uint64_t>(setup->subPasses.size());
    for (const SubPassDesc& subPass : setup->subPasses)
    {
        WriteValue<uint64_t>(subPass.inputs.size());
        WriteArray(subPass.inputs.data(), 4 * subPass.inputs.size());
        WriteValue<uint64_t>(subPass.colors.size());
        WriteArray(subPass.colors.data(), 4 * subPass.colors.size());
        WriteValue<uint32_t>(subPass.readOnlyDepth ? 1u : 0u);
    }
    WriteValue<uint64_t>(setup->attachments.size());
    // Attachments are copied with the client's surfaces in them. They hold pointers, hence the
    // 8-byte alignment.
    WriteArray(setup->attachments.data(), sizeof(RenderPassAttachment) * setup->attachments.size(), 8);
    WriteValue<int32_t>(setup->depthAttachmentIndex);
    Submit();
}

void GfxDeviceClient::NextSubPassImpl()
{
    // The choice has to be the same in begin, next and end. It rests on a device capability, so a
    // pass begun in the base class also continues and ends there.
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::NextSubPassImpl();
        return;
    }
    if (!m_Recording)
    {
        m_Backend->NextSubPass();
        return;
    }
    WriteCommand(kGfxCommandNextSubPass);
    Submit();
}

void GfxDeviceClient::EndRenderPassImpl(int flags)
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::EndRenderPassImpl(flags);
        return;
    }
    if (!m_Recording)
    {
        m_Backend->EndRenderPass(flags);
        return;
    }
    // The command carries no flags: the back end ends the pass with none.
    WriteCommand(kGfxCommandEndRenderPass);
    Submit();
}

// Opens a write into a buffer. While recording, the caller gets memory of the client's to fill,
// and EndBufferWrite sends it on; otherwise it gets the back end's own pointer. A buffer without a
// write record goes to the back end in any case.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size)
{
    BufferWriteRecord* record = buffer != nullptr ? static_cast<BufferWriteRecord*>(buffer->GetClientData()) : nullptr;
    if (!m_Recording || record == nullptr)
        return m_Backend->BeginBufferWrite(buffer, offset, size);
    // Offset and size both 0 stand for the whole buffer.
    if (offset == 0 && size == 0)
        size = buffer->GetBufferSize();
    // A write that was opened and not ended is dropped, so the memory is not leaked. One byte is
    // allocated for a size of 0, to have a real address that marks the write as open.
    if (record->memory != nullptr)
        FreeMemory(record->memory, kMemGfxThread);
    record->memory = AllocateMemory(size > 0 ? static_cast<size_t>(size) : 1, 32, kMemGfxThread, kAllocateOptionNone, __FILE__, __LINE__);
    record->offset = offset;
    record->size = size;
    return record->memory;
}

// Whether client memory was handed out decides the path, not m_Recording: thread access may have
// begun or ended between the two calls. Without such memory the write was the back end's from the
// start.
void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten)
{
    BufferWriteRecord* record = buffer != nullptr ? static_cast<BufferWriteRecord*>(buffer->GetClientData()) : nullptr;
    if (record == nullptr || record->memory == nullptr)
    {
        m_Backend->EndBufferWrite(buffer, bytesWritten);
        return;
    }
    // Nothing written means nothing to send; the memory is then just freed.
    if (bytesWritten != 0)
    {
        if (m_Recording)
        {
            // The buffer, the offset from the begin call and the number of bytes form the 24-byte
            // head. The bytes are copied into the stream, so the memory can be freed below. Only
            // what was written is sent, not the size that was opened.
            WriteCommand(kGfxCommandEndBufferWrite);
            WriteValue(buffer);
            WriteValue<uint64_t>(record->offset);
            WriteValue<uint64_t>(bytesWritten);
            WriteDataBlock(record->memory, bytesWritten, false);
        }
        else if (void* at = m_Backend->BeginBufferWrite(buffer, record->offset, bytesWritten))
        {
            // The write was opened while the render thread held the device.
            std::memcpy(at, record->memory, static_cast<size_t>(bytesWritten));
            // Closes the write opened just above. The condition there skips both the copy and this
            // call if the back end gives no memory.
            m_Backend->EndBufferWrite(buffer, bytesWritten);
        }
    }
    FreeMemory(record->memory, kMemGfxThread);
    *record = BufferWriteRecord();
}

// Updates several pieces of one buffer. The ranges go as a pointer, or gathered into one block of
// offset and size pairs followed by the data of all ranges.
void GfxDeviceClient::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int rangeCount, uint64_t rangeStart,
                                         uint64_t rangeEnd, uint32_t flags)
{
    if (!m_Recording)
    {
        m_Backend->UpdateBufferRanges(buffer, ranges, rangeCount, rangeStart, rangeEnd, flags);
        return;
    }
    const uint32_t count = rangeCount > 0 ? static_cast<uint32_t>(rangeCount) : 0;
    WriteCommand(kGfxCommandUpdateBufferRanges);
    WriteValue(UpdateBufferRangesRecord{buffer, flags, count, rangeStart, rangeEnd});
    if (count == 0)
    {
        // The worker reads nothing more for no ranges.
        Submit();
        return;
    }
    if ((flags & 1) != 0)
    {
        // In the pointer form the array of ranges and the data that each range points to both have
        // to stay valid until the render thread has read them.
        WriteDataBlock(ranges, uint64_t(count) * sizeof(GfxBufferRange), true);
        return;
    }
    // Eight bytes of offset and size for each range plus the data: two ranges of 100 and 50 bytes
    // give 16 + 150 = 166. The sum is kept in 64 bits.
    uint64_t total = uint64_t(count) * 8;
    for (uint32_t i = 0; i < count; ++i)
        total += ranges[i].size;
    alignas(8) uint8_t stackArea[1999];
    // Small totals are gathered on the stack, larger ones in temporary memory, which is freed at
    // the end. The 166 bytes of the example fit the stack area.
    uint8_t* gathered =
        total <= sizeof(stackArea)
            ? stackArea
            : static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(total), 8, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    // The data starts behind the last pair, at byte 16 for two ranges. The ranges' bytes follow
    // one another without padding, so the reader finds each by adding up the sizes before it.
    uint8_t* data = gathered + uint64_t(count) * 8;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t header[2] = {ranges[i].offset, ranges[i].size};
        std::memcpy(gathered + uint64_t(i) * 8, header, sizeof(header));
        if (ranges[i].size > 0)
            std::memcpy(data, ranges[i].data, ranges[i].size);
        data += ranges[i].size;
    }
    // The total comes ahead of the block, since the head does not contain it. The block is copied
    // into the stream, so the gathered memory can go straight afterwards.
    WriteValue<uint64_t>(total);
    WriteDataBlock(gathered, total, false);
    if (gathered != stackArea)
        FreeMemory(gathered, kMemTempAlloc);
}

// Frees the client's write record, with the memory of a write still open, on this thread, and then
// deletes the buffer. The record is used by this side only, so it need not wait for the render
// thread; the buffer does, since earlier commands may still name it.
void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer != nullptr)
    {
        if (BufferWriteRecord* record = static_cast<BufferWriteRecord*>(buffer->GetClientData()))
        {
            if (record->memory != nullptr)
                FreeMemory(record->memory, kMemGfxThread);
            std::destroy_at(record);
            FreeMemory(record, kMemGfxThread);
            buffer->SetClientData(nullptr);
        }
    }
    if (!m_Recording)
    {
        m_Backend->DeleteBuffer(buffer);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandDeleteBuffer);
    WriteValue(buffer);
    Submit();
}

// Builds a program and waits for it, because the caller needs the object. On the render thread, or
// without one, the back end is called directly: the render thread would otherwise wait for a
// signal that it has to give itself.
GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const uint8_t* source, uint32_t sourceSize, GpuProgramCreationRecord* record)
{
    if (!m_Threaded || IsRenderThread())
        return m_Backend->CreateGpuProgram(programType, source, sourceSize, record);
    GpuProgram* result = nullptr;
    void* memory = AllocateMemory(sizeof(GpuProgramCreationRequest), 8, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    GpuProgramCreationRequest* request = new (memory) GpuProgramCreationRequest();
    request->programType = programType;
    // The source is copied into the request. The result goes into the local above by address,
    // which is valid because this method does not return before the signal.
    if (sourceSize > 0)
        request->source.assign(source, source + sourceSize);
    request->record = record;
    request->result = &result;
    request->done.Create();
    // Queued before the command is published, so that the worker finds the request when it reads
    // the command.
    m_Worker->QueueGpuProgramCreation(*request);
    // Always into the live ring: the build cannot wait for a display list.
    m_LiveStream->WriteValueType<uint32_t>(kGfxCommandCreateQueuedGpuPrograms, 4);
    // Published on the live ring by hand, since Submit acts on the current stream, which can be a
    // display list's.
    m_LiveStream->WriteSubmitData();
    m_LiveStream->WakeReader();
    request->done.WaitForSignal();
    // After the signal this thread is the last user of the request, so it releases the semaphore
    // and the memory.
    request->done.Release();
    std::destroy_at(request);
    FreeMemory(memory, kMemTempJobAlloc);
    return result;
}

// Asks about the render thread and not about m_Recording, as program creation does. The recorded
// deletion is performed after the commands written before it, which may still use the program.
void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (!m_Threaded || IsRenderThread())
    {
        m_Backend->DestroyGpuProgram(program);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandDestroyGpuProgram);
    WriteValue(program);
    Submit();
}

void GfxDeviceClient::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    if (!m_Recording)
    {
        m_Backend->DestroyGpuProgramParameters(parameters);
        // The back end lets go of its part first, then the block itself is released through the
        // shader services.
        ReleaseGpuProgramParametersBlock(parameters);
        return;
    }
    MarkNotReplayable();
    WriteCommand(kGfxCommandDestroyGpuProgramParameters);
    WriteValue(parameters);
    Submit();
}

// Does nothing when there is no block or when the service has not been installed.
void ReleaseGpuProgramParametersBlock(GpuProgramParameters* parameters)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (parameters != nullptr && services.releaseGpuProgramParameters != nullptr)
        services.releaseGpuProgramParameters(parameters);
}

// Takes the device from the render thread. Calls nest, and only the outermost does the hand-over:
// with two begins, the first end just counts down and the second gives the device back.
void GfxDeviceClient::BeginThreadAccess()
{
    if (!m_Threaded)
        return;
    if (++m_ThreadAccessNesting != 1)
        return;
    // The worker gives the back end up, then this thread takes it. The
    // hand-over goes through the live ring also while a display list is
    // recorded.
    ThreadedStreamBuffer* const current = m_CurrentStream;
    m_CurrentStream = m_LiveStream;
    WriteCommand(kGfxCommandEndThreadAccess);
    // Waits until the worker has given the device up; without that both threads could use it at
    // once. The stream is put back afterwards, so an open recording goes on where it was.
    SubmitAndWait();
    m_CurrentStream = current;
    m_Backend->BeginThreadAccess();
    ::SetRenderThreadID(GetCurrentThreadID());
    // From here to the matching end, operations call the back end directly, and nested
    // BackendAccess scopes do no round trip.
    m_Recording = false;
}

// The mirror image of the begin: this thread lets go of the back end first, and then the worker is
// told to take it.
void GfxDeviceClient::EndThreadAccess()
{
    if (!m_Threaded)
        return;
    if (m_ThreadAccessNesting == 0)
    {
        // An end without a begin is reported and ignored, so the count does not drop below zero.
        ErrorString("EndThreadAccess without BeginThreadAccess");
        return;
    }
    if (--m_ThreadAccessNesting != 0)
        return;
    m_Backend->EndThreadAccess();
    m_Recording = true;
    ThreadedStreamBuffer* const current = m_CurrentStream;
    m_CurrentStream = m_LiveStream;
    WriteCommand(kGfxCommandBeginThreadAccess);
    // Returns after the worker has handled the command, so what is written from here on reaches a
    // render thread that holds the device.
    SubmitAndWait();
    m_CurrentStream = current;
}

bool GfxDeviceClient::IsValidFrame()
{
    if (m_Threaded)
        return true;
    return m_Backend->IsValidFrame();
}

// Waits for the present of the last finished frame, if one is still due. The flag is set by
// FinishRenderingFrame and cleared here, so each signal is waited for once.
void GfxDeviceClient::WaitForPresentDone()
{
    if (HasGfxDevice())
        GfxDevice::SyncAtWaitPoint(3);
    if (m_PresentPending)
    {
        m_Worker->WaitForPresent();
        m_PresentPending = false;
    }
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    m_StateDirty = true;
    if (m_Recording)
    {
        // Keeps the main thread from starting a frame before the one finished last has been
        // presented. The begin command itself is not published yet.
        WaitForPresentDone();
        WriteCommand(kGfxCommandBeginFrame);
    }
    else
    {
        m_Backend->BeginFrame();
    }
    m_AsyncUploadFence = m_Backend->GetBackendFrameValue();
}

bool GfxDeviceClient::IsDeviceUsable()
{
    // A client without a back end counts as usable, so nothing tries to recover a device that does
    // not exist.
    return m_Backend == nullptr || GfxDeviceClientForwarding::IsDeviceUsable();
}

// Tries to bring a lost device back on this thread. An open frame is closed first and begun again
// only after success; when recovery fails, it stays closed.
bool GfxDeviceClient::RecoverUnusableDevice()
{
    if (IsDeviceUsable())
        return true;
    GfxDevice::SyncFrameWork(*this);
    const bool frameWasOpen = m_InsideFrame;
    if (frameWasOpen)
        EndFrame();
    // Held over the recovery, so the back end's recovery runs on this thread while the render
    // thread has let go of it.
    BeginThreadAccess();
    const bool recovered = m_Backend->RecoverUnusableDevice();
    EndThreadAccess();
    if (frameWasOpen && recovered)
    {
        BeginFrame();
        return true;
    }
    return recovered;
}

// An end without an open frame is ignored, which also covers a frame that a failed recovery has
// closed.
void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    m_StateDirty = true;
    if (!m_Recording)
    {
        m_Backend->EndFrame();
        return;
    }
    WriteCommand(kGfxCommandEndFrame);
}

// When recording, the function runs twice: here with false, then from the command on the render
// thread. Without recording it runs once, with true. The second argument tells it which part to
// do.
void GfxDeviceClient::ExecuteOnRenderThread(GfxRenderThreadFunction function)
{
    if (!m_Recording)
    {
        function(*this, true);
        return;
    }
    function(*this, false);
    WriteCommand(kGfxCommandExecuteOnRenderThread);
    WriteValue(function);
    Submit();
}

void GfxDeviceClient::FinishRendering()
{
    FinishRenderingFrame(-1);
}

// Ends a frame with its present. The back buffer's load states start afresh, since its contents
// are done with.
void GfxDeviceClient::FinishRenderingFrame(int value)
{
    ResetBackBufferLoadStates();
    // The present signal the next frame waits for.
    LiveCommandScope live(*this);
    if (!live.Records())
    {
        m_Backend->FinishRenderingFrame(value);
        return;
    }
    // At most one signal is outstanding: of two frames finished without a BeginFrame in between,
    // the first carries 1 and the second 0, so the one wait of WaitForPresentDone matches one
    // signal.
    const uint8_t signal = m_PresentPending ? 0 : 1;
    m_PresentPending = true;
    ++m_FinishCount;
    WriteCommand(kGfxCommandFinishRenderingFrame);
    WriteValue(FinishRenderingFrameRecord{signal, {}, value, m_FinishCount});
    Submit();
}

void GfxDeviceClient::FlushCommands()
{
    if (!m_Recording)
    {
        m_Backend->FlushCommands();
        return;
    }
    WriteCommand(kGfxCommandFlushCommands);
    Submit();
}

// Differs from FlushCommands in that it waits: on return the render thread has performed the
// finish on the back end.
void GfxDeviceClient::FinishCommands()
{
    LiveCommandScope live(*this);
    if (!live.Records())
    {
        m_Backend->FinishCommands();
        return;
    }
    WriteCommand(kGfxCommandFinishCommands);
    SubmitAndWait();
}

// Puts a fence into the live ring and returns its number. A client without a render thread returns
// 0, and there HasCPUFencePassed is true for any number.
uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    // The fence the caller may wait on.
    LiveCommandScope live(*this);
    WriteCommand(kGfxCommandInsertCPUFence);
    Submit();
    // The command carries no number. It is derived here by the step that the worker's class
    // provides, so each fence command has to be performed exactly once for both sides to agree;
    // this is one reason why it may not go into a display list.
    m_LastCPUFence = GfxDeviceWorker::NextCPUFence(m_LastCPUFence);
    return m_LastCPUFence;
}

// Sets the client's and the worker's counter together, as they have to stay in step.
void GfxDeviceClient::SetLastCPUFenceForTests(uint32_t fence)
{
    m_LastCPUFence = fence;
    m_Worker->SetFenceCounterForTests(fence);
}

bool GfxDeviceClient::HasCPUFencePassed(uint32_t fence)
{
    if (!m_Threaded)
        return true;
    return m_Worker->IsCPUFenceDone(fence);
}

// Waits for a fence that this client handed out. The signed difference keeps the order across the
// 32-bit wrap: with 2 as the last fence, 0xFFFFFFFF differs by -3 and counts as older, so it is
// waited for. Number 3 differs by 1, was not handed out yet, and is refused, since waiting for it
// might not end.
void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // The same signed difference as the passed test: a fence handed out
    // before the 32-bit wrap is still older than the last one.
    if (static_cast<int32_t>(fence - m_LastCPUFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    return GfxDeviceClientForwarding::GetNativeBufferPointer(buffer);
}

void GfxDeviceClient::RememberResetFrameStats()
{
    // The render-thread counters stay until the next synchronisation.
    m_Stats.ResetClientPart();
}

// Starts the measurement on both sides. The stall counter is cleared, so that the end of the
// measurement takes off only the stalls that fell within it.
void GfxDeviceClient::BeginFrameStatsTimer()
{
    ResetBackBufferLoadStates();
    m_Stats.BeginTimer();
    if (!m_Recording)
    {
        m_Backend->BeginFrameStatsTimer();
        return;
    }
    ResetMainThreadStallTicks();
    WriteCommand(kGfxCommandBeginFrameStatsTimer);
}

void GfxDeviceClient::EndFrameStatsTimer()
{
    m_Stats.EndClientTimer();
    if (!m_Recording)
    {
        m_Backend->EndFrameStatsTimer();
        return;
    }
    // Time spent waiting for the render thread is not the client's work: 12 ms between begin and
    // end with 3 ms of stalls are reported as 9 ms.
    m_Stats.clientFrameTime -= static_cast<float>(TicksToSeconds(GetMainThreadStallTicks()));
    WriteCommand(kGfxCommandEndFrameStatsTimer);
}

void GfxDeviceClient::RememberSaveFrameStats()
{
    // Saves the client's counters only. The render thread's part is filled by
    // SynchronizeFrameStats and stays out of saving and restoring.
    GfxFrameStats::CopyClientPart(m_SavedStats, m_Stats);
}

void GfxDeviceClient::RememberRestoreFrameStats()
{
    GfxFrameStats::CopyClientPart(m_Stats, m_SavedStats);
}

// Brings the render thread's counters into the client's statistics, directly from the back end
// when there is no thread.
void GfxDeviceClient::SynchronizeFrameStats()
{
    if (!m_Threaded)
    {
        GfxFrameStats::CopyRenderThreadPart(m_Stats, m_Backend->GetFrameStats());
        return;
    }
    // The values the worker took at the previous call.
    m_Worker->GetFrameStats(m_Stats);
    // Asks the worker to take new values, which the next call will pick up. The numbers are
    // therefore one call behind, and this thread does not wait for them.
    WriteCommand(kGfxCommandSynchronizeFrameStats);
}

void GfxDeviceClient::GetDepthBias(float& outBias, float& outSlopeBias)
{
    GfxDevice::GetDepthBias(outBias, outSlopeBias);
}

// Runs the registered callbacks on both sides: here with 0, then from the command on the render
// thread. Without recording the base class runs them.
void GfxDeviceClient::RunFrameCallbacks()
{
    // The callbacks are registered on the client (the device the main thread
    // sees); forwarding would run the back end's list instead.
    if (!m_Recording || m_DeviceCallbacks.empty())
    {
        if (!m_Recording)
            GfxDevice::RunFrameCallbacks();
        return;
    }
    // The size is read again at each step, so a callback that registers another one during the
    // loop has that one run and sent as well.
    for (size_t i = 0; i < m_DeviceCallbacks.size(); ++i)
        m_DeviceCallbacks[i](*this, 0);
    WriteCommand(kGfxCommandRunFrameCallbacks);
    WriteValue<uint64_t>(m_DeviceCallbacks.size());
    // The function addresses are copied into the command, so later changes to the client's list do
    // not affect it.
    for (size_t i = 0; i < m_DeviceCallbacks.size(); ++i)
        WriteValue(m_DeviceCallbacks[i]);
    Submit();
}

// Sends a single callback with the command of the list form, as a list of one. False tells the
// caller that nothing was written and that it has to handle the callback itself.
bool GfxDeviceClient::ForwardDeviceCallback(GfxDevice& device, GfxDeviceCallback callback)
{
    GfxDeviceClient& client = static_cast<GfxDeviceClient&>(device);
    if (!client.m_Recording)
        return false;
    client.WriteCommand(kGfxCommandRunFrameCallbacks);
    client.WriteValue<uint64_t>(1);
    client.WriteValue(callback);
    client.Submit();
    return true;
}

// Takes over another device's cached state through a temporary copy. Copying from itself changes
// nothing and is left early.
void GfxDeviceClient::CopyStateFrom(GfxDevice* other)
{
    if (other == this)
        return;
    CheckOrReturn(other != nullptr, "CopyStateFrom: no device to copy from");
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempAlloc, sizeof(GfxDeviceCachedState), alignof(GfxDeviceCachedState));
    GfxDeviceCachedState* state = new (memory) GfxDeviceCachedState();
    other->SaveCachedState(*state);
    // Calls the base class's version by name, so the values are restored through this client.
    GfxDevice::RestoreCachedState(*state);
    std::destroy_at(state);
    FreeMemory(memory, kMemTempAlloc);
}

// The parameter is not used: the constructor reads the threading mode itself.
GfxDevice* ConstructGfxDeviceClient(bool threaded)
{
    (void)threaded;
    void* memory = AllocateMemory(sizeof(GfxDeviceClient), 32, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) GfxDeviceClient(kMemGfxDevice, 0, GfxDeviceClient::kDefaultLiveRingSize, nullptr);
}

// The order matters: the worker gets its device, then the client reads the back end's description
// on this thread, and the render thread is started last, when nothing here uses the back end any
// more.
void AttachBackendToGfxDeviceClient(GfxDevice& client, GfxDevice& backend, bool threaded)
{
    GfxDeviceClient& deviceClient = static_cast<GfxDeviceClient&>(client);
    deviceClient.GetWorker()->m_Device = &backend;
    deviceClient.SetRealGfxDevice(&backend);
    SetBackendGfxDevice(&backend);
    if (threaded)
        deviceClient.GetWorker()->StartThread();
}

void DestroyGfxDeviceClient(GfxDevice* client)
{
    DeleteGfxDevice(client);
}

// Registers the three functions through which the device setup makes, connects and destroys a
// client without naming its class.
void InstallGfxDeviceClientFactory()
{
    GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    services.constructDeviceClient = &ConstructGfxDeviceClient;
    services.attachBackendToClient = &AttachBackendToGfxDeviceClient;
    services.destroyDeviceClient = &DestroyGfxDeviceClient;
}

// Starts a display list. From here the operations write into the list's stream instead of
// performing anything, even for a client without a render thread. Lists do not nest: a second
// begin is refused until EndRecording has been called.
bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth != 0)
    {
        ErrorString("BeginRecording called while a display list is being recorded");
        return false;
    }
    // Made at the first recording and used again for later ones. It grows as needed and is no
    // ring, since nobody reads it while it is being written.
    if (m_DisplayListStream == nullptr)
    {
        void* memory = AllocateMemory(sizeof(ThreadedStreamBuffer), 64, kMemGfxThread, kAllocateOptionNone, __FILE__, __LINE__);
        m_DisplayListStream = new (memory) ThreadedStreamBuffer(kMemGfxThread);
        m_DisplayListStream->Create(ThreadedStreamBuffer::kModeGrowable, ThreadedStreamBuffer::kMinimumGrowableSize);
        m_Contexts[1].stream = m_DisplayListStream;
    }
    m_RecordingDepth = 1;
    m_IsRecording = true;
    RecordingContext& context = m_Contexts[1];
    // Has to come before the context is switched below: the list starts with the stages that are
    // active now, which m_CurrentContext still holds.
    std::copy(m_CurrentContext->stageActive, m_CurrentContext->stageActive + kGfxShaderStageCount, context.stageActive);
    context.shadersSet = false;
    context.stencilRef = 0;
    m_CurrentContext = &context;
    m_CurrentStream = m_DisplayListStream;
    m_Recording = true;
    return true;
}

// Closes the recording, performs the list once with the given properties and, if it can be
// replayed, hands it to the caller. False with a null list means that the commands have been
// performed but nothing is left to call again.
bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* properties)
{
    if (outList != nullptr)
        *outList = nullptr;
    if (m_RecordingDepth != 1)
    {
        ErrorString("EndRecording called without BeginRecording");
        return false;
    }
    if (m_RecordingSentLive)
    {
        // Its commands were performed as they came: nothing is left and
        // no list results.
        m_RecordingSentLive = false;
        m_RecordingDepth = 0;
        m_Contexts[1].Reset();
        m_Recording = m_Threaded && m_ThreadAccessNesting == 0;
        return false;
    }
    WriteCommand(kGfxCommandEndDisplayList);
    RecordingContext& context = m_Contexts[1];
    // Read before the context is reset, which is also why the list is created ahead of the two
    // resets.
    const bool notReplayable = context.notReplayable;
    ThreadedDisplayList* list =
        ThreadedDisplayList::Create(kMemGfxDevice, m_DisplayListStream->GetRecordedData(), m_DisplayListStream->GetRecordedSize(), context);
    m_DisplayListStream->ResetRecording();
    context.Reset();
    m_RecordingDepth = 0;
    m_IsRecording = false;
    m_Recording = m_Threaded && m_ThreadAccessNesting == 0;
    m_CurrentContext = &m_Contexts[0];
    m_CurrentStream = m_LiveStream;
    // The recorded operations have not been performed so far, so the list is called now, with the
    // client already back on its live stream.
    list->CallThrough(*this, properties);
    if (notReplayable)
    {
        list->Release();
        return false;
    }
    // The reference from creation passes to the caller, who has to release the list. If the caller
    // wants no list, it is released here.
    if (outList != nullptr)
        *outList = list;
    else
        list->Release();
    return true;
}

// Writes into the current context, so a call made within a recording changes the list's flags and
// not the live ones. The caller has to supply kGfxShaderStageCount entries.
void GfxDeviceClient::RestoreActiveShaderStages(const bool stageActive[kGfxShaderStageCount])
{
    std::copy(stageActive, stageActive + kGfxShaderStageCount, m_CurrentContext->stageActive);
}

// Writes a call of a display list: the list's address and then, for each kind of patch that it
// has, a block of fresh values from the given properties and the built-in values.
void GfxDeviceClient::WriteDisplayListCall(ThreadedDisplayList& list, const ShaderPropertySheet* properties)
{
    list.AddRef();
    // Called inside a recording, the reference the call carries would be
    // dropped at every replay of the outer list.
    MarkNotReplayable();
    WriteCommand(kGfxCommandCallDisplayList);
    WriteValue(&list);
    for (int kind = 0; kind < kGpuPatchKindCount; ++kind)
    {
        // Kinds without patches write nothing, not even a size. The reader has to take the same
        // sizes from the list to know which blocks follow.
        const size_t size = list.GetPatchBlockSize(kind);
        if (size == 0)
            continue;
        // As a data block: in place up to the stream's block limit (half the
        // ring), published first so that the render thread frees the room
        // before it; a longer one is streamed in pieces, which a block of
        // more than half the ring could never get in place.
        if (size > m_CurrentStream->GetBlockLimit())
        {
            // Streaming needs the finished bytes, so the values are first written to temporary
            // memory. The shorter form below lets the list write them straight into the stream.
            dynamic_array<uint8_t> block(kMemTempAlloc);
            block.resize_uninitialized(size);
            list.WritePatchValues(kind, properties, GetBuiltinShaderValues(), block.data());
            m_CurrentStream->WriteStreamingData(block.data(), static_cast<uint32_t>(size), 4, GfxDeviceWorker::kDataChunkSize);
            continue;
        }
        Submit();
        if (uint8_t* block = static_cast<uint8_t*>(m_CurrentStream->GetWriteDataPointer(static_cast<uint32_t>((size + 3) & ~size_t(3)), 4)))
            list.WritePatchValues(kind, properties, GetBuiltinShaderValues(), block);
    }
    Submit();
}
