#pragma once

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
// "Full Body Biped IK": a full-body solver on a figure, with the figure's
// bone set kept so that the solver can be set up again ("Reinitiate") or
// the bones found anew ("Auto-detect References").
class FullBodyBipedIkComponent final : public IkSolverComponent
{
    MANAGED_CLASS(FullBodyBipedIkComponent, IkSolverComponent)

public:
    FullBodyBipedIkComponent();

    managed::Ref<IkSolverBase> GetSolver() override;

    // Keeps the set and builds the solver from it (set up at once in play).
    void SetReferences(BipedBoneSet* bones, VeltoEngine::Transform* rootNode);
    // The kept set again, with the solver's own root node.
    void Reinitiate();
    // The bones found under this component's transform (the thighs' parent
    // may join the spine, no eyes), the root node chosen from them.
    void AutoDetectReferences();

    managed::Ref<BipedBoneSet> references;
    managed::Ref<FullBodySolver> solver;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
