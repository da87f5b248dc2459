#include "Runtime/Allocator/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Provisional: plain aligned system allocation until the memory manager lands.

static size_t RaiseAlignment(size_t alignment)
{
    return alignment < kDefaultMemoryAlignment ? kDefaultMemoryAlignment : alignment;
}

void* AllocateMemory(size_t size, size_t alignment, MemLabelId, uint32_t options, const char*, int)
{
    alignment = RaiseAlignment(alignment);
    if (size == 0)
        size = 1;
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size) != 0)
        p = nullptr;
    if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
    {
        fprintf(stderr, "Could not allocate memory: %zu bytes\n", size);
        abort();
    }
    return p;
}

void* AllocateMemoryNoOptions(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return AllocateMemory(size, alignment, label, kAllocateOptionNone, file, line);
}

void* ReallocateMemory(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (!ptr)
        return AllocateMemory(size, alignment, label, options, file, line);
    void* p = realloc(ptr, size == 0 ? 1 : size);
    if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        abort();
    return p;
}

void FreeMemory(void* ptr, MemLabelId, const char*, int)
{
    free(ptr);
}

void FreeMemoryNoThrow(void* ptr, MemLabelId label, const char* file, int line) noexcept
{
    FreeMemory(ptr, label, file, line);
}

const char* GetMemLabelName(MemLabelId)
{
    return "Custom";
}
