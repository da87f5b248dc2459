/*
 * Hands InstallAsyncOperationBindings to the registration, which takes it as a function that fills
 * a seam.
 */
#include "Runtime/SceneManager/Scripting/LoadingScriptingModule.h"

#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/SceneManager/Scripting/AsyncOperation.bindings.h"

void RegisterLoadingScriptingModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallAsyncOperationBindings);
}
