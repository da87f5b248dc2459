/*
 * Turns pointer positions into world points and applies the travel between two of them to a
 * figure, as a turn about the vertical or a shift of its root. A press stores the starting point,
 * and a drag step applies the difference and then stores the new point, so drags build on the
 * press before them. For an IK figure the turntable also moves the solver goals, measures how far
 * the figure's parts reach and takes back a step that may not go on. The move handle must have run
 * Start first, since press and release swap materials in the array read there.
 */
#include "App/Manipulation/Controllers/FigurePlacement.h"

#include <cmath>
#include <string>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/PartControllersTexts.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Posing/Components/PoseOffsetBone.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace Manipulation
{
namespace
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;
namespace Placement = PlacementTexts;

// Two points can be subtracted only if they were made with the same depth, so each tool passes one
// fixed depth for press and drag.
Vector3 PlacementScreenToWorld(float x, float y, float depth)
{
    return RequirePresent(VeltoEngine::Camera::get_main()).ScreenToWorldPoint(Vector3(x, y, depth));
}

// Reads touch 0 without looking at the touch count, so a finger must be on the screen when this is
// called.
Vector3 PlacementTouchPoint(float depth)
{
    const VeltoEngine::Vector2 touch = VeltoEngine::Input::GetTouch(0).get_position();
    return PlacementScreenToWorld(touch.x, touch.y, depth);
}

Vector3 PlacementMousePoint(float depth)
{
    const Vector3 mouse = VeltoEngine::Input::get_mousePosition();
    return PlacementScreenToWorld(mouse.x, mouse.y, depth);
}

Transform& PlacementTransformOf(VeltoEngine::Component* component)
{
    return RequirePresent(Posing::TransformOf(component));
}

void PlacementLog(const std::string& text)
{
    VeltoEngine::Debug::Log(managed::String::Create(text.c_str()).Get());
}

// The returned string owns its characters, so it outlives the managed string and the conversion
// result, which are temporaries of this one expression.
std::string PlacementText(Vector3 value)
{
    return managed::String::ToUTF8(value.ToString().Get()).c_str();
}

// The root moved parallel to the screen by the pointer's travel, its z kept.
void PlacementScreenMove(Transform& root, Vector3 current, Vector3 previous)
{
    // Only the difference of the two points is used, so the root keeps its distance from the
    // finger. With the root at x 5 and the pointer going from 1.0 to 1.2, x becomes 5.2.
    const Vector3 at = root.get_position();
    root.set_position(Vector3(at.x + current.x - previous.x, at.y + current.y - previous.y, at.z));
}
} // namespace

// The public fields are the scene objects that TurnStep needs. The private ones are working state
// filled in at run time, so they are kept out of serialization.
void StageTurntable::Describe(managed::ClassBuilder<StageTurntable>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "StageTurntable", kAppAssembly).Flags(kTypeSealed);
    d.Field("stage", &StageTurntable::stage, kFieldPrivate | kFieldNotSerialized);
    d.Field("turnChild", &StageTurntable::turnChild, kFieldPrivate | kFieldNotSerialized);
    d.Field("previousPoint", &StageTurntable::previousPoint, kFieldPrivate | kFieldNotSerialized);
    d.Field("currentPoint", &StageTurntable::currentPoint, kFieldPrivate | kFieldNotSerialized);
    d.Field("ikComponent", &StageTurntable::ikComponent, kFieldPrivate | kFieldNotSerialized);
    d.Field("limbGoals", &StageTurntable::limbGoals, kFieldPublic);
    d.Field("spineGoal", &StageTurntable::spineGoal, kFieldPublic);
    d.Field("pivot", &StageTurntable::pivot, kFieldPublic);
    d.Field("turnObject", &StageTurntable::turnObject, kFieldPublic);
    d.Field("leftLimitMovingLeft", &StageTurntable::leftLimitMovingLeft, kFieldPrivate | kFieldNotSerialized);
    d.Field("leftLimitMovingRight", &StageTurntable::leftLimitMovingRight, kFieldPrivate | kFieldNotSerialized);
    d.Field("rightLimitMovingRight", &StageTurntable::rightLimitMovingRight, kFieldPrivate | kFieldNotSerialized);
    d.Field("rightLimitMovingLeft", &StageTurntable::rightLimitMovingLeft, kFieldPrivate | kFieldNotSerialized);
    d.Method<&StageTurntable::Start>("Start", kMethodPrivate);
    d.Method<&StageTurntable::OnPress>("OnPress");
    d.Method<&StageTurntable::OnDrag>("OnDrag");
    d.Method<&StageTurntable::TurnStep>("TurnStep").Params({"angle"});
    // The cursor messages run the same two functions as the public entries, so a change to OnPress
    // or OnDrag affects both ways in.
    d.Method<&StageTurntable::OnPress>("OnCursorPress", kMethodPrivate);
    d.Method<&StageTurntable::OnDrag>("OnCursorDrag", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(StageTurntable)

StageTurntable::StageTurntable()
{
    // The array starts with four empty slots. TurnStep reads all four, so each must hold an object
    // before an IK figure is turned.
    limbGoals = managed::NewArray<Ref<GameObject>>(4);
}

// Measures the stage anew at each call. A stage without renderer bounds raises a null reference,
// so callers never go on with the zero box set up here.
VeltoEngine::Bounds StageTurntable::StageBounds()
{
    VeltoEngine::Bounds bounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    if (!GetSelectionVisuals().GetRendererBounds(&RequirePresent(stage), bounds))
        managed::RaiseNullReferenceException();
    return bounds;
}

// Press and drag both read the pointer here, which keeps their points comparable.
Vector3 StageTurntable::PointerPoint()
{
    return PlacementMousePoint(0.0f);
}

void StageTurntable::Start()
{
    stage = GameObject::FindWithTag(managed::String::Create(Placement::kStageTag).Get());
    const Vector3 size = StageBounds().get_size();
    const Vector3 at = RequireTransform(stage).get_position();
    VeltoEngine::BoxCollider& box = RequirePresent(GetComponent<VeltoEngine::BoxCollider>());
    // The box that takes the drag covers the middle of the stage: a stage 10 wide and 4 high gives
    // a box of 7 by 2.2, with a fixed thickness of 0.2.
    box.set_size(Vector3(0.7f * size.x, 0.55f * size.y, 0.2f));
    box.set_center(Vector3(at.x, at.y + 0.7f, at.z - 0.5f));
}

void StageTurntable::OnPress()
{
    // A second finger leaves the stored points alone, so it can't move the starting point of a
    // drag that is under way.
    if (VeltoEngine::Input::get_touchCount() > 1)
        return;
    // The latches are not reset here. A limit reached in one drag still holds in the next, until
    // UpdateLatches finds the figure back inside.
    previousPoint = PointerPoint();
    currentPoint = previousPoint;
}

// UpdateLatches asks this before it sets a latch, so at most one of the four is set at a time.
bool StageTurntable::AnyLatch() const
{
    return leftLimitMovingLeft || leftLimitMovingRight || rightLimitMovingRight || rightLimitMovingLeft;
}

// The angle is in degrees and relative to the present heading. Calling again with the opposite
// sign takes a step back, which OnDrag relies on at the limits.
void StageTurntable::TurnStep(float angle)
{
    Transform& heading = RequireTransform(turnObject);
    heading.Rotate(0.0f, angle, 0.0f, VeltoEngine::Space::Self);
    // Read after the turn, so h is the new absolute heading. The pelvis record and the limb
    // targets take this value, while the goals below turn by the relative angle.
    const float h = heading.get_eulerAngles().y;
    Posing::BipedIkComponent& ik = RequirePresent(ikComponent);
    Posing::BipedIkSolverSet& solvers = RequireValue(ik.solvers);
    RequireValue(solvers.pelvis).targetRotation = Vector3(0.0f, h, 0.0f);
    // Turning the goals about the vertical through the pivot keeps their height and their distance
    // from it, so the pose turns as one piece.
    const Vector3 around = RequireTransform(pivot).get_position();
    for (int32_t k = 0; k < 4; ++k)
        RequireTransform(RequireElement(limbGoals, k)).RotateAround(around, Vector3::get_up(), angle);
    RequireTransform(spineGoal).RotateAround(around, Vector3::get_up(), angle);
    // The solvers are fed after the goals have moved. Copying the positions earlier would leave
    // the solvers one step behind.
    Ref<Posing::LimbSolverArray> limbs = solvers.GetLimbSolvers();
    for (int32_t k = 0; k < 4; ++k)
    {
        Posing::LimbSolver& limb = RequireValue(RequireElement(limbs, k));
        VeltoEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
        rotation.set_eulerAngles(Vector3(0.0f, h, 0.0f));
        limb.set_RotationTarget(rotation);
        // Goal k belongs to solver k, so limbGoals must be filled in the order of GetLimbSolvers.
        // The plain Data() access is enough because the loop above has already checked each slot.
        limb.set_TargetPosition(RequireTransform(limbGoals->Data()[k]).get_position());
    }
    RequireValue(solvers.spine).set_TargetPosition(RequireTransform(spineGoal).get_position());
}

// Decides from the figure's reach and the drag direction whether a way of turning is to be
// blocked. It reads currentPoint and previousPoint, so OnDrag must call it before it moves
// previousPoint on.
void StageTurntable::UpdateLatches(Transform& figure, const VeltoEngine::Bounds& bounds)
{
    const float stageX = RequireTransform(stage).get_position().x;
    // Both extremes start at the stage's own x, so a figure with no tagged parts counts as inside
    // the limits and clears the latches.
    float minX = stageX;
    float maxX = stageX;
    Ref<GameObjectArray> parts = GameObject::FindGameObjectsWithTag(managed::String::Create(Placement::kFigurePartTag).Get());
    for (int32_t i = 0; parts && i < parts->GetLength(); ++i)
    {
        Transform& part = RequireTransform(parts->Data()[i]);
        // The tag search covers the whole scene, so parts that hang under another object are left
        // out.
        if (!part.IsChildOf(&figure))
            continue;
        const float x = part.get_position().x;
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
    }
    const float width = bounds.get_size().x;
    // The limits lie around the stage object's position, not the centre of its bounds. With the
    // stage at x 1 and 10 wide they are -3 and 5.
    const float leftLimit = stageX - kLimitFraction * width;
    const float rightLimit = stageX + kLimitFraction * width;
    // The left side is tested first, so a figure that reaches past both limits is handled as being
    // past the left one.
    if (minX < leftLimit)
    {
        // The first direction stays latched while the figure is outside. If the user then drags
        // the other way, no second latch is set and the figure can turn back in.
        if (!AnyLatch())
        {
            if (currentPoint.x < previousPoint.x)
                leftLimitMovingLeft = true;
            else if (currentPoint.x > previousPoint.x)
                leftLimitMovingRight = true;
        }
    }
    else if (maxX > rightLimit)
    {
        if (!AnyLatch())
        {
            if (currentPoint.x < previousPoint.x)
                rightLimitMovingLeft = true;
            else if (currentPoint.x > previousPoint.x)
                rightLimitMovingRight = true;
        }
    }
    else
    {
        // The one place where latches are cleared: both extremes must lie within the limits.
        leftLimitMovingLeft = leftLimitMovingRight = rightLimitMovingRight = rightLimitMovingLeft = false;
    }
}

// Finds the figure on each call, so a figure exchanged between two drags is picked up. The lookups
// come before the touch test and so run for multi-touch drags too.
void StageTurntable::OnDrag()
{
    Ref<GameObject> figureObject = GameObject::FindWithTag(managed::String::Create(Placement::kTurnedFigureTag).Get());
    Transform& figure = RequireTransform(figureObject);
    turnChild = RequirePresent(figure.Find(managed::String::Create(ContentNames::kFigureBodyChildName).Get())).get_gameObject();
    const std::string name = managed::String::ToUTF8(figureObject->get_name().Get()).c_str();
    // The first letter of the object's name decides the kind of turn: an IK figure goes through
    // TurnStep, another one just has its body child rotated.
    const bool ikFigure = name.substr(0, 1) == Placement::kIkLetter;
    if (ikFigure)
        ikComponent = figureObject->GetComponent<Posing::BipedIkComponent>();
    if (VeltoEngine::Input::get_touchCount() > 1)
        return;
    currentPoint = PointerPoint();
    const VeltoEngine::Bounds bounds = StageBounds();
    // Outside the stage's width the drag is ignored and previousPoint stays, so the travel is
    // measured from the last accepted point once the pointer is back.
    if (!(bounds.get_min().x < currentPoint.x && currentPoint.x < bounds.get_max().x))
        return;
    // Small travel is not lost, because previousPoint stays. Three moves of 0.04 add up to 0.12,
    // and the third one turns the figure by 6 degrees.
    if (std::abs(currentPoint.x - previousPoint.x) <= kMinimumTravel)
        return;
    // Dragging to the right gives a negative angle: from 1.0 to 1.2 is -10 degrees.
    const float angle = kDegreesPerUnit * (previousPoint.x - currentPoint.x);
    if (!ikFigure)
    {
        // This kind of figure has no limit check, so it can be turned all the way round.
        RequireTransform(turnChild).Rotate(0.0f, angle, 0.0f, VeltoEngine::Space::Self);
        previousPoint = currentPoint;
        return;
    }
    // The step is made first and judged afterwards, since the latches depend on where the parts
    // are. A step in a latched direction is then taken back below.
    TurnStep(angle);
    UpdateLatches(figure, bounds);
    // Which limit was passed doesn't matter here, only the latched drag direction. Going from 1.0
    // to 0.8 turns by 10 degrees and then by -10, and both points end at 1.0. While the latch
    // holds, turning the other way needs the pointer beyond 1.1.
    if ((leftLimitMovingLeft || rightLimitMovingLeft) && currentPoint.x < previousPoint.x)
    {
        const Vector3 swapped = currentPoint;
        currentPoint = previousPoint;
        previousPoint = swapped;
        TurnStep(-angle);
    }
    else if ((leftLimitMovingRight || rightLimitMovingRight) && currentPoint.x > previousPoint.x)
    {
        // Puts the point back as well, so the final assignment leaves previousPoint where it was
        // before the refused step.
        currentPoint = previousPoint;
        TurnStep(-angle);
    }
    previousPoint = currentPoint;
}

void FigureScreenDrag::Describe(managed::ClassBuilder<FigureScreenDrag>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "FigureScreenDrag", kAppAssembly).Flags(kTypeSealed);
    d.Field("previousPoint", &FigureScreenDrag::previousPoint, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FigureScreenDrag::OnPress>("OnPress");
    d.Method<&FigureScreenDrag::OnDrag>("OnDrag");
    d.Method<&FigureScreenDrag::OnPress>("OnCursorPress", kMethodPrivate);
    d.Method<&FigureScreenDrag::OnDrag>("OnCursorDrag", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FigureScreenDrag)

void FigureScreenDrag::OnPress()
{
    previousPoint = PlacementTouchPoint(kDepth);
}

void FigureScreenDrag::OnDrag()
{
    const Vector3 current = PlacementTouchPoint(kDepth);
    // The topmost transform is moved, so the whole hierarchy above and beside this object goes
    // along.
    PlacementScreenMove(RequirePresent(PlacementTransformOf(this).get_root()), current, previousPoint);
    previousPoint = current;
}

void FigureMoveHandle::Describe(managed::ClassBuilder<FigureMoveHandle>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "FigureMoveHandle", kAppAssembly).Flags(kTypeSealed);
    d.Field("axisIndex", &FigureMoveHandle::axisIndex, kFieldPrivate | kFieldNotSerialized);
    d.Field("figureRoot", &FigureMoveHandle::figureRoot, kFieldPrivate | kFieldNotSerialized);
    d.Field("gizmoMaterials", &FigureMoveHandle::gizmoMaterials, kFieldPrivate | kFieldNotSerialized);
    d.Field("savedMaterial", &FigureMoveHandle::savedMaterial, kFieldPrivate | kFieldNotSerialized);
    d.Field("pointerStart", &FigureMoveHandle::pointerStart, kFieldPrivate | kFieldNotSerialized);
    d.Field("freeStart", &FigureMoveHandle::freeStart, kFieldPrivate | kFieldNotSerialized);
    d.Field("axis", &FigureMoveHandle::axis, kFieldPrivate | kFieldNotSerialized);
    d.Field("axisCopy", &FigureMoveHandle::axisCopy, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FigureMoveHandle::Start>("Start", kMethodPrivate);
    d.Method<&FigureMoveHandle::OnPress>("OnPress");
    d.Method<&FigureMoveHandle::OnDrag>("OnDrag");
    d.Method<&FigureMoveHandle::OnRelease>("OnRelease");
    d.Method<&FigureMoveHandle::OnPress>("OnCursorPress", kMethodPrivate);
    d.Method<&FigureMoveHandle::OnDrag>("OnCursorDrag", kMethodPrivate);
    d.Method<&FigureMoveHandle::OnRelease>("OnCursorRelease", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FigureMoveHandle)

FigureMoveHandle::FigureMoveHandle() : axisIndex(kFreeHandle) {}

// The gizmo is the handle's parent and carries the materials of all its axes. The free handle
// returns before each use of this.
Ref<GameObject> FigureMoveHandle::GizmoObject()
{
    return RequirePresent(PlacementTransformOf(this).get_parent()).get_gameObject();
}

// Tells from the object's name which handle this is. The index also serves as the axis's slot in
// the gizmo's material array, so 0, 1 and 3 are axes and slot 2 holds the highlight.
void FigureMoveHandle::Start()
{
    VeltoEngine::GameObject& own = RequirePresent(get_gameObject());
    if (HasName(own, Placement::kUpHandleName))
        axisIndex = 1;
    else if (HasName(own, Placement::kRightHandleName))
        axisIndex = 3;
    else if (HasName(own, Placement::kForwardHandleName))
        axisIndex = 0;
    figureRoot = PlacementTransformOf(this).get_root();
    // An object with none of the three names keeps the constructor's value of 9, which is no
    // material slot, so it must leave before the array is indexed.
    if (axisIndex == kFreeHandle)
        return;
    gizmoMaterials = GetSelectionVisuals().GetMaterials(GizmoObject().Get());
    // Kept apart because OnPress overwrites this slot of the array. OnRelease needs the first
    // material to put it back.
    savedMaterial = RequireElement(gizmoMaterials, axisIndex);
}

void FigureMoveHandle::OnPress()
{
    if (axisIndex == kFreeHandle)
    {
        freeStart = PlacementTouchPoint(kDepth);
        return;
    }
    SelectionVisuals& visuals = GetSelectionVisuals();
    Ref<GameObject> gizmo = GizmoObject();
    Ref<MaterialArray> current = visuals.GetMaterials(gizmo.Get());
    RequireElement(gizmoMaterials, axisIndex) = RequireElement(current, kHighlightSlot);
    visuals.SetMaterials(gizmo.Get(), gizmoMaterials.Get());
    pointerStart = PlacementMousePoint(kDepth);
    Transform& root = RequirePresent(figureRoot);
    // The axis is fixed at press, so the whole drag runs along one line.
    axis = axisIndex == 1 ? root.get_up() : axisIndex == 3 ? root.get_right() : root.get_forward();
    PlacementLog(std::string(Placement::kAxisPressLog) + PlacementText(root.get_position()) + " " + PlacementText(axis));
    axisCopy = axis;
}

void FigureMoveHandle::OnDrag()
{
    Transform& root = RequirePresent(figureRoot);
    if (axisIndex == kFreeHandle)
    {
        const Vector3 current = PlacementTouchPoint(kDepth);
        PlacementScreenMove(root, current, freeStart);
        freeStart = current;
        return;
    }
    // This test affects the log alone. For an axis of length 1 it holds within about 26 degrees of
    // the world z axis.
    if (std::abs(axisCopy.z) >= 0.9f)
        PlacementLog(Placement::kDepthAxisLog);
    const Vector3 current = PlacementMousePoint(kDepth);
    // Keeps only the part of the travel that lies along the axis. With the axis (0, 1, 0), a
    // travel of (0.3, 0.5, 0) moves the root by (0, 0.5, 0).
    const Vector3 moved = Vector3::Project(current - pointerStart, axis);
    root.set_position(root.get_position() + moved);
    PlacementLog(std::string(Placement::kAxisMoveLog) + PlacementText(moved));
    // The next step starts here. Without this the travel so far would be added again at each drag
    // event.
    pointerStart = current;
}

void FigureMoveHandle::OnRelease()
{
    if (axisIndex == kFreeHandle)
        return;
    RequireElement(gizmoMaterials, axisIndex) = savedMaterial;
    GetSelectionVisuals().SetMaterials(GizmoObject().Get(), gizmoMaterials.Get());
}
} // namespace Manipulation
