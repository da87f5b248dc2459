#pragma once

#include <cstdint>

#include "App/Posing/Interaction/InteractionCurveKind.h"
#include "App/Posing/Interaction/InteractionTargetComponent.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
class IkSolverBase;

// One authored curve (of interaction time in seconds) and what it drives.
class InteractionWeightCurve final : public managed::Object
{
    MANAGED_CLASS(InteractionWeightCurve, managed::Object)

public:
    // The curve's value at the time; 0 without a curve.
    float GetValue(float time);

    InteractionCurveKind kind = InteractionCurveKind::PositionWeight;
    managed::Ref<VeltoEngine::AnimationCurve> curve;
};

// Lets one authored curve drive a second kind, scaled.
class InteractionMultiplier final : public managed::Object
{
    MANAGED_CLASS(InteractionMultiplier, managed::Object)

public:
    // The curve's value at the time times the multiplier.
    float GetValue(InteractionWeightCurve* weightCurve, float time);

    InteractionCurveKind sourceKind = InteractionCurveKind::PositionWeight;
    float multiplier = 1.0f;
    InteractionCurveKind resultKind = InteractionCurveKind::PositionWeight;
};

// A cross-fade of an animator or a legacy animation to a state when a
// timed event fires.
class InteractionAnimationAction final : public managed::Object
{
    MANAGED_CLASS(InteractionAnimationAction, managed::Object)

public:
    // A pick-up also switches the animator's root motion off, so that the
    // figure holding the object does not walk off with the animation.
    void Activate(bool picksUp);

    managed::Ref<VeltoEngine::Behaviour> animator;
    managed::Ref<VeltoEngine::Behaviour> legacyAnimation;
    managed::Ref<managed::String> stateName;
    float crossFadeSeconds = 0.3f;
    int32_t layer = 0;
    bool resetTime = false;
};

// A message sent to a game object when a timed event fires, with the
// effector's bone as its argument; the recipient must have a receiver.
class InteractionMessage final : public managed::Object
{
    MANAGED_CLASS(InteractionMessage, managed::Object)

public:
    // Nothing without a recipient or a function name.
    void Send(VeltoEngine::Transform* bone);

    managed::Ref<managed::String> functionName;
    managed::Ref<VeltoEngine::GameObject> recipient;
};

using InteractionAnimationActionArray = managed::Array<managed::Ref<InteractionAnimationAction>>;
using InteractionMessageArray = managed::Array<managed::Ref<InteractionMessage>>;

// What happens at a time of the interaction: a pause, a pick-up, animation
// cross-fades and messages.
class InteractionTimedEvent final : public managed::Object
{
    MANAGED_CLASS(InteractionTimedEvent, managed::Object)

public:
    // The animation actions in order, then the messages.
    void Activate(VeltoEngine::Transform* bone);

    float time = 0.0f;
    bool pauses = false;
    bool picksUp = false;
    managed::Ref<InteractionAnimationActionArray> animationActions;
    managed::Ref<InteractionMessageArray> messages;
};

using InteractionWeightCurveArray = managed::Array<managed::Ref<InteractionWeightCurve>>;
using InteractionMultiplierArray = managed::Array<managed::Ref<InteractionMultiplier>>;
using InteractionTimedEventArray = managed::Array<managed::Ref<InteractionTimedEvent>>;
using InteractionTargetArray = managed::Array<managed::Ref<InteractionTargetComponent>>;

// "Interaction Object": one thing a figure can interact with. Where each
// effector goes (the target components below it), how the solver's weights
// change over the interaction's time (weight curves and multipliers), what
// happens at given times (timed events), where the head looks and what is
// picked up. It keeps no state of an interaction: the effector state that
// runs one keeps the timer and calls Apply every frame.
class InteractionObjectComponent final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(InteractionObjectComponent, VeltoEngine::MonoBehaviour)

public:
    InteractionObjectComponent();

    managed::Ref<VeltoEngine::Transform> get_LookAtTarget();
    managed::Ref<VeltoEngine::Transform> get_TargetsRoot();
    float get_length() const { return length; }
    managed::Ref<InteractionTargetArray> get_targets() const { return targets; }

    // The length from the curves' last keys and the events' times (never
    // shorter than it was), and the target components below the targets
    // root.
    void Initiate();
    // The first target of the effector kind whose game object carries the
    // tag (any tag when the tag is empty); the own transform when none.
    managed::Ref<VeltoEngine::Transform> GetTarget(int32_t effectorKind, managed::String* tag);
    managed::Ref<VeltoEngine::Transform> GetTarget(int32_t effectorKind);

    // Plays every weight curve, then every multiplier, into the solver's
    // effector of the kind, by the weight (times the target's multiplier of
    // each kind).
    void Apply(IkSolverBase* solver, int32_t effectorKind, InteractionTargetComponent* target, float time, float weight);
    // The value of the kind at the time: its weight curve's, else that of
    // the first multiplier that results in it; 0 when neither exists.
    float GetValue(InteractionCurveKind kind, InteractionTargetComponent* target, float time);
    void ApplyValue(IkSolverBase* solver, int32_t effectorKind, InteractionCurveKind kind, float value, float weight);

    int32_t GetWeightCurveIndex(InteractionCurveKind kind);
    int32_t GetMultiplierIndex(InteractionCurveKind kind);

    managed::Ref<VeltoEngine::Transform> lookAtTargetOverride;
    managed::Ref<VeltoEngine::Transform> targetsRootOverride;
    managed::Ref<VeltoEngine::Transform> positionOffsetSpace;
    managed::Ref<InteractionWeightCurveArray> weightCurves;
    managed::Ref<InteractionMultiplierArray> multipliers;
    managed::Ref<InteractionTimedEventArray> timedEvents;
    float length = 0.0f;
    managed::Ref<InteractionTargetArray> targets;

private:
    void Start();
    void WarnAboutMultiplier(const char* before, InteractionCurveKind kind, const char* after);
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
