/*
 * Exposes camera rectangles, coordinate conversions and ray picking to scripts. Each call first
 * resolves the managed receiver to a native Camera, then forwards its arguments. Structures travel
 * through pointers that are dereferenced unchecked, so callers must supply valid storage, while
 * picked objects come back as managed wrappers.
 */
#include "Runtime/Export/Camera.bindings.h"

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
Camera& CameraBindingReceiver(ScriptingObjectPtr self)
{
    // The conversion throws when it has no native camera to give, so callers can use the reference
    // without a null test.
    return *ScriptingObjectToNativeOrThrow<Camera>(&self);
}

ScriptingObjectRef CameraBindingGameObject(GameObject* gameObject)
{
    // A miss stays null for the script; only a real hit gets a wrapper, reused if one already
    // exists.
    return gameObject != nullptr ? GetOrCreateScriptingWrapper(gameObject) : nullptr;
}
} // namespace

void Camera_get_rect_Injected(ScriptingObjectPtr self, Rectf* result)
{
    *result = CameraBindingReceiver(self).GetNormalizedViewportRect(nullptr, false);
}

void Camera_set_rect_Injected(ScriptingObjectPtr self, const Rectf* value)
{
    CameraBindingReceiver(self).SetNormalizedViewportRect(*value);
}

void Camera_get_pixelRect_Injected(ScriptingObjectPtr self, Rectf* result)
{
    *result = CameraBindingReceiver(self).GetPixelRect(true);
}

void Camera_WorldToScreenPoint_Injected(ScriptingObjectPtr self, const Vector3f* position, int32_t eye, Vector3f* result)
{
    *result = CameraBindingReceiver(self).WorldToScreenPoint(*position, eye);
}

void Camera_WorldToViewportPoint_Injected(ScriptingObjectPtr self, const Vector3f* position, int32_t eye, Vector3f* result)
{
    *result = CameraBindingReceiver(self).WorldToViewportPoint(*position, eye);
}

void Camera_ScreenToWorldPoint_Injected(ScriptingObjectPtr self, const Vector3f* position, int32_t eye, Vector3f* result)
{
    *result = CameraBindingReceiver(self).ScreenToWorldPoint(*position, eye);
}

// Takes no eye argument, unlike the conversions that involve world space.
void Camera_ScreenToViewportPoint_Injected(ScriptingObjectPtr self, const Vector3f* position, Vector3f* result)
{
    *result = CameraBindingReceiver(self).ScreenToViewportPoint(*position);
}

// The screen position has two components here, whereas ScreenToWorldPoint takes three.
void Camera_ScreenPointToRay_Injected(ScriptingObjectPtr self, const Vector2f* position, int32_t eye, Ray* result)
{
    *result = CameraBindingReceiver(self).ScreenPointToRay(*position, eye);
}

ScriptingObjectRef Camera_RaycastTry_Injected(ScriptingObjectPtr self, const Ray* ray, float distance, int32_t layerMask)
{
    (void)layerMask;
    // The ray is passed by reference and distance unchanged; the native hit, possibly null, goes
    // through the wrapper helper.
    return CameraBindingGameObject(CameraBindingReceiver(self).RaycastTry(*ray, distance));
}

ScriptingObjectRef Camera_RaycastTry2D_Injected(ScriptingObjectPtr self, const Ray* ray, float distance, int32_t layerMask)
{
    (void)layerMask;
    return CameraBindingGameObject(CameraBindingReceiver(self).RaycastTry2D(*ray, distance));
}
