#pragma once

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"

namespace Posing
{
// "FABRIK": one forward-and-backward reaching solver on a chain of bones.
// A chain of a "FABRIK Root" component is disabled by that component, which
// then solves it inside its own update.
class FabrikComponent final : public IkSolverComponent
{
    MANAGED_CLASS(FabrikComponent, IkSolverComponent)

public:
    FabrikComponent();

    managed::Ref<IkSolverBase> GetSolver() override;

    managed::Ref<FabrikSolver> solver;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
