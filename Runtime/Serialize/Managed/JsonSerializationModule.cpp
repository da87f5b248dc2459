/*
 * Connects the JSON executors and command lists to managed serialization in two stages.
 * JsonModuleInitialize only registers two hooks; the executors are made later, when the callbacks
 * run CreateJsonExecutors, and the lists when a command cache calls BuildJsonCommandLists.
 * s_JsonModuleInitialized pairs initialise with clean-up, so neither hook is added or removed
 * twice in a row.
 */
#include "Runtime/Serialize/Managed/JsonSerializationModule.h"

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"

namespace
{
bool s_JsonModuleInitialized = false;

// Setup runs before registration, so the registry receives an executor whose callbacks are already
// filled in.
void RegisterNewJsonExecutor(uint8_t kind, void (*setup)(SerializationExecutor&))
{
    SerializationExecutor* executor = NewSerializationExecutor();
    setup(*executor);
    RegisterSerializationExecutor(kind, executor);
}
} // namespace

void CreateJsonReadExecutor()
{
    RegisterNewJsonExecutor(kExecutorJsonRead, &SetupJsonReadExecutor);
}

void CreateJsonWriteExecutor()
{
    RegisterNewJsonExecutor(kExecutorJsonWrite, &SetupJsonWriteExecutor);
}

void CreateJsonExecutors()
{
    CreateJsonReadExecutor();
    CreateJsonWriteExecutor();
}

void BuildJsonCommandLists(ScriptingClass klass, SerializationCommandCache& cache, bool* depthWarningGiven)
{
    BuildCommandListForKey(kJsonReadKey, klass, cache, depthWarningGiven);
    BuildCommandListForKey(kJsonWriteKey, klass, cache, depthWarningGiven);
}

void JsonModuleInitialize()
{
    if (s_JsonModuleInitialized)
        return;
    s_JsonModuleInitialized = true;
    GetGlobalCallbacks().builtinSerializationExecutorsRegistered.Register(&CreateJsonExecutors);
    RegisterCommandListBuilder(&BuildJsonCommandLists);
}

void JsonModuleCleanup()
{
    if (!s_JsonModuleInitialized)
        return;
    s_JsonModuleInitialized = false;
    // Both hooks are removed by the same function addresses that initialise passed in, so a change
    // to a hook has to be made in both places.
    GetGlobalCallbacks().builtinSerializationExecutorsRegistered.Unregister(&CreateJsonExecutors);
    UnregisterCommandListBuilder(&BuildJsonCommandLists);
}

bool IsJsonModuleInitialized()
{
    return s_JsonModuleInitialized;
}

void RegisterJsonSerializationModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("JSONSerialize", &JsonModuleInitialize, &JsonModuleCleanup);
}
