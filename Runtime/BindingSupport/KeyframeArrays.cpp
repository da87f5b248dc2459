/*
 * Copies animation keys between managed arrays and engine arrays as one block of bytes each way,
 * relying on both sides laying out Keyframe identically.
 */
#include "Runtime/BindingSupport/KeyframeArrays.h"

#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

void ManagedKeyframesToEngine(ScriptingArrayPtr managedKeys, dynamic_array<Keyframe>& keys)
{
    keys.clear();
    if (managedKeys == nullptr)
        return;
    const int32_t count = GetScriptingArrayLength(managedKeys);
    // The old contents are already gone, and leaving the new elements uninitialised works only
    // because the copy below fills all of them.
    keys.resize_uninitialized(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(keys.data(), ScriptingArrayElementAddress(managedKeys, 0, sizeof(Keyframe)),
                    static_cast<size_t>(count) * sizeof(Keyframe));
}

ScriptingArrayRef EngineKeyframesToManaged(const dynamic_array<Keyframe>& keys)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingClass klass = core != nullptr ? core->keyframe : nullptr;
    // Checked before allocation because the new array takes this class as its element class.
    if (klass == nullptr)
        RaiseArgumentException("Cannot unmarshal. No scripting class type for element!");
    ScriptingArrayRef array = NewScriptingArray(klass, sizeof(Keyframe), static_cast<int32_t>(keys.size()));
    if (!keys.empty())
        std::memcpy(ScriptingArrayElementAddress(array.Get(), 0, sizeof(Keyframe)), keys.data(), keys.size() * sizeof(Keyframe));
    return array;
}
