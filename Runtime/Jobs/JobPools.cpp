#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Jobs/JobPools.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicStack.h"

// Groups are pooled for the life of the process and never go
// back to the heap: a fence names its group by address and may be tested at
// any time, even during process exit. Most groups are made on one thread and
// freed on another, so each thread takes blocks from an array of its own and
// collects the ones it frees in another; only whole arrays meet the shared
// pool, a lock-free stack of full arrays (and one of empty array records), so
// that the threads freeing groups and the one making them never wait for
// each other. Arrays rather than lists: taking a block reads nothing inside
// it, and the thread can fetch the lines of the blocks it will take next
// while it sets this one up. The arrays are long because meeting the shared
// pool is not cheap: its heads are lines that every thread making or freeing
// groups steps on with 16-byte compare-and-swaps. A thread scheduling
// 10,000 empty jobs that seven workers ran took 93 ns a job with arrays of
// 32, 68 with arrays of 64.
namespace
{
constexpr int kPoolBatch = 64;

enum PoolKind
{
    kPoolGroups,
    kPoolCount,
};

// An array record, kept for the life of the process like the blocks (a
// thread popping a stack may read a record another thread has just taken).
struct PoolBatch : AtomicNode
{
    int count;
    JobPooledBlock blocks[kPoolBatch];
};

// Each head on a line of its own: every thread that makes or frees groups
// writes them, and a head beside the job system's globals (which every
// schedule reads) took those lines from the scheduling thread each time.
struct SharedPool
{
    alignas(64) AtomicStack full;
    alignas(64) AtomicStack empty;
};
static_assert(sizeof(SharedPool) == 128 && alignof(SharedPool) == 64, "each head fills a line");

SharedPool* GetSharedPools()
{
    alignas(64) static unsigned char storage[sizeof(SharedPool) * kPoolCount];
    static SharedPool* pools = [] {
        SharedPool* made = reinterpret_cast<SharedPool*>(storage);
        for (int i = 0; i < kPoolCount; ++i)
            new (&made[i]) SharedPool();
        return made;
    }();
    return pools;
}

size_t BlockBytes(int)
{
    return sizeof(JobGroup);
}

PoolBatch* NewBatchRecord()
{
    return new (VELTO_MALLOC_ALIGNED(kMemJobScheduler, sizeof(PoolBatch), 16)) PoolBatch();
}

// New blocks, made when the shared pool has none: two arrays' worth, one
// for the caller and one for the pool. Threads that find the pool empty at
// the same time each make their own.
PoolBatch* AddChunk(SharedPool& pool, int kind)
{
    const size_t bytes = BlockBytes(kind);
    char* chunk = static_cast<char*>(
        AllocateMemory(bytes * kPoolBatch * 2, 64, kMemJobScheduler, kAllocateOptionNone, __FILE__, __LINE__));
    PoolBatch* batches[2];
    for (int b = 0; b < 2; ++b)
    {
        PoolBatch* batch = NewBatchRecord();
        for (int i = 0; i < kPoolBatch; ++i)
        {
            void* block = chunk + bytes * (b * kPoolBatch + i);
            const uint64_t tag = (new (block) JobGroup())->tag.load(std::memory_order_relaxed);
            batch->blocks[i] = JobPooledBlock{block, tag};
        }
        batch->count = kPoolBatch;
        batches[b] = batch;
    }
    pool.full.Push(batches[1]);
    return batches[0];
}

// Answers how many blocks it gave (a thread that exits gives back a partial array).
int TakeBatch(int kind, JobPooledBlock* out)
{
    SharedPool& pool = GetSharedPools()[kind];
    PoolBatch* batch = static_cast<PoolBatch*>(pool.full.Pop());
    if (batch == nullptr)
        batch = AddChunk(pool, kind);
    const int count = batch->count;
    std::memcpy(out, batch->blocks, sizeof(JobPooledBlock) * count);
    pool.empty.Push(batch);
    return count;
}

void GiveBatch(int kind, const JobPooledBlock* blocks, int count)
{
    SharedPool& pool = GetSharedPools()[kind];
    PoolBatch* batch = static_cast<PoolBatch*>(pool.empty.Pop());
    if (batch == nullptr)
        batch = NewBatchRecord();
    std::memcpy(batch->blocks, blocks, sizeof(JobPooledBlock) * count);
    batch->count = count;
    pool.full.Push(batch);
}

struct ThreadPoolCache
{
    JobPooledBlock available[kPoolBatch];
    JobPooledBlock freed[kPoolBatch];
    int availableCount = 0;
    int freedCount = 0;
};

struct ThreadPoolCaches
{
    ThreadPoolCache caches[kPoolCount];
};

thread_local ThreadPoolCaches* t_PoolCaches = nullptr;

// Gives a thread's blocks back when it exits.
struct ThreadPoolCachesOwner
{
    ~ThreadPoolCachesOwner();
};
thread_local ThreadPoolCachesOwner t_PoolCachesOwner;

[[gnu::noinline]] ThreadPoolCaches& MakeThreadCaches()
{
    (void)&t_PoolCachesOwner;
    t_PoolCaches = new (VELTO_MALLOC_ALIGNED(kMemJobScheduler, sizeof(ThreadPoolCaches), 64)) ThreadPoolCaches();
    return *t_PoolCaches;
}

inline ThreadPoolCaches& ThreadCaches()
{
    if (t_PoolCaches == nullptr) [[unlikely]]
        return MakeThreadCaches();
    return *t_PoolCaches;
}

// Blocks were last written by the thread that freed them: the lines of the
// blocks taken next are asked for, to write, this many blocks ahead.
constexpr int kPrefetchAhead = 16;

void PrefetchBlock(const JobPooledBlock& block)
{
    const char* lines = static_cast<const char*>(block.block);
    JobPrefetchForWrite(lines);
    JobPrefetchForWrite(lines + 64);
}

// A thread's array is empty: its freed blocks become the array, else it
// takes one from the shared pool. Out of line, so that the usual take is a
// few instructions in its caller (whose stores wait behind the misses of the
// lines it hands over, and a call's saved registers are stores too).
[[gnu::noinline]] void RefillBlocks(ThreadPoolCache& cache, int kind)
{
    if (cache.freedCount > 0)
    {
        std::memcpy(cache.available, cache.freed, sizeof(JobPooledBlock) * cache.freedCount);
        cache.availableCount = cache.freedCount;
        cache.freedCount = 0;
    }
    else
    {
        cache.availableCount = TakeBatch(kind, cache.available);
    }
    // The first blocks of a new array: the rest are asked for as these go.
    for (int i = cache.availableCount - 1; i >= std::max(cache.availableCount - kPrefetchAhead, 0); --i)
        PrefetchBlock(cache.available[i]);
}

inline JobPooledBlock TakeBlock(int kind)
{
    ThreadPoolCache& cache = ThreadCaches().caches[kind];
    if (cache.availableCount == 0) [[unlikely]]
        RefillBlocks(cache, kind);
    const JobPooledBlock block = cache.available[--cache.availableCount];
    if (cache.availableCount >= kPrefetchAhead)
        PrefetchBlock(cache.available[cache.availableCount - kPrefetchAhead]);
    return block;
}

void GiveBlock(int kind, JobPooledBlock block)
{
    ThreadPoolCache& cache = ThreadCaches().caches[kind];
    cache.freed[cache.freedCount++] = block;
    if (cache.freedCount < kPoolBatch)
        return;
    GiveBatch(kind, cache.freed, kPoolBatch);
    cache.freedCount = 0;
}

ThreadPoolCachesOwner::~ThreadPoolCachesOwner()
{
    ThreadPoolCaches* caches = t_PoolCaches;
    if (caches == nullptr)
        return;
    t_PoolCaches = nullptr;
    for (int kind = 0; kind < kPoolCount; ++kind)
    {
        ThreadPoolCache& cache = caches->caches[kind];
        if (cache.availableCount > 0)
            GiveBatch(kind, cache.available, cache.availableCount);
        if (cache.freedCount > 0)
            GiveBatch(kind, cache.freed, cache.freedCount);
    }
    caches->~ThreadPoolCaches();
    VELTO_FREE(kMemJobScheduler, caches);
}
} // namespace

JobPooledBlock AllocateGroupBlock()
{
    return TakeBlock(kPoolGroups);
}

void FreeGroupBlock(JobGroup* group)
{
    GiveBlock(kPoolGroups, JobPooledBlock{group, group->tag.load(std::memory_order_relaxed)});
}
