#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Utilities/Seam.h"

class Object;

// What loading and unloading scenes ask of modules above this layer (real-time
// GI, audio, input, the on-screen keyboard, the physics modules, the managed
// scene API, start-up's after-load resets). Every member may be null and is
// then skipped; the module that provides a member fills it.
struct SceneLoadServices
{
    // Real-time GI: before a scene's files are read (preload thread); the
    // scene's lightmap settings once read (preload thread); whether real-time
    // GI is on for the current rendering setup, and its update.
    void (*beforeSceneLoad)() = nullptr;
    void (*sceneLightmapsLoaded)(SceneHandle scene, Object& lightmapSettings) = nullptr;
    bool (*isRealtimeGIEnabled)() = nullptr;
    void (*updateRealtimeGI)() = nullptr;

    // A single-mode load replacing the world: text input loses focus, the
    // audio module hears of it, input touches are reset, and start-up's
    // after-load resets run once the new scene is awake.
    void (*textInputLostFocus)() = nullptr;
    void (*audioSceneChanging)() = nullptr;
    void (*resetInputTouches)() = nullptr;
    void (*postLoadSceneReset)() = nullptr;
    // The first scene of the application is loaded: the runtime-initialize
    // methods of the after-scene-load phase run.
    void (*afterFirstSceneLoaded)() = nullptr;
    // Every scene load operation completed (any mode): the quality level is
    // applied again.
    void (*sceneLoadCompleted)() = nullptr;

    // The kind of a behaviour's script (1 and 2: the scene owns the
    // behaviour and destroys it with its objects); 0 when unknown.
    int (*scriptKindOf)(Object& behaviour) = nullptr;

    // A scene asked for its own physics scenes: the new scene's handle.
    int32_t (*createLocalPhysicsScene)() = nullptr;
    int32_t (*createLocalPhysics2DScene)() = nullptr;

    // The managed scene API hears of loaded, unloaded and activated scenes.
    void (*managedSceneLoaded)(SceneHandle scene, int mode) = nullptr;
    void (*managedSceneUnloaded)(SceneHandle scene) = nullptr;
    void (*managedActiveSceneChanged)(SceneHandle previous, SceneHandle active) = nullptr;
};

// Installed by the bindings module's registration (Runtime/Export/ExportModule.h;
// the table must outlive its installation); read on the preload thread too.
VELTO_SEAM_SHARED(SceneLoadServices, GetSceneLoadServices, "")
