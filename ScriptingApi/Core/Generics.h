#pragma once

#include <cstddef>
#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Type.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"

// What the API's generic members share. A generic member is a C++ template
// over a non-generic member: it passes T's System.Type, then turns the
// non-generic answer into a T with one of the two conversions below ("as T"
// or "cast to T"), so every generic member converts in the same way.
namespace VeltoEngine
{
// T[] and List<T> of a reference type T, as the generic members take and
// answer them.
template <class T> using ArrayOf = managed::Array<managed::Ref<T>>;
template <class T> using ListOf = managed::Collections::Generic::List<managed::Ref<T>>;

// T's System.Type (one object per class, made on first use).
template <class T> managed::Ref<managed::Type> TypeObjectOf()
{
    return managed::Type::Of(managed::ClassOf<T>::Get());
}

// The same object without a counted reference, for passing straight to a
// call: the class keeps its type object while the runtime runs.
template <class T> managed::Type* BorrowedTypeObjectOf()
{
    return managed::Type::Borrow(managed::ClassOf<T>::Get());
}

// "as T": the answer when it is a T, otherwise null.
template <class T> managed::Ref<T> ResultAs(managed::Object* answer)
{
    return managed::As<T>(answer);
}
template <class T, class U> managed::Ref<T> ResultAs(const managed::Ref<U>& answer)
{
    return managed::As<T>(answer.GetObject());
}

// "cast to T": null stays null; an answer that is no T raises
// System.InvalidCastException naming both classes.
template <class T> managed::Ref<T> ResultCast(managed::Object* answer)
{
    return managed::Cast<T>(answer);
}
template <class T, class U> managed::Ref<T> ResultCast(const managed::Ref<U>& answer)
{
    return managed::Cast<T>(answer.GetObject());
}

// The two-word record of a typed fast component query, on the caller's stack:
// the engine is given the address of `end` and stores the found component, or
// null, into the reference just before it, so the answer arrives typed with
// no cast and no allocation.
template <class T> struct ComponentResultSlot
{
    managed::Ref<T> result;
    intptr_t end = 0;

    intptr_t EndAddress() { return reinterpret_cast<intptr_t>(&end); }
};

// The generic core method that answers its type's default whatever it is
// given (false, null, zero).
template <class T, class... Arguments> T DefaultResult(const Arguments&...)
{
    return T{};
}
} // namespace VeltoEngine
