#pragma once

#include "App/Posing/Kit/IkLog.h"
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
// The base of the mappings that turn the full-body solver's node positions
// back into the bones' rotations and positions.
class PoseMapping : public managed::Object
{
    MANAGED_CLASS(PoseMapping, managed::Object)

public:
    virtual bool CheckValid(IkSolverBase* owner, IkLogCallback* warning);

    void Initiate(IkSolverBase* owner);
    // False, reported to the callback, when the bone is missing or is not a
    // bone of the solver.
    static bool BoneIsValid(VeltoEngine::Transform* bone, IkSolverBase* owner, IkLogCallback* warning);

    managed::Ref<IkSolverBase> solver;

protected:
    PoseMapping() = default;

    virtual void OnInitiate() {}
};

// One bone of a mapping. From the pose as read it remembers how the bone
// sits in the frame of a plane of three solver nodes, which local axis points
// at the next bone (the swing axis) and which points sideways (the twist
// axis); after the solve it turns the bone back into that relation with the
// solved plane, swings or twists it toward solved positions, or gives it an
// effector's rotation.
//
// A plane's frame looks from its first node to its second with the third
// above; it is the identity when the first and third coincide. Rotations
// blend by normalised linear interpolation, positions linearly; a weight of
// 1 or more assigns, one of 0 or less (or NaN) leaves the bone as it is.
class BoneMap final : public managed::Object
{
    MANAGED_CLASS(BoneMap, managed::Object)

public:
    BoneMap() = default;

    void Initiate(VeltoEngine::Transform* bone, IkSolverBase* owner);
    void StoreDefaultLocalState();
    void FixTransform(bool withPosition);
    bool IsNodeBone() const;
    void SetLength(BoneMap* next);
    void SetLocalSwingAxis(BoneMap* swingTarget);
    void SetLocalSwingAxis(BoneMap* swingTarget, BoneMap* pivot);
    VeltoEngine::Vector3 GetSwingDirection();
    void SetLocalTwistAxis(VeltoEngine::Vector3 twistDirection, VeltoEngine::Vector3 normalDirection);
    void SetPlane(IkNode* node1, IkNode* node2, IkNode* node3);
    // Captures the bone's rotation and (or) position in the animated plane.
    void UpdatePlane(bool withRotation, bool withPosition);
    void SetIKPosition();
    void StoreRotation();
    void SetToIKPosition();
    // To the given node's solved position (this map's node when none is
    // given).
    void FixToNode(IkNode* target, float weight);
    VeltoEngine::Vector3 GetPlanePosition();
    void PositionToPlane();
    void RotateToPlane(float weight);
    void Swing(VeltoEngine::Vector3 swingTarget, float weight);
    void Swing(VeltoEngine::Vector3 swingTarget, VeltoEngine::Vector3 pivot, float weight);
    void Twist(VeltoEngine::Vector3 twistDirection, VeltoEngine::Vector3 normalDirection, float weight);
    void RotateToMaintain(float weight);
    // Toward the node's effector rotation by that effector's rotation weight
    // times the given one; nothing for a bone that is not a node.
    void RotateToEffector(float weight);

    managed::Ref<VeltoEngine::Transform> transform;
    managed::Ref<IkNode> node;
    VeltoEngine::Vector3 defaultLocalPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion defaultLocalRotation{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 localSwingAxis{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 localTwistAxis{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 planePosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 ikPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion defaultLocalTargetRotation{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion maintainRotation{0.0f, 0.0f, 0.0f, 0.0f};
    float length = 0.0f;
    managed::Ref<IkNode> planeNode1;
    managed::Ref<IkNode> planeNode2;
    managed::Ref<IkNode> planeNode3;

private:
    VeltoEngine::Quaternion AnimatedPlaneRotation();
    VeltoEngine::Quaternion SolvedPlaneRotation();
    // The bone turned to the rotation by weight.
    void RotateTo(VeltoEngine::Quaternion goal, float weight);
};
} // namespace Posing
