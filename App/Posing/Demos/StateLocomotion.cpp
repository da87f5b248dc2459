/*
 * Moves a figure from the movement axes, relative to where a camera looks, and optionally drives
 * its legacy animation. Each step chooses a state from the input, turns the figure, blends
 * velocity and speed, and then moves it. The velocity holds only a blended direction of about unit
 * length or less; the distance covered comes from the separately blended speed. The animated
 * variant runs that whole step first and then reads the state and velocity it left behind, so this
 * order must be kept.
 */
#include "App/Posing/Demos/StateLocomotion.h"

#include <cmath>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

void managed::ClassOf<Posing::LocomotionTurnMode>::Describe(ClassBuilder<Posing::LocomotionTurnMode>& d)
{
    d.Name(Posing::kPosingNamespace, "LocomotionTurnMode", Posing::kAppAssembly).Defines(0, 1);
}
MANAGED_ENUM_DEFINE(Posing::LocomotionTurnMode)

namespace Posing
{
using VeltoEngine::Input;
using VeltoEngine::Quaternion;
using VeltoEngine::Time;
using VeltoEngine::Vector3;

namespace
{
// An exact comparison is enough because the input is normalised, with zero left as zero, and
// turning a zero vector leaves it zero.
bool IsStill(Vector3 v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

float MovementAxis(const char* name)
{
    return Input::GetAxis(managed::String::Create(name).Get());
}
} // namespace

void LocomotionState::Describe(managed::ClassBuilder<LocomotionState>& d)
{
    using namespace managed;
    // A state is a plain object held in the states array, not a component of its own, hence the
    // Serializable mark.
    d.Name(kPosingNamespace, "LocomotionState", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("clipName", &LocomotionState::clipName, kFieldPublic);
    d.Field("playbackSpeed", &LocomotionState::playbackSpeed, kFieldPublic);
    d.Field("moveSpeed", &LocomotionState::moveSpeed, kFieldPublic);
}
MANAGED_CLASS_DEFINE(LocomotionState)

void LocomotionInput::Describe(managed::ClassBuilder<LocomotionInput>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LocomotionInput", kAppAssembly).Flags(kTypeSealed);
    d.Method<&LocomotionInput::GetInputDirection>("GetInputDirection", kMethodPublic | kMethodStatic);
}
MANAGED_CLASS_DEFINE(LocomotionInput)

Vector3 LocomotionInput::GetInputDirection()
{
    Vector3 v(MovementAxis(ContentNames::kHorizontalMoveAxis), 0.0f, MovementAxis(ContentNames::kVerticalMoveAxis));
    // The second line uses z as already changed by the first, so their order matters. Full right
    // (1, 0, 0) becomes (0.9975, 0, 0.05) and full forward (0, 0, 1) becomes (-0.05, 0, 1) before
    // normalising; no input stays zero.
    v.z += std::fabs(v.x) * 0.05f;
    v.x -= std::fabs(v.z) * 0.05f;
    return Vector3::Normalize(v);
}

void StateLocomotion::Describe(managed::ClassBuilder<StateLocomotion>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "StateLocomotion", kAppAssembly);
    d.Field("viewCamera", &StateLocomotion::viewCamera, kFieldPublic);
    d.Field("states", &StateLocomotion::states, kFieldPublic);
    d.Field("idleStateIndex", &StateLocomotion::idleStateIndex, kFieldPublic);
    d.Field("walkStateIndex", &StateLocomotion::walkStateIndex, kFieldPublic);
    d.Field("runStateIndex", &StateLocomotion::runStateIndex, kFieldPublic);
    d.Field("acceleration", &StateLocomotion::acceleration, kFieldPublic);
    d.Field("speedBlend", &StateLocomotion::speedBlend, kFieldPublic);
    d.Field("turnRate", &StateLocomotion::turnRate, kFieldPublic);
    d.Field("turnMode", &StateLocomotion::turnMode, kFieldPublic);
    d.Field("currentState", &StateLocomotion::currentState, kFieldFamily | kFieldNotSerialized);
    d.Field("velocity", &StateLocomotion::velocity, kFieldFamily | kFieldNotSerialized);
    d.Field("speed", &StateLocomotion::speed, kFieldFamily | kFieldNotSerialized);
    // Registered as virtual because the private Update calls it through the C++ virtual, which
    // lets a subclass replace the step without an Update of its own.
    d.Method<&StateLocomotion::UpdateLocomotion>("UpdateLocomotion", kMethodFamily | kMethodVirtual);
    d.Method<&StateLocomotion::GetSpeedFactor>("GetSpeedFactor", kMethodFamily | kMethodVirtual);
    d.Method<&StateLocomotion::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(StateLocomotion)

void StateLocomotion::UpdateLocomotion()
{
    const Vector3 input = LocomotionInput::GetInputDirection();
    int32_t index = idleStateIndex;
    if (!IsStill(input))
        index = Input::GetKey(VeltoEngine::KeyCode::LeftShift) ? runStateIndex : walkStateIndex;
    // The array and its indices are editable fields, so both are checked on each step, before the
    // figure is turned or moved.
    if (!states)
        managed::RaiseNullReferenceException();
    if (index < 0 || index >= states->GetLength())
        managed::RaiseIndexOutOfRangeException();
    currentState = (*states)[index];

    if (!IsPresent(viewCamera.Get()))
        managed::RaiseNullReferenceException();
    Vector3 flatForward = TransformOf(viewCamera.Get())->get_forward();
    // Dropping the height keeps a camera that looks up or down from tilting the movement out of
    // the ground plane.
    flatForward.y = 0.0f;
    const Vector3 direction = Quaternion::LookRotationUp(flatForward) * LocomotionInput::GetInputDirection();

    VeltoEngine::Transform& own = *TransformOf(this);
    const float dt = Time::get_deltaTime();
    // Without input there is no heading to turn to, so the figure keeps facing the way it did.
    if (!IsStill(direction))
    {
        const Vector3 forward = own.get_forward();
        const Vector3 target = Quaternion::FromToRotation(forward, direction) * forward;
        Vector3 turned = forward;
        // With turnRate 7, a frame of 0.02 s and a factor of 1 the amount is 0.14. Here it is the
        // largest angle turned in one step; in the slerp it is the share of the remaining turn. In
        // any other mode turned stays equal to forward.
        if (turnMode == LocomotionTurnMode::RotateTowardsTurn)
            turned = Vector3::RotateTowards(forward, target, dt * turnRate * GetSpeedFactor(), 1.0f);
        else if (turnMode == LocomotionTurnMode::SlerpTurn)
            turned = Vector3::Slerp(forward, target, dt * turnRate * GetSpeedFactor());
        // Flattened again so that the figure stays upright even if its own forward was tilted.
        turned.y = 0.0f;
        own.set_rotation(Quaternion::LookRotationUp(turned));
    }

    // When input stops, direction is zero and the velocity fades instead of ending at once: at
    // acceleration 5 and 0.02 s it loses a tenth per step, so the figure glides to a halt.
    velocity = Vector3::Lerp(velocity, direction, dt * acceleration * GetSpeedFactor());
    // The range check above does not cover an empty entry in the array, so the chosen state itself
    // is tested before use.
    if (!currentState)
        managed::RaiseNullReferenceException();
    speed = VeltoEngine::Mathf::Lerp(speed, currentState->moveSpeed, dt * speedBlend * GetSpeedFactor());
    // GetSpeedFactor changes how fast turning and blending happen, but is not applied to the
    // distance here. A velocity of length 1 at speed 2 over 0.02 s moves the figure 0.04.
    const Vector3 step = velocity * (dt * speed);
    managed::Ref<VeltoEngine::Rigidbody> body = GetComponent<VeltoEngine::Rigidbody>();
    // With a rigid body the position goes through the body; the rotation above is set on the
    // transform in both cases.
    if (IsPresent(body.Get()))
        body->set_position(body->get_position() + step);
    else
        own.set_position(own.get_position() + step);
}

void AnimatedStateLocomotion::Describe(managed::ClassBuilder<AnimatedStateLocomotion>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AnimatedStateLocomotion", kAppAssembly).Flags(kTypeSealed);
    d.Field("speedCurve", &AnimatedStateLocomotion::speedCurve, kFieldPublic);
    d.Method<&AnimatedStateLocomotion::UpdateLocomotion>("UpdateLocomotion", kMethodFamily | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(AnimatedStateLocomotion)

void AnimatedStateLocomotion::UpdateLocomotion()
{
    StateLocomotion::UpdateLocomotion();
    FigureAnimation& animation = GetFigureAnimation();
    managed::Ref<VeltoEngine::Behaviour> legacy = animation.FindLegacyAnimation(this, false);
    // Checked after the base step, so the figure has already moved in this frame when one of these
    // is missing.
    if (!IsPresent(legacy.Get()) || !currentState || !speedCurve)
        managed::RaiseNullReferenceException();
    animation.CrossFade(legacy.Get(), currentState->clipName.Get());
    // The curve is read at the length of the blended direction, roughly 0 to 1, not at units per
    // second. A curve value of 0.5 with a playbackSpeed of 1.2 plays the clip at 0.6.
    animation.SetLegacyStateSpeed(legacy.Get(), currentState->clipName.Get(),
                                  speedCurve->Evaluate(velocity.get_magnitude()) * currentState->playbackSpeed);
}
} // namespace Posing
