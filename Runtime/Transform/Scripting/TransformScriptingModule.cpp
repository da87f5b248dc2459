/*
 * Gives the module registration a function that, when run, stores the managed reapply call in the
 * rect transforms' driven services, replacing the pointer held there.
 */
#include "Runtime/Transform/Scripting/TransformScriptingModule.h"

#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Scripting/RectTransform.bindings.h"

namespace
{
void InstallRectTransformReapply()
{
    GetRectTransformDrivenServices().reapplyDrivenProperties = &InvokeManagedReapplyDrivenProperties;
}
} // namespace

void RegisterTransformScriptingModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallRectTransformReapply);
}
