#pragma once

#include <cstdint>

#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/FullBody/BoneMap.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// Places and turns the three bones of an arm or a leg from the solved nodes,
// swings the bone above the limb (a clavicle) toward the solved upper bone,
// and gives the end bone its effector's rotation or the world rotation it
// had when the pose was read.
class LimbMapping final : public PoseMapping
{
    MANAGED_CLASS(LimbMapping, PoseMapping)

public:
    LimbMapping();
    LimbMapping(VeltoEngine::Transform* upper, VeltoEngine::Transform* middle, VeltoEngine::Transform* end,
                VeltoEngine::Transform* parent);

    void SetBones(VeltoEngine::Transform* upper, VeltoEngine::Transform* middle, VeltoEngine::Transform* end,
                  VeltoEngine::Transform* parent);
    // The bone-above map's swing and the end bone's rotation aside, the
    // limb's bones must be bones of the solver.
    bool CheckValid(IkSolverBase* owner, IkLogCallback* warning) override;
    void StoreDefaultLocalState();
    void FixTransforms();
    // Sets the upper and middle maps' rotations in their planes from the
    // limb's bend axes, in each bone's own space.
    void SetLimbOrientation(VeltoEngine::Vector3 upperBendAxis, VeltoEngine::Vector3 lowerBendAxis);
    // 0 the bone above the limb (a warning when there is none), 1 and 2 the
    // upper and middle bones, any other value the end bone.
    managed::Ref<BoneMap> GetBoneMap(int32_t kind);
    void ReadPose();
    // Solving the full body moves the upper bone to its node and swings the
    // bone above it; otherwise the limb only turns.
    void WritePose(bool fullBody);

    managed::Ref<VeltoEngine::Transform> parentBone;
    managed::Ref<VeltoEngine::Transform> bone1;
    managed::Ref<VeltoEngine::Transform> bone2;
    managed::Ref<VeltoEngine::Transform> bone3;
    float maintainRotationWeight = 0.0f;
    float weight = 1.0f;
    managed::Ref<BoneMap> parentMap;
    managed::Ref<BoneMap> boneMap1;
    managed::Ref<BoneMap> boneMap2;
    managed::Ref<BoneMap> boneMap3;

protected:
    void OnInitiate() override;

private:
    bool HasParentBone() const;
};

// Keeps one bone (the head) at the world rotation it had when the pose was
// read, by weight.
class BoneMapping final : public PoseMapping
{
    MANAGED_CLASS(BoneMapping, PoseMapping)

public:
    BoneMapping();
    explicit BoneMapping(VeltoEngine::Transform* mappedBone);

    // Only the bone's presence: it need not be a bone of the solver.
    bool CheckValid(IkSolverBase* owner, IkLogCallback* warning) override;
    void StoreDefaultLocalState();
    void FixTransforms();
    void ReadPose();
    void WritePose();

    managed::Ref<VeltoEngine::Transform> bone;
    float maintainRotationWeight = 1.0f;
    managed::Ref<BoneMap> boneMap;

protected:
    void OnInitiate() override;
};
} // namespace Posing
