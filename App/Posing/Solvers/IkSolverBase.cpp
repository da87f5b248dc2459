/*
 * Drives the life of a solver: Initialize checks the set-up, lets the concrete solver prepare
 * itself and stores the default pose, and Update then runs the concrete solver's step, with
 * listeners called around both. Two flags steer this: isInitialized tells whether the last set-up
 * succeeded and gates every update, while neverInitialized tells whether none has succeeded yet.
 * The rest are helpers for concrete solvers, which check bone lists, clamp weights, refuse goals
 * that are not finite and send warnings.
 */
#include "App/Posing/Solvers/IkSolverBase.h"

#include <cmath>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Object.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void IkSolverBase::Describe(managed::ClassBuilder<IkSolverBase>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IkSolverBase", kAppAssembly).Flags(kTypeAbstract).Serializable();
    d.Field("targetPosition", &IkSolverBase::targetPosition, kFieldPublic);
    d.Field("targetWeight", &IkSolverBase::targetWeight, kFieldPublic);
    d.Field("isInitialized", &IkSolverBase::isInitialized, kFieldFamily | kFieldNotSerialized);
    d.Field("beforeInitialize", &IkSolverBase::beforeInitialize, kFieldPublic | kFieldNotSerialized);
    d.Field("afterInitialize", &IkSolverBase::afterInitialize, kFieldPublic | kFieldNotSerialized);
    d.Field("beforeUpdate", &IkSolverBase::beforeUpdate, kFieldPublic | kFieldNotSerialized);
    d.Field("afterUpdate", &IkSolverBase::afterUpdate, kFieldPublic | kFieldNotSerialized);
    d.Field("neverInitialized", &IkSolverBase::neverInitialized, kFieldFamily | kFieldNotSerialized);
    d.Field("root", &IkSolverBase::root, kFieldFamily | kFieldNotSerialized);
    d.Method<&IkSolverBase::CheckValid>("CheckValid", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"log"});
    d.Method<&IkSolverBase::CollectPoints>("CollectPoints", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&IkSolverBase::FindPoint>("FindPoint", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"transform"});
    d.Method<&IkSolverBase::FixTransforms>("FixTransforms", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&IkSolverBase::StoreDefaultLocalState>("StoreDefaultLocalState", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&IkSolverBase::OnInitialize>("OnInitialize", kMethodFamily | kMethodVirtual | kMethodAbstract);
    d.Method<&IkSolverBase::OnUpdate>("OnUpdate", kMethodFamily | kMethodVirtual | kMethodAbstract);
    d.Method<&IkSolverBase::Initialize>("Initialize").Params({"root"});
    d.Method<&IkSolverBase::Update>("Update");
    d.Property<&IkSolverBase::get_TargetPosition, &IkSolverBase::set_TargetPosition>("TargetPosition");
    d.Property<&IkSolverBase::get_TargetWeight, &IkSolverBase::set_TargetWeight>("TargetWeight");
    d.Property<&IkSolverBase::get_RootOwner>("RootOwner");
    d.Property<&IkSolverBase::get_IsInitialized, &IkSolverBase::set_IsInitialized>("IsInitialized").SetterAccess(kMethodFamily);
    d.Method<void(managed::String*), &IkSolverBase::LogWarning>("LogWarning").Params({"message"});
    d.Method<&IkSolverBase::FindDuplicateBone>("FindDuplicateBone", kMethodPublic | kMethodStatic).Params({"bones"});
    d.Method<&IkSolverBase::BonesFormParentChain>("BonesFormParentChain", kMethodPublic | kMethodStatic).Params({"bones"});
}
MANAGED_CLASS_DEFINE(IkSolverBase)

void IkSolverBase::Raise(managed::Ref<SolverUpdateHandler> handler)
{
    // Held by value: a target may replace the field while it runs.
    if (handler)
        handler->Invoke();
}

// May be called again to set the solver up anew. A missing root is reported but does not end the
// set-up by itself; CheckValid decides whether it goes on.
void IkSolverBase::Initialize(Transform* rootTransform)
{
    Raise(beforeInitialize);
    if (!IsPresent(rootTransform))
        VeltoEngine::Debug::LogError(managed::String::Create(KitTexts::kSolverMissingRoot).Get());
    root = rootTransform;
    // Cleared before the check, so that a failed repeat leaves the solver idle instead of running
    // on state from the earlier set-up.
    isInitialized = false;
    // The check explains a failure only during play; outside it, a failed set-up is silent.
    if (!CheckValid(VeltoEngine::Application::get_isPlaying()))
        return;
    OnInitialize();
    StoreDefaultLocalState();
    // Set before afterInitialize is raised, so its listeners find a solver that is ready to
    // update.
    isInitialized = true;
    // Stays false from here on, so after a later set-up fails, Update does nothing and gives no
    // warning.
    neverInitialized = false;
    Raise(afterInitialize);
}

void IkSolverBase::Update()
{
    // Raised even when the solver is not set up, and before the flags are read, so a listener may
    // still initialize it in time for this update. afterUpdate follows only a step that ran.
    Raise(beforeUpdate);
    if (neverInitialized)
        LogWarningText(KitTexts::kSolverUpdatedBeforeSetUp);
    if (!isInitialized)
        return;
    OnUpdate();
    Raise(afterUpdate);
}

void IkSolverBase::LogWarning(managed::String* message)
{
    IkLog::Warn(message, root.Get(), true);
}

void IkSolverBase::LogWarningText(const char* message)
{
    // Tested here too, so that no managed string is made for a warning that would be dropped on
    // every frame.
    if (IkLog::get_warningShown())
        return;
    LogWarning(managed::String::Create(message).Get());
}

// Compares every pair and returns the first bone in list order that occurs again: for A, B, C, B
// that is B, found at index 1. An empty list or one without repeats gives null.
managed::Ref<Transform> IkSolverBase::FindDuplicateBone(PointArray* bones)
{
    if (bones == nullptr)
        managed::RaiseNullReferenceException();
    const int32_t count = bones->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* bone = (*bones)[i]->transform.Get();
        for (int32_t j = 0; j < count; ++j)
            if (j != i && VeltoEngine::Object::op_Equality(bone, (*bones)[j]->transform.Get()))
                return bone;
    }
    return nullptr;
}

bool IkSolverBase::BonesFormParentChain(PointArray* bones)
{
    if (bones == nullptr)
        managed::RaiseNullReferenceException();
    // Comparing neighbours is enough, since an ancestor's ancestor is an ancestor too. Bones may
    // skip levels of the hierarchy, and a list of no or one bone passes.
    for (int32_t i = 1; i < bones->GetLength(); ++i)
        if (!HierarchyUtility::IsAncestor((*bones)[i]->transform.Get(), (*bones)[i - 1]->transform.Get()))
            return false;
    return true;
}

float IkSolverBase::ClampWeight(float weight)
{
    // NaN needs its own test because every comparison with it is false, so it would fall through
    // and be returned. NaN and -0.5 give 0, 0.3 stays, and 1.7 gives 1.
    if (std::isnan(weight) || weight < 0.0f)
        return 0.0f;
    return weight > 1.0f ? 1.0f : weight;
}

// Either list may be empty and then counts as finite. A single infinite or NaN component refuses
// the whole set, and the caller is expected to skip its solve.
bool IkSolverBase::GoalsAreFinite(std::initializer_list<Vector3> positions, std::initializer_list<Quaternion> rotations)
{
    bool finite = true;
    for (const Vector3& p : positions)
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    for (const Quaternion& q : rotations)
        finite = finite && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    if (!finite)
        LogWarningText(KitTexts::kSolverGoalNotFinite);
    return finite;
}
} // namespace Posing
