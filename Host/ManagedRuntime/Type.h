#pragma once

#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{

// System.Type: the reflection object of a class. There is one per class,
// made on first use and kept by the class until ShutdownRuntime, so two
// type objects of one class are the same object.
class Type final : public Object
{
    MANAGED_CLASS(Type, Object)

public:
    // The type object of a class; null for null.
    static Ref<Type> Of(const Class* klass);
    // The same object as Of without a counted reference of the caller's: the
    // class holds one until ShutdownRuntime, so the pointer stays good for as
    // long as the runtime runs. Null for null.
    static Type* Borrow(const Class* klass);
    // Type.GetType(typeName, false): the class the name gives
    // (FindClassByTypeName, Reflection.h), or null; a null name raises
    // System.ArgumentNullException.
    static Ref<Type> GetType(String* typeName);

    // Made only by Of.
    explicit Type(const Class* klass) : m_Class(klass) {}

    const Class* GetTypeClass() const { return m_Class; }
    Ref<String> GetName() const;
    Ref<String> GetNamespace() const;
    // "Namespace.Name", nested classes joined by '/'.
    Ref<String> GetFullName() const;
    Ref<String> ToString() override { return GetFullName(); }

private:
    const Class* m_Class;
};

} // namespace managed
