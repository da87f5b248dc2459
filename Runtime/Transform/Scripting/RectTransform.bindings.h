#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class RectTransform;

// The internal calls of VeltoEngine.RectTransform. Receivers are strict (an
// empty System.NullReferenceException for a null or destroyed one). The rect
// and the anchored position bring the layout up to date before they are read;
// the anchors, the size delta and the pivot are read as stored. The setters
// change nothing when the value is within 10 units in the last place of the
// stored one.

void RectTransform_get_rect_Injected(ScriptingObjectPtr self, Rectf* result);
void RectTransform_get_anchorMin_Injected(ScriptingObjectPtr self, Vector2f* result);
void RectTransform_get_anchorMax_Injected(ScriptingObjectPtr self, Vector2f* result);
void RectTransform_set_anchorMin_Injected(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_set_anchorMax_Injected(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_get_anchoredPosition_Injected(ScriptingObjectPtr self, Vector2f* result);
void RectTransform_set_anchoredPosition_Injected(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_get_sizeDelta_Injected(ScriptingObjectPtr self, Vector2f* result);
void RectTransform_get_pivot_Injected(ScriptingObjectPtr self, Vector2f* result);
void RectTransform_set_sizeDelta_Injected(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_set_pivot_Injected(ScriptingObjectPtr self, const Vector2f* value);

// The rect transform's reapply hook (RectTransformDrivenServices,
// installed at start-up): hands the transform's shell to the managed
// VeltoEngine.RectTransform.SendReapplyDrivenProperties; nothing while the
// core classes are not loaded.
void InvokeManagedReapplyDrivenProperties(RectTransform& transform);
