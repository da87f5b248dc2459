#include "Runtime/Graphics/Mesh/GeometryBuffers.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <atomic>
#include <cinttypes>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Graphics/Mesh/DynamicGeometryVBO.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// The key under which each thread finds its record. Renewed at engine
// clean-up, which runs with no other thread reserving.
struct ThreadGeometryKey
{
    pthread_key_t key{};
    bool valid = false;
    ThreadGeometryKey() { valid = pthread_key_create(&key, nullptr) == 0; }
};

// How many reservations the calling thread has run. A reservation through a
// device that records for a render thread runs there, and leaves it as it
// was.
thread_local uint64_t t_ReservationsRun = 0;

ThreadGeometryKey& GetThreadGeometryKey()
{
    static ThreadGeometryKey s_Key;
    return s_Key;
}

// The calling thread's record as its key last gave it, and the key's epoch
// then: every chunk asks for the record several times, and a thread-local
// read is far cheaper than the key's look-up. Clean-up frees the records and
// moves the epoch, so no thread answers a freed record from here.
std::atomic<uint64_t> s_ThreadGeometryKeyEpoch{1};
thread_local ThreadGeometryBuffers* t_KnownRecords = nullptr;
thread_local uint64_t t_KnownRecordsEpoch = 0;

void RememberThreadGeometryBuffers(ThreadGeometryBuffers* records, uint64_t epoch)
{
    t_KnownRecords = records;
    t_KnownRecordsEpoch = records != nullptr ? epoch : 0;
}

// Every thread record, so that shut-down reaches them all.
AtomicStack& GetThreadGeometryStack()
{
    static AtomicStack s_Stack;
    return s_Stack;
}

std::atomic<uint32_t> s_GeometryBufferMode{kGeometryBufferModeUndecided};

// A lent temporary buffer, with the scratch object its pool keeps.
struct TempGeometryBuffer
{
    GeometryBufferRecord record;
    GeometryScratch* scratch;
};

struct TempGeometryBuffers
{
    dynamic_array<TempGeometryBuffer> inUse{kMemGfxDevice};
    dynamic_array<TempGeometryBuffer> pools[2] = {dynamic_array<TempGeometryBuffer>(kMemGfxDevice),
                                                  dynamic_array<TempGeometryBuffer>(kMemGfxDevice)};
};

TempGeometryBuffers& GetTempGeometryBuffers()
{
    static TempGeometryBuffers s_Buffers;
    return s_Buffers;
}

bool IsGeometryKind(uint32_t kind)
{
    return kind == kGeometryBufferVertex || kind == kGeometryBufferIndex;
}

uint64_t RoundUpTo(uint64_t value, uint64_t granule)
{
    return (value + granule - 1) / granule * granule;
}

uint64_t GeometryGranule(uint32_t kind)
{
    return kind == kGeometryBufferVertex ? kVertexBufferSizeGranule : kIndexBufferSizeGranule;
}

bool IsOpenGLESRenderer(GfxDeviceRenderer renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

uint32_t ChooseGeometryBufferMode(const GfxDevice& device)
{
    if (IsOpenGLESRenderer(device.GetRenderer()) && !GetGraphicsCaps().gles.hasPersistentBuffers)
        return kGeometryBufferOrphan;
    if (DeviceUsesScratchGeometry(device))
        return kGeometryBufferOrphan;
    return kGeometryBufferAppend;
}

// The mode in force for this reservation: the first caller of the process
// decides it, and registers the shut-down of the buffers once.
uint32_t DecideGeometryBufferMode(const GfxDevice& device)
{
    uint32_t mode = s_GeometryBufferMode.load(std::memory_order_acquire);
    if (mode != kGeometryBufferModeUndecided)
        return mode;
    uint32_t expected = kGeometryBufferModeUndecided;
    const uint32_t chosen = ChooseGeometryBufferMode(device);
    if (!s_GeometryBufferMode.compare_exchange_strong(expected, chosen, std::memory_order_acq_rel))
        return expected;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.graphicsShutdown.IsRegistered(&DestroyGeometryBuffers))
        callbacks.graphicsShutdown.Register(&DestroyGeometryBuffers);
    if (!callbacks.engineCleanup.IsRegistered(&CleanupThreadGeometryBuffers))
        callbacks.engineCleanup.Register(&CleanupThreadGeometryBuffers);
    return chosen;
}

ThreadGeometryBuffers* GetOrCreateThreadGeometryBuffers()
{
    if (ThreadGeometryBuffers* known = GetThreadGeometryBuffers())
        return known;
    const uint64_t epoch = s_ThreadGeometryKeyEpoch.load(std::memory_order_acquire);
    ThreadGeometryKey& key = GetThreadGeometryKey();
    if (!key.valid)
        return nullptr;
    void* memory = AllocateMemory(sizeof(ThreadGeometryBuffers), alignof(ThreadGeometryBuffers), kMemGfxDevice,
                                  kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    ThreadGeometryBuffers* records = new (memory) ThreadGeometryBuffers();
    if (pthread_setspecific(key.key, records) != 0)
    {
        records->~ThreadGeometryBuffers();
        VELTO_FREE(kMemGfxDevice, memory);
        return nullptr;
    }
    GetThreadGeometryStack().Push(records);
    RememberThreadGeometryBuffers(records, epoch);
    return records;
}

// A new buffer for the slot of at least size bytes; false when the device
// made none.
bool CreateThreadGeometryBuffer(GfxDevice& device, ThreadGeometryBufferSlot& slot, uint32_t kind, uint64_t size, uint32_t mode)
{
    const uint64_t minimum = kind == kGeometryBufferVertex ? kMinThreadVertexBufferSize : kMinThreadIndexBufferSize;
    const uint64_t bufferSize = RoundUpTo(std::max(size, minimum), GeometryGranule(kind));
    slot = ThreadGeometryBufferSlot{nullptr, kind, nullptr};
    if (bufferSize > UINT32_MAX)
    {
        ErrorString(Format("Geometry buffer of %" PRIu64 " bytes is too large", bufferSize).c_str());
        return false;
    }
    GeometryScratch* scratch = nullptr;
    GfxBuffer* buffer = device.CreateGeometryBuffer(&scratch, static_cast<uint32_t>(bufferSize), kind, mode);
    if (buffer == nullptr)
        return false;
    // A buffer without scratch storage gets its device storage now.
    if (scratch == nullptr)
        device.UpdateBuffer(buffer, nullptr, 0);
    slot = ThreadGeometryBufferSlot{buffer, kind, scratch};
    return true;
}

void DestroyThreadGeometryBufferSlot(GfxDevice* device, ThreadGeometryBufferSlot& slot)
{
    if (slot.scratch != nullptr)
    {
        slot.scratch->~GeometryScratch();
        VELTO_FREE(kMemGfxDevice, slot.scratch);
    }
    if (slot.buffer != nullptr && device != nullptr)
        device->DeleteBuffer(slot.buffer);
    slot = ThreadGeometryBufferSlot{};
}

// Calls f for every record on the stack; records pushed meanwhile are kept.
template <class F> void ForEachThreadGeometryRecord(F f)
{
    AtomicStack& stack = GetThreadGeometryStack();
    AtomicNode* node = stack.PopAll();
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        f(*static_cast<ThreadGeometryBuffers*>(node));
        stack.Push(node);
        node = next;
    }
}
} // namespace

ThreadGeometryBuffers* GetThreadGeometryBuffers()
{
    const uint64_t epoch = s_ThreadGeometryKeyEpoch.load(std::memory_order_acquire);
    if (t_KnownRecordsEpoch == epoch)
        return t_KnownRecords;
    ThreadGeometryKey& key = GetThreadGeometryKey();
    ThreadGeometryBuffers* records = key.valid ? static_cast<ThreadGeometryBuffers*>(pthread_getspecific(key.key)) : nullptr;
    RememberThreadGeometryBuffers(records, epoch);
    return records;
}

uint32_t GetGeometryBufferMode()
{
    return s_GeometryBufferMode.load(std::memory_order_acquire);
}

bool DeviceUsesScratchGeometry(const GfxDevice& device)
{
    switch (static_cast<int>(device.GetRenderer()))
    {
    case 13:
    case 16:
    case 18:
    case 21:
    case 22:
    case 23:
        return true;
    default:
        return false;
    }
}

void ReserveThreadGeometry(GfxDevice& device, uint32_t kind, uint64_t count, uint64_t stride)
{
    ++t_ReservationsRun;
    if (!IsGeometryKind(kind))
    {
        ErrorString(Format("Geometry reservation of unknown kind %u", kind).c_str());
        return;
    }
    uint64_t size = 0;
    if (__builtin_mul_overflow(count, stride, &size))
    {
        ErrorString(Format("Geometry reservation of %" PRIu64 " x %" PRIu64 " bytes is too large", count, stride).c_str());
        // The chunk before is not this one: a reference resolved on the
        // render thread would otherwise name it.
        if (ThreadGeometryBuffers* records = GetThreadGeometryBuffers())
        {
            const int index = kind == kGeometryBufferVertex ? 0 : 1;
            records->chunkOffset[index] = 0;
            records->chunkEnd[index] = 0;
        }
        return;
    }
    const uint32_t mode = DecideGeometryBufferMode(device);
    ThreadGeometryBuffers* records = GetOrCreateThreadGeometryBuffers();
    if (records == nullptr)
        return;
    const int index = kind == kGeometryBufferVertex ? 0 : 1;
    ThreadGeometryBufferSlot& slot = records->slots[index];
    const uint64_t previousEnd = records->chunkEnd[index];
    // Until a buffer holds it, the reservation is empty.
    uint64_t start = 0;
    records->chunkOffset[index] = 0;
    records->chunkEnd[index] = 0;

    if (slot.buffer == nullptr)
    {
        if (!CreateThreadGeometryBuffer(device, slot, kind, size, mode))
            return;
    }
    else
    {
        // Every chunk starts on a multiple of its stride and holds whole
        // strides, so one of the stride before ends on a multiple of it: only
        // a change of stride rounds (a division each chunk otherwise).
        start = stride != 0 && stride != records->chunkStride[index] ? RoundUpTo(previousEnd, stride) : previousEnd;
        const uint64_t bufferSize = slot.buffer->GetBufferSize();
        // Without scratch storage the buffer is a ring in both modes: chunks
        // follow one another and start over at 0 only when the next one no
        // longer fits. In orphan mode the write from 0 renews the storage
        // (the stream buffer is orphaned there), so the draws recorded on
        // the lap before keep the storage they read and no range of one
        // storage is ever written twice. Re-specifying the storage for
        // every chunk instead cost a driver allocation and clear per chunk.
        // Scratch-backed buffers still take fresh storage per chunk.
        const bool freshStoragePerChunk = slot.scratch != nullptr || (mode == kGeometryBufferOrphan && DeviceUsesScratchGeometry(device));
        if (freshStoragePerChunk || start > bufferSize || bufferSize - start < size)
        {
            if (slot.scratch != nullptr)
                device.PrepareGeometryScratch(slot.scratch);
            else if (bufferSize < size)
            {
                device.DeleteBuffer(slot.buffer);
                slot.buffer = nullptr;
                if (!CreateThreadGeometryBuffer(device, slot, kind, size, mode))
                    return;
            }
            start = 0;
        }
    }
    records->chunkOffset[index] = start;
    records->chunkEnd[index] = start + size;
    records->chunkStride[index] = stride;
}

GeometryBufferRecord AcquireThreadGeometryBuffer(GfxDevice& device, uint32_t kind, uint64_t count, uint64_t stride)
{
    GeometryBufferRecord record{};
    if (!IsGeometryKind(kind))
        return record;
    const uint64_t reservationsBefore = t_ReservationsRun;
    device.AcquireGeometryMemory(kind, count, stride);
    if (t_ReservationsRun == reservationsBefore && device.IsClient())
    {
        // The client sent the reservation to its render thread: the chunk is
        // that thread's, and its replay resolves this reference.
        record.buffer = GetRenderThreadGeometryMarker();
        record.flag = kGeometryReferenceRenderThread;
        record.kind = static_cast<int32_t>(kind);
        return record;
    }
    const ThreadGeometryBuffers* records = GetThreadGeometryBuffers();
    if (records == nullptr)
        return record;
    const int index = kind == kGeometryBufferVertex ? 0 : 1;
    const ThreadGeometryBufferSlot& slot = records->slots[index];
    const uint64_t reserved = records->chunkEnd[index] - records->chunkOffset[index];
    // Fewer than count whole strides reserved (a size past 64 bits never is).
    uint64_t wanted = 0;
    if (slot.buffer == nullptr || (stride != 0 && (__builtin_mul_overflow(count, stride, &wanted) || reserved < wanted)))
        return record;
    record.buffer = slot.buffer;
    record.flag = 0;
    record.kind = static_cast<int32_t>(kind);
    record.offset = records->chunkOffset[index];
    return record;
}

uint64_t GetThreadGeometryOffset(const GeometryBufferRecord& record)
{
    if (record.flag != 0 || !IsGeometryKind(static_cast<uint32_t>(record.kind)))
        return 0;
    const ThreadGeometryBuffers* records = GetThreadGeometryBuffers();
    return records != nullptr ? records->chunkOffset[record.kind == kGeometryBufferVertex ? 0 : 1] : 0;
}

GeometryBufferRecord ResolveThreadGeometryBuffer(const GeometryBufferRecord& record)
{
    const bool renderThreadChunk = record.flag == kGeometryReferenceRenderThread;
    if ((record.flag != 0 && !renderThreadChunk) || !IsGeometryKind(static_cast<uint32_t>(record.kind)))
        return record;
    GeometryBufferRecord resolved{};
    resolved.kind = record.kind;
    const ThreadGeometryBuffers* records = GetThreadGeometryBuffers();
    if (records == nullptr)
        return resolved;
    const int index = record.kind == kGeometryBufferVertex ? 0 : 1;
    if (!renderThreadChunk)
    {
        resolved.buffer = records->slots[index].buffer;
        return resolved;
    }
    // The chunk the last reservation of the kind made on this thread; none
    // when it failed.
    if (records->chunkEnd[index] > records->chunkOffset[index])
    {
        resolved.buffer = records->slots[index].buffer;
        resolved.offset = records->chunkOffset[index];
    }
    return resolved;
}

GeometryBufferRecord AcquireTempGeometryBuffer(GfxDevice& device, uint32_t kind, uint64_t size)
{
    GeometryBufferRecord record{};
    if (!IsGeometryKind(kind))
    {
        ErrorString(Format("Temporary geometry buffer of unknown kind %u", kind).c_str());
        return record;
    }
    const uint64_t rounded = RoundUpTo(std::max<uint64_t>(size, 1), GeometryGranule(kind));
    if (rounded > UINT32_MAX)
    {
        ErrorString(Format("Temporary geometry buffer of %" PRIu64 " bytes is too large", size).c_str());
        return record;
    }
    TempGeometryBuffers& buffers = GetTempGeometryBuffers();
    TempGeometryBuffer lent{};
    if (DeviceUsesScratchGeometry(device))
    {
        // The scratch operation renews storage without a size: a pooled
        // buffer is taken only when it already holds the request.
        dynamic_array<TempGeometryBuffer>& pool = buffers.pools[kind - 1];
        if (!pool.empty() && pool.back().record.buffer->GetBufferSize() >= rounded)
        {
            lent = pool.back();
            pool.pop_back();
        }
        else
        {
            lent.record.buffer = device.CreateGeometryBuffer(&lent.scratch, static_cast<uint32_t>(rounded), kind, kGeometryBufferOrphan);
            if (lent.record.buffer == nullptr)
                return record;
        }
        device.PrepareGeometryScratch(lent.scratch);
        lent.record.mappedData = device.BeginGeometryBufferWrite(lent.record.buffer);
    }
    else
    {
        const TempGeometryBufferPool& pool = GetTempGeometryBufferPool();
        if (pool.acquire == nullptr)
            return record;
        lent.record.buffer = pool.acquire(rounded, kind);
        if (lent.record.buffer == nullptr)
            return record;
    }
    lent.record.flag = 1;
    lent.record.kind = static_cast<int32_t>(kind);
    lent.record.offset = 0;
    buffers.inUse.push_back(lent);
    return lent.record;
}

void ReleaseTempGeometryBuffers()
{
    TempGeometryBuffers& buffers = GetTempGeometryBuffers();
    for (const TempGeometryBuffer& lent : buffers.inUse)
    {
        if (lent.scratch != nullptr)
        {
            TempGeometryBuffer pooled = lent;
            pooled.record.mappedData = nullptr;
            buffers.pools[lent.record.kind - 1].push_back(pooled);
        }
        else if (GetTempGeometryBufferPool().release != nullptr)
            GetTempGeometryBufferPool().release(lent.record.buffer);
        else if (HasGfxDevice())
            GetGfxDevice().DeleteBuffer(lent.record.buffer);
    }
    buffers.inUse.clear();
}

int GetTempGeometryBuffersInUse()
{
    return static_cast<int>(GetTempGeometryBuffers().inUse.size());
}

int GetPooledTempGeometryBuffers(uint32_t kind)
{
    return IsGeometryKind(kind) ? static_cast<int>(GetTempGeometryBuffers().pools[kind - 1].size()) : 0;
}

void DestroyGeometryBuffers()
{
    ReleaseTempGeometryBuffers();
    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    TempGeometryBuffers& buffers = GetTempGeometryBuffers();
    for (dynamic_array<TempGeometryBuffer>& pool : buffers.pools)
    {
        for (TempGeometryBuffer& pooled : pool)
        {
            ThreadGeometryBufferSlot slot{pooled.record.buffer, static_cast<uint32_t>(pooled.record.kind), pooled.scratch};
            DestroyThreadGeometryBufferSlot(device, slot);
        }
        pool.clear();
    }
    ReleaseThreadGeometryBuffers();
}

void ReleaseThreadGeometryBuffers()
{
    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    ForEachThreadGeometryRecord(
        [device](ThreadGeometryBuffers& records)
        {
            for (int i = 0; i < 2; ++i)
            {
                DestroyThreadGeometryBufferSlot(device, records.slots[i]);
                records.chunkOffset[i] = 0;
                records.chunkEnd[i] = 0;
            }
        });
}

void CleanupThreadGeometryBuffers()
{
    AtomicNode* node = GetThreadGeometryStack().PopAll();
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        ThreadGeometryBuffers* records = static_cast<ThreadGeometryBuffers*>(node);
        records->~ThreadGeometryBuffers();
        VELTO_FREE(kMemGfxDevice, records);
        node = next;
    }
    ThreadGeometryKey& key = GetThreadGeometryKey();
    if (key.valid)
        pthread_key_delete(key.key);
    key.valid = pthread_key_create(&key.key, nullptr) == 0;
    // Every thread's remembered record is now a freed one.
    s_ThreadGeometryKeyEpoch.fetch_add(1, std::memory_order_acq_rel);
    s_GeometryBufferMode.store(kGeometryBufferModeUndecided, std::memory_order_release);
}

namespace
{
DynamicVBO* CreateDynamicGeometryVBO(GfxDevice& device, MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(DynamicGeometryVBO), alignof(DynamicGeometryVBO), label, kAllocateOptionReturnNullIfOutOfMemory,
                                  __FILE__, __LINE__);
    return memory != nullptr ? new (memory) DynamicGeometryVBO(device) : nullptr;
}

void DestroyDynamicGeometryVBO(DynamicVBO* vbo, MemLabelId label)
{
    if (vbo == nullptr)
        return;
    vbo->~DynamicVBO();
    VELTO_FREE(label, vbo);
}

// The immediate mode's vertex (ImmediateVertex): position, normal, colour and
// four texture coordinates, all floats in stream 0.
VertexChannelsInfo MakeImmediateVertexChannels()
{
    VertexChannelsInfo channels{};
    channels.channels[kVertexChannelPosition] = ChannelInfo{0, offsetof(ImmediateVertex, position), kVertexFormatFloat, 3};
    channels.channels[kVertexChannelNormal] = ChannelInfo{0, offsetof(ImmediateVertex, normal), kVertexFormatFloat, 3};
    channels.channels[kVertexChannelColor] = ChannelInfo{0, offsetof(ImmediateVertex, color), kVertexFormatFloat, 4};
    for (int i = 0; i < 4; ++i)
        channels.channels[kVertexChannelTexCoord0 + i] =
            ChannelInfo{0, static_cast<uint8_t>(offsetof(ImmediateVertex, texCoords) + i * 3 * sizeof(float)), kVertexFormatFloat, 3};
    return channels;
}

const StaticVertexFormatHandle* const s_ImmediateVertexFormat = DeclareStaticVertexFormatFromChannels(MakeImmediateVertexChannels());

// The declaration an immediate-mode draw reads its vertices with, for the
// channels the bound program takes; null before graphics start.
VertexDeclaration* ImmediateVertexDeclaration(GfxDevice& device, uint32_t channelMask)
{
    MeshVertexFormat* format = s_ImmediateVertexFormat != nullptr ? s_ImmediateVertexFormat->GetFormat() : nullptr;
    return format != nullptr ? format->GetVertexDeclaration(device, channelMask) : nullptr;
}
} // namespace

void InstallDynamicGeometry()
{
    GfxDeviceServices& services = GetGfxDeviceServices();
    services.createDynamicVBO = &CreateDynamicGeometryVBO;
    services.destroyDynamicVBO = &DestroyDynamicGeometryVBO;
    services.immediateVertexDeclaration = &ImmediateVertexDeclaration;
    services.reserveThreadGeometry = &ReserveThreadGeometry;
    services.resolveThreadGeometry = &ResolveThreadGeometryBuffer;
    GfxDeviceSetupServices& setup = GetGfxDeviceSetupServices();
    setup.releaseFrameGeometryBuffers = &ReleaseTempGeometryBuffers;
    setup.releaseAllGeometryBuffers = &DestroyGeometryBuffers;
}

void UninstallDynamicGeometry()
{
    GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.createDynamicVBO == &CreateDynamicGeometryVBO)
    {
        // The device outlives the mesh class at shut-down: its buffer goes
        // while its release is still installed, and so does the back end's
        // behind a device client (taken from the render thread for it).
        if (HasGfxDevice())
        {
            GfxDevice& device = GetGfxDevice();
            device.ReleaseDynamicVBO();
            GfxDevice* backend = GetBackendGfxDevice();
            if (backend != nullptr && backend != &device)
            {
                device.BeginThreadAccess();
                backend->ReleaseDynamicVBO();
                device.EndThreadAccess();
            }
        }
        services.createDynamicVBO = nullptr;
        services.destroyDynamicVBO = nullptr;
    }
    // The device's destruction no longer reaches the threads' buffers once
    // their release is uninstalled: they go now, through the device while it
    // lives. A record kept would hand the next device's reservations a buffer
    // of this one (and its freed buffer pool).
    GfxDeviceSetupServices& setup = GetGfxDeviceSetupServices();
    if (setup.releaseAllGeometryBuffers == &DestroyGeometryBuffers)
        DestroyGeometryBuffers();
    if (services.immediateVertexDeclaration == &ImmediateVertexDeclaration)
        services.immediateVertexDeclaration = nullptr;
    if (services.reserveThreadGeometry == &ReserveThreadGeometry)
        services.reserveThreadGeometry = nullptr;
    if (services.resolveThreadGeometry == &ResolveThreadGeometryBuffer)
        services.resolveThreadGeometry = nullptr;
    if (setup.releaseFrameGeometryBuffers == &ReleaseTempGeometryBuffers)
        setup.releaseFrameGeometryBuffers = nullptr;
    if (setup.releaseAllGeometryBuffers == &DestroyGeometryBuffers)
        setup.releaseAllGeometryBuffers = nullptr;
}
