#pragma once

#include "App/Posing/Solvers/IkPoints.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// A bone of the three-bone chain: how its rotation relates to the frame that
// looks at its child with the bend normal up, and the bend normal in its own
// space, both taken at initiation.
class ThreeBoneSolverBone final : public IkPoint
{
    MANAGED_CLASS(ThreeBoneSolverBone, IkPoint)

public:
    ThreeBoneSolverBone() = default;

    void Initiate(VeltoEngine::Vector3 childPosition, VeltoEngine::Vector3 bendNormal);
    // The bone's world rotation that looks along direction with the normal up.
    VeltoEngine::Quaternion GetRotation(VeltoEngine::Vector3 direction, VeltoEngine::Vector3 bendNormal);
    VeltoEngine::Vector3 GetBendNormalFromCurrentRotation();

    float squaredLength = 0.0f;
    VeltoEngine::Quaternion targetToLocal{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 defaultLocalBendNormal{0.0f, 0.0f, 0.0f};
};

// The analytic solver of an arm or a leg: places the end bone on the target
// by the triangle of the two bone lengths and the distance to the target,
// in the plane of the bend normal, and turns the end bone toward the
// rotation goal.
class ThreeBoneSolver : public IkSolverBase
{
    MANAGED_CLASS(ThreeBoneSolver, IkSolverBase)

public:
    ThreeBoneSolver();

    bool CheckValid(bool log) override;
    managed::Ref<PointBaseArray> CollectPoints() override;
    managed::Ref<IkPointBase> FindPoint(VeltoEngine::Transform* bone) override;
    void FixTransforms() override;
    void StoreDefaultLocalState() override;

    // Stores the bones and sets the solver up on the root; whether it is
    // initialized now.
    bool SetBones(VeltoEngine::Transform* first, VeltoEngine::Transform* second, VeltoEngine::Transform* third,
                  VeltoEngine::Transform* rootTransform);
    // Turns the bend plane toward the goal by weight (initialized only).
    void SetBendGoalPosition(VeltoEngine::Vector3 goal, float weight);
    // The bend plane of the current pose (initialized only).
    void SetBendPlaneToCurrent();

    VeltoEngine::Quaternion get_RotationTarget() const { return rotationTarget; }
    void set_RotationTarget(VeltoEngine::Quaternion value) { rotationTarget = value; }
    float get_RotationTargetWeight() const { return rotationTargetWeight; }
    void set_RotationTargetWeight(float value) { rotationTargetWeight = ClampWeight(value); }

    // Where the first bone points (scaled) for the end to reach the target
    // with the plane of the normal: zero for a target on the first bone.
    VeltoEngine::Vector3 GetBendDirection(VeltoEngine::Vector3 target, VeltoEngine::Vector3 normal);

    managed::Ref<VeltoEngine::Transform> targetTransform;
    float rotationTargetWeight = 1.0f;
    VeltoEngine::Quaternion rotationTarget{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 bendNormal{1.0f, 0.0f, 0.0f};
    managed::Ref<ThreeBoneSolverBone> bone1;
    managed::Ref<ThreeBoneSolverBone> bone2;
    managed::Ref<ThreeBoneSolverBone> bone3;
    VeltoEngine::Vector3 weightedTargetPosition{0.0f, 0.0f, 0.0f};
    bool directHierarchy = true;

protected:
    void OnInitialize() override;
    void OnUpdate() override;

    // Steps for derived solvers: at set-up before the bones are initiated,
    // before each solve and after it.
    virtual void OnInitiateVirtual() {}
    virtual void OnUpdateVirtual() {}
    virtual void OnPostSolveVirtual() {}

private:
    void SolvePosition();
    // Its warning (when asked) and false.
    bool Fail(bool log, const char* message);
};
} // namespace Posing
