/*
 * Forwards the managed handle's internal calls to the native handle code, raising an exception
 * where that code only stores one.
 */
#include "Runtime/Director/Core/PlayableHandle.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Director/Core/PlayableScripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

bool PlayableHandle_IsValid_Injected(const PlayableHandle* handle)
{
    return handle->IsValid();
}

ScriptingObjectRef PlayableHandle_GetPlayableType_Injected(const PlayableHandle* handle)
{
    ScriptingExceptionRef exception;
    ScriptingObjectRef type = GetPlayableTypeObject(*handle, &exception);
    // Raised before the return, so the caller does not get the null type.
    if (exception)
        RaiseManagedException(exception.Get());
    return type;
}
