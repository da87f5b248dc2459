#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/SimpleLock.h"

// Maps resource ids (texture ids) to the back end's objects: 1,024 pages of
// 1,024 entries, ids 0 to 0xFFFFF. Writers go through UpdateResource under a
// lock; readers look up without one (a page is published only after its zeros,
// entries are single pointer stores). Pages stay until ReleasePages.
class GfxResourceIDMap
{
public:
    static constexpr uint32_t kPageCount = 1024;
    static constexpr uint32_t kEntriesPerPage = 1024;
    static constexpr uint32_t kMaxID = kPageCount * kEntriesPerPage - 1;

    GfxResourceIDMap() = default;
    ~GfxResourceIDMap() { ReleasePages(); }
    GfxResourceIDMap(const GfxResourceIDMap&) = delete;
    GfxResourceIDMap& operator=(const GfxResourceIDMap&) = delete;

    // Stores the object (null clears) under the id, making the page on first use.
    // An id above kMaxID logs "Resource ID out of range in UpdateResource: %u
    // (max is %u)" and stores nothing.
    void UpdateResource(uint32_t id, void* object);
    // The object, or null (also for an id above kMaxID).
    void* GetResource(uint32_t id) const
    {
        if (id > kMaxID)
            return nullptr;
        const std::atomic<void*>* page = m_Pages[id >> 10].load(std::memory_order_acquire);
        return page != nullptr ? page[id & 0x3FF].load(std::memory_order_acquire) : nullptr;
    }
    // GetResource for the display code, which also logs an id above kMaxID
    // ("Resource ID out of range in GetResource: %u (max is %u)").
    void* GetResourceReportingRange(uint32_t id) const;
    // Frees every page. Must not race with readers or writers.
    void ReleasePages();
    bool HasPage(uint32_t pageIndex) const { return m_Pages[pageIndex].load(std::memory_order_acquire) != nullptr; }

private:
    std::atomic<std::atomic<void*>*> m_Pages[kPageCount] = {};
    SimpleLock m_Lock;
};

// The process's map from texture id to back-end texture object, owned by the
// device module.
GfxResourceIDMap& GetTextureResourceMap();

// Frees the pages of the texture map; runs when the device is destroyed and at
// shut-down.
void ReleaseResourceIdTable();
