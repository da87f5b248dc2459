#pragma once

#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

class Object;
class MessageIdentifier;
struct MessageData;

// Two-way links between objects that depend on one another (an animation clip
// and the animators and controllers that use it, an avatar and its users), so
// that either side reaches the other and a link is cut from either side in
// constant time. An ObjectLinkList holds any number of links; an
// ObjectLinkSlot holds at most one, always into a list.
//
// For every position k of a list L holding {node N, back index b}:
// b = -1: N is a slot whose list is L and whose index is k;
// b >= 0: N is another list, and N's link at position b is {L, k}.
// Removal moves the last link into the gap, so positions are not stable.
//
// Threads: the nodes of one web of links are used from one thread at a time;
// message handlers run on the sending thread inside the send.

// Both kinds begin with the owner, so a link reaches the owner at its other
// end without knowing the node's kind.
struct ObjectLinkNode
{
    explicit ObjectLinkNode(Object* owner) : m_Owner(owner) {}
    Object* GetOwner() const { return m_Owner; }

private:
    Object* m_Owner;
};

struct ObjectLink
{
    ObjectLinkNode* node;
    int32_t backIndex;
};

class ObjectLinkList;

class ObjectLinkSlot : public ObjectLinkNode
{
public:
    explicit ObjectLinkSlot(Object* owner) : ObjectLinkNode(owner) {}
    // Cuts a link that its owner left in place.
    ~ObjectLinkSlot() { Unlink(); }
    ObjectLinkSlot(const ObjectLinkSlot&) = delete;
    ObjectLinkSlot& operator=(const ObjectLinkSlot&) = delete;

    // Cuts the slot's link; an unlinked slot stays as it is.
    void Unlink();
    ObjectLinkList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }

private:
    friend class ObjectLinkList;
    ObjectLinkList* m_List = nullptr;
    int32_t m_Index = -1;
};

class ObjectLinkList : public ObjectLinkNode
{
public:
    explicit ObjectLinkList(Object* owner) : ObjectLinkNode(owner), m_Links(kMemDynamicArray) {}
    // Cuts links that its owner left in place.
    ~ObjectLinkList() { UnlinkAll(); }
    ObjectLinkList(const ObjectLinkList&) = delete;
    ObjectLinkList& operator=(const ObjectLinkList&) = delete;

    // Links the slot here; a slot linked elsewhere (or here) is unlinked first.
    void AddSlot(ObjectLinkSlot& slot);
    // Links two distinct lists both ways (once more when already linked).
    void AddList(ObjectLinkList& other);
    // Removes the link at a valid position, moving the last one into it and
    // repairing that link's other end. Storage stays allocated.
    void RemoveAt(int32_t position);
    // Cuts every link at its other end and frees the storage.
    void UnlinkAll();
    // Room for at least `count` links (exactly `count` when it grows).
    void Reserve(int32_t count);

    // Delivers the message to the owner of every linked node, from the last
    // link to the first. A handler may cut links of this list, its own
    // included: the walk goes on below the visited position, or at the new last
    // link when the list has become shorter. Links added meanwhile are not
    // visited.
    void SendMessage(const MessageIdentifier& message);
    void SendMessageWithArgument(const MessageIdentifier& message, MessageData& argument);

    int32_t GetSize() const { return static_cast<int32_t>(m_Links.size()); }
    size_t GetCapacity() const { return m_Links.capacity(); }
    const ObjectLink& GetLink(int32_t position) const { return m_Links[static_cast<size_t>(position)]; }

private:
    dynamic_array<ObjectLink> m_Links;
};
