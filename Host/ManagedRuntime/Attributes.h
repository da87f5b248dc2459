#pragma once

#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{

// System.Attribute, the base of attribute classes.
class Attribute : public Object
{
    MANAGED_CLASS(Attribute, Object)

public:
    // An attribute made from a class's metadata (its default form) takes the
    // arguments written in the attribute's text; a class whose attributes
    // carry arguments reads them here. Null: the attribute was written
    // without text.
    virtual void ReadArgumentText(const char* text) { (void)text; }
};

// VeltoEngine.SerializeField: a non-public field that serialization keeps.
class SerializeFieldAttribute : public Attribute
{
    MANAGED_CLASS(SerializeFieldAttribute, Attribute)
};

// VeltoEngine.Serialization.FormerlySerializedAsAttribute: the field's former
// name, which readers of stored data also accept. The metadata keeps the name
// as the attribute's text.
class FormerlySerializedAsAttribute : public Attribute
{
    MANAGED_CLASS(FormerlySerializedAsAttribute, Attribute)

public:
    FormerlySerializedAsAttribute() = default;
    explicit FormerlySerializedAsAttribute(String* oldName) : m_OldName(oldName) {}
    Ref<String> GetOldName() const { return m_OldName; }

private:
    Ref<String> m_OldName;
};

// VeltoEngine.SerializePrivateVariables: every field of the class serializes,
// private ones too.
class SerializePrivateVariablesAttribute : public Attribute
{
    MANAGED_CLASS(SerializePrivateVariablesAttribute, Attribute)
};

// System.Runtime.CompilerServices.FixedBufferAttribute: the field is a
// fixed-size buffer (a struct whose one field, "FixedElementField", is the
// first element; ClassBuilder::FixedElementField describes it).
class FixedBufferAttribute : public Attribute
{
    MANAGED_CLASS(FixedBufferAttribute, Attribute)
};

// VeltoEngine.ISerializationCallbackReceiver: serialization calls
// OnBeforeSerialize before it writes an object and OnAfterDeserialize after
// it reads one.
class ISerializationCallbackReceiver : public Interface
{
    MANAGED_INTERFACE(ISerializationCallbackReceiver)
public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

} // namespace managed
