/*
 * Stores and frees the pages of a two-level id table: the bits above the low ten pick a page, the
 * low ten an entry in it. A store makes its page on demand under the lock, while lookups rely on
 * the atomics alone. One static instance holds the textures, and the registered clean-up empties
 * it through ReleaseResourceIdTable.
 */
#include "Runtime/GfxDevice/GfxResourceIDMap.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/StringFormat.h"

void GfxResourceIDMap::UpdateResource(uint32_t id, void* object)
{
    if (id > kMaxID)
    {
        ErrorString(Format("Resource ID out of range in %s: %u (max is %u)", "UpdateResource", id, kMaxID).c_str());
        return;
    }

    SimpleLock::AutoLock lock(m_Lock);
    // A relaxed load is enough, since new pages are stored only under this lock. Id 5000 gives
    // page 4 and entry 904.
    std::atomic<void*>* page = m_Pages[id >> 10].load(std::memory_order_relaxed);
    if (page == nullptr)
    {
        void* memory = VELTO_MALLOC(kMemNewDelete, kEntriesPerPage * sizeof(std::atomic<void*>));
        page = static_cast<std::atomic<void*>*>(memory);
        for (uint32_t i = 0; i < kEntriesPerPage; ++i)
            new (&page[i]) std::atomic<void*>(nullptr);
        // Release order: a reader that sees the page sees its zeros.
        m_Pages[id >> 10].store(page, std::memory_order_release);
    }
    page[id & 0x3FF].store(object, std::memory_order_release);
}

void* GfxResourceIDMap::GetResourceReportingRange(uint32_t id) const
{
    if (id > kMaxID)
        ErrorString(Format("Resource ID out of range in %s: %u (max is %u)", "GetResource", id, kMaxID).c_str());
    return GetResource(id);
}

void GfxResourceIDMap::ReleasePages()
{
    for (std::atomic<std::atomic<void*>*>& slot : m_Pages)
    {
        // Swapping in null first keeps a later call, such as the destructor's after the clean-up,
        // from freeing a page twice.
        std::atomic<void*>* page = slot.exchange(nullptr, std::memory_order_acq_rel);
        FreeMemory(page, kMemNewDelete);
    }
}

static GfxResourceIDMap s_TextureResourceMap;

GfxResourceIDMap& GetTextureResourceMap()
{
    return s_TextureResourceMap;
}

void ReleaseResourceIdTable()
{
    s_TextureResourceMap.ReleasePages();
}

static void CleanupTextureResourceMap(void*)
{
    ReleaseResourceIdTable();
}

REGISTER_INIT_CLEANUP(nullptr, CleanupTextureResourceMap, 0);
