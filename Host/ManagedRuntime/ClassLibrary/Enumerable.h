#pragma once

// The enumeration and disposal interfaces of the class library, beside the
// runtime's System.Collections.IEnumerator (Enumerator.h). C++ names: the
// non-generic forms carry the plain names (GetEnumerator, GetCurrent) and
// answer objects; the generic forms, which extend them, answer typed values
// (GetTypedEnumerator, GetTypedCurrent). Their managed names are the class
// library's ("GetEnumerator", "get_Current").

#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"

namespace managed
{
// System.IDisposable.
class IDisposable : public Interface
{
    MANAGED_INTERFACE(IDisposable)

public:
    virtual void Dispose() = 0;
};

// System.Collections.IEnumerable.
class IEnumerable : public Interface
{
    MANAGED_INTERFACE(IEnumerable)

public:
    virtual Ref<IEnumerator> GetEnumerator() = 0;
};

namespace Collections::Generic
{
const Class* GetEnumeratorDefinition();
const Class* GetEnumerableDefinition();

// System.Collections.Generic.IEnumerator`1.
template <class T> class IEnumerator : public managed::IEnumerator, public IDisposable
{
    MANAGED_INTERFACE(IEnumerator)

public:
    virtual T GetTypedCurrent() = 0;
};

// System.Collections.Generic.IEnumerable`1.
template <class T> class IEnumerable : public managed::IEnumerable
{
    MANAGED_INTERFACE(IEnumerable)

public:
    virtual Ref<IEnumerator<T>> GetTypedEnumerator() = 0;
};
} // namespace Collections::Generic
} // namespace managed

#include "Host/ManagedRuntime/Describe.h"

namespace managed::Collections::Generic
{
template <class T> const Class* IEnumerator<T>::StaticClass()
{
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<IEnumerator<T>>);
}

template <class T> void IEnumerator<T>::Describe(ClassBuilder<IEnumerator<T>>& d)
{
    d.GenericInstanceOf(GetEnumeratorDefinition(), {ClassOf<T>::Get()});
    d.template Implements<managed::IEnumerator>();
    d.template Implements<IDisposable>();
    d.template Property<&IEnumerator::GetTypedCurrent>("Current", kMethodPublic | kMethodVirtual | kMethodAbstract);
}

template <class T> const Class* IEnumerable<T>::StaticClass()
{
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<IEnumerable<T>>);
}

template <class T> void IEnumerable<T>::Describe(ClassBuilder<IEnumerable<T>>& d)
{
    d.GenericInstanceOf(GetEnumerableDefinition(), {ClassOf<T>::Get()});
    d.template Implements<managed::IEnumerable>();
    d.template Method<&IEnumerable::GetTypedEnumerator>("GetEnumerator", kMethodPublic | kMethodVirtual | kMethodAbstract);
}

// An element as an object: a reference as it is, a value boxed.
template <class T> Ref<Object> ElementAsObject(const T& value)
{
    if constexpr (requires { value.GetObject(); })
        return Ref<Object>::FromObject(value.GetObject());
    else
        return Box<T>(value);
}
} // namespace managed::Collections::Generic
