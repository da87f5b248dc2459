/*
 * Keeps two-way links between lists and slots, and sends messages to the owners at the far ends. A
 * link's back index of -1 marks a slot, which stores its own position; another value is the place
 * of the mirror link in the other list. When a link moves, its far side must learn the new
 * position, or a later removal would hit the wrong entry.
 */
#include "Runtime/BaseClasses/ObjectLinkList.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"

void ObjectLinkSlot::Unlink()
{
    if (m_List == nullptr)
        return;
    m_List->RemoveAt(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

void ObjectLinkList::AddSlot(ObjectLinkSlot& slot)
{
    // A slot sits in one list at a time, so it leaves its old one first.
    slot.Unlink();
    slot.m_List = this;
    slot.m_Index = GetSize();
    m_Links.push_back(ObjectLink{&slot, -1});
}

void ObjectLinkList::AddList(ObjectLinkList& other)
{
    DebugAssertMsg(&other != this, "a list is not linked with itself");
    // Both sizes are taken before either push: with 2 links here and 5 there, the new links land
    // at 2 and 5 and name each other's place.
    const int32_t sizeHere = GetSize();
    const int32_t sizeThere = other.GetSize();
    m_Links.push_back(ObjectLink{&other, sizeThere});
    other.m_Links.push_back(ObjectLink{this, sizeHere});
}

void ObjectLinkList::RemoveAt(int32_t position)
{
    DebugAssert(position >= 0 && position < GetSize());
    const int32_t last = GetSize() - 1;
    if (position != last)
    {
        // The last link fills the gap: removing position 1 of 4 moves link 3 to 1. The removed
        // link's own far side is left to the caller.
        const ObjectLink moved = m_Links[static_cast<size_t>(last)];
        m_Links[static_cast<size_t>(position)] = moved;
        if (moved.backIndex == -1)
            static_cast<ObjectLinkSlot*>(moved.node)->m_Index = position;
        else
            static_cast<ObjectLinkList*>(moved.node)->m_Links[static_cast<size_t>(moved.backIndex)].backIndex = position;
    }
    m_Links.pop_back();
}

void ObjectLinkList::UnlinkAll()
{
    // Positions are read as they are reached: a removal in another list may
    // repair a later link of this one.
    for (size_t k = 0; k < m_Links.size(); ++k)
    {
        const ObjectLink link = m_Links[k];
        if (link.backIndex == -1)
        {
            ObjectLinkSlot* slot = static_cast<ObjectLinkSlot*>(link.node);
            slot->m_List = nullptr;
            slot->m_Index = -1;
        }
        else
        {
            static_cast<ObjectLinkList*>(link.node)->RemoveAt(link.backIndex);
        }
    }
    m_Links.clear_dealloc();
}

void ObjectLinkList::Reserve(int32_t count)
{
    if (count > 0 && m_Links.capacity() < static_cast<size_t>(count))
        m_Links.reserve(static_cast<size_t>(count));
}

void ObjectLinkList::SendMessage(const MessageIdentifier& message)
{
    MessageData none;
    SendMessageWithArgument(message, none);
}

void ObjectLinkList::SendMessageWithArgument(const MessageIdentifier& message, MessageData& argument)
{
    int32_t count = GetSize();
    while (count > 0)
    {
        const int32_t i = count - 1;
        Object* owner = m_Links[static_cast<size_t>(i)].node->GetOwner();
        if (owner != nullptr)
            DeliverMessageToObject(*owner, message, argument);
        // A handler may remove links: if 2 of 5 remain after position 4, the walk goes on at
        // position 1.
        count = std::min(GetSize(), i);
    }
}
