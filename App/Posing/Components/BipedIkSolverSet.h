#pragma once

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/PoseOffsetBone.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "App/Posing/Solvers/LookAtSolver.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"

namespace Posing
{
using LimbSolverArray = managed::Array<managed::Ref<LimbSolver>>;
using SolverArray = managed::Array<managed::Ref<IkSolverBase>>;

// The solvers of one biped figure: a limb solver per hand and foot (goals 0
// left foot, 1 right foot, 2 left hand, 3 right hand), a reaching solver
// over the spine, a look-at over spine, head and eyes, an aim over the
// spine, and the pelvis record, which is no solver.
class BipedIkSolverSet final : public managed::Object
{
    MANAGED_CLASS(BipedIkSolverSet, managed::Object)

public:
    BipedIkSolverSet();

    // The cached arrays, built again only when missing or of the wrong
    // length: the four limb solvers in goal order, and the seven solvers in
    // field order.
    managed::Ref<LimbSolverArray> GetLimbSolvers();
    managed::Ref<SolverArray> GetAllSolvers();

    // Binds every solver to the figure's bones with the set's root, each
    // solver setting itself up; then writes the limbs' goals again. A
    // missing set raises the null-reference failure.
    void AssignBones(BipedBoneSet* set);

    managed::Ref<LimbSolver> leftFoot;
    managed::Ref<LimbSolver> rightFoot;
    managed::Ref<LimbSolver> leftHand;
    managed::Ref<LimbSolver> rightHand;
    managed::Ref<FabrikSolver> spine;
    managed::Ref<LookAtSolver> lookAt;
    managed::Ref<AimSolver> aim;
    managed::Ref<PoseOffsetBone> pelvis;
    managed::Ref<LimbSolverArray> limbSolvers;
    managed::Ref<SolverArray> allSolvers;
};
} // namespace Posing
