/*
 * Carries scene calls between managed code and the engine's scene manager, with a scene crossing
 * as its 32-bit handle. Incoming calls look the manager up afresh and answer 0, null or -1 when it
 * or the scene is missing. Outgoing notifications fetch their method from the core scripting
 * classes and do nothing when it is absent. The load call resolves a name or index to files,
 * starts the load and returns the operation wrapped as a managed object.
 */
#include "Runtime/SceneManager/Scripting/SceneManager.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/Scripting/AsyncOperation.bindings.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
// Searches the current scene list on each call, so a handle that a script kept after its scene
// left the list yields null and not a stale pointer.
const Scene* LoadedSceneOfHandle(int32_t handle)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    if (scenes == nullptr || handle == 0)
        return nullptr;
    for (size_t i = 0; i < scenes->GetSceneCount(); ++i)
        if (const Scene* scene = scenes->GetSceneAt(i); scene != nullptr && scene->GetHandle() == handle)
            return scene;
    return nullptr;
}
int32_t ManagedSceneHandle(SceneHandle handle)
{
    // The engine's mark for no scene is mapped by name, so managed code gets 0 whatever value the
    // constant has.
    return handle == kSceneHandleNone ? 0 : static_cast<int32_t>(handle);
}

// The pointer to member lets the three notifications share one check; null means either that the
// classes are missing or that the method was not found.
ScriptingMethod CoreSceneManagerMethod(ScriptingMethod CoreScriptingClasses::*member)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    return core != nullptr ? core->*member : nullptr;
}
} // namespace

int32_t SceneManager_get_sceneCount()
{
    const RuntimeSceneManager* scenes = GetSceneManagerPtr();
    return scenes != nullptr ? static_cast<int32_t>(scenes->GetSceneCount()) : 0;
}

void SceneManager_GetActiveScene_Injected(int32_t* scene)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    const Scene* active = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    *scene = active != nullptr ? static_cast<int32_t>(active->GetHandle()) : 0;
}

void SceneManager_GetSceneAt_Injected(int32_t index, int32_t* scene)
{
    const RuntimeSceneManager* scenes = GetSceneManagerPtr();
    // A missing manager counts as zero scenes, so the range check also covers the null pointer.
    // With two scenes, 0 and 1 pass while -1 and 2 raise.
    const int32_t count = scenes != nullptr ? static_cast<int32_t>(scenes->GetSceneCount()) : 0;
    if (index < 0 || index >= count)
    {
        *scene = 0;
        RaiseManagedException(CreateIndexOutOfRangeException("Scene index \"%d\" is out of range.", index).Get());
    }
    *scene = static_cast<int32_t>(scenes->GetSceneAt(static_cast<size_t>(index))->GetHandle());
}

ScriptingObjectRef SceneManager_LoadSceneAsyncNameIndexInternal_Injected(ScriptingStringPtr sceneName, int32_t sceneBuildIndex,
                                                                         const ManagedLoadSceneParameters* parameters,
                                                                         bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation = nullptr;
    {
        // The load receives pointers into files, which is destroyed with name at the end of this
        // block, so they are valid just for the duration of the call.
        const core::string name = ScriptingStringToString(sceneName);
        BuildSceneFiles files;
        if (GetSceneManagerPtr() != nullptr && ResolveSceneToLoad(name.c_str(), sceneBuildIndex, files))
        {
            LoadSceneParameters load;
            load.mode = parameters->loadSceneMode;
            load.localPhysicsFlags = static_cast<uint32_t>(parameters->localPhysicsMode);
            load.mustCompleteNextFrame = mustCompleteNextFrame;
            operation = GetSceneManagerPtr()->LoadSceneAsync(files.path.c_str(), files.sceneFile.c_str(), files.sharedAssetsFile.c_str(),
                                                             nullptr, files.buildIndex, load);
        }
    }
    // Still null here when there is no manager or the scene was not resolved; the wrap passes that
    // null on. Otherwise the reference goes to the managed object.
    return WrapAsyncOperation(operation);
}

ScriptingStringRef Scene_GetNameInternal(int32_t sceneHandle)
{
    const Scene* scene = LoadedSceneOfHandle(sceneHandle);
    return scene != nullptr ? NewScriptingStringFromUTF8(scene->GetName().c_str()) : nullptr;
}

int32_t Scene_GetBuildIndexInternal(int32_t sceneHandle)
{
    const Scene* scene = LoadedSceneOfHandle(sceneHandle);
    // Build index 0 is a real scene, so a missing one has to be told apart by -1.
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

void InvokeManagedSceneLoaded(SceneHandle scene, int mode)
{
    ScriptingMethod method = CoreSceneManagerMethod(&CoreScriptingClasses::sceneManagerInternalSceneLoaded);
    if (method == nullptr)
        return;
    // The call is given the address of this local, which therefore has to live until Invoke has
    // returned.
    int32_t handle = ManagedSceneHandle(scene);
    ScriptingMethodCall call(method);
    call.AddStructByAddress(&handle);
    call.AddInt(mode);
    call.Invoke();
}

void InvokeManagedSceneUnloaded(SceneHandle scene)
{
    ScriptingMethod method = CoreSceneManagerMethod(&CoreScriptingClasses::sceneManagerInternalSceneUnloaded);
    if (method == nullptr)
        return;
    int32_t handle = ManagedSceneHandle(scene);
    ScriptingMethodCall call(method);
    call.AddStructByAddress(&handle);
    call.Invoke();
}

void InvokeManagedActiveSceneChanged(SceneHandle previous, SceneHandle active)
{
    ScriptingMethod method = CoreSceneManagerMethod(&CoreScriptingClasses::sceneManagerInternalActiveSceneChanged);
    if (method == nullptr)
        return;
    // Each handle needs a local of its own, since both addresses are in use during the one call.
    // They are added as previous, then active, and swapping them would reverse the meaning of the
    // event.
    int32_t previousHandle = ManagedSceneHandle(previous);
    int32_t activeHandle = ManagedSceneHandle(active);
    ScriptingMethodCall call(method);
    call.AddStructByAddress(&previousHandle);
    call.AddStructByAddress(&activeHandle);
    call.Invoke();
}
