/*
 * Serves requests by bumping an offset through the current page and asks the page allocator for
 * another when the rest is too short, abandoning that rest.
 */
#include "Runtime/Allocator/PagedBuffer.h"

#include "Runtime/Allocator/PageAllocator.h"

static constexpr uint32_t kLargestAllocation = UINT32_MAX - PagedBuffer::kAllocationAlignment;

void PagedBuffer::StartNewPage(uint32_t size)
{
    m_Page = m_Allocator != nullptr ? static_cast<uint8_t*>(m_Allocator->AllocatePage(size)) : nullptr;
    m_Used = 0;
    m_Capacity = m_Page ? size : 0;
}

void* PagedBuffer::Allocate(size_t n)
{
    if (n > kLargestAllocation)
        return nullptr;
    const uint32_t size = static_cast<uint32_t>(n);

    // Pages are 64-byte aligned, so aligning the offset aligns the address.
    uint64_t start = (static_cast<uint64_t>(m_Used) + kAllocationAlignment - 1) & ~static_cast<uint64_t>(kAllocationAlignment - 1);
    // The sum is 64-bit, so it cannot wrap. With 20 bytes used, start is 32; a 100-byte request
    // then leaves m_Used at 132.
    if (!m_Page || start + size > m_Capacity)
    {
        StartNewPage(size > kDefaultPageSize ? size : kDefaultPageSize);
        if (!m_Page)
            return nullptr;
        start = 0;
    }
    m_Used = static_cast<uint32_t>(start + size);
    return m_Page + start;
}
