#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/CollectionEnumerator.h"
#include "Host/ManagedRuntime/ClassLibrary/Comparers.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/New.h"

namespace managed::Collections::Generic
{
const Class* GetHashSetDefinition();
const Class* GetHashSetEnumeratorDefinition();

// System.Collections.Generic.HashSet`1: distinct elements in a hash table
// whose slots are filled in insertion order and never reused, so enumeration
// always yields the elements in the order they were added (a removed and
// re-added element goes last). A removal leaves a hole; when the slots run
// out the live elements are packed, in order, into a table sized for them.
// Elements are compared with DefaultEqualityComparer; a null reference is an
// element like any other. Every change increases the version, and an
// enumeration that sees it change raises System.InvalidOperationException.
template <class T> class HashSet final : public Object, public IEnumerable<T>
{
    MANAGED_CLASS(HashSet, Object)

public:
    HashSet() = default;

    int32_t GetCount() const { return m_Count - m_Removed; }
    int32_t GetVersion() const { return m_Version; }

    // False when the element is in the set already.
    bool Add(const T& item)
    {
        const T copy = item;
        if (Find(copy) >= 0)
            return false;
        if (!m_Buckets || m_Count == m_Slots->GetLength())
            Rebuild(GetHashPrime(2 * (GetCount() + 1)));
        const int32_t hash = HashOf(copy);
        int32_t& bucket = m_Buckets->Data()[hash % m_Buckets->GetLength()];
        m_Hashes->Data()[m_Count] = hash;
        m_Nexts->Data()[m_Count] = bucket - 1;
        m_Slots->Data()[m_Count] = copy;
        bucket = ++m_Count;
        ++m_Version;
        return true;
    }
    bool Remove(const T& item)
    {
        if (!m_Buckets)
            return false;
        const int32_t hash = HashOf(item);
        int32_t& bucket = m_Buckets->Data()[hash % m_Buckets->GetLength()];
        int32_t previous = -1;
        for (int32_t i = bucket - 1; i >= 0; previous = i, i = m_Nexts->Data()[i])
        {
            if (m_Hashes->Data()[i] != hash || !ElementsEqual(m_Slots->Data()[i], item))
                continue;
            const int32_t next = m_Nexts->Data()[i];
            if (previous < 0)
                bucket = next + 1;
            else
                m_Nexts->Data()[previous] = next;
            m_Hashes->Data()[i] = -1;
            m_Nexts->Data()[i] = -1;
            m_Slots->Data()[i] = T();
            ++m_Removed;
            ++m_Version;
            return true;
        }
        return false;
    }
    bool Contains(const T& item) const { return Find(item) >= 0; }
    void Clear()
    {
        if (m_Buckets)
        {
            std::fill(m_Buckets->Data(), m_Buckets->Data() + m_Buckets->GetLength(), 0);
            std::fill(m_Slots->Data(), m_Slots->Data() + m_Count, T());
        }
        m_Count = 0;
        m_Removed = 0;
        ++m_Version;
    }

    static const Class* EnumeratorDefinition() { return GetHashSetEnumeratorDefinition(); }
    Ref<IEnumerator<T>> GetTypedEnumerator() override { return New<CollectionEnumerator<HashSet, T>>(this); }
    Ref<managed::IEnumerator> GetEnumerator() override { return GetTypedEnumerator(); }

    bool NextItem(int32_t& cursor, T& item) const
    {
        while (cursor < m_Count)
        {
            const int32_t slot = cursor++;
            if (m_Hashes->Data()[slot] >= 0)
            {
                item = m_Slots->Data()[slot];
                return true;
            }
        }
        return false;
    }
    CollectionIterator<HashSet, T> begin() const { return CollectionIterator<HashSet, T>(this); }
    std::default_sentinel_t end() const { return {}; }

private:
    static int32_t HashOf(const T& item)
    {
        if constexpr (requires { item.GetObject(); })
        {
            if (!item)
                return 0;
        }
        return DefaultEqualityComparer<T>::GetHashCode(item) & 0x7FFFFFFF;
    }
    static bool ElementsEqual(const T& a, const T& b)
    {
        if constexpr (requires { a.GetObject(); })
        {
            if (!a || !b)
                return !a && !b;
        }
        return DefaultEqualityComparer<T>::Equals(a, b);
    }
    int32_t Find(const T& item) const
    {
        if (!m_Buckets)
            return -1;
        const int32_t hash = HashOf(item);
        for (int32_t i = m_Buckets->Data()[hash % m_Buckets->GetLength()] - 1; i >= 0; i = m_Nexts->Data()[i])
            if (m_Hashes->Data()[i] == hash && ElementsEqual(m_Slots->Data()[i], item))
                return i;
        return -1;
    }
    // Packs the live elements, in order, into `size` slots.
    void Rebuild(int32_t size)
    {
        Ref<Array<int32_t>> buckets = NewArray<int32_t>(size);
        Ref<Array<int32_t>> hashes = NewArray<int32_t>(size);
        Ref<Array<int32_t>> nexts = NewArray<int32_t>(size);
        Ref<Array<T>> slots = NewArray<T>(size);
        int32_t packed = 0;
        for (int32_t i = 0; i < m_Count; ++i)
        {
            const int32_t hash = m_Hashes->Data()[i];
            if (hash < 0)
                continue;
            int32_t& bucket = buckets->Data()[hash % size];
            hashes->Data()[packed] = hash;
            nexts->Data()[packed] = bucket - 1;
            slots->Data()[packed] = m_Slots->Data()[i];
            bucket = ++packed;
        }
        m_Buckets = buckets;
        m_Hashes = hashes;
        m_Nexts = nexts;
        m_Slots = slots;
        m_Count = packed;
        m_Removed = 0;
    }

    // Each bucket holds its chain's first slot plus one (0: empty); a slot's
    // next is the chain's following slot, -1 at its end.
    Ref<Array<int32_t>> m_Buckets;
    Ref<Array<int32_t>> m_Hashes; // -1 for a removed element's slot
    Ref<Array<int32_t>> m_Nexts;
    Ref<Array<T>> m_Slots;
    int32_t m_Count = 0; // slots used, holes included
    int32_t m_Removed = 0;
    int32_t m_Version = 0;
};

template <class T> const Class* HashSet<T>::StaticClass()
{
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<HashSet>);
}

template <class T> void HashSet<T>::Describe(ClassBuilder<HashSet>& d)
{
    d.GenericInstanceOf(GetHashSetDefinition(), {ClassOf<T>::Get()});
    d.template Implements<IEnumerable<T>>();
    d.Field("_buckets", &HashSet::m_Buckets, kFieldPrivate);
    d.Field("_hashes", &HashSet::m_Hashes, kFieldPrivate);
    d.Field("_nexts", &HashSet::m_Nexts, kFieldPrivate);
    d.Field("_slots", &HashSet::m_Slots, kFieldPrivate);
    d.Field("_count", &HashSet::m_Count, kFieldPrivate);
    d.Field("_removed", &HashSet::m_Removed, kFieldPrivate);
    d.Field("_version", &HashSet::m_Version, kFieldPrivate);
    d.template Property<&HashSet::GetCount>("Count");
    d.template Method<&HashSet::Add>("Add").Params({"item"});
    d.template Method<&HashSet::Remove>("Remove").Params({"item"});
    d.template Method<&HashSet::Contains>("Contains").Params({"item"});
    d.template Method<&HashSet::Clear>("Clear");
    d.template Method<&HashSet::GetTypedEnumerator>("GetEnumerator", kMethodPublic | kMethodVirtual);
}
} // namespace managed::Collections::Generic
