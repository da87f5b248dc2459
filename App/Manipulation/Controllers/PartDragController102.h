#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"

namespace Manipulation
{
using ComponentList = managed::Collections::Generic::List<managed::Ref<VeltoEngine::Component>>;
using PositionArray = managed::Array<VeltoEngine::Vector3>;

// Drags one joint of the figure with the finger and carries three groups
// along: the first follows the joint fully, the second too except for
// downward motion while the joint sits low, the third follows three tenths
// of its horizontal motion. The figure rig puts the curve back through the
// joints after every step. One undo step restores the joint and all three
// groups. Talks to the first editor only in its first scene.
class PartDragController102 final : public PartDragController
{
    MANAGED_CLASS(PartDragController102, PartDragController)

public:
    static constexpr float kRingGain = 10.0f;
    // Below this local height the second group stops following downward.
    static constexpr float kLowJointHeight = -0.9f;
    static constexpr float kThirdGroupShare = 0.3f;
    static constexpr int32_t kFirstGroupSize = 5;
    static constexpr int32_t kOtherGroupSize = 4;
    // The undo's wait before the rig takes the restored joints.
    static constexpr float kRigRefreshDelay = 0.01f;

    PartDragController102();

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void OnFrameChanged() override;
    void Undo() override;

    managed::Ref<PositionStack> undoDraggedPositions;
    managed::Ref<PositionStack> undoList1Positions;
    managed::Ref<PositionStack> undoList2Positions;
    managed::Ref<PositionStack> undoList3Positions;
    VeltoEngine::Vector3 lastDraggedPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startDraggedPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<PositionArray> startPositions1;
    managed::Ref<PositionArray> startPositions2;
    managed::Ref<PositionArray> startPositions3;
    managed::Ref<VeltoEngine::GameObject> rigObject;
    managed::Ref<ComponentList> carryList1;
    managed::Ref<ComponentList> carryList2;
    managed::Ref<ComponentList> carryList3;
    managed::Ref<VeltoEngine::GameObject> draggedObject;
    VeltoEngine::Vector3 delta1{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 delta2{0.0f, 0.0f, 0.0f};

private:
    void Start();
    void Update();
    void OnDisable();
    managed::Ref<managed::IEnumerator> RigRefreshDelay();
    void CaptureRig();
    // The groups' current positions into the start arrays.
    void TakeGroupStarts();
    // The edit test and recording: when the joint left its start, every
    // start value goes on its stack and one undo step is recorded.
    bool RecordIfDragged();
};
} // namespace Manipulation
