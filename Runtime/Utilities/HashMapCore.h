#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Allocator/MemoryLabels.h"

// The open-addressing table under every engine hash map and set.
//
// A bucket is {stored hash, key, value}: the stored hash is the key's 32-bit
// hash with its two low bits cleared, so it never equals the markers of an empty
// (0xFFFFFFFF) or deleted (0xFFFFFFFE) bucket. The bucket count is a power of
// two; a search starts at bucket (hash >> 3) & (count - 1) and steps 1, 2, 3, ...
// buckets further on, wrapping, until it meets the key or an empty bucket;
// deleted buckets are passed over. A table with no entries of its own points at
// one shared, read-only bucket array, so an empty table allocates nothing.

namespace hash_detail
{
constexpr uint32_t kEmptyHash = 0xFFFFFFFFu;
constexpr uint32_t kDeletedHash = 0xFFFFFFFEu;
constexpr uint32_t kStoredHashMask = ~3u;
constexpr size_t kMinBucketCount = 64;
constexpr size_t kMaxBucketSize = 128;

// The single empty bucket that every empty table points at.
const void* SharedEmptyBuckets();
// Buckets whose stored hashes (each bucket's first field) read empty.
void* AllocateBuckets(size_t bucketCount, size_t bucketSize, size_t alignment, MemLabelId label);
// Insertions a table of this many buckets takes before it regrows; a quarter
// of the buckets stay empty so that every search ends at an empty bucket.
size_t InsertBudget(size_t bucketCount);
// Bucket count after the insert budget ran out: 64 for the shared table, twice
// the count when live entries fill half of it, else the same count (dropping
// the deleted buckets).
size_t RegrowBucketCount(size_t bucketCount, size_t liveCount);
// Smallest power of two of at least `bucketCount` buckets whose budget holds
// `liveCount` entries.
size_t BucketCountFor(size_t bucketCount, size_t liveCount);
} // namespace hash_detail

// Frees a table's bucket array; the shared empty array is skipped.
void DestroyHashStorage(void* buckets, MemLabelId label);

// Robert Jenkins' 32-bit integer hash.
inline uint32_t JenkinsHash32(uint32_t a)
{
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

struct HashKeyEqual
{
    template <class Key> bool operator()(const Key& a, const Key& b) const { return a == b; }
};

// The value of a set's buckets: takes no room and is never built.
struct HashSetNoValue
{
};

template <class Key, class Value> struct HashBucket
{
    uint32_t hash; // stays the first field: the byte-level helpers write it
    Key key;
    [[no_unique_address]] Value value;
};

// Iterates the live buckets in table order. Dereferencing gives the bucket;
// KeysOnly iterators (sets) give the key.
template <class Bucket, bool KeysOnly> class HashTableIterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::conditional_t<KeysOnly, decltype(Bucket::key), std::remove_const_t<Bucket>>;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<KeysOnly, const value_type&, Bucket&>;
    using pointer = std::remove_reference_t<reference>*;

    HashTableIterator() = default;
    HashTableIterator(Bucket* bucket, Bucket* end) : m_Bucket(bucket), m_End(end) { SkipFree(); }

    reference operator*() const
    {
        if constexpr (KeysOnly)
            return m_Bucket->key;
        else
            return *m_Bucket;
    }
    pointer operator->() const { return &**this; }
    HashTableIterator& operator++()
    {
        ++m_Bucket;
        SkipFree();
        return *this;
    }
    HashTableIterator operator++(int)
    {
        HashTableIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const HashTableIterator& other) const { return m_Bucket == other.m_Bucket; }

    Bucket* GetBucket() const { return m_Bucket; }

private:
    void SkipFree()
    {
        while (m_Bucket != m_End && m_Bucket->hash >= hash_detail::kDeletedHash)
            ++m_Bucket;
    }

    Bucket* m_Bucket = nullptr;
    Bucket* m_End = nullptr;
};

// The table itself. Callers pass the hash with every key; HashMap, HashSet and
// PairHashMap are the named forms that compute it (or take it from the caller).
template <class Key, class Value, class Equal = HashKeyEqual> class HashTable
{
public:
    using Bucket = HashBucket<Key, Value>;
    static constexpr bool kValueless = std::is_same_v<Value, HashSetNoValue>;

    static_assert(sizeof(Bucket) <= hash_detail::kMaxBucketSize, "buckets larger than the shared empty bucket");

    explicit HashTable(MemLabelId label) : m_Label(label) {}
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    HashTable(HashTable&& other) noexcept { TakeFrom(other); }
    HashTable& operator=(HashTable&& other) noexcept
    {
        if (this != &other)
        {
            ClearDealloc();
            TakeFrom(other);
        }
        return *this;
    }
    ~HashTable() { ClearDealloc(); }

    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    size_t bucket_count() const { return m_Mask + 1; }
    MemLabelId get_memory_label() const { return m_Label; }
    Bucket* Buckets() const { return m_Buckets; }
    Bucket* BucketsEnd() const { return m_Buckets + bucket_count(); }

    // The bucket holding key, or BucketsEnd() when absent.
    Bucket* FindBucket(const Key& key, uint32_t hash) const
    {
        const uint32_t stored = hash & hash_detail::kStoredHashMask;
        size_t index = (stored >> 3) & m_Mask;
        for (size_t step = 1; step <= bucket_count(); ++step)
        {
            Bucket& bucket = m_Buckets[index];
            if (bucket.hash == stored && Equal{}(bucket.key, key))
                return &bucket;
            if (bucket.hash == hash_detail::kEmptyHash)
                break;
            index = (index + step) & m_Mask;
        }
        return BucketsEnd();
    }

    // The bucket holding key and true when it was added (the value built from
    // valueArgs); a present key keeps its value.
    template <class... ValueArgs> std::pair<Bucket*, bool> InsertBucket(const Key& key, uint32_t hash, ValueArgs&&... valueArgs)
    {
        const uint32_t stored = hash & hash_detail::kStoredHashMask;
        Bucket* slot = Probe(key, stored);
        if (slot->hash == stored)
            return {slot, false};
        if (slot->hash == hash_detail::kEmptyHash && m_FreeBuckets == 0)
        {
            if constexpr (kValueless)
            {
                Rebuild(hash_detail::RegrowBucketCount(bucket_count(), m_Count));
                return Place(Probe(key, stored), stored, key);
            }
            else
            {
                // The arguments may refer to entries that the rebuild moves.
                Value value(std::forward<ValueArgs>(valueArgs)...);
                Rebuild(hash_detail::RegrowBucketCount(bucket_count(), m_Count));
                return Place(Probe(key, stored), stored, key, std::move(value));
            }
        }
        return Place(slot, stored, key, std::forward<ValueArgs>(valueArgs)...);
    }

    // Marks the bucket deleted; its entry is destroyed.
    void EraseBucket(Bucket* bucket)
    {
        DestroyEntry(*bucket);
        bucket->hash = hash_detail::kDeletedHash;
        --m_Count;
    }

    bool Erase(const Key& key, uint32_t hash)
    {
        Bucket* bucket = FindBucket(key, hash);
        if (bucket == BucketsEnd())
            return false;
        EraseBucket(bucket);
        return true;
    }

    // Empties the table and keeps its buckets.
    void Clear()
    {
        if (m_Buckets == SharedEmpty())
            return;
        for (Bucket* b = m_Buckets; b != BucketsEnd(); ++b)
        {
            if (b->hash < hash_detail::kDeletedHash)
                DestroyEntry(*b);
            b->hash = hash_detail::kEmptyHash;
        }
        m_Count = 0;
        m_FreeBuckets = hash_detail::InsertBudget(bucket_count());
    }

    // Empties the table and frees its buckets; it points at the shared empty
    // array again.
    void ClearDealloc()
    {
        DestroyEntries();
        DestroyHashStorage(m_Buckets, m_Label);
        m_Buckets = SharedEmpty();
        m_Mask = 0;
        m_Count = 0;
        m_FreeBuckets = 0;
    }

    // Rebuilds the table with the power of two of at least bucketCount buckets,
    // never too few for the live entries.
    void Resize(size_t bucketCount)
    {
        if (bucketCount == 0 && m_Count == 0)
            return ClearDealloc();
        Rebuild(hash_detail::BucketCountFor(bucketCount, m_Count));
    }

    // Grows to at least bucketCount buckets when the table has fewer.
    void Reserve(size_t bucketCount)
    {
        if (bucket_count() < bucketCount)
            Resize(bucketCount);
    }

private:
    static Bucket* SharedEmpty() { return static_cast<Bucket*>(const_cast<void*>(hash_detail::SharedEmptyBuckets())); }

    // The bucket holding key, else the bucket an insert would use: the first
    // deleted one on the way, else the empty one that ended the search.
    Bucket* Probe(const Key& key, uint32_t stored) const
    {
        Bucket* reusable = nullptr;
        size_t index = (stored >> 3) & m_Mask;
        for (size_t step = 1;; ++step)
        {
            Bucket& bucket = m_Buckets[index];
            if (bucket.hash == stored && Equal{}(bucket.key, key))
                return &bucket;
            if (bucket.hash == hash_detail::kEmptyHash)
                return reusable ? reusable : &bucket;
            if (bucket.hash == hash_detail::kDeletedHash && !reusable)
                reusable = &bucket;
            index = (index + step) & m_Mask;
        }
    }

    template <class... ValueArgs> std::pair<Bucket*, bool> Place(Bucket* slot, uint32_t stored, const Key& key, ValueArgs&&... valueArgs)
    {
        if (slot->hash == hash_detail::kEmptyHash)
            --m_FreeBuckets;
        ::new (static_cast<void*>(&slot->key)) Key(key);
        if constexpr (!kValueless)
            ::new (static_cast<void*>(&slot->value)) Value(std::forward<ValueArgs>(valueArgs)...);
        slot->hash = stored;
        ++m_Count;
        return {slot, true};
    }

    void Rebuild(size_t bucketCount)
    {
        Bucket* fresh = static_cast<Bucket*>(hash_detail::AllocateBuckets(bucketCount, sizeof(Bucket), alignof(Bucket), m_Label));
        const size_t mask = bucketCount - 1;
        for (Bucket* b = m_Buckets; b != BucketsEnd(); ++b)
        {
            if (b->hash >= hash_detail::kDeletedHash)
                continue;
            size_t index = (b->hash >> 3) & mask;
            for (size_t step = 1; fresh[index].hash != hash_detail::kEmptyHash; ++step)
                index = (index + step) & mask;
            Bucket& target = fresh[index];
            ::new (static_cast<void*>(&target.key)) Key(std::move(b->key));
            if constexpr (!kValueless)
                ::new (static_cast<void*>(&target.value)) Value(std::move(b->value));
            target.hash = b->hash;
            DestroyEntry(*b);
        }
        DestroyHashStorage(m_Buckets, m_Label);
        m_Buckets = fresh;
        m_Mask = mask;
        m_FreeBuckets = hash_detail::InsertBudget(bucketCount) - m_Count;
    }

    static void DestroyEntry(Bucket& bucket)
    {
        bucket.key.~Key();
        if constexpr (!kValueless)
            bucket.value.~Value();
    }

    void DestroyEntries()
    {
        if constexpr (!std::is_trivially_destructible_v<Key> || !std::is_trivially_destructible_v<Value>)
        {
            if (m_Count == 0)
                return;
            for (Bucket* b = m_Buckets; b != BucketsEnd(); ++b)
                if (b->hash < hash_detail::kDeletedHash)
                    DestroyEntry(*b);
        }
    }

    void TakeFrom(HashTable& other)
    {
        m_Buckets = other.m_Buckets;
        m_Mask = other.m_Mask;
        m_Count = other.m_Count;
        m_FreeBuckets = other.m_FreeBuckets;
        m_Label = other.m_Label;
        other.m_Buckets = SharedEmpty();
        other.m_Mask = 0;
        other.m_Count = 0;
        other.m_FreeBuckets = 0;
    }

    Bucket* m_Buckets = SharedEmpty();
    size_t m_Mask = 0;
    size_t m_Count = 0;
    size_t m_FreeBuckets = 0; // insertions into empty buckets left before a regrow
    MemLabelId m_Label;
};
