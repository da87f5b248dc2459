/*
 * Describes the attribute classes and the serialization callback interface to the runtime. Each
 * Describe gives the managed name, module and flags, plus any members managed code can see, and
 * pairs with a MANAGED_CLASS_DEFINE for the same class.
 */
#include "Host/ManagedRuntime/Attributes.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{

static const char* const kCoreModule = "VeltoEngine.CoreModule.dll";

void Attribute::Describe(ClassBuilder<Attribute>& d)
{
    d.Name("System", "Attribute", kCorlibFileName).Flags(kTypeAbstract | kTypeSerializable);
}
MANAGED_CLASS_DEFINE(Attribute)

void SerializeFieldAttribute::Describe(ClassBuilder<SerializeFieldAttribute>& d)
{
    // The managed name has no "Attribute" suffix, unlike the C++ type, so a lookup by name must
    // use this spelling.
    d.Name("VeltoEngine", "SerializeField", kCoreModule).Flags(kTypeSealed);
}
MANAGED_CLASS_DEFINE(SerializeFieldAttribute)

void FormerlySerializedAsAttribute::Describe(ClassBuilder<FormerlySerializedAsAttribute>& d)
{
    d.Name("VeltoEngine.Serialization", "FormerlySerializedAsAttribute", kCoreModule).Flags(kTypeSealed);
    // The managed field name is the string, which differs in case from the C++ member; renaming
    // the member leaves the managed name unchanged.
    d.Field("m_oldName", &FormerlySerializedAsAttribute::m_OldName, kFieldPrivate);
    d.Property<&FormerlySerializedAsAttribute::GetOldName>("oldName");
}
MANAGED_CLASS_DEFINE(FormerlySerializedAsAttribute)

void SerializePrivateVariablesAttribute::Describe(ClassBuilder<SerializePrivateVariablesAttribute>& d)
{
    d.Name("VeltoEngine", "SerializePrivateVariables", kCoreModule).Flags(kTypeSealed);
}
MANAGED_CLASS_DEFINE(SerializePrivateVariablesAttribute)

void FixedBufferAttribute::Describe(ClassBuilder<FixedBufferAttribute>& d)
{
    d.Name("System.Runtime.CompilerServices", "FixedBufferAttribute", kCorlibFileName).Flags(kTypeSealed);
}
MANAGED_CLASS_DEFINE(FixedBufferAttribute)

void ISerializationCallbackReceiver::Describe(ClassBuilder<ISerializationCallbackReceiver>& d)
{
    d.Name("VeltoEngine", "ISerializationCallbackReceiver", kCoreModule);
    // The abstract and virtual flags mirror the pure virtual declarations, so implementing classes
    // supply both bodies.
    d.Method<&ISerializationCallbackReceiver::OnBeforeSerialize>("OnBeforeSerialize", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&ISerializationCallbackReceiver::OnAfterDeserialize>("OnAfterDeserialize", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(ISerializationCallbackReceiver)

} // namespace managed
