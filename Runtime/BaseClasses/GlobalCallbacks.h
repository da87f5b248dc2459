#pragma once

#include <cstdint>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/CallbackArray.h"

// The engine-wide callback lists: one CallbackArray (128 entries) per engine
// event, raised by the code that owns the event and hooked by whoever needs to
// hear it. The lists are listed once, here, in their fixed order; a module
// that raises a new event adds its list to the table. Scene arguments are
// scene handles (64-bit, -1 for none).
//
// The object is constant-initialised: every list is empty before any static
// initialiser runs, so modules may register from their own.

class AwakeQueue;
class BaseRenderer;
class Camera;
class GameObject;
class MonoScriptCache;
class UnusedAssetCollectorContext;
struct CullingCameraInfo;
struct IndexList;
struct RendererCullData;
struct RenderNode;
struct VisibleRenderersViewContext;
struct ShadowCullingOutput;
struct ShadowCullContext;
struct AdditionalLights;

using SceneHandle = int64_t;

// X(name, signature)
#define VELTO_GLOBAL_CALLBACK_LISTS(X)                                                                                                     \
    /* loading and scenes */                                                                                                               \
    X(loadingUpdate, void(bool loadingInProgress))                                                                                         \
    X(sceneUnloaded, void(SceneHandle scene))                                                                                              \
    X(activeSceneChanged, void(SceneHandle previousScene, SceneHandle newScene))                                                           \
    X(scenesMerged, void(SceneHandle sourceScene, SceneHandle destinationScene))                                                           \
    X(gameObjectChangedScene, void(GameObject * gameObject, SceneHandle oldScene))                                                         \
    X(sceneObjectsAboutToAwaken, void(SceneHandle scene, AwakeQueue & queue, int loadMode))                                                \
    X(sceneObjectsAwakened, void(SceneHandle scene, AwakeQueue & queue, int loadMode))                                                     \
    X(sceneLoaded, void(SceneHandle scene))                                                                                                \
    X(sceneLoad, void())                                                                                                                   \
    X(afterSceneLoadCompleted, void())                                                                                                     \
    X(afterSceneUnload, void())                                                                                                            \
    X(unusedAssetCollectionRoots, void(UnusedAssetCollectorContext & context))                                                             \
    X(preloadThreadBackgroundWork, void())                                                                                                 \
    X(deviceEvent, void(int eventType))                                                                                                    \
    X(builtinSerializationExecutorsRegistered, void())                                                                                     \
    /* start-up, player state and shut-down */                                                                                             \
    X(globalManagersLoaded, void())                                                                                                        \
    X(beforeGfxDeviceCreated, void())                                                                                                      \
    X(graphicsInitialized, void())                                                                                                         \
    X(playerGraphicsInitialized, void())                                                                                                   \
    X(graphicsCapsReady, void())                                                                                                           \
    X(graphicsShutdown, void())                                                                                                            \
    X(beforeFirstScene, void())                                                                                                            \
    X(exitPlayMode, void())                                                                                                                \
    X(pauseChanged, void(bool paused))                                                                                                     \
    X(lowMemory, void())                                                                                                                   \
    X(playerQuit, void())                                                                                                                  \
    X(sceneReset, void())                                                                                                                  \
    X(beforeCleanup, void())                                                                                                               \
    X(objectsDeleted, void())                                                                                                              \
    X(cleanupFinished, void())                                                                                                             \
    X(engineCleanup, void())                                                                                                               \
    X(beforeUnloadAllObjects, void())                                                                                                      \
    X(afterUnloadAllObjects, void())                                                                                                       \
    /* scripting */                                                                                                                        \
    X(newScriptCache, void(MonoScriptCache * cache))                                                                                       \
    X(scriptingRuntimeReady, void())                                                                                                       \
    X(clearScriptMethodNameCache, void())                                                                                                  \
    X(clearManagedAttributeCaches, void())                                                                                                 \
    X(beforeDomainUnload, void())                                                                                                          \
    X(afterDomainLoaded, void())                                                                                                           \
    /* audio */                                                                                                                            \
    X(audioConfigurationChanged, void())                                                                                                   \
    X(audioScriptingBufferRefresh, void())                                                                                                 \
    /* cameras, culling and lighting */                                                                                                    \
    X(beforeCameraCulling, void(Camera & camera))                                                                                          \
    X(afterCameraCulling, void(Camera & camera))                                                                                           \
    X(beforeCameraRender, void(Camera & camera))                                                                                           \
    X(afterCameraRender, void(Camera & camera))                                                                                            \
    X(sceneCulled, void(const IndexList* visibleLists, const RendererCullData* sceneLists))                                                \
    X(visibleRenderersType0, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                             \
    X(visibleRenderersType1, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                             \
    X(visibleRenderersType2, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                             \
    X(visibleRenderersType3, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                             \
    X(visibleRenderersType4, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                             \
    X(visibleRenderersType5, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                             \
    X(visibleRenderersType6, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                             \
    X(visibleRenderersType7, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                             \
    X(visibleRenderersType8, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                             \
    X(visibleRenderersType9, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                             \
    X(visibleRenderersType10, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                            \
    X(visibleRenderersType11, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                            \
    X(visibleRenderersType12, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                            \
    X(visibleRenderersType13, void(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera))                            \
    X(visibleRenderers, void(RenderNode * nodes, int count, const VisibleRenderersViewContext& view))                                      \
    X(lightCulling, void(int lightType, AdditionalLights & lights))                                                                        \
    X(lightingDataChanged, void())                                                                                                         \
    X(shadowCasters, void(ShadowCullingOutput & output, ShadowCullContext & context))                                                      \
    X(vrWarningClear, void())                                                                                                              \
    /* playable graphs: which engine events raise these two is the director's to settle */                                                 \
    X(directorCommandsFlush, void())                                                                                                       \
    X(directorTimeReset, void())                                                                                                           \
    /* the splash screen's state (0 not started, 1 logos, 2 fading out, 3 done) */                                                         \
    X(splashScreenStateChanged, void(int state))                                                                                           \
    /* crash reports */                                                                                                                    \
    X(reporterStateChanged, void(int stateCode))                                                                                           \
    X(logHookRefresh, void())                                                                                                              \
    X(logHookRefreshWhenNotPlaying, void())

// The log-message list: the log's own listener list (RegisterLogCallback),
// reached from here rather than kept twice.
class LogCallbackList
{
public:
    constexpr LogCallbackList() = default;
    void Register(LogCallback callback, void* userData) { RegisterLogCallback(callback, userData); }
    void Unregister(LogCallback callback, void* userData) { UnregisterLogCallback(callback, userData); }
};

enum GlobalCallbackList
{
#define VELTO_GLOBAL_CALLBACK_ENUM(name, signature) kGlobalCallback_##name,
    VELTO_GLOBAL_CALLBACK_LISTS(VELTO_GLOBAL_CALLBACK_ENUM)
#undef VELTO_GLOBAL_CALLBACK_ENUM
        kGlobalCallback_logMessage,
    kGlobalCallbackListCount
};
static_assert(kGlobalCallbackListCount == 72, "the engine has 72 callback lists");

struct GlobalCallbacks
{
#define VELTO_GLOBAL_CALLBACK_MEMBER(name, signature) CallbackArray<signature> name;
    VELTO_GLOBAL_CALLBACK_LISTS(VELTO_GLOBAL_CALLBACK_MEMBER)
#undef VELTO_GLOBAL_CALLBACK_MEMBER
    LogCallbackList logMessage;
};

GlobalCallbacks& GetGlobalCallbacks();

// The active-scene-changed list under the name scene code registers with.
struct ActiveSceneChangedCallbacks
{
    static bool Register(void (*callback)(SceneHandle, SceneHandle)) { return GetGlobalCallbacks().activeSceneChanged.Register(callback); }
    static void Unregister(void (*callback)(SceneHandle, SceneHandle)) { GetGlobalCallbacks().activeSceneChanged.Unregister(callback); }
};
