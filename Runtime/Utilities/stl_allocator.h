#pragma once

#include <cstddef>
#include <limits>

#include "Runtime/Allocator/Memory.h"

// Allocator for standard containers: every block is allocated and freed under
// one memory label.
template <class T, MemLabelIdentifier LabelId = kMemDefaultId> class stl_allocator
{
public:
    using value_type = T;

    template <class U> struct rebind
    {
        using other = stl_allocator<U, LabelId>;
    };

    stl_allocator() noexcept = default;
    template <class U> stl_allocator(const stl_allocator<U, LabelId>&) noexcept {}

    static constexpr MemLabelId GetLabel() { return MakeMemLabel(LabelId); }

    // A count too large for memory asks for an impossible block, which the
    // memory manager reports as out of memory.
    T* allocate(size_t count)
    {
        const size_t bytes =
            count > std::numeric_limits<size_t>::max() / sizeof(T) ? std::numeric_limits<size_t>::max() : count * sizeof(T);
        return static_cast<T*>(AllocateMemory(bytes, alignof(T), GetLabel(), kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(T* pointer, size_t) { FreeMemory(pointer, GetLabel(), __FILE__, __LINE__); }

    template <class U> bool operator==(const stl_allocator<U, LabelId>&) const noexcept { return true; }
};
