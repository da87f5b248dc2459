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
    // before it is stored, so the collector never sees an uncounted slot. On
    // a failed swap the object found is counted under the field's lock, while
    // the field still holds its own reference: a thread that swaps it out and
    // drops the last reference frees it at once, so a count taken after the
    // lock could touch freed memory.
    template <class T> static Ref<T> CompareExchange(Ref<T>& location, const Ref<T>& value, const Ref<T>& comparand)
    {
        SafePoint();
        Object* desired = value.m_Object;
        Ref<T> found;
        bool swapped;
        {
            FieldLockScope lock(&location);
            found.m_Object = location.m_Object;
            swapped = found.m_Object == comparand.m_Object;
            if (swapped)
            {
                if (desired)
                    desired->Retain();
                location.m_Object = desired;
            }
            else if (found.m_Object)
                found.m_Object->Retain();
        }
        return found;
    }

private:
    Interlocked() = default;

    template <class T> friend Ref<T> ReadField(const Ref<T>& field);

    // One of a small table of spin locks, picked by the field's address. It
    // is held for a few loads and stores only: no safe point, allocation or
    // release happens under it, so a thread never parks holding one.
    class FieldLockScope
    {
    public:
        explicit FieldLockScope(const void* field);
        ~FieldLockScope();
        FieldLockScope(const FieldLockScope&) = delete;
        FieldLockScope& operator=(const FieldLockScope&) = delete;

    private:
        std::atomic<bool>& m_Held;
    };

    template <class T> static Ref<T> ReadCounted(const Ref<T>& location)
    {
        SafePoint();
        Ref<T> result;
        FieldLockScope lock(&location);
        result.m_Object = location.m_Object;
        if (result.m_Object)
            result.m_Object->Retain();
        return result;
    }

    template <class T> static std::atomic_ref<T> Atomic(T& location)
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "managed fields of 32 or 64 bits");
        return std::atomic_ref<T>(location);
    }
};

// A reference field's object, counted safely against threads that swap the
// field by CompareExchange: what a field-like event's raise reads. A plain
// Ref copy of such a field could count an object another thread has just
// swapped out and freed.
template <class T> Ref<T> ReadField(const Ref<T>& field)
{
    return Interlocked::ReadCounted(field);
}

// A delegate field changed as a field-like event's accessors change it: the
// field's delegate and `value` go through `change` (which answers the new
// delegate and may raise), and the result is stored by compare-and-swap,
// retried until no other thread changed the field in between.
template <class D, class Change> void ChangeField(Ref<D>& field, D* value, Change change)
{
    for (;;)
    {
        Ref<D> current = ReadField(field);
        Ref<D> changed = change(current.Get(), value);
        if (Interlocked::CompareExchange(field, changed, current) == current)
            return;
    }
}

// A field-like event's add and remove.
template <class D> void CombineIntoField(Ref<D>& field, D* value)
{
    ChangeField(field, value, [](D* current, D* added) { return D::Combine(current, added); });
}
template <class D> void RemoveFromField(Ref<D>& field, D* value)
{
    ChangeField(field, value, [](D* current, D* removed) { return D::Remove(current, removed); });
}
} // namespace managed
