/*
 * Computes the new capacity of a growing collection and defines the open generic classes of List
 * and its enumerator.
 */
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/List.h"

namespace managed::Collections::Generic
{
int32_t GrowCapacity(int32_t capacity, int32_t needed)
{
    // Widened to 64 bits because doubling 1,500,000,000 would overflow int32_t. Capacity 4 with 20
    // needed gives 8, then 20.
    int64_t grown = capacity == 0 ? 4 : static_cast<int64_t>(capacity) * 2;
    if (grown > kMaxCollectionArrayLength)
        grown = kMaxCollectionArrayLength;
    // Applied last, so the need outranks the cap.
    if (grown < needed)
        grown = needed;
    return static_cast<int32_t>(grown);
}

const Class* GetListDefinition()
{
    return DefineGenericClass("System.Collections.Generic", "List`1", kCorlibFileName, 1);
}

const Class* GetListEnumeratorDefinition()
{
    return DefineGenericClass("System.Collections.Generic", "List`1/Enumerator", kCorlibFileName, 1);
}
} // namespace managed::Collections::Generic
