/*
 * Turns finger movement into shifts of a figure's IK goals. A press notes the world point under
 * the finger, each move adds the way covered since then to one solver record and its marker, and
 * the release closes the drag. PressMoved checks the finger against a box around the reference
 * body, then hands over to MoveGoal or MoveBody by the drag target's name. They share startPoint,
 * which must hold the finger point of the last step taken in, because the next step is measured
 * from it. PressBegan has to come first, as moves are ignored until it sets dragging.
 */
#include "App/Manipulation/Controllers/PartDragController101.h"

#include <string>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Posing/Components/PoseOffsetBone.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Screen.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// Returns a reference, not a copy, so what MoveGoal, PlaceBody and PressEnded write through it
// lands in the component's own records.
Posing::BipedIkSolverSet& SolversOf(const Ref<Posing::BipedIkComponent>& component)
{
    return RequireValue(RequirePresent(component).solvers);
}
} // namespace

void PartDragController101::Describe(managed::ClassBuilder<PartDragController101>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController101", kAppAssembly).Flags(kTypeSealed);
    d.Field("dragTarget", &PartDragController101::dragTarget, kFieldPublic);
    d.Field("ikComponent", &PartDragController101::ikComponent, kFieldPublic);
    d.Field("group", &PartDragController101::group, kFieldPublic);
    d.Field("verticalAccumulator", &PartDragController101::verticalAccumulator, kFieldPrivate | kFieldNotSerialized);
    d.Field("limbMarkers", &PartDragController101::limbMarkers, kFieldPublic);
    d.Field("moveDelta", &PartDragController101::moveDelta, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPoint", &PartDragController101::startPoint, kFieldPrivate | kFieldNotSerialized);
    d.Field("bodyAnchor", &PartDragController101::bodyAnchor, kFieldPublic);
    d.Field("referenceBody", &PartDragController101::referenceBody, kFieldPrivate | kFieldNotSerialized);
    d.Field("boxCamera", &PartDragController101::boxCamera, kFieldPrivate | kFieldNotSerialized);
    d.Field("fingerDepth", &PartDragController101::fingerDepth, kFieldPublic);
    // The pointer handlers are entered twice, here under their own names and below under the
    // engine's message names, so a scripted call and a real touch run the same code.
    d.Method<&PartDragController101::PressBegan>("PressBegan");
    d.Method<&PartDragController101::PressMoved>("PressMoved");
    d.Method<&PartDragController101::PressEnded>("PressEnded");
    d.Method<&PartDragController101::SetGroupActive>("SetGroupActive").Params({"active"});
    // The engine's pointer messages.
    d.Method<&PartDragController101::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController101::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController101::PressEnded>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController101::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController101::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController101)

void PartDragController101::Start()
{
    // boxCamera and referenceBody are not serialized, so they are looked up by tag here;
    // PressMoved needs both.
    Ref<GameObject> cameraObject = GameObject::FindWithTag(managed::String::Create(ContentNames::kGoalBoxCameraTag).Get());
    boxCamera = RequirePresent(cameraObject).GetComponent<VeltoEngine::Camera>();
    referenceBody = GameObject::FindWithTag(managed::String::Create(ContentNames::kGoalReferenceBodyTag).Get());
    verticalAccumulator = 0.0f;
    TakeRestMaterials();
}

void PartDragController101::Update()
{
    // The body's marker stands on the pelvis record's target while no drag
    // is open, as each step places it: the record has no object of its own
    // to read, and the figure's solve moves its target with the pelvis.
    if (dragging || !HasName(RequirePresent(dragTarget), ContentNames::kBodyGoalName))
        return;
    RequireTransform(dragTarget).set_position(RequireValue(SolversOf(ikComponent).pelvis).targetPosition);
}

void PartDragController101::SetGroupActive(bool active)
{
    SetObjectsActive(group, active);
}

// The result depends on the camera as well as on the touch, so points may be subtracted only when
// they come from the same camera. The drag keeps to the main camera's points; the box camera's
// point serves the area test alone.
Vector3 PartDragController101::FingerThrough(VeltoEngine::Camera& camera)
{
    const VeltoEngine::Vector2 touch = FirstTouchPosition();
    return camera.ScreenToWorldPoint(Vector3(touch.x, touch.y, fingerDepth));
}

void PartDragController101::ReferenceBox(Vector3& position, Vector3& size)
{
    GameObject& body = RequirePresent(referenceBody);
    position = RequireTransform(referenceBody).get_position();
    // A reference body that draws nothing has no bounds to frame the drag.
    if (!GetSelectionVisuals().GetRendererBoundsSize(&body, size))
        managed::RaiseNullReferenceException();
}

// The name test looks at this controller's own object, not at the holder, and spares the first
// child only. Each child has its own count test, so a holder with a single child still gets that
// one switched.
void PartDragController101::SetMarkerChildrenShown(bool shown)
{
    Transform& holder = RequireTransform(dragBehaviourHolder);
    SelectionVisuals& visuals = GetSelectionVisuals();
    // The holder's children are the markers; one whose children are gone
    // has nothing to hide and the press or release goes on without it.
    if (!HasName(*get_gameObject(), ContentNames::kTurnHandleName) && holder.get_childCount() > 0)
        visuals.SetRendererEnabled(RequirePresent(holder.GetChild(0)).get_gameObject().Get(), shown);
    if (holder.get_childCount() > 1)
        visuals.SetRendererEnabled(RequirePresent(holder.GetChild(1)).get_gameObject().Get(), shown);
}

void PartDragController101::PressBegan()
{
    // A press with a second touch down returns before dragging is set, so it opens no drag.
    if (MoreThanOneTouch())
        return;
    VeltoEngine::Camera& main = RequirePresent(VeltoEngine::Camera::get_main());
    fingerPoint = FingerThrough(main);
    // Starting equal to the first point lets a body step refused right after the press fall back
    // to where the finger began.
    previousFingerPoint = fingerPoint;
    dragging = true;
    SetDragBehaviourEnabled(true);
    SetMarkerChildrenShown(false);
    Ref<MaterialArray> materials = GetSelectionVisuals().GetMaterials(&RequirePresent(highlightObject));
    startPoint = FingerThrough(main);
    if (materials && materials->GetLength() > 1)
        VeltoEngine::Debug::Log(materials->Data()[1].Get());
    Highlight();
}

void PartDragController101::PressMoved()
{
    // A second touch pauses the drag without closing it. startPoint stays as it was, so the next
    // step covers the whole way since the last one applied.
    if (MoreThanOneTouch() || !dragging)
        return;
    fingerPoint = FingerThrough(RequirePresent(VeltoEngine::Camera::get_main()));
    const Vector3 b = FingerThrough(RequirePresent(boxCamera));
    Vector3 p;
    Vector3 s;
    ReferenceBox(p, s);
    // With the body at (0, 0) and bounds of 2 by 4, the finger counts for x between -0.75 and 0.7
    // and y between -0.4 and 1.52, edges excluded.
    const bool inside =
        b.y > p.y - kPressBelow * s.y && b.y < p.y + kPressAbove * s.y && b.x > p.x - kPressLeft * s.x && b.x < p.x + kPressRight * s.x;
    // startPoint is left alone here too, so a finger that leaves at x 1.0 and comes back at 1.4
    // shifts the goal by 0.4 in one step.
    if (!inside)
        return;

    GameObject& target = RequirePresent(dragTarget);
    Posing::BipedIkSolverSet& solvers = SolversOf(ikComponent);
    if (HasName(target, ContentNames::kLeftFootGoalName))
        MoveGoal(RequireValue(solvers.leftFoot));
    else if (HasName(target, ContentNames::kLeftHandGoalName))
        MoveGoal(RequireValue(solvers.leftHand));
    else if (HasName(target, ContentNames::kRightFootGoalName))
        MoveGoal(RequireValue(solvers.rightFoot));
    else if (HasName(target, ContentNames::kRightHandGoalName))
        MoveGoal(RequireValue(solvers.rightHand));
    else if (HasName(target, ContentNames::kBodyGoalName))
        MoveBody();
    else if (HasName(target, ContentNames::kSpineGoalName))
        MoveGoal(RequireValue(solvers.spine));
    else
        startPoint = fingerPoint;
}

// Keeps the goal in the marker's plane: x and y follow the finger, z is taken from the marker. A
// target of (1, 2, 5) with a finger step of (0.5, -0.2, 0.3) and the marker at z 4 becomes (1.5,
// 1.8, 4).
void PartDragController101::MoveGoal(Posing::IkSolverBase& goal)
{
    Transform& marker = RequireTransform(dragTarget);
    const Vector3 d = goal.targetPosition + (fingerPoint - startPoint);
    goal.targetPosition = Vector3(d.x, d.y, marker.get_position().z);
    marker.set_position(goal.targetPosition);
    // Without this the next move would add the same step again.
    startPoint = fingerPoint;
}

// Builds on the anchor's position, not on the pelvis target, and adds only the finger's way since
// startPoint. The anchor therefore has to follow the body between moves, or each step would start
// from the same place again.
void PartDragController101::PlaceBody(Vector3 finger)
{
    Posing::BipedIkSolverSet& solvers = SolversOf(ikComponent);
    Posing::PoseOffsetBone& pelvis = RequireValue(solvers.pelvis);
    const Vector3 anchor = RequireTransform(bodyAnchor).get_position();
    const Vector3 d = anchor + (finger - startPoint);
    const Vector3 t(d.x, d.y, anchor.z);
    // Must be taken before the target is overwritten. A pelvis target going from (1, 1, 0) to
    // (1.2, 1.1, 0) gives (0.2, 0.1, 0). The spine goal's object and its record both get this
    // shift, so the distance between them stays the same.
    moveDelta = t - pelvis.targetPosition;
    pelvis.targetPosition = t;
    Ref<GameObject> carried = GameObject::Find(managed::String::Create(ContentNames::kSpineGoalName).Get());
    Transform& carriedTransform = RequireTransform(carried);
    carriedTransform.set_position(carriedTransform.get_position() + moveDelta);
    RequireTransform(dragTarget).set_position(pelvis.targetPosition);
    Posing::IkSolverBase& spine = RequireValue(solvers.spine);
    spine.targetPosition = spine.targetPosition + moveDelta;
}

// Applies the step first and tests afterwards, because the limit is on where the marker ends up
// and not on the finger.
void PartDragController101::MoveBody()
{
    PlaceBody(fingerPoint);
    const float v = VerticalDragAxis();
    const float touchY = FirstTouchPosition().y;
    const float height = static_cast<float>(VeltoEngine::Screen::get_height());
    // On a screen 1800 high the band runs from 1000 up to, but not including, 1800. The amount is
    // added before the box test, so a refused step counts as well.
    if (touchY < height && touchY >= height / kUpperBandDivisor)
        verticalAccumulator += v;

    const Vector3 q = RequireTransform(dragTarget).get_position();
    Vector3 p;
    Vector3 s;
    ReferenceBox(p, s);
    // For the same body at (0, 0) with bounds of 2 by 4, the marker may stand at x from -0.46 to
    // 0.54 and y from -0.004 to 0.92, edges included.
    const bool accepted =
        q.y >= p.y - kBodyBelow * s.y && q.y <= p.y + kBodyAbove * s.y && q.x >= p.x - kBodyLeft * s.x && q.x <= p.x + kBodyRight * s.x;
    if (!accepted)
    {
        // The previous point equals startPoint by now, so the second placing adds nothing to the
        // anchor. With the anchor at x 1.0 and a finger going from 4.0 to 4.5, the first call puts
        // the pelvis at 1.5; the second, if the anchor has not moved, puts it back at 1.0 with a
        // moveDelta of -0.5, which returns the spine goal too.
        fingerPoint = previousFingerPoint;
        PlaceBody(fingerPoint);
    }
    // After a refusal both points hold the old value, so the body moves again as soon as the
    // finger's total way from there leads to an allowed place.
    previousFingerPoint = fingerPoint;
    startPoint = fingerPoint;
}

// Does not ask whether a drag was open, so the release of a refused press also runs the reset and
// puts the markers and materials back.
void PartDragController101::PressEnded()
{
    dragging = false;
    if (HasName(RequirePresent(dragTarget), ContentNames::kResetGoalsName))
    {
        // The reset marker acts on release, not on moves: the four limb goals jump to their
        // markers, while the spine and pelvis records keep their targets.
        Posing::BipedIkSolverSet& solvers = SolversOf(ikComponent);
        auto markerPosition = [this](int32_t index) { return RequireTransform(RequireElement(limbMarkers, index)).get_position(); };
        RequireValue(solvers.leftFoot).targetPosition = markerPosition(0);
        RequireValue(solvers.rightFoot).targetPosition = markerPosition(1);
        RequireValue(solvers.rightHand).targetPosition = markerPosition(3);
        RequireValue(solvers.leftHand).targetPosition = markerPosition(2);
    }
    SetDragBehaviourEnabled(false);
    SetMarkerChildrenShown(true);
    RestoreMaterials();
    VeltoEngine::Debug::Log(managed::String::Create(kReleaseLog).Get());
}
} // namespace Manipulation
