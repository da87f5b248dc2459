/*
 * Turns text into integer name ids through an internal call and registers the two types involved
 * with the managed runtime. A PropertyName built from text asks PropertyNameUtils, which lets the
 * engine write the id into a fresh value. From then on equality and hashing work on that integer
 * alone and never look at the text again.
 */
#include "ScriptingApi/Core/PropertyName.h"

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"

namespace VeltoEngine
{
namespace
{
// The managed signature passes a PropertyName by reference while the slot takes an int32_t*, which
// works because id is the struct's only data field and so sits at its start.
managed::InternalCallSlot<void(managed::String*, int32_t*)>
    s_PropertyNameFromString("VeltoEngine.PropertyNameUtils::PropertyNameFromString_Injected(System.String,VeltoEngine.PropertyName&)");
} // namespace

// No endless recursion: PropertyNameFromString default-constructs its result and never comes back
// to this constructor.
PropertyName::PropertyName(managed::String* name) : id(PropertyNameUtils::PropertyNameFromString(name).id) {}

bool PropertyName::Equals(managed::Object* other) const
{
    // The null test must come first, and the class test must precede Unbox. A boxed int with the
    // same number is therefore not equal.
    return other != nullptr && other->GetClass() == StaticClass() && Equals(managed::Unbox<PropertyName>(other));
}

void PropertyName::Describe(managed::ClassBuilder<PropertyName>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "PropertyName", "VeltoEngine.CoreModule.dll");
    d.Field("id", &PropertyName::id, kFieldAssembly);
    // The spelled-out function type picks one of the two op_Implicit overloads; the bare address
    // would be ambiguous.
    d.Method<PropertyName(String*), &PropertyName::op_Implicit>("op_Implicit", kStatic | kMethodSpecialName).Params({"name"});
    d.Method<PropertyName(int32_t), &PropertyName::op_Implicit>("op_Implicit", kStatic | kMethodSpecialName).Params({"id"});
    d.Method<&PropertyName::op_Equality>("op_Equality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    d.Method<&PropertyName::op_Inequality>("op_Inequality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    d.Method<&PropertyName::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<bool(managed::Object*) const, &PropertyName::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    d.Method<bool(PropertyName) const, &PropertyName::Equals>("Equals").Params({"other"});
}
MANAGED_CLASS_DEFINE(PropertyName)

PropertyName PropertyNameUtils::PropertyNameFromString(managed::String* name)
{
    PropertyName result;
    s_PropertyNameFromString(name, &result.id);
    return result;
}

void PropertyNameUtils::Describe(managed::ClassBuilder<PropertyNameUtils>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "PropertyNameUtils", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&PropertyNameUtils::PropertyNameFromString>("PropertyNameFromString", kMethodPublic | kMethodStatic).Params({"name"});
}
MANAGED_CLASS_DEFINE(PropertyNameUtils)
} // namespace VeltoEngine
