#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// Allocation options. Without kAllocateOptionReturnNullIfOutOfMemory, running
// out of memory stops the process with an out-of-memory report.
enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1 << 0,
};

constexpr size_t kDefaultMemoryAlignment = 16;

// Alignment is raised to at least 16 (and to a power of two); a size of 0 is
// taken as 1. Every block is freed under the label it was allocated with; the
// block itself records its allocator, so FreeMemory always returns it to the
// allocator that made it. All functions are thread-safe and usable during
// static initialisation and destruction. The memory manager
// (MemoryManager.h) gives the per-label accounts and the per-frame steps.
void* AllocateMemory(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
void* AllocateMemoryNoOptions(size_t size, MemLabelId label, size_t alignment, const char* file, int line);
// A null pointer allocates. Contents are kept up to the smaller size; when a
// fail-able request cannot be met the answer is null and the block is left as
// it was.
void* ReallocateMemory(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
// Null is ignored.
void FreeMemory(void* ptr, MemLabelId label, const char* file = nullptr, int line = 0);
// Same as FreeMemory, for clean-up paths that must not throw or stop.
void FreeMemoryNoThrow(void* ptr, MemLabelId label, const char* file = nullptr, int line = 0) noexcept;

#define VELTO_MALLOC(label, size) AllocateMemory((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VELTO_MALLOC_ALIGNED(label, size, align) AllocateMemory((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VELTO_MALLOC_NULL(label, size)                                                                                                     \
    AllocateMemory((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define VELTO_REALLOC(label, ptr, size)                                                                                                    \
    ReallocateMemory((ptr), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VELTO_FREE(label, ptr) FreeMemory((ptr), (label), __FILE__, __LINE__)
