#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Logging/LogAssert.h"

// The open-addressing table under every engine hash map and set.
//
// A bucket is {stored hash, key, value}: the stored hash is the key's 32-bit
// hash with its two low bits cleared, so it never equals the markers of an empty
// (0xFFFFFFFF) or deleted (0xFFFFFFFE) bucket. The bucket count is a power of
// two; a search starts at bucket (hash >> 3) & (count - 1) and steps 1, 2, 3, ...
// buckets further on, wrapping, until it meets the key or an empty bucket;
// deleted buckets are passed over. A table with no entries of its own points at
// one shared, read-only bucket array, so an empty table allocates nothing.
//
// Behind the buckets, in the same block, lies one control byte a bucket: 0xFF
// empty, 0xFE deleted, else the top seven bits of the stored hash. The first
// fifteen control bytes are repeated past the last one (for tables of fewer
// than 16 buckets: byte count + j repeats byte (count + j) & (count - 1)), so
// that the 16 bytes from a search's first bucket hold its first six probes
// (offsets 0, 1, 3, 6, 10 and 15) at once. A search compares those 16 bytes
// with the key's hash fragment and with the empty marker, and reads a bucket
// only where the fragment matches: most searches for absent keys end in one
// cache line without touching a bucket.

namespace hash_detail
{
constexpr uint32_t kEmptyHash = 0xFFFFFFFFu;
constexpr uint32_t kDeletedHash = 0xFFFFFFFEu;
constexpr uint32_t kStoredHashMask = ~3u;
constexpr size_t kMinBucketCount = 64;
constexpr size_t kMaxBucketSize = 128;

constexpr uint8_t kControlEmpty = 0xFF;
constexpr uint8_t kControlDeleted = 0xFE;
constexpr size_t kGroupWidth = 16;
// Bits of a 16-byte group that hold the probes at offsets 0, 1, 3, 6, 10, 15.
constexpr uint32_t kGroupProbeBits = (1u << 0) | (1u << 1) | (1u << 3) | (1u << 6) | (1u << 10) | (1u << 15);
// Probes a group covers; the next one lies 21 buckets past the first.
constexpr size_t kGroupProbeCount = 6;

inline uint8_t ControlFragment(uint32_t storedHash)
{
    return static_cast<uint8_t>(storedHash >> 25);
}

// Marks an iterator made at a live bucket or the end.
struct AtEntry
{
};

// Control bytes that follow a table's buckets.
inline size_t ControlBytes(size_t bucketCount)
{
    return bucketCount + kGroupWidth;
}

// Masks of the 16 control bytes from `control`: bit i set where byte i equals
// `fragment`, where it is empty, where it is deleted.
struct GroupMasks
{
    uint32_t match;
    uint32_t empty;
    uint32_t deleted;
};

inline GroupMasks MatchGroup(const uint8_t* control, uint8_t fragment)
{
#if defined(__SSE2__)
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(control));
    // Four copies of the byte by one multiply; SSE2 has no byte broadcast.
    const __m128i fragments = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(fragment * 0x01010101u)), 0);
    return {static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(group, fragments))),
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(group, _mm_set1_epi8(static_cast<char>(kControlEmpty))))),
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(group, _mm_set1_epi8(static_cast<char>(kControlDeleted)))))};
#else
    GroupMasks masks{0, 0, 0};
    for (uint32_t i = 0; i < kGroupWidth; ++i)
    {
        masks.match |= uint32_t(control[i] == fragment) << i;
        masks.empty |= uint32_t(control[i] == kControlEmpty) << i;
        masks.deleted |= uint32_t(control[i] == kControlDeleted) << i;
    }
    return masks;
#endif
}

// The single empty bucket that every empty table points at, followed by
// control bytes that all read empty.
const void* SharedEmptyBuckets();
// Buckets whose stored hashes (each bucket's first field) read empty, followed
// by ControlBytes(bucketCount) empty control bytes.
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
// KeysOnly iterators (sets) give the key. The walk reads the control bytes
// behind the buckets, 16 at a time, and touches only the live buckets: a live
// bucket's control byte is its hash fragment (top bit clear), a free one's has
// the top bit set.
template <class Bucket, bool KeysOnly> class HashTableIterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::conditional_t<KeysOnly, decltype(Bucket::key), std::remove_const_t<Bucket>>;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<KeysOnly, const value_type&, Bucket&>;
    using pointer = std::remove_reference_t<reference>*;

    HashTableIterator() = default;
    // From `bucket` of the table [begin, end), to its first live bucket on.
    HashTableIterator(Bucket* begin, Bucket* bucket, Bucket* end)
        : m_Bucket(bucket), m_Control(ControlOf(begin, bucket, end)), m_ControlEnd(ControlOf(begin, end, end))
    {
        SkipFree();
    }
    // At a live bucket or the end, as searches and end() give: nothing to skip.
    HashTableIterator(Bucket* begin, Bucket* bucket, Bucket* end, hash_detail::AtEntry)
        : m_Bucket(bucket), m_Control(ControlOf(begin, bucket, end)), m_ControlEnd(ControlOf(begin, end, end)), m_Live(bucket != end ? 1u : 0u)
    {
        DebugAssert(m_Bucket == end || m_Bucket->hash < hash_detail::kDeletedHash);
    }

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
        // The next live bucket of the bytes already read, else read on. An
        // entry erased since those bytes were read is passed over: its byte
        // is checked again (a read the walk's next step does not wait for).
        const uint32_t rest = m_Live >> 1;
        if (rest != 0)
        {
            const uint32_t skip = static_cast<uint32_t>(__builtin_ctz(rest));
            m_Bucket += skip + 1;
            m_Control += skip + 1;
            m_Live = rest >> skip;
            if (*m_Control < 0x80) [[likely]]
                return *this;
        }
        else
        {
            ++m_Bucket;
            ++m_Control;
        }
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
    // The control bytes start right behind the last bucket.
    static const uint8_t* ControlOf(Bucket* begin, Bucket* bucket, Bucket* end)
    {
        return reinterpret_cast<const uint8_t*>(end) + (bucket - begin);
    }

    // Moves to the first live bucket from here on, or the end, and keeps the
    // live bits of the bytes read from there (bit 0: this bucket). Every
    // control byte of a bucket has 15 more behind it, so a 16-byte read from
    // any bucket's byte stays inside the table; bytes past the last bucket
    // (copies of the first ones) are masked off.
    void SkipFree()
    {
        for (size_t left = static_cast<size_t>(m_ControlEnd - m_Control); left != 0;)
        {
#if defined(__SSE2__)
            uint32_t live = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m_Control)))) & 0xFFFFu;
#else
            uint32_t live = 0;
            for (uint32_t i = 0; i < hash_detail::kGroupWidth; ++i)
                live |= uint32_t(m_Control[i] < 0x80) << i;
#endif
            if (left < hash_detail::kGroupWidth)
                live &= (1u << left) - 1;
            if (live != 0)
            {
                const uint32_t skip = static_cast<uint32_t>(__builtin_ctz(live));
                m_Bucket += skip;
                m_Control += skip;
                m_Live = live >> skip;
                DebugAssert(m_Bucket->hash < hash_detail::kDeletedHash);
                return;
            }
            const size_t step = left < hash_detail::kGroupWidth ? left : hash_detail::kGroupWidth;
            m_Bucket += step;
            m_Control += step;
            left -= step;
        }
        m_Live = 0;
    }

    Bucket* m_Bucket = nullptr;
    const uint8_t* m_Control = nullptr;    // this bucket's control byte
    const uint8_t* m_ControlEnd = nullptr; // one past the last bucket's
    uint32_t m_Live = 0;                   // live bits of the bytes read, from this bucket's on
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
        const size_t first = (stored >> 3) & m_Mask;
        const hash_detail::GroupMasks group = hash_detail::MatchGroup(Control() + first, hash_detail::ControlFragment(stored));
        // A key never lies past the first empty bucket of its search, so a
        // fragment that matches there belongs to another key and fails the
        // full comparison; not masking such probes out saves instructions on
        // every search for the price of a rare bucket read.
        uint32_t candidates = group.match & hash_detail::kGroupProbeBits;
        // Most present keys sit in their first bucket, whose address does not
        // wait for the control bytes: a predicted branch loads it early. It
        // is not marked likely: laid out as the straight path it put three
        // taken jumps on every search for an absent key.
        if (candidates & 1u)
        {
            Bucket& home = m_Buckets[first];
            if (home.hash == stored && Equal{}(home.key, key))
                return &home;
            candidates &= ~1u;
        }
        for (; candidates != 0; candidates &= candidates - 1)
        {
            Bucket& bucket = m_Buckets[(first + static_cast<size_t>(__builtin_ctz(candidates))) & m_Mask];
            if (bucket.hash == stored && Equal{}(bucket.key, key))
                return &bucket;
        }
        if ((group.empty & hash_detail::kGroupProbeBits) != 0)
            return BucketsEnd();
        return FindBeyondGroup(key, stored, first);
    }

    // The bucket holding key and true when it was added (the value built from
    // valueArgs); a present key keeps its value.
    template <class... ValueArgs> std::pair<Bucket*, bool> InsertBucket(const Key& key, uint32_t hash, ValueArgs&&... valueArgs)
    {
        const uint32_t stored = hash & hash_detail::kStoredHashMask;
        // The search answers from the control bytes whether it found the key
        // or which kind of free bucket it chose: a new key's bucket is only
        // written, never read, so the insert does not wait for its cache line.
        ProbeResult slot = Probe(key, stored);
        if (slot.kind == ProbeResult::kFound)
            return {slot.bucket, false};
        if (slot.kind == ProbeResult::kEmpty && m_FreeBuckets == 0)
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
        DebugAssert(bucket >= m_Buckets && bucket < BucketsEnd() && bucket->hash < hash_detail::kDeletedHash);
        DebugAssert(Control()[bucket - m_Buckets] == hash_detail::ControlFragment(bucket->hash));
        DestroyEntry(*bucket);
        bucket->hash = hash_detail::kDeletedHash;
        SetControl(static_cast<size_t>(bucket - m_Buckets), hash_detail::kControlDeleted);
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
        std::memset(Control(), hash_detail::kControlEmpty, hash_detail::ControlBytes(bucket_count()));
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

    uint8_t* Control() const { return reinterpret_cast<uint8_t*>(m_Buckets + bucket_count()); }

    // Writes a bucket's control byte and its copy past the last bucket.
    void SetControl(size_t index, uint8_t value)
    {
        uint8_t* control = Control();
        const size_t count = bucket_count();
        control[index] = value;
        for (size_t copy = index + count; copy < count + hash_detail::kGroupWidth - 1; copy += count)
            control[copy] = value;
    }

    // Probe positions from the seventh on (the first six are the group's).
    struct ProbeCursor
    {
        size_t index;
        size_t step;
    };
    ProbeCursor BeyondGroup(size_t first) const
    {
        return {(first + 21) & m_Mask, hash_detail::kGroupProbeCount + 1};
    }

    [[gnu::noinline]] Bucket* FindBeyondGroup(const Key& key, uint32_t stored, size_t first) const
    {
        const uint8_t* control = Control();
        const uint8_t fragment = hash_detail::ControlFragment(stored);
        for (ProbeCursor probe = BeyondGroup(first); probe.step <= bucket_count(); probe.index = (probe.index + probe.step++) & m_Mask)
        {
            if (control[probe.index] == fragment)
            {
                Bucket& bucket = m_Buckets[probe.index];
                if (bucket.hash == stored && Equal{}(bucket.key, key))
                    return &bucket;
            }
            else if (control[probe.index] == hash_detail::kControlEmpty)
                break;
        }
        return BucketsEnd();
    }

    // What a search for an insert found: the key's bucket, or the bucket the
    // key would go to and whether that bucket is empty or deleted.
    struct ProbeResult
    {
        enum Kind : uint8_t
        {
            kFound,
            kEmpty,
            kDeleted
        };
        Bucket* bucket;
        Kind kind;
    };

    // The bucket holding key, else the bucket an insert would use: the first
    // deleted one on the way, else the empty one that ended the search.
    ProbeResult Probe(const Key& key, uint32_t stored) const
    {
        const size_t first = (stored >> 3) & m_Mask;
        const uint8_t fragment = hash_detail::ControlFragment(stored);
        const hash_detail::GroupMasks group = hash_detail::MatchGroup(Control() + first, fragment);
        const uint32_t empty = group.empty & hash_detail::kGroupProbeBits;
        const uint32_t searched = hash_detail::kGroupProbeBits & (empty ? (empty & (0u - empty)) - 1 : ~0u);
        for (uint32_t candidates = group.match & searched; candidates != 0; candidates &= candidates - 1)
        {
            Bucket& bucket = m_Buckets[(first + static_cast<size_t>(__builtin_ctz(candidates))) & m_Mask];
            if (bucket.hash == stored && Equal{}(bucket.key, key))
                return {&bucket, ProbeResult::kFound};
        }
        const uint32_t deleted = group.deleted & searched;
        Bucket* reusable = deleted ? &m_Buckets[(first + static_cast<size_t>(__builtin_ctz(deleted))) & m_Mask] : nullptr;
        if (empty != 0)
        {
            if (reusable)
                return {reusable, ProbeResult::kDeleted};
            return {&m_Buckets[(first + static_cast<size_t>(__builtin_ctz(empty))) & m_Mask], ProbeResult::kEmpty};
        }

        const uint8_t* control = Control();
        for (ProbeCursor probe = BeyondGroup(first);; probe.index = (probe.index + probe.step++) & m_Mask)
        {
            DebugAssertMsg(probe.step <= bucket_count() + 1, "a hash table without an empty bucket");
            const uint8_t byte = control[probe.index];
            if (byte == fragment)
            {
                Bucket& bucket = m_Buckets[probe.index];
                if (bucket.hash == stored && Equal{}(bucket.key, key))
                    return {&bucket, ProbeResult::kFound};
            }
            else if (byte == hash_detail::kControlEmpty)
            {
                if (reusable)
                    return {reusable, ProbeResult::kDeleted};
                return {&m_Buckets[probe.index], ProbeResult::kEmpty};
            }
            else if (byte == hash_detail::kControlDeleted && !reusable)
                reusable = &m_Buckets[probe.index];
        }
    }

    template <class... ValueArgs> std::pair<Bucket*, bool> Place(ProbeResult slot, uint32_t stored, const Key& key, ValueArgs&&... valueArgs)
    {
        DebugAssert(slot.kind != ProbeResult::kFound);
        DebugAssert(slot.bucket->hash == (slot.kind == ProbeResult::kEmpty ? hash_detail::kEmptyHash : hash_detail::kDeletedHash));
        if (slot.kind == ProbeResult::kEmpty)
        {
            DebugAssertMsg(m_FreeBuckets > 0, "an insert past the budget would fill the last empty bucket");
            --m_FreeBuckets;
        }
        Bucket* bucket = slot.bucket;
        ::new (static_cast<void*>(&bucket->key)) Key(key);
        if constexpr (!kValueless)
            ::new (static_cast<void*>(&bucket->value)) Value(std::forward<ValueArgs>(valueArgs)...);
        bucket->hash = stored;
        SetControl(static_cast<size_t>(bucket - m_Buckets), hash_detail::ControlFragment(stored));
        ++m_Count;
        return {bucket, true};
    }

    // The first empty bucket on the search of a hash in a table without deleted
    // buckets (one being rebuilt).
    size_t FirstEmpty(uint32_t stored) const
    {
        const size_t first = (stored >> 3) & m_Mask;
        const uint32_t empty = hash_detail::MatchGroup(Control() + first, 0).empty & hash_detail::kGroupProbeBits;
        if (empty != 0)
            return (first + static_cast<size_t>(__builtin_ctz(empty))) & m_Mask;
        ProbeCursor probe = BeyondGroup(first);
        while (Control()[probe.index] != hash_detail::kControlEmpty)
            probe.index = (probe.index + probe.step++) & m_Mask;
        return probe.index;
    }

    void Rebuild(size_t bucketCount)
    {
        HashTable fresh(m_Label);
        fresh.m_Buckets = static_cast<Bucket*>(hash_detail::AllocateBuckets(bucketCount, sizeof(Bucket), alignof(Bucket), m_Label));
        fresh.m_Mask = bucketCount - 1;
        for (Bucket* b = m_Buckets; b != BucketsEnd(); ++b)
        {
            if (b->hash >= hash_detail::kDeletedHash)
                continue;
            const size_t index = fresh.FirstEmpty(b->hash);
            Bucket& target = fresh.m_Buckets[index];
            ::new (static_cast<void*>(&target.key)) Key(std::move(b->key));
            if constexpr (!kValueless)
                ::new (static_cast<void*>(&target.value)) Value(std::move(b->value));
            target.hash = b->hash;
            fresh.SetControl(index, hash_detail::ControlFragment(b->hash));
            ++fresh.m_Count;
            DestroyEntry(*b);
        }
        DebugAssert(fresh.m_Count == m_Count);
        DebugAssert(hash_detail::InsertBudget(bucketCount) >= m_Count);
        DestroyHashStorage(m_Buckets, m_Label);
        m_Buckets = fresh.m_Buckets;
        m_Mask = fresh.m_Mask;
        m_FreeBuckets = hash_detail::InsertBudget(bucketCount) - m_Count;
        fresh.m_Buckets = SharedEmpty();
        fresh.m_Mask = 0;
        fresh.m_Count = 0;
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
