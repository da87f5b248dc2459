/*
 * Gives scripts the engine's camera: its lens, viewport and target properties, conversions between
 * world, screen and viewport space, picking rays, the list of cameras and three render callbacks.
 * Camera keeps no copy of these properties; its instance methods pass the object to an engine call
 * slot and return the answer, so a value read twice may differ. The callbacks are the state held
 * on this side: they live in CameraStatics, shared by all cameras, and the FireOn methods invoke
 * them with the camera concerned. The Describe functions register the same methods and fields
 * under their managed names.
 */
#include "ScriptingApi/Core/Camera.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;
using Eye = Camera::MonoOrStereoscopicEye;

// The camera goes first as the managed this, which the signature string leaves out:
// get_nearClipPlane() has empty parentheses there, yet its slot takes one argument.
InternalCallSlot<float(ShellPtr)> s_CameraGetNearClipPlane("VeltoEngine.Camera::get_nearClipPlane()");
InternalCallSlot<float(ShellPtr)> s_CameraGetFarClipPlane("VeltoEngine.Camera::get_farClipPlane()");
InternalCallSlot<float(ShellPtr)> s_CameraGetFieldOfView("VeltoEngine.Camera::get_fieldOfView()");
InternalCallSlot<void(ShellPtr, float)> s_CameraSetFieldOfView("VeltoEngine.Camera::set_fieldOfView(System.Single)");
InternalCallSlot<float(ShellPtr)> s_CameraGetDepth("VeltoEngine.Camera::get_depth()");
InternalCallSlot<float(ShellPtr)> s_CameraGetAspect("VeltoEngine.Camera::get_aspect()");
InternalCallSlot<int32_t(ShellPtr)> s_CameraGetCullingMask("VeltoEngine.Camera::get_cullingMask()");
InternalCallSlot<int32_t(ShellPtr)> s_CameraGetEventMask("VeltoEngine.Camera::get_eventMask()");
InternalCallSlot<int32_t(ShellPtr)> s_CameraGetClearFlags("VeltoEngine.Camera::get_clearFlags()");
// Structs cross by address. The managed getter returns a Rect, but its _Injected form returns void
// and writes through the Rect& instead, so the caller must supply the storage.
InternalCallSlot<void(ShellPtr, Rect*)> s_CameraGetRect("VeltoEngine.Camera::get_rect_Injected(VeltoEngine.Rect&)");
InternalCallSlot<void(ShellPtr, Rect*)> s_CameraSetRect("VeltoEngine.Camera::set_rect_Injected(VeltoEngine.Rect&)");
InternalCallSlot<void(ShellPtr, Rect*)> s_CameraGetPixelRect("VeltoEngine.Camera::get_pixelRect_Injected(VeltoEngine.Rect&)");
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_CameraGetTargetTexture("VeltoEngine.Camera::get_targetTexture()");
InternalCallSlot<int32_t(ShellPtr)> s_CameraGetTargetDisplay("VeltoEngine.Camera::get_targetDisplay()");
// Both Vector3 pointers have the same type, so swapping them would still compile: the first is the
// point to convert, the last receives the result.
InternalCallSlot<void(ShellPtr, Vector3*, Eye, Vector3*)> s_CameraWorldToScreenPoint(
    "VeltoEngine.Camera::WorldToScreenPoint_Injected(VeltoEngine.Vector3&,VeltoEngine.Camera/MonoOrStereoscopicEye,VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Vector3*, Eye, Vector3*)> s_CameraWorldToViewportPoint(
    "VeltoEngine.Camera::WorldToViewportPoint_Injected(VeltoEngine.Vector3&,VeltoEngine.Camera/MonoOrStereoscopicEye,VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Vector3*, Eye, Vector3*)> s_CameraScreenToWorldPoint(
    "VeltoEngine.Camera::ScreenToWorldPoint_Injected(VeltoEngine.Vector3&,VeltoEngine.Camera/MonoOrStereoscopicEye,VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Vector3*, Vector3*)>
    s_CameraScreenToViewportPoint("VeltoEngine.Camera::ScreenToViewportPoint_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
// Takes a Vector2, unlike the conversions above, so callers holding a Vector3 have to narrow it
// first.
InternalCallSlot<void(ShellPtr, Vector2*, Eye, Ray*)> s_CameraScreenPointToRay(
    "VeltoEngine.Camera::ScreenPointToRay_Injected(VeltoEngine.Vector2&,VeltoEngine.Camera/MonoOrStereoscopicEye,VeltoEngine.Ray&)");
InternalCallSlot<Ref<managed::Object>(ShellPtr, Ray*, float, int32_t)>
    s_CameraRaycastTry("VeltoEngine.Camera::RaycastTry_Injected(VeltoEngine.Ray&,System.Single,System.Int32)");
InternalCallSlot<Ref<managed::Object>(ShellPtr, Ray*, float, int32_t)>
    s_CameraRaycastTry2D("VeltoEngine.Camera::RaycastTry2D_Injected(VeltoEngine.Ray&,System.Single,System.Int32)");
// Static on the managed side, so these slots take no camera argument.
InternalCallSlot<Ref<managed::Object>()> s_CameraGetMain("VeltoEngine.Camera::get_main()");
InternalCallSlot<int32_t()> s_CameraGetAllCamerasCount("VeltoEngine.Camera::GetAllCamerasCount()");
InternalCallSlot<int32_t(managed::ArrayBase*)> s_CameraGetAllCamerasImpl("VeltoEngine.Camera::GetAllCamerasImpl(VeltoEngine.Camera[])");

// Returns a reference into the one statics object, so a change made through it is seen by every
// later reader.
CameraStatics& TheCameraStatics()
{
    return *managed::GetStatics<CameraStatics>();
}

// An empty slot does nothing. The local Ref also keeps the delegate alive during Invoke, even when
// a callback clears the slot it was called from.
void FireCameraCallback(const Ref<Camera::CameraCallback>& slot, Camera* cam)
{
    // The slot is read once: a callback that changes it affects the next fire.
    if (Ref<Camera::CameraCallback> callback = slot)
        callback->Invoke(cam);
}
} // namespace

void Camera::Describe(managed::ClassBuilder<Camera>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "Camera", kCoreModuleAssembly).Flags(kTypeSealed);
    // These names also appear in CameraStatics::Describe, where the storage itself is described; a
    // renamed callback has to change in both.
    d.StaticField("onPreCull", &CameraStatics::onPreCull, kFieldPublic);
    d.StaticField("onPreRender", &CameraStatics::onPreRender, kFieldPublic);
    d.StaticField("onPostRender", &CameraStatics::onPostRender, kFieldPublic);
    d.Method<&Camera::get_nearClipPlane>("get_nearClipPlane");
    d.Method<&Camera::get_farClipPlane>("get_farClipPlane");
    d.Method<&Camera::get_fieldOfView>("get_fieldOfView");
    d.Method<&Camera::set_fieldOfView>("set_fieldOfView").Params({"value"});
    d.Method<&Camera::get_depth>("get_depth");
    d.Method<&Camera::get_aspect>("get_aspect");
    d.Method<&Camera::get_cullingMask>("get_cullingMask");
    d.Method<&Camera::get_eventMask>("get_eventMask");
    d.Method<&Camera::get_clearFlags>("get_clearFlags");
    d.Method<&Camera::get_rect>("get_rect");
    d.Method<&Camera::set_rect>("set_rect").Params({"value"});
    d.Method<&Camera::get_pixelRect>("get_pixelRect");
    d.Method<&Camera::get_targetTexture>("get_targetTexture");
    d.Method<&Camera::get_targetDisplay>("get_targetDisplay");
    // The C++ name is overloaded, so the signature is spelled out to choose which member is
    // registered; the bare address would be ambiguous.
    d.Method<Vector3(Vector3, Eye), &Camera::WorldToScreenPoint>("WorldToScreenPoint").Params({"position", "eye"});
    d.Method<Vector3(Vector3), &Camera::WorldToScreenPoint>("WorldToScreenPoint").Params({"position"});
    d.Method<Vector3(Vector3, Eye), &Camera::WorldToViewportPoint>("WorldToViewportPoint").Params({"position", "eye"});
    d.Method<Vector3(Vector3), &Camera::WorldToViewportPoint>("WorldToViewportPoint").Params({"position"});
    d.Method<Vector3(Vector3, Eye), &Camera::ScreenToWorldPoint>("ScreenToWorldPoint").Params({"position", "eye"});
    d.Method<Vector3(Vector3), &Camera::ScreenToWorldPoint>("ScreenToWorldPoint").Params({"position"});
    d.Method<&Camera::ScreenToViewportPoint>("ScreenToViewportPoint").Params({"position"});
    d.Method<Ray(Vector2, Eye), &Camera::ScreenPointToRay>("ScreenPointToRay").Params({"pos", "eye"});
    d.Method<Ray(Vector3, Eye), &Camera::ScreenPointToRay>("ScreenPointToRay").Params({"pos", "eye"});
    d.Method<Ray(Vector3), &Camera::ScreenPointToRay>("ScreenPointToRay").Params({"pos"});
    // Registered with assembly visibility, unlike the conversions above, which take the default
    // flags.
    d.Method<&Camera::RaycastTry>("RaycastTry", kMethodAssembly).Params({"ray", "distance", "layerMask"});
    d.Method<&Camera::RaycastTry2D>("RaycastTry2D", kMethodAssembly).Params({"ray", "distance", "layerMask"});
    d.Method<&Camera::get_main>("get_main", kStatic);
    d.Method<&Camera::get_allCamerasCount>("get_allCamerasCount", kStatic);
    d.Method<&Camera::GetAllCamerasCount>("GetAllCamerasCount", kPrivateStatic);
    d.Method<&Camera::GetAllCamerasImpl>("GetAllCamerasImpl", kPrivateStatic).Params({"cam"});
    d.Method<&Camera::GetAllCameras>("GetAllCameras", kStatic).Params({"cameras"});
    d.Method<&Camera::FireOnPreCull>("FireOnPreCull", kPrivateStatic).Params({"cam"});
    d.Method<&Camera::FireOnPreRender>("FireOnPreRender", kPrivateStatic).Params({"cam"});
    d.Method<&Camera::FireOnPostRender>("FireOnPostRender", kPrivateStatic).Params({"cam"});
}
MANAGED_CLASS_DEFINE(Camera)

void CameraStatics::Describe(managed::ClassBuilder<CameraStatics>& d)
{
    using namespace managed;
    // The members are ordinary C++ instance fields of the statics object; kFieldStatic is what
    // presents them as static to managed code.
    constexpr uint32_t kFlags = kFieldPublic | kFieldStatic;
    d.Name("VeltoEngine", "Camera/Statics", kCoreModuleAssembly);
    d.Field("onPreCull", &CameraStatics::onPreCull, kFlags);
    d.Field("onPreRender", &CameraStatics::onPreRender, kFlags);
    d.Field("onPostRender", &CameraStatics::onPostRender, kFlags);
}
MANAGED_CLASS_DEFINE(CameraStatics)

float Camera::get_nearClipPlane()
{
    return s_CameraGetNearClipPlane(this);
}

float Camera::get_farClipPlane()
{
    return s_CameraGetFarClipPlane(this);
}

float Camera::get_fieldOfView()
{
    return s_CameraGetFieldOfView(this);
}

void Camera::set_fieldOfView(float value)
{
    s_CameraSetFieldOfView(this, value);
}

float Camera::get_depth()
{
    return s_CameraGetDepth(this);
}

float Camera::get_aspect()
{
    return s_CameraGetAspect(this);
}

int32_t Camera::get_cullingMask()
{
    return s_CameraGetCullingMask(this);
}

int32_t Camera::get_eventMask()
{
    return s_CameraGetEventMask(this);
}

int32_t Camera::get_clearFlags()
{
    return s_CameraGetClearFlags(this);
}

Rect Camera::get_rect()
{
    // Zeroed first because the call returns nothing: the result is whatever the engine writes
    // here.
    Rect result(0.0f, 0.0f, 0.0f, 0.0f);
    s_CameraGetRect(this, &result);
    return result;
}

void Camera::set_rect(Rect value)
{
    // value is this method's own copy, so the pointer stays valid for the call and the caller's
    // Rect can't be altered through it.
    s_CameraSetRect(this, &value);
}

Rect Camera::get_pixelRect()
{
    Rect result(0.0f, 0.0f, 0.0f, 0.0f);
    s_CameraGetPixelRect(this, &result);
    return result;
}

Ref<RenderTexture> Camera::get_targetTexture()
{
    // The slot answers a plain Object reference; the cast gives it its type while the temporary
    // Ref still holds the object.
    return managed::As<RenderTexture>(s_CameraGetTargetTexture(this).Get());
}

int32_t Camera::get_targetDisplay()
{
    return s_CameraGetTargetDisplay(this);
}

// The conversions taking an eye share this pattern: the by-value position is lent by address, the
// eye goes by value, and the answer comes back through result.
Vector3 Camera::WorldToScreenPoint(Vector3 position, Eye eye)
{
    Vector3 result(0.0f, 0.0f, 0.0f);
    s_CameraWorldToScreenPoint(this, &position, eye, &result);
    return result;
}

Vector3 Camera::WorldToViewportPoint(Vector3 position, Eye eye)
{
    Vector3 result(0.0f, 0.0f, 0.0f);
    s_CameraWorldToViewportPoint(this, &position, eye, &result);
    return result;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 position, Eye eye)
{
    Vector3 result(0.0f, 0.0f, 0.0f);
    s_CameraScreenToWorldPoint(this, &position, eye, &result);
    return result;
}

// Has no eye parameter, and neither does its engine call, so this conversion is the same for every
// eye.
Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    Vector3 result(0.0f, 0.0f, 0.0f);
    s_CameraScreenToViewportPoint(this, &position, &result);
    return result;
}

Ray Camera::ScreenPointToRay(Vector2 position, Eye eye)
{
    Ray result{};
    s_CameraScreenPointToRay(this, &position, eye, &result);
    return result;
}

// Narrows to a Vector2 before asking for the ray, so depth plays no part: (120, 80, 5) and (120,
// 80, 9) give the same ray.
Ray Camera::ScreenPointToRay(Vector3 position, Eye eye)
{
    return ScreenPointToRay(Vector2::op_ImplicitFromVector3(position), eye);
}

// Distance and mask reach the engine unchecked and unchanged; no range is enforced on this side.
Ref<GameObject> Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    return managed::As<GameObject>(s_CameraRaycastTry(this, &ray, distance, layerMask).Get());
}

Ref<GameObject> Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    // Differs from RaycastTry only in the slot it calls, so a change to the argument order there
    // belongs here too.
    return managed::As<GameObject>(s_CameraRaycastTry2D(this, &ray, distance, layerMask).Get());
}

Ref<Camera> Camera::get_main()
{
    return managed::As<Camera>(s_CameraGetMain().Get());
}

// The public name for the private GetAllCamerasCount. It asks the engine on each call, so the
// number holds only for that moment.
int32_t Camera::get_allCamerasCount()
{
    return GetAllCamerasCount();
}

int32_t Camera::GetAllCamerasCount()
{
    return s_CameraGetAllCamerasCount();
}

int32_t Camera::GetAllCamerasImpl(CameraArray* cam)
{
    return s_CameraGetAllCamerasImpl(cam);
}

// Fills an array the caller owns instead of allocating one. The return value is the engine's own
// answer, not the array's length.
int32_t Camera::GetAllCameras(CameraArray* cameras)
{
    // Must come before the length check, which reads through the pointer.
    if (cameras == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    // With 3 cameras, a length of 2 raises, while 3 or 5 passes. A longer array is accepted, so
    // callers should go by the returned number and not by the length.
    if (cameras->GetLength() < get_allCamerasCount())
        managed::RaiseArgumentException("Camera array is too small to hold all cameras: pass one at least allCamerasCount long.",
                                        "cameras");
    return GetAllCamerasImpl(cameras);
}

// Hands out the slot itself, not a copy, so assigning to the returned reference replaces the
// callback for all cameras.
Ref<Camera::CameraCallback>& Camera::onPreCull()
{
    return TheCameraStatics().onPreCull;
}

Ref<Camera::CameraCallback>& Camera::onPreRender()
{
    return TheCameraStatics().onPreRender;
}

Ref<Camera::CameraCallback>& Camera::onPostRender()
{
    return TheCameraStatics().onPostRender;
}

// Called with the camera as an argument because the callback is shared: a subscriber learns from
// cam which camera it is being run for.
void Camera::FireOnPreCull(Camera* cam)
{
    FireCameraCallback(onPreCull(), cam);
}

void Camera::FireOnPreRender(Camera* cam)
{
    FireCameraCallback(onPreRender(), cam);
}

void Camera::FireOnPostRender(Camera* cam)
{
    FireCameraCallback(onPostRender(), cam);
}
} // namespace VeltoEngine

// Stands outside VeltoEngine because a member of a managed template specialisation can't be
// defined from within an unrelated namespace. NestedIn ties the enum to Camera, matching the
// Camera/MonoOrStereoscopicEye spelling in the call signatures.
void managed::ClassOf<VeltoEngine::Camera::MonoOrStereoscopicEye>::Describe(ClassBuilder<VeltoEngine::Camera::MonoOrStereoscopicEye>& d)
{
    d.Name("VeltoEngine", "MonoOrStereoscopicEye", VeltoEngine::kCoreModuleAssembly).NestedIn<VeltoEngine::Camera>();
}
MANAGED_ENUM_DEFINE(VeltoEngine::Camera::MonoOrStereoscopicEye)
