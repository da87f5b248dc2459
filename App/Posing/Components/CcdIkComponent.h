#pragma once

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Solvers/CcdSolver.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"

namespace Posing
{
// "CCD IK": one cyclic-coordinate-descent solver on a chain of bones.
class CcdIkComponent final : public IkSolverComponent
{
    MANAGED_CLASS(CcdIkComponent, IkSolverComponent)

public:
    CcdIkComponent();

    managed::Ref<IkSolverBase> GetSolver() override;

    managed::Ref<CcdSolver> solver;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
