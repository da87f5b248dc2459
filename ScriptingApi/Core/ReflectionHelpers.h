#pragma once

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/NonGenericCollections.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"

namespace VeltoEngine
{
// Delegate creation over described methods, for code that knows a method and
// a delegate class only as metadata (the serialisable events bind their stored
// listeners through it). A method is a `const managed::Method*`, a type a
// `const managed::Class*`; a delegate's method is its DelegateMethod value.
class ReflectionHelpers final : public managed::Object
{
    MANAGED_CLASS(ReflectionHelpers, managed::Object)

public:
    // A delegate of `delegateType` calling `method` on `target`; the
    // runtime's binding errors (System.ArgumentException,
    // System.ArgumentNullException) pass through.
    static managed::Ref<managed::Delegate> CreateDelegate(const managed::Method* method, const managed::Class* delegateType,
                                                          managed::Object* target);
    // What the delegate calls; a null delegate raises
    // System.NullReferenceException.
    static managed::DelegateMethod GetMethodInfo(managed::Delegate* d);
    // A delegate of `type` calling the static `method`.
    static managed::Ref<managed::Delegate> CreateStaticDelegate(const managed::Class* type, const managed::Method* method);

private:
    ReflectionHelpers() = default;
};

// The core module's stack of objects: the class library's stack, nothing of
// its own.
class ObjectStack final : public managed::Collections::Stack
{
    MANAGED_CLASS(ObjectStack, managed::Collections::Stack)
};
} // namespace VeltoEngine
