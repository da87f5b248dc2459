#pragma once

#include <cstdint>

#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Camera's viewport and conversions. Every
// receiver is strict: a null reference or a destroyed camera raises
// System.NullReferenceException before any effect. Values arrive and leave by
// address as the native records of the same layout; the eye passes through
// unchanged (0 left, 1 right, above 1 the plain camera).

float Camera_get_nearClipPlane(ScriptingObjectPtr self);
float Camera_get_farClipPlane(ScriptingObjectPtr self);
// Degrees.
float Camera_get_fieldOfView(ScriptingObjectPtr self);
// Clamped to [0.00001, 179] by the camera.
void Camera_set_fieldOfView(ScriptingObjectPtr self, float value);
float Camera_get_depth(ScriptingObjectPtr self);
float Camera_get_aspect(ScriptingObjectPtr self);
int32_t Camera_get_cullingMask(ScriptingObjectPtr self);
int32_t Camera_get_eventMask(ScriptingObjectPtr self);
int32_t Camera_get_clearFlags(ScriptingObjectPtr self);
// The render texture's wrapper, or null.
ScriptingObjectRef Camera_get_targetTexture(ScriptingObjectPtr self);
// Always 0.
int32_t Camera_get_targetDisplay(ScriptingObjectPtr self);
// The first enabled camera on a game object tagged as the main camera, or
// null; searched on every call.
ScriptingObjectRef Camera_get_main();
// The render manager's cameras (0 without one).
int32_t Camera_GetAllCamerasCount();
// Null raises System.ArgumentNullException for "cam". The cameras are
// written from index 0 on, never past the array's length; every element is
// written back (null for null or destroyed ones). Answers how many cameras
// were written.
int32_t Camera_GetAllCamerasImpl(ScriptingArrayPtr cam);

// The normalised viewport without a texture.
void Camera_get_rect_Injected(ScriptingObjectPtr self, Rectf* result);
void Camera_set_rect_Injected(ScriptingObjectPtr self, const Rectf* value);
// The pixel rectangle with dynamic scaling.
void Camera_get_pixelRect_Injected(ScriptingObjectPtr self, Rectf* result);
void Camera_WorldToScreenPoint_Injected(ScriptingObjectPtr self, const Vector3f* position, int32_t eye, Vector3f* result);
void Camera_WorldToViewportPoint_Injected(ScriptingObjectPtr self, const Vector3f* position, int32_t eye, Vector3f* result);
void Camera_ScreenToWorldPoint_Injected(ScriptingObjectPtr self, const Vector3f* position, int32_t eye, Vector3f* result);
void Camera_ScreenToViewportPoint_Injected(ScriptingObjectPtr self, const Vector3f* position, Vector3f* result);
void Camera_ScreenPointToRay_Injected(ScriptingObjectPtr self, const Vector2f* position, int32_t eye, Ray* result);
// The managed object of the game object hit, or null. The layer mask is not
// used: the camera picks with its own masks.
ScriptingObjectRef Camera_RaycastTry_Injected(ScriptingObjectPtr self, const Ray* ray, float distance, int32_t layerMask);
ScriptingObjectRef Camera_RaycastTry2D_Injected(ScriptingObjectPtr self, const Ray* ray, float distance, int32_t layerMask);
