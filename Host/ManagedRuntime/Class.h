#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace managed
{

class Class;
class Image;

// Element-kind codes of the runtime's type records (the ECMA-335 element types).
enum ElementKind : uint32_t
{
    kElementEnd = 0x00,
    kElementVoid = 0x01,
    kElementBoolean = 0x02,
    kElementChar = 0x03,
    kElementI1 = 0x04,
    kElementU1 = 0x05,
    kElementI2 = 0x06,
    kElementU2 = 0x07,
    kElementI4 = 0x08,
    kElementU4 = 0x09,
    kElementI8 = 0x0a,
    kElementU8 = 0x0b,
    kElementR4 = 0x0c,
    kElementR8 = 0x0d,
    kElementString = 0x0e,
    kElementPtr = 0x0f,
    kElementByRef = 0x10,
    kElementValueType = 0x11,
    kElementClass = 0x12,
    kElementVar = 0x13,
    kElementArray = 0x14,
    kElementGenericInst = 0x15,
    kElementTypedByRef = 0x16,
    kElementI = 0x18,
    kElementU = 0x19,
    kElementFnPtr = 0x1b,
    kElementObject = 0x1c,
    kElementSzArray = 0x1d,
    kElementMVar = 0x1e,
};

// Type-attribute bits of a class (ECMA-335).
enum TypeAttributeFlags : uint32_t
{
    kTypeVisibilityMask = 0x7,
    kTypeNotPublic = 0x0,
    kTypePublic = 0x1,
    kTypeNestedPublic = 0x2,
    kTypeNestedPrivate = 0x3,
    kTypeInterface = 0x20,
    kTypeAbstract = 0x80,
    kTypeSealed = 0x100,
    kTypeSpecialName = 0x400,
    kTypeSerializable = 0x2000,
    kTypeBeforeFieldInit = 0x100000,
};

// Field-attribute bits (ECMA-335); the low three bits are the access.
enum FieldAttributeFlags : uint32_t
{
    kFieldAccessMask = 0x7,
    kFieldPrivate = 0x1,
    kFieldFamilyAndAssembly = 0x2,
    kFieldAssembly = 0x3,
    kFieldFamily = 0x4,
    kFieldFamilyOrAssembly = 0x5,
    kFieldPublic = 0x6,
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
    kFieldSpecialName = 0x200,
};

// Method-attribute bits (ECMA-335); the low three bits are the access.
enum MethodAttributeFlags : uint32_t
{
    kMethodAccessMask = 0x7,
    kMethodPrivate = 0x1,
    kMethodFamilyAndAssembly = 0x2,
    kMethodAssembly = 0x3,
    kMethodFamily = 0x4,
    kMethodFamilyOrAssembly = 0x5,
    kMethodPublic = 0x6,
    kMethodStatic = 0x10,
    kMethodFinal = 0x20,
    kMethodVirtual = 0x40,
    kMethodHideBySig = 0x80,
    kMethodAbstract = 0x400,
    kMethodSpecialName = 0x800,
};

// A type reference: a class, and whether it is passed by reference (and as an
// out parameter).
struct TypeRef
{
    const Class* klass = nullptr;
    uint8_t byRef = 0;
    uint8_t isOut = 0;

    ElementKind GetKind() const;
};

// One custom attribute on a class, field or method: its class and, for
// attributes that carry one (a former field name), a text.
struct CustomAttribute
{
    const Class* attributeClass;
    const char* text;
};

class Field
{
public:
    const char* GetName() const { return m_Name; }
    const Class* GetParent() const { return m_Parent; }
    const TypeRef& GetType() const { return m_Type; }
    const Class* GetFieldClass() const { return m_Type.klass; }
    ElementKind GetKind() const { return m_Type.GetKind(); }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsStatic() const { return (m_Flags & kFieldStatic) != 0; }
    bool IsPublic() const { return (m_Flags & kFieldAccessMask) == kFieldPublic; }
    // Byte offset from the object's start: 16 or more for an instance field;
    // for a value type's field, as the value sits in its box. A static field's
    // offset is inside its class's statics object (GetStaticsClass).
    int32_t GetOffset() const { return m_Offset; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetAlignment() const { return m_Alignment; }
    const Class* GetStaticsClass() const { return m_StaticsClass; }

    const dynamic_array<CustomAttribute>& GetAttributes() const { return m_Attributes; }
    // The attribute of that class (or of a class derived from it), or null.
    const CustomAttribute* FindAttribute(const Class* attributeClass) const;
    bool HasAttribute(const Class* attributeClass) const { return FindAttribute(attributeClass) != nullptr; }

private:
    template <class T> friend class ClassBuilder;
    friend class ClassBuilderCore;
    friend class FieldBuilder;
    Field() : m_Attributes(kMemMono) {}

    const char* m_Name = "";
    const Class* m_Parent = nullptr;
    TypeRef m_Type;
    uint32_t m_Flags = 0;
    int32_t m_Offset = 0;
    uint32_t m_Size = 0;
    uint32_t m_Alignment = 1;
    const Class* m_StaticsClass = nullptr;
    dynamic_array<CustomAttribute> m_Attributes;
};

// Calls a method: target is the object (an instance method of a class), the
// address of the value (an instance method of a value type) or null (a static
// method); args holds one pointer per parameter: the object itself for a
// reference type, the address of the value for a value type, the address of
// the variable for a by-reference parameter. Returns the result (boxed for a
// value type, null for void). Managed exceptions pass through as
// ManagedException; Invoke (Invoke.h) is the boundary that catches them.
using MethodThunk = Ref<Object> (*)(void* target, void** args);

class Method
{
public:
    const char* GetName() const { return m_Name; }
    const Class* GetClass() const { return m_Class; }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsInstance() const { return (m_Flags & kMethodStatic) == 0; }
    int GetParameterCount() const { return static_cast<int>(m_Parameters.size()); }
    const TypeRef& GetParameterType(int index) const { return m_Parameters[index]; }
    const char* GetParameterName(int index) const;
    const TypeRef& GetReturnType() const { return m_ReturnType; }
    MethodThunk GetThunk() const { return m_Thunk; }
    // The thunk of an instance method of a class for a target the caller has
    // already checked (not null, of the method's class or one derived from
    // it): the same call without the target's class check. Null where the
    // method has none (use GetThunk).
    MethodThunk GetCheckedTargetThunk() const { return m_CheckedTargetThunk; }

    const dynamic_array<CustomAttribute>& GetAttributes() const { return m_Attributes; }
    const CustomAttribute* FindAttribute(const Class* attributeClass) const;
    bool HasAttribute(const Class* attributeClass) const { return FindAttribute(attributeClass) != nullptr; }

    // True when both take the same parameter types.
    bool HasSameParameters(const Method& other) const;

private:
    template <class T> friend class ClassBuilder;
    friend class ClassBuilderCore;
    friend class MethodBuilder;
    friend class PropertyBuilder;
    Method() : m_Parameters(kMemMono), m_ParameterNames(kMemMono), m_Attributes(kMemMono) {}

    const char* m_Name = "";
    const Class* m_Class = nullptr;
    uint32_t m_Flags = 0;
    TypeRef m_ReturnType;
    MethodThunk m_Thunk = nullptr;
    MethodThunk m_CheckedTargetThunk = nullptr;
    dynamic_array<TypeRef> m_Parameters;
    dynamic_array<const char*> m_ParameterNames;
    dynamic_array<CustomAttribute> m_Attributes;
};

struct InterfaceEntry
{
    const Class* interfaceClass;
    // Where the interface's table pointer sits in an object of the class.
    int32_t offset;
};

class ArrayBase;

using CreateInstanceFunction = Ref<Object> (*)();
// Constructs an array of this element class in place (as the C++ type that
// typed access views it through).
using ConstructArrayFunction = ArrayBase* (*)(void* memory, const Class* arrayClass, int32_t length, uint32_t elementSize);
using BoxFunction = Ref<Object> (*)(const void* value);
// Makes a delegate of the class that calls `method` on `target` (null for a
// static method) through the method's thunk. The caller has checked that the
// method fits the delegate's Invoke.
using DelegateBinder = Ref<Object> (*)(Object* target, const Method* method);

// The metadata of one managed class, value type, interface, enum or array
// class. Built once from the class's Describe function (ClassBuilder,
// Describe.h) and never freed; pointers to classes, fields and methods stay
// valid for the life of the process.
class Class
{
public:
    const char* GetName() const { return m_Name.c_str(); }
    const char* GetNamespace() const { return m_Namespace.c_str(); }
    // "Namespace.Name", nested classes joined to their enclosing class by '/'.
    core::string GetFullName() const;
    const Image* GetImage() const { return m_Image; }
    // The assembly's name: its image's file name without ".dll".
    const char* GetAssemblyName() const;

    const Class* GetParent() const { return m_Parent; }
    const Class* GetDeclaringType() const { return m_DeclaringType; }
    uint32_t GetFlags() const { return m_Flags; }
    ElementKind GetKind() const { return m_Kind; }

    bool IsValueType() const { return m_IsValueType; }
    bool IsEnum() const { return m_EnumBaseClass != nullptr; }
    bool IsInterface() const { return (m_Flags & kTypeInterface) != 0; }
    bool IsAbstract() const { return (m_Flags & kTypeAbstract) != 0; }
    bool IsArray() const { return m_ElementClass != nullptr; }
    bool IsGenericDefinition() const { return m_GenericArity != 0; }
    bool IsInflated() const { return m_GenericDefinition != nullptr; }
    bool HasFinalizer() const { return m_HasFinalizer; }
    // The primitive value types: boolean, char, the integers, the two floating
    // point types, IntPtr and UIntPtr.
    bool IsPrimitive() const
    {
        return (m_Kind >= kElementBoolean && m_Kind <= kElementR8) || m_Kind == kElementI || m_Kind == kElementU;
    }
    // Set for delegate classes that can be bound over a described method;
    // null for every other class.
    DelegateBinder GetDelegateBinder() const { return m_DelegateBinder; }

    // Instance size in bytes (a value type's: as boxed, header included).
    uint32_t GetInstanceSize() const { return m_InstanceSize; }
    // A value type's value size; 0 for reference types.
    uint32_t GetValueSize() const { return m_IsValueType ? m_InstanceSize - 16 : 0; }
    uint32_t GetValueAlignment() const { return m_ValueAlignment; }
    // Bytes one value occupies as an array element (8 for reference types).
    uint32_t GetArrayElementSize() const { return m_IsValueType ? GetValueSize() : static_cast<uint32_t>(sizeof(void*)); }

    const Class* GetElementClass() const { return m_ElementClass; }
    int GetRank() const { return m_ElementClass ? 1 : 0; }
    const Class* GetEnumBaseClass() const { return m_EnumBaseClass; }
    // An enumeration's defined values as inclusive ranges, in description
    // order; empty for other classes.
    struct EnumValueRange
    {
        int64_t first;
        int64_t last;
    };
    const dynamic_array<EnumValueRange>& GetEnumDefinedValues() const { return m_EnumDefinedValues; }
    bool IsEnumValueDefined(int64_t value) const;
    const Class* GetGenericDefinition() const { return m_GenericDefinition; }
    const dynamic_array<const Class*>& GetGenericArguments() const { return m_GenericArguments; }
    int GetGenericArity() const { return m_GenericArity; }
    // The one-dimensional array class of this element class (made on first use).
    const Class* GetArrayClass() const;
    // The class as a type reference (not by reference), for the type queries
    // that take one.
    const TypeRef& GetTypeRef() const { return m_TypeRef; }

    // This class, a class derived from `other`, or one implementing it.
    bool IsSubclassOf(const Class* other) const;
    // This class or a class derived from `other` (interfaces not considered).
    bool HasParent(const Class* other) const;
    bool Implements(const Class* interfaceClass) const;

    // What the class itself declares, in declaration order.
    const dynamic_array<Field*>& GetFields() const { return m_Fields; }
    const dynamic_array<Method*>& GetMethods() const { return m_Methods; }
    const dynamic_array<const Class*>& GetNestedTypes() const { return m_NestedTypes; }
    const dynamic_array<InterfaceEntry>& GetInterfaces() const { return m_Interfaces; }
    const dynamic_array<CustomAttribute>& GetAttributes() const { return m_Attributes; }
    const CustomAttribute* FindAttribute(const Class* attributeClass) const;
    bool HasAttribute(const Class* attributeClass) const { return FindAttribute(attributeClass) != nullptr; }

    // Fields and methods this class declares, by exact name.
    const Field* FindField(const char* name) const;
    // paramCount -1 takes any count.
    const Method* FindMethod(const char* name, int paramCount = -1) const;
    // As FindMethod, then in the base classes.
    const Method* FindMethodInHierarchy(const char* name, int paramCount = -1) const;
    // The method this class uses for `method` (an override, or the
    // implementation of an interface method): the nearest declaration with the
    // same name and parameters, from this class up.
    const Method* ResolveVirtualMethod(const Method* method) const;

    // A new instance with every field zero; no managed constructor runs. Null
    // for abstract classes, interfaces and classes without a default form.
    Ref<Object> CreateInstance() const;
    // A boxed copy of a value of this value type; null for reference types.
    Ref<Object> Box(const void* value) const;
    // Null for classes described without a C++ type (array classes).
    ConstructArrayFunction GetConstructArray() const { return m_ConstructArray; }

    // Offsets of every reference slot of an instance, base classes' and those
    // inside value-type fields included. For a value type the offsets count
    // the box header, as field offsets do.
    const dynamic_array<uint32_t>& GetReferenceOffsets() const;

    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

private:
    template <class T> friend class ClassBuilder;
    friend class ClassSlot;
    friend class ClassBuilderCore;
    friend const Class* GetArrayClass(const Class* elementClass);
    friend const Class* DefineGenericClass(const char* nameSpace, const char* name, const char* assemblyFileName, int arity);
    friend class Type;
    friend void ReleaseTypeObjects();
    Class();

    core::string m_Name;
    core::string m_Namespace;
    Image* m_Image = nullptr;
    const Class* m_Parent = nullptr;
    const Class* m_DeclaringType = nullptr;
    uint32_t m_Flags = kTypePublic;
    ElementKind m_Kind = kElementClass;
    bool m_IsValueType = false;
    bool m_HasFinalizer = false;
    uint32_t m_InstanceSize = 16;
    uint32_t m_ValueAlignment = 8;
    const Class* m_ElementClass = nullptr;
    const Class* m_EnumBaseClass = nullptr;
    const Class* m_GenericDefinition = nullptr;
    int m_GenericArity = 0;
    CreateInstanceFunction m_Create = nullptr;
    BoxFunction m_Box = nullptr;
    DelegateBinder m_DelegateBinder = nullptr;
    ConstructArrayFunction m_ConstructArray = nullptr;
    dynamic_array<const Class*> m_GenericArguments;
    dynamic_array<Field*> m_Fields;
    dynamic_array<Method*> m_Methods;
    dynamic_array<const Class*> m_NestedTypes;
    dynamic_array<EnumValueRange> m_EnumDefinedValues;
    dynamic_array<InterfaceEntry> m_Interfaces;
    dynamic_array<CustomAttribute> m_Attributes;
    mutable std::atomic<const Class*> m_ArrayClass{nullptr};
    mutable std::atomic<bool> m_ReferenceOffsetsReady{false};
    mutable dynamic_array<uint32_t> m_ReferenceOffsets;
    // The class's System.Type object (Type.h), holding one reference.
    mutable std::atomic<Object*> m_TypeObject{nullptr};
    TypeRef m_TypeRef;
};

// The generic definition class ("List`1" with arity 1), made once per
// assembly, namespace and name; its instances name it in their Describe
// (ClassBuilder::GenericInstanceOf).
const Class* DefineGenericClass(const char* nameSpace, const char* name, const char* assemblyFileName, int arity);

// The lazily built metadata of one class: a constant-initialised holder that
// builds its Class on first use, under the metadata lock. A class whose
// description names itself (a field of its own type) sees its own, partly
// built class.
class ClassSlot
{
public:
    constexpr ClassSlot() {}

    const Class* Get(void (*build)(Class&))
    {
        if (m_State.load(std::memory_order_acquire) == kReady)
            return reinterpret_cast<const Class*>(m_Storage);
        return Build(build);
    }

private:
    enum : uint32_t
    {
        kEmpty = 0,
        kBuilding = 1,
        kReady = 2,
    };
    const Class* Build(void (*build)(Class&));

    std::atomic<uint32_t> m_State{kEmpty};
    alignas(Class) unsigned char m_Storage[sizeof(Class)];
};

} // namespace managed
