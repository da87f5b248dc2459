#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// The desktop member of the orbit cameras: button 0 orbits round the figure's
// pivot, the middle button pans it, the wheel changes the radius up to the
// app mode's limit (before the other gates, so it works while a part is
// picked or the strip is swiped). It acts only with the pointer inside the
// active area and stands still while either blocker is active, the picker on
// its own object holds a hit, the frame strip is swiped or a GUI control is
// hot.
namespace Screens
{
class MouseZoomOrbitCamera final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MouseZoomOrbitCamera, VeltoEngine::MonoBehaviour)

public:
    // The screen size is taken here.
    MouseZoomOrbitCamera();

    void Start();
    void Update();
    void ResetView();
    float Distance() { return radius; }
    managed::Ref<managed::IEnumerator> ShortWait();

    managed::Ref<VeltoEngine::Transform> target;
    float snapDegrees = 10.0f;
    VeltoEngine::Vector3 orbitVelocity{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 offset{0.0f, 0.0f, 0.0f};
    float radius = -18.0f;
    float shownYaw = 0.0f;
    float shownPitch = 0.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float panGain = 0.5f;
    VeltoEngine::Vector3 storedPivotPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> companionObject;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    bool inActiveArea = false;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    bool inputEnabled = true;
    float bottomMargin = 0.0f;
    bool released = false;
    float radiusLimit = 0.0f;
    float startDistance = 0.0f;
    float yawStep = 0.0f;
    float pitchStep = 0.0f;
    managed::Ref<VeltoEngine::GameObject> blockerA;
    managed::Ref<VeltoEngine::GameObject> blockerB;
    float yaw = 0.0f;
    float pitch = 0.0f;

private:
    // Steps 5 to 7 of an update: true when the camera stands still.
    bool Held();
};
} // namespace Screens
