#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

namespace Screens
{
// Two fingers moving the same way (their deltas at most 22 degrees apart)
// pan this transform; any other two-finger movement zooms the main camera
// and its first child's camera together by their field of view. After a pan
// the orbit camera on the same object takes the new position as its start
// offset, once: when a finger lifts or at the next press. While a pan waits
// for that, the orbit camera stands still.
class PinchPanCamera final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PinchPanCamera, VeltoEngine::MonoBehaviour)

public:
    PinchPanCamera() = default;

    void Start();
    void Update();

    // Field-of-view degrees per pixel of pinch.
    float zoomSpeed = 0.2f;
    // Pan distance per viewport unit of finger movement.
    float panSpeed = 2.22f;
    bool pendingCapture = false;
    managed::Ref<VeltoEngine::Camera> mainCamera;
    managed::Ref<VeltoEngine::Camera> childCamera;

private:
    void HandOverOffset();
};

// Pans its transform while mouse button 0 is held, by the pointer's movement
// since the previous frame.
class MouseDragCamera final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MouseDragCamera, VeltoEngine::MonoBehaviour)

public:
    MouseDragCamera() = default;

    void Update();

    float panSpeed = 2.0f;
    // The pointer at the press, then at each frame of the drag.
    VeltoEngine::Vector3 pressPosition{0.0f, 0.0f, 0.0f};
    bool dragging = false;
};
} // namespace Screens
