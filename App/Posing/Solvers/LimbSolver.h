#pragma once

#include <cstdint>

#include "App/Posing/Solvers/ThreeBoneSolver.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// Where a limb solver takes its bend plane from before each solve.
enum class LimbBendRule : int32_t
{
    // The first bone's bend normal in the animated pose (KeepBendNormal).
    KeepAnimated = 0,
    // Turned with the target's rotation since set-up.
    FollowTargetRotation = 1,
    // Turned with the first bone's parent since set-up.
    FollowParent = 2,
    // Looked up from the direction to the target (hands only).
    AxisTable = 3,
    // The plane through the first bone, the bend goal and the target.
    BendGoal = 4,
};
} // namespace Posing

MANAGED_ENUM(Posing::LimbBendRule)

namespace Posing
{
// One row of the hand's bend-axis table: a direction to the target in the
// root's frame and the bend axis that goes with it; dot is how much the
// current direction matches, worked out at each solve.
struct AxisPair
{
    MANAGED_STRUCT(AxisPair)

    AxisPair() = default;
    // Both vectors normalised (a zero vector stays zero).
    AxisPair(VeltoEngine::Vector3 pairDirection, VeltoEngine::Vector3 pairAxis);

    VeltoEngine::Vector3 direction{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 axis{0.0f, 0.0f, 0.0f};
    float dot = 0.0f;
};

using AxisPairArray = managed::Array<AxisPair>;

// The three-bone solver of an arm or a leg of a humanoid figure (goal 0 left
// foot, 1 right foot, 2 left hand, 3 right hand): before each solve it
// replaces the bend normal by its bend rule's for that solve alone, and
// after it turns the end bone back toward its animated rotation by the keep
// weight.
class LimbSolver : public ThreeBoneSolver
{
    MANAGED_CLASS(LimbSolver, ThreeBoneSolver)

public:
    LimbSolver();
    explicit LimbSolver(int32_t limbGoal);

    // Each stores from the current pose, only while the solver is
    // initialized: the end bone's rotation, and the first bone's bend normal.
    // Owners that run other solvers first call them before those solvers
    // move the limb.
    void KeepEndRotation();
    void KeepBendNormal();

    // The bend normal the rule gives for this solve (N when it gives none).
    VeltoEngine::Vector3 GetRuleBendNormal();

    int32_t goal = 0;
    LimbBendRule bendRule = LimbBendRule::KeepAnimated;
    float keepEndRotationWeight = 0.0f;
    float bendRuleWeight = 1.0f;
    managed::Ref<VeltoEngine::Transform> bendGoal;
    bool bendNormalKept = false;
    bool endRotationKept = false;
    VeltoEngine::Quaternion rootRotationAtSetUp{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion parentRotationToRoot{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion endRotationToRestore{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion keptEndRotation{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion endRotationAtSetUp{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 previousBendNormal{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 keptBendNormal{0.0f, 0.0f, 0.0f};
    managed::Ref<AxisPairArray> axisPairs;

    // The four rows of the right hand's table (the left hand mirrors it).
    static managed::Ref<AxisPairArray> MakeHandAxisTable();

protected:
    void OnUpdate() override;
    void OnInitiateVirtual() override;
    void OnUpdateVirtual() override;
    void OnPostSolveVirtual() override;

private:
    VeltoEngine::Vector3 FollowRotationNormal(VeltoEngine::Quaternion turn, VeltoEngine::Vector3 normal) const;
    VeltoEngine::Vector3 AxisTableNormal(VeltoEngine::Vector3 normal);
    VeltoEngine::Vector3 BendGoalNormal(VeltoEngine::Vector3 normal);
    // The plane's normal r itself at full weight, else the blend from N.
    VeltoEngine::Vector3 WeightedPlaneNormal(VeltoEngine::Vector3 normal, VeltoEngine::Vector3 planeNormal) const;
};
} // namespace Posing
