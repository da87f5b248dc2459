#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Utilities/CoreString.h"

class EnlightenRuntimeManager;

// The realtime GI runtime of the engine: at start the kit's allocator and
// log are installed, the one runtime manager is made and hears the scene
// loads; at shut-down all of it goes again.
// Threads: main thread only.
void GIRuntimeModuleInit();
void GIRuntimeModuleShutdown();
// The frame's GI update ("PostLateUpdate/EnlightenRuntimeUpdate").
void GIRuntimeModuleUpdate();
// The module's manager; null outside start and shut-down.
EnlightenRuntimeManager* GetEnlightenRuntimeManager();

// A scene's GI data folder from its path: the path's parent folder, "GI"
// and the file name without its extension, joined with '/'.
core::string GetGISceneDataFolder(const core::string& scenePath);
// The path a scene's GI data folder is made from: the build settings' path
// of its build index (its own when the list has none there); without a
// build index, the scene's file inside its bundle's mounted archive when
// the asset-bundle module knows the scene, else its own path.
core::string GetGIScenePath(const core::string& scenePath, int32_t buildIndex);
// The folder of a loaded scene (GetGISceneDataFolder of GetGIScenePath);
// false for an unknown scene.
bool GetSceneDataFolder(SceneHandle scene, core::string& folder);
