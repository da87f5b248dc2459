#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "Runtime/Logging/LogAssert.h"

// Intrusive doubly linked lists. An element carries its own two links and is in
// at most one list; a list is a sentinel element linked to itself when empty.
// An element that is in no list has both links null.

class ListElement
{
public:
    ListElement() = default;
    // An element that goes away leaves its list intact.
    ~ListElement() { RemoveFromList(); }

    // Links are identity: copying an element would corrupt the list it is in.
    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;

    bool IsInList() const { return m_Next != nullptr; }

    // Points the neighbours at each other and clears both links; nothing when unlinked.
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        DebugAssertMsg(m_Prev->m_Next == this && m_Next->m_Prev == this, "list links corrupted");
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    // Inserts `element` before this position, first unlinking it from any list
    // it is in. At a list's sentinel this appends. This position must be in a
    // list (or be a sentinel).
    void InsertBefore(ListElement* element)
    {
        if (element == this)
            return;
        DebugAssertMsg(IsInList(), "inserting before an element that is in no list");
        element->RemoveFromList();
        element->m_Next = this;
        element->m_Prev = m_Prev;
        m_Prev->m_Next = element;
        m_Prev = element;
    }

    ListElement* GetPrev() const { return m_Prev; }
    ListElement* GetNext() const { return m_Next; }

private:
    template <class T> friend class List;

    ListElement* m_Prev = nullptr;
    ListElement* m_Next = nullptr;
};

// A list element that also points at the object it stands for, for objects that
// sit in several lists at once (one node per list) or cannot derive from ListElement.
template <class T> class ListNode : public ListElement
{
public:
    explicit ListNode(T* data = nullptr) : m_Data(data) {}

    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }

private:
    T* m_Data;
};

// A list of T, where T is ListElement, ListNode<X>, or a class deriving from
// ListElement. The list does not own its elements; destroying it unlinks them.
template <class T> class List
{
public:
    template <class Element, class Link> class Iterator
    {
    public:
        Iterator() = default;
        explicit Iterator(Link* link) : m_Link(link) {}
        Element& operator*() const { return static_cast<Element&>(*m_Link); }
        Element* operator->() const { return static_cast<Element*>(m_Link); }
        Iterator& operator++()
        {
            m_Link = m_Link->GetNext();
            return *this;
        }
        Iterator& operator--()
        {
            m_Link = m_Link->GetPrev();
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_Link == b.m_Link; }

    private:
        friend class List;
        Link* m_Link = nullptr;
    };
    using iterator = Iterator<T, ListElement>;
    using const_iterator = Iterator<const T, const ListElement>;

    List()
    {
        static_assert(std::is_base_of_v<ListElement, T>, "List elements derive from ListElement");
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }
    ~List() { clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool empty() const { return m_Root.m_Next == &m_Root; }
    // Walks the list.
    size_t size_slow() const
    {
        size_t count = 0;
        for (const ListElement* e = m_Root.m_Next; e != &m_Root; e = e->m_Next)
            ++count;
        return count;
    }

    iterator begin() { return iterator(m_Root.m_Next); }
    iterator end() { return iterator(&m_Root); }
    const_iterator begin() const { return const_iterator(m_Root.m_Next); }
    const_iterator end() const { return const_iterator(&m_Root); }

    // Undefined on an empty list.
    T& front()
    {
        DebugAssertMsg(!empty(), "front of an empty list");
        return static_cast<T&>(*m_Root.m_Next);
    }
    T& back()
    {
        DebugAssertMsg(!empty(), "back of an empty list");
        return static_cast<T&>(*m_Root.m_Prev);
    }

    // Each first unlinks the element from any list it is in.
    void push_back(T& element) { m_Root.InsertBefore(&element); }
    void insert(iterator position, T& element) { position.m_Link->InsertBefore(&element); }

    // Unlinks the element at `position`; returns the one after it.
    iterator erase(iterator position)
    {
        DebugAssertMsg(position.m_Link != &m_Root, "erasing a list's end");
        ListElement* next = position.m_Link->m_Next;
        position.m_Link->RemoveFromList();
        return iterator(next);
    }

    // Unlinks every element.
    void clear()
    {
        while (!empty())
            m_Root.m_Next->RemoveFromList();
    }

    // Exchanges the elements of two lists (the sentinels stay where they are).
    void swap(List& other)
    {
        ListElement& a = m_Root;
        ListElement& b = other.m_Root;
        if (&a == &b)
            return;
        bool aEmpty = empty();
        bool bEmpty = other.empty();
        std::swap(a.m_Prev, b.m_Prev);
        std::swap(a.m_Next, b.m_Next);
        FixSentinel(a, bEmpty);
        FixSentinel(b, aEmpty);
    }

    ListElement& GetRoot() { return m_Root; }

private:
    // After the raw exchange `root` holds the other sentinel's links; `wasEmpty`
    // tells whether those pointed at that sentinel itself.
    static void FixSentinel(ListElement& root, bool wasEmpty)
    {
        if (wasEmpty)
        {
            root.m_Prev = &root;
            root.m_Next = &root;
            return;
        }
        root.m_Next->m_Prev = &root;
        root.m_Prev->m_Next = &root;
    }

    ListElement m_Root;
};

// Walks a list while the code it runs may unlink, destroy or move the visited
// element; any other element may be removed too, and elements added during the
// walk are not visited by it. The walk detaches the unvisited elements onto a
// private list and moves each back to the end of the list just before visiting
// it, so while it runs the list holds only the visited elements and those added
// since. Stopping early puts the unvisited ones back at the end, in order.
//
//     SafeIterator<ListNode<Behaviour>> it(list);
//     while (it.Next())
//         (*it).GetData()->Update();
template <class T> class SafeIterator
{
public:
    explicit SafeIterator(List<T>& list) : m_List(list) { m_Pending.swap(list); }
    ~SafeIterator()
    {
        while (!m_Pending.empty())
            m_List.push_back(m_Pending.front());
    }
    SafeIterator(const SafeIterator&) = delete;
    SafeIterator& operator=(const SafeIterator&) = delete;

    // Moves to the next element; false when the walk is over.
    bool Next()
    {
        if (m_Pending.empty())
        {
            m_Current = nullptr;
            return false;
        }
        m_Current = &m_Pending.front();
        m_List.push_back(*m_Current);
        return true;
    }

    T& operator*() const { return *m_Current; }
    T* operator->() const { return m_Current; }

private:
    List<T>& m_List;
    List<T> m_Pending;
    T* m_Current = nullptr;
};
