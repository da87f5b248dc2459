/*
 * Answers managed requests on playables, turning a bad handle into a stored exception and a
 * refused port count into a raised one.
 */
#include "Runtime/Director/Core/PlayableScripting.h"

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

ScriptingObjectRef GetPlayableTypeObject(const PlayableHandle& handle, ScriptingExceptionRef* exception)
{
    // Must come first: the pointer from handle.Get() is used below without a check of its own.
    if (!ValidateNonNullPlayableHandle(handle, exception))
        return nullptr;
    return GetScriptingTypeObject(handle.Get()->GetScriptingClass());
}

void SetPlayableInputCountForScripting(Playable& playable, int count)
{
    if (!playable.SetInputCount(count))
        RaiseArgumentException("%s", Playable::kNegativeInputCountMessage);
}

void SetPlayableOutputCountForScripting(Playable& playable, int count)
{
    if (!playable.SetOutputCount(count))
        RaiseArgumentException("%s", Playable::kNegativeOutputCountMessage);
}
