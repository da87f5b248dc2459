#include "Runtime/Director/Core/PlayableScripting.h"

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

ScriptingObjectRef GetPlayableTypeObject(const PlayableHandle& handle, ScriptingExceptionRef* exception)
{
    if (!ValidateNonNullPlayableHandle(handle, exception))
        return nullptr;
    return GetScriptingTypeObject(handle.Get()->GetScriptingClass());
}
