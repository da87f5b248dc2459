#pragma once

#include <cstddef>
#include <vector>

// What a module adds to the player, stated by the registration function its
// descriptor names (velto_module_group STARTUP <header> <function>,
// cmake/Velto.cmake). The configure lists every such function once, in the
// order of the module graph (a module after those it depends on), in the
// player's composition (Runtime/Misc/Startup/ModuleComposition.h); engine
// start-up runs each function once and applies what it added: the player
// services it fills when the player's platform entry starts, before the
// engine; as the engine initialises, the seams it fills first, its classes after the engine's class list, its internal calls
// (the descriptor's INTERNAL_CALLS manifest) after the engine's, its own
// lifecycle callbacks after the module list's, its engine module's work when
// the engine's module list initialises that record, its player-loop systems
// after the player's own, its steps at the player's fixed points (drawing over
// each display, after the idle render buffers' release, at a new scene's
// reset, on each script component left at clean-up), its steps at the
// graphics stage's start and clean-up; at clean-up its shut-down functions,
// modules in the reverse order.
//
// Threads: main thread only, at start-up and clean-up.
class Object;
struct Type;

class ModuleRegistration
{
public:
    using ClassRegistration = void (*)(const char* moduleName);
    using Function = void (*)();
    using DisplayFunction = void (*)(int displayIndex);
    using ObjectFunction = void (*)(Object& object);

    explicit ModuleRegistration(const char* moduleName) : m_ModuleName(moduleName) {}

    const char* GetModuleName() const { return m_ModuleName; }

    // A class of the module: its record (`TypeOf<Class>()`) and its
    // RegisterClass_<Class> entry (VELTO_IMPLEMENT_OBJECT_CLASS), called with
    // GetClassModuleName(). The record lets a test set find the class already
    // registered by another set of the same process and leave it
    // (EnsureComposedModuleClassesForTests); the player calls every entry.
    // VELTO_MODULE_CLASS(Class) names both from the class's name.
    struct ModuleClass
    {
        const Type* record;
        ClassRegistration registerClass;
    };
    void AddClass(const Type* record, ClassRegistration registerClass) { m_Classes.push_back({record, registerClass}); }
    // The module's record in the engine's module list
    // (Runtime/Misc/Startup/RegisterModules.h), by its name there
    // ("TextRendering"): the module's classes register under that name, and
    // initialize and cleanup (either may be null) run inside the record's
    // initialise and clean-up, as the record's own work.
    void SetEngineModule(const char* engineModuleName, Function initialize, Function cleanup)
    {
        m_EngineModuleName = engineModuleName;
        AddEngineModuleWork(engineModuleName, initialize, cleanup);
    }
    // Work of the module inside another module's record: initialize after
    // that of the modules before it in the composition, cleanup before
    // theirs (the GUI style drawing that the scripting bridge fills into the
    // "IMGUI" record's module once it is initialised).
    void AddEngineModuleWork(const char* engineModuleName, Function initialize, Function cleanup)
    {
        m_EngineModuleWork.push_back({engineModuleName, initialize, cleanup});
    }
    // A default player-loop system the module runs, by its name
    // ("PostLateUpdate/UpdateAudio").
    void JoinPlayerLoopSystem(const char* systemName, Function function) { m_Systems.push_back({systemName, function}); }
    // Stores the module's functions in a seam of a module below it, as the
    // engine initialises.
    void FillSeam(Function install) { m_SeamFills.push_back(install); }
    // The same for a player service that the player's platform entry
    // installs before the engine starts (FillComposedModuleSeamsAtPlayerStart),
    // which tests of the engine alone replace with doubles.
    void FillSeamAtPlayerStart(Function install) { m_PlayerStartSeamFills.push_back(install); }
    // Registers the module's own engine start-up and clean-up callbacks
    // (EngineLifecycleCallbacks), once the engine's module list has
    // registered its records' and before any of them initialises: the
    // module's callbacks run after every record's (the sprites' sorting-group
    // tracker and drawing).
    void AfterEngineModuleList(Function registerCallbacks) { m_LifecycleRegistrations.push_back(registerCallbacks); }
    // Undoes the module's start-up at engine clean-up.
    void AtShutdown(Function shutdown) { m_Shutdowns.push_back(shutdown); }
    // Draws over each display the engine renders, after the display's
    // overlay (both eyes' in stereo), with the display's index (the
    // immediate-mode GUI's repaint).
    void DrawOverDisplay(DisplayFunction draw) { m_DisplayDraws.push_back(draw); }
    // Runs each frame right after the player has released the render
    // buffers idle too long ("EarlyUpdate/PlayerCleanupCachedData": text
    // rendering's collection of unused layouts).
    void AfterIdleRenderBuffersReleased(Function collect) { m_CachedDataCleanups.push_back(collect); }
    // Runs when the engine resets for a new scene, after the managed garbage
    // collection and before the renderer type updates (the particle
    // module's reset, once there is one).
    void AtNewSceneReset(Function reset) { m_NewSceneResets.push_back(reset); }
    // Runs at engine clean-up on each script component left outside its
    // managers once the scenes' root game objects are destroyed, in
    // scripting-kind order, while every object it may reach still exists
    // (the script component's release of its managed object).
    void AtScriptComponentCleanup(ObjectFunction release) { m_ScriptComponentCleanups.push_back(release); }
    // Runs as the engine's graphics stage starts, once the device, the
    // built-in resources and the error shader exist, before the
    // graphics-initialised list (the shaders' format queries for scripts, the
    // graphics settings' shader defines); each time the stage starts.
    void AtGraphicsStart(Function start) { m_GraphicsStarts.push_back(start); }
    // Runs at the graphics stage's clean-up, once the built-in resources are
    // gone and while the device exists, modules in the reverse order.
    void AtGraphicsShutdown(Function shutdown) { m_GraphicsShutdowns.push_back(shutdown); }

    struct PlayerLoopSystem
    {
        const char* name;
        Function function;
    };
    const std::vector<ModuleClass>& GetClasses() const { return m_Classes; }
    // The engine module's name when one is set, otherwise the module's.
    const char* GetClassModuleName() const { return m_EngineModuleName != nullptr ? m_EngineModuleName : m_ModuleName; }
    // Null when the module names no record of the engine's list.
    const char* GetEngineModuleName() const { return m_EngineModuleName; }
    struct EngineModuleWork
    {
        const char* engineModuleName;
        Function initialize;
        Function cleanup;
    };
    const std::vector<EngineModuleWork>& GetEngineModuleWork() const { return m_EngineModuleWork; }
    const std::vector<PlayerLoopSystem>& GetPlayerLoopSystems() const { return m_Systems; }
    const std::vector<Function>& GetSeamFills() const { return m_SeamFills; }
    const std::vector<Function>& GetPlayerStartSeamFills() const { return m_PlayerStartSeamFills; }
    const std::vector<Function>& GetLifecycleRegistrations() const { return m_LifecycleRegistrations; }
    const std::vector<Function>& GetShutdowns() const { return m_Shutdowns; }
    const std::vector<DisplayFunction>& GetDisplayDraws() const { return m_DisplayDraws; }
    const std::vector<Function>& GetCachedDataCleanups() const { return m_CachedDataCleanups; }
    const std::vector<Function>& GetNewSceneResets() const { return m_NewSceneResets; }
    const std::vector<ObjectFunction>& GetScriptComponentCleanups() const { return m_ScriptComponentCleanups; }
    const std::vector<Function>& GetGraphicsStarts() const { return m_GraphicsStarts; }
    const std::vector<Function>& GetGraphicsShutdowns() const { return m_GraphicsShutdowns; }

private:
    const char* m_ModuleName;
    const char* m_EngineModuleName = nullptr;
    std::vector<EngineModuleWork> m_EngineModuleWork;
    std::vector<ModuleClass> m_Classes;
    std::vector<PlayerLoopSystem> m_Systems;
    std::vector<Function> m_SeamFills;
    std::vector<Function> m_PlayerStartSeamFills;
    std::vector<Function> m_LifecycleRegistrations;
    std::vector<Function> m_Shutdowns;
    std::vector<DisplayFunction> m_DisplayDraws;
    std::vector<Function> m_CachedDataCleanups;
    std::vector<Function> m_NewSceneResets;
    std::vector<ObjectFunction> m_ScriptComponentCleanups;
    std::vector<Function> m_GraphicsStarts;
    std::vector<Function> m_GraphicsShutdowns;
};

using ModuleRegistrationFunction = void (*)(ModuleRegistration& registration);

// The two arguments of ModuleRegistration::AddClass for a class declared in
// the global namespace: its record and its RegisterClass_<Class> entry.
#define VELTO_MODULE_CLASS(Class) TypeOf<Class>(), &RegisterClass_##Class
