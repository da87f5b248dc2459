#include "Runtime/Misc/ManagedTempMem/ManagedTempMemScope.h"

#include <atomic>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// One block under "PoolAlloc", aligned to a cache line so that allocators of
// different threads never share one; the node comes first so that the block
// is its own link on the pool's stack.
struct alignas(64) ManagedTempMemPoolEntry : AtomicNode
{
    ManagedTempMemPoolEntry() : allocator(ManagedTempMemScope::kAllocatorBufferSize, kMemPoolAlloc, "ManagedTempMem") {}

    StackAllocator allocator;
};

namespace
{
struct ManagedTempMemPool
{
    ManagedTempMemPool() = default;
    ManagedTempMemPool(const ManagedTempMemPool&) = delete;
    ManagedTempMemPool& operator=(const ManagedTempMemPool&) = delete;
    // Only idle entries are freed: a scope still open at clean-up keeps its
    // entry, as it could still be using the allocator.
    ~ManagedTempMemPool()
    {
        AtomicNode* node = idle.PopAll();
        while (node != nullptr)
        {
            auto* entry = static_cast<ManagedTempMemPoolEntry*>(node);
            node = node->Next();
            entry->~ManagedTempMemPoolEntry();
            VELTO_FREE(kMemPoolAlloc, entry);
        }
    }

    AtomicStack idle;
    std::atomic<size_t> entryCount{0};
    std::atomic<size_t> idleCount{0};
};

RuntimeStatic<ManagedTempMemPool> s_ManagedTempMemPool(kMemUtility, 16, "Utility", "ManagedTempMemPool", kRuntimeStaticCreateAtInitialize, 0);

constinit thread_local ManagedTempMemScope* t_CurrentManagedTempMemScope = nullptr;

ManagedTempMemPoolEntry* TakeManagedTempMemPoolEntry()
{
    ManagedTempMemPool& pool = *s_ManagedTempMemPool;
    if (AtomicNode* node = pool.idle.Pop())
    {
        pool.idleCount.fetch_sub(1, std::memory_order_relaxed);
        return static_cast<ManagedTempMemPoolEntry*>(node);
    }
    void* memory = VELTO_MALLOC_ALIGNED(kMemPoolAlloc, sizeof(ManagedTempMemPoolEntry), alignof(ManagedTempMemPoolEntry));
    pool.entryCount.fetch_add(1, std::memory_order_relaxed);
    return new (memory) ManagedTempMemPoolEntry();
}
} // namespace

ManagedTempMemScope::ManagedTempMemScope(bool) : m_Allocations(kMemDynamicArray)
{
    m_Entry = TakeManagedTempMemPoolEntry();
    m_Allocator = &m_Entry->allocator;
    m_Previous = t_CurrentManagedTempMemScope;
    t_CurrentManagedTempMemScope = this;
}

ManagedTempMemScope::~ManagedTempMemScope()
{
    for (void* block : m_Allocations)
        m_Allocator->Deallocate(block);
    m_Allocator->ReleaseAll();
    t_CurrentManagedTempMemScope = m_Previous;
    ManagedTempMemPool& pool = *s_ManagedTempMemPool;
    pool.idleCount.fetch_add(1, std::memory_order_relaxed);
    pool.idle.Push(m_Entry);
    m_Allocations.clear_dealloc();
}

ManagedTempMemScope* ManagedTempMemScope::GetCurrent()
{
    return t_CurrentManagedTempMemScope;
}

size_t ManagedTempMemScope::GetPoolEntryCount()
{
    return s_ManagedTempMemPool->entryCount.load(std::memory_order_relaxed);
}

size_t ManagedTempMemScope::GetIdlePoolEntryCount()
{
    return s_ManagedTempMemPool->idleCount.load(std::memory_order_relaxed);
}
