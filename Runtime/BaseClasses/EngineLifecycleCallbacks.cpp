/*
 * Collects what each module registers in one lazily created set, and runs it at engine start and
 * stop. The build's list of registration functions is stored first; RegisterEngineModules then
 * calls them once, and they fill the set through RegisterEngineModule. Both the initialise and the
 * clean-up run go through that step before invoking their array.
 */
#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"

#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<EngineLifecycleCallbacks> s_EngineLifecycleCallbacks(kMemManager, 16);

// The list lives outside the set, so it survives DestroyEngineLifecycleCallbacks and a newly
// created set can register the same modules again.
constinit const EngineModuleRegistrationFunction* s_ModuleRegistrationList = nullptr;
constinit size_t s_ModuleRegistrationCount = 0;
} // namespace

EngineLifecycleCallbacks& GetEngineLifecycleCallbacks()
{
    return *s_EngineLifecycleCallbacks;
}

void DestroyEngineLifecycleCallbacks()
{
    s_EngineLifecycleCallbacks.Destroy();
}

void RegisterEngineModule(const EngineModuleTypeTable* typeTable, void (*initialize)(), void (*cleanup)())
{
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    if (typeTable != nullptr)
        callbacks.typeTables.push_back(typeTable);
    if (initialize != nullptr)
        callbacks.initialize.Register(initialize);
    if (cleanup != nullptr)
        callbacks.cleanup.Register(cleanup);
}

void SetEngineModuleRegistrationList(const EngineModuleRegistrationFunction* functions, size_t count)
{
    s_ModuleRegistrationList = functions;
    // A null list forces the count to 0, so the registration loop never reads through it.
    s_ModuleRegistrationCount = functions != nullptr ? count : 0;
}

void RegisterEngineModules(EngineLifecycleCallbacks& callbacks)
{
    if (callbacks.registrationDone)
        return;
    // Set first, so that a registration step that reaches engine
    // initialisation again does not register everything twice.
    callbacks.registrationDone = true;
    for (size_t i = 0; i < s_ModuleRegistrationCount; ++i)
        s_ModuleRegistrationList[i]();
    RunInitializeCallbacks();
    callbacks.afterRegistration.Invoke(callbacks);
}

void RunEngineModuleInitialize()
{
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    RegisterEngineModules(callbacks);
    callbacks.initialize.Invoke();
}

void RunEngineModuleCleanup()
{
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    // Clean-up may come without a preceding initialise run; registering here still fills the
    // clean-up array.
    RegisterEngineModules(callbacks);
    callbacks.cleanup.Invoke();
}
