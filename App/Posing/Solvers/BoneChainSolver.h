#pragma once

#include <cstdint>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// The base of the solvers that work on one ordered chain of bones, from the
// bone nearest the root to the end that reaches for the target: the bone
// array, the iteration controls, the chain's validity test, the measuring of
// lengths and axes at set-up, and the offset that gets a chain stretched
// straight at its target out of its dead position.
class BoneChainSolver : public IkSolverBase
{
    MANAGED_CLASS(BoneChainSolver, IkSolverBase)

public:
    bool CheckValid(bool log) override;
    managed::Ref<PointBaseArray> CollectPoints() override;
    managed::Ref<IkPointBase> FindPoint(VeltoEngine::Transform* bone) override;
    void FixTransforms() override;
    void StoreDefaultLocalState() override;

    // What the chain must satisfy, by solver.
    virtual int32_t get_MinimumBoneCount() { return 2; }
    virtual bool get_AllowsZeroLengthBones() { return true; }
    virtual bool get_AllowsSharedParent() { return false; }
    // From the first bone to the last, in the first bone's space.
    virtual VeltoEngine::Vector3 get_LocalEndDirection();

    // Stores the bones (a new record array only when the count changes) and
    // sets the solver up on the root; whether it is initialized now.
    bool SetBones(TransformArray* transforms, VeltoEngine::Transform* rootTransform);
    // Lengths, axes and the chain's length from the current pose; every limit
    // but the last bone's is disabled, as the solver applies them itself.
    void MeasureBones();
    // How far the end direction moved since it was last recorded (squared).
    float get_EndDirectionChange();
    // The chain is stretched nearly straight at a target no farther than its
    // end, so no turn toward the target bends it.
    bool IsStraightChainCase();
    // Zero unless the chain is in that case; then a sideways push of half the
    // second-to-last bone's length, across its hinge when it has one.
    VeltoEngine::Vector3 StraightChainOffset();

    managed::Ref<VeltoEngine::Transform> targetTransform;
    float tolerance = 0.0f;
    int32_t maxIterations = 4;
    bool applyRotationLimits = true;
    managed::Ref<PointArray> bones;
    VeltoEngine::Vector3 lastEndDirection{0.0f, 0.0f, 0.0f};
    float chainLength = 0.0f;

protected:
    BoneChainSolver();

    void OnInitialize() override {}
    void OnUpdate() override {}

    // One pass of a solver toward a goal.
    using ChainSolveStep = void (*)(BoneChainSolver& solver, VeltoEngine::Vector3 goal);
    // Up to maxIterations passes toward targetPosition, the first aimed at the
    // target plus `offset`. Later passes stop once the end direction has
    // settled within the tolerance, but never while an offset is in use.
    // `handler` is the solver's own field, read again before every pass.
    void IterateTowardTarget(VeltoEngine::Vector3 offset, const managed::Ref<SolverIterationHandler>& handler,
                             ChainSolveStep solveOnce);

private:
    // Its warning (when asked and none was shown yet) and false.
    bool FailCheck(bool log, const char* message);
};
} // namespace Posing
