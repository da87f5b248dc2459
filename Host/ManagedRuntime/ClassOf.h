#pragma once

#include <cstdint>
#include <type_traits>

#include "Host/ManagedRuntime/Ref.h"

namespace managed
{

class Class;

// ClassOf<T>::Get(): the managed class of a C++ type. Managed classes,
// structs and interfaces answer their StaticClass; Ref<T> and T* answer T's
// class; the primitive types answer the corlib classes below; void* is
// System.IntPtr. Enums declare theirs with MANAGED_ENUM.
template <class T, class Enable = void> struct ClassOf
{
    static const Class* Get() { return T::StaticClass(); }
};

template <class T> struct ClassOf<Ref<T>>
{
    static const Class* Get() { return ClassOf<T>::Get(); }
};

template <class T> struct ClassOf<T*, std::enable_if_t<!std::is_void_v<T>>>
{
    static const Class* Get() { return ClassOf<std::remove_cv_t<T>>::Get(); }
};

#define MANAGED_DECLARE_BUILTIN_CLASS(CppType)                                                                                             \
    template <> struct ClassOf<CppType>                                                                                                    \
    {                                                                                                                                      \
        static const Class* Get();                                                                                                         \
    };

MANAGED_DECLARE_BUILTIN_CLASS(void)
MANAGED_DECLARE_BUILTIN_CLASS(bool)
MANAGED_DECLARE_BUILTIN_CLASS(char16_t)
MANAGED_DECLARE_BUILTIN_CLASS(int8_t)
MANAGED_DECLARE_BUILTIN_CLASS(uint8_t)
MANAGED_DECLARE_BUILTIN_CLASS(int16_t)
MANAGED_DECLARE_BUILTIN_CLASS(uint16_t)
MANAGED_DECLARE_BUILTIN_CLASS(int32_t)
MANAGED_DECLARE_BUILTIN_CLASS(uint32_t)
MANAGED_DECLARE_BUILTIN_CLASS(int64_t)
MANAGED_DECLARE_BUILTIN_CLASS(uint64_t)
MANAGED_DECLARE_BUILTIN_CLASS(float)
MANAGED_DECLARE_BUILTIN_CLASS(double)
MANAGED_DECLARE_BUILTIN_CLASS(void*)
#undef MANAGED_DECLARE_BUILTIN_CLASS

template <> struct ClassOf<const void*> : ClassOf<void*>
{
};

// System.ValueType and System.Enum, the bases of structs and enums.
const Class* GetValueTypeClass();
const Class* GetEnumClass();
class Type;
// System.Enum.IsDefined: whether the value (a box of the enumeration or of an
// integer) is one of the enumeration's defined members. A null argument
// raises System.ArgumentNullException; a type that is no enumeration, a box
// of another enumeration or of a non-integer type System.ArgumentException.
bool IsEnumValueDefined(Type* enumType, Object* value);

// True when `object` is an instance of T (a class, a subclass or an
// implementation of T). Null is no instance.
template <class T> bool IsInstanceOf(const Object* object);
bool IsInstanceOfClass(const Object* object, const Class* klass);

template <class T> bool IsInstanceOf(const Object* object)
{
    return IsInstanceOfClass(object, ClassOf<T>::Get());
}

} // namespace managed

// Declares the managed class of a C++ enum (at global scope); define it in one
// .cpp file with MANAGED_ENUM_DEFINE and a Describe naming the enum.
#define MANAGED_ENUM(EnumType)                                                                                                             \
    template <> struct managed::ClassOf<EnumType>                                                                                          \
    {                                                                                                                                      \
        static const ::managed::Class* Get();                                                                                              \
        static void Describe(::managed::ClassBuilder<EnumType>& d);                                                                        \
    };
