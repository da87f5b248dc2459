#pragma once

#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Components/LimbIkComponent.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

// Small components of the demo scenes that add one effect on top of the IK
// solvers. Main thread only.
namespace Posing
{
// On the 'e' key pins the four limb ends where they are and pushes a
// rigid body away from the blast; the pins and the object's scale follow
// their curves as the blend falls by recoverySpeed per second.
class BlastEffect final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(BlastEffect, VeltoEngine::MonoBehaviour)

public:
    BlastEffect() = default;

    // The engine-run entries ("Start", "Update").
    void SetUpEntry();
    void FrameEntry();
    // The position weight of the four limb end effectors.
    void SetPinWeights(float weight);

    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    managed::Ref<VeltoEngine::Rigidbody> body;
    float pushForce = 1.0f;
    float upLift = 1.0f;
    float recoverySpeed = 1.0f;
    managed::Ref<VeltoEngine::AnimationCurve> pinWeightCurve;
    managed::Ref<VeltoEngine::AnimationCurve> forceByDistanceCurve;
    managed::Ref<VeltoEngine::AnimationCurve> scaleCurve;
    float blend = 0.0f;
    VeltoEngine::Vector3 restScale{1.0f, 1.0f, 1.0f};

private:
    void Start() { SetUpEntry(); }
    void Update() { FrameEntry(); }
};

// Every frame bends a limb IK's three-bone solver toward this object.
class ThreeBoneBendGoal final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ThreeBoneBendGoal, VeltoEngine::MonoBehaviour)

public:
    ThreeBoneBendGoal() = default;

    // The engine-run entry ("Update"); nothing without a limb IK.
    void FrameEntry();
    // Logs what the component does.
    void LogAbout();

    managed::Ref<LimbIkComponent> limbIk;
    float weight = 1.0f;

private:
    void Update() { FrameEntry(); }
};

// Every frame the receiver's solver targets the source's position.
class TargetPositionFeeder final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TargetPositionFeeder, VeltoEngine::MonoBehaviour)

public:
    TargetPositionFeeder() = default;

    // The engine-run entry ("Update").
    void FrameEntry();

    managed::Ref<IkSolverComponent> receiver;
    managed::Ref<VeltoEngine::Transform> source;

private:
    void Update() { FrameEntry(); }
};

// Feeds the same look and limb targets to the animator's built-in humanoid
// IK of one figure and to the kit's "Biped IK" of another, in the
// animator's IK pass: the animator figure turns as the biped figure, and
// its targets are the biped's moved by the offset between the two figures.
// Goal A is limb 0 (left foot) of both, goal B limb 2 (left hand).
class AnimatorIkComparison final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(AnimatorIkComparison, VeltoEngine::MonoBehaviour)

public:
    AnimatorIkComparison() = default;

    // The engine-run IK-pass entry ("OnAnimatorIK"); a missing reference is
    // the null-reference failure.
    void IkPassEntry(int32_t layer);

    managed::Ref<VeltoEngine::Behaviour> animator;
    managed::Ref<BipedIkComponent> bipedIk;
    managed::Ref<VeltoEngine::Transform> bipedLookTarget;
    managed::Ref<VeltoEngine::Transform> animatorLookTarget;
    float lookWeight = 1.0f;
    float lookBodyWeight = 1.0f;
    float lookHeadWeight = 1.0f;
    float lookEyesWeight = 1.0f;
    float lookClampWeight = 0.5f;
    float lookClampHeadWeight = 0.5f;
    float lookClampEyesWeight = 0.5f;
    managed::Ref<VeltoEngine::Transform> bipedGoalA;
    managed::Ref<VeltoEngine::Transform> animatorGoalA;
    float goalAPositionWeight = 0.0f;
    float goalARotationWeight = 0.0f;
    managed::Ref<VeltoEngine::Transform> bipedGoalB;
    managed::Ref<VeltoEngine::Transform> animatorGoalB;
    float goalBPositionWeight = 0.0f;
    float goalBRotationWeight = 0.0f;

private:
    // One goal: the animator's target follows the biped's by the shift, and
    // both IKs take it with the two weights.
    void FeedGoal(int32_t goal, VeltoEngine::Transform* bipedGoal, VeltoEngine::Transform* animatorGoal, VeltoEngine::Vector3 shift,
                  float positionWeight, float rotationWeight);
    void OnAnimatorIK(int32_t layer) { IkPassEntry(layer); }
};

// Three float settings, nothing reads them.
class TripleFloatSettings final : public managed::Object
{
    MANAGED_CLASS(TripleFloatSettings, managed::Object)

public:
    TripleFloatSettings() = default;

    // The component-wise product.
    static VeltoEngine::Vector3 Scale(VeltoEngine::Vector3 a, VeltoEngine::Vector3 b);

    float first = 1.0f;
    float second = 1.0f;
    float third = 3.0f;
};

// A settings record without settings.
class EmptySettings final : public managed::Object
{
    MANAGED_CLASS(EmptySettings, managed::Object)

public:
    EmptySettings() = default;
};
} // namespace Posing
