/*
 * Connects the engine's scene loading, preload thread, white texture and quality settings to the
 * functions that serve them. RegisterExportModule hands the install functions to the module
 * registration, and each one fills its seam or service slot when it is run. Scene and preload
 * hooks are built once into file-wide constants, and a shutdown step takes those two sets out
 * again.
 */
#include "Runtime/Export/ExportModule.h"

#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Misc/Preferences/PlayerPrefs.h"
#include "Runtime/Misc/RuntimeInitializeOnLoad/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/ScriptingWhiteTexture.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneLoadServices.h"
#include "Runtime/SceneManager/Scripting/SceneManager.bindings.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
// Every completed scene load applies the current quality level again.
void ApplyQualitySettingsAfterSceneLoad()
{
    // The settings object may be absent, in which case the load completes with nothing applied.
    if (QualitySettings* quality = GetQualitySettings())
        quality->ApplySettings(-1, false);
}

SceneLoadServices MakePlayerSceneLoadServices()
{
    SceneLoadServices hooks;
    hooks.sceneLoadCompleted = &ApplyQualitySettingsAfterSceneLoad;
    hooks.afterFirstSceneLoaded = &ExecuteRuntimeInitializeOnLoadAfterSceneLoad;
    hooks.managedSceneLoaded = &InvokeManagedSceneLoaded;
    hooks.managedSceneUnloaded = &InvokeManagedSceneUnloaded;
    hooks.managedActiveSceneChanged = &InvokeManagedActiveSceneChanged;
    return hooks;
}
// Install is given this object's address, so it has static storage and stays valid from start-up
// through shutdown.
const SceneLoadServices s_PlayerSceneLoadServices = MakePlayerSceneLoadServices();

void InstallPlayerSceneLoadServices()
{
    Seam<SceneLoadServices>::Install(&s_PlayerSceneLoadServices);
}

// The preload thread makes the managed instances of the script components it
// reads, so it runs attached to the managed runtime once one has started.
void* CapturePreloadManagedDomain()
{
    // The manager is tested first, so the thread check runs only once a runtime exists. If either
    // test fails the answer is null, meaning there is no domain to attach to.
    return GetMonoManagerPtr() != nullptr && IsScriptingThreadAttached() ? GetScriptingDomain() : nullptr;
}

void AttachPreloadThread(void* domain)
{
    AttachScriptingThread(static_cast<ScriptingDomain>(domain));
}

PreloadManagerServices MakePlayerPreloadServices()
{
    PreloadManagerServices hooks;
    hooks.captureManagedDomain = &CapturePreloadManagedDomain;
    hooks.attachThreadToManagedDomain = &AttachPreloadThread;
    hooks.detachThreadFromManagedDomain = &DetachScriptingThread;
    hooks.beginNativeWait = &BeginScriptingNativeStretch;
    hooks.endNativeWait = &EndScriptingNativeStretch;
    return hooks;
}
const PreloadManagerServices s_PlayerPreloadServices = MakePlayerPreloadServices();

void InstallPlayerPreloadServices()
{
    Seam<PreloadManagerServices>::Install(&s_PlayerPreloadServices);
}

// At engine clean-up, once the objects are destroyed: scene loads and the
// preload thread ask nothing of the managed side any more.
void RemovePlayerSceneAndPreloadServices()
{
    // Null replaces both hook sets, so this must not run while a load still needs a managed
    // callback.
    Seam<SceneLoadServices>::Install(nullptr);
    Seam<PreloadManagerServices>::Install(nullptr);
}

void InstallScriptingWhiteTexture()
{
    // Stores the function, not a texture: the texture is looked up when asked for, so this can run
    // before graphics has made it.
    GetScriptingWhiteTextureServices().whiteTexture = &GetBuiltinWhiteTexture;
}

void InstallQualityPreferenceReader()
{
    GetQualityPreferenceServices().read = &PlayerPrefs::GetInt;
}
} // namespace

void RegisterExportModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallScriptingWhiteTexture);
    registration.FillSeam(&InstallQualityPreferenceReader);
    registration.FillSeam(&InstallPlayerSceneLoadServices);
    registration.FillSeam(&InstallPlayerPreloadServices);
    // Only the scene and preload seams are undone here; this module leaves the white texture and
    // preference slots filled.
    registration.AtShutdown(&RemovePlayerSceneAndPreloadServices);
}
