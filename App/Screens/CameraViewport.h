#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"

namespace Screens
{
// Fits a camera's normalized viewport to the screen's safe area (the part
// left by rounded corners and a sensor housing), or to the whole screen.
// Passive: the frame editors call ApplyViewportRect on every one in the
// scene.
class CameraViewport final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(CameraViewport, VeltoEngine::MonoBehaviour)

public:
    CameraViewport() = default;

    // The camera's normalized viewport; an empty camera reference takes this
    // object's camera first.
    VeltoEngine::Rect GetCameraRect();
    // The base rectangle (the whole viewport, or the camera's own with full
    // rectangle off) placed inside the normalized safe area.
    VeltoEngine::Rect ComputeSafeAreaRect();
    // The safe-area rectangle with use safe area on; otherwise (0, 0, 1, 1)
    // with full rectangle on, else the camera's rectangle stays. The camera
    // reference must be set already.
    void ApplyViewportRect();

    bool useSafeArea = true;
    bool fullRect = true;
    managed::Ref<VeltoEngine::Camera> camera;
};
} // namespace Screens
