/*
 * Forwards the scripting calls to the native collection; both go through one strict helper that
 * resolves the receiver first, so an unusable reference throws before any collection method runs.
 */
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.bindings.h"

#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"

namespace
{
ShaderVariantCollection& CollectionOrThrow(ScriptingObjectPtr self)
{
    return *ScriptingObjectToNativeOrThrow<ShaderVariantCollection>(&self);
}
} // namespace

void ShaderVariantCollection_WarmUp(ScriptingObjectPtr self)
{
    CollectionOrThrow(self).WarmUp();
}

bool ShaderVariantCollection_get_isWarmedUp(ScriptingObjectPtr self)
{
    return CollectionOrThrow(self).IsWarmedUp();
}
