/*
 * Forwards a managed hit test to the native layer through a service function pointer, giving null
 * when that pointer is unset or no element is hit.
 */
#include "Runtime/Graphics/GUILayer/GUILayer.bindings.h"

#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

ScriptingObjectRef GUILayer_HitTest_Injected(ScriptingObjectPtr self, const Vector2f* screenPosition)
{
    Object& layer = *ScriptingObjectToNativeOrThrow(&self);
    Object* (*hitTest)(Object&, const Vector2f&) = GetGUILayerServices().hitTest;
    Object* element = hitTest != nullptr ? hitTest(layer, *screenPosition) : nullptr;
    return element != nullptr ? GetOrCreateScriptingWrapper(element) : nullptr;
}
