/*
 * Entry points through which scripts read and write a rect transform, with values passed through
 * pointers, plus one call in the other direction, from native code to a managed method. Each
 * accessor first resolves the script object to its native transform and then forwards to it.
 */
#include "Runtime/Transform/Scripting/RectTransform.bindings.h"

#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
RectTransform& RectTransformOrThrow(ScriptingObjectPtr self)
{
    // The result is dereferenced at once, so the accessors rely on the conversion not returning
    // null.
    return *ScriptingObjectToNativeOrThrow<RectTransform>(&self);
}
} // namespace

void RectTransform_get_rect_Injected(ScriptingObjectPtr self, Rectf* result)
{
    *result = RectTransformOrThrow(self).GetRect();
}

void RectTransform_get_anchorMin_Injected(ScriptingObjectPtr self, Vector2f* result)
{
    *result = RectTransformOrThrow(self).GetAnchorMin();
}

void RectTransform_get_anchorMax_Injected(ScriptingObjectPtr self, Vector2f* result)
{
    *result = RectTransformOrThrow(self).GetAnchorMax();
}

void RectTransform_set_anchorMin_Injected(ScriptingObjectPtr self, const Vector2f* value)
{
    // The answer whether the value changed is dropped here, as in the other setters; a value
    // within 10 units in the last place is ignored.
    RectTransformOrThrow(self).SetAnchorMin(*value);
}

void RectTransform_set_anchorMax_Injected(ScriptingObjectPtr self, const Vector2f* value)
{
    RectTransformOrThrow(self).SetAnchorMax(*value);
}

// Unlike the plain field getters, this one may run a layout and adopt a local position written
// directly.
void RectTransform_get_anchoredPosition_Injected(ScriptingObjectPtr self, Vector2f* result)
{
    *result = RectTransformOrThrow(self).GetAnchoredPosition();
}

void RectTransform_set_anchoredPosition_Injected(ScriptingObjectPtr self, const Vector2f* value)
{
    RectTransformOrThrow(self).SetAnchoredPosition(*value);
}

void RectTransform_get_sizeDelta_Injected(ScriptingObjectPtr self, Vector2f* result)
{
    *result = RectTransformOrThrow(self).GetSizeDelta();
}

void RectTransform_get_pivot_Injected(ScriptingObjectPtr self, Vector2f* result)
{
    *result = RectTransformOrThrow(self).GetPivot();
}

void RectTransform_set_sizeDelta_Injected(ScriptingObjectPtr self, const Vector2f* value)
{
    RectTransformOrThrow(self).SetSizeDelta(*value);
}

void RectTransform_set_pivot_Injected(ScriptingObjectPtr self, const Vector2f* value)
{
    RectTransformOrThrow(self).SetPivot(*value);
}

// Has the signature of ReapplyDrivenPropertiesHook. Without the core classes or the method it
// returns before asking for a wrapper.
void InvokeManagedReapplyDrivenProperties(RectTransform& transform)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingMethod method = core != nullptr ? core->rectTransformSendReapplyDrivenProperties : nullptr;
    if (method == nullptr)
        return;
    ScriptingObjectRef shell = GetOrCreateScriptingWrapper(&transform);
    ScriptingMethodCall call(method);
    // The wrapper is the call's only argument; no target object is set.
    call.AddObject(shell.Get());
    call.Invoke();
}
