#pragma once

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"

namespace Posing
{
// "Aim IK": one aim solver, which turns a chain so that an axis of its aim
// transform points at the target.
class AimIkComponent final : public IkSolverComponent
{
    MANAGED_CLASS(AimIkComponent, IkSolverComponent)

public:
    AimIkComponent();

    managed::Ref<IkSolverBase> GetSolver() override;

    managed::Ref<AimSolver> solver;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
