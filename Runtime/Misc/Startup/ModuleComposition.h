#pragma once

#include <cstddef>

#include "Runtime/Misc/ModuleRegistration.h"

class Object;
struct InternalCallManifestEntry;

// The player's composition of the modules whose descriptors name a
// registration function (Runtime/Misc/ModuleRegistration.h): the configure
// writes the list, in the order of the module graph, into the build folder
// (ModuleComposition.gen.cpp, from cmake/Velto.cmake); nothing else lists
// them. Engine start-up and clean-up call the steps below.
struct ComposedModule
{
    const char* name;
    ModuleRegistrationFunction registration;
    // The registration of the module's internal-call manifest and its list;
    // null without one.
    void (*registerNativeCalls)();
    const InternalCallManifestEntry* (*internalCallManifest)(size_t& count);
};

// The list, in graph order (written by the configure).
const ComposedModule* GetComposedModules(size_t& count);

// The internal calls the manifests of the build list, and how many of them
// name a native function: the bindings module's manifest and every composed
// module's, counted by the configure from the descriptors' manifests.
struct ComposedInternalCallCounts
{
    size_t listed;
    size_t bound;
};
ComposedInternalCallCounts GetComposedInternalCallCounts();

// Each module's registration, made once on first use, in graph order.
const std::vector<ModuleRegistration>& GetComposedModuleRegistrations();

// Start-up steps, each in graph order: the seams the modules fill; their
// classes (after the engine's class list); their player-loop systems (after
// the player's own; a name the default tree lacks is an error naming the
// module and the system).
void FillComposedModuleSeams();
// The player services the modules fill (FillSeamAtPlayerStart), in graph
// order: the player's platform entry runs it before the engine starts.
void FillComposedModuleSeamsAtPlayerStart();
void RegisterComposedModuleClasses();
// The modules' own engine lifecycle callbacks (AfterEngineModuleList), in
// graph order, right after the engine's module list has registered its
// records.
void RegisterComposedModuleLifecycleCallbacks();
void InstallComposedModulePlayerLoopSystems();

// The internal calls the managed runtime registers as it starts: the
// engine's manifest, then each module's.
void RegisterPlayerNativeCalls();

// The engine module list's record of this name (RegisterModules.h): the
// initialise work of the modules that name it, in graph order, and their
// clean-up work in the reverse order.
void InitializeComposedEngineModule(const char* engineModuleName);
void CleanupComposedEngineModule(const char* engineModuleName);

// Clean-up: the modules' shut-down functions, the last module first.
void ShutDownComposedModules();

// The modules' steps as the graphics stage starts (InitializeEngineGraphics),
// in graph order, and at its clean-up (CleanupEngineGraphics), the last
// module first.
void StartComposedModulesGraphics();
void ShutDownComposedModulesGraphics();

// The modules' steps at the player's fixed points, in graph order: over each
// rendered display after its overlay (frame rendering), after the idle render
// buffers' release ("EarlyUpdate/PlayerCleanupCachedData"), at the reset for
// a new scene (ResetEngineForNewScene).
void DrawComposedModulesOverDisplay(int displayIndex);
void RunComposedModulesAfterIdleRenderBuffersReleased();
void ResetComposedModulesForNewScene();
// At engine clean-up, on one script component (CleanupAllObjects); false
// when no module cleans script components up.
bool ComposedModulesCleanUpScriptComponents();
void CleanUpComposedScriptComponent(Object& behaviour);

// Tests: one more module, registered by the function and listed after the
// composed ones while the guard lives (the player's fixed points seen from a
// test module). Not for registrations already applied (classes, systems).
class ScopedComposedModuleForTests
{
public:
    ScopedComposedModuleForTests(const char* name, ModuleRegistrationFunction registration);
    ~ScopedComposedModuleForTests();
    ScopedComposedModuleForTests(const ScopedComposedModuleForTests&) = delete;
    ScopedComposedModuleForTests& operator=(const ScopedComposedModuleForTests&) = delete;
};
