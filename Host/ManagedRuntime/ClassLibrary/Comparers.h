#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"

namespace managed
{
// System.IComparable: an object that orders itself against another
// (negative: before it, 0: equal, positive: after it).
class IComparable : public Interface
{
    MANAGED_INTERFACE(IComparable)

public:
    virtual int32_t CompareTo(Object* obj) = 0;
};
} // namespace managed

namespace managed::Collections::Generic
{
const Class* GetEqualityComparerDefinition();

// System.Collections.Generic.IEqualityComparer`1: whether two values are
// equal, and a hash code that agrees with it. The C++ names (managed
// "Equals" and "GetHashCode") keep apart from Object's own members in a
// class that implements it.
template <class T> class IEqualityComparer : public Interface
{
    MANAGED_INTERFACE(IEqualityComparer)

public:
    virtual bool EqualValues(const T& x, const T& y) = 0;
    virtual int32_t GetValueHashCode(const T& value) = 0;
};

// What Comparer.Default does with two objects: the same object or two nulls
// are equal and null comes first; strings compare as Strings::Compare, boxes
// of one number, character, boolean or enum class by value, anything else
// through the first one's IComparable (or the second one's, reversed).
// Raises System.ArgumentException "At least one object must implement
// IComparable." when neither does.
int32_t CompareObjects(Object* a, Object* b);

// What EqualityComparer<T>.Default does for the collections: references
// through the object's Equals and GetHashCode (null equals null only, and
// hashes to 0); numbers by value, a NaN equal to a NaN and -0 to +0; structs
// through their operator==, else their typed Equals member, and a GetHashCode
// member. A struct whose operator== is its op_Equality (the vectors' is within
// a tolerance) goes through Equals, which is exact.
template <class T> struct DefaultEqualityComparer
{
    static bool Equals(const T& a, const T& b)
    {
        if constexpr (std::is_floating_point_v<T>)
            return a == b || (std::isnan(a) && std::isnan(b));
        else if constexpr (requires { a.GetObject(); })
        {
            Object* x = a.GetObject();
            Object* y = b.GetObject();
            if (x == y)
                return true;
            return x != nullptr && y != nullptr && x->Equals(y);
        }
        else if constexpr (requires { a == b; } && !requires { T::op_Equality(a, b); })
            return a == b;
        else
            return a.Equals(b);
    }

    static int32_t GetHashCode(const T& value)
    {
        if constexpr (std::is_floating_point_v<T>)
        {
            if (value == 0)
                return 0; // -0 equals +0
            if (std::isnan(value))
                return static_cast<int32_t>(0x7FF80000);
            return FoldBits(std::bit_cast<std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>>(value));
        }
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
            return FoldBits(static_cast<uint64_t>(value));
        else if constexpr (requires { value.GetObject(); })
        {
            Object* object = value.GetObject();
            return object ? object->GetHashCode() : 0;
        }
        else
            return value.GetHashCode();
    }

private:
    static int32_t FoldBits(uint64_t bits) { return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32)); }
};

// What Comparer<T>.Default does for sorting: numbers in their order (NaN
// before every other value), strings in the culture order of
// Strings::Compare, references as CompareObjects, other types through their
// operator<; a struct without one cannot be compared (System.ArgumentException,
// as for references that are not comparable).
template <class T> struct DefaultComparer
{
    static int32_t Compare(const T& a, const T& b)
    {
        if constexpr (std::is_floating_point_v<T>)
        {
            if (a < b)
                return -1;
            if (a > b)
                return 1;
            if (a == b)
                return 0;
            return std::isnan(a) ? (std::isnan(b) ? 0 : -1) : 1;
        }
        else if constexpr (std::is_same_v<T, Ref<String>>)
            return Strings::Compare(a.Get(), b.Get());
        else if constexpr (requires { a.GetObject(); })
            return CompareObjects(a.GetObject(), b.GetObject());
        else if constexpr (requires { a < b; })
            return a < b ? -1 : (b < a ? 1 : 0);
        else
            RaiseArgumentException("At least one object must implement IComparable.");
    }
};

// Sorts the first `count` elements of `array` by `compare` (negative, zero,
// positive). A stable merge sort in two scratch arrays: a comparison that
// contradicts itself gives some order but never reads outside the range; a
// comparison that changes the collection changes nothing the sort reads; when
// a comparison raises, the array is left as it was and the exception travels
// on as System.InvalidOperationException "Failed to compare two elements in
// the array." with the original as its inner exception.
template <class T, class Compare> void SortElements(Ref<Array<T>> array, int32_t count, Compare compare)
{
    if (count < 2)
        return;
    T* data = array->Data();
    Ref<Array<T>> first = NewArray<T>(count);
    Ref<Array<T>> second = NewArray<T>(count);
    T* from = first->Data();
    T* to = second->Data();
    for (int32_t i = 0; i < count; ++i)
        from[i] = data[i];
    try
    {
        for (int32_t width = 1; width < count; width *= 2)
        {
            for (int32_t left = 0; left < count; left += 2 * width)
            {
                const int32_t middle = left + width < count ? left + width : count;
                const int32_t right = middle + width < count ? middle + width : count;
                int32_t i = left;
                int32_t j = middle;
                int32_t k = left;
                while (i < middle && j < right)
                    to[k++] = compare(from[j], from[i]) < 0 ? from[j++] : from[i++];
                while (i < middle)
                    to[k++] = from[i++];
                while (j < right)
                    to[k++] = from[j++];
            }
            T* swap = from;
            from = to;
            to = swap;
        }
    }
    catch (const ManagedException& exception)
    {
        Raise(New<InvalidOperationException>(String::Create("Failed to compare two elements in the array.").Get(),
                                             exception.GetException().Get()));
    }
    data = array->Data();
    for (int32_t i = 0; i < count; ++i)
        data[i] = from[i];
}
} // namespace managed::Collections::Generic

#include "Host/ManagedRuntime/Describe.h"

namespace managed::Collections::Generic
{
template <class T> const Class* IEqualityComparer<T>::StaticClass()
{
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<IEqualityComparer<T>>);
}

template <class T> void IEqualityComparer<T>::Describe(ClassBuilder<IEqualityComparer<T>>& d)
{
    d.GenericInstanceOf(GetEqualityComparerDefinition(), {ClassOf<T>::Get()});
    d.template Method<&IEqualityComparer::EqualValues>("Equals", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"x", "y"});
    d.template Method<&IEqualityComparer::GetValueHashCode>("GetHashCode", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"obj"});
}
} // namespace managed::Collections::Generic
