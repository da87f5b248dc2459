#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Host/Metal/Metal.h"
#include "Runtime/Threads/Mutex.h"

// Per-frame data the CPU writes and the GPU reads once, carved from large
// Metal buffers: one buffer is filled per frame, retired to a pool at the
// next frame's first allocation and reused once the GPU has completed the
// frame that used it (MetalFrameNumbers.h). The pool follows the measured
// demand and is trimmed every 60 updates. Kind 5 takes GPU-private buffers
// from a heap (a plain buffer when there is none), kind 6 write-combined
// CPU buffers.

struct ScratchEntry
{
    int32_t kind = 0;
    mtl::Ref<mtl::Buffer> buffer;
    int32_t frameStamp = 0;
    int32_t bytesUsed = 0;
    uint32_t length = 0;
    uint8_t* contents = nullptr;

    void SetBuffer(mtl::Ref<mtl::Buffer> newBuffer);
};

// What an allocation hands its caller.
struct MetalBufferStorage
{
    mtl::Ref<mtl::Buffer> buffer;
    mtl::StorageMode storageMode = mtl::StorageMode::Shared;
    uint8_t* contents = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    int32_t frameStamp = 0;
};

// Entries that were in use when their scratch buffer was reset; the device
// releases them once the GPU is done (ReleaseRetiredScratchEntries).
using MetalRetiredScratchEntries = std::vector<ScratchEntry>;

// What a scratch buffer works with: the Metal device, whether heaps may be
// used, the device's retired list (entries are dropped at once without one)
// and the clock of the statistics window (seconds; steady time by default).
struct MetalScratchContext
{
    mtl::Device* device = nullptr;
    bool heapsAvailable = false;
    MetalRetiredScratchEntries* retired = nullptr;
    double (*now)() = nullptr;
};

class MetalScratchBuffer
{
public:
    static constexpr int32_t kHeapKind = 5;
    static constexpr int32_t kWriteCombinedKind = 6;

    MetalScratchBuffer(const MetalScratchContext& context, int32_t kind, uint32_t minimumSize, int32_t poolLimit,
                       uint32_t keepCount);
    virtual ~MetalScratchBuffer();
    MetalScratchBuffer(const MetalScratchBuffer&) = delete;
    MetalScratchBuffer& operator=(const MetalScratchBuffer&) = delete;

    // The CPU address of `size` bytes (aligned to `alignment` when not 0) of
    // this frame's buffer, filling `storage` when given; null when no buffer
    // can hold the size (and for private storage, whose callers use the
    // record only).
    uint8_t* Allocate(uint32_t size, MetalBufferStorage* storage, uint32_t alignment);
    // Once per frame number: statistics, trimming, heap buffers made
    // aliasable.
    void Update();
    bool TrackHeapBuffer(const MetalBufferStorage& storage);
    void Reset();
    void SetHeapSize(uint32_t size) { m_HeapSize = size; }

    // For tests and the device's statistics.
    size_t PoolSize() const { return m_Pool.size(); }
    const ScratchEntry* CurrentEntry() const { return m_HasCurrent ? &m_Current : nullptr; }
    int32_t Cap() const { return m_Cap; }
    int32_t BuffersMade() const { return m_BuffersMade; }
    const std::deque<ScratchEntry>& Pool() const { return m_Pool; }
    // Tests: the demand statistics as before any measurement (cap 0).
    void ForgetDemandForTests()
    {
        m_Cap = m_Average = m_FramesCounted = m_AcquisitionsTotal = m_AcquisitionsThisFrame = 0;
    }

private:
    void AcquireBuffer(uint32_t size);
    mtl::Ref<mtl::Buffer> NewBuffer(uint32_t size);
    void Trim();
    double Now() const;

    MetalScratchContext m_Context;
    int32_t m_Kind;
    int32_t m_BuffersMade = -1;
    int32_t m_LastUpdateFrame = -1;
    uint32_t m_MinimumSize;
    int32_t m_PoolLimit;
    uint32_t m_KeepCount;
    int32_t m_Cap = 0;
    int32_t m_FramesCounted = 0;
    int32_t m_AcquisitionsTotal = 0;
    int32_t m_AcquisitionsThisFrame = 0;
    int32_t m_Average = 0;
    double m_WindowStart = 0;
    int32_t m_MinimumFree;
    int32_t m_UpdateCount = 0;
    bool m_HasCurrent = false;
    ScratchEntry m_Current;
    std::deque<ScratchEntry> m_Pool;
    mtl::Ref<mtl::Heap> m_Heap;
    uint32_t m_HeapSize;
    std::deque<mtl::Ref<mtl::Buffer>> m_HeapBuffers;
    Mutex m_Mutex;
};

// Releases the retired entries: all of them when forced, else, on frame
// numbers that are multiples of 10, those the GPU has completed.
void ReleaseRetiredScratchEntries(MetalRetiredScratchEntries& entries, bool force);
