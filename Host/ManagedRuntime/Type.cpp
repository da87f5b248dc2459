#include "Host/ManagedRuntime/Type.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Reflection.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"

namespace managed
{

void Type::Describe(ClassBuilder<Type>& d)
{
    d.Name("System", "Type", kCorlibFileName).Flags(kTypeSealed | kTypeSerializable);
    d.NativeField("m_Class", &Type::m_Class, kFieldPrivate);
    d.Property<&Type::GetName>("Name");
    d.Property<&Type::GetNamespace>("Namespace");
    d.Property<&Type::GetFullName>("FullName");
    d.Method<&Type::ToString>("ToString", kMethodPublic | kMethodVirtual);
    d.Method<&Type::GetType>("GetType", kMethodPublic | kMethodStatic).Params({"typeName"});
}
MANAGED_CLASS_DEFINE(Type)

// The class keeps one counted reference to its type object; the collector
// sees that count as held from outside the heap, so the object lives on.
Ref<Type> Type::Of(const Class* klass)
{
    if (!klass)
        return nullptr;
    std::atomic<Object*>& slot = klass->m_TypeObject;
    if (Object* existing = slot.load(std::memory_order_acquire))
        return Ref<Type>::FromObject(existing);
    Ref<Type> made = New<Type>(klass);
    Object* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made.Get(), std::memory_order_acq_rel))
    {
        made->Retain();
        return made;
    }
    return Ref<Type>::FromObject(expected);
}

Type* Type::Borrow(const Class* klass)
{
    if (!klass)
        return nullptr;
    if (Object* existing = klass->m_TypeObject.load(std::memory_order_acquire))
        return static_cast<Type*>(existing);
    // First use: Of makes it and hands the class its count; the caller's
    // reference dropped here leaves that one.
    return Of(klass).Get();
}

Ref<Type> Type::GetType(String* typeName)
{
    if (!typeName)
        RaiseArgumentNullException("typeName");
    return Of(FindClassByTypeName(String::ToUTF8(typeName).c_str()));
}

Ref<String> Type::GetName() const
{
    return String::Create(m_Class->GetName());
}

Ref<String> Type::GetNamespace() const
{
    return String::Create(m_Class->GetNamespace());
}

Ref<String> Type::GetFullName() const
{
    return String::Create(m_Class->GetFullName().c_str());
}

void ReleaseTypeObjects()
{
    for (const Class* klass : GetDescribedClasses())
    {
        if (Object* typeObject = klass->m_TypeObject.exchange(nullptr, std::memory_order_acq_rel))
            typeObject->Release();
    }
}

} // namespace managed
