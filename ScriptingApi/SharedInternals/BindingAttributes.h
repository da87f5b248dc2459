/*
 * Declares the binding attributes as managed classes that hold a few values behind generated
 * accessors. MANAGED_CLASS ties a class to its base and to the runtime, and VELTO_BINDING_FIELD
 * adds a getter and setter for a private member. The method attributes form a small hierarchy
 * whose derived classes preset flags of the base; the others stand alone. Constructors that need
 * checks or string work are defined in the source file, the rest inline. Both helper macros are
 * undefined again after use, so they do not leak into including files.
 */
#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/String.h"

// The attributes with which the engine's managed API states, member by
// member, how it maps onto native code ("VeltoEngine.SharedInternalsModule.dll",
// namespace VeltoEngine.Bindings). Nothing in the player reads them: they are
// constructed and store what they are given. A text that must name something
// raises System.ArgumentNullException when null and System.ArgumentException
// when empty.
namespace VeltoEngine::Bindings
{
using managed::Ref;
using managed::String;

// Accessors of one field: get_<name> and set_<name>.
#define VELTO_BINDING_FIELD(Type, Name, Member)                                                                                            \
public:                                                                                                                                    \
    Type Get_##Name() const { return Member; }                                                                                             \
    void Set_##Name(Type value) { Member = value; }

class BindingHeaderAttribute final : public managed::Attribute
{
    // The class is tied to its base here; the Describe function defined in the source file has no
    // declaration of its own in this header. The accessor macro below opens a public section,
    // which is what makes the constructor after it public.
    MANAGED_CLASS(BindingHeaderAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(Ref<String>, header, m_Header)
    explicit BindingHeaderAttribute(String* header);

private:
    Ref<String> m_Header;
};

// Not final, because the free function, property and thread-safe attributes build on it.
class BindingMethodAttribute : public managed::Attribute
{
    MANAGED_CLASS(BindingMethodAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(Ref<String>, name, m_Name)
    VELTO_BINDING_FIELD(bool, isThreadSafe, m_IsThreadSafe)
    VELTO_BINDING_FIELD(bool, isFreeFunction, m_IsFreeFunction)
    VELTO_BINDING_FIELD(bool, throwsException, m_ThrowsException)
    VELTO_BINDING_FIELD(bool, hasExplicitThis, m_HasExplicitThis)
    BindingMethodAttribute() = default;
    // Raises on a null or empty name; the two longer forms pass their name through this one.
    explicit BindingMethodAttribute(String* name);
    BindingMethodAttribute(String* name, bool isFreeFunction);
    // Both flags are bool, with the free function flag first. Swapping them compiles without a
    // warning and gives a different attribute.
    BindingMethodAttribute(String* name, bool isFreeFunction, bool isThreadSafe);

private:
    // Left unset by the default constructor, so a reader has to expect an attribute without a
    // name.
    Ref<String> m_Name;
    // The flags start as false, so a form that does not mention one leaves it off. Derived classes
    // cannot reach them directly and go through the setters or the base constructors.
    bool m_IsThreadSafe = false;
    bool m_IsFreeFunction = false;
    bool m_ThrowsException = false;
    bool m_HasExplicitThis = false;
};

// A method attribute whose constructors turn on the free function flag, with or without a name.
class BindingFreeFunctionAttribute final : public BindingMethodAttribute
{
    // The accessor macro is not used in this class, so it needs a public label of its own.
    MANAGED_CLASS(BindingFreeFunctionAttribute, BindingMethodAttribute)
public:
    // The base has no constructor that takes a flag without a name, hence the setter.
    BindingFreeFunctionAttribute() { Set_isFreeFunction(true); }
    explicit BindingFreeFunctionAttribute(String* name) : BindingMethodAttribute(name, true) {}
    // Here the bool means thread safety, while in the two-argument base constructor the same
    // position means free function. With (name, true) both flags end up set.
    BindingFreeFunctionAttribute(String* name, bool isThreadSafe) : BindingMethodAttribute(name, true, isThreadSafe) {}
};

// Adds a target type to the method attribute. The forms without that argument leave it at 0.
class BindingPropertyAttribute final : public BindingMethodAttribute
{
    MANAGED_CLASS(BindingPropertyAttribute, BindingMethodAttribute)
    VELTO_BINDING_FIELD(int32_t, targetType, m_TargetType)
    BindingPropertyAttribute() = default;
    explicit BindingPropertyAttribute(String* name) : BindingMethodAttribute(name) {}
    // The third argument is an integer here, but a thread-safe flag in the base constructor of the
    // same length. This form leaves thread safety off.
    BindingPropertyAttribute(String* name, bool isFreeFunction, int32_t targetType)
        : BindingMethodAttribute(name, isFreeFunction), m_TargetType(targetType)
    {
    }

private:
    int32_t m_TargetType = 0;
};

// Has no constructor with a name; a name can be added through the inherited property.
class BindingThreadSafeAttribute final : public BindingMethodAttribute
{
    MANAGED_CLASS(BindingThreadSafeAttribute, BindingMethodAttribute)
public:
    BindingThreadSafeAttribute() { Set_isThreadSafe(true); }
};

class BindingThrowsAttribute final : public managed::Attribute
{
    MANAGED_CLASS(BindingThrowsAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(bool, throwsException, m_ThrowsException)

private:
    // True from the start, so attaching the attribute is itself the statement; the property can
    // take it back.
    bool m_ThrowsException = true;
};

// Holds a name that is checked at construction but not when it is replaced through the setter.
class BindingNameAttribute final : public managed::Attribute
{
    MANAGED_CLASS(BindingNameAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(Ref<String>, name, m_Name)
    explicit BindingNameAttribute(String* name);

private:
    Ref<String> m_Name;
};

// Can be built empty, from options, from a header, or from options and a struct name. The argument
// type picks the form: a literal 0 is taken as options, not as a null header.
class BindingTypeAttribute final : public managed::Attribute
{
    MANAGED_CLASS(BindingTypeAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(Ref<String>, header, m_Header)
    VELTO_BINDING_FIELD(Ref<String>, intermediateStructName, m_IntermediateStructName)
    VELTO_BINDING_FIELD(int32_t, codegenOptions, m_CodegenOptions)
    BindingTypeAttribute() = default;
    explicit BindingTypeAttribute(int32_t codegenOptions) : m_CodegenOptions(codegenOptions) {}
    explicit BindingTypeAttribute(String* header);
    // Stores the struct name as given and leaves the header unset. The initialisers follow the
    // order of the members, which is the reverse of the arguments.
    BindingTypeAttribute(int32_t codegenOptions, String* intermediateStructName)
        : m_IntermediateStructName(intermediateStructName), m_CodegenOptions(codegenOptions)
    {
    }

private:
    Ref<String> m_Header;
    Ref<String> m_IntermediateStructName;
    int32_t m_CodegenOptions = 0;
};

class BindingConditionAttribute final : public managed::Attribute
{
    MANAGED_CLASS(BindingConditionAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(Ref<String>, condition, m_Condition)
    VELTO_BINDING_FIELD(bool, enabled, m_Enabled)
    explicit BindingConditionAttribute(String* condition) : m_Condition(condition) {}

private:
    Ref<String> m_Condition;
    // Starts on and is not a constructor argument, so a condition counts as enabled unless the
    // property says otherwise.
    bool m_Enabled = true;
};

class BindingStaticAccessorAttribute final : public managed::Attribute
{
    MANAGED_CLASS(BindingStaticAccessorAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(Ref<String>, name, m_Name)
    VELTO_BINDING_FIELD(int32_t, accessorType, m_AccessorType)
    explicit BindingStaticAccessorAttribute(String* name, int32_t accessorType = 0) : m_Name(name), m_AccessorType(accessorType) {}

private:
    Ref<String> m_Name;
    int32_t m_AccessorType = 0;
};

class BindingClassAttribute final : public managed::Attribute
{
    MANAGED_CLASS(BindingClassAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(Ref<String>, qualifiedName, m_QualifiedName)
    VELTO_BINDING_FIELD(Ref<String>, declaration, m_Declaration)
    // The declaration is kDeclarationPrefix followed by the name.
    explicit BindingClassAttribute(String* qualifiedName);
    // Takes the declaration as it stands and adds no prefix, for names that the one-argument form
    // would declare wrongly.
    BindingClassAttribute(String* qualifiedName, String* declaration) : m_QualifiedName(qualifiedName), m_Declaration(declaration) {}

    // The trailing blank is part of the prefix, because the name is appended directly after it.
    static constexpr const char* kDeclarationPrefix = "struct ";

private:
    Ref<String> m_QualifiedName;
    Ref<String> m_Declaration;
};

// Takes both values together and checks neither; there is no form with the preferred extension
// alone.
class BindingAssetExtensionAttribute final : public managed::Attribute
{
    MANAGED_CLASS(BindingAssetExtensionAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(Ref<String>, preferredExtension, m_PreferredExtension)
    VELTO_BINDING_FIELD(Ref<managed::Array<Ref<String>>>, otherExtensions, m_OtherExtensions)
    BindingAssetExtensionAttribute(String* preferredExtension, managed::Array<Ref<String>>* otherExtensions)
        : m_PreferredExtension(preferredExtension), m_OtherExtensions(otherExtensions)
    {
    }

private:
    Ref<String> m_PreferredExtension;
    Ref<managed::Array<Ref<String>>> m_OtherExtensions;
};

// The module list of the second form is not kept.
class BindingVisibleToModulesAttribute final : public managed::Attribute
{
    MANAGED_CLASS(BindingVisibleToModulesAttribute, managed::Attribute)
public:
    BindingVisibleToModulesAttribute() = default;
    // The parameter has no name because it is not used: objects made by either form hold the same
    // state.
    explicit BindingVisibleToModulesAttribute(managed::Array<Ref<String>>*) {}
};

class BindingUsedByNativeAttribute final : public managed::Attribute
{
    MANAGED_CLASS(BindingUsedByNativeAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(Ref<String>, name, m_Name)
    VELTO_BINDING_FIELD(bool, optional, m_Optional)
    VELTO_BINDING_FIELD(bool, generateProxy, m_GenerateProxy)
    BindingUsedByNativeAttribute() = default;
    // Unlike the name of a method attribute, this one may be null or empty, as nothing checks it.
    explicit BindingUsedByNativeAttribute(String* name) : m_Name(name) {}

private:
    Ref<String> m_Name;
    // This flag and the next start as false and are set through their properties, not through a
    // constructor.
    bool m_Optional = false;
    bool m_GenerateProxy = false;
};

// The markers generated code attaches, each without arguments.
#define VELTO_BINDING_MARKER(Name)                                                                                                         \
    class Name final : public managed::Attribute                                                                                           \
    {                                                                                                                                      \
        MANAGED_CLASS(Name, managed::Attribute)                                                                                            \
    };
// An argument that must not be null.
VELTO_BINDING_MARKER(NotNullArgumentAttribute)
// A struct whose layout the native side mirrors.
VELTO_BINDING_MARKER(NativeStructLayoutAttribute)
// An argument the native side writes.
VELTO_BINDING_MARKER(WritableArgumentAttribute)
// A result the native side fills through an out parameter.
VELTO_BINDING_MARKER(NativeOutputAttribute)
// A managed class that extends a native class.
VELTO_BINDING_MARKER(ExtendsNativeClassAttribute)
// A member the binding generator skips.
VELTO_BINDING_MARKER(BindingIgnoreAttribute)
// Each engine module assembly.
VELTO_BINDING_MARKER(EngineModuleAttribute)
#undef VELTO_BINDING_MARKER

// An argument passed without conversion; the flag set makes it a raw pointer.
class UnmarshalledArgumentAttribute final : public managed::Attribute
{
    // No constructor is declared, so the implicit one applies and the flag is chosen through its
    // property afterwards.
    MANAGED_CLASS(UnmarshalledArgumentAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(bool, asPointer, m_AsPointer)

private:
    bool m_AsPointer = false;
};

// A query whose result type comes from its type argument.
class TypeInferredQueryAttribute final : public managed::Attribute
{
    MANAGED_CLASS(TypeInferredQueryAttribute, managed::Attribute)
    VELTO_BINDING_FIELD(bool, enabled, m_Enabled)

private:
    // Starts as true, the opposite of the flag in UnmarshalledArgumentAttribute: the bare
    // attribute already switches the behaviour on.
    bool m_Enabled = true;
};

#undef VELTO_BINDING_FIELD
} // namespace VeltoEngine::Bindings

namespace VeltoEngine
{
// String.Format for the engine's own messages.
class TextFormat final : public managed::Object
{
    MANAGED_CLASS(TextFormat, managed::Object)
public:
    // The arguments are references to managed objects, so numbers and other plain values have to
    // be wrapped in objects before the call.
    static managed::Ref<managed::String> Format(managed::String* format, managed::Array<managed::Ref<managed::Object>>* args);
};
} // namespace VeltoEngine
