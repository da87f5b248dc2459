#pragma once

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
// The folder of a loaded scene (its path from the build settings when it
// has a build index, else its own); false for an unknown scene.
bool GetSceneDataFolder(SceneHandle scene, core::string& folder);
