#pragma once

#include <cstddef>
#include <cstdint>

class PageAllocator;

// An append-only buffer over pages of a PageAllocator. Each Allocate takes the
// next bytes of the current page; when they do not fit, a new page of
// max(kDefaultPageSize, n) bytes is started. Nothing is freed individually:
// pointers into earlier pages stay valid until the page allocator releases its
// pages, and the buffer must not be used after that.
//
// Single-threaded: one buffer per job; only the page allocator is shared.
class PagedBuffer
{
public:
    static constexpr uint32_t kDefaultPageSize = 32 * 1024;
    // Every allocation starts on this boundary, like any engine allocation.
    static constexpr uint32_t kAllocationAlignment = 16;

    explicit PagedBuffer(PageAllocator& allocator) : m_Allocator(&allocator) {}
    // A buffer on no allocator: it never has a page (Allocate answers null)
    // until a buffer on an allocator is assigned to it.
    PagedBuffer() = default;

    // Takes a fresh page of the given size and resets the used count. Without a
    // page (the allocator is exhausted) the buffer is left empty.
    void StartNewPage(uint32_t size);

    // Returns n bytes, or null when no page could be had or n cannot fit in a
    // 32-bit page.
    void* Allocate(size_t n);

    uint8_t* GetCurrentPage() const { return m_Page; }
    uint32_t GetUsedBytes() const { return m_Used; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    uint8_t* m_Page = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_Capacity = 0;
    PageAllocator* m_Allocator = nullptr;
};
