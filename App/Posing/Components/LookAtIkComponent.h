#pragma once

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "App/Posing/Solvers/LookAtSolver.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"

namespace Posing
{
// "Look At IK": one look-at solver (a spine, a head and eyes).
class LookAtIkComponent final : public IkSolverComponent
{
    MANAGED_CLASS(LookAtIkComponent, IkSolverComponent)

public:
    LookAtIkComponent();

    managed::Ref<IkSolverBase> GetSolver() override;

    managed::Ref<LookAtSolver> solver;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
