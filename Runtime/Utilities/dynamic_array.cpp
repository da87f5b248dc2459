/*
 * Does the size-generic part of array growth on raw bytes, knowing elements only by size and
 * alignment. A relocation allocates under the storage's label, copies the live bytes, then gives
 * up the old block.
 */
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>
#include <limits>

#include "Runtime/Allocator/Memory.h"

namespace dynamic_array_detail
{
static constexpr size_t kMaxSize = std::numeric_limits<size_t>::max();

size_t GrowCapacity(size_t capacity, size_t needed)
{
    // Testing against half the range first keeps the doubling from wrapping. Capacity 4 gives 8
    // when 5 are needed and 20 when 20 are needed.
    const size_t doubled = capacity > kMaxSize / 2 ? kMaxSize : capacity * 2;
    const size_t grown = needed > doubled ? needed : doubled;
    return grown == 0 ? 1 : grown;
}

void* AllocateElements(size_t count, size_t elementSize, size_t alignment, MemLabelId label)
{
    if (count == 0)
        return nullptr;
    // The capacity keeps one bit for ownership, so counts past half the range
    // cannot be stored either.
    const size_t bytes = (count > kMaxSize / 2 || count > kMaxSize / elementSize) ? kMaxSize : count * elementSize;
    return AllocateMemory(bytes, alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
}

void FreeElements(void* data, MemLabelId label)
{
    if (data)
        FreeMemory(data, label, __FILE__, __LINE__);
}

void RelocateTrivial(Storage& storage, size_t capacity, size_t elementSize, size_t alignment)
{
    void* fresh = AllocateElements(capacity, elementSize, alignment, storage.label);
    // An empty array may have a null block on either side, which memcpy must not be given.
    if (storage.size != 0)
        std::memcpy(fresh, storage.data, storage.size * elementSize);
    // Must run before SetCapacity marks the storage owned, or a borrowed block would be freed.
    if (storage.OwnsData())
        FreeElements(storage.data, storage.label);
    storage.data = fresh;
    storage.SetCapacity(capacity, true);
}
} // namespace dynamic_array_detail
