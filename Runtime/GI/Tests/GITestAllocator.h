#pragma once

#include <algorithm>
#include <cstdlib>

#include "Host/GIKit/GeoMemory.h"

// The kit allocator the GI tests install: plain aligned heap memory, with the
// count of live blocks (a test ends with none) and the largest request.
class GITestAllocator final : public Geo::GeoAllocator
{
public:
    void* AlignedAllocate(size_t size, size_t alignment, const char*, int, const char*) override
    {
        ++live;
        largest = std::max(largest, size);
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void AlignedFree(void* memory, const char*, int, const char*) override
    {
        --live;
        std::free(memory);
    }

    int live = 0;
    size_t largest = 0;
};
