#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"

// The base of every IK component: it decides when the component's solver
// runs. It restores the bones to their default local pose before the
// frame's animation writes them (in the physics step when the figure
// animates there) and solves after the animation, every frame, at a fixed
// interval of game time, or once after each run of physics steps.
// Disable takes a component out of that schedule; whoever disabled it then
// drives the solver through InitializeSolver, UpdateSolver and
// FixTransforms. Subclasses override the three hooks only.
namespace Posing
{
class IkComponentRoot : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(IkComponentRoot, VeltoEngine::MonoBehaviour)

public:
    // Sets the component up (once), then disables it: on return the solver
    // has its bones and nothing solves by itself any more.
    void Disable();
    // One-time set-up: finds the figure's animation, then the set-up hook.
    void SetUp();
    // Looks for an animator or a legacy animation on start's object, in its
    // active children when searchChildren (the start transform only), then
    // on each parent in turn, stopping at the first found. A null start
    // raises the null-reference failure.
    void FindAnimatorUpwards(VeltoEngine::Transform* start, bool searchChildren);
    bool HasAnimator();
    // Whether the figure animates in the physics step; a present animator
    // decides before a legacy animation.
    bool get_AnimatesOnPhysics();

    // The hooks under the names the app calls them by.
    void InitializeSolver() { OnSetUpSolver(); }
    void UpdateSolver() { OnSolve(); }
    void FixTransforms() { OnRestoreBones(); }

    // The engine-called entries: set-up on the first frame, the restore
    // before animation (each frame or each physics step), the solve after it.
    void StartEntry();
    void FrameEntry();
    void PhysicsStepEntry();
    void LateFrameEntry();

    float updateInterval = 0.0f;
    bool restoreBonesEachFrame = true;
    float lastSolveTime = 0.0f;
    managed::Ref<VeltoEngine::Behaviour> animator;
    managed::Ref<VeltoEngine::Behaviour> legacyAnimation;
    bool physicsStepPending = false;
    bool isSetUp = false;

protected:
    IkComponentRoot() = default;

    // Sets the component's solver up for the component's transform.
    virtual void OnSetUpSolver() {}
    // Runs the solver once.
    virtual void OnSolve() {}
    // Writes the bones' stored default local pose back.
    virtual void OnRestoreBones() {}

private:
    void Start() { StartEntry(); }
    void Update() { FrameEntry(); }
    void FixedUpdate() { PhysicsStepEntry(); }
    void LateUpdate() { LateFrameEntry(); }
};
} // namespace Posing
