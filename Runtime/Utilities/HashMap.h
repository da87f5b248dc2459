#pragma once

#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "Runtime/Utilities/HashMapCore.h"
#include "Runtime/Utilities/HashMapFwd.h"

// Hash maps of the engine: the open-addressing table of HashMapCore.h with the
// hash computed from the key. Insert leaves a present key's value unchanged;
// Find answers end() when the key is absent.

struct JenkinsHasher32
{
    uint32_t operator()(int32_t key) const { return JenkinsHash32(static_cast<uint32_t>(key)); }
};

// The Jenkins hashes of both halves, xored. With SSE2 both halves go through
// the rounds side by side in one register: the same bits in about half the
// instructions, which is what a lookup's time is mostly spent on.
struct UInt64Hasher
{
    uint32_t operator()(uint64_t key) const
    {
#if defined(__SSE2__) && defined(__x86_64__)
        __m128i a = _mm_cvtsi64_si128(static_cast<long long>(key));
        a = _mm_add_epi32(_mm_add_epi32(a, _mm_set1_epi32(0x7ED55D16)), _mm_slli_epi32(a, 12));
        a = _mm_xor_si128(_mm_xor_si128(a, _mm_set1_epi32(static_cast<int>(0xC761C23Cu))), _mm_srli_epi32(a, 19));
        a = _mm_add_epi32(_mm_add_epi32(a, _mm_set1_epi32(0x165667B1)), _mm_slli_epi32(a, 5));
        a = _mm_xor_si128(_mm_add_epi32(a, _mm_set1_epi32(static_cast<int>(0xD3A2646Cu))), _mm_slli_epi32(a, 9));
        a = _mm_add_epi32(_mm_add_epi32(a, _mm_set1_epi32(static_cast<int>(0xFD7046C5u))), _mm_slli_epi32(a, 3));
        a = _mm_xor_si128(_mm_xor_si128(a, _mm_set1_epi32(static_cast<int>(0xB55A4F09u))), _mm_srli_epi32(a, 16));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_xor_si128(a, _mm_srli_epi64(a, 32))));
#else
        return JenkinsHash32(static_cast<uint32_t>(key)) ^ JenkinsHash32(static_cast<uint32_t>(key >> 32));
#endif
    }
};

struct PointerHasher
{
    template <class T> uint32_t operator()(T* pointer) const
    {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)) * 1419247029u;
    }
};

template <class Key, class Value, class Hasher, class Equal> class HashMap
{
public:
    using Table = HashTable<Key, Value, Equal>;
    using Bucket = typename Table::Bucket;
    using iterator = HashTableIterator<Bucket, false>;
    using const_iterator = HashTableIterator<const Bucket, false>;

    explicit HashMap(MemLabelId label = kMemHashMap) : m_Table(label) {}

    size_t size() const { return m_Table.size(); }
    bool empty() const { return m_Table.empty(); }
    size_t bucket_count() const { return m_Table.bucket_count(); }
    MemLabelId get_memory_label() const { return m_Table.get_memory_label(); }

    iterator begin() { return {m_Table.Buckets(), m_Table.Buckets(), m_Table.BucketsEnd()}; }
    iterator end() { return {m_Table.Buckets(), m_Table.BucketsEnd(), m_Table.BucketsEnd(), hash_detail::AtEntry{}}; }
    const_iterator begin() const { return {m_Table.Buckets(), m_Table.Buckets(), m_Table.BucketsEnd()}; }
    const_iterator end() const { return {m_Table.Buckets(), m_Table.BucketsEnd(), m_Table.BucketsEnd(), hash_detail::AtEntry{}}; }

    iterator Find(const Key& key) { return {m_Table.Buckets(), m_Table.FindBucket(key, Hasher{}(key)), m_Table.BucketsEnd(), hash_detail::AtEntry{}}; }
    const_iterator Find(const Key& key) const { return {m_Table.Buckets(), m_Table.FindBucket(key, Hasher{}(key)), m_Table.BucketsEnd(), hash_detail::AtEntry{}}; }

    template <class V> std::pair<iterator, bool> Insert(const Key& key, V&& value)
    {
        const auto [bucket, added] = m_Table.InsertBucket(key, Hasher{}(key), std::forward<V>(value));
        return {iterator(m_Table.Buckets(), bucket, m_Table.BucketsEnd(), hash_detail::AtEntry{}), added};
    }

    bool Erase(const Key& key) { return m_Table.Erase(key, Hasher{}(key)); }
    void Erase(iterator position) { m_Table.EraseBucket(position.GetBucket()); }

    void Clear() { m_Table.Clear(); }
    void ClearDealloc() { m_Table.ClearDealloc(); }
    void Resize(size_t bucketCount) { m_Table.Resize(bucketCount); }
    void Reserve(size_t bucketCount) { m_Table.Reserve(bucketCount); }

private:
    Table m_Table;
};

// Keyed by a 32-bit integer.
template <class Value> using HashMap32 = HashMap<int32_t, Value, JenkinsHasher32>;

// Keyed by a 64-bit value; the hash mixes both halves.
template <class Value> using UInt64HashMap = HashMap<uint64_t, Value, UInt64Hasher>;

// Keyed by a pointer.
template <class Key, class Value> using PointerHashMap = HashMap<Key, Value, PointerHasher>;
