#pragma once

#include <algorithm>
#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/CollectionEnumerator.h"
#include "Host/ManagedRuntime/ClassLibrary/Comparers.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/New.h"

namespace managed::Collections::Generic
{
const Class* GetListDefinition();
const Class* GetListEnumeratorDefinition();
// Longest array a collection grows to.
inline constexpr int32_t kMaxCollectionArrayLength = 0x7FFFFFC7;
// Next capacity of a growing collection: twice the old (4 from empty), at
// least `needed`, at most kMaxCollectionArrayLength.
int32_t GrowCapacity(int32_t capacity, int32_t needed);

// The fields of List`1 at the offsets the engine reads: the backing array at
// 16, the element count at 24, the version at 28 (see List).
template <class T> class ListFields : public Object
{
protected:
    ListFields() = default;

    Ref<Array<T>> m_Items;
    int32_t m_Size = 0;
    int32_t m_Version = 0;
};

// System.Collections.Generic.List`1. The first Count elements of the backing
// array are the list; every change (add, insert, remove, clear, set, sort,
// reverse) increases the version, and an enumeration that sees the version
// change raises System.InvalidOperationException. The backing array starts
// empty and doubles when full (4 elements on the first add). Range-for
// enumerates with the same check and yields elements by value.
template <class T> class List final : public ListFields<T>, public IEnumerable<T>
{
    MANAGED_CLASS(List, Object)

public:
    static constexpr uint32_t kItemsOffset = 16;
    static constexpr uint32_t kSizeOffset = 24;
    static constexpr uint32_t kVersionOffset = 28;

    List() { this->m_Items = NewArray<T>(0); }
    // A negative capacity raises System.ArgumentOutOfRangeException.
    explicit List(int32_t capacity)
    {
        if (capacity < 0)
            RaiseArgumentOutOfRangeException("capacity", "Non-negative number required.");
        this->m_Items = NewArray<T>(capacity);
    }

    int32_t GetCount() const { return this->m_Size; }
    int32_t GetCapacity() const { return this->m_Items->GetLength(); }
    // Below the count raises System.ArgumentOutOfRangeException.
    void SetCapacity(int32_t capacity);
    int32_t GetVersion() const { return this->m_Version; }
    // The backing array itself (its length is the capacity).
    Array<T>* GetBackingArray() const { return this->m_Items.Get(); }

    // get_Item and set_Item: an index outside 0..Count-1 raises
    // System.ArgumentOutOfRangeException.
    T GetItem(int32_t index) const
    {
        CheckIndex(index);
        return this->m_Items->Data()[index];
    }
    void SetItem(int32_t index, const T& value)
    {
        CheckIndex(index);
        this->m_Items->Data()[index] = value;
        ++this->m_Version;
    }

    void Add(const T& item);
    // Appends the collection's elements (a null collection raises
    // System.ArgumentNullException); adding a list to itself doubles it.
    void AddRange(IEnumerable<T>* collection);
    // 0 <= index <= Count, else System.ArgumentOutOfRangeException.
    void Insert(int32_t index, const T& item);
    // Removes the first equal element; false when there is none.
    bool Remove(const T& item);
    void RemoveAt(int32_t index);
    void RemoveRange(int32_t index, int32_t count);
    void Clear();

    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    int32_t IndexOf(const T& item) const;
    Ref<Array<T>> ToArray() const;
    void Reverse();
    // DefaultComparer order, or the comparison's (null raises
    // System.ArgumentNullException); equal elements keep their order.
    void Sort();
    void Sort(Comparison<T>* comparison);

    Ref<IEnumerator<T>> GetTypedEnumerator() override;
    Ref<managed::IEnumerator> GetEnumerator() override { return GetTypedEnumerator(); }

    static const Class* EnumeratorDefinition() { return GetListEnumeratorDefinition(); }
    // One step of an enumeration (CollectionEnumerator.h).
    bool NextItem(int32_t& cursor, T& item) const
    {
        if (cursor >= this->m_Size)
            return false;
        item = this->m_Items->Data()[cursor++];
        return true;
    }
    CollectionIterator<List, T> begin() const { return CollectionIterator<List, T>(this); }
    std::default_sentinel_t end() const { return {}; }

private:
    void CheckIndex(int32_t index) const
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(this->m_Size))
            RaiseArgumentOutOfRangeException("index",
                                             "Index was out of range. Must be non-negative and less than the size of the collection.");
    }
    void EnsureCapacity(int32_t needed)
    {
        if (needed > GetCapacity())
            SetCapacity(GrowCapacity(GetCapacity(), needed));
    }
};

template <class T> void List<T>::SetCapacity(int32_t capacity)
{
    if (capacity < this->m_Size)
        RaiseArgumentOutOfRangeException("value", "capacity was less than the current size.");
    if (capacity == GetCapacity())
        return;
    Ref<Array<T>> items = NewArray<T>(capacity);
    std::copy(this->m_Items->Data(), this->m_Items->Data() + this->m_Size, items->Data());
    this->m_Items = items;
}

template <class T> void List<T>::Add(const T& item)
{
    const T copy = item; // `item` may live in the array that growing replaces
    if (this->m_Size == GetCapacity())
        EnsureCapacity(this->m_Size + 1);
    this->m_Items->Data()[this->m_Size++] = copy;
    ++this->m_Version;
}

template <class T> void List<T>::AddRange(IEnumerable<T>* collection)
{
    if (!collection)
        RaiseArgumentNullException("collection");
    if (List* list = dynamic_cast<List*>(collection))
    {
        const int32_t count = list->m_Size;
        if (count == 0)
            return;
        if (count > kMaxCollectionArrayLength - this->m_Size)
            RaiseOutOfMemoryException();
        EnsureCapacity(this->m_Size + count);
        // After growing, a list added to itself reads its own new array.
        std::copy(list->m_Items->Data(), list->m_Items->Data() + count, this->m_Items->Data() + this->m_Size);
        this->m_Size += count;
        ++this->m_Version;
        return;
    }
    Ref<IEnumerator<T>> enumerator = collection->GetTypedEnumerator();
    while (enumerator->MoveNext())
        Add(enumerator->GetTypedCurrent());
    enumerator->Dispose();
}

template <class T> void List<T>::Insert(int32_t index, const T& item)
{
    if (static_cast<uint32_t>(index) > static_cast<uint32_t>(this->m_Size))
        RaiseArgumentOutOfRangeException("index", "Index must be within the bounds of the List.");
    const T copy = item;
    if (this->m_Size == GetCapacity())
        EnsureCapacity(this->m_Size + 1);
    T* data = this->m_Items->Data();
    std::move_backward(data + index, data + this->m_Size, data + this->m_Size + 1);
    data[index] = copy;
    ++this->m_Size;
    ++this->m_Version;
}

template <class T> bool List<T>::Remove(const T& item)
{
    const int32_t index = IndexOf(item);
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

template <class T> void List<T>::RemoveAt(int32_t index)
{
    CheckIndex(index);
    RemoveRange(index, 1);
}

template <class T> void List<T>::RemoveRange(int32_t index, int32_t count)
{
    if (index < 0)
        RaiseArgumentOutOfRangeException("index", "Non-negative number required.");
    if (count < 0)
        RaiseArgumentOutOfRangeException("count", "Non-negative number required.");
    if (this->m_Size - index < count)
        RaiseArgumentException("Offset and length were out of bounds for the array or count is greater than the number of elements from "
                               "index to the end of the source collection.");
    if (count == 0)
        return;
    T* data = this->m_Items->Data();
    std::move(data + index + count, data + this->m_Size, data + index);
    std::fill(data + this->m_Size - count, data + this->m_Size, T());
    this->m_Size -= count;
    ++this->m_Version;
}

template <class T> void List<T>::Clear()
{
    ++this->m_Version;
    T* data = this->m_Items->Data();
    std::fill(data, data + this->m_Size, T());
    this->m_Size = 0;
}

template <class T> int32_t List<T>::IndexOf(const T& item) const
{
    // Equals may run managed code that changes the list: read it afresh each step.
    for (int32_t i = 0; i < this->m_Size; ++i)
        if (DefaultEqualityComparer<T>::Equals(this->m_Items->Data()[i], item))
            return i;
    return -1;
}

template <class T> Ref<Array<T>> List<T>::ToArray() const
{
    Ref<Array<T>> result = NewArray<T>(this->m_Size);
    std::copy(this->m_Items->Data(), this->m_Items->Data() + this->m_Size, result->Data());
    return result;
}

template <class T> void List<T>::Reverse()
{
    std::reverse(this->m_Items->Data(), this->m_Items->Data() + this->m_Size);
    ++this->m_Version;
}

template <class T> void List<T>::Sort()
{
    SortElements(this->m_Items, this->m_Size, [](const T& a, const T& b) { return DefaultComparer<T>::Compare(a, b); });
    ++this->m_Version;
}

template <class T> void List<T>::Sort(Comparison<T>* comparison)
{
    if (!comparison)
        RaiseArgumentNullException("comparison");
    const Ref<Comparison<T>> keepAlive(comparison);
    SortElements(this->m_Items, this->m_Size, [comparison](const T& a, const T& b) { return comparison->Invoke(a, b); });
    ++this->m_Version;
}

template <class T> Ref<IEnumerator<T>> List<T>::GetTypedEnumerator()
{
    return New<CollectionEnumerator<List, T>>(this);
}
} // namespace managed::Collections::Generic

#include "Host/ManagedRuntime/Describe.h"

namespace managed::Collections::Generic
{
template <class T> const Class* List<T>::StaticClass()
{
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<List>);
}

template <class T> void List<T>::Describe(ClassBuilder<List>& d)
{
    MANAGED_ASSERT_OFFSET(List, m_Items, kItemsOffset)
    MANAGED_ASSERT_OFFSET(List, m_Size, kSizeOffset)
    MANAGED_ASSERT_OFFSET(List, m_Version, kVersionOffset)
    d.GenericInstanceOf(GetListDefinition(), {ClassOf<T>::Get()}).Serializable();
    d.template Implements<IEnumerable<T>>();
    d.Field("_items", &List::m_Items, kFieldPrivate);
    d.Field("_size", &List::m_Size, kFieldPrivate);
    d.Field("_version", &List::m_Version, kFieldPrivate);
    d.template Property<&List::GetCount>("Count");
    d.template Property<&List::GetCapacity, &List::SetCapacity>("Capacity");
    d.template Property<&List::GetItem, &List::SetItem>("Item").Params({"index"});
    d.template Method<&List::Add>("Add").Params({"item"});
    d.template Method<&List::AddRange>("AddRange").Params({"collection"});
    d.template Method<&List::Insert>("Insert").Params({"index", "item"});
    d.template Method<&List::Remove>("Remove").Params({"item"});
    d.template Method<&List::RemoveAt>("RemoveAt").Params({"index"});
    d.template Method<&List::RemoveRange>("RemoveRange").Params({"index", "count"});
    d.template Method<&List::Clear>("Clear");
    d.template Method<&List::Contains>("Contains").Params({"item"});
    d.template Method<&List::IndexOf>("IndexOf").Params({"item"});
    d.template Method<&List::ToArray>("ToArray");
    d.template Method<&List::Reverse>("Reverse");
    d.template Method<void(), &List::Sort>("Sort");
    d.template Method<void(Comparison<T>*), &List::Sort>("Sort").Params({"comparison"});
    d.template Method<&List::GetTypedEnumerator>("GetEnumerator", kMethodPublic | kMethodVirtual);
}

} // namespace managed::Collections::Generic
