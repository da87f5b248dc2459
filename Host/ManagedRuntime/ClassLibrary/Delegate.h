#pragma once

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"

namespace managed
{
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
    void CheckCallable() const;
    static bool EntriesEqual(const Delegate& a, const Delegate& b);
    // A delegate of `klass` calling the entries: null for none, the entry
    // itself for one.
    static Ref<Delegate> MakeDelegate(const Class* klass, Delegate* const* entries, int32_t count);

    Ref<Object> m_Target;
    void* m_Invoker = nullptr;
    uintptr_t m_Function0 = 0;
    uintptr_t m_Function1 = 0;
};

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
    // An entry may drop the last outside reference to this delegate (by
    // replacing the field that held it); the call keeps it alive.
    const Ref<Object> keepAlive(const_cast<DelegateOf*>(this));
    int32_t count = 0;
    Delegate* self = nullptr;
    Delegate* const* entries = GetEntries(count, self);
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
}
} // namespace managed
