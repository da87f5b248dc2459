#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryLabels.h"

// A single-producer, single-consumer queue of chunks. Each chunk is a ring of
// slots whose write and read counts sit on cache lines of their own; the first
// chunk has 1,024 slots, each added chunk twice the last one's, until all the
// chunks together reach the slot limit. The producer fills a slot and then
// publishes it; the consumer reads the front and then consumes it. A chunk the
// consumer has emptied is freed once a later chunk exists. Elements are plain
// values (copied as bytes).
template <class T>
class SpscChunkedQueue
{
    static_assert(std::is_trivially_copyable<T>::value, "queue elements are copied as bytes");

public:
    static constexpr uint32_t kFirstChunkSlots = 1024;
    static constexpr uint64_t kDefaultSlotLimit = 0xFFFFFFFFull;

    explicit SpscChunkedQueue(uint64_t slotLimit = kDefaultSlotLimit) : m_SlotLimit(slotLimit)
    {
        Chunk* first = NewChunk(kFirstChunkSlots < slotLimit ? kFirstChunkSlots : static_cast<uint32_t>(slotLimit));
        m_Head = first;
        m_Tail = first;
    }
    ~SpscChunkedQueue()
    {
        Chunk* chunk = m_Head;
        while (chunk != nullptr)
        {
            Chunk* next = chunk->next.load(std::memory_order_relaxed);
            FreeChunk(chunk);
            chunk = next;
        }
    }
    SpscChunkedQueue(const SpscChunkedQueue&) = delete;
    SpscChunkedQueue& operator=(const SpscChunkedQueue&) = delete;

    // Producer. False when the queue holds its slot limit already.
    bool Push(const T& value)
    {
        Chunk* tail = m_Tail;
        const uint64_t written = tail->writeCount.load(std::memory_order_relaxed);
        if (written - tail->readCount.load(std::memory_order_acquire) == tail->capacity)
        {
            const uint64_t total = m_TotalSlots.load(std::memory_order_relaxed);
            if (total >= m_SlotLimit)
                return false;
            uint64_t size = static_cast<uint64_t>(tail->capacity) * 2;
            if (size > m_SlotLimit - total)
                size = m_SlotLimit - total;
            if (size > 0x80000000ull)
                size = 0x80000000ull;
            Chunk* chunk = NewChunk(static_cast<uint32_t>(size));
            tail->next.store(chunk, std::memory_order_release);
            m_Tail = chunk;
            tail = chunk;
        }
        const uint64_t position = tail->writeCount.load(std::memory_order_relaxed);
        tail->Slots()[position % tail->capacity] = value;
        tail->writeCount.fetch_add(1, std::memory_order_release);
        return true;
    }

    // Consumer: the front element, or null when nothing is published.
    const T* Front()
    {
        Chunk* head = m_Head;
        uint64_t read = head->readCount.load(std::memory_order_relaxed);
        if (read == head->writeCount.load(std::memory_order_acquire))
        {
            Chunk* next = head->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return nullptr;
            // The producer moved on, so this chunk gets no more writes: any
            // element published in it before the link is visible now.
            if (read != head->writeCount.load(std::memory_order_acquire))
                return &head->Slots()[read % head->capacity];
            m_Head = next;
            FreeChunk(head);
            head = next;
            read = head->readCount.load(std::memory_order_relaxed);
            if (read == head->writeCount.load(std::memory_order_acquire))
                return nullptr;
        }
        return &head->Slots()[read % head->capacity];
    }
    // Consumer: drops the element Front gave.
    void Pop() { m_Head->readCount.fetch_add(1, std::memory_order_release); }

    bool IsEmpty() { return Front() == nullptr; }
    uint64_t GetTotalSlots() const { return m_TotalSlots.load(std::memory_order_relaxed); }

private:
    struct alignas(64) Chunk
    {
        alignas(64) std::atomic<uint64_t> writeCount{0};
        alignas(64) std::atomic<uint64_t> readCount{0};
        alignas(64) std::atomic<Chunk*> next{nullptr};
        uint32_t capacity = 0;

        T* Slots() { return reinterpret_cast<T*>(this + 1); }
    };
    static_assert(alignof(T) <= 64, "queue elements align to at most a cache line");

    Chunk* NewChunk(uint32_t capacity)
    {
        void* memory = VELTO_MALLOC_ALIGNED(kMemSerialization, sizeof(Chunk) + sizeof(T) * capacity, 64);
        Chunk* chunk = new (memory) Chunk();
        chunk->capacity = capacity;
        m_TotalSlots.fetch_add(capacity, std::memory_order_relaxed);
        return chunk;
    }
    void FreeChunk(Chunk* chunk)
    {
        m_TotalSlots.fetch_sub(chunk->capacity, std::memory_order_relaxed);
        chunk->~Chunk();
        VELTO_FREE(kMemSerialization, chunk);
    }

    uint64_t m_SlotLimit;
    std::atomic<uint64_t> m_TotalSlots{0};
    Chunk* m_Head; // consumer's
    Chunk* m_Tail; // producer's
};
