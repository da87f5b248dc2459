/*
 * Wraps a hash table whose key is two pointers, compared by address and by position, so (a, b) and
 * (b, a) are different entries. Lookup, insertion and erasing by pair pack the pointers into a key
 * and hand it to the table with the caller's hash; nothing here computes or checks that hash, or
 * dereferences the pointers.
 */
#pragma once

#include <cstdint>

#include "Runtime/Utilities/HashMapCore.h"

// Map from an ordered pair of pointers to a 32-bit value; the caller supplies
// each pair's hash (the same pair must always come with the same hash).
struct PairHashKey
{
    const void* first;
    const void* second;

    bool operator==(const PairHashKey& other) const = default;
};

class PairHashMap
{
public:
    using Table = HashTable<PairHashKey, int32_t>;
    using Bucket = Table::Bucket;
    using iterator = HashTableIterator<Bucket, false>;

    // With 8-byte pointers this adds up as 4 bytes of hash, 4 of padding, 8 + 8 of pointers, 4 of
    // value and 4 of tail padding.
    static_assert(sizeof(Bucket) == 32, "pair buckets are {hash, first, second, value} in 32 bytes");

    explicit PairHashMap(MemLabelId label = kMemHashMap) : m_Table(label) {}

    size_t size() const { return m_Table.size(); }
    bool empty() const { return m_Table.empty(); }
    size_t bucket_count() const { return m_Table.bucket_count(); }
    MemLabelId get_memory_label() const { return m_Table.get_memory_label(); }

    iterator begin() const { return {m_Table.Buckets(), m_Table.Buckets(), m_Table.BucketsEnd()}; }
    iterator end() const { return {m_Table.Buckets(), m_Table.BucketsEnd(), m_Table.BucketsEnd(), hash_detail::AtEntry{}}; }

    iterator Find(const void* first, const void* second, uint32_t hash) const
    {
        return {m_Table.Buckets(), m_Table.FindBucket({first, second}, hash), m_Table.BucketsEnd(), hash_detail::AtEntry{}};
    }
    std::pair<iterator, bool> Insert(const void* first, const void* second, uint32_t hash, int32_t value)
    {
        const auto [bucket, added] = m_Table.InsertBucket({first, second}, hash, value);
        // The iterator is built on the bucket the table returned, so the caller reaches the entry
        // without a second lookup.
        return {iterator(m_Table.Buckets(), bucket, m_Table.BucketsEnd(), hash_detail::AtEntry{}), added};
    }
    bool Erase(const void* first, const void* second, uint32_t hash) { return m_Table.Erase({first, second}, hash); }
    void Erase(iterator position) { m_Table.EraseBucket(position.GetBucket()); }

    void Clear() { m_Table.Clear(); }
    void ClearDealloc() { m_Table.ClearDealloc(); }
    void Resize(size_t bucketCount) { m_Table.Resize(bucketCount); }
    void Reserve(size_t bucketCount) { m_Table.Reserve(bucketCount); }

private:
    Table m_Table;
};
