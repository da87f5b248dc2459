/*
 * Keeps each set's types as one bit per runtime type index and links the sets into a single list
 * headed by a file-level pointer. Constructing a set puts it at the front and destroying it takes
 * it out, both without a lock.
 */
#include "Runtime/BaseClasses/AttributeTypeSet.h"

#include <cstring>

namespace
{
// Zero before any static initialiser runs, so sets may link in any order.
AttributeTypeSet* s_FirstAttributeTypeSet;
} // namespace

AttributeTypeSet::AttributeTypeSet(const Type* attribute) : m_Attribute(attribute), m_Next(s_FirstAttributeTypeSet)
{
    Clear();
    s_FirstAttributeTypeSet = this;
}

AttributeTypeSet::~AttributeTypeSet()
{
    // Walking the links rather than the sets lets the head be removed like any other element.
    for (AttributeTypeSet** link = &s_FirstAttributeTypeSet; *link != nullptr; link = &(*link)->m_Next)
    {
        if (*link == this)
        {
            *link = m_Next;
            break;
        }
    }
}

void AttributeTypeSet::Clear()
{
    memset(m_Bits, 0, sizeof(m_Bits));
}

void AttributeTypeSet::Add(uint32_t runtimeTypeIndex)
{
    // Index 70 sets bit 6 of word 1. An index beyond the capacity is dropped silently, and
    // Contains then answers false for it.
    if (runtimeTypeIndex < kAttributeTypeSetCapacity)
        m_Bits[runtimeTypeIndex >> 6] |= uint64_t(1) << (runtimeTypeIndex & 63);
}

AttributeTypeSet* AttributeTypeSet::GetFirst()
{
    return s_FirstAttributeTypeSet;
}

AttributeTypeSet g_ManagedObjectHostTypes(TypeOf<IManagedObjectHost>());
AttributeTypeSet g_NotFollowedByUnusedAssetCollectorTypes(TypeOf<NotFollowedByUnusedAssetCollector>());
