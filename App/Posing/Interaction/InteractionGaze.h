#pragma once

#include "App/Posing/Components/LookAtIkComponent.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
// The head-look companion of an interaction system: when an interaction
// starts it looks at the object until a stop time. It drives a "Look At IK"
// component by hand (the component no longer solves by itself): it fades
// the look-at solver's weight in and out, glides the solver's target toward
// the real one, and splits the look into the spine before the full-body
// solve and the head and eyes after it, so the body's reach does not undo
// the head's turn.
class InteractionGaze final : public managed::Object
{
    MANAGED_CLASS(InteractionGaze, managed::Object)

public:
    // Looks at the target until the engine time reaches the stop time. A
    // gaze that has faded out starts its glide in front of the figure.
    void Look(VeltoEngine::Transform* target, float stopTime);
    // Once per frame: fades the weight and glides the target.
    void Tick();
    // Before the full-body solve: the spine alone.
    void SolveSpine();
    // After it: the head and eyes alone.
    void SolveHead();

    managed::Ref<LookAtIkComponent> lookAtComponent;
    float glideSpeed = 5.0f;
    float fadeSpeed = 1.0f;
    managed::Ref<VeltoEngine::Transform> lookTarget;
    float stopTime = 0.0f;
    float weight = 0.0f;
    bool activeThisFrame = false;

private:
    // The component's look-at solver; null without a component or solver.
    LookAtSolver* Solver() const;
};
} // namespace Posing
