/*
 * Gives the binding attributes their checked constructors and describes each class to the managed
 * runtime. A Describe function names the class and its assembly, then registers private fields and
 * the properties that wrap them, using the accessors the header's VELTO_BINDING_FIELD generates.
 * MANAGED_CLASS_DEFINE follows each description and completes the class that MANAGED_CLASS
 * declares in the header. Derived attributes register just what they add, as inherited state
 * belongs to the base description. TextFormat, at the end, is a managed class with one static
 * method that forwards to the runtime's string formatting.
 */
#include "ScriptingApi/SharedInternals/BindingAttributes.h"

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace VeltoEngine::Bindings
{
namespace
{
// A text that must name something.
void CheckBindingText(String* value, const char* parameter)
{
    // Null is tested first because the length is read through the pointer. The raise has to leave
    // the function, or the next test would dereference null.
    if (value == nullptr)
        managed::RaiseArgumentNullException(parameter);
    // Only a length of zero is refused; a text of blanks passes.
    if (value->GetLength() == 0)
        managed::RaiseArgumentException("The text must not be empty.", parameter);
}
} // namespace

// The text is stored before it is checked, but a failed check leaves the constructor by exception,
// so no finished attribute holds a refused header. The setter does not repeat the check.
BindingHeaderAttribute::BindingHeaderAttribute(String* header) : m_Header(header)
{
    CheckBindingText(header, "header");
}

// The check for the method attributes sits here, in the innermost form; the longer constructors
// and the derived classes with a name reach it by delegation. The default constructor does not, so
// an attribute without a name is possible.
BindingMethodAttribute::BindingMethodAttribute(String* name) : m_Name(name)
{
    CheckBindingText(name, "name");
}

// A delegating constructor cannot also initialise members, so the flag is assigned in the body. By
// then the name has been accepted.
BindingMethodAttribute::BindingMethodAttribute(String* name, bool isFreeFunction) : BindingMethodAttribute(name)
{
    m_IsFreeFunction = isFreeFunction;
}

// Delegates through the two-argument form to the one that checks the name, then adds the last
// flag. BindingFreeFunctionAttribute(name, true) ends up here with both flags set.
BindingMethodAttribute::BindingMethodAttribute(String* name, bool isFreeFunction, bool isThreadSafe) : BindingMethodAttribute(name, isFreeFunction)
{
    m_IsThreadSafe = isThreadSafe;
}

// The class declares no form without a name, so construction goes through this check.
BindingNameAttribute::BindingNameAttribute(String* name) : m_Name(name)
{
    CheckBindingText(name, "name");
}

// Covers the header form alone. The forms that take codegen options leave the header unset and
// check nothing.
BindingTypeAttribute::BindingTypeAttribute(String* header) : m_Header(header)
{
    CheckBindingText(header, "header");
}

BindingClassAttribute::BindingClassAttribute(String* qualifiedName) : m_QualifiedName(qualifiedName)
{
    // Builds the declaration from the name: "Foo::Bar" gives "struct Foo::Bar". The prefix has to
    // become a managed string first; that temporary lives to the end of the statement, long enough
    // for Concat to read it.
    m_Declaration = managed::Strings::Concat(String::Create(kDeclarationPrefix).Get(), qualifiedName);
}

void BindingHeaderAttribute::Describe(managed::ClassBuilder<BindingHeaderAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingHeaderAttribute", kSharedInternalsModuleAssembly);
    // The string is the name the runtime knows the field by, separate from the C++ member.
    // Renaming the member leaves the string as it is, so both must be changed together.
    d.Field("m_Header", &BindingHeaderAttribute::m_Header, managed::kFieldPrivate);
    // The accessors are template arguments, fixed at compile time, so a missing one fails the
    // build. The property name is a plain string, and nothing ties it to the accessor names.
    d.Property<&BindingHeaderAttribute::Get_header, &BindingHeaderAttribute::Set_header>("header");
}
MANAGED_CLASS_DEFINE(BindingHeaderAttribute)

void BindingMethodAttribute::Describe(managed::ClassBuilder<BindingMethodAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingMethodAttribute", kSharedInternalsModuleAssembly);
    // Registered in the order in which the header declares the members. These fields also serve
    // the free function, property and thread-safe attributes, which inherit them.
    d.Field("m_Name", &BindingMethodAttribute::m_Name, managed::kFieldPrivate);
    d.Field("m_IsThreadSafe", &BindingMethodAttribute::m_IsThreadSafe, managed::kFieldPrivate);
    d.Field("m_IsFreeFunction", &BindingMethodAttribute::m_IsFreeFunction, managed::kFieldPrivate);
    d.Field("m_ThrowsException", &BindingMethodAttribute::m_ThrowsException, managed::kFieldPrivate);
    d.Field("m_HasExplicitThis", &BindingMethodAttribute::m_HasExplicitThis, managed::kFieldPrivate);
    d.Property<&BindingMethodAttribute::Get_name, &BindingMethodAttribute::Set_name>("name");
    // The flags can be set through properties after construction. For throwsException and
    // hasExplicitThis this is the only way, as no constructor takes them.
    d.Property<&BindingMethodAttribute::Get_isThreadSafe, &BindingMethodAttribute::Set_isThreadSafe>("isThreadSafe");
    d.Property<&BindingMethodAttribute::Get_isFreeFunction, &BindingMethodAttribute::Set_isFreeFunction>("isFreeFunction");
    d.Property<&BindingMethodAttribute::Get_throwsException, &BindingMethodAttribute::Set_throwsException>("throwsException");
    d.Property<&BindingMethodAttribute::Get_hasExplicitThis, &BindingMethodAttribute::Set_hasExplicitThis>("hasExplicitThis");
}
MANAGED_CLASS_DEFINE(BindingMethodAttribute)

void BindingFreeFunctionAttribute::Describe(managed::ClassBuilder<BindingFreeFunctionAttribute>& d)
{
    // No fields of its own: the class differs from its base in the flag its constructors set, and
    // that flag lives in the base.
    d.Name("VeltoEngine.Bindings", "BindingFreeFunctionAttribute", kSharedInternalsModuleAssembly);
}
MANAGED_CLASS_DEFINE(BindingFreeFunctionAttribute)

void BindingPropertyAttribute::Describe(managed::ClassBuilder<BindingPropertyAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingPropertyAttribute", kSharedInternalsModuleAssembly);
    // The one field added to those of the method attribute. It is registered as a plain 32-bit
    // integer, the type the member has.
    d.Field("m_TargetType", &BindingPropertyAttribute::m_TargetType, managed::kFieldPrivate);
    d.Property<&BindingPropertyAttribute::Get_targetType, &BindingPropertyAttribute::Set_targetType>("targetType");
}
MANAGED_CLASS_DEFINE(BindingPropertyAttribute)

void BindingThreadSafeAttribute::Describe(managed::ClassBuilder<BindingThreadSafeAttribute>& d)
{
    // Like the free function attribute, it adds no state; its constructor turns on the inherited
    // thread-safe flag.
    d.Name("VeltoEngine.Bindings", "BindingThreadSafeAttribute", kSharedInternalsModuleAssembly);
}
MANAGED_CLASS_DEFINE(BindingThreadSafeAttribute)

void BindingThrowsAttribute::Describe(managed::ClassBuilder<BindingThrowsAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingThrowsAttribute", kSharedInternalsModuleAssembly);
    // This class derives directly from managed::Attribute, so the field is its own and not the one
    // of the same name in BindingMethodAttribute. Their initial values differ as well: true here,
    // false there.
    d.Field("m_ThrowsException", &BindingThrowsAttribute::m_ThrowsException, managed::kFieldPrivate);
    d.Property<&BindingThrowsAttribute::Get_throwsException, &BindingThrowsAttribute::Set_throwsException>("throwsException");
}
MANAGED_CLASS_DEFINE(BindingThrowsAttribute)

void BindingNameAttribute::Describe(managed::ClassBuilder<BindingNameAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingNameAttribute", kSharedInternalsModuleAssembly);
    // Also separate from the m_Name of the method attribute; the two classes share no base that
    // holds a name.
    d.Field("m_Name", &BindingNameAttribute::m_Name, managed::kFieldPrivate);
    d.Property<&BindingNameAttribute::Get_name, &BindingNameAttribute::Set_name>("name");
}
MANAGED_CLASS_DEFINE(BindingNameAttribute)

void BindingTypeAttribute::Describe(managed::ClassBuilder<BindingTypeAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingTypeAttribute", kSharedInternalsModuleAssembly);
    // Which of these fields carries a value depends on the constructor used: the header form sets
    // the header, the other forms set the options, with or without a struct name.
    d.Field("m_Header", &BindingTypeAttribute::m_Header, managed::kFieldPrivate);
    d.Field("m_IntermediateStructName", &BindingTypeAttribute::m_IntermediateStructName, managed::kFieldPrivate);
    d.Field("m_CodegenOptions", &BindingTypeAttribute::m_CodegenOptions, managed::kFieldPrivate);
    d.Property<&BindingTypeAttribute::Get_header, &BindingTypeAttribute::Set_header>("header");
    d.Property<&BindingTypeAttribute::Get_intermediateStructName, &BindingTypeAttribute::Set_intermediateStructName>("intermediateStructName");
    d.Property<&BindingTypeAttribute::Get_codegenOptions, &BindingTypeAttribute::Set_codegenOptions>("codegenOptions");
}
MANAGED_CLASS_DEFINE(BindingTypeAttribute)

void BindingConditionAttribute::Describe(managed::ClassBuilder<BindingConditionAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingConditionAttribute", kSharedInternalsModuleAssembly);
    d.Field("m_Condition", &BindingConditionAttribute::m_Condition, managed::kFieldPrivate);
    // Not a constructor argument: it starts as true and changes through the property.
    d.Field("m_Enabled", &BindingConditionAttribute::m_Enabled, managed::kFieldPrivate);
    d.Property<&BindingConditionAttribute::Get_condition, &BindingConditionAttribute::Set_condition>("condition");
    d.Property<&BindingConditionAttribute::Get_enabled, &BindingConditionAttribute::Set_enabled>("enabled");
}
MANAGED_CLASS_DEFINE(BindingConditionAttribute)

void BindingStaticAccessorAttribute::Describe(managed::ClassBuilder<BindingStaticAccessorAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingStaticAccessorAttribute", kSharedInternalsModuleAssembly);
    d.Field("m_Name", &BindingStaticAccessorAttribute::m_Name, managed::kFieldPrivate);
    // The constructor lets this be left out, in which case it is 0.
    d.Field("m_AccessorType", &BindingStaticAccessorAttribute::m_AccessorType, managed::kFieldPrivate);
    d.Property<&BindingStaticAccessorAttribute::Get_name, &BindingStaticAccessorAttribute::Set_name>("name");
    d.Property<&BindingStaticAccessorAttribute::Get_accessorType, &BindingStaticAccessorAttribute::Set_accessorType>("accessorType");
}
MANAGED_CLASS_DEFINE(BindingStaticAccessorAttribute)

void BindingClassAttribute::Describe(managed::ClassBuilder<BindingClassAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingClassAttribute", kSharedInternalsModuleAssembly);
    d.Field("m_QualifiedName", &BindingClassAttribute::m_QualifiedName, managed::kFieldPrivate);
    // Stored apart from the name. Setting qualifiedName later does not rebuild the declaration, so
    // a caller that changes one must set the other as well.
    d.Field("m_Declaration", &BindingClassAttribute::m_Declaration, managed::kFieldPrivate);
    d.Property<&BindingClassAttribute::Get_qualifiedName, &BindingClassAttribute::Set_qualifiedName>("qualifiedName");
    d.Property<&BindingClassAttribute::Get_declaration, &BindingClassAttribute::Set_declaration>("declaration");
}
MANAGED_CLASS_DEFINE(BindingClassAttribute)

void BindingAssetExtensionAttribute::Describe(managed::ClassBuilder<BindingAssetExtensionAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingAssetExtensionAttribute", kSharedInternalsModuleAssembly);
    d.Field("m_PreferredExtension", &BindingAssetExtensionAttribute::m_PreferredExtension, managed::kFieldPrivate);
    // An array of string references, where the other texts in these classes are single strings.
    d.Field("m_OtherExtensions", &BindingAssetExtensionAttribute::m_OtherExtensions, managed::kFieldPrivate);
    d.Property<&BindingAssetExtensionAttribute::Get_preferredExtension, &BindingAssetExtensionAttribute::Set_preferredExtension>("preferredExtension");
    d.Property<&BindingAssetExtensionAttribute::Get_otherExtensions, &BindingAssetExtensionAttribute::Set_otherExtensions>("otherExtensions");
}
MANAGED_CLASS_DEFINE(BindingAssetExtensionAttribute)

void BindingVisibleToModulesAttribute::Describe(managed::ClassBuilder<BindingVisibleToModulesAttribute>& d)
{
    // Nothing to register, because the constructor that takes a module list drops it.
    d.Name("VeltoEngine.Bindings", "BindingVisibleToModulesAttribute", kSharedInternalsModuleAssembly);
}
MANAGED_CLASS_DEFINE(BindingVisibleToModulesAttribute)

void BindingUsedByNativeAttribute::Describe(managed::ClassBuilder<BindingUsedByNativeAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingUsedByNativeAttribute", kSharedInternalsModuleAssembly);
    // May be unset: the default constructor gives no name, and the other stores its argument
    // without a check.
    d.Field("m_Name", &BindingUsedByNativeAttribute::m_Name, managed::kFieldPrivate);
    d.Field("m_Optional", &BindingUsedByNativeAttribute::m_Optional, managed::kFieldPrivate);
    d.Field("m_GenerateProxy", &BindingUsedByNativeAttribute::m_GenerateProxy, managed::kFieldPrivate);
    d.Property<&BindingUsedByNativeAttribute::Get_name, &BindingUsedByNativeAttribute::Set_name>("name");
    d.Property<&BindingUsedByNativeAttribute::Get_optional, &BindingUsedByNativeAttribute::Set_optional>("optional");
    d.Property<&BindingUsedByNativeAttribute::Get_generateProxy, &BindingUsedByNativeAttribute::Set_generateProxy>("generateProxy");
}
MANAGED_CLASS_DEFINE(BindingUsedByNativeAttribute)

void NotNullArgumentAttribute::Describe(managed::ClassBuilder<NotNullArgumentAttribute>& d)
{
    // A marker carries no data, so its presence is the whole message and a name is the whole
    // description. The header macro declares the class, while the description and the definition
    // are written by hand here; a new marker needs both.
    d.Name("VeltoEngine.Bindings", "NotNullArgumentAttribute", kSharedInternalsModuleAssembly);
}
MANAGED_CLASS_DEFINE(NotNullArgumentAttribute)

void NativeStructLayoutAttribute::Describe(managed::ClassBuilder<NativeStructLayoutAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "NativeStructLayoutAttribute", kSharedInternalsModuleAssembly);
}
MANAGED_CLASS_DEFINE(NativeStructLayoutAttribute)

void WritableArgumentAttribute::Describe(managed::ClassBuilder<WritableArgumentAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "WritableArgumentAttribute", kSharedInternalsModuleAssembly);
}
MANAGED_CLASS_DEFINE(WritableArgumentAttribute)

void NativeOutputAttribute::Describe(managed::ClassBuilder<NativeOutputAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "NativeOutputAttribute", kSharedInternalsModuleAssembly);
}
MANAGED_CLASS_DEFINE(NativeOutputAttribute)

void ExtendsNativeClassAttribute::Describe(managed::ClassBuilder<ExtendsNativeClassAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "ExtendsNativeClassAttribute", kSharedInternalsModuleAssembly);
}
MANAGED_CLASS_DEFINE(ExtendsNativeClassAttribute)

void BindingIgnoreAttribute::Describe(managed::ClassBuilder<BindingIgnoreAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "BindingIgnoreAttribute", kSharedInternalsModuleAssembly);
}
MANAGED_CLASS_DEFINE(BindingIgnoreAttribute)

void EngineModuleAttribute::Describe(managed::ClassBuilder<EngineModuleAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "EngineModuleAttribute", kSharedInternalsModuleAssembly);
}
MANAGED_CLASS_DEFINE(EngineModuleAttribute)

void UnmarshalledArgumentAttribute::Describe(managed::ClassBuilder<UnmarshalledArgumentAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "UnmarshalledArgumentAttribute", kSharedInternalsModuleAssembly);
    // Starts as false and has no constructor argument, so the raw pointer form has to be asked for
    // through the property.
    d.Field("m_AsPointer", &UnmarshalledArgumentAttribute::m_AsPointer, managed::kFieldPrivate);
    d.Property<&UnmarshalledArgumentAttribute::Get_asPointer, &UnmarshalledArgumentAttribute::Set_asPointer>("asPointer");
}
MANAGED_CLASS_DEFINE(UnmarshalledArgumentAttribute)

void TypeInferredQueryAttribute::Describe(managed::ClassBuilder<TypeInferredQueryAttribute>& d)
{
    d.Name("VeltoEngine.Bindings", "TypeInferredQueryAttribute", kSharedInternalsModuleAssembly);
    // Starts as true, so attaching the attribute is enough and the property serves to turn it off.
    d.Field("m_Enabled", &TypeInferredQueryAttribute::m_Enabled, managed::kFieldPrivate);
    d.Property<&TypeInferredQueryAttribute::Get_enabled, &TypeInferredQueryAttribute::Set_enabled>("enabled");
}
MANAGED_CLASS_DEFINE(TypeInferredQueryAttribute)

} // namespace VeltoEngine::Bindings

namespace VeltoEngine
{
void TextFormat::Describe(managed::ClassBuilder<TextFormat>& d)
{
    // Lives in the namespace VeltoEngine, outside the attributes' Bindings namespace, but in the
    // same assembly. It passes the sealed flag explicitly, which the attribute descriptions above
    // do not.
    d.Name("VeltoEngine", "TextFormat", kSharedInternalsModuleAssembly).Flags(managed::kTypeSealed);
    // The method pointer is a template argument, as with the properties. The parameter names are
    // given by position, so they must follow the order of the C++ signature.
    d.Method<&TextFormat::Format>("Format", managed::kMethodPublic | managed::kMethodStatic).Params({"format", "args"});
}
MANAGED_CLASS_DEFINE(TextFormat)

managed::Ref<managed::String> TextFormat::Format(managed::String* format, managed::Array<managed::Ref<managed::Object>>* args)
{
    // Passes both arguments through unchanged. What happens with a null format or a bad
    // placeholder is decided by Strings::Format, as nothing is checked here.
    return managed::Strings::Format(format, args);
}
} // namespace VeltoEngine
