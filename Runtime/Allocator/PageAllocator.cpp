/*
 * Allocates each page as its own block and pushes it onto a lock-free list threaded through the
 * blocks, which ReleaseAllPages later detaches and walks to free them. The page count is raised
 * before allocating, as a reservation, and lowered again when the request fails.
 */
#include "Runtime/Allocator/PageAllocator.h"

#include <cstdint>
#include <cstdio>

#include "Runtime/Allocator/ByteSizeText.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

// Every page is preceded by one alignment unit holding the link that lets
// ReleaseAllPages find it; the page itself starts right after, still aligned.
struct PageAllocator::PageHeader
{
    PageHeader* next;
};
static_assert(sizeof(void*) <= PageAllocator::kPageAlignment);

static long long MaximumAllowedMemory(size_t pageSize)
{
    // Dividing first avoids overflow in the product; larger page sizes are reported as INT64_MAX.
    // A 32768-byte page gives 32768 * 8192 = 268435456 bytes.
    const unsigned long long limit = static_cast<unsigned long long>(INT64_MAX) / PageAllocator::kMaxPages;
    if (pageSize > limit)
        return INT64_MAX;
    return static_cast<long long>(pageSize) * PageAllocator::kMaxPages;
}

PageAllocator::PageAllocator(const char* name, MemLabelId label) : m_Name(name ? name : ""), m_Label(label) {}

PageAllocator::~PageAllocator()
{
    ReleaseAllPages();
}

void* PageAllocator::AllocatePage(size_t size)
{
    // fetch_add returns the old count: 8191 admits the last page, 8192 is refused and its
    // reservation undone.
    if (m_PageCount.fetch_add(1, std::memory_order_relaxed) >= kMaxPages)
    {
        m_PageCount.fetch_sub(1, std::memory_order_relaxed);
        char message[256];
        snprintf(message, sizeof(message), "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name,
                 FormatByteSizeText(MaximumAllowedMemory(size)).text);
        ErrorString(message);
        return nullptr;
    }

    // Saturates instead of wrapping, since a wrapped sum would request a block far smaller than
    // the page.
    const size_t total = size > SIZE_MAX - kPageAlignment ? SIZE_MAX : size + kPageAlignment;
    char* block = static_cast<char*>(AllocateMemory(total, kPageAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    if (!block)
    {
        m_PageCount.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }

    PageHeader* header = reinterpret_cast<PageHeader*>(block);
    header->next = m_Pages.load(std::memory_order_relaxed);
    // A failed exchange writes the current list head into header->next, so the retry needs no loop
    // body.
    while (!m_Pages.compare_exchange_weak(header->next, header, std::memory_order_release, std::memory_order_relaxed))
    {
    }
    return block + kPageAlignment;
}

void PageAllocator::ReleaseAllPages()
{
    PageHeader* page = m_Pages.exchange(nullptr, std::memory_order_acquire);
    while (page)
    {
        // The link lies inside the block, so it is read before the block is freed.
        PageHeader* next = page->next;
        FreeMemory(page, m_Label);
        page = next;
    }
    m_PageCount.store(0, std::memory_order_relaxed);
}
