#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Object.h"

// The calls a serialisable event holds: the callback delegates, the bound
// calls over a delegate, and the calls that pass a stored argument. The typed
// forms are templates; the parameterless ones are their empty instantiations
// (EventCallback<>, BoundCall<>). A reference-typed argument is written as a
// pointer (BoundCall<managed::String*>); value types as themselves.
namespace VeltoEngine::Events
{
using ArgumentArray = managed::Array<managed::Ref<managed::Object>>;

namespace events_detail
{
// The generic definition "Name`arity" of the events' namespace in the core
// module.
const managed::Class* GetEventsGenericDefinition(const char* name, int arity);

template <class T> const managed::Class* ArgumentClass()
{
    return managed::ClassOf<std::remove_cv_t<T>>::Get();
}

// How a typed argument is kept in a field: a reference as a Ref.
template <class T> struct Stored
{
    using Type = T;
    static T Get(const T& value) { return value; }
};
template <class U> struct Stored<U*>
{
    using Type = managed::Ref<U>;
    static U* Get(const managed::Ref<U>& value) { return value.Get(); }
};

// An array element as a typed argument (CheckArgumentType ran before): a
// value type unboxed (null raises System.NullReferenceException), a
// reference cast.
template <class T> T FromElement(managed::Object* element)
{
    if constexpr (std::is_pointer_v<T>)
    {
        using U = std::remove_cv_t<std::remove_pointer_t<T>>;
        static_assert(std::is_base_of_v<managed::Object, U>, "reference arguments are managed classes");
        if (element && !element->GetClass()->IsSubclassOf(ArgumentClass<U>()))
            managed::RaiseInvalidCastException(element->GetClass(), ArgumentClass<U>());
        return static_cast<T>(element);
    }
    else
        return managed::Unbox<T>(element);
}

// A typed argument as an array element: boxed for a value type.
template <class T> managed::Ref<managed::Object> ToElement(const T& value)
{
    if constexpr (std::is_pointer_v<T>)
        return managed::Ref<managed::Object>(const_cast<managed::Object*>(static_cast<const managed::Object*>(value)));
    else
        return managed::Box<T>(value);
}

[[noreturn]] void RaiseArgumentCount(int32_t expected);
[[noreturn]] void RaiseArgumentType(const managed::Class* argumentClass, const managed::Class* expected);
[[noreturn]] void RaiseDelegateClass(const managed::Class* made, const managed::Class* expected);

struct EventCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        if constexpr (sizeof...(A) == 0)
            d.Name("VeltoEngine.Events", "EventCallback", kCoreModuleAssembly);
        else
            d.GenericInstanceOf(GetEventsGenericDefinition("EventCallback", sizeof...(A)), {ArgumentClass<A>()...});
    }
};
} // namespace events_detail

// VeltoEngine.Events.EventCallback and EventCallback`1 to `4: a listener's
// delegate, no result.
template <class... T> using EventCallback = managed::DelegateOf<events_detail::EventCallbackTag, void(T...)>;

// VeltoEngine.Events.BoundCallBase: one call an event holds.
class BoundCallBase : public managed::Object
{
    MANAGED_CLASS(BoundCallBase, managed::Object)

public:
    // Runs the call with the event's arguments (length and types checked by
    // the typed calls).
    virtual void Invoke(ArgumentArray* args) = 0;
    // Whether the call's delegate has this very target and an equal method.
    virtual bool Find(managed::Object* target, const managed::DelegateMethod& method) = 0;

    // True when the delegate's target is null or no engine object, or an
    // engine object whose native part still exists. A null delegate raises
    // System.NullReferenceException.
    static bool AllowInvoke(managed::Delegate* d);
    // Null and instances of T pass; anything else raises
    // System.ArgumentException naming both types.
    template <class T> static void CheckArgumentType(managed::Object* argument)
    {
        if (argument && !argument->GetClass()->IsSubclassOf(events_detail::ArgumentClass<std::remove_pointer_t<T>>()))
            events_detail::RaiseArgumentType(argument->GetClass(), events_detail::ArgumentClass<std::remove_pointer_t<T>>());
    }

protected:
    BoundCallBase() = default;
    // System.ArgumentNullException for a null target, then for a null method.
    BoundCallBase(managed::Object* target, const managed::Method* method);

    // The delegate of `delegateClass` over the method on the target (the
    // runtime's binding errors pass through); one of another class raises
    // System.InvalidCastException.
    static managed::Ref<managed::Delegate> BindDelegate(const managed::Class* delegateClass, managed::Object* target,
                                                        const managed::Method* method);
    // A delegate of `delegateClass` (one reference parameter) over a method
    // taking one argument of a class `argumentClass` is assignable to (a
    // value type: that very class), checked against `argumentClass` rather
    // than the delegate's parameter; System.ArgumentException otherwise.
    static managed::Ref<managed::Delegate> BindObjectArgument(managed::Object* target, const managed::Method* method,
                                                              const managed::Class* argumentClass, const managed::Class* delegateClass);
};

template <class... T> class BoundCall;

// VeltoEngine.Events.BoundCall: a parameterless call.
template <> class BoundCall<> : public BoundCallBase
{
    MANAGED_CLASS(BoundCall, BoundCallBase)

public:
    BoundCall(managed::Object* target, const managed::Method* method);
    explicit BoundCall(EventCallback<>* callback);

    void Invoke();
    void Invoke(ArgumentArray* args) override;
    bool Find(managed::Object* target, const managed::DelegateMethod& method) override;

private:
    managed::Ref<EventCallback<>> m_Delegate;
};

// VeltoEngine.Events.BoundCall`1.
template <class T0> class BoundCall<T0> : public BoundCallBase
{
    MANAGED_CLASS(BoundCall, BoundCallBase)

public:
    BoundCall(managed::Object* target, const managed::Method* method) : BoundCallBase(target, method)
    {
        managed::Ref<managed::Delegate> bound = BindDelegate(EventCallback<T0>::StaticClass(), target, method);
        managed::CombineIntoField(m_Delegate, static_cast<EventCallback<T0>*>(bound.Get()));
    }
    explicit BoundCall(EventCallback<T0>* callback) { managed::CombineIntoField(m_Delegate, callback); }

    void Invoke(ArgumentArray* args) override
    {
        if (!args || args->GetLength() != 1)
            events_detail::RaiseArgumentCount(1);
        managed::Object* element = (*args)[0].Get();
        CheckArgumentType<T0>(element);
        if (!AllowInvoke(m_Delegate.Get()))
            return;
        m_Delegate->Invoke(events_detail::FromElement<T0>(element));
    }
    virtual void Invoke(T0 value)
    {
        if (AllowInvoke(m_Delegate.Get()))
            m_Delegate->Invoke(value);
    }
    bool Find(managed::Object* target, const managed::DelegateMethod& method) override
    {
        return m_Delegate && m_Delegate->GetTarget().GetObject() == target && m_Delegate->GetMethod() == method;
    }

protected:
    // A call binding the method against `argumentClass`, a class derived
    // from T0's, in place of T0's own (the object-mode call).
    BoundCall(managed::Object* target, const managed::Method* method, const managed::Class* argumentClass);

    managed::Ref<EventCallback<T0>> m_Delegate;
};

// VeltoEngine.Events.BoundCall`2 to `4: built from a target and method only.
template <class T0, class T1, class... Rest> class BoundCall<T0, T1, Rest...> final : public BoundCallBase
{
    MANAGED_CLASS(BoundCall, BoundCallBase)

public:
    using Callback = EventCallback<T0, T1, Rest...>;

    BoundCall(managed::Object* target, const managed::Method* method) : BoundCallBase(target, method)
    {
        managed::Ref<managed::Delegate> bound = BindDelegate(Callback::StaticClass(), target, method);
        m_Delegate = managed::Ref<Callback>::FromObject(bound.Get());
    }

    void Invoke(ArgumentArray* args) override
    {
        constexpr int32_t kArity = 2 + static_cast<int32_t>(sizeof...(Rest));
        if (!args || args->GetLength() != kArity)
            events_detail::RaiseArgumentCount(kArity);
        CheckAll<T0, T1, Rest...>(args, 0);
        if (!AllowInvoke(m_Delegate.Get()))
            return;
        InvokeWith(args, std::make_index_sequence<kArity>());
    }
    bool Find(managed::Object* target, const managed::DelegateMethod& method) override
    {
        return m_Delegate && m_Delegate->GetTarget().GetObject() == target && m_Delegate->GetMethod() == method;
    }

private:
    template <class A, class... More> static void CheckAll(ArgumentArray* args, int32_t index)
    {
        CheckArgumentType<A>((*args)[index].Get());
        if constexpr (sizeof...(More) > 0)
            CheckAll<More...>(args, index + 1);
    }
    template <size_t... I> void InvokeWith(ArgumentArray* args, std::index_sequence<I...>)
    {
        using Types = std::tuple<T0, T1, Rest...>;
        m_Delegate->Invoke(events_detail::FromElement<std::tuple_element_t<I, Types>>((*args)[static_cast<int32_t>(I)].Get())...);
    }

    managed::Ref<Callback> m_Delegate;
};

// VeltoEngine.Events.CachedArgumentCall`1: a stored listener's call that
// passes its stored value whatever the event gives.
template <class T> class CachedArgumentCall : public BoundCall<T>
{
    MANAGED_CLASS(CachedArgumentCall, BoundCall<T>)

public:
    CachedArgumentCall(VeltoEngine::Object* target, const managed::Method* method, T argument)
        : BoundCall<T>(target, method), m_FixedArgument(argument)
    {
    }

    void Invoke(ArgumentArray*) override { BoundCall<T>::Invoke(events_detail::Stored<T>::Get(m_FixedArgument)); }
    void Invoke(T) override { BoundCall<T>::Invoke(events_detail::Stored<T>::Get(m_FixedArgument)); }

protected:
    CachedArgumentCall(VeltoEngine::Object* target, const managed::Method* method, const managed::Class* argumentClass, T argument)
        : BoundCall<T>(target, method, argumentClass), m_FixedArgument(argument)
    {
    }

    typename events_detail::Stored<T>::Type m_FixedArgument;
};

// The object-mode call: one class for every reference argument class. It
// binds the method against the class the stored type name gives and passes
// the stored object, or null when the object is no instance of that class.
// A class that names a value type passes that type's default value.
class ObjectArgumentCall final : public CachedArgumentCall<VeltoEngine::Object*>
{
    MANAGED_CLASS(ObjectArgumentCall, CachedArgumentCall<VeltoEngine::Object*>)

public:
    ObjectArgumentCall(VeltoEngine::Object* target, const managed::Method* method, const managed::Class* argumentClass,
                       VeltoEngine::Object* argument);

    const managed::Class* GetArgumentClass() const { return m_ArgumentClass; }
    void Invoke(ArgumentArray*) override { Call(); }
    void Invoke(VeltoEngine::Object*) override { Call(); }

private:
    void Call();

    const managed::Class* m_ArgumentClass;
    // A value type's default value, boxed; null for reference classes.
    managed::Ref<managed::Object> m_DefaultValue;
};
} // namespace VeltoEngine::Events

#include "Host/ManagedRuntime/Describe.h"

namespace VeltoEngine::Events
{
template <class T0>
BoundCall<T0>::BoundCall(managed::Object* target, const managed::Method* method, const managed::Class* argumentClass)
    : BoundCallBase(target, method)
{
    static_assert(std::is_pointer_v<T0>, "only reference arguments bind against a derived class");
    managed::Ref<managed::Delegate> bound = BindObjectArgument(target, method, argumentClass, EventCallback<T0>::StaticClass());
    managed::CombineIntoField(m_Delegate, static_cast<EventCallback<T0>*>(bound.Get()));
}

template <class T0> const managed::Class* BoundCall<T0>::StaticClass()
{
    static managed::ClassSlot s_Slot;
    return s_Slot.Get(&managed::BuildClass<BoundCall>);
}

template <class T0> void BoundCall<T0>::Describe(managed::ClassBuilder<BoundCall>& d)
{
    d.GenericInstanceOf(events_detail::GetEventsGenericDefinition("BoundCall", 1), {events_detail::ArgumentClass<T0>()});
    d.Field("m_Delegate", &BoundCall::m_Delegate, managed::kFieldPrivate);
    d.template Method<void(T0), &BoundCall::Invoke>("Invoke", managed::kMethodPublic | managed::kMethodVirtual).Params({"args0"});
}

template <class T0, class T1, class... Rest> const managed::Class* BoundCall<T0, T1, Rest...>::StaticClass()
{
    static managed::ClassSlot s_Slot;
    return s_Slot.Get(&managed::BuildClass<BoundCall>);
}

template <class T0, class T1, class... Rest> void BoundCall<T0, T1, Rest...>::Describe(managed::ClassBuilder<BoundCall>& d)
{
    d.GenericInstanceOf(events_detail::GetEventsGenericDefinition("BoundCall", 2 + sizeof...(Rest)),
                        {events_detail::ArgumentClass<T0>(), events_detail::ArgumentClass<T1>(), events_detail::ArgumentClass<Rest>()...});
    d.Field("m_Delegate", &BoundCall::m_Delegate, managed::kFieldPrivate);
}

template <class T> const managed::Class* CachedArgumentCall<T>::StaticClass()
{
    static managed::ClassSlot s_Slot;
    return s_Slot.Get(&managed::BuildClass<CachedArgumentCall>);
}

template <class T> void CachedArgumentCall<T>::Describe(managed::ClassBuilder<CachedArgumentCall>& d)
{
    d.GenericInstanceOf(events_detail::GetEventsGenericDefinition("CachedArgumentCall", 1), {events_detail::ArgumentClass<T>()});
    d.Field("m_FixedArgument", &CachedArgumentCall::m_FixedArgument, managed::kFieldPrivate | managed::kFieldInitOnly);
}
} // namespace VeltoEngine::Events
