#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/EndOfFrameCallbacks.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/xxHash.h"

// The cache behind the graphics back ends' device objects (pipeline and
// depth-stencil states, textures by id, vertex declarations, render-state
// objects): a value is made once per key, by a creator run under the
// writers' lock; hits are lock-free (LocklessGet) or take the read side of a
// reader-writer lock (ReadLockedGet). A table that has to grow is copied into
// a larger one, which is published in one release store; a lock-free
// cache's old table stays readable until the end of the next frame, when a
// DelayedDeletor frees it.
//
// The table is open addressing with linear probing over a power-of-two
// bucket array, 32 buckets at first; an insert that would make more than
// half of the buckets used grows it. Each bucket carries an atomic state
// (empty, key written, complete): a writer fills a free bucket key first,
// value last, and a reader that meets a key whose value is not complete
// takes the locked path, which waits for the writer. Entries are never
// removed one by one. The reserved empty and deleted keys (every byte 0xFE
// and 0xFF) are kept and must equal no real key.

enum class GfxDoubleCacheConcurrencyPolicy
{
    LocklessGet,
    ReadLockedGet,
};

// XXH32 over every byte of the key: whoever builds a key writes all of its
// bytes, padding included.
template <class Key>
struct GfxGenericHash
{
    uint32_t operator()(const Key& key) const { return ComputeXXHash32(&key, sizeof(Key), kXXHashDefaultSeed); }
};

template <class Key>
struct MemCmpEqualTo
{
    bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) == 0; }
};

template <class Key>
struct GfxDoubleCacheDefaultEmptyDeletedGenerator
{
    static Key Empty()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFE, sizeof(Key));
        return key;
    }
    static Key Deleted()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFF, sizeof(Key));
        return key;
    }
};

// Frees one object at the end of the frame it is queued for (the next one
// with QueueForNextFrame), then itself, both under the one label.
template <class T>
class DelayedDeletor final : public EndOfFrameCallback
{
public:
    static void QueueForNextFrame(T* object, MemLabelId label)
    {
        void* memory = VELTO_MALLOC_ALIGNED(label, sizeof(DelayedDeletor), alignof(DelayedDeletor));
        QueueEndOfFrameCallback(new (memory) DelayedDeletor(object, label), true);
    }

    void Run() override
    {
        const MemLabelId label = m_Label;
        if (m_Object)
        {
            m_Object->~T();
            VELTO_FREE(label, m_Object);
            m_Object = nullptr;
        }
        this->~DelayedDeletor();
        VELTO_FREE(label, this);
    }

private:
    DelayedDeletor(T* object, MemLabelId label) : m_Object(object), m_Label(label) {}
    ~DelayedDeletor() = default;
    T* m_Object;
    MemLabelId m_Label;
};

template <class Key, class Value, class Hash = GfxGenericHash<Key>, class Equal = MemCmpEqualTo<Key>,
          GfxDoubleCacheConcurrencyPolicy Policy = GfxDoubleCacheConcurrencyPolicy::LocklessGet,
          class Generator = GfxDoubleCacheDefaultEmptyDeletedGenerator<Key>>
class GfxDoubleCache
{
    static_assert(std::is_trivially_copyable_v<Key>, "cache keys are plain bytes");

public:
    using Creator = Value (*)(const Key&);
    static constexpr uint32_t kMinimumBuckets = 32;

    GfxDoubleCache() : m_EmptyKey(Generator::Empty()), m_DeletedKey(Generator::Deleted())
    {
        m_Table.store(Table::Make(kMinimumBuckets), std::memory_order_release);
    }
    ~GfxDoubleCache() { Table::Free(m_Table.load(std::memory_order_relaxed)); }
    GfxDoubleCache(const GfxDoubleCache&) = delete;
    GfxDoubleCache& operator=(const GfxDoubleCache&) = delete;

    // The value stored for the key, made by `create` when the key is new. A
    // null (default) value is stored and returned again without another
    // creation.
    Value Get(const Key& key, Creator create) { return Get(key, create, [](Creator c, const Key& k) { return c(k); }); }

    // The same with any callable creator (a lambda with captures).
    template <class Make>
    Value GetWith(const Key& key, Make&& make)
    {
        return Get(key, &make, [](std::remove_reference_t<Make>* m, const Key& k) { return (*m)(k); });
    }

    // Empties the cache to 32 buckets (the values are destroyed). No reader
    // may be active.
    void Clear()
    {
        WriteScope scope(*this);
        Table* old = m_Table.load(std::memory_order_relaxed);
        m_Table.store(Table::Make(kMinimumBuckets), std::memory_order_release);
        Table::Free(old);
    }

    uint32_t BucketCount() const { return m_Table.load(std::memory_order_acquire)->bucketCount; }
    uint32_t Size() const { return m_Table.load(std::memory_order_acquire)->used; }
    const Key& EmptyKey() const { return m_EmptyKey; }
    const Key& DeletedKey() const { return m_DeletedKey; }

private:
    enum : uint8_t
    {
        kEmpty = 0,
        kKeyWritten = 1,
        kComplete = 2,
    };

    struct Bucket
    {
        std::atomic<uint8_t> state{kEmpty};
        Key key;
        Value value{};
    };

    struct Table
    {
        uint32_t bucketCount = 0;
        uint32_t used = 0;
        Bucket* buckets = nullptr;

        static Table* Make(uint32_t bucketCount)
        {
            void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Table), 16);
            Table* table = new (memory) Table();
            table->bucketCount = bucketCount;
            void* array = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Bucket) * bucketCount, 16);
            table->buckets = static_cast<Bucket*>(array);
            for (uint32_t i = 0; i < bucketCount; ++i)
                new (&table->buckets[i]) Bucket();
            return table;
        }

        static void Free(Table* table)
        {
            if (!table)
                return;
            table->~Table();
            VELTO_FREE(kMemGfxDevice, table);
        }

        ~Table()
        {
            for (uint32_t i = 0; i < bucketCount; ++i)
                buckets[i].~Bucket();
            VELTO_FREE(kMemGfxDevice, buckets);
        }

        // The bucket holding the key or the free bucket where it would go.
        Bucket* Probe(const Key& key, uint32_t hash, bool& found) const
        {
            const uint32_t mask = bucketCount - 1;
            for (uint32_t i = hash & mask, step = 0; step < bucketCount; i = (i + 1) & mask, ++step)
            {
                Bucket& bucket = buckets[i];
                if (bucket.state.load(std::memory_order_acquire) == kEmpty)
                {
                    found = false;
                    return &bucket;
                }
                if (Equal()(bucket.key, key))
                {
                    found = true;
                    return &bucket;
                }
            }
            found = false;
            return nullptr;
        }
    };

    // Releases of the lock on every path, creators that throw included.
    struct WriteScope
    {
        explicit WriteScope(GfxDoubleCache& c) : cache(c)
        {
            if constexpr (Policy == GfxDoubleCacheConcurrencyPolicy::LocklessGet)
                cache.m_WriterMutex.Lock();
            else
                cache.m_Lock.WriteLock();
        }
        ~WriteScope()
        {
            if constexpr (Policy == GfxDoubleCacheConcurrencyPolicy::LocklessGet)
                cache.m_WriterMutex.Unlock();
            else
                cache.m_Lock.WriteUnlock();
        }
        GfxDoubleCache& cache;
    };

    // A hit: the complete value for the key in the current table.
    bool Lookup(const Key& key, uint32_t hash, Value& out) const
    {
        const Table* table = m_Table.load(std::memory_order_acquire);
        bool found = false;
        const Bucket* bucket = table->Probe(key, hash, found);
        if (!found || bucket->state.load(std::memory_order_acquire) != kComplete)
            return false;
        out = bucket->value;
        return static_cast<bool>(out);
    }

    // The smallest power of two, at least 32, whose half holds `entries`.
    static uint32_t BucketsFor(uint32_t entries)
    {
        uint32_t count = kMinimumBuckets;
        while (entries > count / 2)
            count *= 2;
        return count;
    }

    template <class Context, class Call>
    Value Get(const Key& key, Context context, Call call)
    {
        const uint32_t hash = Hash()(key);
        Value value{};
        if constexpr (Policy == GfxDoubleCacheConcurrencyPolicy::LocklessGet)
        {
            if (Lookup(key, hash, value))
                return value;
        }
        else
        {
            ReadLockScope read(m_Lock);
            if (Lookup(key, hash, value))
                return value;
        }

        WriteScope scope(*this);
        Table* table = m_Table.load(std::memory_order_acquire);
        bool found = false;
        Bucket* bucket = table->Probe(key, hash, found);
        if (found)
        {
            // Made by another writer meanwhile, or a stored null.
            return bucket->value;
        }
        if (table->used + 1 <= table->bucketCount / 2)
        {
            Store(*bucket, key);
            ++table->used;
            bucket->value = call(context, key);
            bucket->state.store(kComplete, std::memory_order_release);
            return bucket->value;
        }

        Table* grown = Table::Make(BucketsFor(table->used + 1));
        for (uint32_t i = 0; i < table->bucketCount; ++i)
        {
            const Bucket& from = table->buckets[i];
            if (from.state.load(std::memory_order_relaxed) == kEmpty)
                continue;
            bool present = false;
            Bucket* to = grown->Probe(from.key, Hash()(from.key), present);
            Store(*to, from.key);
            to->value = from.value;
            to->state.store(from.state.load(std::memory_order_relaxed), std::memory_order_relaxed);
            ++grown->used;
        }
        m_Table.store(grown, std::memory_order_release);
        if constexpr (Policy == GfxDoubleCacheConcurrencyPolicy::LocklessGet)
            DelayedDeletor<Table>::QueueForNextFrame(table, kMemGfxDevice);
        else
            Table::Free(table);

        bucket = grown->Probe(key, hash, found);
        Store(*bucket, key);
        ++grown->used;
        bucket->value = call(context, key);
        bucket->state.store(kComplete, std::memory_order_release);
        return bucket->value;
    }

    static void Store(Bucket& bucket, const Key& key)
    {
        bucket.key = key;
        bucket.state.store(kKeyWritten, std::memory_order_release);
    }

    std::atomic<Table*> m_Table{nullptr};
    Mutex m_WriterMutex;
    ReadWriteLock m_Lock;
    Key m_EmptyKey;
    Key m_DeletedKey;
};
