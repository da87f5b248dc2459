/*
 * Supplies the root of the managed type system: the behaviour of System.Object, the abstract bases
 * of structs and enumerations, and the classes of the primitive C++ types. Each class is described
 * by a Describe function or a small builder, and callers reach it through StaticClass,
 * ClassOf<T>::Get() or the two getter functions. Enum.IsDefined also lives here; it validates its
 * arguments, widens the boxed integer to 64 bits and leaves the lookup to the enumeration's class.
 */
#include <cstdint>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Type.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/MemberwiseClone.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{

// ---- System.Object ----

void Object::Describe(ClassBuilder<Object>& d)
{
    d.Name("System", "Object", kCorlibFileName).Kind(kElementObject).Serializable();
    d.Method<&Object::ToString>("ToString", kMethodPublic | kMethodVirtual);
    d.Method<&Object::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"obj"});
    d.Method<&Object::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<&Object::Finalize>("Finalize", kMethodFamily | kMethodVirtual);
    // MemberwiseClone is a free function, so it is registered as a method whose first parameter is
    // the target object.
    d.TargetFirstMethod<&MemberwiseClone>("MemberwiseClone", kMethodFamily);
}
MANAGED_CLASS_DEFINE(Object)

const Class* Object::GetClass() const
{
    return StaticClass();
}

Ref<String> Object::ToString()
{
    // Without an override, the text of an object is the full name of its class.
    return String::Create(GetClass()->GetFullName().c_str());
}

bool Object::Equals(Object* other)
{
    // Reference identity: two objects with equal contents differ, and null equals no object. An
    // override should come with a matching GetHashCode, as hashed collections rely on both.
    return other == this;
}

int32_t Object::GetHashCode()
{
    // Objects never move, so the address gives a stable identity hash.
    uint64_t bits = reinterpret_cast<uintptr_t>(this) >> 4;
    // Neighbouring objects differ in few bits, so the address is mixed before it is cut down.
    // Addresses 0x1000 and 0x1010 arrive here as 0x100 and 0x101, and the multiplication spreads
    // that one-bit difference upwards.
    bits ^= bits >> 33;
    bits *= 0xff51afd7ed558ccdULL;
    bits ^= bits >> 33;
    // Keeps 31 bits, so the hash is never negative. Different objects may still share a hash.
    return static_cast<int32_t>(bits & 0x7fffffff);
}

// ---- System.ValueType and System.Enum ----

namespace
{
// Exists to give System.ValueType a class object. The C++ primitives do not derive from it;
// VoidBuilder, for one, names it as parent through GetValueTypeClass.
class ValueTypeBase : public Object
{
    MANAGED_CLASS(ValueTypeBase, Object)
protected:
    ValueTypeBase() = default;
};

class EnumBase : public ValueTypeBase
{
    MANAGED_CLASS(EnumBase, ValueTypeBase)
public:
    static bool IsDefined(Type* enumType, Object* value) { return IsEnumValueDefined(enumType, value); }

protected:
    EnumBase() = default;
};
} // namespace

void ValueTypeBase::Describe(ClassBuilder<ValueTypeBase>& d)
{
    d.Name("System", "ValueType", kCorlibFileName).Flags(kTypeAbstract | kTypeSerializable);
}
MANAGED_CLASS_DEFINE(ValueTypeBase)

void EnumBase::Describe(ClassBuilder<EnumBase>& d)
{
    d.Name("System", "Enum", kCorlibFileName).Flags(kTypeAbstract | kTypeSerializable);
    d.Method<&EnumBase::IsDefined>("IsDefined", kMethodPublic | kMethodStatic).Params({"enumType", "value"});
}
MANAGED_CLASS_DEFINE(EnumBase)

const Class* GetValueTypeClass()
{
    // ValueTypeBase is local to this file, so other code gets its class through this function.
    return ValueTypeBase::StaticClass();
}

const Class* GetEnumClass()
{
    return EnumBase::StaticClass();
}

namespace
{
// The integer a box of an enumeration or of an integer type holds, widened
// with the sign of its type; false for any other box.
bool ReadIntegerBox(Object* box, int64_t& value)
{
    // The box must not be null; IsEnumValueDefined checks that before calling.
    const Class* klass = box->GetClass();
    // An enumeration is read through its underlying type, which decides width and sign: a
    // byte-based enumeration holding 200 reads as 200, where a signed byte would give -56.
    const Class* integer = klass->IsEnum() ? klass->GetEnumBaseClass() : klass;
    const void* data = UnboxAddress(box);
    switch (integer->GetKind())
    {
        case kElementI1: value = *static_cast<const int8_t*>(data); return true;
        case kElementU1: value = *static_cast<const uint8_t*>(data); return true;
        case kElementI2: value = *static_cast<const int16_t*>(data); return true;
        case kElementU2: value = *static_cast<const uint16_t*>(data); return true;
        case kElementI4: value = *static_cast<const int32_t*>(data); return true;
        case kElementU4: value = *static_cast<const uint32_t*>(data); return true;
        case kElementI8: value = *static_cast<const int64_t*>(data); return true;
        // Values above the int64_t range keep their bits and turn negative: 0xFFFFFFFFFFFFFFFF
        // becomes -1.
        case kElementU8: value = static_cast<int64_t>(*static_cast<const uint64_t*>(data)); return true;
        // Boolean, Char and IntPtr have kinds of their own and end here, as do floating-point
        // boxes and structs; value is left untouched.
        default: return false;
    }
}
} // namespace

bool IsEnumValueDefined(Type* enumType, Object* value)
{
    if (enumType == nullptr)
        RaiseArgumentNullException("enumType");
    if (value == nullptr)
        RaiseArgumentNullException("value");
    const Class* enumClass = enumType->GetTypeClass();
    // The type may have no class at all, so null is tested before IsEnum.
    if (enumClass == nullptr || !enumClass->IsEnum())
        RaiseArgumentException("Type provided must be an Enum.", "enumType");
    const Class* valueClass = value->GetClass();
    // Only a box of another enumeration is turned away here. A plain integer passes whatever its
    // width: an Int64 box of 2 is looked up in an Int32-based enumeration as the number 2.
    if (valueClass->IsEnum() && valueClass != enumClass)
        RaiseArgumentException("The value's enumeration type is not the type given.", "value");
    int64_t number = 0;
    if (!ReadIntegerBox(value, number))
        RaiseArgumentException("The value is neither of the enumeration nor of an integer type.", "value");
    return enumClass->IsEnumValueDefined(number);
}

// ---- Primitive types ----

namespace
{
// Primitive value types hold their value in one field of their own type.
template <class T> class PrimitiveBuilder : public ClassBuilder<T>
{
public:
    explicit PrimitiveBuilder(Class& klass) : ClassBuilder<T>(klass) {}

    void Build(const char* name, ElementKind kind)
    {
        this->SetupDefaults();
        this->Name("System", name, kCorlibFileName).Kind(kind).Flags(kTypeSerializable);
        // The field has the type of the very class being built, so it is taken from the builder;
        // ClassOf<T>::Get() is the call that led here.
        this->AddField("m_value", &this->GetClass(), kFieldPrivate, 16, sizeof(T), alignof(T));
        this->FinishClass();
    }
};

// PrimitiveBuilder takes sizeof(T), which C++ does not allow for void, and adds a value field that
// void cannot have. This builder therefore sets each property by hand, the parent included.
class VoidBuilder : public ClassBuilderCore
{
public:
    explicit VoidBuilder(Class& klass) : ClassBuilderCore(klass) {}

    void Build()
    {
        SetName("System", "Void", kCorlibFileName);
        SetValueLayout(0, 1);
        SetKind(kElementVoid);
        SetFlags(kTypeSealed);
        SetParent(GetValueTypeClass());
        Finish();
    }
};

void BuildVoid(Class& klass)
{
    VoidBuilder(klass).Build();
}
} // namespace

// For int32_t and Int32 this makes BuildInt32 and ClassOf<int32_t>::Get(). The slot is a static
// inside Get, so each type has its own and callers need not care about initialization order
// between source files.
#define MANAGED_DEFINE_PRIMITIVE(CppType, ManagedName, Kind)                                                                               \
    static void Build##ManagedName(Class& klass)                                                                                           \
    {                                                                                                                                      \
        PrimitiveBuilder<CppType>(klass).Build(#ManagedName, Kind);                                                                        \
    }                                                                                                                                      \
    const Class* ClassOf<CppType>::Get()                                                                                                   \
    {                                                                                                                                      \
        static ClassSlot s_Slot;                                                                                                           \
        return s_Slot.Get(&Build##ManagedName);                                                                                            \
    }

// These lines must match the builtin declarations in ClassOf.h: a type declared there without a
// definition fails to link once used. void is defined separately below, and const void* inherits
// the answer of void*.
MANAGED_DEFINE_PRIMITIVE(bool, Boolean, kElementBoolean)
MANAGED_DEFINE_PRIMITIVE(char16_t, Char, kElementChar)
MANAGED_DEFINE_PRIMITIVE(int8_t, SByte, kElementI1)
MANAGED_DEFINE_PRIMITIVE(uint8_t, Byte, kElementU1)
MANAGED_DEFINE_PRIMITIVE(int16_t, Int16, kElementI2)
MANAGED_DEFINE_PRIMITIVE(uint16_t, UInt16, kElementU2)
MANAGED_DEFINE_PRIMITIVE(int32_t, Int32, kElementI4)
MANAGED_DEFINE_PRIMITIVE(uint32_t, UInt32, kElementU4)
MANAGED_DEFINE_PRIMITIVE(int64_t, Int64, kElementI8)
MANAGED_DEFINE_PRIMITIVE(uint64_t, UInt64, kElementU8)
MANAGED_DEFINE_PRIMITIVE(float, Single, kElementR4)
MANAGED_DEFINE_PRIMITIVE(double, Double, kElementR8)
MANAGED_DEFINE_PRIMITIVE(void*, IntPtr, kElementI)
#undef MANAGED_DEFINE_PRIMITIVE

const Class* ClassOf<void>::Get()
{
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildVoid);
}

} // namespace managed
