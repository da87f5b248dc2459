#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Statics.h"

// The toolkit's containers that keep per-frame work free of allocation and
// linear searches: an ordered set with constant-time membership and removal,
// a pool of idle objects and one pool of lists per element type. Main thread
// only; none of them locks.
// The generic classes are C++ templates described here over definitions made in
// Collections.cpp; IndexedSet keeps a managed List<T> and a Dictionary<T, int>
// of each element's index.
namespace VeltoEngine::UI
{
namespace collections_detail
{
const managed::Class* GetIndexedSetDefinition();
const managed::Class* GetObjectPoolDefinition();
const managed::Class* GetListPoolDefinition();
const managed::Class* GetListPoolStaticsDefinition();
[[noreturn]] void RaiseElementAlreadyInSet();
[[noreturn]] void RaiseInsertRefused();
[[noreturn]] void RaiseEnumerationNotImplemented();
void LogDoubleRelease();
} // namespace collections_detail

// Elements in set order, each recorded with its index. Elements are compared
// by their own Equals and GetHashCode (a reference by its object's). Removal
// moves the last element into the gap, so it does not keep the order.
template <class T> class IndexedSet final : public managed::Object
{
    MANAGED_CLASS(IndexedSet, managed::Object)

public:
    using ElementList = managed::Collections::Generic::List<T>;
    using IndexDictionary = managed::Collections::Generic::Dictionary<T, int32_t>;

    IndexedSet() : m_List(managed::New<ElementList>()), m_Dictionary(managed::New<IndexDictionary>()) {}

    // An element already in the set raises System.ArgumentException and
    // changes nothing.
    void Add(const T& item)
    {
        if (m_Dictionary->ContainsKey(item))
            collections_detail::RaiseElementAlreadyInSet();
        Append(item);
    }
    bool AddUnique(const T& item)
    {
        if (m_Dictionary->ContainsKey(item))
            return false;
        Append(item);
        return true;
    }
    bool Remove(const T& item)
    {
        int32_t index = -1;
        if (!m_Dictionary->TryGetValue(item, index))
            return false;
        RemoveAt(index);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        const T item = m_List->GetItem(index);
        m_Dictionary->Remove(item);
        const int32_t last = m_List->GetCount() - 1;
        if (index != last)
        {
            const T moved = m_List->GetItem(last);
            m_List->SetItem(index, moved);
            m_Dictionary->SetItem(moved, index);
        }
        m_List->RemoveAt(last);
    }
    bool Contains(const T& item) const { return m_Dictionary->ContainsKey(item); }
    int32_t IndexOf(const T& item) const
    {
        int32_t index = -1;
        return m_Dictionary->TryGetValue(item, index) ? index : -1;
    }
    T get_Item(int32_t index) const { return m_List->GetItem(index); }
    void set_Item(int32_t index, const T& value)
    {
        m_Dictionary->Remove(m_List->GetItem(index));
        m_List->SetItem(index, value);
        m_Dictionary->SetItem(value, index);
    }
    int32_t get_Count() const { return m_List->GetCount(); }
    bool get_IsReadOnly() const { return false; }
    void Clear()
    {
        m_List->Clear();
        m_Dictionary->Clear();
    }
    void CopyTo(managed::Array<T>* array, int32_t arrayIndex) const
    {
        if (array == nullptr)
            managed::RaiseArgumentNullException("array");
        const int32_t count = m_List->GetCount();
        for (int32_t i = 0; i < count; ++i)
            (*array)[arrayIndex + i] = m_List->GetItem(i);
    }
    // The class library's list sort (not stable), then every index again.
    void Sort(managed::Comparison<T>* comparison)
    {
        m_List->Sort(comparison);
        const int32_t count = m_List->GetCount();
        for (int32_t i = 0; i < count; ++i)
            m_Dictionary->SetItem(m_List->GetItem(i), i);
    }
    // The element moved into a removed one's place is tested next.
    void RemoveAll(managed::Predicate<T>* match)
    {
        int32_t i = 0;
        while (i < m_List->GetCount())
        {
            const T item = m_List->GetItem(i);
            if (match->Invoke(item))
                Remove(item);
            else
                ++i;
        }
    }
    // Positions are the set's own: always System.NotSupportedException.
    void Insert(int32_t, const T&) { collections_detail::RaiseInsertRefused(); }
    // Callers walk the set by index: System.NotImplementedException.
    managed::Ref<managed::Object> GetEnumerator() { collections_detail::RaiseEnumerationNotImplemented(); }

private:
    void Append(const T& item)
    {
        m_List->Add(item);
        m_Dictionary->Add(item, m_List->GetCount() - 1);
    }

    managed::Ref<ElementList> m_List;
    managed::Ref<IndexDictionary> m_Dictionary;
};

// Idle objects of one managed class, the last released on top. Get makes a
// new object (its parameterless constructor) when none is idle.
template <class T> class ObjectPool final : public managed::Object
{
    MANAGED_CLASS(ObjectPool, managed::Object)

public:
    using ObjectAction = managed::Action<T*>;
    using ObjectStack = managed::Collections::Generic::Stack<managed::Ref<T>>;

    ObjectPool(ObjectAction* actionOnGet, ObjectAction* actionOnRelease)
        : m_Stack(managed::New<ObjectStack>()), m_ActionOnGet(actionOnGet), m_ActionOnRelease(actionOnRelease)
    {
    }

    int32_t get_countAll() const { return countAll; }
    int32_t get_countActive() const { return countAll - get_countInactive(); }
    int32_t get_countInactive() const { return m_Stack->GetCount(); }

    managed::Ref<T> Get()
    {
        managed::Ref<T> element;
        if (m_Stack->GetCount() == 0)
        {
            element = managed::New<T>();
            ++countAll;
        }
        else
        {
            element = m_Stack->Pop();
        }
        if (m_ActionOnGet)
            m_ActionOnGet->Invoke(element.Get());
        return element;
    }
    // An object still on top of the stack was released already: the error is
    // logged and the object is not pushed again, so that it is never handed
    // out twice. Only the top is checked.
    void Release(T* element)
    {
        if (m_Stack->GetCount() > 0 && m_Stack->Peek().Get() == element)
        {
            collections_detail::LogDoubleRelease();
            return;
        }
        if (m_ActionOnRelease)
            m_ActionOnRelease->Invoke(element);
        m_Stack->Push(managed::Ref<T>(element));
    }

private:
    managed::Ref<ObjectStack> m_Stack;
    managed::Ref<ObjectAction> m_ActionOnGet;
    managed::Ref<ObjectAction> m_ActionOnRelease;
    int32_t countAll = 0;
};

template <class T> class ListPoolStatics;

// Empty lists of T for temporary use, from one pool per element type that
// lives for the rest of the process; a released list is cleared and keeps
// its capacity.
template <class T> class ListPool final : public managed::Object
{
    MANAGED_CLASS(ListPool, managed::Object)

public:
    using ElementList = managed::Collections::Generic::List<T>;

    static managed::Ref<ElementList> Get();
    static void Release(ElementList* toRelease);
    static void ClearOnRelease(ElementList* list) { list->Clear(); }
};

template <class T> class ListPoolStatics final : public managed::Object
{
    MANAGED_CLASS(ListPoolStatics, managed::Object)

public:
    using ListObjectPool = ObjectPool<managed::Collections::Generic::List<T>>;

    // The static constructor: the pool, clearing every list it gets back.
    void Initialize()
    {
        using ListAction = typename ListObjectPool::ObjectAction;
        s_ListPool = managed::New<ListObjectPool>(nullptr, ListAction::Create(&ListPool<T>::ClearOnRelease).Get());
    }

    managed::Ref<ListObjectPool> s_ListPool;
};

template <class T> managed::Ref<typename ListPool<T>::ElementList> ListPool<T>::Get()
{
    return managed::GetStatics<ListPoolStatics<T>>()->s_ListPool->Get();
}

template <class T> void ListPool<T>::Release(ElementList* toRelease)
{
    managed::GetStatics<ListPoolStatics<T>>()->s_ListPool->Release(toRelease);
}

// Hands a pooled list of T references to `use` and gives it back also when
// `use` raises.
template <class T, class Use> void WithPooledList(Use use)
{
    using Pool = ListPool<managed::Ref<T>>;
    managed::Ref<typename Pool::ElementList> list = Pool::Get();
    try
    {
        use(*list);
    }
    catch (...)
    {
        Pool::Release(list.Get());
        throw;
    }
    Pool::Release(list.Get());
}
} // namespace VeltoEngine::UI

#include "Host/ManagedRuntime/Describe.h"

namespace VeltoEngine::UI
{
template <class T> const managed::Class* IndexedSet<T>::StaticClass()
{
    static managed::ClassSlot s_Slot;
    return s_Slot.Get(&managed::BuildClass<IndexedSet>);
}

template <class T> void IndexedSet<T>::Describe(managed::ClassBuilder<IndexedSet>& d)
{
    using namespace managed;
    d.GenericInstanceOf(collections_detail::GetIndexedSetDefinition(), {ClassOf<T>::Get()});
    d.Field("m_List", &IndexedSet::m_List, kFieldPrivate | kFieldInitOnly);
    d.Field("m_Dictionary", &IndexedSet::m_Dictionary, kFieldPrivate);
    d.template Method<&IndexedSet::Add>("Add").Params({"item"});
    d.template Method<&IndexedSet::AddUnique>("AddUnique").Params({"item"});
    d.template Method<&IndexedSet::Remove>("Remove").Params({"item"});
    d.template Method<&IndexedSet::RemoveAt>("RemoveAt").Params({"index"});
    d.template Method<&IndexedSet::Contains>("Contains").Params({"item"});
    d.template Method<&IndexedSet::IndexOf>("IndexOf").Params({"item"});
    d.template Property<&IndexedSet::get_Item, &IndexedSet::set_Item>("Item").Params({"index"});
    d.template Property<&IndexedSet::get_Count>("Count");
    d.template Property<&IndexedSet::get_IsReadOnly>("IsReadOnly");
    d.template Method<&IndexedSet::Clear>("Clear");
    d.template Method<&IndexedSet::CopyTo>("CopyTo").Params({"array", "arrayIndex"});
    d.template Method<&IndexedSet::Sort>("Sort").Params({"sortLayoutFunction"});
    d.template Method<&IndexedSet::RemoveAll>("RemoveAll").Params({"match"});
    d.template Method<&IndexedSet::Insert>("Insert").Params({"index", "item"});
    d.template Method<&IndexedSet::GetEnumerator>("GetEnumerator");
}

template <class T> const managed::Class* ObjectPool<T>::StaticClass()
{
    static managed::ClassSlot s_Slot;
    return s_Slot.Get(&managed::BuildClass<ObjectPool>);
}

template <class T> void ObjectPool<T>::Describe(managed::ClassBuilder<ObjectPool>& d)
{
    using namespace managed;
    d.GenericInstanceOf(collections_detail::GetObjectPoolDefinition(), {ClassOf<T>::Get()});
    d.Field("m_Stack", &ObjectPool::m_Stack, kFieldPrivate | kFieldInitOnly);
    d.Field("m_ActionOnGet", &ObjectPool::m_ActionOnGet, kFieldPrivate | kFieldInitOnly);
    d.Field("m_ActionOnRelease", &ObjectPool::m_ActionOnRelease, kFieldPrivate | kFieldInitOnly);
    d.Field("<countAll>k__BackingField", &ObjectPool::countAll, kFieldPrivate);
    d.template Property<&ObjectPool::get_countAll>("countAll");
    d.template Property<&ObjectPool::get_countActive>("countActive");
    d.template Property<&ObjectPool::get_countInactive>("countInactive");
    d.template Method<&ObjectPool::Get>("Get");
    d.template Method<&ObjectPool::Release>("Release").Params({"element"});
}

template <class T> const managed::Class* ListPool<T>::StaticClass()
{
    static managed::ClassSlot s_Slot;
    return s_Slot.Get(&managed::BuildClass<ListPool>);
}

template <class T> void ListPool<T>::Describe(managed::ClassBuilder<ListPool>& d)
{
    using namespace managed;
    d.GenericInstanceOf(collections_detail::GetListPoolDefinition(), {ClassOf<T>::Get()});
    d.StaticField("s_ListPool", &ListPoolStatics<T>::s_ListPool, kFieldPrivate | kFieldInitOnly);
    d.template Method<&ListPool::Get>("Get", kMethodPublic | kMethodStatic);
    d.template Method<&ListPool::Release>("Release", kMethodPublic | kMethodStatic).Params({"toRelease"});
    d.template Method<&ListPool::ClearOnRelease>("ClearOnRelease", kMethodPrivate | kMethodStatic).Params({"l"});
}

template <class T> const managed::Class* ListPoolStatics<T>::StaticClass()
{
    static managed::ClassSlot s_Slot;
    return s_Slot.Get(&managed::BuildClass<ListPoolStatics>);
}

template <class T> void ListPoolStatics<T>::Describe(managed::ClassBuilder<ListPoolStatics>& d)
{
    using namespace managed;
    d.GenericInstanceOf(collections_detail::GetListPoolStaticsDefinition(), {ClassOf<T>::Get()});
    d.Field("s_ListPool", &ListPoolStatics::s_ListPool, kFieldPrivate | kFieldStatic);
}
} // namespace VeltoEngine::UI
