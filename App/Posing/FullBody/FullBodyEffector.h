#pragma once

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
using IkNodeArray = managed::Array<managed::Ref<IkNode>>;

// A handle on one bone of the full-body solver: callers set a target
// position and rotation with a weight each, or a one-shot offset, and the
// solver pulls the bone's node toward them. An end effector (a hand or a
// foot) also keeps its place relative to the plane of three other nodes, so
// that an unpinned hand turns with the body instead of staying behind.
class FullBodyEffector final : public managed::Object
{
    MANAGED_CLASS(FullBodyEffector, managed::Object)

public:
    // Placeholder nodes, so that an effector never initiated still has nodes
    // to write to.
    FullBodyEffector();
    FullBodyEffector(VeltoEngine::Transform* effectorBone, TransformArray* effectorChildBones);

    // Targets the bone where it is now, with the two weights (clamped).
    void SetToBone(float newPositionWeight, float newRotationWeight);
    // False on the first problem: the bone, a child bone or a plane bone
    // missing or not a bone of the solver.
    bool CheckValid(IkSolverBase* owner, IkLogCallback* warning);
    // Finds the nodes of the bones in the solver.
    void Initiate(IkSolverBase* owner);

    // The steps of one solve, in the order the solver calls them.
    void ClearNodeOffsets();
    void CopyTarget();
    // Clamps the weights, hands them to the node, adds the offset to the
    // node (and to the child nodes when solving the full body) and reads the
    // plane as animated. Non-finite or huge offsets and an infinite target
    // are logged as errors and used all the same.
    void PrepareSolve(bool fullBody);
    // Moves the node from where it would be without this effector toward
    // the target position, the child nodes with it.
    void Update();
    void ClearOffset();

    // Where the node would be without this effector's pull, and the plane's
    // turn (by the follow weight) that an end effector's start moved with.
    VeltoEngine::Vector3 GetStartPosition(VeltoEngine::Quaternion& rotationOffset);
    // The solved plane's rotation; the identity, after a warning, when plane
    // nodes 1 and 2 coincide.
    VeltoEngine::Quaternion GetPlaneRotation();

    managed::Ref<IkNode> get_Node() const { return node; }
    bool get_IsEndEffector() const { return isEndEffector; }
    void set_IsEndEffector(bool value) { isEndEffector = value; }

    managed::Ref<VeltoEngine::Transform> bone;
    managed::Ref<VeltoEngine::Transform> target;
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
    VeltoEngine::Vector3 position{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Vector3 positionOffset{0.0f, 0.0f, 0.0f};
    bool isEndEffector = false;
    bool moveChildNodes = true;
    float planeFollowWeight = 0.0f;
    managed::Ref<TransformArray> childBones;
    managed::Ref<VeltoEngine::Transform> planeBone1;
    managed::Ref<VeltoEngine::Transform> planeBone2;
    managed::Ref<VeltoEngine::Transform> planeBone3;
    VeltoEngine::Quaternion planeRotationOffset{0.0f, 0.0f, 0.0f, 1.0f};
    managed::Ref<IkNode> node;
    managed::Ref<IkNode> planeNode1;
    managed::Ref<IkNode> planeNode2;
    managed::Ref<IkNode> planeNode3;
    managed::Ref<IkNodeArray> childNodes;
    managed::Ref<IkSolverBase> solver;
    float effectivePositionWeight = 0.0f;
    float effectiveRotationWeight = 0.0f;
    managed::Ref<managed::Array<VeltoEngine::Vector3>> childLocalOffsets;
    bool usePlaneNodes = false;
    VeltoEngine::Quaternion animatedPlaneRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Vector3 animatedPosition{0.0f, 0.0f, 0.0f};
    bool firstUpdate = false;

private:
    int32_t ChildCount() const;
    managed::Ref<IkNode> NodeOf(VeltoEngine::Transform* transform) const;
};
} // namespace Posing
