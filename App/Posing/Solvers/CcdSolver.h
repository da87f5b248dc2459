#pragma once

#include "App/Posing/Solvers/BoneChainSolver.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// Reaches the target by cyclic coordinate descent: each pass turns every bone
// in turn, from the one next to the end back to the first, so that the
// direction from that bone to the chain's end points at the target. It works
// on the transforms directly, with no work pose.
class CcdSolver : public BoneChainSolver
{
    MANAGED_CLASS(CcdSolver, BoneChainSolver)

public:
    CcdSolver() = default;

    // Weights falling from 1 at the first bone to 0 at the last, so the
    // bones near the root take the turn; the solver never calls it itself.
    void FadeBoneWeights();
    // One pass toward the position.
    void SolveOnce(VeltoEngine::Vector3 target);

    managed::Ref<SolverIterationHandler> beforeIteration;

protected:
    void OnInitialize() override;
    void OnUpdate() override;
};
} // namespace Posing
