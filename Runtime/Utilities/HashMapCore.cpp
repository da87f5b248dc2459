#include "Runtime/Utilities/HashMapCore.h"

#include <cstring>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "Runtime/Allocator/Memory.h"

namespace hash_detail
{
static constexpr size_t kMaxBucketCount = (std::numeric_limits<size_t>::max() >> 1) + 1;

// Read-only: a table with no buckets of its own finds nothing here, and inserts
// regrow before they would write. Every byte reads empty, so the control bytes
// behind the one bucket do too, whatever the bucket's size.
struct SharedEmptyTable
{
    alignas(kMaxBucketSize) unsigned char bytes[kMaxBucketSize + kGroupWidth];
    constexpr SharedEmptyTable() : bytes()
    {
        for (unsigned char& b : bytes)
            b = 0xFF;
    }
};
static constexpr SharedEmptyTable s_SharedEmptyTable;
static const unsigned char* const s_SharedEmptyBuckets = s_SharedEmptyTable.bytes;

const void* SharedEmptyBuckets()
{
    return s_SharedEmptyBuckets;
}

static constexpr uintptr_t kLargePageBytes = uintptr_t(2) << 20;
// Smaller bucket arrays stay on the default pages.
static constexpr size_t kLargePageAdviceBytes = 2 * kLargePageBytes;

// A search reads two cache lines anywhere in the table (its control bytes and
// its bucket). In a table of many megabytes on small pages each of them also
// misses the address translation cache, and every growth faults its fresh
// block in 4 KB at a time. The block's whole 2 MB pages are asked for as large
// pages, before the fill below first touches them; the layout is unchanged.
// docs/decisions/runtime-utilities.md#large-hash-tables-ask-for-large
static void AdviseLargePages(void* block, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kLargePageAdviceBytes)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kLargePageBytes - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void* AllocateBuckets(size_t bucketCount, size_t bucketSize, size_t alignment, MemLabelId label)
{
    const size_t maxBytes = std::numeric_limits<size_t>::max();
    const size_t bytes =
        bucketCount > (maxBytes - kGroupWidth) / (bucketSize + 1) ? maxBytes : bucketCount * bucketSize + ControlBytes(bucketCount);
    void* buckets = AllocateMemory(bytes, alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
    AdviseLargePages(buckets, bytes);
    // All bytes 0xFF: every bucket's stored hash reads kEmptyHash, every
    // control byte kControlEmpty.
    std::memset(buckets, 0xFF, bytes);
    return buckets;
}

size_t InsertBudget(size_t bucketCount)
{
    const size_t keptEmpty = bucketCount / 4 > 0 ? bucketCount / 4 : 1;
    return bucketCount > keptEmpty ? bucketCount - keptEmpty : 0;
}

size_t RegrowBucketCount(size_t bucketCount, size_t liveCount)
{
    if (bucketCount <= 1)
        return kMinBucketCount;
    if (liveCount * 2 >= bucketCount && bucketCount < kMaxBucketCount)
        return bucketCount * 2;
    return bucketCount;
}

size_t BucketCountFor(size_t bucketCount, size_t liveCount)
{
    size_t count = 1;
    while (count < kMaxBucketCount && (count < bucketCount || InsertBudget(count) < liveCount))
        count *= 2;
    return count;
}
} // namespace hash_detail

void DestroyHashStorage(void* buckets, MemLabelId label)
{
    if (buckets && buckets != hash_detail::SharedEmptyBuckets())
        FreeMemory(buckets, label, __FILE__, __LINE__);
}
