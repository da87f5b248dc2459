#pragma once

#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"

// Plans several arrays and makes them as one allocation. Each AllocateField
// names the pointer that receives its array; Commit allocates once under a
// label and points every planned pointer into the block. The first planned
// pointer is the block itself: freeing it under the label frees them all.
class BatchAllocator
{
public:
    static constexpr int kMaxFields = 32;

    // An array of count elements of elementSize bytes at alignment, its
    // address stored in *slot at Commit. Past kMaxFields the field is refused
    // with an error and *slot set to null.
    void AllocateField(void** slot, size_t elementSize, size_t count, size_t alignment);

    template <class T> void AllocateField(T*& slot, size_t count, size_t alignment = alignof(T))
    {
        AddField(&slot, &AssignTyped<T>, sizeof(T), count, alignment);
    }

    // Makes the block and fills every planned pointer; answers the block.
    // The plan is then empty again. Running out of memory takes the
    // out-of-memory path of AllocateMemory.
    void* Commit(MemLabelId label);

private:
    using AssignFunction = void (*)(void* slot, void* value);

    template <class T> static void AssignTyped(void* slot, void* value) { *static_cast<T**>(slot) = static_cast<T*>(value); }
    static void AssignUntyped(void* slot, void* value) { *static_cast<void**>(slot) = value; }

    void AddField(void* slot, AssignFunction assign, size_t elementSize, size_t count, size_t alignment);

    struct Field
    {
        void* slot;
        AssignFunction assign;
        size_t offset;
    };

    Field m_Fields[kMaxFields];
    int m_FieldCount = 0;
    size_t m_Size = 0;
    size_t m_Alignment = 16;
};
