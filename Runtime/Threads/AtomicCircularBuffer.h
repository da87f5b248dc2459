#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// A byte ring shared by any number of writer threads and read by one thread.
// Each record is a 4-byte length prefix followed by its data, padded to a
// multiple of 4 bytes; data runs on across the ring's end. Writers reserve room
// by compare-and-swap on the reservation offset and commit in reservation
// order, so the reader sees each writer's records in the order they were
// reserved and never a record that is still being written.
//
// Offsets are 32-bit counters that run on past the ring size (wrapping at
// 2^32); a counter modulo the ring size is a place in the ring.
class AtomicCircularBuffer
{
public:
    // The size is rounded up to a power of two between 16 bytes and 16 MB; the
    // ring is allocated under the label.
    AtomicCircularBuffer(MemLabelId label, uint32_t size);
    ~AtomicCircularBuffer();
    AtomicCircularBuffer(const AtomicCircularBuffer&) = delete;
    AtomicCircularBuffer& operator=(const AtomicCircularBuffer&) = delete;

    uint32_t GetSize() const { return m_Size; }

    // Writer side, any thread. Reserve answers the record's place in the ring
    // (its length prefix, already written), or null when the ring has no room
    // for 4 + size rounded up to 4 bytes. Write copies the data behind the
    // prefix, across the ring's end when needed. Commit waits until every
    // earlier reservation is committed, then hands the record to the reader.
    // A reservation must always be committed, or later ones wait forever.
    void* Reserve(uint32_t size);
    void Write(void* record, const void* data);
    void Commit(void* record);
    // Reserve, Write and Commit; false (nothing written) when full.
    bool Push(const void* data, uint32_t size);

    // Reader side, one thread. False when no committed record waits.
    // Otherwise size is set to the oldest record's size; when it fits in
    // capacity the record is copied to destination and its room is freed,
    // else it stays in place.
    bool Read(void* destination, uint32_t capacity, uint32_t& size);
    bool HasCommittedData() const;

private:
    uint32_t RecordBytes(uint32_t size) const { return 4 + ((size + 3) & ~3u); }
    void CopyIn(uint32_t offset, const void* data, uint32_t size);
    void CopyOut(uint32_t offset, void* data, uint32_t size) const;

    uint8_t* m_Ring;
    uint32_t m_Size;
    uint32_t m_Mask;
    MemLabelId m_Label;
    alignas(64) std::atomic<uint32_t> m_Reserved{0};
    alignas(64) std::atomic<uint32_t> m_Committed{0};
    alignas(64) std::atomic<uint32_t> m_Read{0};
};
