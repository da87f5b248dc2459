#pragma once

#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
class IkSolverBase;

// The bend of one three-bone limb of the full-body solver (upper arm,
// forearm, hand; thigh, calf, foot). Before the pose is read it keeps the
// limb from folding the wrong way by turning the middle bone; after the
// iterations it gives the direction in which the middle joint is placed:
// the read bend carried along with the solved limb, steered by the end
// bone's solved rotation, a goal, a fixed direction and a rotation offset.
class LimbBendConstraint : public managed::Object
{
    MANAGED_CLASS(LimbBendConstraint, managed::Object)

public:
    LimbBendConstraint() = default;
    LimbBendConstraint(VeltoEngine::Transform* upperBone, VeltoEngine::Transform* middleBone, VeltoEngine::Transform* endBone);

    void SetBones(VeltoEngine::Transform* upperBone, VeltoEngine::Transform* middleBone, VeltoEngine::Transform* endBone);
    // The first failure goes to the warning callback (none: silent).
    bool CheckValid(IkSolverBase* solver, IkLogCallback* warning);
    // Takes the solver's nodes of the three bones and the default directions
    // from the current pose (the chain has just set the work positions to
    // the bones').
    void Initiate(IkSolverBase* solver);
    // Replaces the captured directions by axes in the bones' local spaces; a
    // zero axis is logged as an error and used anyway.
    void SetLimbOrientation(VeltoEngine::Vector3 upperAxis, VeltoEngine::Vector3 lowerAxis, VeltoEngine::Vector3 lastAxis);
    // (0,0,0) before Initiate.
    VeltoEngine::Vector3 GetDirection();
    // Turns the bones; the end bone keeps its world rotation.
    void LimitBend(float solverWeight, float endPositionWeight);

    managed::Ref<VeltoEngine::Transform> bone1;
    managed::Ref<VeltoEngine::Transform> bone2;
    managed::Ref<VeltoEngine::Transform> bone3;
    managed::Ref<VeltoEngine::Transform> bendGoal;
    VeltoEngine::Vector3 direction{1.0f, 0.0f, 0.0f};
    // All zero until set: the engine's vector rotation leaves a vector as it
    // is under it, so it acts as no rotation.
    VeltoEngine::Quaternion rotationOffset{0.0f, 0.0f, 0.0f, 0.0f};
    float weight = 0.0f;
    VeltoEngine::Vector3 defaultLocalDirection{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 defaultChildDirection{0.0f, 0.0f, 0.0f};
    // At full solver weight the limiting step acts once the lower bone is
    // more than 180 x (1 - 0.505), about 89 degrees, from the limit direction.
    float limitStrength = 0.505f;
    managed::Ref<IkNode> node1;
    managed::Ref<IkNode> node2;
    managed::Ref<IkNode> node3;
    bool initiated = false;
};
} // namespace Posing
