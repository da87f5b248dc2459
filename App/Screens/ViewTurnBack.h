#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// The named view objects of the posing screen. A tap on a ViewTurnBack
// object turns both cameras back to the view its name selects (or to the
// nearest quarter turn), coarse far away and fine close by, then hands them
// back to the orbit cameras. A ViewDragRotator object turns its rotated
// objects about a pivot while dragged.
namespace Screens
{
class ViewTurnBack final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ViewTurnBack, VeltoEngine::MonoBehaviour)

public:
    ViewTurnBack() = default;

    void Start();
    // Starts the turn while the main camera's rig is enabled; else only logs.
    void TurnBack();
    managed::Ref<managed::IEnumerator> TurnBackStep();

    // min(|a - b|, 360 - |a - b|), degrees.
    static float AngularDistance(float a, float b);
    // From camera pitch e (degrees in [0, 360)) to the target pitch m.
    static float PitchDistance(float e, float m);
    // The step for a remaining angle: 0.33, 0.44, 2.44, 5.44 or 9.54.
    static float StepSize(float remaining);
    // The nearest quarter turn of a yaw in [0, 360], ties going down.
    static float NearestQuarterTurn(float f);

    float targetYaw = 0.0f;
    float targetPitch = 0.0f;
    managed::Ref<VeltoEngine::Transform> pivot;
    VeltoEngine::Vector3 lastStep{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 cameraOffset{0.0f, 0.0f, 0.0f};
    float radius = -18.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    managed::Ref<VeltoEngine::Camera> mainCamera;
    managed::Ref<VeltoEngine::Camera> secondCamera;
    managed::Ref<VeltoEngine::GameObject> secondPivot;
    bool snapYaw = false;
    int32_t yawDirection = 1;
    int32_t pitchDirection = 1;

private:
    // One frame's move of both cameras; true once both are within 0.2
    // degrees and the orbit cameras have them back.
    bool CommonStep(float d, float t);
};

class ViewDragRotator final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ViewDragRotator, VeltoEngine::MonoBehaviour)

public:
    ViewDragRotator() = default;

    void Start();
    void Press();
    void Drag();
    void Release();

    managed::Ref<VeltoEngine::GameObject> pivotObject;
    VeltoEngine::Vector3 pivotPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> rotatedObject;
    managed::Ref<VeltoEngine::GameObject> secondRotatedObject;
    float viewAngle = -1.0f;
    float pressTime = 0.0f;
    bool dragging = false;
};
} // namespace Screens
