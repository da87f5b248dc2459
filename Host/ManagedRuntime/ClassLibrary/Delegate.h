#pragma once

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"

namespace managed
{
class Method;

// What a delegate entry calls, as a value: the described method it was bound
// over, or the C++ function (invoker and function bytes). Two entries calling
// the same function give equal values; a method-bound entry and a C++ entry
// of the same member function do not.
struct DelegateMethod
{
    const Method* method = nullptr;
    const void* invoker = nullptr;
    uintptr_t function0 = 0;
    uintptr_t function1 = 0;

    // The described method, or null for a C++ function.
    const Method* GetMethod() const { return method; }
    bool IsNull() const { return method == nullptr && invoker == nullptr; }
    bool operator==(const DelegateMethod& other) const = default;
};

// System.Delegate: one bound callable, a target object (null for a static
// function) and the function itself. The function is kept as up to 16 bytes
// (a member-function pointer, a function pointer or a trivially copyable
// callable) with the invoker that calls it; two entries are equal when class,
// target, invoker and bytes agree.
class Delegate : public Object
{
    MANAGED_CLASS(Delegate, Object)

public:
    // The target of the last entry of the invocation list.
    Ref<Object> GetTarget() const { return m_Target; }
    // What the last entry of the invocation list calls.
    DelegateMethod GetMethod() const;
    // A new array of the single-entry delegates, in call order.
    Ref<Array<Ref<Delegate>>> GetInvocationList();
    int32_t GetInvocationCount() const;

    // Delegate.Combine: a's entries then b's; null when both are null, the
    // other one when one is null. Delegates of different classes raise
    // System.ArgumentException.
    static Ref<Delegate> Combine(Delegate* a, Delegate* b);
    // Delegate.Remove: removes the last run of source's entries that equals
    // value's whole invocation list; source itself when there is none, null
    // when nothing is left, the remaining entry itself when one is left.
    static Ref<Delegate> Remove(Delegate* source, Delegate* value);

    // Same class and equal invocation lists.
    bool Equals(Object* other) override;
    int32_t GetHashCode() override;

protected:
    Delegate() = default;

    // The entries of this delegate: its list, or itself alone (through `self`).
    Delegate* const* GetEntries(int32_t& count, Delegate*& self) const;
    // Raises System.NullReferenceException for a delegate made without a function.
    void CheckCallable() const
    {
        if (!m_Invoker)
            RaiseNullReferenceException("The delegate has no function to call.");
    }
    static bool EntriesEqual(const Delegate& a, const Delegate& b);
    // A delegate of `klass` calling the entries: null for none, the entry
    // itself for one.
    static Ref<Delegate> MakeDelegate(const Class* klass, Delegate* const* entries, int32_t count);

    Ref<Object> m_Target;
    void* m_Invoker = nullptr;
    uintptr_t m_Function0 = 0;
    uintptr_t m_Function1 = 0;
    // The described method a bound entry calls through its thunk; null for
    // C++ functions.
    const Method* m_Method = nullptr;
};

// System.Delegate.CreateDelegate(type, target, method): a delegate of
// `delegateClass` calling the instance method on `target`, through the
// method's thunk (so a virtual method reaches the target's override).
// System.ArgumentNullException for a null class or method;
// System.ArgumentException when the class binds no methods, the method is
// static, the target is null or no instance of the method's class, or the
// method's parameters and result do not fit the delegate's Invoke (each
// delegate parameter assignable to the method's, value types identical; the
// same result).
Ref<Delegate> CreateDelegate(const Class* delegateClass, Object* target, const Method* method);
// System.Delegate.CreateDelegate(type, method) for a static method; the same
// checks, with an instance method refused.
Ref<Delegate> CreateStaticDelegate(const Class* delegateClass, const Method* method);

// System.MulticastDelegate, the base of every delegate class. A combined
// delegate keeps its entries in an invocation list and copies the last one's
// target and function into its own fields.
class MulticastDelegate : public Delegate
{
    MANAGED_CLASS(MulticastDelegate, Delegate)

protected:
    friend class Delegate;
    MulticastDelegate() = default;

    Ref<Array<Ref<Delegate>>> m_InvocationList;
};

namespace delegate_detail
{
template <class T> struct IsRefType : std::false_type
{
};
template <class T> struct IsRefType<Ref<T>> : std::true_type
{
};

// One argument as a method thunk takes it: the object for a reference, the
// value's address otherwise.
template <class P> void* ArgumentPointer(const P& argument)
{
    if constexpr (IsRefType<P>::value)
        return argument.GetObject();
    else if constexpr (std::is_pointer_v<P> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<P>>>)
        return const_cast<Object*>(static_cast<const Object*>(argument));
    else if constexpr (std::is_pointer_v<P> && std::is_base_of_v<Interface, std::remove_cv_t<std::remove_pointer_t<P>>>)
        return argument ? const_cast<void*>(dynamic_cast<const void*>(argument)) : nullptr;
    else
        return const_cast<void*>(static_cast<const void*>(&argument));
}

Ref<Object> CallThunk(const Method* method, Object* target, void** arguments);

// A thunk's result as the delegate's result type.
template <class R> R ResultAs(const Ref<Object>& result)
{
    using D = std::remove_cvref_t<R>;
    if constexpr (IsRefType<D>::value)
        return D::FromObject(result.GetObject());
    else
        return Unbox<D>(result.Get());
}
} // namespace delegate_detail

// A delegate class: `Tag` names the managed class (Action, Func, Predicate,
// ... each a tag type with a static Describe), `Signature` is the R(A...) of
// its Invoke. Two managed delegate types with one signature are two classes.
template <class Tag, class Signature> class DelegateOf;

template <class Tag, class R, class... A> class DelegateOf<Tag, R(A...)> final : public MulticastDelegate
{
    MANAGED_CLASS(DelegateOf, MulticastDelegate)

public:
    DelegateOf() = default;

    // Calls every entry in order; answers the last one's result. An exception
    // stops the calls.
    R Invoke(A... args) const;

    // A member function bound to its object (a class or an interface).
    template <class C, class M> static Ref<DelegateOf> Create(C* target, M method)
    {
        static_assert(std::is_member_function_pointer_v<M>, "a member function of the target");
        if (!target)
            RaiseArgumentNullException("target");
        Ref<DelegateOf> result = New<DelegateOf>();
        result->m_Target = Ref<Object>::FromObject(Ref<C>(target).GetObject());
        result->Store(method, &InvokeMember<C, M>);
        return result;
    }
    // A static function.
    static Ref<DelegateOf> Create(R (*function)(A...))
    {
        if (!function)
            RaiseArgumentNullException("method");
        Ref<DelegateOf> result = New<DelegateOf>();
        result->Store(function, &InvokeFunction<R (*)(A...)>);
        return result;
    }
    // A callable without managed references (a lambda capturing plain values,
    // at most 16 bytes of them).
    template <class F, class = std::enable_if_t<!std::is_pointer_v<F> && std::is_invocable_r_v<R, const F&, A...>>>
    static Ref<DelegateOf> Create(const F& function)
    {
        static_assert(std::is_trivially_copyable_v<F> && sizeof(F) <= 16, "managed references go in a target object's fields");
        Ref<DelegateOf> result = New<DelegateOf>();
        result->Store(function, &InvokeFunction<F>);
        return result;
    }

    // The class's delegate binder (CreateDelegate checks the method first).
    static Ref<Object> BindMethod(Object* target, const Method* method)
    {
        Ref<DelegateOf> result = New<DelegateOf>();
        result->m_Target = Ref<Object>(target);
        result->m_Method = method;
        result->m_Invoker = reinterpret_cast<void*>(&InvokeMethod);
        return result;
    }

    // Typed Delegate.Combine and Delegate.Remove.
    static Ref<DelegateOf> Combine(DelegateOf* a, DelegateOf* b) { return Cast(Delegate::Combine(a, b)); }
    static Ref<DelegateOf> Remove(DelegateOf* source, DelegateOf* value) { return Cast(Delegate::Remove(source, value)); }

private:
    using Invoker = R (*)(const DelegateOf& entry, A... args);

    template <class F> void Store(const F& function, Invoker invoker)
    {
        static_assert(sizeof(F) <= 2 * sizeof(uintptr_t), "16 bytes hold the function");
        uintptr_t words[2] = {0, 0};
        std::memcpy(words, &function, sizeof(F));
        m_Function0 = words[0];
        m_Function1 = words[1];
        m_Invoker = reinterpret_cast<void*>(invoker);
    }

    template <class F> static F Load(const DelegateOf& entry)
    {
        const uintptr_t words[2] = {entry.m_Function0, entry.m_Function1};
        alignas(F) unsigned char bytes[sizeof(F)];
        std::memcpy(bytes, words, sizeof(F));
        return *reinterpret_cast<const F*>(bytes);
    }

    template <class C, class M> static R InvokeMember(const DelegateOf& entry, A... args)
    {
        C* target = Ref<C>::FromObject(entry.m_Target.GetObject()).Get();
        return (target->*Load<M>(entry))(args...);
    }

    template <class F> static R InvokeFunction(const DelegateOf& entry, A... args) { return Load<F>(entry)(args...); }

    static R InvokeMethod(const DelegateOf& entry, A... args)
    {
        void* arguments[sizeof...(A) + 1] = {delegate_detail::ArgumentPointer(args)..., nullptr};
        Ref<Object> result = delegate_detail::CallThunk(entry.m_Method, entry.m_Target.GetObject(), arguments);
        if constexpr (!std::is_void_v<R>)
            return delegate_detail::ResultAs<R>(result);
    }

    static R InvokeEntry(const Delegate& entry, A... args)
    {
        const DelegateOf& self = static_cast<const DelegateOf&>(entry);
        self.CheckCallable();
        return reinterpret_cast<Invoker>(self.m_Invoker)(self, args...);
    }

    static Ref<DelegateOf> Cast(Ref<Delegate>&& combined)
    {
        return Ref<DelegateOf>::Adopt(static_cast<DelegateOf*>(combined.DetachObject()));
    }
};

template <class Tag, class R, class... A> R DelegateOf<Tag, R(A...)>::Invoke(A... args) const
{
    // A single entry without a target reads its function before the call and
    // nothing of itself after, so it may be freed while the call runs: the
    // per-frame callbacks (pool actions, predicates, comparisons) are such
    // entries and pay no count.
    if (!m_InvocationList && !m_Target)
        return InvokeEntry(*this, args...);
    // An entry may drop the last outside reference to this delegate (by
    // replacing the field that held it), and with it the target a member
    // function runs on; the call keeps both alive.
    const Ref<Object> keepAlive(const_cast<DelegateOf*>(this));
    if (!m_InvocationList)
        return InvokeEntry(*this, args...);
    static_assert(sizeof(Ref<Delegate>) == sizeof(Delegate*), "a reference element is one object pointer");
    const int32_t count = m_InvocationList->GetLength();
    Delegate* const* entries = reinterpret_cast<Delegate* const*>(m_InvocationList->Data());
    for (int32_t i = 0; i + 1 < count; ++i)
        InvokeEntry(*entries[i], args...);
    return InvokeEntry(*entries[count - 1], args...);
}

namespace delegate_detail
{
const Class* GetActionDefinition(int arity);
const Class* GetFuncDefinition(int arity);
const Class* GetPredicateDefinition();
const Class* GetComparisonDefinition();

template <class T> const Class* ArgumentClass()
{
    return ClassOf<std::remove_cvref_t<T>>::Get();
}

// Func's type arguments name the result last.
template <class... T> struct FuncSignature
{
    using Tuple = std::tuple<T...>;
    using Result = std::tuple_element_t<sizeof...(T) - 1, Tuple>;
    template <size_t... I> static auto Make(std::index_sequence<I...>) -> Result (*)(std::tuple_element_t<I, Tuple>...);
    using Type = std::remove_pointer_t<decltype(Make(std::make_index_sequence<sizeof...(T) - 1>()))>;
};

struct ActionTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        if constexpr (sizeof...(A) == 0)
            d.Name("System", "Action", kCorlibFileName);
        else
            d.GenericInstanceOf(GetActionDefinition(sizeof...(A)), {ArgumentClass<A>()...});
    }
};

struct FuncTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.GenericInstanceOf(GetFuncDefinition(sizeof...(A) + 1), {ArgumentClass<A>()..., ArgumentClass<R>()});
    }
};

struct PredicateTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.GenericInstanceOf(GetPredicateDefinition(), {ArgumentClass<A>()...});
    }
};

struct ComparisonTag
{
    template <class R, class T, class U, class Builder> static void Describe(Builder& d)
    {
        d.GenericInstanceOf(GetComparisonDefinition(), {ArgumentClass<T>()});
    }
};
} // namespace delegate_detail

// System.Action and System.Action`N.
template <class... A> using Action = DelegateOf<delegate_detail::ActionTag, void(A...)>;
// System.Func`N: the last type argument is the result.
template <class... T> using Func = DelegateOf<delegate_detail::FuncTag, typename delegate_detail::FuncSignature<T...>::Type>;
// System.Predicate`1.
template <class T> using Predicate = DelegateOf<delegate_detail::PredicateTag, bool(const T&)>;
// System.Comparison`1: negative, zero or positive as x sorts before, with or after y.
template <class T> using Comparison = DelegateOf<delegate_detail::ComparisonTag, int32_t(const T&, const T&)>;
} // namespace managed

#include "Host/ManagedRuntime/Describe.h"

namespace managed
{
template <class Tag, class R, class... A> const Class* DelegateOf<Tag, R(A...)>::StaticClass()
{
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<DelegateOf>);
}

template <class Tag, class R, class... A> void DelegateOf<Tag, R(A...)>::Describe(ClassBuilder<DelegateOf>& d)
{
    Tag::template Describe<R, A...>(d);
    d.template Method<&DelegateOf::Invoke>("Invoke", kMethodPublic | kMethodVirtual);
    // A raw pointer result would outlive the reference that keeps it.
    if constexpr (!std::is_pointer_v<R>)
        d.BindsDelegates(&DelegateOf::BindMethod);
}
} // namespace managed
