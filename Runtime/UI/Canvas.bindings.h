#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.CanvasGroup, CanvasRenderer, Canvas and
// UISystemProfilerApi over the canvas components. Receivers are strict: a
// null or destroyed one raises System.NullReferenceException with an empty
// message before anything happens. Engine-object arguments that are null,
// destroyed or of another class reach the canvas as null.
// The canvas itself is Runtime/UI's.

float CanvasGroup_get_alpha(ScriptingObjectPtr self);
void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value);
bool CanvasGroup_get_interactable(ScriptingObjectPtr self);
bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self);
bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self);

void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, bool value);
int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self);
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t value);
void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t value);
int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self);
bool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self);
bool CanvasRenderer_get_cull(ScriptingObjectPtr self);
void CanvasRenderer_set_cull(ScriptingObjectPtr self, bool value);
void CanvasRenderer_SetColor_Injected(ScriptingObjectPtr self, const ColorRGBAf* color);
void CanvasRenderer_GetColor_Injected(ScriptingObjectPtr self, ColorRGBAf* result);
void CanvasRenderer_EnableRectClipping_Injected(ScriptingObjectPtr self, const Rectf* rect);
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self);
// An index outside the material list logs "Failed setting material. Index is
// out of bounds." and changes nothing.
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index);
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index);
void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh);
void CanvasRenderer_Clear(ScriptingObjectPtr self);
// The vertex streams, on the managed lists' storage (see CanvasRenderer.h).
void CanvasRenderer_SplitIndicesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices);
void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents);
// An index that does not address every channel list raises the canvas's
// ArgumentOutOfRangeException, with the vertex list left as it was.
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents, ScriptingObjectPtr indices);

int32_t Canvas_get_renderMode(ScriptingObjectPtr self);
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self);
float Canvas_get_scaleFactor(ScriptingObjectPtr self);
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value);
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self);
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value);
bool Canvas_get_pixelPerfect(ScriptingObjectPtr self);
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self);
bool Canvas_get_overrideSorting(ScriptingObjectPtr self);
void Canvas_set_overrideSorting(ScriptingObjectPtr self, bool value);
// The order of the first canvas, from this one up, that is the root or
// overrides sorting; stored as a signed 16-bit value.
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self);
void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value);
int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self);
int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self);
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t value);
ScriptingObjectRef Canvas_get_rootCanvas(ScriptingObjectPtr self);
// Null when the root's camera reference does not resolve.
ScriptingObjectRef Canvas_get_worldCamera(ScriptingObjectPtr self);
ScriptingObjectRef Canvas_GetDefaultCanvasMaterial();
ScriptingObjectRef Canvas_GetETC1SupportedCanvasMaterial();

// VeltoEngine.RectTransformUtility: static calls, null objects (and destroyed
// ones, and shells of another class) passed on as null.
void RectTransformUtility_PixelAdjustPoint_Injected(const Vector2f* point, ScriptingObjectPtr elementTransform, ScriptingObjectPtr canvas,
                                                    Vector2f* result);
// All zero for a null rect transform.
void RectTransformUtility_PixelAdjustRect_Injected(ScriptingObjectPtr rectTransform, ScriptingObjectPtr canvas, Rectf* result);
// False for a null rect transform.
bool RectTransformUtility_PointInRectangle_Injected(const Vector2f* screenPoint, ScriptingObjectPtr rectTransform, ScriptingObjectPtr camera);

// UI profiler samples and markers are not recorded.
void UISystemProfilerApi_BeginSample(int32_t type);
void UISystemProfilerApi_EndSample(int32_t type);
void UISystemProfilerApi_AddMarker(ScriptingStringPtr name, ScriptingObjectPtr context);
