/*
 * Keeps elements in a circular array and exposes the class, one instantiation per T, to the
 * managed type system. Enqueue writes at the tail and Dequeue empties the slot at the head; both
 * indices wrap by modulo, and a full array is unrolled into a larger one by SetCapacity. Walks go
 * through At, which turns an offset from the oldest element into a slot. Enumerators and iterators
 * share the version counter with the changing methods to notice changes made during a walk.
 */
#pragma once

#include <algorithm>
#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/CollectionEnumerator.h"
#include "Host/ManagedRuntime/ClassLibrary/Comparers.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/New.h"

namespace managed::Collections::Generic
{
const Class* GetQueueDefinition();
const Class* GetQueueEnumeratorDefinition();

// System.Collections.Generic.Queue`1: first in, first out, in a ring array
// that doubles when full. Enumeration (and ToArray) go from the oldest
// element; every change increases the version, and an enumeration that sees
// it change raises System.InvalidOperationException.
template <class T> class Queue final : public Object, public IEnumerable<T>
{
    MANAGED_CLASS(Queue, Object)

public:
    // The array starts with length 0. The modulo by its length is still sound, because Enqueue
    // grows first and the removing methods check m_Size first.
    Queue() { m_Array = NewArray<T>(0); }

    int32_t GetCount() const { return m_Size; }
    int32_t GetVersion() const { return m_Version; }

    void Enqueue(const T& item);
    // An empty queue raises System.InvalidOperationException.
    T Dequeue();
    T Peek() const
    {
        if (m_Size == 0)
            RaiseInvalidOperationException("Queue empty.");
        return m_Array->Data()[m_Head];
    }
    // An empty queue gives T() and false, raises nothing and leaves the version alone.
    bool TryDequeue(T& item)
    {
        if (m_Size == 0)
        {
            item = T();
            return false;
        }
        item = Dequeue();
        return true;
    }
    void Clear();
    bool Contains(const T& item) const;
    Ref<Array<T>> ToArray() const { return ToArrayInWalkOrder<T>(*this); }

    static const Class* EnumeratorDefinition() { return GetQueueEnumeratorDefinition(); }
    // The element `offset` places after the oldest one (enumerations walk these).
    const T& At(int32_t offset) const { return m_Array->Data()[(m_Head + offset) % m_Array->GetLength()]; }

    Ref<IEnumerator<T>> GetTypedEnumerator() override;
    Ref<managed::IEnumerator> GetEnumerator() override { return GetTypedEnumerator(); }

    bool NextItem(int32_t& cursor, T& item) const { return NextItemInWalkOrder(*this, cursor, item); }
    CollectionIterator<Queue, T> begin() const { return CollectionIterator<Queue, T>(this); }
    std::default_sentinel_t end() const { return {}; }

private:
    void SetCapacity(int32_t capacity);

    // The live elements are the m_Size slots from m_Head onwards, wrapping at the end of the
    // array.
    Ref<Array<T>> m_Array;
    int32_t m_Head = 0; // the oldest element
    // Equals m_Head both when the queue is empty and when it is full, so m_Size has to tell the
    // two apart.
    int32_t m_Tail = 0; // where the next one goes
    int32_t m_Size = 0;
    int32_t m_Version = 0;
};

// Moves the elements to the start of a new array in queue order; capacity must be at least m_Size.
// With length 4, head 2 and size 4, old slots 2, 3, 0, 1 become new slots 0, 1, 2, 3.
template <class T> void Queue<T>::SetCapacity(int32_t capacity)
{
    Ref<Array<T>> array = NewArray<T>(capacity);
    for (int32_t i = 0; i < m_Size; ++i)
        array->Data()[i] = At(i);
    // The swap and the head reset come after the loop, since At reads the old array through the
    // old head.
    m_Array = array;
    m_Head = 0;
    // When the elements fill the new array, m_Size would be an index past its end, so the tail
    // wraps to 0.
    m_Tail = m_Size == capacity ? 0 : m_Size;
}

template <class T> void Queue<T>::Enqueue(const T& item)
{
    // The item may refer to a slot of this queue's own array, which SetCapacity replaces.
    const T copy = item;
    if (m_Size == m_Array->GetLength())
        SetCapacity(GrowCapacity(m_Array->GetLength(), m_Size + 1));
    m_Array->Data()[m_Tail] = copy;
    m_Tail = (m_Tail + 1) % m_Array->GetLength();
    ++m_Size;
    ++m_Version;
}

template <class T> T Queue<T>::Dequeue()
{
    if (m_Size == 0)
        RaiseInvalidOperationException("Queue empty.");
    T& slot = m_Array->Data()[m_Head];
    T item = slot;
    // The slot is reset so that the array does not keep hold of an element that has left the
    // queue.
    slot = T();
    // At length 4, a head of 3 moves on to 0.
    m_Head = (m_Head + 1) % m_Array->GetLength();
    --m_Size;
    ++m_Version;
    return item;
}

// Resets just the live slots and keeps the array, so the capacity stays for later use. The version
// goes up even if the queue was empty.
template <class T> void Queue<T>::Clear()
{
    for (int32_t i = 0; i < m_Size; ++i)
        m_Array->Data()[(m_Head + i) % m_Array->GetLength()] = T();
    m_Head = 0;
    m_Tail = 0;
    m_Size = 0;
    ++m_Version;
}

// Linear search from the oldest element, with the default equality of T.
template <class T> bool Queue<T>::Contains(const T& item) const
{
    for (int32_t i = 0; i < m_Size; ++i)
        if (DefaultEqualityComparer<T>::Equals(At(i), item))
            return true;
    return false;
}

template <class T> Ref<IEnumerator<T>> Queue<T>::GetTypedEnumerator()
{
    return New<CollectionEnumerator<Queue, T>>(this);
}
} // namespace managed::Collections::Generic

#include "Host/ManagedRuntime/Describe.h"

namespace managed::Collections::Generic
{
template <class T> const Class* Queue<T>::StaticClass()
{
    // A static in a member of a template: each T gets its own slot and so its own class.
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<Queue>);
}

template <class T> void Queue<T>::Describe(ClassBuilder<Queue>& d)
{
    d.GenericInstanceOf(GetQueueDefinition(), {ClassOf<T>::Get()}).Serializable();
    d.template Implements<IEnumerable<T>>();
    d.Field("_array", &Queue::m_Array, kFieldPrivate);
    d.Field("_head", &Queue::m_Head, kFieldPrivate);
    d.Field("_tail", &Queue::m_Tail, kFieldPrivate);
    d.Field("_size", &Queue::m_Size, kFieldPrivate);
    d.Field("_version", &Queue::m_Version, kFieldPrivate);
    d.template Property<&Queue::GetCount>("Count");
    d.template Method<&Queue::Enqueue>("Enqueue").Params({"item"});
    d.template Method<&Queue::Dequeue>("Dequeue");
    d.template Method<&Queue::Peek>("Peek");
    d.template Method<&Queue::TryDequeue>("TryDequeue").Params({"result"}).Out(0);
    d.template Method<&Queue::Clear>("Clear");
    d.template Method<&Queue::Contains>("Contains").Params({"item"});
    d.template Method<&Queue::ToArray>("ToArray");
    // Managed code sees the typed enumerator under the plain name; the untyped override forwards
    // to it.
    d.template Method<&Queue::GetTypedEnumerator>("GetEnumerator", kMethodPublic | kMethodVirtual);
}

} // namespace managed::Collections::Generic
