#pragma once

#include <cstdint>

#include "App/Posing/Solvers/BoneChainSolver.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
class RotationLimitBase;

// Turns a chain so that one axis of an aim transform (a bone of the chain or
// below it) points at the target, and optionally a second axis toward a pole.
// The turn is spread over the chain, each bone taking a growing share and the
// last the whole of it; large aim angles are clamped and smoothed so that a
// target behind the aim transform is reached softly. It turns the transforms
// directly, with no work pose.
class AimSolver : public BoneChainSolver
{
    MANAGED_CLASS(AimSolver, BoneChainSolver)

public:
    AimSolver() = default;

    // A single bone (a head) may aim on its own.
    int32_t get_MinimumBoneCount() override { return 1; }
    // The last bone's forward axis, in the first bone's space.
    VeltoEngine::Vector3 get_LocalEndDirection() override;

    VeltoEngine::Vector3 WorldAimAxis();
    VeltoEngine::Vector3 WorldPoleAxis();
    // Degrees between the aim axis and the direction to the target.
    float AngleToTarget();
    // The target as aimed at: turned back toward the aim axis the more, the
    // farther the target lies behind it.
    VeltoEngine::Vector3 ClampedTargetPosition();
    // Turns the bone by the share of the turn that brings the aim axis onto
    // the target (and the pole axis toward the pole), then limits it.
    void TurnBoneTowardsTarget(VeltoEngine::Vector3 target, IkPoint* bone, float weight);
    // One pass over the chain toward the clamped target.
    void SolveOnce();

    managed::Ref<VeltoEngine::Transform> aimTransform;
    VeltoEngine::Vector3 aimAxis{0.0f, 0.0f, 1.0f};
    VeltoEngine::Vector3 poleAxis{0.0f, 1.0f, 0.0f};
    VeltoEngine::Vector3 polePosition{0.0f, 0.0f, 0.0f};
    float poleWeight = 0.0f;
    managed::Ref<VeltoEngine::Transform> poleTransform;
    float angleClamp = 0.1f;
    int32_t clampSmoothing = 2;
    managed::Ref<SolverIterationHandler> beforeIteration;
    float boneStep = 0.0f;
    VeltoEngine::Vector3 clampedTarget{0.0f, 0.0f, 0.0f};
    managed::Ref<RotationLimitBase> aimTransformLimit;
    managed::Ref<VeltoEngine::Transform> lastAimTransform;

protected:
    void OnInitialize() override;
    void OnUpdate() override;

private:
    // The limit of a newly chosen aim transform is looked up and switched
    // off, as the solver applies it itself.
    void FollowAimTransformLimit();
};
} // namespace Posing
