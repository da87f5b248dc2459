#pragma once

#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Exception.h"

namespace managed
{

// The `as` of managed code: the object as a T, or null when it is none.
template <class T> Ref<T> As(Object* object)
{
    return IsInstanceOf<T>(object) ? Ref<T>::FromObject(object) : Ref<T>();
}

// The cast of managed code: null stays null; an object that is no T raises
// System.InvalidCastException naming both classes.
template <class T> Ref<T> Cast(Object* object)
{
    if (!object)
        return Ref<T>();
    if (!IsInstanceOf<T>(object))
        RaiseInvalidCastException(object->GetClass(), ClassOf<T>::Get());
    return Ref<T>::FromObject(object);
}

} // namespace managed
