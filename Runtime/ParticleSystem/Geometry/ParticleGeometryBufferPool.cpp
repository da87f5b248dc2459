/*
 * Keeps two sets of mapped buffers and passes them between the main thread and the render thread.
 * Acquire marks a slot as used under the main parity; phase 1 of OnRenderFrame later reads and
 * clears the marks of the render parity, so the two threads can be working on different frames. A
 * request that cannot be met only records a wish in desiredSize or desiredCount, and phase 1
 * carries it out. Slot arrays are resized and buffers replaced under the write lock, while Acquire
 * scans under the read lock.
 */
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryBufferPool.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct PoolSlot
{
    GfxBuffer* buffer;
    void* mapped;
    // One mark per frame parity: Acquire sets the main thread's, and phase 1 clears the render
    // thread's.
    uint8_t inUse[2];
};

struct SubPool
{
    dynamic_array<PoolSlot> slots{kMemParticles};
    uint64_t desiredSize = 0;
    uint64_t desiredCount = 1;
    uint32_t target = 0;
};

struct PoolState
{
    SubPool pools[2];
    // Replaced buffers wait here until the next phase 1, because handles given out earlier may
    // still name them.
    dynamic_array<GfxBuffer*> pendingRelease{kMemParticles};
    int mainParity = 0;
    int renderParity = 0;
    bool shutdown = false;
    GfxDevice* callbackDevice = nullptr;
    ReadWriteLock lock;
};

PoolState& State()
{
    static PoolState state;
    return state;
}

uint64_t BufferSize(const GfxBuffer* buffer)
{
    // A missing buffer counts as size 0, so phase 1 sees an empty first slot as too small and
    // creates its buffer.
    return buffer != nullptr ? buffer->GetDesc().size : 0;
}

// The back ends that hand out dynamic geometry as per-frame scratch memory.
bool UsesScratchMemory(GfxDeviceRenderer renderer)
{
    switch (static_cast<int32_t>(renderer))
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

GfxBuffer* CreatePoolBuffer(GfxDevice& device, uint64_t size, uint32_t target)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.usage = 1;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.UpdateBuffer(buffer, nullptr, 0);
    return buffer;
}
} // namespace

void ParticleGeometryBufferPool::Initialize()
{
    PoolState& state = State();
    RenderBufferManager* buffers = GetRenderBufferManager();
    for (int p = 0; p < 2; ++p)
    {
        SubPool& pool = state.pools[p];
        pool.target = p == 0 ? 1u : 2u;
        pool.desiredSize = p == 0 ? kInitialVertexBytes : kInitialIndexBytes;
        pool.desiredCount = 1;
        // The slot starts unmapped, so requests fail until a phase 1 has mapped it. Without a
        // manager the buffer stays null and phase 1 creates it.
        pool.slots.resize_initialized(1, PoolSlot{nullptr, nullptr, {0, 0}});
        pool.slots[0].buffer = buffers != nullptr ? buffers->GetTempGraphicsBuffer(pool.desiredSize, pool.target, 0, 1) : nullptr;
    }
    CallbackArray<void()>& cleanup = GetGlobalCallbacks().engineCleanup;
    // Initialize runs again after a Cleanup, so the check prevents a second registration.
    if (!cleanup.IsRegistered(&ParticleGeometryBufferPool::Cleanup))
        cleanup.Register(&ParticleGeometryBufferPool::Cleanup);
}

GeometryBufferHandle ParticleGeometryBufferPool::Acquire(GfxDevice& device, uint32_t target, uint64_t size)
{
    PoolState& state = State();
    // Registered once per device; Cleanup clears the pointer, so the next request registers again.
    if (state.callbackDevice != &device)
    {
        device.AddDeviceCallback(&ParticleGeometryBufferPool::OnRenderFrame);
        state.callbackDevice = &device;
    }
    if (!device.IsClient() || UsesScratchMemory(device.GetRenderer()))
        return GeometryBufferHandle();
    if (state.pools[0].slots.empty())
        Initialize();

    // Keeps the render thread from resizing the slots or replacing their buffers during the scan.
    state.lock.ReadLock();
    SubPool& pool = state.pools[target == 1 ? 0 : 1];
    const int parity = state.mainParity;
    bool allBusy = true;
    for (PoolSlot& slot : pool.slots)
    {
        if (slot.inUse[parity] != 0)
            continue;
        if (slot.mapped != nullptr && BufferSize(slot.buffer) >= size)
        {
            slot.inUse[parity] = 1;
            GeometryBufferHandle handle;
            handle.buffer = slot.buffer;
            handle.valid = 1;
            handle.target = target;
            handle.mapped = slot.mapped;
            state.lock.ReadUnlock();
            return handle;
        }
        // A free slot that is unmapped or too small is no reason to add another one.
        allBusy = false;
    }
    // With one slot already taken in this parity, a second request raises the wanted count to 2.
    if (allBusy)
        pool.desiredCount += 1;
    // Slot 0 stands for the whole sub-pool, because phase 1 replaces all its buffers at one size.
    if (pool.slots.empty() || BufferSize(pool.slots[0].buffer) < size)
    {
        // The next power of 1.5 at or above the request.
        const float exponent = std::ceil(std::log(static_cast<float>(size)) / 0.4054651f);
        // A request of 40000 bytes gives exponent 27, as ln(40000) / 0.4054651 is about 26.1, and
        // so a size of 56815.
        const uint64_t grown = static_cast<uint64_t>(std::pow(1.5, static_cast<double>(exponent)));
        pool.desiredSize = std::max(pool.desiredSize, grown);
    }
    state.lock.ReadUnlock();
    return GeometryBufferHandle();
}

void ParticleGeometryBufferPool::OnRenderFrame(GfxDevice& device, int phase)
{
    PoolState& state = State();
    if (phase == 0)
    {
        state.mainParity ^= 1;
        return;
    }
    // The jobs write through the mapped pointers, so they must finish before a buffer is unmapped
    // or deleted.
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        manager->SyncAllGeometryJobs();
    const int parity = state.renderParity;
    for (GfxBuffer* buffer : state.pendingRelease)
        device.DeleteBuffer(buffer);
    state.pendingRelease.clear();

    for (SubPool& pool : state.pools)
    {
        if (pool.slots.empty())
            continue;
        // One buffer that is too small replaces them all, which keeps the sizes equal and the
        // check of slot 0 sufficient.
        if (BufferSize(pool.slots[0].buffer) < pool.desiredSize)
        {
            state.lock.WriteLock();
            for (PoolSlot& slot : pool.slots)
            {
                if (slot.buffer != nullptr)
                    state.pendingRelease.push_back(slot.buffer);
                // Ends the write only of slots that were not taken in this parity.
                if (slot.inUse[parity] == 0 && slot.mapped != nullptr)
                    device.EndBufferWrite(slot.buffer, 0);
                slot.buffer = CreatePoolBuffer(device, pool.desiredSize, pool.target);
                // The old pointer belongs to the replaced buffer; null makes the last loop map the
                // new one.
                slot.mapped = nullptr;
            }
            state.lock.WriteUnlock();
        }
        if (pool.slots.size() < pool.desiredCount)
        {
            state.lock.WriteLock();
            const size_t from = pool.slots.size();
            pool.slots.resize_initialized(pool.desiredCount, PoolSlot{nullptr, nullptr, {0, 0}});
            for (size_t i = from; i < pool.slots.size(); ++i)
                pool.slots[i].buffer = CreatePoolBuffer(device, pool.desiredSize, pool.target);
            state.lock.WriteUnlock();
        }
    }

    state.lock.ReadLock();
    for (SubPool& pool : state.pools)
        for (PoolSlot& slot : pool.slots)
        {
            if (state.shutdown)
            {
                if (slot.inUse[parity] == 0 && slot.mapped != nullptr)
                    device.EndBufferWrite(slot.buffer, 0);
                slot.mapped = nullptr;
            }
            else if (slot.inUse[parity] != 0 || slot.mapped == nullptr)
            {
                slot.mapped = slot.buffer != nullptr ? device.BeginBufferWrite(slot.buffer, 0, 0) : nullptr;
                slot.inUse[parity] = 0;
            }
        }
    state.lock.ReadUnlock();
    // Flipped last, as the steps above need the old value. The parities stay in step only if one
    // phase 1 follows each phase 0.
    state.renderParity ^= 1;
    state.shutdown = false;
}

void ParticleGeometryBufferPool::Cleanup()
{
    PoolState& state = State();
    if (!state.pools[0].slots.empty())
    {
        state.lock.WriteLock();
        // Must be set before the callback runs, since it makes phase 1 unmap the slots instead of
        // mapping them again.
        state.shutdown = true;
        state.lock.WriteUnlock();
    }
    GfxDevice* device = state.callbackDevice != nullptr ? state.callbackDevice : (HasGfxDevice() ? &GetGfxDevice() : nullptr);
    if (device != nullptr)
    {
        // One last render frame unmaps every slot.
        device->InvokeDeviceCallback(&ParticleGeometryBufferPool::OnRenderFrame);
        // Waits until the render thread has passed the callback; only then may the buffers be
        // given back and the slots freed.
        device->WaitOnCPUFence(device->InsertCPUFence());
    }
    RenderBufferManager* buffers = GetRenderBufferManager();
    const auto giveBack = [buffers, device](GfxBuffer* buffer)
    {
        if (buffer == nullptr)
            return;
        if (buffers != nullptr)
            buffers->AddFreeGraphicsBuffer(buffer);
        else if (device != nullptr)
            device->DeleteBuffer(buffer);
    };
    for (GfxBuffer* buffer : state.pendingRelease)
        giveBack(buffer);
    for (SubPool& pool : state.pools)
    {
        for (PoolSlot& slot : pool.slots)
            giveBack(slot.buffer);
        // Empty slots make the next Acquire call Initialize again.
        pool.slots.clear_dealloc();
    }
    state.pendingRelease.clear_dealloc();
    // Phase 1 resets this too, but without a device it has not run.
    state.shutdown = false;
    state.callbackDevice = nullptr;
}

uint64_t ParticleGeometryBufferPool::GetDesiredSize(int pool)
{
    // Only the low bit counts, so any argument stays within the two sub-pools.
    return State().pools[pool & 1].desiredSize;
}

uint64_t ParticleGeometryBufferPool::GetDesiredSlotCount(int pool)
{
    return State().pools[pool & 1].desiredCount;
}

size_t ParticleGeometryBufferPool::GetSlotCount(int pool)
{
    return State().pools[pool & 1].slots.size();
}
