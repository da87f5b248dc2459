#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace Manipulation
{
// Turns a part by Euler steps in its own space, the face the controller
// shows the camera at the press choosing which local axes the horizontal and
// vertical steps drive, and carries two targets along: they orbit a pivot
// about world up as the controller's forward swings sideways and rise or
// fall with the height of a point ahead of the pivot as it tilts. In the
// first frame editor's scenes two segment followers re-calibrate after
// every step.
class PartDragController161 final : public PartDragController
{
    MANAGED_CLASS(PartDragController161, PartDragController)

public:
    static constexpr float kRingGain = 2.0f;
    static constexpr float kAxisGain = 1.74f;
    // The height probe's distance ahead of the pivot along the forward.
    static constexpr float kProbeDistance = 2.0f;
    // The targets move only while the probe stays above the floor: the
    // higher one for a pivot named for it, the ground otherwise.
    static constexpr float kHighFloorHeight = -1.843f;
    static constexpr float kGroundHeight = -2.153f;

    PartDragController161();

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void OnFrameChanged() override;
    void Undo() override;
    // The face of the controller's forward against the camera.
    void ChooseCameraFace();
    // One turn step: b is minus the horizontal amount, a minus the vertical
    // one.
    void ApplyCameraDrag(float a, float b);

    managed::Ref<RotationStack> undoRotations;
    managed::Ref<PositionStack> undoTargetAPositions;
    managed::Ref<PositionStack> undoTargetBPositions;
    VeltoEngine::Quaternion startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Vector3 startTargetAPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startTargetBPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> part;
    managed::Ref<VeltoEngine::Transform> carriedTargetA;
    managed::Ref<VeltoEngine::Transform> carriedTargetB;
    managed::Ref<VeltoEngine::Transform> pivot;
    managed::Ref<VeltoEngine::GameObject> followerObjectA;
    managed::Ref<VeltoEngine::GameObject> followerObjectB;
    VeltoEngine::Vector3 lastForward{0.0f, 0.0f, 0.0f};
    int32_t faceIndex = 0;
    // The carried target's raise is logged at its first step of a press only.
    bool raiseLogged = false;

private:
    void Start();
    void Update();
    void OnDisable();
    VeltoEngine::Transform& Part();
    void TakeStarts();
    bool RecordIfPartTurned();
    void CalibrateFollowers();
};
} // namespace Manipulation
