#pragma once

#include "Host/ManagedRuntime/Ref.h"

namespace managed
{

class Class;
class Object;

// System.Object::MemberwiseClone: a new object of the source's class holding
// the source's fields, field by field (base classes' fields included). The two
// objects share every object a reference field names; values inside
// value-type fields are copied as they stand, as boxing copies them. The
// copy's C++ constructor has run (its interface table pointers are its own);
// no managed constructor runs. A box copies its value, an array its elements
// (references shared), a string its characters.
//
// An object whose class (or a base) holds native data of its own cannot be
// copied this way: both objects would release the data when they go. Such a
// class declares a native pointer (a native field or a System.IntPtr field),
// has a finalizer (which gives back what the object holds) or was marked with
// RefuseMemberwiseClone; the copy raises
// System.NotSupportedException naming the class. A null source raises
// System.NullReferenceException, as a call through a null reference does; a
// class with no default form raises System.NotSupportedException.
Ref<Object> MemberwiseClone(Object* source);

// Marks a class whose objects own native data its fields do not show as a
// native pointer (a file descriptor, say): MemberwiseClone refuses objects of
// the class and of the classes derived from it. Call it from the class's
// Describe.
void RefuseMemberwiseClone(const Class* klass);

} // namespace managed
