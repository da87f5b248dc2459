#pragma once

#include "Runtime/Utilities/HashMapCore.h"
#include "Runtime/Utilities/HashMapFwd.h"

// Hash set of the engine: the open-addressing table of HashMapCore.h without
// values. Inserting a present key leaves the set unchanged; iteration visits the
// keys in table order.
template <class Key, class Hasher, class Equal> class HashSet
{
public:
    using Table = HashTable<Key, HashSetNoValue, Equal>;
    using Bucket = typename Table::Bucket;
    using iterator = HashTableIterator<const Bucket, true>;
    using const_iterator = iterator;

    explicit HashSet(MemLabelId label = kMemHashMap) : m_Table(label) {}

    size_t size() const { return m_Table.size(); }
    bool empty() const { return m_Table.empty(); }
    size_t bucket_count() const { return m_Table.bucket_count(); }
    MemLabelId get_memory_label() const { return m_Table.get_memory_label(); }

    iterator begin() const { return {m_Table.Buckets(), m_Table.Buckets(), m_Table.BucketsEnd()}; }
    iterator end() const { return {m_Table.Buckets(), m_Table.BucketsEnd(), m_Table.BucketsEnd(), hash_detail::AtEntry{}}; }

    iterator Find(const Key& key) const { return {m_Table.Buckets(), m_Table.FindBucket(key, Hasher{}(key)), m_Table.BucketsEnd(), hash_detail::AtEntry{}}; }
    bool Contains(const Key& key) const { return m_Table.FindBucket(key, Hasher{}(key)) != m_Table.BucketsEnd(); }

    std::pair<iterator, bool> Insert(const Key& key)
    {
        const auto [bucket, added] = m_Table.InsertBucket(key, Hasher{}(key));
        return {iterator(m_Table.Buckets(), bucket, m_Table.BucketsEnd(), hash_detail::AtEntry{}), added};
    }

    bool Erase(const Key& key) { return m_Table.Erase(key, Hasher{}(key)); }
    void Erase(iterator position) { m_Table.EraseBucket(const_cast<Bucket*>(position.GetBucket())); }

    void Clear() { m_Table.Clear(); }
    void ClearDealloc() { m_Table.ClearDealloc(); }
    // Rebuilds with at least bucketCount buckets (a power of two), never too
    // few for the keys held.
    void Resize(size_t bucketCount) { m_Table.Resize(bucketCount); }
    void Reserve(size_t bucketCount) { m_Table.Reserve(bucketCount); }

private:
    Table m_Table;
};
