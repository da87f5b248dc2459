/*
 * Manages slot numbers together with the bit sets and arrays indexed by them. Attached sets and
 * arrays hang on two intrusive linked lists, which growth, allocation and release walk so that the
 * per-slot storage follows the slot's state. Released numbers wait in a ring buffer, while the
 * live bits tell slots in use from released ones. Growth can move the arrays, so the new address
 * is written back through the caller's registered pointer; element addresses kept across an
 * Allocate can go stale.
 */
#include "Runtime/Utilities/SlotAllocator.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"

// Rounds up to whole words: 0 bits need 0 words, 32 need 1 and 33 need 2.
static uint32_t WordCount(uint32_t bitCount)
{
    return (bitCount + 31) / 32;
}

// Grows a bit array from oldBits to newBits bits; the new bits are clear.
static uint32_t* GrowBits(uint32_t* bits, uint32_t oldBits, uint32_t newBits, MemLabelId label)
{
    const uint32_t oldWords = WordCount(oldBits);
    const uint32_t newWords = WordCount(newBits);
    // Growing within a word, such as from 4 to 8 bits, needs no clearing: bits past the old
    // capacity were never set, because the writers stay below it.
    if (newWords == oldWords)
        return bits;
    bits = static_cast<uint32_t*>(VELTO_REALLOC(label, bits, newWords * sizeof(uint32_t)));
    memset(bits + oldWords, 0, (newWords - oldWords) * sizeof(uint32_t));
    return bits;
}

// Does no range check, so callers must bound the index first. Index 40 reads bit 8 of word 1.
static bool TestBit(const uint32_t* bits, uint32_t index)
{
    return (bits[index / 32] >> (index % 32)) & 1u;
}

static void WriteBit(uint32_t* bits, uint32_t index, bool value)
{
    const uint32_t mask = 1u << (index % 32);
    if (value)
        bits[index / 32] |= mask;
    else
        bits[index / 32] &= ~mask;
}

// ---- SlotBitSet ------------------------------------------------------------

SlotBitSet::SlotBitSet(SlotAllocator& owner, bool defaultBit) : m_Owner(&owner), m_Label(owner.m_Label), m_DefaultBit(defaultBit)
{
    // Attaching sizes the set and fills in its bits, which relies on the label and default bit
    // already being initialized.
    owner.AttachBitSet(*this);
}

SlotBitSet::~SlotBitSet()
{
    // The owner is null if the allocator was destroyed first; the set then frees its bits through
    // its own copy of the label.
    if (m_Owner)
        m_Owner->DetachBitSet(*this);
    FreeMemory(m_Bits, m_Label);
}

void SlotBitSet::Set(uint32_t slot, bool value)
{
    // The range check comes first because m_Bits is still null at capacity 0. Only a real change
    // of the bit gets past this line, which keeps m_Count exact.
    if (slot >= m_Capacity || TestBit(m_Bits, slot) == value)
        return;
    WriteBit(m_Bits, slot, value);
    if (value)
        ++m_Count;
    else
        --m_Count;
}

bool SlotBitSet::Test(uint32_t slot) const
{
    return slot < m_Capacity && TestBit(m_Bits, slot);
}

void SlotBitSet::Resize(uint32_t oldCapacity, uint32_t newCapacity)
{
    m_Bits = GrowBits(m_Bits, oldCapacity, newCapacity, m_Label);
    m_Capacity = newCapacity;
}

// ---- SlotAllocator ---------------------------------------------------------

// The default and release values follow the record in the same allocation.
struct SlotAllocator::AttachedArray
{
    AttachedArray* next;
    size_t elementSize;
    // Address of the caller's pointer variable. It is also the key for detaching, so the variable
    // must stay at this address and remain writable while attached.
    void* pointerAddress;
    uint8_t* data;

    uint8_t* DefaultValue() { return reinterpret_cast<uint8_t*>(this + 1); }
    uint8_t* ReleaseValue() { return DefaultValue() + elementSize; }
    uint8_t* Element(uint32_t slot) { return data + slot * elementSize; }
    // The caller's pointer may be of any object type, so it is written as bytes.
    void PublishPointer() { memcpy(pointerAddress, &data, sizeof(data)); }
};

SlotAllocator::SlotAllocator(MemLabelId label, uint32_t reuseThreshold) : m_Label(label), m_ReuseThreshold(reuseThreshold) {}

SlotAllocator::~SlotAllocator()
{
    // A set may outlive the allocator; without an owner its destructor doesn't call back into it.
    for (SlotBitSet* set = m_BitSets; set; set = set->m_NextAttached)
        set->m_Owner = nullptr;
    // Passing the head's own key makes DetachArray unlink the head, so the loop ends.
    while (m_Arrays)
        DetachArray(m_Arrays->pointerAddress);
    FreeMemory(m_Released, m_Label);
    FreeMemory(m_LiveBits, m_Label);
}

bool SlotAllocator::IsLive(uint32_t slot) const
{
    return TestBit(m_LiveBits, slot);
}

void SlotAllocator::SetLive(uint32_t slot, bool live)
{
    WriteBit(m_LiveBits, slot, live);
}

void SlotAllocator::Grow()
{
    const uint32_t oldCapacity = m_Capacity;
    const uint32_t newCapacity = oldCapacity == 0 ? 1 : oldCapacity * 2;

    m_LiveBits = GrowBits(m_LiveBits, oldCapacity, newCapacity, m_Label);

    // Unroll the ring of released slots into the start of the larger block.
    uint32_t* released = static_cast<uint32_t*>(VELTO_MALLOC(m_Label, newCapacity * sizeof(uint32_t)));
    // Puts the oldest entry at index 0. With capacity 4, first 3 and count 2, the entries at 3 and
    // 0 move to 0 and 1. At capacity 0 nothing is queued, so the modulo isn't evaluated.
    for (uint32_t i = 0; i < m_ReleasedCount; ++i)
        released[i] = m_Released[(m_ReleasedFirst + i) % oldCapacity];
    FreeMemory(m_Released, m_Label);
    m_Released = released;
    m_ReleasedFirst = 0;

    for (SlotBitSet* set = m_BitSets; set; set = set->m_NextAttached)
        set->Resize(oldCapacity, newCapacity);
    for (AttachedArray* array = m_Arrays; array; array = array->next)
    {
        array->data = static_cast<uint8_t*>(VELTO_REALLOC(m_Label, array->data, newCapacity * array->elementSize));
        array->PublishPointer();
    }
    m_Capacity = newCapacity;
}

uint32_t SlotAllocator::Allocate()
{
    uint32_t slot;
    // With a threshold of 2, releasing 0, 1 and 2 in that order makes the count 3, and the next
    // call returns 0. With a threshold of 0 it would return 2.
    if (m_ReleasedCount > m_ReuseThreshold)
    {
        // Taking the newest entry leaves m_ReleasedFirst alone; lowering the count is enough to
        // drop it.
        if (m_ReuseThreshold == 0)
            slot = m_Released[(m_ReleasedFirst + m_ReleasedCount - 1) % m_Capacity];
        else
        {
            slot = m_Released[m_ReleasedFirst];
            m_ReleasedFirst = (m_ReleasedFirst + 1) % m_Capacity;
        }
        --m_ReleasedCount;
    }
    else
    {
        if (m_SlotCount == m_Capacity)
            Grow();
        slot = m_SlotCount++;
    }

    SetLive(slot, true);
    // Written even when the default is false, since SlotBitSet::Set accepts slots that aren't in
    // use and may have left a bit set there.
    for (SlotBitSet* set = m_BitSets; set; set = set->m_NextAttached)
        set->Set(slot, set->m_DefaultBit);
    for (AttachedArray* array = m_Arrays; array; array = array->next)
        memcpy(array->Element(slot), array->DefaultValue(), array->elementSize);
    return slot;
}

void SlotAllocator::Release(uint32_t slot)
{
    // Also stops a second release of the same slot. Each slot is thus queued at most once, and the
    // ring can't hold more than m_Capacity entries.
    if (slot >= m_SlotCount || !IsLive(slot))
        return;
    SetLive(slot, false);
    for (SlotBitSet* set = m_BitSets; set; set = set->m_NextAttached)
        set->Set(slot, false);
    for (AttachedArray* array = m_Arrays; array; array = array->next)
        memcpy(array->Element(slot), array->ReleaseValue(), array->elementSize);
    m_Released[(m_ReleasedFirst + m_ReleasedCount) % m_Capacity] = slot;
    ++m_ReleasedCount;
}

void SlotAllocator::AttachBitSet(SlotBitSet& set)
{
    set.Resize(0, m_Capacity);
    // Slots handed out before the set was attached get their bits here, so the count is right from
    // the start.
    for (uint32_t slot = 0; slot < m_SlotCount; ++slot)
        set.Set(slot, IsLive(slot) && set.m_DefaultBit);
    set.m_NextAttached = m_BitSets;
    m_BitSets = &set;
}

void SlotAllocator::DetachBitSet(SlotBitSet& set)
{
    // Walks the links rather than the nodes, so removing the head needs no special case.
    for (SlotBitSet** link = &m_BitSets; *link; link = &(*link)->m_NextAttached)
    {
        if (*link == &set)
        {
            *link = set.m_NextAttached;
            set.m_NextAttached = nullptr;
            set.m_Owner = nullptr;
            return;
        }
    }
}

void SlotAllocator::AttachArray(size_t elementSize, void* arrayPointerAddress, const void* defaultValue, const void* releaseValue)
{
    // One block holds the record, then the default value, then the release value, so freeing the
    // record frees both.
    AttachedArray* array = static_cast<AttachedArray*>(VELTO_MALLOC(m_Label, sizeof(AttachedArray) + 2 * elementSize));
    array->next = m_Arrays;
    array->elementSize = elementSize;
    array->pointerAddress = arrayPointerAddress;
    array->data = nullptr;
    if (defaultValue)
        memcpy(array->DefaultValue(), defaultValue, elementSize);
    else
        memset(array->DefaultValue(), 0, elementSize);
    if (releaseValue)
        memcpy(array->ReleaseValue(), releaseValue, elementSize);
    else
        memset(array->ReleaseValue(), 0, elementSize);

    // At capacity 0 the caller's pointer is published as null and gets its storage in the first
    // Grow.
    if (m_Capacity > 0)
    {
        array->data = static_cast<uint8_t*>(VELTO_MALLOC(m_Label, m_Capacity * elementSize));
        // Elements from m_SlotCount up to the capacity stay uninitialized until Allocate hands out
        // their slots.
        for (uint32_t slot = 0; slot < m_SlotCount; ++slot)
            memcpy(array->Element(slot), IsLive(slot) ? array->DefaultValue() : array->ReleaseValue(), elementSize);
    }
    array->PublishPointer();
    m_Arrays = array;
}

// Looks up the array by the address of the caller's pointer, not by the array's address, which
// changes as it grows. An unknown address does nothing.
void SlotAllocator::DetachArray(void* arrayPointerAddress)
{
    for (AttachedArray** link = &m_Arrays; *link; link = &(*link)->next)
    {
        AttachedArray* array = *link;
        if (array->pointerAddress != arrayPointerAddress)
            continue;
        *link = array->next;
        FreeMemory(array->data, m_Label);
        array->data = nullptr;
        // Must run before the record is freed, because both the target address and the null to
        // write are read from it.
        array->PublishPointer();
        FreeMemory(array, m_Label);
        return;
    }
}
