/*
 * Keeps one registration record for each composed module and walks those records whenever the
 * engine reaches a step that modules can join. The records are built on first use from the list
 * that GetComposedModules returns, and each step calls the functions a module put in the matching
 * list. Start-up steps go through the modules forwards, while the clean-up steps for shut-down,
 * graphics and engine module records go backwards, so a module is taken down before those listed
 * ahead of it. Native calls are the exception: they are read straight from the composed list, not
 * from the records.
 */
#include "Runtime/Misc/Startup/ModuleComposition.h"

#include <cstring>

#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The static is initialised by the lambda on the first call, and later calls return the same
// vector. It is handed out as mutable only inside this file, for the test guard.
std::vector<ModuleRegistration>& ComposedRegistrations()
{
    static std::vector<ModuleRegistration> registrations = []
    {
        std::vector<ModuleRegistration> made;
        size_t count = 0;
        const ComposedModule* modules = GetComposedModules(count);
        // With room for the full count reserved, the records already made stay in place while
        // later ones are added.
        made.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            made.emplace_back(modules[i].name);
            modules[i].registration(made.back());
        }
        return made;
    }();
    return registrations;
}
} // namespace

const std::vector<ModuleRegistration>& GetComposedModuleRegistrations()
{
    return ComposedRegistrations();
}

// Adding a record can reallocate the vector, which invalidates references and iterators into it.
// Do not create a guard while one of the steps below is looping over the registrations.
ScopedComposedModuleForTests::ScopedComposedModuleForTests(const char* name, ModuleRegistrationFunction registration)
{
    std::vector<ModuleRegistration>& registrations = ComposedRegistrations();
    registrations.emplace_back(name);
    registration(registrations.back());
}

// Removes whichever record is last, so nested guards must be destroyed in the reverse order of
// their creation, as scoped locals are.
ScopedComposedModuleForTests::~ScopedComposedModuleForTests()
{
    ComposedRegistrations().pop_back();
}

void FillComposedModuleSeams()
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (ModuleRegistration::Function install : registration.GetSeamFills())
            install();
}

void FillComposedModuleSeamsAtPlayerStart()
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (ModuleRegistration::Function install : registration.GetPlayerStartSeamFills())
            install();
}

void RegisterComposedModuleClasses()
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (const ModuleRegistration::ModuleClass& moduleClass : registration.GetClasses())
            moduleClass.registerClass(registration.GetClassModuleName());
}

void RegisterComposedModuleLifecycleCallbacks()
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (ModuleRegistration::Function registerCallbacks : registration.GetLifecycleRegistrations())
            registerCallbacks();
}

void InstallComposedModulePlayerLoopSystems()
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (const ModuleRegistration::PlayerLoopSystem& system : registration.GetPlayerLoopSystems())
        {
            PlayerLoopSlot slot;
            // An unknown name costs only that one system: the error is logged and the loop goes on
            // with the module's remaining systems. The slot is used only when the lookup succeeds.
            if (!FindPlayerLoopSlot(system.name, slot))
            {
                ErrorString(Format("The module %s joins the player-loop system \"%s\", which the default player loop does not have",
                                   registration.GetModuleName(), system.name)
                                .c_str());
                continue;
            }
            SetPlayerLoopFunction(slot, system.function);
        }
}

// A module added by ScopedComposedModuleForTests is not covered here, because it exists only in
// the records and not in the composed list.
void RegisterPlayerNativeCalls()
{
    RegisterAllNativeCalls();
    size_t count = 0;
    const ComposedModule* modules = GetComposedModules(count);
    for (size_t i = 0; i < count; ++i)
        if (modules[i].registerNativeCalls != nullptr)
            modules[i].registerNativeCalls();
}

// Names are compared by content, and several modules may match the same one. A name that no module
// uses does nothing, and work with only a clean-up half is skipped.
void InitializeComposedEngineModule(const char* engineModuleName)
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (const ModuleRegistration::EngineModuleWork& work : registration.GetEngineModuleWork())
            if (work.initialize != nullptr && std::strcmp(work.engineModuleName, engineModuleName) == 0)
                work.initialize();
}

void CleanupComposedEngineModule(const char* engineModuleName)
{
    const std::vector<ModuleRegistration>& registrations = GetComposedModuleRegistrations();
    // The index is unsigned, so the test comes before the decrement: three records are visited as
    // 2, 1, 0, and an empty list never enters the loop.
    for (size_t i = registrations.size(); i-- > 0;)
    {
        const std::vector<ModuleRegistration::EngineModuleWork>& works = registrations[i].GetEngineModuleWork();
        for (size_t w = works.size(); w-- > 0;)
            if (works[w].cleanup != nullptr && std::strcmp(works[w].engineModuleName, engineModuleName) == 0)
                works[w].cleanup();
    }
}

// Only the modules are reversed. If A lists a1, a2 and B lists b1, b2, the calls run b1, b2, a1,
// a2.
void ShutDownComposedModules()
{
    const std::vector<ModuleRegistration>& registrations = GetComposedModuleRegistrations();
    for (size_t i = registrations.size(); i-- > 0;)
        for (ModuleRegistration::Function shutdown : registrations[i].GetShutdowns())
            shutdown();
}

void StartComposedModulesGraphics()
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (ModuleRegistration::Function start : registration.GetGraphicsStarts())
            start();
}

// Here both levels are reversed, unlike in ShutDownComposedModules: for A with a1, a2 and B with
// b1, b2 the calls run b2, b1, a2, a1.
void ShutDownComposedModulesGraphics()
{
    const std::vector<ModuleRegistration>& registrations = GetComposedModuleRegistrations();
    for (size_t i = registrations.size(); i-- > 0;)
    {
        const std::vector<ModuleRegistration::Function>& shutdowns = registrations[i].GetGraphicsShutdowns();
        for (size_t s = shutdowns.size(); s-- > 0;)
            shutdowns[s]();
    }
}

// Modules later in the list draw after earlier ones, so their output lands on top where they
// overlap.
void DrawComposedModulesOverDisplay(int displayIndex)
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (ModuleRegistration::DisplayFunction draw : registration.GetDisplayDraws())
            draw(displayIndex);
}

void RunComposedModulesAfterIdleRenderBuffersReleased()
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (ModuleRegistration::Function collect : registration.GetCachedDataCleanups())
            collect();
}

void ResetComposedModulesForNewScene()
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (ModuleRegistration::Function reset : registration.GetNewSceneResets())
            reset();
}

// Lets a caller find out once whether any clean-up function exists before it goes through script
// components one by one.
bool ComposedModulesCleanUpScriptComponents()
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        if (!registration.GetScriptComponentCleanups().empty())
            return true;
    return false;
}

// Each function receives the same object, so none of them may destroy it: the next one in the list
// still uses it.
void CleanUpComposedScriptComponent(Object& behaviour)
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (ModuleRegistration::ObjectFunction release : registration.GetScriptComponentCleanups())
            release(behaviour);
}
