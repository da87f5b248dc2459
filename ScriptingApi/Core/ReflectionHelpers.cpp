/*
 * Creates delegates from method and class metadata, and reads a delegate's method back, by handing
 * the work to the runtime's delegate functions. ObjectStack is only registered here.
 */
#include "ScriptingApi/Core/ReflectionHelpers.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
void ReflectionHelpers::Describe(managed::ClassBuilder<ReflectionHelpers>& d)
{
    d.Name("VeltoEngine", "ReflectionHelpers", kCoreModuleAssembly).Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(ReflectionHelpers)

void ObjectStack::Describe(managed::ClassBuilder<ObjectStack>& d)
{
    d.Name("VeltoEngine", "ObjectStack", kCoreModuleAssembly).Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(ObjectStack)

managed::Ref<managed::Delegate> ReflectionHelpers::CreateDelegate(const managed::Method* method, const managed::Class* delegateType,
                                                                  managed::Object* target)
{
    // The runtime function takes the same three values in another order: delegate class, target,
    // method.
    return managed::CreateDelegate(delegateType, target, method);
}

managed::DelegateMethod ReflectionHelpers::GetMethodInfo(managed::Delegate* d)
{
    // Tested before the member call below, so a null delegate becomes a managed exception instead
    // of a native null dereference.
    if (!d)
        managed::RaiseNullReferenceException();
    return d->GetMethod();
}

managed::Ref<managed::Delegate> ReflectionHelpers::CreateStaticDelegate(const managed::Class* type, const managed::Method* method)
{
    return managed::CreateStaticDelegate(type, method);
}
} // namespace VeltoEngine
