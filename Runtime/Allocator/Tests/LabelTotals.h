#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryManager.h"

// What the memory manager has counted under a label, for tests that compare
// the totals before and after an operation.
inline int64_t AllocatedBytes(MemLabelId label)
{
    return GetMemoryManager().GetAllocatedBytes(label);
}

inline int64_t AllocationCount(MemLabelId label)
{
    return GetMemoryManager().GetAllocationCount(label);
}
