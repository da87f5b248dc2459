/*
 * Forwards script calls to the native camera: an instance call resolves the managed receiver to a
 * Camera, calls one of its methods and hands the answer back as a plain value, a record written
 * through the result address, or a managed wrapper. No state is kept here; clamping, projection
 * and picking are left to the camera. The receiver is resolved before the camera is touched, so a
 * bad one raises with nothing changed. The static calls have no receiver and ask the main-camera
 * search or the render manager instead.
 */
#include "Runtime/Camera/Camera/Camera.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/BindingSupport/ScriptingBindingHelpers.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Gives a reference rather than a pointer because the lookup raises instead of answering null, so
// callers need no check of their own.
Camera& CameraBindingReceiver(ScriptingObjectPtr self)
{
    return *ScriptingObjectToNativeOrThrow<Camera>(&self);
}

// Null is tested before a wrapper is asked for, so a ray that hits nothing reaches script as a
// null reference.
ScriptingObjectRef CameraBindingGameObject(GameObject* gameObject)
{
    return gameObject != nullptr ? GetOrCreateScriptingWrapper(gameObject) : nullptr;
}
ScriptingObjectRef CameraBindingWrapper(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}
} // namespace

float Camera_get_nearClipPlane(ScriptingObjectPtr self)
{
    return CameraBindingReceiver(self).GetNear();
}

float Camera_get_farClipPlane(ScriptingObjectPtr self)
{
    return CameraBindingReceiver(self).GetFar();
}

float Camera_get_fieldOfView(ScriptingObjectPtr self)
{
    return CameraBindingReceiver(self).GetFieldOfView();
}

void Camera_set_fieldOfView(ScriptingObjectPtr self, float value)
{
    CameraBindingReceiver(self).SetFieldOfView(value);
}

float Camera_get_depth(ScriptingObjectPtr self)
{
    return CameraBindingReceiver(self).GetDepth();
}

float Camera_get_aspect(ScriptingObjectPtr self)
{
    return CameraBindingReceiver(self).GetAspect();
}

int32_t Camera_get_cullingMask(ScriptingObjectPtr self)
{
    // The cast keeps the 32 mask bits and changes only the type: 0xFFFFFFFF, the default mask,
    // reaches script as -1.
    return static_cast<int32_t>(CameraBindingReceiver(self).GetCullingMask());
}

int32_t Camera_get_eventMask(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(CameraBindingReceiver(self).GetEventMask());
}

int32_t Camera_get_clearFlags(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(CameraBindingReceiver(self).GetClearFlags());
}

ScriptingObjectRef Camera_get_targetTexture(ScriptingObjectPtr self)
{
    return CameraBindingWrapper(CameraBindingReceiver(self).GetTargetTexture());
}

int32_t Camera_get_targetDisplay(ScriptingObjectPtr self)
{
    // Called only for its check: a null or destroyed receiver must still raise although the answer
    // does not depend on the camera.
    CameraBindingReceiver(self);
    return 0;
}

ScriptingObjectRef Camera_get_main()
{
    return CameraBindingWrapper(FindMainCamera());
}

int32_t Camera_GetAllCamerasCount()
{
    const RenderManager* manager = GetRenderManagerPtr();
    // The manager can be absent, so it is tested before use; script then sees an empty set rather
    // than an error.
    return manager != nullptr ? manager->GetAllCamerasCount() : 0;
}

int32_t Camera_GetAllCamerasImpl(ScriptingArrayPtr cam)
{
    // Must come before the length is read, and the code below relies on the raise not returning.
    if (cam == nullptr)
        RaiseManagedException(CreateArgumentNullException("cam").Get());
    const int32_t length = GetScriptingArrayLength(cam);
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    // The native list has one slot per array element and starts as null, so its size is also the
    // limit handed to the manager.
    cameras.resize_initialized(static_cast<size_t>(length), nullptr);
    for (int32_t i = 0; i < length; ++i)
    {
        ScriptingObjectPtr element = *reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(cam, i));
        // The cast checks no type: the array's elements must be cameras or null.
        cameras[static_cast<size_t>(i)] = static_cast<Camera*>(GetCachedNativePointer(element));
    }
    const RenderManager* manager = GetRenderManagerPtr();
    // Slots the manager does not fill still hold what was read above. With an array of 4 and two
    // cameras, written is 2 and elements 2 and 3 go back as they came. Without a manager that
    // holds for the whole array.
    const int32_t written = manager != nullptr ? manager->GetAllCameras(cameras.data(), length) : 0;
    for (int32_t i = 0; i < length; ++i)
        SetScriptingArrayElementPtr(cam, i, CameraBindingWrapper(cameras[static_cast<size_t>(i)]).Get());
    return written;
}

// The result is assigned only after the receiver has resolved, so a raise leaves the caller's
// rectangle as it was.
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

void Camera_ScreenToViewportPoint_Injected(ScriptingObjectPtr self, const Vector3f* position, Vector3f* result)
{
    *result = CameraBindingReceiver(self).ScreenToViewportPoint(*position);
}

void Camera_ScreenPointToRay_Injected(ScriptingObjectPtr self, const Vector2f* position, int32_t eye, Ray* result)
{
    *result = CameraBindingReceiver(self).ScreenPointToRay(*position, eye);
}

// Two calls that differ only in layerMask pick the same object.
ScriptingObjectRef Camera_RaycastTry_Injected(ScriptingObjectPtr self, const Ray* ray, float distance, int32_t layerMask)
{
    (void)layerMask;
    return CameraBindingGameObject(CameraBindingReceiver(self).RaycastTry(*ray, distance));
}

ScriptingObjectRef Camera_RaycastTry2D_Injected(ScriptingObjectPtr self, const Ray* ray, float distance, int32_t layerMask)
{
    (void)layerMask;
    return CameraBindingGameObject(CameraBindingReceiver(self).RaycastTry2D(*ray, distance));
}
