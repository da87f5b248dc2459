/*
 * Places a run of known bytes directly after each heap block and looks at it again before the
 * block is released. Allocate writes the guard, and CheckGuard finds it again through the size in
 * the block's header, so that size must stay the one requested.
 */
#include "Runtime/Allocator/DebugAllocator.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryInternal.h"

void* DebugAllocator::Allocate(size_t size, size_t alignment, MemLabelId label)
{
    char* block = static_cast<char*>(AllocateWithTail(size, alignment, label, kGuardSize));
    if (block)
        memset(block + size, kGuardByte, kGuardSize);
    return block;
}

void* DebugAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    // Always moved: realloc in place would leave the guard bytes behind.
    return ReallocateByMoving(block, size, alignment);
}

void DebugAllocator::Deallocate(void* block)
{
    // Must come before the release, after which the header and guard may no longer be read.
    CheckGuard(block);
    SystemHeapAllocator::Deallocate(block);
}

void DebugAllocator::CheckGuard(const void* block)
{
    const AllocationHeader* header = GetAllocationHeader(block);
    // The size is not rounded up, so for 20 bytes the guard covers offsets 20 to 35 and even a
    // one-byte overrun shows.
    const unsigned char* guard = static_cast<const unsigned char*>(block) + header->GetSize();
    for (size_t i = 0; i < kGuardSize; ++i)
    {
        if (guard[i] != kGuardByte)
        {
            char message[256];
            snprintf(message, sizeof(message),
                     "Memory corruption: a block of %llu bytes under the memory label \"%s\" was written past its end",
                     static_cast<unsigned long long>(header->GetSize()),
                     GetMemLabelName(MemLabelId{static_cast<MemLabelIdentifier>(header->label)}));
            ReportMemoryError(message, __FILE__, __LINE__);
            return;
        }
    }
}
