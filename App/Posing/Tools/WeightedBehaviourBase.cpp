/*
 * Runs a derived class's ModifyOffset just before a full-body solver updates, and offers it limits
 * for the effector offsets. StartEntry waits in a coroutine for the solver and adds a callback to
 * its beforeUpdate; DestroyEntry takes it off again. The callback passes on at most one update for
 * each value of the engine's time. It stamps lastModifyTime after ModifyOffset, so that
 * get_DeltaTime, read inside ModifyOffset, gives the time since the previous modification.
 */
#include "App/Posing/Tools/WeightedBehaviourBase.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void WeightedBehaviourBase::Describe(managed::ClassBuilder<WeightedBehaviourBase>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "WeightedBehaviourBase", kAppAssembly).Flags(kTypeAbstract);
    d.Field("weight", &WeightedBehaviourBase::weight, kFieldPublic);
    d.Field("fullBodyIk", &WeightedBehaviourBase::fullBodyIk, kFieldPublic);
    d.Field("lastModifyTime", &WeightedBehaviourBase::lastModifyTime, kFieldPrivate | kFieldNotSerialized);
    d.Field("hookedSolver", &WeightedBehaviourBase::hookedSolver, kFieldPrivate | kFieldNotSerialized);
    d.Method<&WeightedBehaviourBase::ModifyOffset>("ModifyOffset", kMethodFamily | kMethodVirtual | kMethodAbstract);
    d.Method<&WeightedBehaviourBase::StartEntry>("StartEntry", kMethodFamily);
    d.Method<&WeightedBehaviourBase::WaitAndHook>("WaitAndHook", kMethodPrivate);
    d.Method<&WeightedBehaviourBase::OnSolverPreUpdate>("OnSolverPreUpdate", kMethodPrivate);
    d.Method<&WeightedBehaviourBase::get_DeltaTime>("get_DeltaTime", kMethodFamily | kMethodSpecialName);
    d.Method<&WeightedBehaviourBase::ApplyLimits>("ApplyLimits", kMethodFamily).Params({"limits"});
    d.Method<&WeightedBehaviourBase::DestroyEntry>("DestroyEntry", kMethodFamily);
    d.Method<&WeightedBehaviourBase::Start>("Start", kMethodPrivate);
    d.Method<&WeightedBehaviourBase::OnDestroy>("OnDestroy", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(WeightedBehaviourBase)

void WeightedBehaviourBase::StartEntry()
{
    StartCoroutine(WaitAndHook().Get());
}

managed::Ref<managed::IEnumerator> WeightedBehaviourBase::WaitAndHook()
{
    // The solver may appear later than this component, so control is handed back and both parts
    // are tested again at each resumption.
    while (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        co_yield nullptr;
    // Kept apart from fullBodyIk so that the callback can be removed from this very solver later.
    hookedSolver = fullBodyIk->solver;
    // Combine returns a new handler that holds the existing callbacks and this one. It has to be
    // assigned back, and other listeners stay subscribed.
    hookedSolver->beforeUpdate = SolverUpdateHandler::Combine(
        hookedSolver->beforeUpdate.Get(), SolverUpdateHandler::Create(this, &WeightedBehaviourBase::OnSolverPreUpdate).Get());
    // Starts the clock at the hook, so the first delta does not include the time spent waiting for
    // the solver.
    lastModifyTime = VeltoEngine::Time::get_time();
}

void WeightedBehaviourBase::DestroyEntry()
{
    // Removed from the solver it was added to, even when the component was
    // changed or destroyed since.
    if (!hookedSolver)
        return;
    // A newly created handler serves for the removal because delegates are equal when their target
    // and method are equal.
    hookedSolver->beforeUpdate = SolverUpdateHandler::Remove(
        hookedSolver->beforeUpdate.Get(), SolverUpdateHandler::Create(this, &WeightedBehaviourBase::OnSolverPreUpdate).Get());
    // Makes a second call do nothing.
    hookedSolver = nullptr;
}

void WeightedBehaviourBase::OnSolverPreUpdate()
{
    // A NaN weight counts as 0: it would scale every offset by NaN.
    if (!get_enabled() || !(weight > 0.0f))
        return;
    // A solver updated twice at the same time would otherwise receive the offsets twice. It also
    // means that get_DeltaTime is above 0 whenever ModifyOffset runs.
    if (VeltoEngine::Time::get_time() - lastModifyTime <= 0.0f)
        return;
    // The solver may go on updating after the component field was cleared or its object destroyed,
    // so presence at hook time is not enough.
    if (!IsPresent(fullBodyIk.Get()))
        return;
    // The clamped value is written back to the field, so ModifyOffset and later readers see the
    // limited weight.
    weight = IkSolverBase::ClampWeight(weight);
    ModifyOffset();
    // Skipped updates do not reach this stamp, so a pause counts toward the next delta: modified
    // at 10.0 and next at 12.0, get_DeltaTime gives 2.0.
    lastModifyTime = VeltoEngine::Time::get_time();
}

float WeightedBehaviourBase::get_DeltaTime()
{
    return VeltoEngine::Time::get_time() - lastModifyTime;
}

void WeightedBehaviourBase::ApplyLimits(OffsetLimitsArray* limits)
{
    if (limits == nullptr || !IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        managed::RaiseNullReferenceException();
    // The limits are expressed in this object's axes, not in world axes. One rotation serves the
    // whole list.
    const Quaternion rotation = TransformOf(this)->get_rotation();
    for (int32_t i = 0; i < limits->GetLength(); ++i)
    {
        OffsetLimits* limit = (*limits)[i].Get();
        if (limit == nullptr)
            managed::RaiseNullReferenceException();
        // Entries run in list order on the effector's stored offset, so a second entry for the
        // same effector limits what the first one left.
        managed::Ref<FullBodyEffector> effector = fullBodyIk->solver->GetEffector(static_cast<EffectorKind>(limit->effectorKind));
        limit->Apply(effector.Get(), rotation);
    }
}

void OffsetLimits::Describe(managed::ClassBuilder<OffsetLimits>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "OffsetLimits", kAppAssembly).NestedIn<WeightedBehaviourBase>().Flags(kTypeSealed).Serializable();
    d.Field("effectorKind", &OffsetLimits::effectorKind, kFieldPublic);
    d.Field("spring", &OffsetLimits::spring, kFieldPublic);
    d.Field("limitX", &OffsetLimits::limitX, kFieldPublic);
    d.Field("limitY", &OffsetLimits::limitY, kFieldPublic);
    d.Field("limitZ", &OffsetLimits::limitZ, kFieldPublic);
    d.Field("minX", &OffsetLimits::minX, kFieldPublic);
    d.Field("maxX", &OffsetLimits::maxX, kFieldPublic);
    d.Field("minY", &OffsetLimits::minY, kFieldPublic);
    d.Field("maxY", &OffsetLimits::maxY, kFieldPublic);
    d.Field("minZ", &OffsetLimits::minZ, kFieldPublic);
    d.Field("maxZ", &OffsetLimits::maxZ, kFieldPublic);
    d.Method<&OffsetLimits::Apply>("Apply").Params({"effector", "rotation"});
    d.Method<&OffsetLimits::SpringAxis>("SpringAxis", kMethodPrivate).Params({"value", "min", "max"});
    d.Method<&OffsetLimits::SpringToLimit>("SpringToLimit", kMethodPrivate).Params({"belowMin", "value", "limit"});
}
MANAGED_CLASS_DEFINE(OffsetLimits)

void OffsetLimits::Apply(FullBodyEffector* effector, Quaternion rotation)
{
    if (effector == nullptr)
        managed::RaiseNullReferenceException();
    // The offset is turned into the limits' frame, bounded axis by axis and turned back below. An
    // axis whose limit is off keeps its value.
    Vector3 local = Quaternion::Inverse(rotation) * effector->positionOffset;
    // A spring of 0 would pull back by nothing in the formula below, so 0 and less select a hard
    // clamp instead.
    const bool hard = spring <= 0.0f;
    const auto bound = [&](float value, float min, float max) { return hard ? Mathf::Clamp(value, min, max) : SpringAxis(value, min, max); };
    if (limitX)
        local.x = bound(local.x, minX, maxX);
    if (limitY)
        local.y = bound(local.y, minY, maxY);
    if (limitZ)
        local.z = bound(local.z, minZ, maxZ);
    effector->positionOffset = rotation * local;
}

float OffsetLimits::SpringAxis(float value, float min, float max)
{
    if (value > min && value < max)
        return value;
    if (value < min)
        return SpringToLimit(true, value, min);
    return SpringToLimit(false, value, max);
}

// Takes back the part of the overshoot given by the spring, never more than all of it. With a max
// of 1, a value of 3 and a spring of 0.25, the overshoot is 2 and the step 0.5, giving 2.5. A
// spring of 2 gives a step of 4, which is cut to 2 and lands on 1. No time step enters, so the
// pull is per call.
float OffsetLimits::SpringToLimit(bool belowMin, float value, float limit)
{
    const float overshoot = value - limit;
    const float step = overshoot * spring;
    // Below the minimum the overshoot is negative, hence the changed signs: a min of -1, a value
    // of -3 and a spring of 0.25 give -2.5.
    if (belowMin)
        return value + Mathf::Clamp(-step, 0.0f, -overshoot);
    return value - Mathf::Clamp(step, 0.0f, overshoot);
}
} // namespace Posing
