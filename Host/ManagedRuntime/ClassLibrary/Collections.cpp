/*
 * Holds the parts of the generic collections that do not depend on an element type: the open
 * generic definitions, the growth rule for arrays, the choice of prime sizes and a shared error.
 * The definition functions differ only in name and arity, and the arity must match the number
 * after the backquote.
 */
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/HashSet.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"

namespace managed::Collections::Generic
{
// Doubles the capacity, starting at 4, but never returns less than needed: (0, 3) gives 4, (4, 5)
// gives 8 and (4, 20) gives 20.
int32_t GrowCapacity(int32_t capacity, int32_t needed)
{
    // Doubled in 64 bits, because an int32_t would overflow from a capacity of 2^30 on.
    int64_t grown = capacity == 0 ? 4 : static_cast<int64_t>(capacity) * 2;
    if (grown > kMaxCollectionArrayLength)
        grown = kMaxCollectionArrayLength;
    // Runs after the cap, so the request wins over both the doubling and the cap.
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

static const Class* DefineCollectionClass(const char* name, int arity)
{
    return DefineGenericClass("System.Collections.Generic", name, kCorlibFileName, arity);
}

const Class* GetDictionaryDefinition()
{
    return DefineCollectionClass("Dictionary`2", 2);
}

const Class* GetDictionaryEntryDefinition()
{
    return DefineCollectionClass("Dictionary`2/Entry", 2);
}

const Class* GetDictionaryEnumeratorDefinition()
{
    return DefineCollectionClass("Dictionary`2/Enumerator", 2);
}

const Class* GetKeyValuePairDefinition()
{
    return DefineCollectionClass("KeyValuePair`2", 2);
}

const Class* GetQueueDefinition()
{
    return DefineCollectionClass("Queue`1", 1);
}

const Class* GetQueueEnumeratorDefinition()
{
    return DefineCollectionClass("Queue`1/Enumerator", 1);
}

const Class* GetStackDefinition()
{
    return DefineCollectionClass("Stack`1", 1);
}

const Class* GetStackEnumeratorDefinition()
{
    return DefineCollectionClass("Stack`1/Enumerator", 1);
}

const Class* GetHashSetDefinition()
{
    return DefineCollectionClass("HashSet`1", 1);
}

const Class* GetHashSetEnumeratorDefinition()
{
    return DefineCollectionClass("HashSet`1/Enumerator", 1);
}

// Finds the smallest odd prime not below minimum by trial division. For 8 it starts at 9, rejects
// it because 3 divides it, and returns 11; anything below 3, negatives included, gives 3.
int32_t GetHashPrime(int32_t minimum)
{
    // The 64-bit counter can step past 0x7FFFFFFF without overflow. That bound is itself prime, so
    // the search succeeds for every int32_t minimum.
    for (int64_t candidate = minimum < 3 ? 3 : (minimum | 1); candidate <= 0x7FFFFFFF; candidate += 2)
    {
        bool prime = true;
        for (int64_t divisor = 3; divisor * divisor <= candidate; divisor += 2)
            if (candidate % divisor == 0)
            {
                prime = false;
                break;
            }
        if (prime)
            return static_cast<int32_t>(candidate);
    }
    return minimum;
}

void RaiseConcurrentChange()
{
    RaiseInvalidOperationException("Operations that change non-concurrent collections must have exclusive access. A concurrent update was "
                                   "performed on this collection and corrupted its state. The collection's state is no longer correct.");
}
} // namespace managed::Collections::Generic
