#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// Three small behaviours that place or turn an object after another.
namespace Screens
{
// Keeps a screen element, placed in viewport coordinates, over a 3D target;
// clamped inside the screen's border and in front of the camera when asked.
// Places itself in "LateUpdate", after the target's last move of the frame.
class ViewportLabel final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ViewportLabel, VeltoEngine::MonoBehaviour)

public:
    ViewportLabel() = default;

    void Start();
    void LateUpdate();

    managed::Ref<VeltoEngine::Transform> target;
    VeltoEngine::Vector3 offset{0.0f, 1.0f, 0.0f};
    bool clampToScreen = false;
    float clampBorder = 0.05f;
    bool useMainCamera = true;
    managed::Ref<VeltoEngine::Camera> cameraToUse;
    managed::Ref<VeltoEngine::Camera> activeCamera;
    managed::Ref<VeltoEngine::Transform> ownTransform;
    managed::Ref<VeltoEngine::Transform> cameraTransform;
};

// A translucent number label that turns its back to a target; the frame
// editors set its number.
class CounterLabel final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(CounterLabel, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kAlpha = 0.18f;

    CounterLabel() = default;

    void Start();
    void Update();
    void SetNumber(int32_t number);

    managed::Ref<VeltoEngine::Transform> target;
};

// Turns its object toward a target, up along the line from axisStart to
// axisEnd.
class AxisLookAt final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(AxisLookAt, VeltoEngine::MonoBehaviour)

public:
    AxisLookAt() = default;

    void Update();

    managed::Ref<VeltoEngine::Transform> target;
    managed::Ref<VeltoEngine::Transform> axisStart;
    managed::Ref<VeltoEngine::Transform> axisEnd;
};
} // namespace Screens
