#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

// A script component of `klass` with a new managed instance, as a loaded
// scene's script gives it: the class's script cache (with no script asset,
// at `executionOrder`), not yet on a game object.
inline MonoBehaviour& MakeScriptComponentForTests(ScriptingClass klass, int32_t executionOrder = 0)
{
    MonoBehaviour* behaviour = CreateObjectFromCode<MonoBehaviour>();
    ManagedMonoBehaviourRef& reference = behaviour->GetMonoBehaviourReference();
    reference.SetScriptCache(GetOrCreateScriptCache(klass, nullptr, executionOrder));
    reference.SetInstance(*behaviour, NewScriptingObject(klass).Get());
    return *behaviour;
}

// The same, added to the game object.
inline MonoBehaviour& AddScriptComponentForTests(GameObject& gameObject, ScriptingClass klass)
{
    MonoBehaviour& behaviour = MakeScriptComponentForTests(klass);
    gameObject.AddComponentInternal(&behaviour);
    return behaviour;
}
