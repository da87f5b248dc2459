#include "Runtime/Serialize/Managed/GUIStyleSerialization.h"

#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"

namespace
{
GUIStyleSerializationHooks s_Hooks;
bool s_HooksSet = false;
} // namespace

void SetGUIStyleSerializationHooks(const GUIStyleSerializationHooks* hooks)
{
    s_HooksSet = hooks != nullptr;
    s_Hooks = hooks ? *hooks : GUIStyleSerializationHooks();
}

const GUIStyleSerializationHooks* GetGUIStyleSerializationHooks()
{
    return s_HooksSet ? &s_Hooks : nullptr;
}

void AppendGUIStyleTypeEntry(SerializationExecutor& executor, SerializationCallback scalar, SerializationCallback array)
{
    const GUIStyleSerializationHooks* hooks = GetGUIStyleSerializationHooks();
    if (GetIMGUIInterface() == nullptr || hooks == nullptr || hooks->styleClass == nullptr)
        return;
    ScriptingClass klass = hooks->styleClass();
    if (klass == nullptr)
        return;
    BuiltinTypeEntry entry;
    entry.klass = klass;
    entry.scalar = scalar;
    entry.array = array;
    entry.holdsReferences = 1;
    executor.typeEntries.push_back(entry);
}

void InvokeGUIStyleAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    ScriptingMethod method = TryFindScriptingMethod(GetScriptingObjectClass(style), "InternalOnAfterDeserialize", 0);
    if (method == nullptr)
        return;
    ScriptingMethodCall call;
    call.InitForObjectMethod(style, method);
    call.Invoke();
}
