#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

// Small helpers over std::atomic for counters and flags shared between
// threads. Every operation is sequentially consistent, so it is also a full
// memory barrier: what a thread wrote before the operation is visible to a
// thread that sees its result.

template <typename T> inline T AtomicAdd(std::atomic<T>& value, std::type_identity_t<T> delta)
{
    static_assert(std::is_integral_v<T>);
    return value.fetch_add(delta, std::memory_order_seq_cst) + delta;
}

template <typename T> inline T AtomicSub(std::atomic<T>& value, std::type_identity_t<T> delta)
{
    static_assert(std::is_integral_v<T>);
    return value.fetch_sub(delta, std::memory_order_seq_cst) - delta;
}

// Both answer the new value.
template <typename T> inline T AtomicIncrement(std::atomic<T>& value)
{
    return AtomicAdd(value, T(1));
}

template <typename T> inline T AtomicDecrement(std::atomic<T>& value)
{
    return AtomicSub(value, T(1));
}

// Stores newValue when the current value equals expected; answers whether it
// did. Never fails spuriously.
template <typename T>
inline bool AtomicCompareExchange(std::atomic<T>& value, std::type_identity_t<T> newValue, std::type_identity_t<T> expected)
{
    return value.compare_exchange_strong(expected, newValue, std::memory_order_seq_cst);
}

// Answers the previous value.
template <typename T> inline T AtomicExchange(std::atomic<T>& value, std::type_identity_t<T> newValue)
{
    return value.exchange(newValue, std::memory_order_seq_cst);
}

// A full barrier. The thread sanitizer does not model fences (and its tree
// refuses them): there a sequentially consistent read-modify-write of a word
// of its own stands in.
inline void AtomicMemoryBarrier()
{
#if defined(__SANITIZE_THREAD__)
    static std::atomic<int> s_BarrierWord{0};
    s_BarrierWord.fetch_add(0, std::memory_order_seq_cst);
#else
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}
