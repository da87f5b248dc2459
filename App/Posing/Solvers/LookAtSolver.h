#pragma once

#include <cstdint>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// A bone that looks: its forward is its world rotation applied to the
// inherited `axis`, which set-up takes from the root's forward.
class LookAtSolverBone final : public IkPoint
{
    MANAGED_CLASS(LookAtSolverBone, IkPoint)

public:
    LookAtSolverBone() = default;
    explicit LookAtSolverBone(VeltoEngine::Transform* bone) : IkPoint(bone) {}

    // The root's forward in the bone's own space (a bone without a transform
    // keeps its axis).
    void Initiate(VeltoEngine::Transform* rootTransform);
    // Turns the forward toward the direction by weight, a linear quaternion
    // blend from the current rotation.
    void LookAt(VeltoEngine::Vector3 direction, float lookWeight);
    VeltoEngine::Vector3 get_Forward();
};

using LookAtBoneArray = managed::Array<managed::Ref<LookAtSolverBone>>;
using DirectionArray = managed::Array<VeltoEngine::Vector3>;

// Turns a figure's spine, head and eyes toward the target: each group by its
// own weight, each limited by its clamp (how far the look may turn away from
// the group's base direction), the spine's turn spread from its first bone
// to its last by the curve.
class LookAtSolver final : public IkSolverBase
{
    MANAGED_CLASS(LookAtSolver, IkSolverBase)

public:
    LookAtSolver();

    bool CheckValid(bool log) override;
    managed::Ref<PointBaseArray> CollectPoints() override;
    managed::Ref<IkPointBase> FindPoint(VeltoEngine::Transform* bone) override;
    void FixTransforms() override;
    void StoreDefaultLocalState() override;

    // Each value clamped to 0..1: the target weight, then the body, head and
    // eye weights; five values end with one clamp for all three groups,
    // seven with the spine's, the head's and the eyes' clamps.
    void SetLookAtWeights(float weight);
    void SetLookAtWeights(float weight, float body);
    void SetLookAtWeights(float weight, float body, float headValue);
    void SetLookAtWeights(float weight, float body, float headValue, float eyesValue);
    void SetLookAtWeights(float weight, float body, float headValue, float eyesValue, float clamp);
    void SetLookAtWeights(float weight, float body, float headValue, float eyesValue, float clamp, float clampHead, float clampEyes);

    // Binds the bones and sets the solver up on the root; whether it is
    // initialized now. Spine and eye records of the same count are kept,
    // each taking the new transform at its index.
    bool SetChain(TransformArray* spineBones, VeltoEngine::Transform* headBone, TransformArray* eyeBones,
                  VeltoEngine::Transform* rootTransform);

    managed::Ref<VeltoEngine::Transform> targetTransform;
    managed::Ref<LookAtBoneArray> spine;
    managed::Ref<LookAtSolverBone> head;
    managed::Ref<LookAtBoneArray> eyes;
    float bodyWeight = 0.5f;
    float headWeight = 0.5f;
    float eyesWeight = 1.0f;
    float clampWeight = 0.5f;
    float clampWeightHead = 0.5f;
    float clampWeightEyes = 0.5f;
    int32_t clampSmoothing = 2;
    managed::Ref<VeltoEngine::AnimationCurve> spineWeightCurve;
    managed::Ref<DirectionArray> spineForwards;
    managed::Ref<DirectionArray> headForwards;
    managed::Ref<DirectionArray> eyesForwards;

protected:
    void OnInitialize() override;
    void OnUpdate() override;

private:
    void SolveSpine();
    void SolveHead();
    void SolveEyes();
    // Fills forwards with the directions from base toward target that the
    // clamp allows (the spine's entries spread by the curve).
    void GetForwards(DirectionArray* forwards, VeltoEngine::Vector3 base, VeltoEngine::Vector3 target, float clamp);
    // The bone the first set-up places the target ahead of, or null.
    LookAtSolverBone* ReferenceBone();
    bool HeadHasTransform();
    // Its warning (when asked and none was shown yet) and false.
    bool FailCheck(bool log, const char* message);
    // False, after its warning when asked, when a transform occurs twice.
    bool NoDuplicateIn(bool log, LookAtBoneArray* bones, const char* after);
};
} // namespace Posing
