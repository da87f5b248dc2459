/*
 * Keeps a recency list of slot numbers over fixed arrays of layouts and declarations. A hit moves
 * its slot to the front; a miss fills an unused slot or overwrites the one in last place.
 */
#include "Runtime/GfxDevice/VertexDeclarationMRUCache.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"

VertexDeclarationMRUCache::VertexDeclarationMRUCache()
{
    std::memset(m_Declarations, 0, sizeof(m_Declarations));
    std::memset(m_Keys, 0, sizeof(m_Keys));
    std::memset(m_Order, kFreePosition, sizeof(m_Order));
}

VertexDeclaration* VertexDeclarationMRUCache::Get(GfxDevice& device, const VertexChannelsInfo& channels)
{
    uint8_t slot = m_Order[kSlotCount - 1];
    for (int position = 0; position < kSlotCount; ++position)
    {
        const uint8_t used = m_Order[position];
        if (used == kFreePosition)
        {
            slot = static_cast<uint8_t>(position);
            break;
        }
        if (std::memcmp(&m_Keys[used], &channels, sizeof(channels)) == 0)
        {
            std::memmove(m_Order + 1, m_Order, position);
            m_Order[0] = used;
            return m_Declarations[used];
        }
    }

    m_Keys[slot] = channels;
    m_Declarations[slot] = device.GetVertexDeclaration(channels);
    // Shifts the whole list: [1, 0, 255, 255] with slot 2 becomes [2, 1, 0, 255]. When full, the
    // entry dropped off the end is the reused slot.
    std::memmove(m_Order + 1, m_Order, kSlotCount - 1);
    m_Order[0] = slot;
    return m_Declarations[slot];
}
