/*
 * Orders two objects of unknown class and describes the IComparable interface used for that.
 * CompareObjects tries the cheap and certain cases first: identity, null, two strings, two boxed
 * primitives of one class. Only then does it call CompareTo, on the first object or, failing that,
 * on the second.
 */
#include "Host/ManagedRuntime/ClassLibrary/Comparers.h"

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{
void IComparable::Describe(ClassBuilder<IComparable>& d)
{
    d.Name("System", "IComparable", kCorlibFileName);
    d.Method<&IComparable::CompareTo>("CompareTo", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"obj"});
}
MANAGED_CLASS_DEFINE(IComparable)
} // namespace managed

namespace managed::Collections::Generic
{
const Class* GetEqualityComparerDefinition()
{
    return DefineGenericClass("System.Collections.Generic", "IEqualityComparer`1", kCorlibFileName, 1);
}

namespace
{
// The cast is unchecked, so V must be the type stored in both boxes; the switch on the element
// kind below ensures this.
template <class V> int32_t CompareBoxedAs(Object* a, Object* b)
{
    return DefaultComparer<V>::Compare(*static_cast<const V*>(UnboxAddress(a)), *static_cast<const V*>(UnboxAddress(b)));
}

// Boxes of one class holding a number, character, boolean or enum; false for
// any other value.
bool CompareBoxedValues(Object* a, Object* b, int32_t& order)
{
    const Class* klass = a->GetClass();
    // A boxed int and a boxed long are refused here, as are two different enums with the same base
    // type.
    if (klass != b->GetClass() || !klass->IsValueType())
        return false;
    // An enum is compared as its underlying number, so the switch needs no case for enums.
    const Class* valueClass = klass->IsEnum() ? klass->GetEnumBaseClass() : klass;
    switch (valueClass->GetKind())
    {
    case kElementBoolean:
        order = CompareBoxedAs<bool>(a, b);
        return true;
    case kElementChar:
        order = CompareBoxedAs<char16_t>(a, b);
        return true;
    case kElementI1:
        order = CompareBoxedAs<int8_t>(a, b);
        return true;
    case kElementU1:
        order = CompareBoxedAs<uint8_t>(a, b);
        return true;
    case kElementI2:
        order = CompareBoxedAs<int16_t>(a, b);
        return true;
    case kElementU2:
        order = CompareBoxedAs<uint16_t>(a, b);
        return true;
    case kElementI4:
        order = CompareBoxedAs<int32_t>(a, b);
        return true;
    case kElementU4:
        order = CompareBoxedAs<uint32_t>(a, b);
        return true;
    case kElementI8:
        order = CompareBoxedAs<int64_t>(a, b);
        return true;
    case kElementU8:
        order = CompareBoxedAs<uint64_t>(a, b);
        return true;
    case kElementR4:
        order = CompareBoxedAs<float>(a, b);
        return true;
    case kElementR8:
        order = CompareBoxedAs<double>(a, b);
        return true;
    // Other value types, such as structs, go back to CompareObjects, which tries IComparable.
    default:
        return false;
    }
}
} // namespace

int32_t CompareObjects(Object* a, Object* b)
{
    // Compares references, so it also covers two nulls. After the next two checks neither object
    // is null, and null sorts before everything else.
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    const Class* stringClass = String::StaticClass();
    if (a->GetClass() == stringClass && b->GetClass() == stringClass)
        return Strings::Compare(static_cast<String*>(a), static_cast<String*>(b));
    int32_t order = 0;
    if (CompareBoxedValues(a, b, order))
        return order;
    if (IsInstanceOf<IComparable>(a))
        return InterfaceOf<IComparable>(a)->CompareTo(b);
    if (IsInstanceOf<IComparable>(b))
    {
        // The second object answers how it compares to the first, so the sign must be turned
        // round: 5 becomes -1. Testing the sign instead of negating avoids overflow for the lowest
        // int32_t.
        const int32_t reversed = InterfaceOf<IComparable>(b)->CompareTo(a);
        return reversed > 0 ? -1 : (reversed < 0 ? 1 : 0);
    }
    // Reached, for example, by two distinct objects of a class without IComparable; one such
    // object compared with itself has already given 0.
    RaiseArgumentException("At least one object must implement IComparable.");
}
} // namespace managed::Collections::Generic
