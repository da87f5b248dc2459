#include "Runtime/Utilities/HashMapCore.h"

#include <cstring>
#include <limits>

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

void* AllocateBuckets(size_t bucketCount, size_t bucketSize, size_t alignment, MemLabelId label)
{
    const size_t maxBytes = std::numeric_limits<size_t>::max();
    const size_t bytes =
        bucketCount > (maxBytes - kGroupWidth) / (bucketSize + 1) ? maxBytes : bucketCount * bucketSize + ControlBytes(bucketCount);
    void* buckets = AllocateMemory(bytes, alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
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
