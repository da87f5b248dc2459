#include "Runtime/Allocator/SystemHeapAllocator.h"

#include <cstdlib>
#include <cstring>

// The user block starts 16 bytes (one header) into a malloc block at the
// least; malloc's own alignment makes that the whole cost for 16-byte blocks.
static_assert(alignof(std::max_align_t) >= 16);

void* SystemHeapAllocator::AllocateWithTail(size_t size, size_t alignment, MemLabelId label, size_t extraTail)
{
    const size_t total = size + alignment + extraTail;
    char* raw = static_cast<char*>(malloc(total));
    if (!raw)
        return nullptr;
    const uintptr_t user = AlignUp(reinterpret_cast<uintptr_t>(raw) + sizeof(AllocationHeader), alignment);
    WriteAllocationHeader(reinterpret_cast<AllocationHeader*>(user) - 1, size, m_Index, label.identifier,
                          static_cast<uint32_t>(user - reinterpret_cast<uintptr_t>(raw)));
    return reinterpret_cast<void*>(user);
}

void* SystemHeapAllocator::Allocate(size_t size, size_t alignment, MemLabelId label)
{
    if (alignment != 16)
        return AllocateWithTail(size, alignment, label, 0);
    return AllocateAligned16(size, label.identifier);
}

void* SystemHeapAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    AllocationHeader* header = GetAllocationHeader(block);
    if (alignment == 16 && header->extra == sizeof(AllocationHeader))
    {
        // realloc keeps the header bytes and, from malloc's alignment, the
        // 16-byte alignment of the user block.
        char* raw = static_cast<char*>(realloc(static_cast<char*>(block) - header->extra, GetAligned16BlockBytes(size)));
        if (!raw)
            return nullptr;
        reinterpret_cast<AllocationHeader*>(raw)->SetSize(size);
        return raw + sizeof(AllocationHeader);
    }

    return ReallocateByMoving(block, size, alignment);
}

void* SystemHeapAllocator::ReallocateByMoving(void* block, size_t size, size_t alignment)
{
    const AllocationHeader* header = GetAllocationHeader(block);
    void* moved = Allocate(size, alignment, MemLabelId{static_cast<MemLabelIdentifier>(header->label)});
    if (!moved)
        return nullptr;
    memcpy(moved, block, header->GetSize() < size ? header->GetSize() : size);
    Deallocate(block);
    return moved;
}
