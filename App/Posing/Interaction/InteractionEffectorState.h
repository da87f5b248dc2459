#pragma once

#include <cstdint>

#include "App/Posing/Components/PoseFollowerBase.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionTargetComponent.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
class IkSolverBase;
class InteractionSystemComponent;

// One effector's half of the interaction system: it runs one interaction
// at a time, blending the effector from the bone's animated pose toward a
// target of the object, playing the object's curves into the solver, firing
// its timed events, pausing, picking the object up and parenting it to the
// bone; once the interaction ends it lets the effector's weights and its
// chain's weights ease back to their defaults.
class InteractionEffectorState final : public managed::Object
{
    MANAGED_CLASS(InteractionEffectorState, managed::Object)

public:
    InteractionEffectorState();
    explicit InteractionEffectorState(int32_t kind);

    int32_t get_EffectorKind() const { return effectorKind; }
    bool get_IsPaused() const { return isPaused; }
    managed::Ref<InteractionObjectComponent> get_InteractionObject() const { return interactionObject; }
    bool get_InInteraction() const { return interactionObject.Get() != nullptr; }
    float get_Progress() const;

    // Takes the solver's effector of the kind (once) and saves its chain's
    // weights as the defaults to return to (every time).
    void Initiate(InteractionSystemComponent* owner, IkSolverBase* solver);
    // One step back toward the defaults while idle; whether it took one.
    bool EaseToDefaults(IkSolverBase* solver, float speed);
    // False when already interacting without the interrupt flag, or when no
    // target can be chosen (or the state has no effector yet).
    bool Begin(InteractionObjectComponent* object, managed::String* tag, float fadeInSeconds, bool interrupt);
    void Step(VeltoEngine::Transform* root, IkSolverBase* solver, float timeScale);
    void Pause();
    void Resume();
    void Stop();
    // After the full-body solve: the bone's rotation toward the goal and the
    // parenting of a picked-up object.
    void OnSolverPostUpdate();
    // Fires the events not yet fired (only those whose time the timer has
    // passed, when asked); a pausing or picking-up one pulls the timer back
    // to its own time.
    void FireDueEvents(bool onlyDue, bool& pickUp, bool& pause);
    void PickUp(VeltoEngine::Transform* root);

    int32_t effectorKind = 0;
    bool isPaused = false;
    managed::Ref<InteractionObjectComponent> interactionObject;
    managed::Ref<PoseFollowerBase> poseFollower;
    managed::Ref<FullBodyEffector> effector;
    float timer = 0.0f;
    float length = 0.0f;
    float fadeWeight = 0.0f;
    float fadeInSpeed = 0.0f;
    managed::Ref<managed::Array<float>> savedChainWeights;
    float recoveryTimer = 0.0f;
    bool pickedUp = false;
    bool defaultsReached = false;
    bool parentOnPostSolve = false;
    VeltoEngine::Vector3 pickUpPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 pausePositionRelative{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion pickUpRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Quaternion pauseRotationRelative{0.0f, 0.0f, 0.0f, 1.0f};
    managed::Ref<InteractionTargetComponent> interactionTarget;
    managed::Ref<VeltoEngine::Transform> target;
    managed::Ref<managed::Array<bool>> eventFired;
    managed::Ref<InteractionSystemComponent> system;

private:
    void ApplyObject(IkSolverBase* solver);
    float ObjectValue(InteractionCurveKind kind);
};

using InteractionEffectorStateArray = managed::Array<managed::Ref<InteractionEffectorState>>;
} // namespace Posing
