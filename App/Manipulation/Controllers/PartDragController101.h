#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "Host/ManagedRuntime/Array.h"

namespace Manipulation
{
// Drags a goal of the figure's biped IK component with the finger: the
// marker's name picks a limb goal, the spine goal or the body (the pelvis
// record, which carries the spine goal and its scene object along). The
// finger counts only inside a box around a reference body, and the body
// only inside a smaller one. No frame link, no feedback ring and no undo:
// the component applies the goals at its own next update.
class PartDragController101 final : public PartDragController
{
    MANAGED_CLASS(PartDragController101, PartDragController)

public:
    // Every finger point lies this far in front of its camera, unless the
    // scene gives the depth its figure stands at (fingerDepth): a goal moves
    // by the finger's motion at that depth, so at the figure's own distance
    // it follows the finger.
    static constexpr float kFingerDepth = 25.0f;
    // The press-area box around the reference body, in parts of its
    // renderer's bounds: below, above, left and right of its position.
    static constexpr float kPressBelow = 0.1f;
    static constexpr float kPressAbove = 0.38f;
    static constexpr float kPressLeft = 0.375f;
    static constexpr float kPressRight = 0.35f;
    // The box the body's marker must stay in.
    static constexpr float kBodyBelow = 0.001f;
    static constexpr float kBodyAbove = 0.23f;
    static constexpr float kBodyLeft = 0.23f;
    static constexpr float kBodyRight = 0.27f;
    // Body steps with touch 0 above this part of the screen height add the
    // vertical drag axis to the accumulator.
    static constexpr float kUpperBandDivisor = 1.8f;
    static constexpr const char* kReleaseLog = "PartDragController101: goal released";

    PartDragController101() = default;

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void SetGroupActive(bool active);

    managed::Ref<VeltoEngine::GameObject> dragTarget;
    managed::Ref<Posing::BipedIkComponent> ikComponent;
    managed::Ref<GameObjectArray> group;
    float verticalAccumulator = 0.0f;
    // Left foot, right foot, left hand, right hand.
    managed::Ref<GameObjectArray> limbMarkers;
    VeltoEngine::Vector3 moveDelta{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startPoint{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> bodyAnchor;
    managed::Ref<VeltoEngine::GameObject> referenceBody;
    managed::Ref<VeltoEngine::Camera> boxCamera;
    float fingerDepth = kFingerDepth;

private:
    void Start();
    void Update();
    // Touch 0 at the finger depth through the camera.
    VeltoEngine::Vector3 FingerThrough(VeltoEngine::Camera& camera);
    // The reference body's position and its renderer's bounds size.
    void ReferenceBox(VeltoEngine::Vector3& position, VeltoEngine::Vector3& size);
    void MoveGoal(Posing::IkSolverBase& goal);
    void MoveBody();
    // Places the pelvis record, its marker, the spine goal and the spine
    // goal's scene object for the finger point.
    void PlaceBody(VeltoEngine::Vector3 finger);
    // The holder's first child (unless this is the turn handle) and its
    // second child, shown or hidden.
    void SetMarkerChildrenShown(bool shown);
};
} // namespace Manipulation
