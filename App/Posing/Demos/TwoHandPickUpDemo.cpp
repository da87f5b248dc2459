/*
 * Lets a figure pick up an object with both hands, carry it and let it go, driven by the events of
 * an interaction system. The button only starts or resumes interactions; the changes to the object
 * happen in the handlers that the system calls back. Its started event prepares the grip, the
 * paused event attaches the object and records its pose, and the resumed event detaches it.
 * Between pause and resume, the frame step blends the object towards the hold point. The left hand
 * stands for both hands in each of these decisions.
 */
#include "App/Posing/Demos/TwoHandPickUpDemo.h"

#include "App/Posing/Demos/DemoGUI.h"

#include "App/Posing/Interaction/InteractionEvents.h"
#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace Posing
{
namespace
{
constexpr int32_t kLeftHand = 5;
// Used only to start the second hand's interaction. Its events are ignored, so attaching and
// releasing happen once per pick-up and not once per hand.
constexpr int32_t kRightHand = 6;
} // namespace

void TwoHandPickUpDemo::Describe(managed::ClassBuilder<TwoHandPickUpDemo>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "TwoHandPickUpDemo", kAppAssembly).Flags(kTypeAbstract);
    d.Field("guiIndent", &TwoHandPickUpDemo::guiIndent, kFieldPublic);
    d.Field("interactionSystem", &TwoHandPickUpDemo::interactionSystem, kFieldPublic);
    d.Field("interactionObject", &TwoHandPickUpDemo::interactionObject, kFieldPublic);
    d.Field("pivot", &TwoHandPickUpDemo::pivot, kFieldPublic);
    d.Field("holdPoint", &TwoHandPickUpDemo::holdPoint, kFieldPublic);
    d.Field("holdSmoothTime", &TwoHandPickUpDemo::holdSmoothTime, kFieldPublic);
    d.Field("holdBlend", &TwoHandPickUpDemo::holdBlend, kFieldPrivate | kFieldNotSerialized);
    d.Field("holdBlendVelocity", &TwoHandPickUpDemo::holdBlendVelocity, kFieldPrivate | kFieldNotSerialized);
    d.Field("pickUpPosition", &TwoHandPickUpDemo::pickUpPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("pickUpRotation", &TwoHandPickUpDemo::pickUpRotation, kFieldPrivate | kFieldNotSerialized);
    // Abstract here as in C++: a concrete demo must supply it, and OnStarted calls it.
    d.Method<&TwoHandPickUpDemo::PrepareHold>("PrepareHold", kMethodFamily | kMethodVirtual | kMethodAbstract);
    d.Method<&TwoHandPickUpDemo::SetUpEntry>("SetUpEntry");
    d.Method<&TwoHandPickUpDemo::OnGui>("OnGui");
    d.Method<&TwoHandPickUpDemo::FrameEntry>("FrameEntry");
    d.Method<&TwoHandPickUpDemo::DestroyEntry>("DestroyEntry");
    d.Method<&TwoHandPickUpDemo::IsHolding>("IsHolding");
    d.Method<&TwoHandPickUpDemo::OnStarted>("OnStarted").Params({"effectorKind", "object"});
    d.Method<&TwoHandPickUpDemo::OnPaused>("OnPaused").Params({"effectorKind", "object"});
    d.Method<&TwoHandPickUpDemo::OnResumed>("OnResumed").Params({"effectorKind", "object"});
    d.Method<&TwoHandPickUpDemo::Start>("Start", kMethodPrivate);
    d.Method<&TwoHandPickUpDemo::OnGUI>("OnGUI", kMethodPrivate);
    d.Method<&TwoHandPickUpDemo::Update>("Update", kMethodPrivate);
    d.Method<&TwoHandPickUpDemo::OnDestroy>("OnDestroy", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(TwoHandPickUpDemo)

void TwoHandPickUpDemo::SetUpEntry()
{
    if (!IsPresent(interactionSystem.Get()))
        managed::RaiseNullReferenceException();
    InteractionSystemComponent& system = *interactionSystem;
    // Combine's result is stored back into the event, which keeps the handlers other listeners
    // have added. Each handler added here needs its counterpart in DestroyEntry.
    system.interactionStarted = InteractionEventHandler::Combine(
        system.interactionStarted.Get(), InteractionEventHandler::Create(this, &TwoHandPickUpDemo::OnStarted).Get());
    system.interactionPaused = InteractionEventHandler::Combine(system.interactionPaused.Get(),
                                                                InteractionEventHandler::Create(this, &TwoHandPickUpDemo::OnPaused).Get());
    system.interactionResumed = InteractionEventHandler::Combine(
        system.interactionResumed.Get(), InteractionEventHandler::Create(this, &TwoHandPickUpDemo::OnResumed).Get());
}

void TwoHandPickUpDemo::DestroyEntry()
{
    // A system destroyed first took its events with it.
    if (!IsPresent(interactionSystem.Get()))
        return;
    InteractionSystemComponent& system = *interactionSystem;
    // Removal passes a newly created handler, so it relies on matching by object and method, not
    // by handler identity. It acts on the current interactionSystem, so that field must still name
    // the system used at set-up.
    system.interactionStarted = InteractionEventHandler::Remove(system.interactionStarted.Get(),
                                                                InteractionEventHandler::Create(this, &TwoHandPickUpDemo::OnStarted).Get());
    system.interactionPaused = InteractionEventHandler::Remove(system.interactionPaused.Get(),
                                                               InteractionEventHandler::Create(this, &TwoHandPickUpDemo::OnPaused).Get());
    system.interactionResumed = InteractionEventHandler::Remove(system.interactionResumed.Get(),
                                                                InteractionEventHandler::Create(this, &TwoHandPickUpDemo::OnResumed).Get());
}

bool TwoHandPickUpDemo::IsHolding()
{
    // Both the button and the frame step ask this first, so a missing system raises here before
    // either of them does anything with it.
    if (!IsPresent(interactionSystem.Get()))
        managed::RaiseNullReferenceException();
    return interactionSystem->IsEffectorPaused(kLeftHand);
}

void TwoHandPickUpDemo::OnGui()
{
    DemoGUI& gui = GetDemoGUI();
    gui.BeginHorizontal();
    gui.Space(guiIndent);
    // Read once, so the label drawn and the action taken on a click agree. The call also proves
    // that interactionSystem is present for the uses below.
    const bool holding = IsHolding();
    if (!IsPresent(interactionObject.Get()))
        managed::RaiseNullReferenceException();
    const core::string label =
        core::string(holding ? KitTexts::kPickUpDemoDropButton : KitTexts::kPickUpDemoPickUpButton) +
        managed::String::ToUTF8(interactionObject->get_name().Get());
    if (gui.Button(label.c_str()))
    {
        if (holding)
        {
            interactionSystem->ResumeAll();
        }
        else
        {
            // Both hands are started on the same object. Nothing is attached yet: that waits until
            // the left hand's interaction pauses, and until then the button keeps its pick-up
            // label.
            interactionSystem->StartInteraction(kLeftHand, interactionObject.Get(), false);
            interactionSystem->StartInteraction(kRightHand, interactionObject.Get(), false);
        }
    }
    gui.EndHorizontal();
}

void TwoHandPickUpDemo::FrameEntry()
{
    if (!IsHolding())
        return;
    if (!IsPresent(interactionObject.Get()) || !IsPresent(holdPoint.Get()))
        managed::RaiseNullReferenceException();
    // The blend eases towards 1 over roughly holdSmoothTime. holdBlendVelocity carries the rate of
    // change from frame to frame, so nothing else may alter it during a hold.
    holdBlend = VeltoEngine::Mathf::SmoothDampWithFrameTime(holdBlend, 1.0f, holdBlendVelocity, holdSmoothTime);
    const managed::Ref<VeltoEngine::Transform> held = TransformOf(interactionObject.Get());
    // The start pose is fixed but the hold point is read on each frame, so the object follows a
    // hold point that moves. At a blend of 0.25 it is a quarter of the way there.
    held->set_position(VeltoEngine::Vector3::Lerp(pickUpPosition, holdPoint->get_position(), holdBlend));
    held->set_rotation(VeltoEngine::Quaternion::Lerp(pickUpRotation, holdPoint->get_rotation(), holdBlend));
}

// Compares pointers, which shows that it is the same object but not that it is still there; the
// handlers therefore test IsPresent after this.
bool TwoHandPickUpDemo::IsOwnLeftHand(int32_t effectorKind, InteractionObjectComponent* object) const
{
    return effectorKind == kLeftHand && object == interactionObject.Get();
}

void TwoHandPickUpDemo::OnStarted(int32_t effectorKind, InteractionObjectComponent* object)
{
    if (!IsOwnLeftHand(effectorKind, object))
        return;
    // The subclass turns the pivot before the hold point is set, and before the references below
    // are checked, so it cannot count on them having been tested.
    PrepareHold();
    if (!IsPresent(holdPoint.Get()) || !IsPresent(interactionObject.Get()))
        managed::RaiseNullReferenceException();
    // Gives the hold point the object's present rotation, so that the blend turns the object only
    // as far as the hold point or the object has turned since.
    holdPoint->set_rotation(TransformOf(interactionObject.Get())->get_rotation());
}

void TwoHandPickUpDemo::OnPaused(int32_t effectorKind, InteractionObjectComponent* object)
{
    if (!IsOwnLeftHand(effectorKind, object))
        return;
    if (!IsPresent(interactionObject.Get()) || !IsPresent(interactionSystem.Get()))
        managed::RaiseNullReferenceException();
    const managed::Ref<VeltoEngine::Transform> held = TransformOf(interactionObject.Get());
    // The second argument keeps the world pose, so the object does not jump when it becomes a
    // child of the interaction system's transform and starts to move along with it.
    held->SetParent(TransformOf(interactionSystem.Get()).Get(), true);
    managed::Ref<VeltoEngine::Rigidbody> body = interactionObject->GetComponent<VeltoEngine::Rigidbody>();
    // While kinematic the body is not driven by forces, which would otherwise work against the
    // pose that FrameEntry sets. An object without a body is carried just the same.
    if (IsPresent(body.Get()))
        body->set_isKinematic(true);
    pickUpPosition = held->get_position();
    pickUpRotation = held->get_rotation();
    // Both values start afresh for each pick-up. A blend left near 1 from an earlier hold would
    // put the object at the hold point in the first frame, with no visible movement from where it
    // was grasped.
    holdBlend = 0.0f;
    holdBlendVelocity = 0.0f;
}

void TwoHandPickUpDemo::OnResumed(int32_t effectorKind, InteractionObjectComponent* object)
{
    if (!IsOwnLeftHand(effectorKind, object))
        return;
    if (!IsPresent(interactionObject.Get()))
        managed::RaiseNullReferenceException();
    // The object goes to the top level of the scene, keeping its world pose, and not back to a
    // parent it had before the pick-up.
    TransformOf(interactionObject.Get())->SetParent(nullptr, true);
    managed::Ref<VeltoEngine::Rigidbody> body = interactionObject->GetComponent<VeltoEngine::Rigidbody>();
    // Hands the object back to the physics simulation, so it can fall from where it was released.
    if (IsPresent(body.Get()))
        body->set_isKinematic(false);
}
} // namespace Posing
