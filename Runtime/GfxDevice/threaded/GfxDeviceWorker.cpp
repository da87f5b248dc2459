/*
 * Runs the render-thread side of a threaded graphics device: it decodes commands from a
 * ThreadedStreamBuffer and makes the matching calls on the real back-end device. StartThread hands
 * the device over to a new thread, whose loop calls RunCommand until a command asks it to stop.
 * Each case reads its values in the order they lie in the stream, turns client records into
 * back-end ones where needed, and makes the device call. Results go back through pointers carried
 * in the commands, through fields of client records, or through a frame statistics copy under a
 * mutex; where a caller has to wait, a semaphore is signalled after the result is written. Display
 * lists and nested streams go through the same RunCommand, so a change to one case affects all of
 * these routes.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GPUFencePool.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClientRecords.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Time.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Each pair is touched by one thread only: ticks accumulated, start stamp (-2
// while no wait is in progress).
int64_t s_MainThreadStallTicks = 0;
int64_t s_MainThreadStallStart = -2;
int64_t s_RenderThreadIdleTicks = 0;
int64_t s_RenderThreadIdleStart = -2;

// Called with a nonzero value when a wait begins and with zero when it ends. For example, a call
// with 1 at tick 100 and one with 0 at tick 130 add 30 to the total. A second begin without an end
// moves the start stamp forward and drops the earlier part; an end without a begin adds nothing,
// because the stamp is still -2.
void Accumulate(uint32_t waiting, int64_t& total, int64_t& start)
{
    const int64_t now = static_cast<int64_t>(GetTimeStampTicks());
    if (waiting != 0)
    {
        start = now;
        return;
    }
    if (start != -2)
        total += now - start;
    start = -2;
}

// The thread-local worker key. The clean-up pass renews the key (every
// thread's entry reads as null afterwards); at process exit the registration
// is removed.
std::atomic<uint32_t> s_WorkerKeyGeneration{1};
// One thread's worker pointer with the key generation it was stored under. The default generation
// is 0 while the global one starts at 1, so a thread that never stored a worker fails the
// comparison in GetCurrentThreadWorker and reads null.
struct WorkerKeyEntry
{
    GfxDeviceWorker* worker = nullptr;
    uint32_t generation = 0;
};
thread_local WorkerKeyEntry t_WorkerKey;

void SetCurrentThreadWorker(GfxDeviceWorker* worker)
{
    t_WorkerKey.worker = worker;
    t_WorkerKey.generation = s_WorkerKeyGeneration.load(std::memory_order_relaxed);
}

// Raising the generation invalidates the entries of all threads at once, without touching the
// thread-local storage of other threads. An entry becomes valid again only when its own thread
// calls SetCurrentThreadWorker.
void RenewWorkerThreadKey(void*)
{
    s_WorkerKeyGeneration.fetch_add(1, std::memory_order_relaxed);
}

InitCleanupRegistration s_WorkerKeyRecord;
InitCleanupAutoRegistration s_WorkerKeyRegistration(s_WorkerKeyRecord, nullptr, &RenewWorkerThreadKey, -1000000);

// Picks between two alignments only: 8 for types aligned to 8 or more, 4 for everything smaller.
// The writer has to use the same rule, otherwise the reader skips a different amount of padding
// and every later value is read from the wrong place.
template <class T> T ReadValue(ThreadedStreamBuffer& stream)
{
    return stream.ReadValueType<T>(alignof(T) >= 8 ? 8 : 4);
}

// An array after a command's values, read in place (the stream advances by
// its bytes rounded up to 4).
const void* ReadArray(ThreadedStreamBuffer& stream, size_t bytes, uint32_t alignment)
{
    // The rounding keeps the stream position a multiple of 4 for byte-sized data: 5 bytes advance
    // it by 8, and 8 bytes by 8. The result points into the stream, so it must not be kept after
    // the command is over.
    return stream.GetReadDataPointer(static_cast<uint32_t>((bytes + 3) & ~size_t(3)), alignment);
}

// Returns a reference into the stream's own storage, not a copy. Cases that go on to call
// ReadDataBlock copy the record into a local first, because that call publishes the read position
// while the fields are still needed.
template <class T> const T& ReadRecord(ThreadedStreamBuffer& stream)
{
    static_assert(alignof(T) <= 8);
    return *static_cast<const T*>(stream.GetReadDataPointer(sizeof(T), alignof(T) >= 8 ? 8 : 4));
}

// A threaded command's argument for a parameter of type P, read from the
// field GfxThreadedPayloadField gives it: a record stays in the stream and is
// passed by reference; a surface, the client's record, becomes the back end's
// record behind it.
template <class P>
using ThreadedArgument = std::conditional_t<std::is_class_v<std::remove_cv_t<std::remove_reference_t<P>>>,
                                            const std::remove_cv_t<std::remove_reference_t<P>>&, std::remove_cv_t<P>>;

// The branch order matters. A bool travels as a 32-bit word, so it is tested before the general
// case, and a surface pointer must be caught before it would be passed on as the client's record.
// Class types stay in the stream as references, and the rest is read by value.
template <class P> ThreadedArgument<P> ReadThreadedValue(ThreadedStreamBuffer& stream)
{
    using T = std::remove_cv_t<std::remove_reference_t<P>>;
    if constexpr (std::is_same_v<T, bool>)
        return ReadValue<uint32_t>(stream) != 0;
    else if constexpr (std::is_same_v<T, RenderSurfaceBase*>)
        return BackendSurfaceOf(ReadValue<RenderSurfaceBase*>(stream));
    else if constexpr (std::is_class_v<T>)
        return ReadRecord<T>(stream);
    else
        return ReadValue<T>(stream);
}

// Reads a threaded command's arguments in order and makes the call with them.
template <class... P, class Call> void ReplayThreadedCommand(ThreadedStreamBuffer& stream, Call call)
{
    // A braced list reads its elements in order.
    std::tuple<ThreadedArgument<P>...> arguments{ReadThreadedValue<P>(stream)...};
    // Class arguments in the tuple are references into the stream, so the call has to be done with
    // them when it returns.
    std::apply(call, arguments);
}
// A chunk reference as the back end takes it: one acquired through the
// client names the chunk this (the render) thread reserved for it, which
// the command before reserved; the marker it holds never reaches the back
// end. Other references are unchanged.
GeometryBufferReference ResolveRenderThreadChunk(const GeometryBufferReference& chunk)
{
    if (chunk.flag != kGeometryReferenceRenderThread)
        return chunk;
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.resolveThreadGeometry != nullptr)
        return services.resolveThreadGeometry(chunk);
    // With no resolver installed the result keeps the kind but has no buffer.
    // LostRenderThreadChunk recognises exactly that combination: a render-thread flag on the
    // recorded reference and a null buffer on the resolved one.
    GeometryBufferReference none{};
    none.kind = chunk.kind;
    return none;
}

// A reference of the client whose chunk could not be resolved.
bool LostRenderThreadChunk(const GeometryBufferReference& recorded, const GeometryBufferReference& resolved)
{
    return recorded.flag == kGeometryReferenceRenderThread && resolved.buffer == nullptr;
}
} // namespace

void AccumulateMainThreadStall(uint32_t waiting)
{
    Accumulate(waiting, s_MainThreadStallTicks, s_MainThreadStallStart);
}

void AccumulateRenderThreadIdle(uint32_t waiting)
{
    Accumulate(waiting, s_RenderThreadIdleTicks, s_RenderThreadIdleStart);
}

int64_t GetMainThreadStallTicks()
{
    return s_MainThreadStallTicks;
}

// Clears the total but not the start stamp. A wait in progress during the reset is therefore
// counted in full when it ends, including the part before the reset.
void ResetMainThreadStallTicks()
{
    s_MainThreadStallTicks = 0;
}

int64_t GetRenderThreadIdleTicks()
{
    return s_RenderThreadIdleTicks;
}

void ResetRenderThreadIdleTicks()
{
    s_RenderThreadIdleTicks = 0;
}

// Gives the worker stored by the calling thread, or null if none was stored or the key has been
// renewed since. Both the thread that constructed the worker and the render thread it starts store
// it, so a non-null result does not by itself mean that the caller is the render thread.
GfxDeviceWorker* GfxDeviceWorker::GetCurrentThreadWorker()
{
    const WorkerKeyEntry& entry = t_WorkerKey;
    return entry.generation == s_WorkerKeyGeneration.load(std::memory_order_relaxed) ? entry.worker : nullptr;
}

// Makes the constructing thread's key point at this worker; ThreadEntry does the same for the
// render thread. No device is set here, and StartThread does nothing until m_Device has been
// filled in.
GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* stream) : m_Stream(stream)
{
    SetCurrentThreadWorker(this);
    m_ReplySemaphore.Create();
    m_PresentSemaphore.Create();
    m_FenceSemaphore.Create();
    m_ProgramQueue = CreateAtomicQueue(kMemThread);
}

// Reads the copy taken by the frame statistics command, not the device's live statistics, so the
// values are those of the last synchronisation the render thread has executed. The mutex keeps a
// half-written copy from being seen.
void GfxDeviceWorker::GetFrameStats(GfxFrameStats& destination)
{
    std::lock_guard<std::mutex> lock(m_StatsMutex);
    GfxFrameStats::CopyRenderThreadPart(destination, m_StatsCopy);
}

// Only the address of the request is queued. The caller must keep the request, its source and its
// result slot alive until request.done is signalled, and a command that drains the queue must
// reach the render thread for that to happen.
void GfxDeviceWorker::QueueGpuProgramCreation(GpuProgramCreationRequest& request)
{
    AtomicNode* node = AllocateAtomicNode(kMemThread);
    node->data[0] = &request;
    m_ProgramQueue->Enqueue(node);
}

// Drains the queue completely, so one command may serve several requests and a later command may
// find nothing left to do.
void GfxDeviceWorker::CreateQueuedGpuPrograms()
{
    while (AtomicNode* node = m_ProgramQueue->Dequeue())
    {
        GpuProgramCreationRequest& request = *static_cast<GpuProgramCreationRequest*>(node->data[0]);
        // The request pointer is taken out of the node before the node is freed.
        FreeAtomicNode(node, kMemThread);
        *request.result = m_Device->CreateGpuProgram(request.programType, request.source.data(),
                                                     static_cast<uint32_t>(request.source.size()), request.record);
        // Signalled after the result is stored, and the last use of the request: once the waiting
        // thread wakes up it may destroy the request, so nothing may read it after this line.
        request.done.Signal();
    }
}

bool GfxDeviceWorker::IsCPUFenceDone(uint32_t fence) const
{
    // The signed difference keeps the comparison right when the counter wraps. Fence 5 against
    // counter 7 gives -2, which is done; fence 2 against counter 0xFFFFFFFE gives 4, which is
    // still pending. This holds while the two are less than half the 32-bit range apart. The
    // acquire load pairs with the release store in the fence command, so work done before the
    // fence is visible to a caller that gets true.
    return static_cast<int32_t>(fence - m_FenceCounter.load(std::memory_order_acquire)) <= 0;
}

void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    // The semaphore is signalled for every fence command, not for a particular fence number, so a
    // wake-up may belong to an earlier fence. The condition is therefore tested again after each
    // signal, and a fence that has already passed does not wait at all.
    while (!IsCPUFenceDone(fence))
        m_FenceSemaphore.WaitForSignal();
}

// The thread is stopped before anything it uses is torn down: the device, the program queue and
// the semaphores are all touched by commands. The thread key is cleared only if it still names
// this worker, so a worker created later on the same thread keeps its entry.
GfxDeviceWorker::~GfxDeviceWorker()
{
    StopThread();
    if (m_Device != nullptr)
    {
        // When the device is also the global back-end device it is destroyed through the global
        // call; any other device is deleted directly. Exactly one of the two may run for a device.
        if (GetBackendGfxDevice() == m_Device)
            DestroyBackendGfxDevice();
        else
            DeleteGfxDevice(m_Device);
        m_Device = nullptr;
    }
    DestroyAtomicQueue(m_ProgramQueue);
    if (GetCurrentThreadWorker() == this)
        SetCurrentThreadWorker(nullptr);
    m_FenceSemaphore.Release();
    m_PresentSemaphore.Release();
    m_ReplySemaphore.Release();
}

// Does nothing if the thread is already running or if the stream or device is missing.
void GfxDeviceWorker::StartThread()
{
    if (m_Thread != nullptr || m_Stream == nullptr || m_Device == nullptr)
        return;
    m_Thread = new Thread();
    m_Thread->SetName(kThreadName);
    m_Thread->SetTempAllocatorSize(0x40000);
    // The calling thread gives up the device before the new thread starts, and ThreadEntry takes
    // it with BeginThreadAccess. Starting the thread first could leave both threads holding access
    // at once.
    m_Device->EndThreadAccess();
    m_Thread->SetPriority(GetThreadPriority());
    m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, 0, GetThreadProcessor());
}

// Writes no command itself. The loop on the other side ends only when a command returns true, so a
// stopping command must reach the stream for this wait to finish. Calling it with no thread
// running is allowed.
void GfxDeviceWorker::StopThread()
{
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        delete m_Thread;
        m_Thread = nullptr;
    }
    // With the render thread gone, the calling thread takes over its identity, so later checks
    // against the render thread ID match the thread that may now use the device.
    SetRenderThreadID(GetCurrentThreadID());
}

// Everything that depends on the thread is set up before the first command runs: device access,
// the render thread ID, the worker key, and the hook that counts time spent waiting for commands.
// The caller must keep the worker alive until this function returns, since it works on the object
// directly.
void* GfxDeviceWorker::ThreadEntry(void* userData)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(userData);
    worker.m_Device->BeginThreadAccess();
    SetRenderThreadID(GetCurrentThreadID());
    SetCurrentThreadWorker(&worker);
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(worker.m_Device))
        threadable->OnCreatedByClient(true);
    worker.m_Stream->SetReaderWaitHook(&AccumulateRenderThreadIdle);
    worker.RunCommandLoop(*worker.m_Stream);
    return nullptr;
}

// Publishes the read position once per kCommandsPerReadRelease commands instead of after each one,
// to save synchronisation with the writer. Cases that wait, present or take large data also
// publish on their own. The final publish covers the commands read since the last batch, including
// the stopping one.
void GfxDeviceWorker::RunCommandLoop(ThreadedStreamBuffer& stream)
{
    int count = 0;
    for (;;)
    {
        if (RunCommandInPool(stream))
            break;
        if (++count == kCommandsPerReadRelease)
        {
            PublishReadPosition(stream);
            count = 0;
        }
    }
    PublishReadPosition(stream);
}

// Runs commands recorded in memory, ending at a stopping command or at the end of the data,
// whichever comes first. The stop stays in here and is not passed to the caller, so the end of a
// display list does not end the render thread's loop. Empty data and sizes above the stream's
// limit are ignored.
void GfxDeviceWorker::ReplayStream(const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > ThreadedStreamBuffer::kUnlimitedBlock)
        return;
    ThreadedStreamBuffer list(data, static_cast<uint32_t>(size));
    while (list.GetReadPosition() < size && !RunCommand(list))
    {
    }
}

void GfxDeviceWorker::ReportUnhandledCommand(int id, ThreadedStreamBuffer& stream)
{
    (void)stream;
    // m_LastCommand is written at the end of RunCommand, so here it still holds the command before
    // the unknown one. That predecessor is the useful clue when a case read too much or too little
    // and the stream lost its place.
    ErrorString(
        Format("Gfx command not handled: %d (Last command: %d)", id, static_cast<int>(m_LastCommand.load(std::memory_order_relaxed)))
            .c_str());
}

// Gets a payload by one of three routes, and the writer must have chosen the same one. By pointer,
// the stream holds only an address and the length is not used. Above the block limit, the data
// arrives in chunks and is gathered in m_Scratch. Otherwise it is read in place, padded to 4
// bytes, so a length of 10 takes 12. The result is good until ReleaseDataBlock or the next use of
// m_Scratch.
const void* GfxDeviceWorker::ReadDataBlock(ThreadedStreamBuffer& stream, uint64_t length, bool byPointer)
{
    if (byPointer)
    {
        const void* data = ReadValue<const void*>(stream);
        PublishReadPosition(stream);
        return data;
    }
    if (length > stream.GetBlockLimit())
    {
        // The scratch buffer grows but is not shrunk here, so repeated large uploads reuse the
        // same memory. Its old contents need not survive, because the whole length is written
        // next.
        if (m_Scratch.size() < length)
            m_Scratch.resize_uninitialized(length);
        stream.ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(length), 4, kDataChunkSize);
        return m_Scratch.data();
    }
    PublishReadPosition(stream);
    return stream.GetReadDataPointer(static_cast<uint32_t>((length + 3) & ~uint64_t(3)), 4);
}

// Call this only when the device is finished with the pointer from ReadDataBlock: for a block read
// in place, publishing the position gives its space back to the writer.
void GfxDeviceWorker::ReleaseDataBlock(ThreadedStreamBuffer& stream)
{
    PublishReadPosition(stream);
}

// On Metal each command gets its own autorelease pool, so temporary objects go away after the
// command instead of piling up on a thread whose loop does not return. Commands inside a display
// list go straight to RunCommand and share the pool of the command that called the list, while a
// nested stream gets one pool per command.
bool GfxDeviceWorker::RunCommandInPool(ThreadedStreamBuffer& stream)
{
    const GfxDeviceWorkerServices& services = GetGfxDeviceWorkerServices();
    if (services.pushAutoreleasePool == nullptr || m_Device == nullptr || m_Device->GetRenderer() != kGfxRendererMetal)
        return RunCommand(stream);
    void* pool = services.pushAutoreleasePool();
    const bool stop = RunCommand(stream);
    if (services.popAutoreleasePool != nullptr)
        services.popAutoreleasePool(pool);
    return stop;
}

// Executes one command and returns true if the loop that called it should end. A case must consume
// exactly the bytes the client wrote for it, even when it ends up doing nothing, because the next
// command ID is read right where it stops. Values are mostly read in separate statements, since
// C++ does not fix the order in which the arguments of a call are evaluated.
bool GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    const uint32_t id = stream.ReadValueType<uint32_t>(4);
    GfxDevice& device = *m_Device;
    bool stop = false;
    switch (id)
    {
    case kGfxCommandClear:
    {
        const ClearCommandRecord& clear = ReadRecord<ClearCommandRecord>(stream);
        device.Clear(clear.flags, clear.color, clear.depth, static_cast<uint32_t>(clear.stencil));
        break;
    }
    case kGfxCommandSetInvertProjectionMatrix:
        device.SetInvertProjectionMatrix(ReadValue<uint32_t>(stream) != 0);
        break;
    // The client has already created the state object and kept its own pointer; this fills in the
    // back end's half. Set commands later in the stream find it through BackendStateOf, which
    // works because commands run in the order written. The client's object must outlive every
    // command that names it.
    case kGfxCommandCreateBlendState:
    {
        ClientBlendState* state = ReadValue<ClientBlendState*>(stream);
        state->backend = device.CreateBlendState(state->descriptor);
        break;
    }
    case kGfxCommandCreateDepthState:
    {
        ClientDepthState* state = ReadValue<ClientDepthState*>(stream);
        state->backend = device.CreateDepthState(state->descriptor);
        break;
    }
    case kGfxCommandCreateStencilState:
    {
        ClientStencilState* state = ReadValue<ClientStencilState*>(stream);
        state->backend = device.CreateStencilState(state->descriptor);
        break;
    }
    case kGfxCommandCreateRasterState:
    {
        ClientRasterState* state = ReadValue<ClientRasterState*>(stream);
        state->backend = device.CreateRasterState(state->descriptor);
        break;
    }
    case kGfxCommandSetBlendState:
        device.SetBlendState(BackendStateOf(ReadValue<const ClientBlendState*>(stream)));
        break;
    case kGfxCommandSetDepthState:
        device.SetDepthState(BackendStateOf(ReadValue<const ClientDepthState*>(stream)));
        break;
    case kGfxCommandSetStencilState:
    {
        const ClientStencilState* state = ReadValue<const ClientStencilState*>(stream);
        // Read in its own statement so that the state pointer, written first, is also taken first.
        const int32_t stencilRef = ReadValue<int32_t>(stream);
        device.SetStencilState(BackendStateOf(state), stencilRef);
        break;
    }
    case kGfxCommandSetRasterState:
        device.SetRasterState(BackendStateOf(ReadValue<const ClientRasterState*>(stream)));
        break;
    case kGfxCommandLinkObjectsByID:
    {
        const LinkObjectsRecord& link = ReadRecord<LinkObjectsRecord>(stream);
        device.LinkObjectsByID(link.idA, link.idB, link.idC, link.kind);
        break;
    }
    case kGfxCommandSetStereoEyeMask:
        device.SetStereoEyeMask(ReadValue<int32_t>(stream));
        break;
    case kGfxCommandEndBufferWrite:
    {
        GfxBuffer* buffer = ReadValue<GfxBuffer*>(stream);
        const uint64_t offset = ReadValue<uint64_t>(stream);
        const uint64_t size = ReadValue<uint64_t>(stream);
        // The data is taken from the stream before the range is checked, so a refused write still
        // leaves the stream at the next command.
        const void* data = ReadDataBlock(stream, size, false);
        const uint64_t bufferSize = buffer != nullptr ? buffer->GetBufferSize() : 0;
        // The two extra comparisons catch an overflowing sum. With a 256-byte buffer, offset 200
        // and size 100 fail the first test because 300 is past the end. An offset just below 2^64
        // with a size of 16 wraps to a small sum that passes the first test, but the offset alone
        // is larger than the buffer.
        if (bufferSize < offset + size || bufferSize < offset || bufferSize < size)
        {
            ErrorString("Illegal offset/size in BeginBufferWrite()");
        }
        else if (void* at = device.BeginBufferWrite(buffer, offset, size))
        {
            std::memcpy(at, data, static_cast<size_t>(size));
            device.EndBufferWrite(buffer, size);
        }
        ReleaseDataBlock(stream);
        break;
    }
    // Has two forms, chosen by bit 0 of the flags. With it set, the stream holds a pointer to a
    // finished range array. Without it, the block holds one header of two 32-bit words per range,
    // followed by all range data packed together, and the array is rebuilt here. A count of zero
    // has nothing after the record.
    case kGfxCommandUpdateBufferRanges:
    {
        const UpdateBufferRangesRecord record = ReadRecord<UpdateBufferRangesRecord>(stream);
        if (record.count == 0)
            break;
        if ((record.flags & 1) != 0)
        {
            const GfxBufferRange* ranges =
                static_cast<const GfxBufferRange*>(ReadDataBlock(stream, uint64_t(record.count) * sizeof(GfxBufferRange), true));
            device.UpdateBufferRanges(record.buffer, ranges, static_cast<int>(record.count), record.rangeStart, record.rangeEnd,
                                      record.flags);
            ReleaseDataBlock(stream);
            break;
        }
        const uint64_t total = ReadValue<uint64_t>(stream);
        const uint8_t* block = static_cast<const uint8_t*>(ReadDataBlock(stream, total, false));
        // Small counts use the stack and larger ones a temporary allocation, which is freed after
        // the call. In both cases the array is gone when the case ends, so the device may use it
        // only during the call.
        alignas(8) uint8_t stackArea[kBufferRangeStackBytes];
        const bool onStack = record.count <= static_cast<uint32_t>(kBufferRangeStackCount);
        GfxBufferRange* ranges =
            onStack ? reinterpret_cast<GfxBufferRange*>(stackArea)
                    : static_cast<GfxBufferRange*>(AllocateMemory(record.count * sizeof(GfxBufferRange), alignof(GfxBufferRange),
                                                                  kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
        // Range data starts behind all the headers. With two ranges of 16 and 32 bytes, the
        // headers take 16 bytes, the first range points at block + 16 and the second at block +
        // 32.
        const uint8_t* data = block + uint64_t(record.count) * 8;
        for (uint32_t i = 0; i < record.count; ++i)
        {
            uint32_t header[2];
            std::memcpy(header, block + uint64_t(i) * 8, sizeof(header));
            ranges[i] = GfxBufferRange{header[0], header[1], data};
            data += header[1];
        }
        device.UpdateBufferRanges(record.buffer, ranges, static_cast<int>(record.count), record.rangeStart, record.rangeEnd, record.flags);
        if (!onStack)
            FreeMemory(ranges, kMemTempAlloc);
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandSetTextures:
    {
        const int32_t stage = ReadValue<int32_t>(stream);
        const int32_t count = ReadValue<int32_t>(stream);
        const auto* textures = static_cast<const GfxTextureParam*>(ReadArray(stream, sizeof(GfxTextureParam) * size_t(count), 4));
        device.SetTextures(stage, count, textures);
        break;
    }
    case kGfxCommandSetTextureSamplers:
    {
        const int32_t stage = ReadValue<int32_t>(stream);
        const int32_t count = ReadValue<int32_t>(stream);
        const auto* samplers = static_cast<const GfxSamplerParam*>(ReadArray(stream, sizeof(GfxSamplerParam) * size_t(count), 4));
        device.SetTextureSamplers(stage, count, samplers);
        break;
    }
    case kGfxCommandApplyShaderProperties:
    {
        const uint64_t size = ReadValue<uint64_t>(stream);
        const void* bytes = ReadArray(stream, static_cast<size_t>(size), 4);
        const GfxDeviceServices& services = GetGfxDeviceServices();
        // The property bytes have already been consumed above, so a missing service skips the work
        // without disturbing the stream.
        if (services.applyFlattenedShaderProperties != nullptr)
            services.applyFlattenedShaderProperties(device, bytes, static_cast<size_t>(size));
        break;
    }
    case kGfxCommandSetRenderSurfaceTextureID:
    {
        RenderSurfaceBase* surface = ReadValue<RenderSurfaceBase*>(stream);
        const TextureID texture(ReadValue<uint32_t>(stream));
        const RenderSurfaceBase description = ReadRecord<RenderSurfaceBase>(stream);
        // A surface that belongs to the client needs its back-end record brought up to date from
        // the description sent along, so it goes through the helper. A surface that is not the
        // client's is passed to the device unchanged. The description is read in both cases
        // because it is always in the stream.
        if (ClientSurfaceOf(surface) != nullptr)
            SetRenderSurfaceTextureIDOnBackend(device, surface, texture, description);
        else
            device.SetRenderSurfaceTextureID(surface, texture);
        break;
    }
    case kGfxCommandSetRenderSurfaceFlags:
    {
        // The name record is reused here as a pair of pointer and number: its length field carries
        // the flags, and no characters follow it.
        const ObjectNameRecord r = ReadRecord<ObjectNameRecord>(stream);
        device.SetRenderSurfaceFlags(BackendSurfaceOf(static_cast<const RenderSurfaceBase*>(r.object)), r.length);
        break;
    }
    case kGfxCommandGrabIntoRenderTexture:
    {
        const GrabIntoRenderTextureRecord r = ReadRecord<GrabIntoRenderTextureRecord>(stream);
        device.GrabIntoRenderTexture(BackendSurfaceOf(r.colorSurface), BackendSurfaceOf(r.depthSurface), r.x, r.y, r.width, r.height);
        break;
    }
    case kGfxCommandSetRenderSurfaceName:
    {
        const ObjectNameRecord r = ReadRecord<ObjectNameRecord>(stream);
        const char* name = static_cast<const char*>(ReadArray(stream, r.length, 4));
        // An empty name is passed as null, since the pointer into the stream would otherwise lead
        // to bytes of the next command.
        device.SetRenderSurfaceName(BackendSurfaceOf(static_cast<const RenderSurfaceBase*>(r.object)), r.length != 0 ? name : nullptr);
        break;
    }
    case kGfxCommandSetRenderTargets:
        BindRenderTargetsOnBackend(device, ReadRecord<RenderTargetSetup>(stream));
        break;
    case kGfxCommandBeginRenderPass:
    {
        // The description rebuilt in temporary arrays; the surfaces become
        // back-end records on the way.
        RenderPassSetup setup;
        // The counts steer the reading: the number of subpasses, then for each one its inputs, its
        // colours and a word for read-only depth, followed by the attachments and the depth index.
        // The lists must be read in just this order.
        setup.subPasses.resize_initialized(static_cast<size_t>(ReadValue<uint64_t>(stream)));
        for (SubPassDesc& subPass : setup.subPasses)
        {
            for (dynamic_array<int32_t>* indices : {&subPass.inputs, &subPass.colors})
            {
                const size_t count = static_cast<size_t>(ReadValue<uint64_t>(stream));
                const int32_t* values = static_cast<const int32_t*>(ReadArray(stream, 4 * count, 4));
                indices->assign(values, values + count);
            }
            // Only the low byte of the word is tested, here and wherever a flag is masked with
            // 0xFF; the upper three bytes do not count.
            subPass.readOnlyDepth = (ReadValue<uint32_t>(stream) & 0xFF) != 0;
        }
        const size_t attachments = static_cast<size_t>(ReadValue<uint64_t>(stream));
        const RenderPassAttachment* records =
            static_cast<const RenderPassAttachment*>(ReadArray(stream, sizeof(RenderPassAttachment) * attachments, 8));
        setup.attachments.assign(records, records + attachments);
        setup.depthAttachmentIndex = ReadValue<int32_t>(stream);
        BeginRenderPassOnBackend(device, setup);
        PublishReadPosition(stream);
        break;
    }
    case kGfxCommandNextSubPass:
        device.NextSubPass();
        PublishReadPosition(stream);
        break;
    case kGfxCommandEndRenderPass:
        device.EndRenderPass(0);
        PublishReadPosition(stream);
        break;
    case kGfxCommandAllocRenderSurface:
    {
        // Stores the back end's surface behind the client's record, where BackendSurfaceOf finds
        // it for later commands. The client can go on recording with its own pointer before this
        // has run.
        ClientRenderSurface* surface = ClientSurfaceOf(ReadValue<RenderSurfaceBase*>(stream));
        RenderSurfaceBase* backend = device.AllocRenderSurface((ReadValue<uint32_t>(stream) & 0xFF) != 0);
        if (surface != nullptr)
            surface->backingSurface = backend;
        break;
    }
    case kGfxCommandDeallocRenderSurface:
    {
        RenderSurfaceBase* surface = ReadValue<RenderSurfaceBase*>(stream);
        // The back-end pointer is fetched before the client's record is freed. The record is freed
        // here and not when the client asks for it, because earlier commands in the stream may
        // still refer to it.
        RenderSurfaceBase* backend = BackendSurfaceOf(surface);
        if (backend != nullptr)
            device.DeallocRenderSurface(backend);
        if (ClientSurfaceOf(surface) != nullptr)
            FreeMemory(surface, kMemGfxThread);
        break;
    }
    case kGfxCommandCreateColorSurfaceResources:
    case kGfxCommandCreateDepthSurfaceResources:
    {
        const SurfaceResourcesRecord r = ReadRecord<SurfaceResourcesRecord>(stream);
        const RenderSurfaceBase description = ReadRecord<RenderSurfaceBase>(stream);
        // Colour and depth resources share one record layout, and the command ID is what tells the
        // helper which of them to create.
        CreateSurfaceResourcesOnBackend(device, id == kGfxCommandCreateColorSurfaceResources, r.surface,
                                        static_cast<GraphicsFormat>(r.format), description);
        break;
    }
    case kGfxCommandCopyRenderSurfaceRecord:
    {
        RenderSurfaceBase* destination = BackendSurfaceOf(ReadValue<RenderSurfaceBase*>(stream));
        RenderSurfaceBase* source = BackendSurfaceOf(ReadValue<RenderSurfaceBase*>(stream));
        device.CopyRenderSurfaceRecord(destination, source);
        break;
    }
    case kGfxCommandDiscardSurfaceContents:
    {
        RenderSurfaceBase* surface = ReadValue<RenderSurfaceBase*>(stream);
        if (ClientRenderSurface* client = ClientSurfaceOf(surface))
            device.DiscardSurfaceContents(client->backingSurface);
        else
            device.DiscardSurfaceContents(surface);
        break;
    }
    case kGfxCommandSetBackBufferSurfaces:
    {
        RenderSurfaceBase* color = ReadValue<RenderSurfaceBase*>(stream);
        RenderSurfaceBase* depth = ReadValue<RenderSurfaceBase*>(stream);
        const BackBufferRecordsRecord r = ReadRecord<BackBufferRecordsRecord>(stream);
        SetBackBufferSurfacesOnBackend(device, color, depth, r.color, r.depth);
        break;
    }
    case kGfxCommandOnBackBufferSurfacesChanged:
    {
        void* platformSurface = ReadValue<void*>(stream);
        const BackBufferRecordsRecord r = ReadRecord<BackBufferRecordsRecord>(stream);
        // The device reacts to the new platform surface first; only then are its back-buffer
        // records taken over and described. The reply comes last, so the waiting client sees
        // finished records.
        device.OnBackBufferSurfacesChanged(platformSurface);
        TakeBackBufferRecordsFromBackend(device, r.color, r.depth);
        // The main thread waits for the reply: the client's records are
        // described here.
        DescribeBackBufferRecordsFromBackend(r.color, r.depth);
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCommandQueryBackBufferState:
    {
        const int32_t displayIndex = ReadValue<int32_t>(stream);
        const BackBufferRecordsRecord r = ReadRecord<BackBufferRecordsRecord>(stream);
        device.QueryBackBufferState(displayIndex);
        TakeBackBufferRecordsFromBackend(device, r.color, r.depth);
        break;
    }
    case kGfxCommandSetShadersThreadable:
    {
        const ShaderStagesRecord record = ReadRecord<ShaderStagesRecord>(stream);
        const uint8_t* values[kGfxShaderStageCount] = {};
        // Only stages with a program have a size and values in the stream. Reading a size for an
        // absent stage would take the next stage's data instead, so such stages are skipped and
        // keep a null value pointer. The values are read even if the device turns out not to be
        // threadable.
        for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        {
            if (record.programs[stage] == nullptr)
                continue;
            const uint32_t size = ReadValue<uint32_t>(stream);
            values[stage] = static_cast<const uint8_t*>(ReadArray(stream, size, 4));
        }
        if (device.IsThreadable())
            static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(record.programs, record.parameters, values);
        device.ClearMatrixChangeBits();
        break;
    }
    case kGfxCommandUpdateConstantBuffer:
    {
        const ConstantBufferUpdateRecord record = ReadRecord<ConstantBufferUpdateRecord>(stream);
        // An update of size zero has no data block, so the device is called with null and nothing
        // is read or released.
        if (record.size == 0)
        {
            device.UpdateConstantBuffer(record.buffer, nullptr, 0);
            break;
        }
        const void* data = ReadDataBlock(stream, record.size, false);
        device.UpdateConstantBuffer(record.buffer, data, record.size);
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandUpdateConstantBuffers:
    {
        // Three arrays of the same length follow the record: block pointers, buffer handles and
        // sizes, where entry i of each belongs to the same buffer. The array pointers lead into
        // the stream and are meant for this call only.
        ConstantBuffersUpdateRecord record = ReadRecord<ConstantBuffersUpdateRecord>(stream);
        const size_t count = static_cast<size_t>(record.count);
        void* const* blocks = static_cast<void* const*>(ReadArray(stream, count * sizeof(void*), 8));
        const auto* buffers = static_cast<const ConstantBufferHandle*>(ReadArray(stream, count * sizeof(ConstantBufferHandle), 8));
        const auto* sizes = static_cast<const uint64_t*>(ReadArray(stream, count * sizeof(uint64_t), 8));
        device.UpdateConstantBuffers(record.fence, static_cast<int>(count), blocks, buffers, sizes);
        break;
    }
    case kGfxCommandSetConstantBuffers:
    {
        const uint64_t count = ReadValue<uint64_t>(stream);
        const auto* buffers = static_cast<const ConstantBufferHandle*>(ReadArray(stream, sizeof(ConstantBufferHandle) * count, 8));
        const auto* bindings = static_cast<const uint64_t*>(ReadArray(stream, sizeof(uint64_t) * count, 8));
        const uint32_t flags = ReadValue<uint32_t>(stream);
        device.SetConstantBuffers(buffers, bindings, static_cast<int>(count), flags);
        break;
    }
    case kGfxCommandUpdateBuffer:
    case kGfxCommandUploadBuffer:
    {
        GfxBuffer* buffer = nullptr;
        uint32_t flags = 0;
        bool hasData = false;
        // The two commands carry the same three values in different layouts. After this branch
        // they are handled alike up to the device call.
        if (id == kGfxCommandUpdateBuffer)
        {
            buffer = ReadValue<GfxBuffer*>(stream);
            hasData = (ReadValue<uint32_t>(stream) & 0xFF) != 0;
            flags = ReadValue<uint32_t>(stream);
        }
        else
        {
            const UploadBufferRecord record = ReadRecord<UploadBufferRecord>(stream);
            buffer = record.buffer;
            flags = record.flags;
            hasData = record.hasData != 0;
        }
        const void* data = nullptr;
        // The command does not carry the data length; it is taken from the buffer itself. Writer
        // and reader must therefore agree on the buffer's size at the time of the command. Bit 0
        // of the flags says that the data comes by pointer. Without a buffer or data no block is
        // read, and the release below is skipped under the same condition.
        if (hasData && buffer != nullptr)
            data = ReadDataBlock(stream, buffer->GetBufferSize(), (flags & 1) != 0);
        if (id == kGfxCommandUpdateBuffer)
            device.UpdateBuffer(buffer, data, flags);
        else
            device.UploadBuffer(buffer, data, flags);
        if (hasData && buffer != nullptr)
            ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandDrawBuffers:
    {
        const DrawBuffersRecord record = ReadRecord<DrawBuffersRecord>(stream);
        const auto* streams = static_cast<const VertexStreamSource*>(ReadArray(stream, sizeof(VertexStreamSource) * record.streamCount, 8));
        const auto* ranges = static_cast<const DrawBuffersRange*>(ReadArray(stream, sizeof(DrawBuffersRange) * record.rangeCount, 4));
        device.DrawBuffers(record.indexBuffer, record.indexStride, streams, static_cast<int>(record.streamCount), ranges,
                           static_cast<int>(record.rangeCount), record.vertexDecl);
        break;
    }
    case kGfxCommandDrawBuffersIndirect:
    {
        const DrawBuffersIndirectRecord r = ReadRecord<DrawBuffersIndirectRecord>(stream);
        const auto* streams = static_cast<const VertexStreamSource*>(ReadArray(stream, sizeof(VertexStreamSource) * r.streamCount, 8));
        ComputeBufferID args;
        args.m_ID = r.argsBuffer;
        device.DrawBuffersIndirect(r.indexBuffer, streams, static_cast<int>(r.streamCount), r.vertexDecl, r.topology, args, r.argsOffset);
        break;
    }
    case kGfxCommandAcquireGeometryMemory:
    {
        const AcquireGeometryMemoryRecord& r = ReadRecord<AcquireGeometryMemoryRecord>(stream);
        device.AcquireGeometryMemory(r.kind, r.count, r.stride);
        break;
    }
    case kGfxCommandDrawBuffersFromGeometryJob:
    {
        const DrawBuffersFromGeometryJobRecord r = ReadRecord<DrawBuffersFromGeometryJobRecord>(stream);
        const auto* ranges = static_cast<const DrawBuffersRange*>(ReadArray(stream, sizeof(DrawBuffersRange) * r.rangeCount, 4));
        const GeometryBufferReference vertexChunk = ResolveRenderThreadChunk(r.vertexChunk);
        const GeometryBufferReference indexChunk = ResolveRenderThreadChunk(r.indexChunk);
        // Without its chunk the draw has nothing to read; its job is still
        // waited for, as the draw would.
        if (LostRenderThreadChunk(r.vertexChunk, vertexChunk) || LostRenderThreadChunk(r.indexChunk, indexChunk))
        {
            // WaitGeometryJob is given a local copy, because the record is const.
            int waited = r.jobIndex;
            device.WaitGeometryJob(waited);
            break;
        }
        device.DrawBuffersFromGeometryJob(vertexChunk, r.vertexStride, indexChunk, r.indexStride, r.jobIndex,
                                          r.rangeCount != 0 ? ranges : nullptr, r.rangeCount, r.drawInfo);
        break;
    }
    case kGfxCommandScheduleDynamicVBOGeometryJobs:
    {
        // Copied into a non-const local because both chunk references are replaced by their
        // resolved versions. The device receives pointers to that local, so they are valid only
        // during the call.
        ScheduleDynamicVBOGeometryJobsRecord r = ReadRecord<ScheduleDynamicVBOGeometryJobsRecord>(stream);
        r.vertexChunk = ResolveRenderThreadChunk(r.vertexChunk);
        r.indexChunk = ResolveRenderThreadChunk(r.indexChunk);
        // A chunk without a buffer (absent, or not resolved) is passed as none.
        device.ScheduleDynamicVBOGeometryJobs(r.jobIndex, r.jobFunction, r.combineFunction, r.fenceCallback, r.entries, r.count,
                                              r.vertexChunk.buffer != nullptr ? &r.vertexChunk : nullptr,
                                              r.indexChunk.buffer != nullptr ? &r.indexChunk : nullptr);
        PublishReadPosition(stream);
        break;
    }
    case kGfxCommandScheduleGeometryJobs:
    {
        const ScheduleGeometryJobsRecord r = ReadRecord<ScheduleGeometryJobsRecord>(stream);
        const auto* entries =
            static_cast<const GeometryJobEntry*>(ReadArray(stream, sizeof(GeometryJobEntry) * static_cast<size_t>(r.count), 8));
        device.ScheduleGeometryJobs(r.function, entries, r.count);
        break;
    }
    case kGfxCommandBeginDynamicBatching:
    {
        const BeginDynamicBatchingRecord& r = ReadRecord<BeginDynamicBatchingRecord>(stream);
        device.BeginDynamicBatching(r.availableChannels, r.channels, r.stride, r.vertexDecl, r.vertexCapacity, r.indexCapacity, r.topology);
        break;
    }
    case kGfxCommandDynamicBatchMesh:
    {
        const DynamicBatchMeshRecord& r = ReadRecord<DynamicBatchMeshRecord>(stream);
        device.DynamicBatchMesh(r.matrix, r.vertices, r.firstVertex, r.vertexCount, r.indices, r.indexCount, r.layout);
        break;
    }
    case kGfxCommandWaitGeometryJob:
    {
        int jobIndex = ReadValue<int32_t>(stream);
        device.WaitGeometryJob(jobIndex);
        break;
    }
    case kGfxCommandSkinWithTransformFeedback:
    {
        const SkinWithTransformFeedbackRecord record = ReadRecord<SkinWithTransformFeedbackRecord>(stream);
        const auto* streams = static_cast<const SkinInputStream*>(ReadArray(stream, sizeof(SkinInputStream) * record.streamCount, 8));
        device.SkinWithTransformFeedback(record.streamCount != 0 ? streams : nullptr, record.streamCount, record.poseBuffer, record.source,
                                         record.firstVertex, record.bonesPerVertex, record.destination, record.flags, record.runNow != 0);
        break;
    }
    case kGfxCommandRegisterNativeTexture:
    {
        const RegisterNativeTextureRecord& record = ReadRecord<RegisterNativeTextureRecord>(stream);
        device.RegisterNativeTexture(TextureID(record.texture), record.nativeTexture, static_cast<TextureDimension>(record.dimension));
        break;
    }
    case kGfxCommandUploadTexture2D:
    {
        const UploadTexture2DRecord r = ReadRecord<UploadTexture2DRecord>(stream);
        // The texture uploads from here on share this scheme: bit 0 of the upload flags means the
        // stream holds only a pointer to the data, and otherwise the data follows, in place or in
        // chunks. The record is a copy because its fields are used after ReadDataBlock has
        // published the read position.
        const auto* data = static_cast<const uint8_t*>(ReadDataBlock(stream, r.dataSize, (r.uploadFlags & 1) != 0));
        device.UploadTexture2D(TextureID(r.texture), static_cast<TextureDimension>(r.dimension), data, r.dataSize, r.width, r.height,
                               static_cast<GraphicsFormat>(r.format), r.mipCount, r.uploadFlags, r.usageMode);
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandUploadTextureSubData2D:
    {
        const UploadTextureSubData2DRecord r = ReadRecord<UploadTextureSubData2DRecord>(stream);
        const auto* data = static_cast<const uint8_t*>(ReadDataBlock(stream, r.dataSize, (r.uploadFlags & 1) != 0));
        device.UploadTextureSubData2D(TextureID(r.texture), data, r.dataSize, r.mipLevel, r.x, r.y, r.width, r.height,
                                      static_cast<GraphicsFormat>(r.format), r.uploadFlags);
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandUploadTextureCube:
    {
        const UploadTextureCubeRecord r = ReadRecord<UploadTextureCubeRecord>(stream);
        const auto* data = static_cast<const uint8_t*>(ReadDataBlock(stream, r.dataSize, (r.uploadFlags & 1) != 0));
        device.UploadTextureCube(TextureID(r.texture), data, r.dataSize, r.faceDataSize, r.size, static_cast<GraphicsFormat>(r.format),
                                 r.mipCount, r.uploadFlags);
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandUploadTexture3D:
    {
        const UploadTexture3DRecord r = ReadRecord<UploadTexture3DRecord>(stream);
        const auto* data = static_cast<const uint8_t*>(ReadDataBlock(stream, r.dataSize, (r.uploadFlags & 1) != 0));
        device.UploadTexture3D(TextureID(r.texture), data, r.dataSize, r.width, r.height, r.depth, static_cast<GraphicsFormat>(r.format),
                               r.mipCount, r.uploadFlags);
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandUploadTexture2DArray:
    {
        const UploadTexture2DArrayRecord r = ReadRecord<UploadTexture2DArrayRecord>(stream);
        // The count is signed, and a negative one is treated as zero: converted directly to 64
        // bits it would become an enormous size. Four elements of 1024 bytes give a block of 4096.
        const uint64_t size = r.elementSize * static_cast<uint64_t>(r.elementCount > 0 ? r.elementCount : 0);
        const auto* data = static_cast<const uint8_t*>(ReadDataBlock(stream, size, (r.uploadFlags & 1) != 0));
        device.UploadTexture2DArray(TextureID(r.texture), data, r.elementSize, r.width, r.height, r.elementCount,
                                    static_cast<GraphicsFormat>(r.format), r.mipCount, r.uploadFlags);
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandUploadTextureCubeArray:
    {
        const UploadTextureCubeArrayRecord r = ReadRecord<UploadTextureCubeArrayRecord>(stream);
        // A cube has six faces, so two cubes with 256 bytes per face make 256 * 2 * 6 = 3072
        // bytes. As with 2D arrays, a negative count gives an empty block.
        const uint64_t size = r.faceDataSize * static_cast<uint64_t>(r.cubeCount > 0 ? r.cubeCount : 0) * 6;
        const auto* data = static_cast<const uint8_t*>(ReadDataBlock(stream, size, (r.uploadFlags & 1) != 0));
        device.UploadTextureCubeArray(TextureID(r.texture), data, r.faceDataSize, r.size, r.cubeCount,
                                      static_cast<GraphicsFormat>(r.format), r.mipCount, r.uploadFlags);
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandDeleteTexture:
        device.DeleteTexture(TextureID(ReadValue<uint32_t>(stream)));
        break;
    case kGfxCommandCreateSparseTexture:
    {
        const CreateSparseTextureRecord r = ReadRecord<CreateSparseTextureRecord>(stream);
        const SparseTextureInfo info =
            device.CreateSparseTexture(TextureID(r.texture), r.width, r.height, static_cast<GraphicsFormat>(r.format), r.mipCount);
        // The result is written into the caller's memory before the reply is signalled, and the
        // address must stay valid until then. A null address drops the result, but the reply is
        // still sent so that the waiting thread goes on.
        if (r.result != nullptr)
            *r.result = info;
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCommandUploadSparseTextureTile:
    {
        const UploadSparseTextureTileRecord r = ReadRecord<UploadSparseTextureTileRecord>(stream);
        // An empty tile update has no data block behind the record. It still reaches the device,
        // with a null pointer and a size of zero.
        if (r.dataSize == 0)
        {
            device.UploadSparseTextureTile(TextureID(r.texture), r.tileX, r.tileY, r.mipLevel, nullptr, 0, r.rowPitch);
            break;
        }
        const auto* data = static_cast<const uint8_t*>(ReadDataBlock(stream, r.dataSize, false));
        device.UploadSparseTextureTile(TextureID(r.texture), r.tileX, r.tileY, r.mipLevel, data, r.dataSize, r.rowPitch);
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandCopyTextureElement:
    {
        // The six words are taken as one array, which keeps the evaluation order of the call's
        // arguments from mattering. Words 0 and 3 are the texture IDs, each followed by its two
        // integers; the region copy below has its IDs in words 0 and 7.
        const auto* w = static_cast<const int32_t*>(ReadArray(stream, 6 * sizeof(int32_t), 4));
        device.CopyTextureElement(TextureID(static_cast<uint32_t>(w[0])), w[1], w[2], TextureID(static_cast<uint32_t>(w[3])), w[4], w[5]);
        break;
    }
    case kGfxCommandCopyTextureRegion:
    {
        const auto* w = static_cast<const int32_t*>(ReadArray(stream, 12 * sizeof(int32_t), 4));
        device.CopyTextureRegion(TextureID(static_cast<uint32_t>(w[0])), w[1], w[2], w[3], w[4], w[5], w[6],
                                 TextureID(static_cast<uint32_t>(w[7])), w[8], w[9], w[10], w[11]);
        break;
    }
    case kGfxCommandReadbackImage:
    {
        const ReadbackImageRecord r = ReadRecord<ReadbackImageRecord>(stream);
        // The device writes the pixels straight into the caller's memory. The reply is sent on
        // failure too, so the caller must look at the result and not take the wake-up as success.
        const bool done = device.ReadbackImage(r.x, r.y, r.width, r.height, r.pixels);
        if (r.result != nullptr)
            *r.result = done ? 1 : 0;
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCommandReadPixels:
    {
        const ReadPixelsRecord r = ReadRecord<ReadPixelsRecord>(stream);
        const bool done = device.ReadPixels(r.destination, r.sourceX, r.sourceY, r.width, r.height, r.destinationX, r.destinationY);
        if (r.result != nullptr)
            *r.result = done ? 1 : 0;
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCommandSetTextureName:
    {
        const TextureID texture(ReadValue<uint32_t>(stream));
        const uint32_t length = ReadValue<uint32_t>(stream);
        const char* name = static_cast<const char*>(ReadArray(stream, length, 4));
        device.SetTextureName(texture, length != 0 ? name : nullptr);
        break;
    }
    case kGfxCommandSetBufferName:
    case kGfxCommandSetGpuProgramName:
    {
        const ObjectNameRecord r = ReadRecord<ObjectNameRecord>(stream);
        const char* name = static_cast<const char*>(ReadArray(stream, r.length, 4));
        // The record stores the object as a const void pointer because buffers and programs share
        // it. The command ID decides which type it is cast back to, so the two must never be mixed
        // up by the writer.
        if (id == kGfxCommandSetBufferName)
            device.SetBufferName(static_cast<GfxBuffer*>(const_cast<void*>(r.object)), r.length != 0 ? name : nullptr);
        else
            device.SetGpuProgramName(static_cast<GpuProgram*>(const_cast<void*>(r.object)), r.length != 0 ? name : nullptr);
        break;
    }
    case kGfxCommandCreateAsyncReadbackData:
        ReadValue<ThreadedAsyncReadbackData*>(stream)->backend = device.CreateAsyncReadbackData();
        break;
    case kGfxCommandDeleteAsyncReadbackData:
    {
        ThreadedAsyncReadbackData* record = ReadValue<ThreadedAsyncReadbackData*>(stream);
        // The back end's data is deleted first, while the record still holds its pointer.
        // FreeMemory runs no destructor, so the record is destroyed explicitly before its memory
        // is returned. Doing this on the render thread keeps the record alive for readback
        // commands written earlier.
        device.DeleteAsyncReadbackData(record->backend);
        std::destroy_at(record);
        FreeMemory(record, kMemGfxThread);
        break;
    }
    case kGfxCommandRequestAsyncReadback:
    case kGfxCommandUpdateAsyncReadbackData:
    {
        ThreadedAsyncReadbackData* record = ReadValue<ThreadedAsyncReadbackData*>(stream);
        bool wait = false;
        if (id == kGfxCommandRequestAsyncReadback)
        {
            const AsyncReadbackRequestDesc request = ReadRecord<AsyncReadbackRequestDesc>(stream);
            const int32_t number = ReadValue<int32_t>(stream);
            device.RequestAsyncReadback(record->backend, &request);
            // The status is stored before the request number, both with release order. A client
            // that loads the number with acquire and finds its own request there is then sure to
            // see a status at least as new. A record without back-end data reports failure instead
            // of staying pending.
            record->publishedStatus.store(record->backend != nullptr ? record->backend->status : GfxAsyncReadbackData::kStatusFailed,
                                          std::memory_order_release);
            record->completedRequest.store(number, std::memory_order_release);
            break;
        }
        wait = (ReadValue<uint32_t>(stream) & 0xFF) != 0;
        const int32_t number = ReadValue<int32_t>(stream);
        device.UpdateAsyncReadbackData(record->backend, wait);
        record->publishedStatus.store(record->backend != nullptr ? record->backend->status : GfxAsyncReadbackData::kStatusFailed,
                                      std::memory_order_release);
        record->completedRequest.store(number, std::memory_order_release);
        // Only a waiting update is answered. Signalling for the others as well would leave a spare
        // count in the semaphore, and a later waiter would wake up too early.
        if (wait)
            m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCommandIssuePluginEventAndData:
    {
        const auto function = ReadValue<GfxPluginEventAndDataFunction>(stream);
        const int32_t eventID = ReadValue<int32_t>(stream);
        const uint64_t size = ReadValue<uint64_t>(stream);
        // A nonzero size means the data itself was copied into the stream and is valid only for
        // this call. With size zero the stream holds the caller's pointer instead, which must
        // still be read even if it is null.
        void* data = size != 0 ? const_cast<void*>(ReadArray(stream, static_cast<size_t>(size), 4)) : ReadValue<void*>(stream);
        device.IssuePluginEventAndData(function, eventID, data, 0);
        break;
    }
    case kGfxCommandIssuePluginDataEvent:
    {
        const auto function = ReadValue<GfxPluginEventAndDataFunction>(stream);
        uint8_t record[kPluginDataEventRecordSize];
        // The event record is copied out so that the surface inside it can be swapped for the back
        // end's without changing the bytes in the stream.
        std::memcpy(record, ReadArray(stream, sizeof(record), 8), sizeof(record));
        ResolvePluginDataEventSurface(record);
        device.IssuePluginDataEvent(function, record);
        break;
    }
    case kGfxCommandIssuePluginCustomTextureUpdate:
    {
        const auto function = ReadValue<GfxPluginEventAndDataFunction>(stream);
        PluginTextureUpdateRecord record = ReadRecord<PluginTextureUpdateRecord>(stream);
        device.IssuePluginCustomTextureUpdate(function, &record.params);
        break;
    }
    case kGfxCommandSetComputeBufferData:
    {
        const ComputeBufferRangeRecord r = ReadRecord<ComputeBufferRangeRecord>(stream);
        const void* data = ReadDataBlock(stream, r.size, false);
        // A size of zero still yields a pointer into the stream, so it is replaced by null here to
        // keep the device from being handed an address with no data behind it.
        device.SetComputeBufferData(r.buffer, r.size != 0 ? data : nullptr, r.size, r.offset);
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandGetComputeBufferData:
    {
        const ComputeBufferRangeRecord r = ReadRecord<ComputeBufferRangeRecord>(stream);
        void* destination = ReadValue<void*>(stream);
        device.GetComputeBufferData(r.buffer, destination, r.size, r.offset);
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCommandUpdateComputeResources:
    {
        // The arrays point into the stream for the call.
        ComputeResourceBindings b{};
        // Empty arrays ask for 4-byte alignment even where 8 is normal, so no padding is skipped
        // for an array that has no elements. Each count is read just before the arrays it sizes,
        // and the order of the reads below is the layout of the command.
        auto array = [&stream](size_t bytes, uint32_t alignment = 4) { return ReadArray(stream, bytes, bytes != 0 ? alignment : 4); };
        b.textureCount = static_cast<int32_t>(ReadValue<uint32_t>(stream));
        const size_t textures = static_cast<size_t>(b.textureCount);
        b.textureIDs = static_cast<const TextureID*>(array(4 * textures));
        b.textureSecondary = static_cast<const int32_t*>(array(4 * textures));
        b.textureBindings = static_cast<const int32_t*>(array(4 * textures));
        b.textureSamplers = static_cast<const int32_t*>(array(4 * textures));
        b.samplerCount = static_cast<int32_t>(ReadValue<uint32_t>(stream));
        const size_t samplers = static_cast<size_t>(b.samplerCount);
        b.samplerStates = static_cast<const uint32_t*>(array(4 * samplers));
        b.samplerBindings = static_cast<const int32_t*>(array(4 * samplers));
        b.bufferCount = static_cast<int32_t>(ReadValue<uint32_t>(stream));
        const size_t buffers = static_cast<size_t>(b.bufferCount);
        b.bufferIDs = static_cast<const ComputeBufferID*>(array(4 * buffers));
        b.bufferBindings = static_cast<const int32_t*>(array(4 * buffers));
        b.bufferCounterData = static_cast<const uint64_t*>(array(8 * buffers, 8));
        b.randomWriteCount = static_cast<int32_t>(ReadValue<uint32_t>(stream));
        const size_t targets = static_cast<size_t>(b.randomWriteCount);
        b.randomWriteBufferIDs = static_cast<const ComputeBufferID*>(array(4 * targets));
        b.randomWriteTextureIDs = static_cast<const TextureID*>(array(4 * targets));
        b.randomWriteSecondary = static_cast<const int32_t*>(array(4 * targets));
        // One byte per target, unlike the 4-byte arrays around it. ReadArray rounds it up, so
        // three targets take 4 bytes and the bindings that follow start aligned.
        b.randomWriteMipLevels = static_cast<const uint8_t*>(array(targets));
        b.randomWriteBindings = static_cast<const uint32_t*>(array(4 * targets));
        b.randomWriteCounterData = static_cast<const uint64_t*>(array(8 * targets, 8));
        device.UpdateComputeResources(b);
        break;
    }
    case kGfxCommandWaitOnGPUFence:
    case kGfxCommandInsertGPUFence:
    {
        GPUFence* fence = ReadValue<GPUFence*>(stream);
        const int32_t stage = ReadValue<int32_t>(stream);
        if (id == kGfxCommandWaitOnGPUFence)
            device.WaitOnGPUFence(fence, stage);
        else
            device.InsertGPUFence(fence, stage);
        // The client's reference.
        if (fence != nullptr)
            fence->Release();
        PublishReadPosition(stream);
        break;
    }
    case kGfxCommandSetSinglePassStereo:
        device.SetSinglePassStereo(static_cast<int>(ReadValue<uint32_t>(stream)));
        break;
    case kGfxCommandAsyncResourceUpload:
    {
        const AsyncResourceUploadRecord r = ReadRecord<AsyncResourceUploadRecord>(stream);
        const AsyncUploadSettings settings = ReadRecord<AsyncUploadSettings>(stream);
        device.AsyncResourceUpload(r.request, r.context, settings);
        break;
    }
    case kGfxCommandCreateComputeProgram:
    {
        const CreateComputeProgramRecord r = ReadRecord<CreateComputeProgramRecord>(stream);
        const char* name = static_cast<const char*>(ReadArray(stream, static_cast<size_t>(r.nameLength), 4));
        const auto* code = static_cast<const uint8_t*>(ReadDataBlock(stream, r.codeSize, false));
        // The handle is kept in the client's box, which is what dispatch commands carry. The
        // client can thus record a dispatch before the program has been created here. Empty code
        // is passed as null.
        r.program->backend = device.CreateComputeProgram(r.codeSize != 0 ? code : nullptr, r.codeSize, r.nameLength != 0 ? name : nullptr);
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandDestroyComputeProgram:
    {
        ClientComputeProgram* box = ReadValue<ClientComputeProgram*>(stream);
        // The back end's program is destroyed before the box that holds its handle is freed.
        // Freeing the box here, in stream order, keeps it usable for dispatches recorded earlier.
        ComputeProgramHandle backend = box->backend;
        device.DestroyComputeProgram(backend);
        FreeClientComputeProgram(box);
        break;
    }
    case kGfxCommandResolveComputeProgramResources:
    {
        const ResolveComputeProgramRecord r = ReadRecord<ResolveComputeProgramRecord>(stream);
        device.ResolveComputeProgramResources(r.program->backend, r.kernel, r.constantBuffers, r.uniforms, r.updateOnly != 0);
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCommandCreateComputeConstantBuffers:
    case kGfxCommandDestroyComputeConstantBuffers:
    {
        const uint32_t count = ReadValue<uint32_t>(stream);
        // The handles lie in the stream as single values, so they are gathered into one array
        // first. The same layout serves both commands, and only the helper differs.
        dynamic_array<ConstantBufferHandle> boxes(kMemTempAlloc);
        boxes.resize_uninitialized(count);
        for (uint32_t i = 0; i < count; ++i)
            boxes[i] = ReadValue<ConstantBufferHandle>(stream);
        if (id == kGfxCommandCreateComputeConstantBuffers)
            CreateComputeConstantBuffersOnBackend(device, static_cast<int>(count), boxes.data());
        else
            DestroyComputeConstantBuffersOnBackend(device, static_cast<int>(count), boxes.data());
        break;
    }
    case kGfxCommandUpdateComputeConstantBuffers:
    {
        const uint32_t count = ReadValue<uint32_t>(stream);
        const uint32_t dirtyMask = ReadValue<uint32_t>(stream);
        dynamic_array<ConstantBufferHandle> handles(kMemTempAlloc);
        dynamic_array<uint32_t> words(kMemTempAlloc);
        handles.resize_uninitialized(count);
        // The stream holds a handle and three words for each buffer, while the device wants three
        // separate arrays. They become three runs in one allocation: with two buffers, the words
        // of buffer 1 land at indices 1, 3 and 5.
        words.resize_uninitialized(size_t(count) * 3);
        for (uint32_t i = 0; i < count; ++i)
        {
            handles[i] = BackendHandleOf(ReadValue<ConstantBufferHandle>(stream));
            words[i] = ReadValue<uint32_t>(stream);
            words[count + i] = ReadValue<uint32_t>(stream);
            words[2 * count + i] = ReadValue<uint32_t>(stream);
        }
        const uint64_t size = ReadValue<uint64_t>(stream);
        const auto* data = static_cast<const uint8_t*>(ReadDataBlock(stream, size, false));
        device.UpdateComputeConstantBuffers(static_cast<int>(count), handles.data(), dirtyMask, size, size != 0 ? data : nullptr,
                                            words.data(), words.data() + count, reinterpret_cast<const int32_t*>(words.data() + 2 * count));
        ReleaseDataBlock(stream);
        break;
    }
    case kGfxCommandSetComputeProgram:
        device.SetComputeProgram(ReadValue<ClientComputeProgram*>(stream)->backend);
        break;
    case kGfxCommandDispatchComputeProgram:
    {
        ClientComputeProgram* box = ReadValue<ClientComputeProgram*>(stream);
        const uint32_t x = ReadValue<uint32_t>(stream);
        const uint32_t y = ReadValue<uint32_t>(stream);
        // Only one read is left inside the call; x and y were taken before it, so their order in
        // the stream is kept.
        device.DispatchComputeProgram(box->backend, x, y, ReadValue<uint32_t>(stream));
        break;
    }
    case kGfxCommandDispatchComputeProgramIndirect:
    {
        ClientComputeProgram* box = ReadValue<ClientComputeProgram*>(stream);
        ComputeBufferID buffer;
        buffer.m_ID = ReadValue<uint32_t>(stream);
        device.DispatchComputeProgramIndirect(box->backend, buffer, ReadValue<uint32_t>(stream));
        break;
    }
    case kGfxCommandDynamicVBOChunk:
    {
        const DynamicVBOChunkRecord chunk = ReadRecord<DynamicVBOChunkRecord>(stream);
        const uint32_t vertexBytes = chunk.vertexCount * chunk.vertexStride;
        const uint32_t indexBytes = chunk.indexCount * chunk.indexStride;
        void* vertices = nullptr;
        void* indices = nullptr;
        DynamicVBO* vbo = device.IsDeviceUsable() ? device.GetDynamicVBO() : nullptr;
        // Index memory is requested only when there are indices. If the chunk is granted, the data
        // below goes straight from the stream into its memory without a copy in between.
        const bool got = vbo != nullptr && vbo->GetChunk(chunk.vertexStride, chunk.vertexCount, chunk.indexCount, chunk.topology, &vertices,
                                                         chunk.indexCount > 0 ? &indices : nullptr);
        // Without a chunk the bytes are read and dropped.
        const size_t dropped = vertexBytes > indexBytes ? vertexBytes : indexBytes;
        // Scratch only has to hold the larger of the two blocks, because the indices may overwrite
        // the dropped vertices. With 100 vertices of 32 bytes and 300 indices of 2 bytes, that is
        // 3200 bytes and not 3800.
        if ((!got || vertices == nullptr || (chunk.indexCount > 0 && indices == nullptr)) && m_Scratch.size() < dropped)
            m_Scratch.resize_uninitialized(dropped);
        stream.ReadStreamingData(got && vertices != nullptr ? vertices : m_Scratch.data(), vertexBytes, 4, kDataChunkSize);
        if (chunk.indexCount > 0)
            stream.ReadStreamingData(got && indices != nullptr ? indices : m_Scratch.data(), indexBytes, 4, kDataChunkSize);
        // A chunk is released only if it was granted. It happens after both blocks are read, since
        // the reads above write into the chunk's memory.
        if (got)
            vbo->ReleaseChunk(chunk.vertexCount, chunk.indexCount);
        break;
    }
    case kGfxCommandDynamicVBODrawChunk:
    {
        // Taken from the stream before the device is checked, so that an unusable device skips the
        // draw but not the argument.
        VertexDeclaration* vertexDecl = ReadValue<VertexDeclaration*>(stream);
        if (device.IsDeviceUsable())
        {
            if (DynamicVBO* vbo = device.GetDynamicVBO())
                vbo->DrawChunk(vertexDecl);
        }
        break;
    }
    case kGfxCommandDynamicVBOReleaseQueuedBuffers:
        if (DynamicVBO* vbo = device.GetDynamicVBO())
            vbo->ReleaseRetiredBuffers();
        break;
    case kGfxCommandCreateQueuedGpuPrograms:
        CreateQueuedGpuPrograms();
        break;
    case kGfxCommandDestroyGpuProgram:
        device.DestroyGpuProgram(ReadValue<GpuProgram*>(stream));
        break;
    case kGfxCommandDestroyGpuProgramParameters:
    {
        GpuProgramParameters* parameters = ReadValue<GpuProgramParameters*>(stream);
        // The device lets go of the parameters first, and the memory block holding them is
        // released afterwards.
        device.DestroyGpuProgramParameters(parameters);
        ReleaseGpuProgramParametersBlock(parameters);
        break;
    }
    case kGfxCommandDeleteBuffer:
        device.DeleteBuffer(ReadValue<GfxBuffer*>(stream));
        break;
    case kGfxCommandFinishRenderingFrame:
    {
        const FinishRenderingFrameRecord& frame = ReadRecord<FinishRenderingFrameRecord>(stream);
        // A parameter of -1 selects the plain finish; other values are passed on to the frame
        // variant. Bit 0 of the signal field asks for the present semaphore, which is separate
        // from the reply semaphore so that the two kinds of waiter cannot take each other's
        // signal. The record is a reference into the stream, so the position is published after
        // its last use.
        if (frame.parameter == -1)
            device.FinishRendering();
        else
            device.FinishRenderingFrame(frame.parameter);
        if ((frame.signal & 1) != 0)
            m_PresentSemaphore.Signal();
        PublishReadPosition(stream);
        break;
    }
    case kGfxCommandBeginFrame:
        device.BeginFrame();
        break;
    case kGfxCommandEndFrame:
        device.EndFrame();
        break;
    case kGfxCommandExecuteOnRenderThread:
        ReadValue<GfxRenderThreadFunction>(stream)(device, true);
        break;
    case kGfxCommandRunFrameCallbacks:
    {
        const uint64_t count = ReadValue<uint64_t>(stream);
        // Each callback is read and called before the next one is read, so callbacks run in the
        // order the client queued them.
        for (uint64_t i = 0; i < count; ++i)
            ReadValue<GfxDeviceCallback>(stream)(device, 1);
        break;
    }
    case kGfxCommandFlushCommands:
        device.FlushCommands();
        PublishReadPosition(stream);
        break;
    case kGfxCommandFinishCommands:
        device.FinishCommands();
        // The space is given back before the reply, so the client finds the whole stream up to
        // this command already consumed when it wakes up.
        PublishReadPosition(stream);
        m_ReplySemaphore.Signal();
        break;
    case kGfxCommandInsertCPUFence:
        // The relaxed load is enough because the counter is advanced by this command on the thread
        // that runs it. The release store makes earlier work visible to WaitOnCPUFence, and it
        // precedes the signal so that a woken thread finds the new value.
        m_FenceCounter.store(NextCPUFence(m_FenceCounter.load(std::memory_order_relaxed)), std::memory_order_release);
        m_FenceSemaphore.Signal();
        break;
    case kGfxCommandBeginFrameStatsTimer:
        device.GetFrameStats().BeginTimer();
        // The idle count starts again with the timer, so the subtraction at the end covers the
        // same span. If 16 ms pass between the two commands and the thread waited 5 ms of them for
        // work, the frame time comes out as 11 ms.
        ResetRenderThreadIdleTicks();
        break;
    case kGfxCommandEndFrameStatsTimer:
    {
        GfxFrameStats& stats = device.GetFrameStats();
        stats.EndRenderThreadTimer();
        stats.renderThreadFrameTime -= static_cast<float>(TicksToSeconds(GetRenderThreadIdleTicks()));
        break;
    }
    case kGfxCommandSynchronizeFrameStats:
    {
        std::lock_guard<std::mutex> lock(m_StatsMutex);
        // The copy is taken on the render thread, which owns the live statistics. The lock is held
        // only while copying, and GetFrameStats reads the copy under the same mutex.
        m_StatsCopy = device.GetFrameStats();
        break;
    }
    case kGfxCommandWaitForPendingJobs:
        device.WaitForPendingJobs();
        break;
    case kGfxCommandRecoverUnusableDevice:
    {
        uint8_t* result = ReadValue<uint8_t*>(stream);
        const bool recovered = device.RecoverUnusableDevice();
        if (result != nullptr)
            *result = recovered ? 1 : 0;
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCommandExecuteStream:
        // A nested stream runs to its Stop; its commands are not counted.
        if (ThreadedStreamBuffer* nested = ReadValue<ThreadedStreamBuffer*>(stream))
        {
            while (!RunCommandInPool(*nested))
            {
            }
        }
        break;
    case kGfxCommandCallDisplayList:
    {
        ThreadedDisplayList* list = ReadValue<ThreadedDisplayList*>(stream);
        if (list == nullptr)
            break;
        // The list's patch values come first in the calling stream, one block for each kind with a
        // nonzero size, in order of kind. They must be applied before the list is replayed, since
        // they change the values its commands will read.
        for (int kind = 0; kind < kGpuPatchKindCount; ++kind)
        {
            const size_t size = list->GetPatchBlockSize(kind);
            if (size == 0)
                continue;
            // In place or streamed, as the client wrote it (ReadDataBlock).
            if (const void* block = ReadDataBlock(stream, size, false))
                list->ApplyPatchValues(kind, static_cast<const uint8_t*>(block));
            ReleaseDataBlock(stream);
        }
        ReplayStream(list->GetData().data(), list->GetData().size());
        // Drops the reference held for this command after the replay has finished, so that the
        // list's data stays alive while its commands run from it.
        list->Release();
        break;
    }
    case kGfxCommandEndDisplayList:
        // Ends the loop that is reading this stream. For a list started by the call command above,
        // that is the one in ReplayStream.
        stop = true;
        break;
    case kGfxCommandStop:
        stop = true;
        break;
    case kGfxCommandQuit:
        // The reply says that everything before the quit command has run, not that the thread has
        // ended: the loop still has to publish its position and return. StopThread waits for the
        // actual exit.
        m_ReplySemaphore.Signal();
        stop = true;
        break;
    case kGfxCommandBeginThreadAccess:
        // These two commands move the device between threads. The reply is sent after access has
        // been taken or given up, so the waiting thread knows that the change is complete before
        // it touches the device itself.
        device.BeginThreadAccess();
        SetRenderThreadID(GetCurrentThreadID());
        m_ReplySemaphore.Signal();
        break;
    case kGfxCommandEndThreadAccess:
        device.EndThreadAccess();
        m_ReplySemaphore.Signal();
        break;
        // The operations whose row has a threaded command, called with the
        // arguments as the client wrote them.
#define VELTO_GFX_THREADED_COMMAND(id, when, then, name, returnType, parameters)                                                           \
    case kGfxCommand##name:                                                                                                                \
        ReplayThreadedCommand<VELTO_GFX_TYPES parameters>(stream, [&device](const auto&... arguments) { device.name(arguments...); });     \
        break;
        // Each row of the table becomes one case: its arguments are read with the row's parameter
        // types and passed to the device method of the same name. Changing a parameter type in a
        // row therefore changes the stream layout as well, and the client's writer must follow.
        VELTO_GFX_THREADED_COMMANDS
#undef VELTO_GFX_THREADED_COMMAND
    default:
        ReportUnhandledCommand(static_cast<int>(id), stream);
        break;
    }
    // Stored after the command has run, so while it runs the field names its predecessor. Commands
    // inside a list or nested stream store their own IDs, and the outer command overwrites them
    // when it finishes.
    m_LastCommand.store(id, std::memory_order_relaxed);
    return stop;
}
