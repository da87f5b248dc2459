#pragma once

#include <atomic>
#include <mutex>

#include "Runtime/Allocator/BaseAllocator.h"

// Linear allocator shared by all threads, for memory that lives a few frames
// ("TempJobAlloc"). Each thread carves blocks from a chunk of its own by an
// atomic bump, so threads do not contend; a block may be freed on any thread,
// and a chunk is recycled when its last block is freed after the chunk was
// retired. Every frame retires all chunks, so a chunk's blocks all belong to
// the frame it was made in and its age tells how long they have lived. One
// instance per process: the calling thread's chunk is thread-local state.
class ThreadsafeLinearAllocator final : public BaseAllocator
{
public:
    static constexpr size_t kChunkSize = 256 * 1024;
    static constexpr uint32_t kSlotCount = 256;
    // Blocks that live more frames than this are reported.
    static constexpr uint32_t kMaxBlockAgeInFrames = 4;

    constexpr ThreadsafeLinearAllocator(const char* name, uint8_t index, MemLabelId bufferLabel)
        : BaseAllocator(name, index), m_BufferLabel(bufferLabel)
    {
    }

    // Null when every chunk slot holds live blocks or the system is out of
    // memory.
    void* Allocate(size_t size, size_t alignment, MemLabelId label) override;
    // Shrinks in place; null for growth (the caller moves the block).
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;

    // Starts a new frame: retires every chunk and answers whether a
    // chunk now holds blocks older than kMaxBlockAgeInFrames that were not
    // reported before.
    bool FrameMaintenance();
    // Gives the buffers of empty chunks back to the system.
    void ReleaseUnusedMemory();

    // Chunks that hold live blocks or serve a thread.
    uint32_t GetUsedChunkCount();

private:
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxCachedBuffers = 16;

    // A cache line each: every thread bumps its own chunk's state.
    struct alignas(64) Slot
    {
        // bits 0..39 bump offset, 40..62 live blocks, 63 retired
        std::atomic<uint64_t> state{0};
        std::atomic<char*> data{nullptr};
        size_t capacity = 0;
        // The thread carving from it, if any; read without the lock so that a
        // thread whose chunk was recycled does not carve from another's.
        std::atomic<const void*> owner{nullptr};
        uint32_t frame = 0;
        bool used = false;
        bool reported = false;
    };

    void* AllocateDedicated(size_t size, size_t alignment, MemLabelId label);
    uint32_t AcquireSlotLocked();
    void RetireLocked(uint32_t slot);
    void RetireAllLocked();
    void RecycleLocked(uint32_t slot);

    MemLabelId m_BufferLabel;
    std::atomic<uint32_t> m_Frame{0};
    std::mutex m_Mutex;
    Slot m_Slots[kSlotCount];
    char* m_CachedBuffers[kMaxCachedBuffers] = {};
    uint32_t m_CachedBufferCount = 0;
};
