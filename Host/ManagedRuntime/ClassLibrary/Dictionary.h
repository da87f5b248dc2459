#pragma once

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
const Class* GetDictionaryDefinition();
const Class* GetDictionaryEntryDefinition();
const Class* GetDictionaryEnumeratorDefinition();
const Class* GetKeyValuePairDefinition();
// Smallest prime of at least `minimum` (and 3), the bucket counts of hashed
// collections.
int32_t GetHashPrime(int32_t minimum);
// Raised when a chain walk runs longer than the table: only a change made
// while the walk ran (an Equals that edits the dictionary) can do that.
[[noreturn]] void RaiseConcurrentChange();

// System.Collections.Generic.KeyValuePair`2.
template <class K, class V> struct KeyValuePair
{
    MANAGED_STRUCT(KeyValuePair)

    K key{};
    V value{};

    const K& GetKey() const { return key; }
    const V& GetValue() const { return value; }
};

// Dictionary`2/Entry: one slot of a dictionary's entry array. A slot in use
// has a hash code of 0 or more; a free slot has -1 and links the free list.
template <class K, class V> struct DictionaryEntry
{
    MANAGED_STRUCT(DictionaryEntry)

    int32_t hashCode;
    int32_t next; // the next slot of the bucket's chain (or of the free list); -1 ends it
    K key;
    V value;
};

// System.Collections.Generic.Dictionary`2: a hash table whose entries sit in
// one array, filled in insertion order. Enumeration walks that array, so
// without removals it yields the pairs in insertion order; a removal frees its
// slot, and the next additions fill the freed slots first (the most recently
// freed first), so they appear where the removed pairs were. Every change
// (add, set, remove, clear) increases the version, and an enumeration that
// sees the version change raises System.InvalidOperationException. Keys are
// compared with DefaultEqualityComparer; a null key raises
// System.ArgumentNullException.
template <class K, class V> class Dictionary final : public Object, public IEnumerable<KeyValuePair<K, V>>
{
    MANAGED_CLASS(Dictionary, Object)

public:
    using Pair = KeyValuePair<K, V>;
    using Entry = DictionaryEntry<K, V>;

    Dictionary() = default;
    // A negative capacity raises System.ArgumentOutOfRangeException.
    explicit Dictionary(int32_t capacity)
    {
        if (capacity < 0)
            RaiseArgumentOutOfRangeException("capacity", "Non-negative number required.");
        if (capacity > 0)
            Initialize(capacity);
    }

    int32_t GetCount() const { return m_Count - m_FreeCount; }
    int32_t GetVersion() const { return m_Version; }

    // get_Item raises System.Collections.Generic.KeyNotFoundException for an
    // absent key; set_Item adds or replaces.
    V GetItem(const K& key) const
    {
        const int32_t index = FindEntry(key);
        if (index < 0)
            RaiseKeyNotFoundException();
        return m_Entries->Data()[index].value;
    }
    void SetItem(const K& key, const V& value) { Insert(key, value, true); }
    // A present key raises System.ArgumentException.
    void Add(const K& key, const V& value) { Insert(key, value, false); }
    bool TryGetValue(const K& key, V& value) const
    {
        const int32_t index = FindEntry(key);
        value = index < 0 ? V() : m_Entries->Data()[index].value;
        return index >= 0;
    }
    bool ContainsKey(const K& key) const { return FindEntry(key) >= 0; }
    bool ContainsValue(const V& value) const;
    bool Remove(const K& key);
    void Clear();

    Ref<IEnumerator<Pair>> GetTypedEnumerator() override;
    Ref<managed::IEnumerator> GetEnumerator() override { return GetTypedEnumerator(); }

    static const Class* EnumeratorDefinition() { return GetDictionaryEnumeratorDefinition(); }
    // One step of an enumeration (CollectionEnumerator.h): the pairs in the
    // order of the entry array, skipping free slots.
    bool NextItem(int32_t& cursor, Pair& item) const
    {
        while (cursor < m_Count)
        {
            const Entry& entry = m_Entries->Data()[cursor++];
            if (entry.hashCode >= 0)
            {
                item = Pair{entry.key, entry.value};
                return true;
            }
        }
        return false;
    }
    CollectionIterator<Dictionary, Pair> begin() const { return CollectionIterator<Dictionary, Pair>(this); }
    std::default_sentinel_t end() const { return {}; }

private:
    static int32_t HashOf(const K& key)
    {
        if constexpr (requires { key.GetObject(); })
        {
            if (!key)
                RaiseArgumentNullException("key");
        }
        return DefaultEqualityComparer<K>::GetHashCode(key) & 0x7FFFFFFF;
    }
    void Initialize(int32_t capacity)
    {
        const int32_t size = GetHashPrime(capacity);
        m_Buckets = NewArray<int32_t>(size);
        m_Entries = NewArray<Entry>(size);
        m_FreeList = -1;
    }
    int32_t FindEntry(const K& key) const;
    void Insert(const K& key, const V& value, bool replace);
    void Resize();

    Ref<Array<int32_t>> m_Buckets; // 1 + the first slot of each chain; 0 for none
    Ref<Array<Entry>> m_Entries;
    int32_t m_Count = 0; // slots used so far, free ones included
    int32_t m_Version = 0;
    int32_t m_FreeList = -1;
    int32_t m_FreeCount = 0;
};

template <class K, class V> int32_t Dictionary<K, V>::FindEntry(const K& key) const
{
    const int32_t hash = HashOf(key);
    if (!m_Buckets)
        return -1;
    int32_t steps = 0;
    for (int32_t i = m_Buckets->Data()[hash % m_Buckets->GetLength()] - 1; i >= 0; i = m_Entries->Data()[i].next)
    {
        // Equals may run managed code; every step reads the arrays afresh.
        if (m_Entries->Data()[i].hashCode == hash && DefaultEqualityComparer<K>::Equals(m_Entries->Data()[i].key, key))
            return i;
        if (++steps > m_Entries->GetLength())
            RaiseConcurrentChange();
    }
    return -1;
}

template <class K, class V> void Dictionary<K, V>::Insert(const K& key, const V& value, bool replace)
{
    const int32_t hash = HashOf(key);
    const K keyCopy = key; // the arguments may live in the entry array that growing replaces
    const V valueCopy = value;
    if (!m_Buckets)
        Initialize(0);
    const int32_t version = m_Version;
    const int32_t found = FindEntry(keyCopy);
    if (m_Version != version)
        RaiseConcurrentChange();
    if (found >= 0)
    {
        if (!replace)
            RaiseArgumentException("An item with the same key has already been added.");
        m_Entries->Data()[found].value = valueCopy;
        ++m_Version;
        return;
    }
    int32_t index;
    if (m_FreeCount > 0)
    {
        index = m_FreeList;
        m_FreeList = m_Entries->Data()[index].next;
        --m_FreeCount;
    }
    else
    {
        if (m_Count == m_Entries->GetLength())
            Resize();
        index = m_Count++;
    }
    int32_t& bucket = m_Buckets->Data()[hash % m_Buckets->GetLength()];
    m_Entries->Data()[index] = Entry{hash, bucket - 1, keyCopy, valueCopy};
    bucket = index + 1;
    ++m_Version;
}

template <class K, class V> void Dictionary<K, V>::Resize()
{
    if (m_Count >= kMaxCollectionArrayLength)
        RaiseOutOfMemoryException();
    const int32_t size = GetHashPrime(m_Count > kMaxCollectionArrayLength / 2 ? kMaxCollectionArrayLength : m_Count * 2);
    Ref<Array<int32_t>> buckets = NewArray<int32_t>(size);
    Ref<Array<Entry>> entries = NewArray<Entry>(size);
    for (int32_t i = 0; i < m_Count; ++i)
    {
        Entry& entry = entries->Data()[i];
        entry = m_Entries->Data()[i];
        if (entry.hashCode >= 0)
        {
            int32_t& bucket = buckets->Data()[entry.hashCode % size];
            entry.next = bucket - 1;
            bucket = i + 1;
        }
    }
    m_Buckets = buckets;
    m_Entries = entries;
}

template <class K, class V> bool Dictionary<K, V>::ContainsValue(const V& value) const
{
    for (int32_t i = 0; i < m_Count; ++i)
        if (m_Entries->Data()[i].hashCode >= 0 && DefaultEqualityComparer<V>::Equals(m_Entries->Data()[i].value, value))
            return true;
    return false;
}

template <class K, class V> bool Dictionary<K, V>::Remove(const K& key)
{
    const int32_t hash = HashOf(key);
    if (!m_Buckets)
        return false;
    const int32_t version = m_Version;
    const int32_t index = FindEntry(key);
    if (m_Version != version)
        RaiseConcurrentChange();
    if (index < 0)
        return false;
    // Unlink the slot from its chain.
    int32_t& head = m_Buckets->Data()[hash % m_Buckets->GetLength()];
    Entry* entries = m_Entries->Data();
    if (head - 1 == index)
        head = entries[index].next + 1;
    else
    {
        int32_t previous = head - 1;
        while (entries[previous].next != index)
            previous = entries[previous].next;
        entries[previous].next = entries[index].next;
    }
    entries[index] = Entry{-1, m_FreeList, K(), V()};
    m_FreeList = index;
    ++m_FreeCount;
    ++m_Version;
    return true;
}

template <class K, class V> void Dictionary<K, V>::Clear()
{
    if (m_Count > 0)
    {
        std::fill(m_Buckets->Data(), m_Buckets->Data() + m_Buckets->GetLength(), 0);
        std::fill(m_Entries->Data(), m_Entries->Data() + m_Count, Entry{0, 0, K(), V()});
        m_Count = 0;
        m_FreeList = -1;
        m_FreeCount = 0;
    }
    ++m_Version;
}

template <class K, class V> Ref<IEnumerator<KeyValuePair<K, V>>> Dictionary<K, V>::GetTypedEnumerator()
{
    return New<CollectionEnumerator<Dictionary, Pair>>(this);
}
} // namespace managed::Collections::Generic

#include "Host/ManagedRuntime/Describe.h"

namespace managed::Collections::Generic
{
template <class K, class V> const Class* KeyValuePair<K, V>::StaticClass()
{
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<KeyValuePair>);
}

template <class K, class V> void KeyValuePair<K, V>::Describe(ClassBuilder<KeyValuePair>& d)
{
    d.GenericInstanceOf(GetKeyValuePairDefinition(), {ClassOf<K>::Get(), ClassOf<V>::Get()}).Serializable();
    d.Field("key", &KeyValuePair::key, kFieldPrivate);
    d.Field("value", &KeyValuePair::value, kFieldPrivate);
    d.template Property<&KeyValuePair::GetKey>("Key");
    d.template Property<&KeyValuePair::GetValue>("Value");
}

template <class K, class V> const Class* DictionaryEntry<K, V>::StaticClass()
{
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<DictionaryEntry>);
}

template <class K, class V> void DictionaryEntry<K, V>::Describe(ClassBuilder<DictionaryEntry>& d)
{
    d.GenericInstanceOf(GetDictionaryEntryDefinition(), {ClassOf<K>::Get(), ClassOf<V>::Get()});
    d.Field("hashCode", &DictionaryEntry::hashCode, kFieldPublic);
    d.Field("next", &DictionaryEntry::next, kFieldPublic);
    d.Field("key", &DictionaryEntry::key, kFieldPublic);
    d.Field("value", &DictionaryEntry::value, kFieldPublic);
}

template <class K, class V> const Class* Dictionary<K, V>::StaticClass()
{
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<Dictionary>);
}

template <class K, class V> void Dictionary<K, V>::Describe(ClassBuilder<Dictionary>& d)
{
    d.GenericInstanceOf(GetDictionaryDefinition(), {ClassOf<K>::Get(), ClassOf<V>::Get()}).Serializable();
    d.template Implements<IEnumerable<Pair>>();
    d.Field("_buckets", &Dictionary::m_Buckets, kFieldPrivate);
    d.Field("_entries", &Dictionary::m_Entries, kFieldPrivate);
    d.Field("_count", &Dictionary::m_Count, kFieldPrivate);
    d.Field("_version", &Dictionary::m_Version, kFieldPrivate);
    d.Field("_freeList", &Dictionary::m_FreeList, kFieldPrivate);
    d.Field("_freeCount", &Dictionary::m_FreeCount, kFieldPrivate);
    d.template Property<&Dictionary::GetCount>("Count");
    d.template Property<&Dictionary::GetItem, &Dictionary::SetItem>("Item").Params({"key"});
    d.template Method<&Dictionary::Add>("Add").Params({"key", "value"});
    d.template Method<&Dictionary::TryGetValue>("TryGetValue").Params({"key", "value"}).Out(1);
    d.template Method<&Dictionary::ContainsKey>("ContainsKey").Params({"key"});
    d.template Method<&Dictionary::ContainsValue>("ContainsValue").Params({"value"});
    d.template Method<&Dictionary::Remove>("Remove").Params({"key"});
    d.template Method<&Dictionary::Clear>("Clear");
    d.template Method<&Dictionary::GetTypedEnumerator>("GetEnumerator", kMethodPublic | kMethodVirtual);
}

} // namespace managed::Collections::Generic
