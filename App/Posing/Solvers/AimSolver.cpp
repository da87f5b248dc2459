/*
 * Turns the bones of a chain, first to last, until an axis of the aim transform points at a
 * target, with an optional pull of a second axis toward a pole. OnInitialize takes over the bones'
 * rotation limits and sets the share per bone. OnUpdate then checks the input, softens the target
 * into clampedTarget and runs SolveOnce up to maxIterations times. Each turn writes straight to
 * the transforms, so later bones and passes measure what is still left to turn.
 */
#include "App/Posing/Solvers/AimSolver.h"

#include <cstdint>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Limits/RotationLimitBase.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// The fields marked as not serialized are working state, which OnInitialize or OnUpdate fills
// again, and the beforeIteration handler. FollowAimTransformLimit is a plain C++ helper and has no
// entry here.
void AimSolver::Describe(managed::ClassBuilder<AimSolver>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AimSolver", kAppAssembly).Serializable();
    d.Field("aimTransform", &AimSolver::aimTransform, kFieldPublic);
    d.Field("aimAxis", &AimSolver::aimAxis, kFieldPublic);
    d.Field("poleAxis", &AimSolver::poleAxis, kFieldPublic);
    d.Field("polePosition", &AimSolver::polePosition, kFieldPublic);
    d.Field("poleWeight", &AimSolver::poleWeight, kFieldPublic);
    d.Field("poleTransform", &AimSolver::poleTransform, kFieldPublic);
    d.Field("angleClamp", &AimSolver::angleClamp, kFieldPublic);
    d.Field("clampSmoothing", &AimSolver::clampSmoothing, kFieldPublic);
    d.Field("beforeIteration", &AimSolver::beforeIteration, kFieldPublic | kFieldNotSerialized);
    d.Field("boneStep", &AimSolver::boneStep, kFieldPrivate | kFieldNotSerialized);
    d.Field("clampedTarget", &AimSolver::clampedTarget, kFieldPrivate | kFieldNotSerialized);
    d.Field("aimTransformLimit", &AimSolver::aimTransformLimit, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastAimTransform", &AimSolver::lastAimTransform, kFieldPrivate | kFieldNotSerialized);
    d.Property<&AimSolver::get_MinimumBoneCount>("MinimumBoneCount", kMethodFamily | kMethodVirtual);
    d.Property<&AimSolver::get_LocalEndDirection>("LocalEndDirection", kMethodFamily | kMethodVirtual);
    d.Method<&AimSolver::OnInitialize>("OnInitialize", kMethodFamily | kMethodVirtual);
    d.Method<&AimSolver::OnUpdate>("OnUpdate", kMethodFamily | kMethodVirtual);
    d.Method<&AimSolver::WorldAimAxis>("WorldAimAxis", kMethodPrivate);
    d.Method<&AimSolver::WorldPoleAxis>("WorldPoleAxis", kMethodPrivate);
    d.Method<&AimSolver::AngleToTarget>("AngleToTarget", kMethodPrivate);
    d.Method<&AimSolver::ClampedTargetPosition>("ClampedTargetPosition", kMethodPrivate);
    d.Method<&AimSolver::TurnBoneTowardsTarget>("TurnBoneTowardsTarget", kMethodPrivate).Params({"targetPosition", "bone", "weight"});
    d.Method<&AimSolver::SolveOnce>("SolveOnce", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(AimSolver)

Vector3 AimSolver::get_LocalEndDirection()
{
    // Needs at least one bone. With exactly one, both indices name the same bone, and the result
    // is its forward axis in its own space, however it turns.
    const Vector3 endForward = (*bones)[bones->GetLength() - 1]->transform->get_forward();
    return (*bones)[0]->transform->InverseTransformDirection(endForward);
}

Vector3 AimSolver::WorldAimAxis()
{
    return aimTransform->get_rotation() * aimAxis;
}

Vector3 AimSolver::WorldPoleAxis()
{
    return aimTransform->get_rotation() * poleAxis;
}

float AimSolver::AngleToTarget()
{
    return Vector3::Angle(WorldAimAxis(), targetPosition - aimTransform->get_position());
}

void AimSolver::OnInitialize()
{
    // The target and the pole start where the axes point already, so a new
    // solver turns nothing until it is given a target; later set-ups in play
    // keep the user's.
    if ((neverInitialized || !VeltoEngine::Application::get_isPlaying()) && IsPresent(aimTransform.Get()))
    {
        // For an unrotated aim transform at (0, 1, 0) with the default axes, the target starts at
        // (0, 1, 3) and the pole at (0, 4, 0).
        const Vector3 aimPosition = aimTransform->get_position();
        targetPosition = aimPosition + WorldAimAxis() * 3.0f;
        polePosition = aimPosition + WorldPoleAxis() * 3.0f;
    }
    for (const managed::Ref<IkPoint>& bone : *bones)
    {
        // Disabled limits no longer act on their own each frame; TurnBoneTowardsTarget applies
        // them right after it turns their bone.
        managed::Ref<RotationLimitBase> limit = bone->GetRotationLimit();
        if (IsPresent(limit.Get()))
            limit->Disable();
    }
    boneStep = 1.0f / static_cast<float>(bones->GetLength());
    if (VeltoEngine::Application::get_isPlaying())
        aimAxis = Vector3::Normalize(aimAxis);
}

void AimSolver::FollowAimTransformLimit()
{
    // The lookup runs once per change of aim transform. A new one without a limit clears
    // aimTransformLimit, so the former bone's limit is no longer applied.
    if (!IsPresent(aimTransform.Get()) || VeltoEngine::Object::op_Equality(aimTransform.Get(), lastAimTransform.Get()))
        return;
    aimTransformLimit = aimTransform->GetComponent<RotationLimitBase>();
    if (IsPresent(aimTransformLimit.Get()))
        aimTransformLimit->set_enabled(false);
    lastAimTransform = aimTransform;
}

void AimSolver::OnUpdate()
{
    if (aimAxis == Vector3::get_zero())
    {
        LogWarningText(KitTexts::kAimZeroAimAxis);
        return;
    }
    if (poleAxis == Vector3::get_zero() && poleWeight > 0.0f)
    {
        LogWarningText(KitTexts::kAimZeroPoleAxis);
        return;
    }
    if (IsPresent(targetTransform.Get()))
        targetPosition = targetTransform->get_position();
    if (IsPresent(poleTransform.Get()))
        polePosition = poleTransform->get_position();
    // Clamped before the test, so that a NaN weight counts as 0.
    targetWeight = ClampWeight(targetWeight);
    // At weight 0 neither the bones nor the aim transform's limit are touched.
    if (targetWeight <= 0.0f)
        return;
    // The pole is a goal only while it pulls.
    if (poleWeight > 0.0f ? !GoalsAreFinite({targetPosition, polePosition}, {}) : !GoalsAreFinite({targetPosition}, {}))
        return;
    FollowAimTransformLimit();
    // Before the aim transform's limit acts: a limit kept from an aim
    // transform since removed must not move that bone.
    if (!IsPresent(aimTransform.Get()))
    {
        LogWarningText(KitTexts::kAimMissingAimTransform);
        return;
    }
    if (IsPresent(aimTransformLimit.Get()))
        aimTransformLimit->Apply();
    // Written back to the field, so ClampedTargetPosition can rely on a value from 0 to 1.
    angleClamp = ClampWeight(angleClamp);

    const Vector3 aimPosition = aimTransform->get_position();
    const Vector3 toClamped = ClampedTargetPosition() - aimPosition;
    // Both ends of the Slerp have the same length when aimAxis is a unit vector, so the blend
    // changes the direction and keeps the distance. At weight 0.5, a target 90 degrees to the side
    // gives a goal at 45 degrees.
    const Vector3 axisAtDistance = WorldAimAxis() * Vector3::Magnitude(toClamped);
    clampedTarget = aimPosition + Vector3::Slerp(axisAtDistance, toClamped, targetWeight);

    for (int32_t i = 0; i < maxIterations; ++i)
    {
        // The first pass runs without this test. The angle is taken to targetPosition, not to
        // clampedTarget, so with a partial weight it can stay above the tolerance until
        // maxIterations ends the loop.
        if (i > 0 && tolerance > 0.0f && AngleToTarget() < tolerance)
            break;
        lastEndDirection = get_LocalEndDirection();
        // Held by value: a target may replace the field while it runs.
        if (managed::Ref<SolverIterationHandler> handler = beforeIteration)
            handler->Invoke(i);
        SolveOnce();
    }
    lastEndDirection = get_LocalEndDirection();
}

Vector3 AimSolver::ClampedTargetPosition()
{
    if (angleClamp <= 0.0f)
        return targetPosition;
    const Vector3 aimPosition = aimTransform->get_position();
    const Vector3 toTarget = targetPosition - aimPosition;
    const Vector3 axis = WorldAimAxis();
    // Leaving here also keeps the divisions below to a clamp strictly between 0 and 1.
    if (angleClamp >= 1.0f)
        return aimPosition + axis * Vector3::Magnitude(toTarget);
    // 1 straight ahead, 0 straight behind.
    const float ahead = 1.0f - Vector3::Angle(axis, toTarget) / 180.0f;
    // Straight ahead the quotient is 1/0; its limit as the angle falls to
    // zero is the full aim, taken here without dividing.
    const float targetFactor = ahead >= 1.0f ? 1.0f : Mathf::Clamp01(1.0f - (angleClamp - ahead) / (1.0f - ahead));
    // With angleClamp 0.5 and a target 135 degrees off, ahead is 0.25, targetFactor 0.667 and
    // clampFactor 0.5. Two smoothing passes raise clampFactor to 0.707 and then 0.896, so the aim
    // covers about 0.6 of the angle, near 81 degrees. Where ahead is at least angleClamp, both
    // factors are 1 and the target is kept. Straight behind, clampFactor is 0 and the goal stays
    // on the axis.
    float clampFactor = Mathf::Clamp01(ahead / angleClamp);
    for (int32_t pass = 0; pass < clampSmoothing; ++pass)
        clampFactor = Mathf::Sin(clampFactor * 3.1415927f * 0.5f);
    return aimPosition + Vector3::Slerp(axis * 10.0f, toTarget, targetFactor * clampFactor);
}

void AimSolver::SolveOnce()
{
    // With four bones and full weights the shares are 0.25, 0.5, 0.75 and 1. Each is a share of
    // the turn still left, which is why they may add up to more than 1.
    const int32_t last = bones->GetLength() - 1;
    // Each turn sees the aim axis as the turns before it left it. Bone
    // weights are clamped as they are read, like every weight.
    for (int32_t i = 0; i < last; ++i)
    {
        IkPoint* bone = (*bones)[i].Get();
        TurnBoneTowardsTarget(clampedTarget, bone, boneStep * static_cast<float>(i + 1) * targetWeight * ClampWeight(bone->weight));
    }
    IkPoint* end = (*bones)[last].Get();
    TurnBoneTowardsTarget(clampedTarget, end, targetWeight * ClampWeight(end->weight));
}

void AimSolver::TurnBoneTowardsTarget(Vector3 target, IkPoint* bone, float weight)
{
    if (bone == nullptr)
        managed::RaiseNullReferenceException();
    Transform& transform = *bone->transform;
    if (weight >= 0.0f)
    {
        // Measured anew for each bone, since turning the bones before it may have moved and turned
        // the aim transform. The turn is in world space and therefore multiplies the bone's
        // rotation from the left.
        const Quaternion turn = Quaternion::FromToRotation(WorldAimAxis(), target - aimTransform->get_position());
        transform.set_rotation(Quaternion::Lerp(Quaternion::get_identity(), turn, weight) * transform.get_rotation());
    }
    if (poleWeight > 0.0f)
    {
        Vector3 normal = WorldAimAxis();
        Vector3 toPole = polePosition - aimTransform->get_position();
        // Changes both arguments: toPole loses its part along the aim axis. With a pole axis at
        // right angles to the aim axis, both directions of the pole turn then lie in the plane
        // across the aim.
        Vector3::OrthoNormalize(normal, toPole);
        const Quaternion turn = Quaternion::FromToRotation(WorldPoleAxis(), toPole);
        const float poleShare = weight * ClampWeight(poleWeight);
        transform.set_rotation(Quaternion::Lerp(Quaternion::get_identity(), turn, poleShare) * transform.get_rotation());
    }
    // The limit comes after both turns, so the bone ends within its range and the next bone makes
    // up for what was cut off.
    if (!applyRotationLimits)
        return;
    // Held by the bone for the whole call: no reference is counted.
    RotationLimitBase* limit = bone->FindRotationLimit();
    if (IsPresent(limit))
        limit->Apply();
}
} // namespace Posing
