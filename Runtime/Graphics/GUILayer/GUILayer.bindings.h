#pragma once

#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal call of VeltoEngine.GUILayer: the legacy GUI element under a
// screen position on the layer (GUILayerServices, Runtime/Misc), as its
// managed wrapper, or null. A missing native layer raises an empty
// System.NullReferenceException.
// GUILayerServices is declared in Runtime/Misc/ScriptingApiServices.h and
// filled by the GUI layer's module.
ScriptingObjectRef GUILayer_HitTest_Injected(ScriptingObjectPtr self, const Vector2f* screenPosition);
