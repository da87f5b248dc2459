#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// How the figure turns toward its move direction: by a slerp of its forward,
// or by a rotation of at most a fixed angle per step; other values do not
// turn.
enum class LocomotionTurnMode : int32_t
{
    SlerpTurn = 0,
    RotateTowardsTurn = 1,
};
} // namespace Posing

MANAGED_ENUM(Posing::LocomotionTurnMode)

namespace Posing
{
// One locomotion state: its legacy clip, the clip's playback speed and the
// speed the figure moves at.
class LocomotionState final : public managed::Object
{
    MANAGED_CLASS(LocomotionState, managed::Object)

public:
    LocomotionState() = default;

    managed::Ref<managed::String> clipName;
    float playbackSpeed = 1.0f;
    float moveSpeed = 1.0f;
};

using LocomotionStateArray = managed::Array<managed::Ref<LocomotionState>>;

// Hosts the movement input the locomotion components share.
class LocomotionInput final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(LocomotionInput, VeltoEngine::MonoBehaviour)

public:
    LocomotionInput() = default;

    // ("Horizontal", 0, "Vertical") with a slight forward bias, normalised
    // (zero stays zero).
    static VeltoEngine::Vector3 GetInputDirection();
};

// Keyboard locomotion of a simple demo figure: the input, turned by the
// camera's flat forward, picks idle, walk or run (left shift held), turns
// the figure toward it and moves it (through its rigid body when it has
// one) at the state's speed. Its step runs on "Update". Main thread only.
class StateLocomotion : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(StateLocomotion, VeltoEngine::MonoBehaviour)

public:
    StateLocomotion() = default;

    virtual void UpdateLocomotion();
    // Multiplies every rate of the step; 1 here.
    virtual float GetSpeedFactor() { return 1.0f; }

    managed::Ref<VeltoEngine::Component> viewCamera;
    managed::Ref<LocomotionStateArray> states;
    int32_t idleStateIndex = 0;
    int32_t walkStateIndex = 1;
    int32_t runStateIndex = 2;
    float acceleration = 5.0f;
    float speedBlend = 3.0f;
    float turnRate = 7.0f;
    LocomotionTurnMode turnMode = LocomotionTurnMode::SlerpTurn;
    managed::Ref<LocomotionState> currentState;
    VeltoEngine::Vector3 velocity{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;

private:
    void Update() { UpdateLocomotion(); }
};

// The locomotion with the legacy animation playing the current state's clip,
// its speed following the movement through speedCurve.
class AnimatedStateLocomotion final : public StateLocomotion
{
    MANAGED_CLASS(AnimatedStateLocomotion, StateLocomotion)

public:
    AnimatedStateLocomotion() = default;

    void UpdateLocomotion() override;

    managed::Ref<VeltoEngine::AnimationCurve> speedCurve;
};
} // namespace Posing
