#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/New.h"

namespace managed
{

// The text a boxed value gives for ToString: a number, boolean or character
// (or an enum over one) as its invariant text, any other value as its class's
// full name.
Ref<String> BoxedValueToString(Object* box);

// A boxed value: an object whose class is the value's class and whose data
// starts 16 bytes in, right after the header.
template <class T> class Boxed final : public Object
{
public:
    explicit Boxed(const T& value) : m_Value(value) { MANAGED_ASSERT_OFFSET(Boxed, m_Value, 16) }
    const Class* GetClass() const override { return ClassOf<T>::Get(); }
    // A value type that defines ToString, Equals(Object) or GetHashCode
    // answers for its box.
    Ref<String> ToString() override
    {
        if constexpr (requires(const T& v) { v.ToString(); })
            return m_Value.ToString();
        else
            return BoxedValueToString(this);
    }
    bool Equals(Object* other) override
    {
        if constexpr (requires(const T& v, Object* o) { { v.Equals(o) } -> std::same_as<bool>; })
            return m_Value.Equals(other);
        else
            return Object::Equals(other);
    }
    int32_t GetHashCode() override
    {
        if constexpr (requires(const T& v) { { v.GetHashCode() } -> std::same_as<int32_t>; })
            return m_Value.GetHashCode();
        else
            return Object::GetHashCode();
    }

    T m_Value;
};

// Boxes a value of the given value type (copying GetValueSize() bytes' worth
// of the value); null for a reference type.
Ref<Object> BoxValue(const Class* valueClass, const void* value);

template <class T> Ref<Object> Box(const T& value)
{
    static_assert(alignof(T) <= 16, "boxed data starts at offset 16");
    return New<Boxed<T>>(value);
}

// The address of a box's data (16 bytes in). No check.
inline void* UnboxAddress(Object* box)
{
    return reinterpret_cast<unsigned char*>(box) + 16;
}

// Raises System.NullReferenceException for null and System.InvalidCastException
// when the box does not hold a T (an enum unboxes as its underlying type and
// back).
void CheckUnbox(Object* box, const Class* valueClass);

template <class T> T Unbox(Object* box)
{
    CheckUnbox(box, ClassOf<T>::Get());
    return *static_cast<T*>(UnboxAddress(box));
}

} // namespace managed
