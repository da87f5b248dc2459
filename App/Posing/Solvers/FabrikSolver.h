#pragma once

#include <cstdint>

#include "App/Posing/Solvers/BoneChainSolver.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// Solves one chain by forward and backward reaching on the bones' work
// positions, then writes the result to the transforms. With rotation limits
// every bone also carries a work rotation through both passes and is limited
// against its parent's; without them only positions move and each bone is
// swung toward the next at the end. The two passes are offered on their own
// so that a solver of several chains on one root can run every chain's
// forward pass, move the shared root, then run the backward passes.
class FabrikSolver : public BoneChainSolver
{
    MANAGED_CLASS(FabrikSolver, BoneChainSolver)

public:
    FabrikSolver() = default;

    // Every bone must be apart from the next: a zero length has no direction
    // to reach along.
    bool get_AllowsZeroLengthBones() override { return false; }

    // Reads the pose and reaches from the end toward the position; warns and
    // does nothing on a solver that is not set up.
    void SolveForwardPass(VeltoEngine::Vector3 position);
    // Reaches from the first bone placed at the position and writes the
    // result; warns and does nothing on a solver that is not set up.
    void SolveBackwardPass(VeltoEngine::Vector3 position);

    // The point on the line from the anchor toward from, length away from the
    // anchor; the anchor itself when the two coincide.
    static VeltoEngine::Vector3 PlaceAtLength(VeltoEngine::Vector3 from, VeltoEngine::Vector3 anchor, float length);

    // The steps of an update, in the order they run. The work pose lives from
    // CaptureWorkPose to ApplyWorkPose.
    void SolveOnce(VeltoEngine::Vector3 target);
    // Work pose, lengths, axes and the chain's length from the transforms; the
    // local offsets too while limits apply.
    void CaptureWorkPose();
    void ForwardReach(VeltoEngine::Vector3 position);
    // Limits limitBone after rotateBone was placed, re-aiming the unmarked
    // bones from rotateBone on first; when the limit acted, the chain from
    // rotateBone is turned and moved so that its end is back where it was.
    void ApplyLimitForward(int32_t rotateBone, int32_t limitBone);
    // The world rotation of bone i limited against its parent's work
    // rotation, and whether the limit acted; the argument itself when not.
    VeltoEngine::Quaternion LimitWorkRotation(int32_t i, VeltoEngine::Quaternion rotation, bool& changed);
    void BackwardReach(VeltoEngine::Vector3 position);
    void ApplyWorkPose();

    // The work frame bone i hangs in: bone i-1's work pose, or the first
    // bone's parent transform (identity and the origin without one).
    VeltoEngine::Quaternion ParentWorkRotation(int32_t i);
    VeltoEngine::Vector3 ParentWorkPosition(int32_t i);
    void RotateWork(int32_t i, VeltoEngine::Quaternion rotation, bool recursive);
    void RotateWorkChildren(int32_t i, VeltoEngine::Quaternion rotation);
    void SwingWorkChildren(int32_t i, VeltoEngine::Quaternion rotation);
    void MoveWorkPositions(int32_t i, VeltoEngine::Vector3 offset);

    managed::Ref<SolverIterationHandler> beforeIteration;
    // Whether bone i's limit was applied in the current forward pass.
    managed::Ref<managed::Array<bool>> limitApplied;
    // Bone i's position in its parent's work frame.
    managed::Ref<managed::Array<VeltoEngine::Vector3>> localOffsets;

protected:
    void OnInitialize() override;
    void OnUpdate() override;

private:
    // Bone i's local offset from the current work pose of it and its parent.
    void CaptureLocalOffset(int32_t i);
    void BackwardReachPlain(VeltoEngine::Vector3 position);
    void BackwardReachLimited(VeltoEngine::Vector3 position);
};
} // namespace Posing
