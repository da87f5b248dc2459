/*
 * Keeps elements in a growing array whose last used slot is the top, and exposes the class to the
 * managed type system. Push and Pop work at index m_Size, so neither moves other elements unless
 * Push has to grow the array. At counts downwards from the top, which gives walks their order:
 * with 3 elements, offset 0 is slot 2 and offset 2 is slot 0. The changing methods raise the
 * version that enumerations compare.
 */
#pragma once

#include <cstdint>
#include <utility>

#include "Host/ManagedRuntime/ClassLibrary/Queue.h"

namespace managed::Collections::Generic
{
const Class* GetStackDefinition();
const Class* GetStackEnumeratorDefinition();

// System.Collections.Generic.Stack`1: last in, first out, in an array that
// doubles when full. Enumeration (and ToArray) go from the top; every change
// increases the version, and an enumeration that sees it change raises
// System.InvalidOperationException.
template <class T> class Stack final : public Object, public IEnumerable<T>
{
    MANAGED_CLASS(Stack, Object)

public:
    // A zero length array equals m_Size at once, so the first Push allocates.
    Stack() { m_Array = NewArray<T>(0); }

    int32_t GetCount() const { return m_Size; }
    int32_t GetVersion() const { return m_Version; }

    void Push(const T& item)
    {
        // The copy first: the item may be one of this stack's own slots.
        T copy = item;
        // Slots 0 to m_Size - 1 are in use, so equality means that no slot is free. The elements
        // keep their indices in the larger array.
        if (m_Size == m_Array->GetLength())
        {
            Ref<Array<T>> array = NewArray<T>(GrowCapacity(m_Array->GetLength(), m_Size + 1));
            std::copy(m_Array->Data(), m_Array->Data() + m_Size, array->Data());
            m_Array = array;
        }
        // The old m_Size is the slot written; the increment then makes it the top.
        m_Array->Data()[m_Size++] = std::move(copy);
        ++m_Version;
    }
    // An empty stack raises System.InvalidOperationException.
    T Pop()
    {
        if (m_Size == 0)
            RaiseInvalidOperationException("Stack empty.");
        T& slot = m_Array->Data()[--m_Size];
        T item = std::move(slot);
        // A moved-from value may still hold something, so the slot is reset explicitly to release
        // what the element referred to.
        slot = T();
        ++m_Version;
        return item;
    }
    T Peek() const
    {
        if (m_Size == 0)
            RaiseInvalidOperationException("Stack empty.");
        return m_Array->Data()[m_Size - 1];
    }
    // The form of Pop that does not raise: an empty stack gives T() and false, with the version
    // unchanged.
    bool TryPop(T& item)
    {
        if (m_Size == 0)
        {
            item = T();
            return false;
        }
        item = Pop();
        return true;
    }
    void Clear()
    {
        // Releases what the used slots refer to; the array itself is kept for later pushes.
        std::fill(m_Array->Data(), m_Array->Data() + m_Size, T());
        m_Size = 0;
        ++m_Version;
    }
    bool Contains(const T& item) const
    {
        // Searches from the bottom up, against the walk order, which makes no difference to a yes
        // or no answer.
        for (int32_t i = 0; i < m_Size; ++i)
            if (DefaultEqualityComparer<T>::Equals(m_Array->Data()[i], item))
                return true;
        return false;
    }
    Ref<Array<T>> ToArray() const { return ToArrayInWalkOrder<T>(*this); }

    static const Class* EnumeratorDefinition() { return GetStackEnumeratorDefinition(); }
    // The element `offset` places below the top.
    const T& At(int32_t offset) const { return m_Array->Data()[m_Size - 1 - offset]; }

    Ref<IEnumerator<T>> GetTypedEnumerator() override { return New<CollectionEnumerator<Stack, T>>(this); }
    Ref<managed::IEnumerator> GetEnumerator() override { return GetTypedEnumerator(); }

    bool NextItem(int32_t& cursor, T& item) const { return NextItemInWalkOrder(*this, cursor, item); }
    CollectionIterator<Stack, T> begin() const { return CollectionIterator<Stack, T>(this); }
    std::default_sentinel_t end() const { return {}; }

private:
    Ref<Array<T>> m_Array;
    // Both the element count and the index where the next Push writes.
    int32_t m_Size = 0;
    int32_t m_Version = 0;
};

template <class T> const Class* Stack<T>::StaticClass()
{
    // One slot for each T, since the function belongs to the template.
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<Stack>);
}

template <class T> void Stack<T>::Describe(ClassBuilder<Stack>& d)
{
    d.GenericInstanceOf(GetStackDefinition(), {ClassOf<T>::Get()}).Serializable();
    d.template Implements<IEnumerable<T>>();
    d.Field("_array", &Stack::m_Array, kFieldPrivate);
    d.Field("_size", &Stack::m_Size, kFieldPrivate);
    d.Field("_version", &Stack::m_Version, kFieldPrivate);
    d.template Property<&Stack::GetCount>("Count");
    d.template Method<&Stack::Push>("Push").Params({"item"});
    d.template Method<&Stack::Pop>("Pop");
    d.template Method<&Stack::Peek>("Peek");
    // Parameter 0 is marked as an out parameter, matching the reference that TryPop fills on both
    // paths.
    d.template Method<&Stack::TryPop>("TryPop").Params({"result"}).Out(0);
    d.template Method<&Stack::Clear>("Clear");
    d.template Method<&Stack::Contains>("Contains").Params({"item"});
    d.template Method<&Stack::ToArray>("ToArray");
    d.template Method<&Stack::GetTypedEnumerator>("GetEnumerator", kMethodPublic | kMethodVirtual);
}
} // namespace managed::Collections::Generic
