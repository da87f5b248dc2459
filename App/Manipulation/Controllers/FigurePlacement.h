#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/EngineClasses.h"

// Tools that move or turn the figure as a whole: a turntable band over the
// stage, a screen drag and a move gizmo. They work on the scene objects
// directly; no frame editor is told and no undo is recorded. Main thread
// only.
namespace Manipulation
{
// A horizontal drag over a box fitted to the stage turns the figure about
// the vertical, 50 degrees per world unit, and stops turning a way that
// carries a part past 0.4 stage widths to either side.
class StageTurntable final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(StageTurntable, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kDegreesPerUnit = 50.0f;
    static constexpr float kMinimumTravel = 0.1f;
    static constexpr float kLimitFraction = 0.4f;

    StageTurntable();

    void Start();
    void OnPress();
    void OnDrag();
    // The IK figure's turn: the heading object, the pose record, the goals
    // about the pivot and the limb and spine solvers' goals.
    void TurnStep(float angle);

    managed::Ref<VeltoEngine::GameObject> stage;
    managed::Ref<VeltoEngine::GameObject> turnChild;
    VeltoEngine::Vector3 previousPoint{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 currentPoint{0.0f, 0.0f, 0.0f};
    managed::Ref<Posing::BipedIkComponent> ikComponent;
    managed::Ref<GameObjectArray> limbGoals;
    managed::Ref<VeltoEngine::GameObject> spineGoal;
    managed::Ref<VeltoEngine::GameObject> pivot;
    managed::Ref<VeltoEngine::GameObject> turnObject;
    bool leftLimitMovingLeft = false;
    bool leftLimitMovingRight = false;
    bool rightLimitMovingRight = false;
    bool rightLimitMovingLeft = false;

private:
    VeltoEngine::Bounds StageBounds();
    VeltoEngine::Vector3 PointerPoint();
    bool AnyLatch() const;
    void UpdateLatches(VeltoEngine::Transform& figure, const VeltoEngine::Bounds& bounds);
};

// A drag on the object moves its root parallel to the screen (world x and
// y); the root's z stays.
class FigureScreenDrag final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FigureScreenDrag, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kDepth = 10.0f;

    FigureScreenDrag() = default;

    void OnPress();
    void OnDrag();

    VeltoEngine::Vector3 previousPoint{0.0f, 0.0f, 0.0f};
};

// One handle of the move gizmo: the free handle moves the figure's root
// parallel to the screen, an axis handle along the root's up, right or
// forward axis, showing the gizmo's highlight slot from press to release.
class FigureMoveHandle final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FigureMoveHandle, VeltoEngine::MonoBehaviour)

public:
    static constexpr int32_t kFreeHandle = 9;
    static constexpr int32_t kHighlightSlot = 2;
    static constexpr float kDepth = 20.0f;

    FigureMoveHandle();

    void Start();
    void OnPress();
    void OnDrag();
    void OnRelease();

    int32_t axisIndex = 0;
    managed::Ref<VeltoEngine::Transform> figureRoot;
    managed::Ref<MaterialArray> gizmoMaterials;
    managed::Ref<VeltoEngine::Material> savedMaterial;
    VeltoEngine::Vector3 pointerStart{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 freeStart{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 axis{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 axisCopy{0.0f, 0.0f, 0.0f};

private:
    managed::Ref<VeltoEngine::GameObject> GizmoObject();
};
} // namespace Manipulation
