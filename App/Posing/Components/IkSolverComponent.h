#pragma once

#include "App/Posing/Components/IkComponentRoot.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "App/Posing/Solvers/ThreeBoneSolver.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"

namespace Posing
{
// The base of the IK components that own one solver: sets the solver up on
// the component's own transform, solves it when scheduled (setting it up
// first when it is not yet, so a failed set-up is tried again at each
// solve) and restores its bones once it is set up.
class IkSolverComponent : public IkComponentRoot
{
    MANAGED_CLASS(IkSolverComponent, IkComponentRoot)

public:
    virtual managed::Ref<IkSolverBase> GetSolver() = 0;

protected:
    IkSolverComponent() = default;

    void OnSetUpSolver() override;
    void OnSolve() override;
    void OnRestoreBones() override;

private:
    // The solver; a component without one raises the null-reference failure.
    managed::Ref<IkSolverBase> CheckedSolver();
};

// "Trigonometric IK": one three-bone solver (an arm or a leg).
class TrigonometricIkComponent final : public IkSolverComponent
{
    MANAGED_CLASS(TrigonometricIkComponent, IkSolverComponent)

public:
    TrigonometricIkComponent();

    managed::Ref<IkSolverBase> GetSolver() override;

    managed::Ref<ThreeBoneSolver> solver;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
