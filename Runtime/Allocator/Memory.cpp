#include "Runtime/Allocator/Memory.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <sanitizer/asan_interface.h>

#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/MemoryInternal.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SystemHeapAllocator.h"
#include "Runtime/Logging/LogAssert.h"

// The allocation functions, the allocators behind them and the per-label
// accounts: everything on the path of AllocateMemory and FreeMemory. All of
// it is constant-initialised and never destroyed, so static initialisers and
// destructors may allocate.

namespace
{
constinit SystemHeapAllocator g_DefaultAllocator{kAllocatorNameDefault, kAllocatorIndexDefault};
constinit SystemHeapAllocator g_GfxAllocator{kAllocatorNameGfx, kAllocatorIndexGfx};
constinit SystemHeapAllocator g_GameObjectAllocator{kAllocatorNameGameObject, kAllocatorIndexGameObject};
constinit DebugAllocator g_DebugAllocator{kAllocatorNameDebug, kAllocatorIndexDebug};
} // namespace

constinit TLSAllocator<StackAllocator> g_TempThreadAllocator{kAllocatorNameTempThread, kAllocatorIndexTempThread, kTempAllocatorSizeDefault,
                                                             kMemAllocator};
constinit ThreadsafeLinearAllocator g_TempJobAllocator{kAllocatorNameTempJob, kAllocatorIndexTempJob, kMemAllocator};

namespace
{
// Indexed by AllocatorIndex, the allocator number every block header carries.
constinit BaseAllocator* const g_Allocators[kAllocatorIndexCount] = {
    &g_DefaultAllocator, &g_GfxAllocator, &g_GameObjectAllocator, &g_DebugAllocator, &g_TempThreadAllocator, &g_TempJobAllocator,
};

// Which allocator serves each named label; custom labels use the default one.
constexpr std::array<uint8_t, kMemLabelCount> MakeLabelRouting()
{
    std::array<uint8_t, kMemLabelCount> routing{};
    for (uint8_t& index : routing)
        index = kAllocatorIndexDefault;
    for (MemLabelIdentifier id : {kMemGfxDeviceId, kMemGfxThreadId, kMemTextureId, kMemShaderId, kMemVertexDataId})
        routing[id] = kAllocatorIndexGfx;
    routing[kMemBaseObjectId] = kAllocatorIndexGameObject;
    routing[kMemDebugId] = kAllocatorIndexDebug;
    routing[kMemTempAllocId] = kAllocatorIndexTempThread;
    routing[kMemTempJobAllocId] = kAllocatorIndexTempJob;
    return routing;
}
constexpr std::array<uint8_t, kMemLabelCount> kLabelRouting = MakeLabelRouting();

// Per-label accounts. Every label counts in per-thread tables, each written
// only by its own thread with plain loads and stores, so no allocation touches
// a cache line that another thread writes; a query sums the live threads'
// tables and what exited threads left behind. Named labels sit in a fixed
// table; custom labels in pages of 256 labels that a thread allocates the
// first time it uses a label of that page. Threads that have exited, and ids
// past the custom range, count straight in the shared relaxed atomics.
struct LabelCounters
{
    std::atomic<int64_t> bytes{0};
    std::atomic<int64_t> count{0};
};
// Ids past the custom range share the last entry.
constinit LabelCounters g_LabelCounters[kMemLabelIdLimit + 1];

constexpr uint32_t kCustomPageShift = 8;
constexpr uint32_t kCustomPageLabels = 1u << kCustomPageShift;
constexpr uint32_t kCustomPageCount = (kMemLabelIdLimit - kMemLabelCount + kCustomPageLabels - 1) / kCustomPageLabels;

enum ThreadCountersState : uint8_t
{
    kThreadCountersUnregistered,
    kThreadCountersRegistered,
    kThreadCountersExited,
};

// Small blocks of the default heap that a thread freed, kept for its next
// requests of the same size class (16 bytes apart, up to 128): a pop or a
// push in place of a trip through malloc and free. Blocks are linked through
// their header bytes; a thread holds at most kSmallBlockCacheDepth per class
// and frees them all when it exits. Under AddressSanitizer a cached block
// stays poisoned but for its link, so a use after free is still reported.
constexpr size_t kSmallBlockClassCount = 8;
constexpr size_t kSmallBlockLargest = 16 * kSmallBlockClassCount;
constexpr uint8_t kSmallBlockCacheDepth = 16;

struct SmallBlockCache
{
    void* heads[kSmallBlockClassCount] = {};
    uint8_t counts[kSmallBlockClassCount] = {};
};

inline size_t GetSmallBlockClass(size_t size)
{
    return (size - 1) >> 4;
}

// What every block of the class holds, header included.
inline size_t GetSmallBlockHeapBytes(size_t sizeClass)
{
    return SystemHeapAllocator::GetAligned16BlockBytes(16 * (sizeClass + 1));
}

struct ThreadCounters
{
    LabelCounters labels[kMemLabelCount];
    SmallBlockCache smallBlocks;
    // Written by the owner under g_ThreadCountersMutex, read by queries under it.
    LabelCounters* customPages[kCustomPageCount] = {};
    ThreadCounters* next = nullptr;
    ThreadCounters* previous = nullptr;
    ThreadCountersState state = kThreadCountersUnregistered;
};

constinit thread_local ThreadCounters t_Counters;
constinit std::mutex g_ThreadCountersMutex;
constinit ThreadCounters* g_ThreadCounters = nullptr;

void FoldCounters(LabelCounters& into, const LabelCounters& from)
{
    into.bytes.fetch_add(from.bytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
    into.count.fetch_add(from.count.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void FreeCachedSmallBlocks(SmallBlockCache& cache)
{
    for (size_t c = 0; c < kSmallBlockClassCount; ++c)
    {
        while (void* raw = cache.heads[c])
        {
            ASAN_UNPOISON_MEMORY_REGION(raw, GetSmallBlockHeapBytes(c));
            cache.heads[c] = *static_cast<void**>(raw);
            free(raw);
        }
        cache.counts[c] = 0;
    }
}

void FoldThreadCounters()
{
    FreeCachedSmallBlocks(t_Counters.smallBlocks);
    std::lock_guard<std::mutex> lock(g_ThreadCountersMutex);
    DebugAssert(t_Counters.state == kThreadCountersRegistered);
    for (uint32_t id = 0; id < kMemLabelCount; ++id)
        FoldCounters(g_LabelCounters[id], t_Counters.labels[id]);
    for (uint32_t page = 0; page < kCustomPageCount; ++page)
    {
        LabelCounters* counters = t_Counters.customPages[page];
        if (counters == nullptr)
            continue;
        for (uint32_t i = 0; i < kCustomPageLabels; ++i)
        {
            const uint32_t id = kMemLabelCount + page * kCustomPageLabels + i;
            if (id < kMemLabelIdLimit)
                FoldCounters(g_LabelCounters[id], counters[i]);
        }
        t_Counters.customPages[page] = nullptr;
        free(counters);
    }
    if (t_Counters.previous)
        t_Counters.previous->next = t_Counters.next;
    else
        g_ThreadCounters = t_Counters.next;
    if (t_Counters.next)
        t_Counters.next->previous = t_Counters.previous;
    t_Counters.state = kThreadCountersExited;
}

// Folds the thread's table into the shared counters when the thread exits.
struct ThreadCountersExitHook
{
    bool armed = false;
    ~ThreadCountersExitHook()
    {
        if (armed)
            FoldThreadCounters();
    }
};
thread_local ThreadCountersExitHook t_CountersExitHook;

[[gnu::noinline]] void RegisterThreadCounters()
{
    t_CountersExitHook.armed = true;
    std::lock_guard<std::mutex> lock(g_ThreadCountersMutex);
    t_Counters.next = g_ThreadCounters;
    if (g_ThreadCounters)
        g_ThreadCounters->previous = &t_Counters;
    g_ThreadCounters = &t_Counters;
    t_Counters.state = kThreadCountersRegistered;
}

inline void AddToCounters(LabelCounters& counters, int64_t bytes, int64_t count)
{
    counters.bytes.store(counters.bytes.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    counters.count.store(counters.count.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
}

// The calling thread's counters of a label, or null when the label counts in
// the shared atomics. Never allocates.
inline LabelCounters* FindThreadCounters(uint32_t labelId)
{
    if (labelId < kMemLabelCount) [[likely]]
        return &t_Counters.labels[labelId];
    if (labelId >= kMemLabelIdLimit)
        return nullptr;
    const uint32_t custom = labelId - kMemLabelCount;
    LabelCounters* page = t_Counters.customPages[custom >> kCustomPageShift];
    return page ? &page[custom & (kCustomPageLabels - 1)] : nullptr;
}

[[gnu::noinline]] void AccountSlow(uint32_t labelId, int64_t bytes, int64_t count)
{
    if (labelId < kMemLabelIdLimit)
    {
        if (t_Counters.state == kThreadCountersUnregistered)
            RegisterThreadCounters();
        if (t_Counters.state == kThreadCountersRegistered)
        {
            LabelCounters* counters = FindThreadCounters(labelId);
            if (counters == nullptr)
            {
                // calloc, not the engine's allocator: this runs inside it.
                const uint32_t page = (labelId - kMemLabelCount) >> kCustomPageShift;
                if (void* fresh = calloc(kCustomPageLabels, sizeof(LabelCounters)))
                {
                    LabelCounters* counters = static_cast<LabelCounters*>(fresh);
                    for (uint32_t i = 0; i < kCustomPageLabels; ++i)
                        ::new (static_cast<void*>(counters + i)) LabelCounters();
                    std::lock_guard<std::mutex> lock(g_ThreadCountersMutex);
                    t_Counters.customPages[page] = counters;
                }
                counters = FindThreadCounters(labelId);
            }
            if (counters != nullptr)
            {
                AddToCounters(*counters, bytes, count);
                return;
            }
        }
    }
    LabelCounters& counters = g_LabelCounters[labelId < kMemLabelIdLimit ? labelId : kMemLabelIdLimit];
    counters.bytes.fetch_add(bytes, std::memory_order_relaxed);
    counters.count.fetch_add(count, std::memory_order_relaxed);
}

inline void Account(uint32_t labelId, int64_t bytes, int64_t count)
{
    if (t_Counters.state == kThreadCountersRegistered) [[likely]]
    {
        if (LabelCounters* counters = FindThreadCounters(labelId)) [[likely]]
        {
            AddToCounters(*counters, bytes, count);
            return;
        }
    }
    AccountSlow(labelId, bytes, count);
}

int64_t SumCounter(MemLabelId label, std::atomic<int64_t> LabelCounters::*field)
{
    const uint32_t index = label.identifier < kMemLabelIdLimit ? label.identifier : kMemLabelIdLimit;
    std::lock_guard<std::mutex> lock(g_ThreadCountersMutex);
    int64_t sum = (g_LabelCounters[index].*field).load(std::memory_order_relaxed);
    if (index == kMemLabelIdLimit)
        return sum;
    for (ThreadCounters* thread = g_ThreadCounters; thread; thread = thread->next)
    {
        if (index < kMemLabelCount)
        {
            sum += (thread->labels[index].*field).load(std::memory_order_relaxed);
            continue;
        }
        const uint32_t custom = index - kMemLabelCount;
        if (const LabelCounters* page = thread->customPages[custom >> kCustomPageShift])
            sum += (page[custom & (kCustomPageLabels - 1)].*field).load(std::memory_order_relaxed);
    }
    return sum;
}

} // namespace

BaseAllocator& GetLabelAllocator(MemLabelId label)
{
    const uint32_t id = label.identifier;
    return *g_Allocators[id < kMemLabelCount ? kLabelRouting[id] : uint8_t(kAllocatorIndexDefault)];
}

namespace
{
inline size_t NormalizeAlignment(size_t alignment)
{
    if (alignment <= kDefaultMemoryAlignment) [[likely]]
        return kDefaultMemoryAlignment;
    if (alignment > kMaxAllocationAlignment)
        return alignment;
    return std::bit_ceil(alignment);
}

inline void* AllocateTemp(size_t size, size_t alignment)
{
    if (void* block = g_TempThreadAllocator.Allocate(size, alignment, kMemTempAlloc))
        return block;
    return g_DefaultAllocator.Allocate(size, alignment, kMemTempOverflow);
}

// Out of line, so that it does not weigh on the other paths.
[[gnu::noinline]] void* AllocateTempJob(size_t size, size_t alignment)
{
    // A request must not fail only because every chunk holds live blocks.
    if (void* block = g_TempJobAllocator.Allocate(size, alignment, kMemTempJobAlloc))
        return block;
    return g_DefaultAllocator.Allocate(size, alignment, kMemTempJobAlloc);
}

inline void* TryAllocate(size_t size, size_t alignment, MemLabelId label)
{
    if (size > kMaxAllocationSize || alignment > kMaxAllocationAlignment) [[unlikely]]
        return nullptr;
    if (label.identifier == kMemTempAllocId)
        return AllocateTemp(size, alignment);
    if (label.identifier == kMemTempJobAllocId)
        return AllocateTempJob(size, alignment);
    return GetLabelAllocator(label).Allocate(size, alignment, label);
}

inline void* AllocateBlock(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (size == 0)
        size = 1;
    alignment = NormalizeAlignment(alignment);
    void* block = TryAllocate(size, alignment, label);
    if (!block) [[unlikely]]
    {
        if (options & kAllocateOptionReturnNullIfOutOfMemory)
            return nullptr;
        ReportOutOfMemory(size, alignment, label, file, line);
    }
    Account(GetAllocationHeader(block)->label, static_cast<int64_t>(size), 1);
    return block;
}

// False for a block that carries no header of ours, after reporting it.
inline bool HasKnownOwner(const AllocationHeader* header)
{
    if (header->GetAllocator() < kAllocatorIndexCount) [[likely]]
        return true;
    ReportMemoryError("A block was freed that the memory manager did not allocate", __FILE__, __LINE__);
    return false;
}

// The block's heap bytes go to the thread's cache when its class has room.
inline bool CacheSmallBlock(void* block, const AllocationHeader* header)
{
    const size_t size = header->GetSize();
    if (size > kSmallBlockLargest || header->extra != sizeof(AllocationHeader) || t_Counters.state != kThreadCountersRegistered)
        return false;
    SmallBlockCache& cache = t_Counters.smallBlocks;
    const size_t c = GetSmallBlockClass(size);
    if (cache.counts[c] == kSmallBlockCacheDepth)
        return false;
    void* raw = static_cast<char*>(block) - sizeof(AllocationHeader);
    *static_cast<void**>(raw) = cache.heads[c];
    cache.heads[c] = raw;
    ++cache.counts[c];
    // The link stays readable: the leak checker skips poisoned words, and would
    // take every cached block behind the first for a leak.
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(raw) + sizeof(void*), GetSmallBlockHeapBytes(c) - sizeof(void*));
    return true;
}

inline void* TakeCachedSmallBlock(size_t size, uint32_t labelId)
{
    if (t_Counters.state != kThreadCountersRegistered)
        return nullptr;
    SmallBlockCache& cache = t_Counters.smallBlocks;
    const size_t c = GetSmallBlockClass(size);
    void* raw = cache.heads[c];
    if (raw == nullptr)
        return nullptr;
    ASAN_UNPOISON_MEMORY_REGION(raw, GetSmallBlockHeapBytes(c));
    cache.heads[c] = *static_cast<void**>(raw);
    --cache.counts[c];
    WriteAllocationHeader(raw, size, kAllocatorIndexDefault, labelId, sizeof(AllocationHeader));
    return static_cast<char*>(raw) + sizeof(AllocationHeader);
}

inline void FreeBlock(void* block)
{
    if (!block)
        return;
    const AllocationHeader* header = GetAllocationHeader(block);
    if (!HasKnownOwner(header))
        return;
    Account(header->label, -static_cast<int64_t>(header->GetSize()), -1);
    // Direct calls for the common allocators, so they can be inlined.
    switch (header->GetAllocator())
    {
    case kAllocatorIndexTempThread:
        g_TempThreadAllocator.Deallocate(block);
        break;
    case kAllocatorIndexDefault:
        if (!CacheSmallBlock(block, header))
            SystemHeapAllocator::FreeBlock(block);
        break;
    default:
        g_Allocators[header->GetAllocator()]->Deallocate(block);
        break;
    }
}

void* ReallocateBlock(void* block, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (!block)
        return AllocateBlock(size, alignment, label, options, file, line);
    const AllocationHeader* header = GetAllocationHeader(block);
    if (!HasKnownOwner(header))
        return nullptr;
    if (size == 0)
        size = 1;
    alignment = NormalizeAlignment(alignment);

    const size_t oldSize = header->GetSize();
    const uint32_t oldLabel = header->label;
    if (size <= kMaxAllocationSize && alignment <= kMaxAllocationAlignment)
    {
        if (void* resized = g_Allocators[header->GetAllocator()]->Reallocate(block, size, alignment))
        {
            Account(oldLabel, static_cast<int64_t>(size) - static_cast<int64_t>(oldSize), 0);
            return resized;
        }
    }

    void* moved = TryAllocate(size, alignment, label);
    if (!moved)
    {
        if (options & kAllocateOptionReturnNullIfOutOfMemory)
            return nullptr;
        ReportOutOfMemory(size, alignment, label, file, line);
    }
    Account(GetAllocationHeader(moved)->label, static_cast<int64_t>(size), 1);
    memcpy(moved, block, oldSize < size ? oldSize : size);
    FreeBlock(block);
    return moved;
}
} // namespace

int64_t GetLabelAllocatedBytes(MemLabelId label)
{
    return SumCounter(label, &LabelCounters::bytes);
}

int64_t GetLabelAllocationCount(MemLabelId label)
{
    return SumCounter(label, &LabelCounters::count);
}

void ForgetAllocation(const AllocationHeader& header)
{
    Account(header.label, -static_cast<int64_t>(header.GetSize()), -1);
}

namespace
{
// Out of line, so that the fast path of AllocateMemory saves no registers.
[[gnu::noinline]] void* AllocateBlockGeneral(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    return AllocateBlock(size, alignment, label, options, file, line);
}

// Labels whose blocks come from the default heap allocator, custom ones included.
inline bool IsServedByDefaultAllocator(uint32_t labelId)
{
    return labelId >= kMemLabelCount || kLabelRouting[labelId] == kAllocatorIndexDefault;
}
} // namespace

void* AllocateMemory(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    // The common request, a small block at the default alignment from the
    // thread's cache or the heap, without the general path's dispatch.
    if (size - 1 < kMaxAllocationSize && alignment <= kDefaultMemoryAlignment && IsServedByDefaultAllocator(label.identifier)) [[likely]]
    {
        void* block = size <= kSmallBlockLargest ? TakeCachedSmallBlock(size, label.identifier) : nullptr;
        if (block == nullptr)
            block = g_DefaultAllocator.AllocateAligned16(size, label.identifier);
        if (block != nullptr) [[likely]]
        {
            Account(label.identifier, static_cast<int64_t>(size), 1);
            return block;
        }
    }
    return AllocateBlockGeneral(size, alignment, label, options, file, line);
}

void* AllocateMemoryNoOptions(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return AllocateBlock(size, alignment, label, kAllocateOptionNone, file, line);
}

void* ReallocateMemory(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    return ReallocateBlock(ptr, size, alignment, label, options, file, line);
}

// The block goes back to the allocator its header names, and leaves the
// account of the label it was made under.
void FreeMemory(void* ptr, MemLabelId, const char*, int)
{
    FreeBlock(ptr);
}

void FreeMemoryNoThrow(void* ptr, MemLabelId, const char*, int) noexcept
{
    FreeBlock(ptr);
}

// The global operators live here, beside the functions every module calls,
// so that linking the library always brings them in (NewDeleteOperators.inl).
// Running out of memory stops the process with the out-of-memory report
// instead of throwing; the nothrow forms answer null.

void* NewDeleteAllocate(size_t size, size_t alignment, uint32_t options)
{
    return AllocateBlock(size, alignment, kMemNewDelete, options, nullptr, 0);
}

void NewDeleteFree(void* ptr) noexcept
{
    FreeBlock(ptr);
}

#include "Runtime/Allocator/NewDeleteOperators.inl"
