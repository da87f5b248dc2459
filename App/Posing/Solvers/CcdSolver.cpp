/*
 * Turns the bones of one chain, pass by pass, until its end points at the target, writing straight
 * to the transforms. OnInitialize measures the chain; OnUpdate then settles the weight and goal,
 * asks for a straight-chain offset and lets the base's loop call SolveOnce.
 */
#include "App/Posing/Solvers/CcdSolver.h"

#include <cstdint>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Limits/RotationLimitBase.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "Host/ManagedRuntime/Array.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void CcdSolver::Describe(managed::ClassBuilder<CcdSolver>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "CcdSolver", kAppAssembly).Serializable();
    d.Field("beforeIteration", &CcdSolver::beforeIteration, kFieldPublic | kFieldNotSerialized);
    d.Method<&CcdSolver::OnInitialize>("OnInitialize", kMethodFamily | kMethodVirtual);
    d.Method<&CcdSolver::OnUpdate>("OnUpdate", kMethodFamily | kMethodVirtual);
    d.Method<&CcdSolver::FadeBoneWeights>("FadeBoneWeights");
    d.Method<&CcdSolver::SolveOnce>("SolveOnce", kMethodPrivate).Params({"targetPosition"});
}
MANAGED_CLASS_DEFINE(CcdSolver)

void CcdSolver::OnInitialize()
{
    // The first set-up, or any outside play, puts the target at the chain's end so that nothing is
    // pulled yet. A later set-up during play keeps the current target.
    if (neverInitialized || !VeltoEngine::Application::get_isPlaying())
        targetPosition = (*bones)[bones->GetLength() - 1]->transform->get_position();
    MeasureBones();
}

void CcdSolver::OnUpdate()
{
    // Clamped before the test, so that a NaN weight counts as 0 and solves
    // nothing.
    targetWeight = ClampWeight(targetWeight);
    if (targetWeight <= 0.0f)
        return;
    if (IsPresent(targetTransform.Get()))
        targetPosition = targetTransform->get_position();
    // Tested before any rotation is written, so a goal that is not finite leaves the pose as it
    // was.
    if (!GoalsAreFinite({targetPosition}, {}))
        return;
    // With a single pass the offset would be the final goal and leave the end beside the target; a
    // second pass is needed to correct it.
    const Vector3 offset = maxIterations > 1 ? StraightChainOffset() : Vector3::get_zero();
    IterateTowardTarget(offset, beforeIteration,
                        [](BoneChainSolver& solver, Vector3 goal) { static_cast<CcdSolver&>(solver).SolveOnce(goal); });
    // The loop records before each pass, so the result of the last one is stored here.
    lastEndDirection = get_LocalEndDirection();
}

void CcdSolver::SolveOnce(Vector3 target)
{
    const int32_t count = bones->GetLength();
    Transform* end = (*bones)[count - 1]->transform.Get();
    // Starts at the bone before the end; the end bone itself is not turned. Its position is read
    // again for each bone, because every turn moves it.
    for (int32_t i = count - 2; i >= 0; --i)
    {
        IkPoint& bone = *(*bones)[i];
        Transform* transform = bone.transform.Get();
        const Vector3 position = transform->get_position();
        const Vector3 toEnd = end->get_position() - position;
        const Vector3 toTarget = target - position;
        const Quaternion rotation = transform->get_rotation();
        // The correction is a world-space turn, so it multiplies the current rotation from the
        // left.
        const Quaternion wanted = Quaternion::FromToRotation(toEnd, toTarget) * rotation;
        // The bone's own weight is clamped as it is read, like every weight.
        const float weight = ClampWeight(bone.weight) * targetWeight;
        transform->set_rotation(weight >= 1.0f ? wanted : Quaternion::Lerp(rotation, wanted, weight));
        if (!applyRotationLimits)
            continue;
        managed::Ref<RotationLimitBase> limit = bone.GetRotationLimit();
        // Applied before moving on, so the next bone toward the root aims with the end where the
        // limit really left it.
        if (IsPresent(limit.Get()))
            limit->Apply();
    }
}

void CcdSolver::FadeBoneWeights()
{
    const int32_t count = bones->GetLength();
    // One bone would make the divisor below zero. Five bones get 1, 0.75, 0.5, 0.25 and 0.
    if (count < 2)
        return;
    for (int32_t k = 0; k < count; ++k)
        (*bones)[k]->weight = static_cast<float>(count - 1 - k) / static_cast<float>(count - 1);
}
} // namespace Posing
