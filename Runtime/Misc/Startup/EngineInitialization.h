#pragma once

// Bringing the engine core up in two stages and taking it down again.
//
// Order: WaitForNativeDebugger, InitializeEngine; later
// WaitForManagedDebugger, InitializeEngineGraphics; at shut-down
// CleanupEngine, which runs CleanupAllObjects first and CleanupEngineGraphics
// near its end. InitializeEngine and CleanupEngine run once per process;
// the graphics stages are safe to call twice.
//
// Threads: main thread only.

// Everything that needs no graphics device: main thread, job queues, the
// object-deletion thread, the classes, the scripting kinds, the read manager,
// messages, manager slots, modules, the screen manager, class hooks and the
// player's loop systems. Always true.
bool InitializeEngine();
// Once the graphics device exists; prints "Initialize engine version: %s\n".
// Always true.
bool InitializeEngineGraphics();
bool IsEngineGraphicsInitialized();
// Does nothing (true) unless the graphics stage ran.
bool CleanupEngineGraphics();
void CleanupEngine();
// Destroys every object in an order that keeps references valid; afterwards
// manager slots 1 to 23 are empty and the registry holds nothing.
void CleanupAllObjects();
// Clears per-scene engine state when a scene replaces all loaded scenes.
void ResetEngineForNewScene();

// The job system's module record, the module registration list, the pending
// initialise/clean-up registrations and the after-registration array, once.
void RegisterModulesOnce();

// Each offered at most once per process: the native wait when the boot option
// "wait-for-native-debugger" is true; the managed wait when
// "wait-for-managed-debugger" is true or the environment variable
// "VELTO_GIVE_CHANCE_TO_ATTACH_DEBUGGER" is set.
void WaitForNativeDebugger();
void WaitForManagedDebugger();
// Tests: both waits may be offered again.
void ResetDebuggerWaitOffersForTesting();
