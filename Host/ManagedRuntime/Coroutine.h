#pragma once

// Iterator methods as C++20 coroutines. A function returning
// Ref<IEnumerator> whose body uses co_yield is an iterator method; each
// co_yield hands MoveNext one value (any Ref, or nullptr), and the body runs
// only as MoveNext asks for values:
//
//   managed::Ref<managed::IEnumerator> Blinker::Blink(int32_t times)
//   {
//       for (int32_t i = 0; i < times; ++i)
//           co_yield managed::Box(i);
//   }
//
// The enumerator keeps the method's `this` (the first argument, when it is a
// managed object) alive for as long as the coroutine frame lives. Exceptions
// raised in the body come out of the MoveNext that resumed it; the iterator is
// finished after that. References a frame keeps in its locals are not traced:
// the collector treats them as held from outside.

#include <coroutine>
#include <exception>
#include <type_traits>

#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/New.h"

namespace managed
{

struct IteratorPromise;

// The enumerator of an iterator method.
class IteratorEnumerator final : public Object, public IEnumerator
{
    MANAGED_CLASS(IteratorEnumerator, Object)

public:
    IteratorEnumerator() = default;
    ~IteratorEnumerator() override;

    bool MoveNext() override;
    Ref<Object> GetCurrent() override { return m_Current; }
    // Raises System.NotSupportedException, as iterators cannot start over.
    void Reset() override;

    Object* GetThis() const { return m_This.Get(); }

private:
    friend struct IteratorPromise;
    static void CheckLayout();

    Ref<Object> m_This;
    Ref<Object> m_Current;
    void* m_Frame = nullptr;
    bool m_Running = false;
};

struct IteratorPromise
{
    IteratorPromise() = default;
    // Member functions pass their object first (some compilers deduce it as a
    // reference type, hence remove_cvref).
    template <class First, class... Rest> explicit IteratorPromise(First& first, Rest&...)
    {
        using Owner = std::remove_cvref_t<First>;
        if constexpr (std::is_base_of_v<Object, Owner>)
            m_This = const_cast<Owner*>(&first);
    }

    Ref<IEnumerator> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    template <class T> std::suspend_always yield_value(T&& value)
    {
        StoreCurrent(Ref<Object>(std::forward<T>(value)));
        return {};
    }
    void return_void() {}
    void unhandled_exception() { m_Exception = std::current_exception(); }

    void StoreCurrent(Ref<Object> value);

    Ref<Object> m_This;
    IteratorEnumerator* m_Enumerator = nullptr;
    std::exception_ptr m_Exception;
};

} // namespace managed

template <class... Args> struct std::coroutine_traits<managed::Ref<managed::IEnumerator>, Args...>
{
    using promise_type = managed::IteratorPromise;
};
