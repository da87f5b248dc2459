#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.SceneManagement.Scene and
// VeltoEngine.SceneManagement.SceneManager. A scene is its 32-bit handle; 0
// names no scene.

// The managed VeltoEngine.SceneManagement.LoadSceneParameters.
struct ManagedLoadSceneParameters
{
    int32_t loadSceneMode;
    int32_t localPhysicsMode;
};

int32_t SceneManager_get_sceneCount();
void SceneManager_GetActiveScene_Injected(int32_t* scene);
// An index outside the loaded scenes writes 0 and raises
// System.IndexOutOfRangeException "Scene index \"%d\" is out of range.".
void SceneManager_GetSceneAt_Injected(int32_t index, int32_t* scene);
// The managed VeltoEngine.AsyncOperation of the load; null (with the reason
// logged) when the build has no such scene.
ScriptingObjectRef SceneManager_LoadSceneAsyncNameIndexInternal_Injected(ScriptingStringPtr sceneName, int32_t sceneBuildIndex,
                                                                         const ManagedLoadSceneParameters* parameters,
                                                                         bool mustCompleteNextFrame);
ScriptingStringRef Scene_GetNameInternal(int32_t sceneHandle);
int32_t Scene_GetBuildIndexInternal(int32_t sceneHandle);

// The managed SceneManager hears of the engine's scene list changes (its
// Internal_ entries, which raise its events); start-up installs these as the
// scene loads' managed hooks. No scene is handle 0 there.
void InvokeManagedSceneLoaded(SceneHandle scene, int mode);
void InvokeManagedSceneUnloaded(SceneHandle scene);
void InvokeManagedActiveSceneChanged(SceneHandle previous, SceneHandle active);
