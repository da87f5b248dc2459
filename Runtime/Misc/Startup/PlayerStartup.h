#pragma once

#include "Runtime/Utilities/CoreString.h"

class LoadSceneOperation;

// The player's start-up steps in the order the engine entry functions call
// them: runtime set-up, PlayerInitEngineNoGraphics, (the shell makes the
// graphics device) PlayerInitEngineGraphics, the first scene, frames; at the
// end PlayerCleanup (PlayerFrame.h) and the runtime tear-down.
//
// Threads: main thread only.

// Once per process: the main thread, its temporary allocator, the file
// system, the pending initialise/clean-up registrations and the internal-call
// list the managed runtime's start registers.
void PlayerRuntimeSetup();
// Only after the set-up: the clean-up registrations in reverse, the file
// system, the player loop, the memory manager's allocators.
void PlayerRuntimeTeardown();

// The engine without graphics (the world playing from here), the player data
// archive "data.velto3d" and the first global managers from
// "globalgamemanagers". The failure messages are printed; false stops the
// player.
// When a core file of the player's data (the global managers and their
// assets, the default resources, the first scene and its shared assets)
// failed a reader's check, one line that names the archive (or the data
// folder), the file and what failed; else empty.
core::string DescribeDamagedCoreData();
bool PlayerInitEngineNoGraphics(const char* dataFolder);
// The data folder PlayerInitEngineNoGraphics was given ("" before it).
const char* GetPlayerDataFolder();
// The graphics stage, the GPU check, the managed-debugger wait, the rest of
// the global managers and the classes of the script manager's scripts.
bool PlayerInitEngineGraphics();

// Slots 0, 1, 10, 6, 11 and 16 from the file, each the object with local id
// slot + 1. Empty, or the error text for the first missing manager.
core::string LoadGlobalManagers(const char* path);
// Every other global manager slot from the file, then the file of shared
// manager assets when it exists. Empty, or an error text.
core::string LoadRemainingGlobalManagers(const char* path, const char* assetsPath);

// "level0" with "sharedassets0.assets" as the first scene: loaded to the end
// (null answered), or queued (the operation answered, the caller holds one
// reference).
LoadSceneOperation* PlayerLoadFirstScene(bool asynchronous);
// Runs the before-first-scene list first; a VR device may take the load
// over, and then nothing is answered.
LoadSceneOperation* PlayerLoadFirstSceneGuarded(bool asynchronous);
