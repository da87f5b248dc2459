#pragma once

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Solvers/FabrikRootSolver.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"

namespace Posing
{
// "FABRIK Root": one solver of a tree of "FABRIK" chains that hang from this
// component's transform, which it moves to where the top chains pull it.
class FabrikRootComponent final : public IkSolverComponent
{
    MANAGED_CLASS(FabrikRootComponent, IkSolverComponent)

public:
    FabrikRootComponent();

    managed::Ref<IkSolverBase> GetSolver() override;

    managed::Ref<FabrikRootSolver> solver;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
