/*
 * Turns the screen's safe area from pixels into viewport fractions and places a camera's rectangle
 * inside it. ApplyViewportRect picks the rectangle and is the one that writes to the camera; the
 * other two methods compute, though GetCameraRect may also fill in the camera reference.
 */
#include "App/Screens/CameraViewport.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/ScreensKit.h"
#include "ScriptingApi/Core/Screen.h"

namespace Screens
{
using VeltoEngine::Rect;

namespace
{
VeltoEngine::Camera& ViewportCamera(const managed::Ref<VeltoEngine::Camera>& camera)
{
    if (!Posing::IsPresent(camera.Get()))
        managed::RaiseNullReferenceException();
    return *camera;
}
} // namespace

void CameraViewport::Describe(managed::ClassBuilder<CameraViewport>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "CameraViewport", kAppAssembly).Flags(kTypeSealed);
    d.Field("useSafeArea", &CameraViewport::useSafeArea, kFieldPublic);
    d.Field("fullRect", &CameraViewport::fullRect, kFieldPublic);
    d.Field("camera", &CameraViewport::camera, kFieldPublic);
    d.Method<&CameraViewport::GetCameraRect>("GetCameraRect", kMethodPublic);
    d.Method<&CameraViewport::ComputeSafeAreaRect>("ComputeSafeAreaRect", kMethodPublic);
    d.Method<&CameraViewport::ApplyViewportRect>("ApplyViewportRect", kMethodPublic);
}
MANAGED_CLASS_DEFINE(CameraViewport)

Rect CameraViewport::GetCameraRect()
{
    // The component found is stored, so later calls reuse it. If the object has none,
    // ViewportCamera raises.
    if (!Posing::IsPresent(camera.Get()))
        camera = GetComponent<VeltoEngine::Camera>();
    return ViewportCamera(camera).get_rect();
}

// Example: on a 2000 wide screen with a safe area from 100 to 1900, sx is 0.05 and sw is 0.9. A
// base covering the right half (x 0.5, width 0.5) becomes x 0.05 + 0.45 = 0.5 and width 0.45,
// ending at 0.95, the safe edge.
Rect CameraViewport::ComputeSafeAreaRect()
{
    const Rect safe = VeltoEngine::Screen::get_safeArea();
    const float width = static_cast<float>(VeltoEngine::Screen::get_width());
    const float height = static_cast<float>(VeltoEngine::Screen::get_height());
    const float sx = safe.get_x() / width;
    const float sy = safe.get_y() / height;
    const float sw = safe.get_width() / width;
    const float sh = safe.get_height() / height;
    const Rect base = fullRect ? Rect(0.0f, 0.0f, 1.0f, 1.0f) : GetCameraRect();
    // The base is a fraction of the safe area: scaled by it, not divided,
    // so a half-width camera keeps half of the safe width.
    return Rect(sx + base.get_x() * sw, sy + base.get_y() * sh, sw * base.get_width(), sh * base.get_height());
}

void CameraViewport::ApplyViewportRect()
{
    // Checked first, so a missing camera raises even when both flags are off. With both on, the
    // safe area wins and fullRect merely chooses its base.
    VeltoEngine::Camera& target = ViewportCamera(camera);
    if (useSafeArea)
        target.set_rect(ComputeSafeAreaRect());
    else if (fullRect)
        target.set_rect(Rect(0.0f, 0.0f, 1.0f, 1.0f));
}
} // namespace Screens
