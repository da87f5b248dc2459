#pragma once

#include <cstdint>

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolverBase.h"
#include "App/Posing/FullBody/LimbBendConstraint.h"
#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/FullBody/SpineMapping.h"
#include "App/Posing/Interaction/EffectorLookup.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// The biped solver's effectors by the body part they pull.
enum class EffectorKind : int32_t
{
    Body = 0,
    LeftUpperArm = 1,
    RightUpperArm = 2,
    LeftUpperLeg = 3,
    RightUpperLeg = 4,
    LeftHand = 5,
    RightHand = 6,
    LeftFoot = 7,
    RightFoot = 8,
};
} // namespace Posing

MANAGED_ENUM(Posing::EffectorKind)

namespace Posing
{
// How one limb's bones are laid: the axis of the upper, lower and end bone
// about which the limb bends, each in its own bone's local space.
struct LimbOrientation
{
    MANAGED_STRUCT(LimbOrientation)

    VeltoEngine::Vector3 upperAxis{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 lowerAxis{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 lastAxis{0.0f, 0.0f, 0.0f};
};

// The four limbs' orientations.
class LimbOrientations final : public managed::Object
{
    MANAGED_CLASS(LimbOrientations, managed::Object)

public:
    LimbOrientation leftArm;
    LimbOrientation rightArm;
    LimbOrientation leftLeg;
    LimbOrientation rightLeg;
};

// The full-body solver of a humanoid figure, set up from its bone set: the
// body is one node (a spine bone), each arm and leg a chain of three under
// it, nine effectors (body, the four limb starts, hands and feet), the spine,
// the four limbs and the head mapped back. Hands pulled beyond the arms'
// reach drag the body along, the torso's diagonals yield by its stiffness,
// and with no iterations the body only shifts toward the body effector.
//
// Limbs are 0 left arm, 1 right arm, 2 left leg, 3 right leg.
class FullBodySolver final : public FullBodySolverBase, public IEffectorLookup
{
    MANAGED_CLASS(FullBodySolver, FullBodySolverBase)

public:
    FullBodySolver();

    // Builds the chains, effectors, constraints and mappings from the set
    // (reusing arrays of the right length, so tuned settings stay) and, in
    // play, sets the solver up on the set's root.
    void SetToReferences(BipedBoneSet* references, VeltoEngine::Transform* givenRootNode);
    // The spine bone that stands for the body: the last one that lies less
    // than halfway from the hips up toward the shoulders (the first when
    // none does); null for an incomplete set or an empty spine.
    static managed::Ref<VeltoEngine::Transform> DetectRootNode(BipedBoneSet* references);

    bool CheckValid(bool log) override;
    void ReadPose() override;
    void ApplyBendConstraints() override;
    void WritePose() override;

    using FullBodySolverBase::GetEffector;
    // Null for a kind or limb outside the range, or beyond the arrays.
    managed::Ref<FullBodyEffector> GetEffector(EffectorKind kind);
    managed::Ref<FullBodyEffector> get_BodyEffector() { return GetEffector(EffectorKind::Body); }
    managed::Ref<FullBodyEffector> get_LimbStartEffector1() { return GetEffector(EffectorKind::LeftUpperArm); }
    managed::Ref<FullBodyEffector> get_LimbStartEffector2() { return GetEffector(EffectorKind::RightUpperArm); }
    managed::Ref<FullBodyEffector> get_LimbStartEffector3() { return GetEffector(EffectorKind::LeftUpperLeg); }
    managed::Ref<FullBodyEffector> get_LimbStartEffector4() { return GetEffector(EffectorKind::RightUpperLeg); }
    managed::Ref<FullBodyEffector> get_LimbEndEffector1() { return GetEffector(EffectorKind::LeftHand); }
    managed::Ref<FullBodyEffector> get_LimbEndEffector2() { return GetEffector(EffectorKind::RightHand); }
    managed::Ref<FullBodyEffector> get_LimbEndEffector3() { return GetEffector(EffectorKind::LeftFoot); }
    managed::Ref<FullBodyEffector> get_LimbEndEffector4() { return GetEffector(EffectorKind::RightFoot); }
    managed::Ref<BodyChain> GetChainOfEffector(EffectorKind kind);
    // The interaction code's lookup: the same answers by the kind's number.
    managed::Ref<FullBodyEffector> GetEffectorOfKind(int32_t kind) override { return GetEffector(static_cast<EffectorKind>(kind)); }
    managed::Ref<BodyChain> GetChainOfEffectorKind(int32_t kind) override { return GetChainOfEffector(static_cast<EffectorKind>(kind)); }
    managed::Ref<BodyChain> GetChainOfLimb(int32_t limb);
    managed::Ref<LimbBendConstraint> GetBendConstraintOfLimb(int32_t limb);
    managed::Ref<FullBodyEffector> GetLimbEndEffector(int32_t limb);
    managed::Ref<LimbMapping> GetLimbMapping(int32_t limb);
    managed::Ref<LimbMapping> GetLimbMappingOfEffector(EffectorKind kind);
    managed::Ref<BodyChain> get_LeftArmChain() { return ChainOrNull(1); }
    managed::Ref<BodyChain> get_RightArmChain() { return ChainOrNull(2); }
    managed::Ref<BodyChain> get_LeftLegChain() { return ChainOrNull(3); }
    managed::Ref<BodyChain> get_RightLegChain() { return ChainOrNull(4); }
    managed::Ref<LimbMapping> get_LeftArmMapping() { return GetLimbMapping(0); }
    managed::Ref<LimbMapping> get_RightArmMapping() { return GetLimbMapping(1); }
    managed::Ref<LimbMapping> get_LeftLegMapping() { return GetLimbMapping(2); }
    managed::Ref<LimbMapping> get_RightLegMapping() { return GetLimbMapping(3); }
    managed::Ref<SpineMapping> get_SpineMapping() { return spineMapping; }
    managed::Ref<BoneMapping> get_HeadMapping() { return get_FirstBoneMapping(); }
    managed::Ref<BoneMapping> get_FirstBoneMapping();

    // Each weight clamped to 0..1 (NaN as 0).
    void SetEffectorWeights(EffectorKind kind, float positionWeight, float rotationWeight);
    // Relative amounts, used as given.
    void SetLimbChainWeights(int32_t limb, float pullWeight, float reachStrength);
    void SetLimbOrientations(LimbOrientations* orientations);
    // Legs take the axes as given; arms, laid the other way, negated.
    void SetLimbOrientation(int32_t limb, LimbOrientation orientation);

    // The body's pull from the hands' targets beyond the arms' reach, each
    // by its position weight.
    VeltoEngine::Vector3 GetBodyPull();
    // The part of the hand's target beyond the arm's reach from the upper
    // arm moved by the offset (zero within reach).
    static VeltoEngine::Vector3 GetHandPull(FullBodyEffector* hand, BodyChain* arm, VeltoEngine::Vector3 offset);

    managed::Ref<VeltoEngine::Transform> rootNode;
    float torsoStiffness = 0.5f;
    float verticalBodyPull = 0.5f;
    float horizontalBodyPull = 0.0f;
    VeltoEngine::Vector3 bodyShift{0.0f, 0.0f, 0.0f};

private:
    void PullBody();
    managed::Ref<BodyChain> ChainOrNull(int32_t index);
};
} // namespace Posing
