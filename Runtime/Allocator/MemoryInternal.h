#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

// Shared by the allocators, the allocation functions (Memory.cpp) and the
// memory manager (MemoryManager.cpp); not for other modules.

extern TLSAllocator<StackAllocator> g_TempThreadAllocator;
extern ThreadsafeLinearAllocator g_TempJobAllocator;

// The allocator that serves a label (custom labels: the default one).
BaseAllocator& GetLabelAllocator(MemLabelId label);

// Sums of the per-label accounts.
int64_t GetLabelAllocatedBytes(MemLabelId label);
int64_t GetLabelAllocationCount(MemLabelId label);

// Takes a block out of the per-label accounts without freeing it, for an
// allocator that drops its blocks wholesale.
void ForgetAllocation(const AllocationHeader& header);

// Reports a problem of the memory system as an error (mode 0x1). Between the
// memory manager's set-up and the release of its allocators it goes through
// the engine log; before and after, the log may not exist, so the text is
// written straight to stderr. The process goes on.
void ReportMemoryError(const char* message, const char* file, int line);

// Writes the out-of-memory report and stops the process. The report goes to
// stderr first in every case (the log itself may need memory), then to the
// log while it is available.
[[noreturn]] void ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, const char* file, int line);
