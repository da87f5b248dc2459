/*
 * Bridges managed animation curves to the engine's AnimationCurve. Internal_Create returns the
 * native pointer as an integer, and that value is what Internal_Destroy takes back; the calls in
 * between find the curve through the managed object's pointer holder. Keys are converted between
 * managed arrays and engine keyframes on the way in and out.
 */
#include "Runtime/Math/Scripting/AnimationCurve.bindings.h"

#include "Runtime/BindingSupport/KeyframeArrays.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Utilities/dynamic_array.h"

intptr_t AnimationCurve_Internal_Create(ScriptingArrayPtr keys)
{
    // This array is freed on return, so the curve must not keep a pointer into it.
    dynamic_array<Keyframe> copied(kMemDynamicArray);
    ManagedKeyframesToEngine(keys, copied);
    return reinterpret_cast<intptr_t>(AnimationCurve::Create(copied.data(), copied.size()));
}

void AnimationCurve_Internal_Destroy(intptr_t curve)
{
    AnimationCurve::Destroy(reinterpret_cast<AnimationCurve*>(curve));
}

bool AnimationCurve_Internal_Equals(ScriptingObjectPtr self, intptr_t other)
{
    // self is a managed object resolved through its holder, while other is already a raw native
    // address.
    const AnimationCurve& curve = GetPointerHolderSelf<AnimationCurve>(self);
    return AnimationCurve::Equals(&curve, reinterpret_cast<const AnimationCurve*>(other));
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    return GetPointerHolderSelf<AnimationCurve>(self).Evaluate(time);
}

int32_t AnimationCurve_get_length(ScriptingObjectPtr self)
{
    return GetPointerHolderSelf<AnimationCurve>(self).GetKeyCount();
}

void AnimationCurve_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    AnimationCurve& curve = GetPointerHolderSelf<AnimationCurve>(self);
    dynamic_array<Keyframe> copied(kMemDynamicArray);
    ManagedKeyframesToEngine(keys, copied);
    curve.SetKeys(copied.data(), copied.size());
}

ScriptingArrayRef AnimationCurve_GetKeys(ScriptingObjectPtr self)
{
    return EngineKeyframesToManaged(GetPointerHolderSelf<AnimationCurve>(self).GetKeys());
}
