#pragma once

#include <atomic>
#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/SafePoint.h"

namespace managed
{
// System.Threading.Interlocked: atomic operations on a 32- or 64-bit integer or
// floating-point field. Increment, Decrement and Add answer the new value;
// Exchange and CompareExchange the value found before.
class Interlocked final : public Object
{
    MANAGED_CLASS(Interlocked, Object)

public:
    static int32_t Increment(int32_t& location) { return Add(location, 1); }
    static int64_t Increment(int64_t& location) { return Add(location, 1); }
    static int32_t Decrement(int32_t& location) { return Add(location, -1); }
    static int64_t Decrement(int64_t& location) { return Add(location, -1); }
    // Wraps around on overflow, as managed integer addition does.
    static int32_t Add(int32_t& location, int32_t value)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(Atomic(location).fetch_add(value)) + static_cast<uint32_t>(value));
    }
    static int64_t Add(int64_t& location, int64_t value)
    {
        return static_cast<int64_t>(static_cast<uint64_t>(Atomic(location).fetch_add(value)) + static_cast<uint64_t>(value));
    }

    template <class T> static T Exchange(T& location, T value) { return Atomic(location).exchange(value); }
    // Stores `value` when the field holds `comparand` (compared bit for bit for
    // floating point, so a NaN field can be replaced).
    template <class T> static T CompareExchange(T& location, T value, T comparand)
    {
        Atomic(location).compare_exchange_strong(comparand, value);
        return comparand;
    }

    static int64_t Read(int64_t& location) { return Atomic(location).load(); }

    // A reference field: stores `value` when the field holds the same object
    // as `comparand` and answers the object found there before. The field's
    // reference moves to the answer on success; the new value is counted
    // before it is stored, so the collector never sees an uncounted slot.
    template <class T> static Ref<T> CompareExchange(Ref<T>& location, const Ref<T>& value, const Ref<T>& comparand)
    {
        SafePoint();
        Object* desired = value.m_Object;
        if (desired)
            desired->Retain();
        Object* expected = comparand.m_Object;
        if (std::atomic_ref<Object*>(location.m_Object).compare_exchange_strong(expected, desired, std::memory_order_acq_rel))
        {
            Ref<T> previous;
            previous.m_Object = expected;
            return previous;
        }
        if (desired)
            desired->Release();
        return Ref<T>::FromObject(expected);
    }

private:
    Interlocked() = default;

    template <class T> static std::atomic_ref<T> Atomic(T& location)
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "managed fields of 32 or 64 bits");
        return std::atomic_ref<T>(location);
    }
};

// A delegate field's add and remove, as a field-like event's accessors make
// them: the field's delegate combined with `value` (or with `value` removed)
// is stored by compare-and-swap, retried until no other thread changed the
// field in between.
template <class D> void CombineIntoField(Ref<D>& field, D* value)
{
    for (;;)
    {
        Ref<D> current = field;
        Ref<D> combined = D::Combine(current.Get(), value);
        if (Interlocked::CompareExchange(field, combined, current) == current)
            return;
    }
}
template <class D> void RemoveFromField(Ref<D>& field, D* value)
{
    for (;;)
    {
        Ref<D> current = field;
        Ref<D> rest = D::Remove(current.Get(), value);
        if (Interlocked::CompareExchange(field, rest, current) == current)
            return;
    }
}
} // namespace managed
