/*
 * Hands out blocks by carving them one after another from chunks, without a lock on the usual
 * path. A thread carves from one current chunk by a compare-exchange on the slot's state word,
 * while any thread may free a block by lowering the live count in that word. A chunk's memory
 * comes back only as a whole, once its retired bit is set and its live count is zero. m_Mutex
 * guards taking, retiring and recycling slots as well as the cached buffers, and methods ending in
 * Locked expect it to be held.
 */
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

#include "Runtime/Allocator/Memory.h"

// A slot's state packs three values into one word, so a single atomic step changes them together:
// the carve offset in bits 0 to 39, the live block count in bits 40 to 62 and the retired flag in
// bit 63.
static constexpr uint64_t kOffsetMask = (uint64_t(1) << 40) - 1;
static constexpr uint64_t kLiveOne = uint64_t(1) << 40;
// Allocate stops carving at this count. One more would carry into the retired bit.
static constexpr uint64_t kMaxLive = (uint64_t(1) << 23) - 1;
static constexpr uint64_t kRetired = uint64_t(1) << 63;
// Chunk buffers are aligned this far, so an offset aligned within a chunk is
// aligned in memory; larger alignments get a block of their own.
static constexpr size_t kChunkAlignment = 4096;

static uint64_t LiveCount(uint64_t state)
{
    return (state >> 40) & kMaxLive;
}

// The slot of the chunk the calling thread carves from; its address also
// tells the slot's owner.
static constinit thread_local uint32_t t_CurrentSlot = 0xFFFFFFFFu;

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment, MemLabelId label)
{
    // What passes this test fits a fresh chunk, so the loop below ends once a new slot is set up.
    // It also keeps a big request from wasting the large tail of a nearly full chunk.
    if (alignment > kChunkAlignment || size + alignment > kChunkSize / 4)
        return AllocateDedicated(size, alignment, label);

    for (;;)
    {
        const uint32_t current = t_CurrentSlot;
        // The remembered slot may have been retired and given to another thread since the last
        // call, so its owner must still be this thread's variable.
        if (current != kNoSlot && m_Slots[current].owner.load(std::memory_order_relaxed) == &t_CurrentSlot)
        {
            Slot& slot = m_Slots[current];
            uint64_t state = slot.state.load(std::memory_order_acquire);
            while (!(state & kRetired) && LiveCount(state) < kMaxLive)
            {
                // The header sits directly in front of the aligned data. With a 16-byte header,
                // offset 1024, alignment 64 and size 100, data starts at 1088, the header at 1072,
                // and end is 1188 rounded up to 1200.
                const uint64_t headerOffset =
                    AlignUp((state & kOffsetMask) + sizeof(AllocationHeader), alignment) - sizeof(AllocationHeader);
                const uint64_t end = AlignUp(headerOffset + sizeof(AllocationHeader) + size, 16);
                if (end > kChunkSize)
                    break;
                const uint64_t next = ((state & ~kOffsetMask) + kLiveOne) | end;
                // A failed exchange reloads state, so the next pass checks the retired bit, the
                // count and the space again.
                if (slot.state.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire))
                {
                    // Read only after the exchange: the block now counted keeps the chunk from
                    // being recycled, so data cannot be cleared meanwhile.
                    char* data = slot.data.load(std::memory_order_acquire);
                    WriteAllocationHeader(data + headerOffset, size, m_Index, label.identifier, current);
                    return data + headerOffset + sizeof(AllocationHeader);
                }
            }
        }

        std::lock_guard<std::mutex> lock(m_Mutex);
        // The chunk is full; the slot may meanwhile serve another thread.
        if (current != kNoSlot && m_Slots[current].owner.load(std::memory_order_relaxed) == &t_CurrentSlot)
            RetireLocked(current);
        // Cleared first, so that a failure below leaves the thread without a chunk and its next
        // call comes straight back here.
        t_CurrentSlot = kNoSlot;
        const uint32_t index = AcquireSlotLocked();
        if (index == kNoSlot)
            return nullptr;
        // The buffer is requested with m_Mutex held, so m_BufferLabel must not lead back to this
        // allocator, where the lock would be taken twice.
        char* buffer = nullptr;
        if (m_CachedBufferCount)
            buffer = m_CachedBuffers[--m_CachedBufferCount];
        else
            buffer = static_cast<char*>(
                AllocateMemory(kChunkSize, kChunkAlignment, m_BufferLabel, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        Slot& slot = m_Slots[index];
        if (!buffer)
        {
            slot.used = false;
            return nullptr;
        }
        slot.data.store(buffer, std::memory_order_relaxed);
        slot.capacity = kChunkSize;
        slot.owner.store(&t_CurrentSlot, std::memory_order_relaxed);
        slot.frame = m_Frame.load(std::memory_order_relaxed);
        slot.reported = false;
        // Stored last with release order. Until then the slot reads as retired, and whoever sees 0
        // also sees the new buffer.
        slot.state.store(0, std::memory_order_release);
        t_CurrentSlot = index;
    }
}

void* ThreadsafeLinearAllocator::AllocateDedicated(size_t size, size_t alignment, MemLabelId label)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const uint32_t index = AcquireSlotLocked();
    if (index == kNoSlot)
        return nullptr;
    Slot& slot = m_Slots[index];
    // The data starts one full alignment into the buffer and the header fills the end of that gap,
    // so alignment must be at least the header's size. For 100 bytes at 8192, capacity is 8292 and
    // the data is at offset 8192.
    const size_t capacity = alignment + size;
    char* buffer =
        static_cast<char*>(AllocateMemory(capacity, alignment, m_BufferLabel, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (!buffer)
    {
        slot.used = false;
        return nullptr;
    }
    slot.data.store(buffer, std::memory_order_relaxed);
    slot.capacity = capacity;
    slot.frame = m_Frame.load(std::memory_order_relaxed);
    slot.reported = false;
    // Born retired: nothing else is ever carved from it.
    slot.state.store(kRetired | kLiveOne, std::memory_order_release);
    WriteAllocationHeader(buffer + alignment - sizeof(AllocationHeader), size, m_Index, label.identifier, index);
    return buffer + alignment;
}

// Never moves a block: it shrinks in place or returns null and leaves the block untouched.
// Shrinking changes only the recorded size, and the space stays taken until the chunk is emptied.
void* ThreadsafeLinearAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    AllocationHeader* header = GetAllocationHeader(block);
    if (size > header->GetSize() || reinterpret_cast<uintptr_t>(block) % alignment != 0)
        return nullptr;
    header->SetSize(size);
    return block;
}

void ThreadsafeLinearAllocator::Deallocate(void* block)
{
    const uint32_t index = GetAllocationHeader(block)->extra;
    std::atomic<uint64_t>& state = m_Slots[index].state;
    // The old value settles who recycles. If retirement came first, the last free sees the bit
    // here; if the free came first, RetireLocked sees a count of zero.
    const uint64_t previous = state.fetch_sub(kLiveOne, std::memory_order_acq_rel);
    if (LiveCount(previous) != 1)
        return;
    if (previous & kRetired)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        RecycleLocked(index);
        return;
    }
    // An empty chunk still being carved starts again from its beginning, so
    // short-lived blocks keep reusing warm memory. Chunks are retired every
    // frame, so its frame stays right. A concurrent carve or retirement makes
    // the exchange fail, and the chunk simply goes on.
    uint64_t empty = previous - kLiveOne;
    state.compare_exchange_strong(empty, 0, std::memory_order_acq_rel, std::memory_order_relaxed);
}

// Claims the lowest unused slot, or returns kNoSlot when all are taken. The caller must fill the
// slot in or clear used again.
uint32_t ThreadsafeLinearAllocator::AcquireSlotLocked()
{
    for (uint32_t i = 0; i < kSlotCount; ++i)
    {
        if (!m_Slots[i].used)
        {
            m_Slots[i].used = true;
            return i;
        }
    }
    return kNoSlot;
}

void ThreadsafeLinearAllocator::RetireLocked(uint32_t index)
{
    const uint64_t previous = m_Slots[index].state.fetch_or(kRetired, std::memory_order_acq_rel);
    // A slot that was already retired with no live blocks belongs to a Deallocate still waiting
    // for the mutex. Recycling it here as well would do it twice.
    if (!(previous & kRetired) && LiveCount(previous) == 0)
        RecycleLocked(index);
}

// Covers the current chunks of other threads too. They notice at their next carve and take a new
// one.
void ThreadsafeLinearAllocator::RetireAllLocked()
{
    for (uint32_t i = 0; i < kSlotCount; ++i)
    {
        if (m_Slots[i].used)
            RetireLocked(i);
    }
}

// Runs once per chunk, for the thread whose free or retirement took it to
// retired-and-empty; from then on no thread can carve from it.
void ThreadsafeLinearAllocator::RecycleLocked(uint32_t index)
{
    Slot& slot = m_Slots[index];
    char* buffer = slot.data.exchange(nullptr, std::memory_order_relaxed);
    if (slot.capacity == kChunkSize && m_CachedBufferCount < kMaxCachedBuffers)
        m_CachedBuffers[m_CachedBufferCount++] = buffer;
    else
        FreeMemory(buffer, m_BufferLabel);
    // An idle slot stays marked retired, so a thread that passed the owner check just before
    // cannot carve from it.
    slot.state.store(kRetired, std::memory_order_release);
    slot.capacity = 0;
    slot.owner.store(nullptr, std::memory_order_relaxed);
    slot.used = false;
}

bool ThreadsafeLinearAllocator::FrameMaintenance()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const uint32_t frame = m_Frame.fetch_add(1, std::memory_order_relaxed) + 1;
    // Closing every chunk each frame means a chunk holds blocks of one frame only, so a single
    // frame number gives the age of them all.
    RetireAllLocked();
    bool foundOld = false;
    for (Slot& slot : m_Slots)
    {
        // The unsigned difference stays right when the counter wraps: frame 2 minus 0xFFFFFFFF is
        // 3.
        if (!slot.used || slot.reported || frame - slot.frame <= kMaxBlockAgeInFrames)
            continue;
        if (LiveCount(slot.state.load(std::memory_order_acquire)) == 0)
            continue;
        slot.reported = true;
        foundOld = true;
    }
    return foundOld;
}

void ThreadsafeLinearAllocator::ReleaseUnusedMemory()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Retiring comes first because it can put emptied chunks into the cache, which the loop then
    // drains. Chunks with live blocks stay.
    RetireAllLocked();
    while (m_CachedBufferCount)
        FreeMemory(m_CachedBuffers[--m_CachedBufferCount], m_BufferLabel);
}

// Counts dedicated blocks as well as chunks, including an empty chunk that is not yet retired.
uint32_t ThreadsafeLinearAllocator::GetUsedChunkCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    uint32_t count = 0;
    for (const Slot& slot : m_Slots)
        count += slot.used ? 1 : 0;
    return count;
}
