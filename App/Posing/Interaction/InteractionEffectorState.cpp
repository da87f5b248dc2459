/*
 * Carries one effector through an interaction, frame by frame. Initiate must come first, as it
 * binds the effector and stores the chain weights; Begin then picks a target and resets the clock.
 * Step advances timer and fadeWeight, fires due events, writes the blended goal into the effector
 * and plays the object's curves into the solver, so it belongs before the solve, while
 * OnSolverPostUpdate finishes the work on the solved bone. interactionObject doubles as the
 * running flag: Begin sets it, Stop clears it, and EaseToDefaults works only while it is null.
 */
#include "App/Posing/Interaction/InteractionEffectorState.h"

#include "App/Posing/Interaction/EffectorLookup.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Time;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void InteractionEffectorState::Describe(managed::ClassBuilder<InteractionEffectorState>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionEffectorState", kAppAssembly).Flags(kTypeSealed).Serializable();
    // The fields are registered as private and not serialized, although the C++ members are
    // public: this is run-time state that the constructor, Initiate and Begin fill.
    d.Field("effectorKind", &InteractionEffectorState::effectorKind, kFieldPrivate | kFieldNotSerialized);
    d.Field("isPaused", &InteractionEffectorState::isPaused, kFieldPrivate | kFieldNotSerialized);
    d.Field("interactionObject", &InteractionEffectorState::interactionObject, kFieldPrivate | kFieldNotSerialized);
    d.Field("poseFollower", &InteractionEffectorState::poseFollower, kFieldPrivate | kFieldNotSerialized);
    d.Field("effector", &InteractionEffectorState::effector, kFieldPrivate | kFieldNotSerialized);
    d.Field("timer", &InteractionEffectorState::timer, kFieldPrivate | kFieldNotSerialized);
    d.Field("length", &InteractionEffectorState::length, kFieldPrivate | kFieldNotSerialized);
    d.Field("fadeWeight", &InteractionEffectorState::fadeWeight, kFieldPrivate | kFieldNotSerialized);
    d.Field("fadeInSpeed", &InteractionEffectorState::fadeInSpeed, kFieldPrivate | kFieldNotSerialized);
    d.Field("savedChainWeights", &InteractionEffectorState::savedChainWeights, kFieldPrivate | kFieldNotSerialized);
    d.Field("recoveryTimer", &InteractionEffectorState::recoveryTimer, kFieldPrivate | kFieldNotSerialized);
    d.Field("pickedUp", &InteractionEffectorState::pickedUp, kFieldPrivate | kFieldNotSerialized);
    d.Field("defaultsReached", &InteractionEffectorState::defaultsReached, kFieldPrivate | kFieldNotSerialized);
    d.Field("parentOnPostSolve", &InteractionEffectorState::parentOnPostSolve, kFieldPrivate | kFieldNotSerialized);
    d.Field("pickUpPosition", &InteractionEffectorState::pickUpPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("pausePositionRelative", &InteractionEffectorState::pausePositionRelative, kFieldPrivate | kFieldNotSerialized);
    d.Field("pickUpRotation", &InteractionEffectorState::pickUpRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("pauseRotationRelative", &InteractionEffectorState::pauseRotationRelative, kFieldPrivate | kFieldNotSerialized);
    d.Field("interactionTarget", &InteractionEffectorState::interactionTarget, kFieldPrivate | kFieldNotSerialized);
    d.Field("target", &InteractionEffectorState::target, kFieldPrivate | kFieldNotSerialized);
    d.Field("eventFired", &InteractionEffectorState::eventFired, kFieldPrivate | kFieldNotSerialized);
    d.Field("system", &InteractionEffectorState::system, kFieldPrivate | kFieldNotSerialized);
    d.Method<&InteractionEffectorState::get_EffectorKind>("get_EffectorKind");
    d.Method<&InteractionEffectorState::get_IsPaused>("get_IsPaused");
    d.Method<&InteractionEffectorState::get_InteractionObject>("get_InteractionObject");
    d.Method<&InteractionEffectorState::get_InInteraction>("get_InInteraction");
    d.Method<&InteractionEffectorState::get_Progress>("get_Progress");
    d.Method<&InteractionEffectorState::Initiate>("Initiate").Params({"owner", "solver"});
    d.Method<&InteractionEffectorState::EaseToDefaults>("EaseToDefaults").Params({"solver", "speed"});
    d.Method<&InteractionEffectorState::Begin>("Begin").Params({"object", "tag", "fadeInSeconds", "interrupt"});
    d.Method<&InteractionEffectorState::Step>("Step").Params({"root", "solver", "timeScale"});
    d.Method<&InteractionEffectorState::Pause>("Pause");
    d.Method<&InteractionEffectorState::Resume>("Resume");
    d.Method<&InteractionEffectorState::Stop>("Stop");
    d.Method<&InteractionEffectorState::OnSolverPostUpdate>("OnSolverPostUpdate");
    d.Method<&InteractionEffectorState::FireDueEvents>("FireDueEvents").Params({"onlyDue", "pickUp", "pause"});
    d.Method<&InteractionEffectorState::PickUp>("PickUp").Params({"root"});
}
MANAGED_CLASS_DEFINE(InteractionEffectorState)

namespace
{
void Raise(const Ref<InteractionEventHandler>& handler, int32_t kind, InteractionObjectComponent* object)
{
    // Held by value: a subscriber may replace the field while it runs.
    if (handler)
        handler->Invoke(kind, object);
}
} // namespace

InteractionEffectorState::InteractionEffectorState() : InteractionEffectorState(0) {}

// The four slots hold the chain weights in the order Initiate writes them. The empty eventFired
// array gives FireDueEvents something to walk before the first Begin.
InteractionEffectorState::InteractionEffectorState(int32_t kind)
    : effectorKind(kind), savedChainWeights(managed::NewArray<float>(4)), eventFired(managed::NewArray<bool>(0))
{
}

// Runs from 0 to 1 in timer seconds: a timer of 0.5 in a length of 2 gives 0.25. The length test
// also keeps an object of zero length from dividing by zero.
float InteractionEffectorState::get_Progress() const
{
    if (!get_InInteraction() || length == 0.0f)
        return 0.0f;
    return timer / length;
}

void InteractionEffectorState::Initiate(InteractionSystemComponent* owner, IkSolverBase* solver)
{
    system = owner;
    // The lookup is repeated on later calls for as long as the solver has offered no effector;
    // once one is found, it and its pose follower are kept.
    if (!effector)
    {
        effector = EffectorOfKind(solver, effectorKind);
        poseFollower = effector && IsPresent(effector->bone.Get()) ? effector->bone->GetComponent<PoseFollowerBase>() : nullptr;
    }
    // Whatever the chain holds now becomes the resting state that EaseToDefaults returns to, so
    // call this while no interaction has altered those weights. The slot order here must match the
    // pointer array in EaseToDefaults.
    const Ref<BodyChain> chain = ChainOfEffectorKind(solver, effectorKind);
    if (!chain)
        return;
    (*savedChainWeights)[0] = chain->pullWeight;
    (*savedChainWeights)[1] = chain->pushStrength;
    (*savedChainWeights)[2] = chain->parentPushShare;
    (*savedChainWeights)[3] = chain->reachStrength;
}

bool InteractionEffectorState::Begin(InteractionObjectComponent* object, managed::String* tag, float fadeInSeconds, bool interrupt)
{
    // A state never initiated has no effector to drive (and no bone to
    // blend from).
    if (!effector || !IsPresent(effector->bone.Get()))
        return false;
    // An idle effector starts from the bone's present pose. With interrupt set, a running
    // interaction is replaced without passing through Stop, so neither its remaining events nor
    // interactionStopped are raised.
    if (!get_InInteraction())
    {
        effector->position = effector->bone->get_position();
        effector->rotation = effector->bone->get_rotation();
    }
    else if (!interrupt)
        return false;

    // The choice stays in a local until it is known to be present, so a refusal leaves the target
    // and object of a running interaction as they were.
    const Ref<Transform> chosen = object->GetTarget(effectorKind, tag);
    if (!IsPresent(chosen.Get()))
        return false;
    target = chosen;
    interactionTarget = chosen->GetComponent<InteractionTargetComponent>();
    interactionObject = object;
    if (system)
        Raise(system->interactionStarted, effectorKind, object);

    // A new array, not a cleared one: a FireDueEvents loop still running from an event handler
    // keeps marking its own old array.
    const int32_t eventCount = object->timedEvents ? object->timedEvents->GetLength() : 0;
    eventFired = managed::NewArray<bool>(eventCount);

    if (IsPresent(poseFollower.Get()))
    {
        // A follower with no source yet starts from weight 0; one that already had a source keeps
        // its weight, and Step blends on from there.
        if (!IsPresent(poseFollower->sourceRoot.Get()))
            poseFollower->weight = 0.0f;
        // Only a target that carries an InteractionTargetComponent serves as a pose source. The
        // mapping depends on the source just assigned, so it is built after it.
        poseFollower->sourceRoot = IsPresent(interactionTarget.Get()) ? target : nullptr;
        poseFollower->BuildMapping();
    }

    timer = 0.0f;
    fadeWeight = 0.0f;
    // The speed is weight per second: a fade of 0.25 s gives 4. Zero or negative times give 1000,
    // which completes the fade within the first frame of a millisecond or longer.
    fadeInSpeed = fadeInSeconds > 0.0f ? 1.0f / fadeInSeconds : 1000.0f;
    length = object->get_length();
    isPaused = false;
    pickedUp = false;
    pickUpPosition = Vector3::get_zero();
    pickUpRotation = Quaternion::get_identity();
    // Turns the target toward the bone once at the start; Step repeats this each frame unless the
    // target is marked rotateOnce.
    if (IsPresent(interactionTarget.Get()))
        interactionTarget->RotateTo(effector->bone->get_position());
    return true;
}

void InteractionEffectorState::ApplyObject(IkSolverBase* solver)
{
    interactionObject->Apply(solver, effectorKind, interactionTarget.Get(), timer, fadeWeight);
}

// Samples the curve at the timer without fadeWeight, which the callers blend in themselves;
// ApplyObject hands fadeWeight to the object instead.
float InteractionEffectorState::ObjectValue(InteractionCurveKind kind)
{
    return interactionObject->GetValue(kind, interactionTarget.Get(), timer);
}

void InteractionEffectorState::Step(Transform* root, IkSolverBase* solver, float timeScale)
{
    if (!get_InInteraction())
        return;
    if (IsPresent(interactionTarget.Get()) && !interactionTarget->rotateOnce)
        interactionTarget->RotateTo(effector->bone->get_position());

    // While paused, the timer and the fade stand still, no events fire and the end is not tested,
    // so the interaction lasts until Resume or Stop. The goal is rebuilt from the offsets Pause
    // stored, so it follows a moving target.
    if (isPaused)
    {
        effector->position = target->TransformPoint(pausePositionRelative);
        effector->rotation = target->get_rotation() * pauseRotationRelative;
        ApplyObject(solver);
        return;
    }

    const float deltaTime = Time::get_deltaTime();
    // Time scale and the target's multiplier affect only the timer: a 0.02 s frame at scale 1 and
    // multiplier 1.5 adds 0.03. The fade below uses plain frame time, so its duration does not
    // change with them.
    timer += deltaTime * timeScale * (IsPresent(interactionTarget.Get()) ? interactionTarget->speedMultiplier : 1.0f);
    fadeWeight = Mathf::Clamp01(fadeWeight + deltaTime * fadeInSpeed);

    bool pickUp = false;
    bool pause = false;
    FireDueEvents(true, pickUp, pause);
    // An event's message or start handler may have stopped the interaction.
    if (!get_InInteraction())
        return;

    // After a pick-up the goal is the frozen pose. The object then hangs on the bone, and a target
    // moving along with it would make the effector chase itself.
    const Vector3 goalPosition = pickedUp ? pickUpPosition : target->get_position();
    const Quaternion goalRotation = pickedUp ? pickUpRotation : target->get_rotation();
    // The blend starts from the bone's current pose, not last frame's goal: fadeWeight 0 leaves
    // the animation as it is and 1 reaches the goal.
    effector->position = Vector3::Lerp(effector->bone->get_position(), goalPosition, fadeWeight);
    effector->rotation = Quaternion::Lerp(effector->bone->get_rotation(), goalRotation, fadeWeight);
    ApplyObject(solver);

    // Both calls record the effector's pose, so they wait until this frame's goal has been
    // written. When both are due, the pick-up goes first.
    if (pickUp)
        PickUp(root);
    if (pause)
        Pause();
    // Starts from the follower's own weight, so the change builds up over frames and a new
    // interaction does not make the fingers jump.
    if (IsPresent(poseFollower.Get()))
        poseFollower->weight = Mathf::Lerp(poseFollower->weight, ObjectValue(InteractionCurveKind::PoseFollowWeight), fadeWeight);
    if (timer >= length)
        Stop();
}

void InteractionEffectorState::FireDueEvents(bool onlyDue, bool& pickUp, bool& pause)
{
    pickUp = false;
    pause = false;
    // Local references keep the object and the flags alive through the loop, since a handler may
    // call Stop, which clears interactionObject, or Begin, which replaces eventFired.
    const Ref<InteractionObjectComponent> object = interactionObject;
    const Ref<managed::Array<bool>> fired = eventFired;
    for (int32_t i = 0; i < fired->GetLength(); ++i)
    {
        if ((*fired)[i])
            continue;
        // The object's events may have been replaced since the start.
        if (!object->timedEvents || i >= object->timedEvents->GetLength() || !(*object->timedEvents)[i])
            continue;
        const Ref<InteractionTimedEvent> event = (*object->timedEvents)[i];
        // The timer must be strictly past the event: one at 0.5 s waits at 0.5 and fires at 0.53.
        // Stop passes false, so events not yet reached fire as well.
        if (onlyDue && event->time >= timer)
            continue;
        event->Activate(effector->bone.Get());
        if (event->picksUp)
        {
            if (timer >= event->time)
                timer = event->time;
            pickUp = true;
        }
        if (event->pauses)
        {
            // Pulls an overshoot back so the pause holds exactly at the event: 0.53 becomes 0.5. A
            // later entry at 0.52 then waits until the timer passes it again. The test keeps Stop
            // from moving the timer forward to an event it had not reached.
            if (timer >= event->time)
                timer = event->time;
            pause = true;
        }
        if (system && system->timedEventFired)
            system->timedEventFired->Invoke(effectorKind, object.Get(), event.Get());
        (*fired)[i] = true;
    }
}

void InteractionEffectorState::Pause()
{
    if (!get_InInteraction())
        return;
    isPaused = true;
    // Stores the pose in the target's own space, which Step turns back into world space. With
    // rotations about one axis, a target at 90 degrees and an effector at 120 store 30; if the
    // target turns to 100, the effector goes to 130.
    pausePositionRelative = target->InverseTransformPoint(effector->position);
    pauseRotationRelative = Quaternion::Inverse(target->get_rotation()) * effector->rotation;
    if (system)
        Raise(system->interactionPaused, effectorKind, interactionObject.Get());
}

void InteractionEffectorState::Resume()
{
    if (!get_InInteraction())
        return;
    // The timer was left where it stood, so Step carries on from the paused moment.
    isPaused = false;
    if (system)
        Raise(system->interactionResumed, effectorKind, interactionObject.Get());
}

// Freezes the effector's current pose as the goal and makes the object's body kinematic, so
// physics no longer moves it. Parenting is only requested here: OnSolverPostUpdate does it once
// the bone has its solved pose.
void InteractionEffectorState::PickUp(Transform*)
{
    pickUpPosition = effector->position;
    pickUpRotation = effector->rotation;
    parentOnPostSolve = true;
    pickedUp = true;

    const Ref<Transform> held = interactionObject->get_TargetsRoot();
    const Ref<VeltoEngine::Rigidbody> body = held->GetComponent<VeltoEngine::Rigidbody>();
    if (IsPresent(body.Get()))
    {
        if (!body->get_isKinematic())
            body->set_isKinematic(true);
        const Ref<VeltoEngine::Collider> own = held->GetComponent<VeltoEngine::Collider>();
        if (IsPresent(own.Get()))
        {
            // Makes the object's own collider ignore the solid colliders found in its hierarchy;
            // triggers and the own collider itself are skipped.
            const Ref<VeltoEngine::ArrayOf<VeltoEngine::Collider>> colliders = held->GetComponentsInChildren<VeltoEngine::Collider>();
            for (const Ref<VeltoEngine::Collider>& collider : *colliders)
                if (IsPresent(collider.Get()) && collider.Get() != own.Get() && !collider->get_isTrigger())
                    VeltoEngine::Physics::IgnoreCollision(own.Get(), collider.Get(), true);
        }
    }
    if (system)
        Raise(system->interactionPickedUp, effectorKind, interactionObject.Get());
}

void InteractionEffectorState::Stop()
{
    if (!get_InInteraction())
        return;
    bool pickUp = false;
    bool pause = false;
    // Runs while interactionObject and target are still set, because firing and the handlers need
    // them. The two results are ignored: an interaction that is ending neither picks up nor
    // pauses.
    FireDueEvents(false, pickUp, pause);
    if (system)
        Raise(system->interactionStopped, effectorKind, interactionObject.Get());
    if (IsPresent(interactionTarget.Get()))
        interactionTarget->ResetRotation();
    interactionObject = nullptr;
    fadeWeight = 0.0f;
    timer = 0.0f;
    isPaused = false;
    target = nullptr;
    // Arms EaseToDefaults, which counts recoveryTimer down from 1 to 0 over the following idle
    // calls.
    defaultsReached = false;
    recoveryTimer = 1.0f;
    // After a pick-up the follower keeps its weight, so the hand stays closed around the object it
    // still holds.
    if (IsPresent(poseFollower.Get()) && !pickedUp)
        poseFollower->weight = 0.0f;
    pickedUp = false;
}

void InteractionEffectorState::OnSolverPostUpdate()
{
    if (!get_InInteraction())
        return;
    const Ref<Transform> bone = effector->bone;
    const float boneWeight = ObjectValue(InteractionCurveKind::BoneRotationWeight) * fadeWeight;
    if (boneWeight > 0.0f)
    {
        const Quaternion goal = pickedUp ? pickUpRotation : effector->rotation;
        // Squaring softens low weights: 0.5 turns the bone only a quarter of the way to the goal,
        // while 1 still reaches it fully.
        const Quaternion rotation = Quaternion::Slerp(bone->get_rotation(), goal, boneWeight * boneWeight);
        const Ref<Transform> parent = bone->get_parent();
        // Converts the world rotation into the parent's space; for a bone without a parent the two
        // are the same.
        bone->set_localRotation(IsPresent(parent.Get()) ? Quaternion::Inverse(parent->get_rotation()) * rotation : rotation);
    }
    if (parentOnPostSolve)
    {
        const Ref<Transform> held = interactionObject->get_TargetsRoot();
        held->SetParent(bone.Get(), true);
        // SetParent keeps the world pose, so get_position still gives the place before parenting.
        // The offset from the pick-up pose becomes the local position: with an unrotated pick-up
        // at (0, 1, 0) and the object at (0, 1, 0.2), it is (0, 0, 0.2), whatever pose the solve
        // gave the bone.
        held->set_localPosition(Quaternion::Inverse(pickUpRotation) * (held->get_position() - pickUpPosition));
        parentOnPostSolve = false;
    }
}

bool InteractionEffectorState::EaseToDefaults(IkSolverBase* solver, float speed)
{
    if (get_InInteraction() || isPaused || defaultsReached || !effector)
        return false;
    // At speed 1 the timer falls by the frame time, so recovery takes about a second. Each call
    // multiplies what is left by the timer, so the easing compounds: with 0.1 s frames a weight of
    // 1 goes to 0.9, then to 0.72. At timer 0 the effector weights are exactly 0 and the chain
    // weights sit on their saved values.
    recoveryTimer = Mathf::Clamp01(recoveryTimer - Time::get_deltaTime() * speed);
    // Chain weights are eased back only for end effectors; other kinds ease just their position
    // and rotation weights.
    if (effector->isEndEffector)
    {
        const Ref<BodyChain> chain = ChainOfEffectorKind(solver, effectorKind);
        if (chain)
        {
            float* weights[4] = {&chain->pullWeight, &chain->pushStrength, &chain->parentPushShare, &chain->reachStrength};
            for (int32_t i = 0; i < 4; ++i)
                *weights[i] = (*savedChainWeights)[i] + (*weights[i] - (*savedChainWeights)[i]) * recoveryTimer;
        }
    }
    effector->positionWeight *= recoveryTimer;
    effector->rotationWeight *= recoveryTimer;
    if (recoveryTimer <= 0.0f)
        defaultsReached = true;
    return true;
}
} // namespace Posing
