#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"

namespace Manipulation
{
// Turns or moves the whole figure from a handle whose name picks the job:
// the turn handle turns the figure about the vertical axis through its pivot
// with the horizontal drag axis, the move handle slides the pivot and every
// carried object by the finger's world motion. In the first editor's scenes
// the pivot and a pivot reference hold the figure's place, elsewhere the
// pelvis record of the figure's biped IK component. A turn is undone by
// angle, a move by position.
class PartDragController03 final : public PartDragController
{
    MANAGED_CLASS(PartDragController03, PartDragController)

public:
    static constexpr float kTurnRate = -0.9f;
    static constexpr float kMoveGain = 10.0f;
    static constexpr float kTurnGain = 1.0f;
    // In the first editor's scenes the pivot faces a quarter turn from the
    // handle.
    static constexpr float kPivotYawOffset = 90.0f;
    static constexpr char16_t kPressCode = u'B';
    static constexpr char16_t kTurnCode = u'R';
    static constexpr char16_t kMoveCode = u'T';
    static constexpr int32_t kCarriedCount = 8;
    static constexpr int32_t kOptionalCount = 5;

    PartDragController03();

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void OnFrameChanged() override;
    void UndoMove();
    void UndoRotate();
    void SetGroupActive(bool active);
    // Puts the handle back where the scenes keep it out of sight.
    void RestoreStoredPosition();

    managed::Ref<PositionStack> undoPivotPositions;
    managed::Ref<PositionStack> undoAngles;
    VeltoEngine::Vector3 startPivotPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startAngles{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> turnHandle;
    managed::Ref<Posing::BipedIkComponent> bodyIkComponent;
    managed::Ref<GameObjectArray> group;
    managed::Ref<VeltoEngine::GameObject> legControllerA;
    managed::Ref<VeltoEngine::GameObject> legControllerB;
    managed::Ref<GameObjectArray> carriedObjects;
    managed::Ref<VeltoEngine::GameObject> figurePivot;
    managed::Ref<VeltoEngine::GameObject> carriedFirst;
    managed::Ref<VeltoEngine::GameObject> carriedLast;
    managed::Ref<GameObjectArray> optionalGroup;
    managed::Ref<GameObjectArray> segmentFollowerObjects;
    VeltoEngine::Vector3 moveDelta{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> pivotReference;
    VeltoEngine::Vector3 storedHandlePosition{0.0f, 0.0f, 0.0f};
    bool overrideTouchGate = false;
    float moveGain = 0.0f;
    float turnGain = 0.0f;

private:
    void Start();
    void Update();
    void OnDisable();
    bool IsTurnHandle();
    bool IsMoveHandle();
    // The figure's position and angles: the pivot reference's position and
    // the pivot's angles in the first editor's scenes, the pelvis record's
    // target elsewhere.
    VeltoEngine::Vector3 FigurePosition();
    VeltoEngine::Vector3 FigureAngles();
    void TurnStep();
    void MoveStep();
    // Everything that turns with the figure, turned by the angle about the
    // pivot's vertical axis; the followers calibrate again.
    void TurnCarried(float angle);
    // Everything that moves with the figure, moved by moveDelta, in the
    // move's order.
    void MoveCarried();
    // The edit test and recording: by angle for the turn handle, by position
    // for any other; answers whether a step was recorded.
    bool RecordIfChanged();
    void MarkLegControllers();
};
} // namespace Manipulation
