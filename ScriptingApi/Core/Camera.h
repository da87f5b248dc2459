#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Vector.h"

// The engine camera: projection settings, conversions between world, screen
// and viewport space, rays through screen points for picking, the list of all
// cameras and the three per-camera render callbacks the engine fires by
// name. The conversions pass the eye through to the engine, which decides
// what each eye means; the forms without an eye pass 2, the camera's own
// matrices.
namespace VeltoEngine
{
class Camera;
namespace delegate_tags
{
struct CameraCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

class Camera final : public Behaviour
{
    MANAGED_CLASS(Camera, Behaviour)

public:
    enum class MonoOrStereoscopicEye : int32_t
    {
        Left = 0,
        Right = 1,
        Mono = 2,
    };
    using CameraCallback = managed::DelegateOf<delegate_tags::CameraCallbackTag, void(Camera*)>;
    using CameraArray = managed::Array<managed::Ref<Camera>>;

    float get_nearClipPlane();
    float get_farClipPlane();
    float get_fieldOfView();
    // Clamped to [0.00001, 179] degrees by the engine.
    void set_fieldOfView(float value);
    float get_depth();
    float get_aspect();
    int32_t get_cullingMask();
    int32_t get_eventMask();
    int32_t get_clearFlags();
    Rect get_rect();
    void set_rect(Rect value);
    Rect get_pixelRect();
    // The render texture, or null.
    managed::Ref<RenderTexture> get_targetTexture();
    int32_t get_targetDisplay();

    Vector3 WorldToScreenPoint(Vector3 position, MonoOrStereoscopicEye eye);
    Vector3 WorldToScreenPoint(Vector3 position) { return WorldToScreenPoint(position, MonoOrStereoscopicEye::Mono); }
    Vector3 WorldToViewportPoint(Vector3 position, MonoOrStereoscopicEye eye);
    Vector3 WorldToViewportPoint(Vector3 position) { return WorldToViewportPoint(position, MonoOrStereoscopicEye::Mono); }
    Vector3 ScreenToWorldPoint(Vector3 position, MonoOrStereoscopicEye eye);
    Vector3 ScreenToWorldPoint(Vector3 position) { return ScreenToWorldPoint(position, MonoOrStereoscopicEye::Mono); }
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector2 position, MonoOrStereoscopicEye eye);
    // The screen point's z is not used.
    Ray ScreenPointToRay(Vector3 position, MonoOrStereoscopicEye eye);
    Ray ScreenPointToRay(Vector3 position) { return ScreenPointToRay(position, MonoOrStereoscopicEye::Mono); }
    // The game object hit first within the distance, or null; the engine
    // picks with the camera's own masks, whatever the layer mask.
    managed::Ref<GameObject> RaycastTry(Ray ray, float distance, int32_t layerMask);
    managed::Ref<GameObject> RaycastTry2D(Ray ray, float distance, int32_t layerMask);

    static managed::Ref<Camera> get_main();
    static int32_t get_allCamerasCount();
    static int32_t GetAllCamerasCount();
    static int32_t GetAllCamerasImpl(CameraArray* cam);
    // Fills the array from index 0 and answers how many cameras it wrote;
    // later elements keep what they held. A null array raises
    // System.NullReferenceException and one shorter than the camera count
    // System.ArgumentException, writing nothing.
    static int32_t GetAllCameras(CameraArray* cameras);

    // The engine's entries: each runs its callback slot with the camera.
    static void FireOnPreCull(Camera* cam);
    static void FireOnPreRender(Camera* cam);
    static void FireOnPostRender(Camera* cam);
    // The callback slots, null at start (combined in subscription order).
    static managed::Ref<CameraCallback>& onPreCull();
    static managed::Ref<CameraCallback>& onPreRender();
    static managed::Ref<CameraCallback>& onPostRender();
};

class CameraStatics final : public managed::Object
{
    MANAGED_CLASS(CameraStatics, managed::Object)

public:
    managed::Ref<Camera::CameraCallback> onPreCull;
    managed::Ref<Camera::CameraCallback> onPreRender;
    managed::Ref<Camera::CameraCallback> onPostRender;
};

template <class R, class... A, class Builder> void delegate_tags::CameraCallbackTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "CameraCallback", "VeltoEngine.CoreModule.dll").template NestedIn<Camera>();
}
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::Camera::MonoOrStereoscopicEye)
