#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// Hands out 64-byte-aligned pages of any requested size under one label, at
// most kMaxPages of them until ReleaseAllPages returns them all at once.
// Beyond the limit a request logs "<name> Page Allocator out of memory" and
// answers null.
//
// AllocatePage may be called from several threads at once (the page count is
// atomic). ReleaseAllPages and destruction must not overlap with it.
class PageAllocator
{
public:
    static constexpr uint32_t kMaxPages = 8192;
    static constexpr size_t kPageAlignment = 64;

    // The name is not copied; it must outlive the allocator.
    PageAllocator(const char* name, MemLabelId label);
    ~PageAllocator();

    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    void* AllocatePage(size_t size);
    void ReleaseAllPages();

    uint32_t GetPageCount() const { return m_PageCount.load(std::memory_order_relaxed); }
    const char* GetName() const { return m_Name; }

private:
    struct PageHeader;

    const char* m_Name;
    MemLabelId m_Label;
    std::atomic<uint32_t> m_PageCount{0};
    std::atomic<PageHeader*> m_Pages{nullptr};
};
