/*
 * Keeps one scripting reference to the reflection settings and ticks the current system through
 * it. A tick fetches the instance when the fetched flag is clear, and the built-in system is
 * installed before the first fetch. Marking the settings dirty leads to a new fetch but not to a
 * new install; only Release clears both flags.
 */
#include "Runtime/Camera/ReflectionProbes/RuntimeReflectionSystem.h"

#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/EngineCallbacks.h"

namespace
{
struct HookState
{
    ScriptingObjectRef instance;
    bool fetched = false;
    bool builtinInstalled = false;
};

HookState& State()
{
    static HookState s_State;
    return s_State;
}

bool ScriptingRunning()
{
    return GetCoreScriptingClassesIfPresent() != nullptr;
}

// The built-in system goes in before the first fetch, so that the fetched
// settings already hold it.
void InstallBuiltinSystem()
{
    HookState& state = State();
    if (state.builtinInstalled || !ScriptingRunning())
        return;
    // Set before the calls into scripting, so a creation that gives null is not tried again until
    // Release.
    state.builtinInstalled = true;
    ScriptingObjectRef system = InvokeBuiltinReflectionSystemNew();
    if (system != nullptr)
        InvokeSetReflectionSystemSettingsSystem(system.Get());
}

ScriptingObjectPtr GetSettingsInstance()
{
    HookState& state = State();
    // While scripting is not running the flag stays clear and a later call tries again. Once
    // fetched, even a null instance is kept until the next dirty mark.
    if (!state.fetched && ScriptingRunning())
    {
        InstallBuiltinSystem();
        state.instance = InvokeGetReflectionSystemSettingsInstance();
        state.fetched = true;
    }
    return state.instance.Get();
}
} // namespace

namespace RuntimeReflectionSystem
{
bool TickRealtimeProbes()
{
    ScriptingObjectPtr instance = GetSettingsInstance();
    if (instance == nullptr)
        return false;
    return InvokeReflectionSystemTickRealtimeProbes(instance);
}

void MarkSettingsDirty()
{
    // The old reference stays held until the next fetch replaces it.
    State().fetched = false;
}

void Release()
{
    HookState& state = State();
    state.instance = ScriptingObjectRef();
    state.fetched = false;
    state.builtinInstalled = false;
}
} // namespace RuntimeReflectionSystem
