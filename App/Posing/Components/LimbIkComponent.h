#pragma once

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"

namespace Posing
{
// "Limb IK": one limb solver (goal 0 until the owner sets another) on the
// bones of an arm or a leg.
class LimbIkComponent final : public IkSolverComponent
{
    MANAGED_CLASS(LimbIkComponent, IkSolverComponent)

public:
    LimbIkComponent();

    managed::Ref<IkSolverBase> GetSolver() override;

    managed::Ref<LimbSolver> solver;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
