#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"

class SlotAllocator;

// A counted bit set with one bit per slot of a SlotAllocator. The allocator
// grows it with its capacity, sets a new slot's bit to the set's default and
// clears the bit of a released slot. Setting a set bit or clearing a clear bit
// leaves the count unchanged.
class SlotBitSet
{
public:
    SlotBitSet(SlotAllocator& owner, bool defaultBit);
    ~SlotBitSet();

    SlotBitSet(const SlotBitSet&) = delete;
    SlotBitSet& operator=(const SlotBitSet&) = delete;

    // Slots beyond the allocator's capacity are ignored.
    void Set(uint32_t slot, bool value);
    bool Test(uint32_t slot) const;
    uint32_t GetCount() const { return m_Count; }

private:
    friend class SlotAllocator;
    void Resize(uint32_t oldCapacity, uint32_t newCapacity);

    SlotAllocator* m_Owner;
    MemLabelId m_Label;
    uint32_t* m_Bits = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Count = 0;
    bool m_DefaultBit;
    SlotBitSet* m_NextAttached = nullptr;
};

// Hands out small integer slots that index per-slot bit sets and arrays, all
// resized together. A released slot is queued; when more released slots are
// queued than the reuse threshold, Allocate reuses one (the most recently
// released with a threshold of 0, else the oldest). Otherwise the next new slot
// is taken, doubling the capacity (at least 1) first when it is full. A new or
// reused slot gets every attached set's default bit and every attached array's
// default value; a released slot gets each array's release value.
//
// Single-threaded.
class SlotAllocator
{
public:
    SlotAllocator(MemLabelId label, uint32_t reuseThreshold);
    // Frees the attached arrays (the callers' pointers become null).
    ~SlotAllocator();

    SlotAllocator(const SlotAllocator&) = delete;
    SlotAllocator& operator=(const SlotAllocator&) = delete;

    uint32_t Allocate();
    // Slots not in use are ignored.
    void Release(uint32_t slot);

    // The allocator owns the array and keeps the caller's pointer at
    // *arrayPointer up to date when it moves. Elements are moved as bytes, so
    // they must be trivially copyable. Slots in use get the default value,
    // released ones the release value; a null value means all bytes 0.
    template <class T> void AttachArray(T** arrayPointer, const T& defaultValue, const T& releaseValue)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        AttachArray(sizeof(T), static_cast<void*>(arrayPointer), &defaultValue, &releaseValue);
    }
    void AttachArray(size_t elementSize, void* arrayPointerAddress, const void* defaultValue, const void* releaseValue);

    // Frees the array and sets the caller's pointer to null.
    template <class T> void DetachArray(T** arrayPointer) { DetachArray(static_cast<void*>(arrayPointer)); }
    void DetachArray(void* arrayPointerAddress);

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetSlotCount() const { return m_SlotCount; }

private:
    friend class SlotBitSet;
    struct AttachedArray;

    void Grow();
    bool IsLive(uint32_t slot) const;
    void SetLive(uint32_t slot, bool live);
    void AttachBitSet(SlotBitSet& set);
    void DetachBitSet(SlotBitSet& set);

    MemLabelId m_Label;
    uint32_t m_Capacity = 0;
    uint32_t m_SlotCount = 0; // high-water mark
    uint32_t m_ReuseThreshold;
    uint32_t* m_Released = nullptr; // ring of released slots, m_Capacity long
    uint32_t m_ReleasedFirst = 0;
    uint32_t m_ReleasedCount = 0;
    uint32_t* m_LiveBits = nullptr;
    SlotBitSet* m_BitSets = nullptr;
    AttachedArray* m_Arrays = nullptr;
};
