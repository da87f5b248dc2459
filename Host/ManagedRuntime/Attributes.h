#pragma once

#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{

// System.Attribute, the base of attribute classes.
class Attribute : public Object
{
    MANAGED_CLASS(Attribute, Object)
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

} // namespace managed
