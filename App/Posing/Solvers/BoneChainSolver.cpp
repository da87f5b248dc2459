/*
 * Holds and checks one ordered array of bone records and gives derived solvers the shared parts of
 * a solve: measuring, the straight-chain offset and the pass loop. SetBones fills the records and
 * then calls Initialize. A derived solver must run MeasureBones before it solves, because
 * IsStraightChainCase reads the lengths and chainLength written there. IterateTowardTarget calls
 * the solver's own step once per pass and records lastEndDirection before it, which is how it can
 * tell that the chain has settled. Poses are read from the transforms on every call, not from a
 * cached copy.
 */
#include "App/Posing/Solvers/BoneChainSolver.h"

#include <string>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Limits/HingeRotationLimit.h"
#include "App/Posing/Limits/RotationLimitBase.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void BoneChainSolver::Describe(managed::ClassBuilder<BoneChainSolver>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BoneChainSolver", kAppAssembly).Flags(kTypeAbstract).Serializable();
    d.Field("targetTransform", &BoneChainSolver::targetTransform, kFieldPublic);
    d.Field("tolerance", &BoneChainSolver::tolerance, kFieldPublic);
    d.Field("maxIterations", &BoneChainSolver::maxIterations, kFieldPublic);
    d.Field("applyRotationLimits", &BoneChainSolver::applyRotationLimits, kFieldPublic);
    d.Field("bones", &BoneChainSolver::bones, kFieldPublic);
    // Working state, so neither this nor chainLength is saved: IterateTowardTarget rewrites the
    // direction before each pass, and MeasureBones sums the length anew.
    d.Field("lastEndDirection", &BoneChainSolver::lastEndDirection, kFieldFamily | kFieldNotSerialized);
    d.Field("chainLength", &BoneChainSolver::chainLength, kFieldFamily | kFieldNotSerialized);
    d.Method<&BoneChainSolver::CheckValid>("CheckValid", kMethodPublic | kMethodVirtual).Params({"log"});
    d.Method<&BoneChainSolver::CollectPoints>("CollectPoints", kMethodPublic | kMethodVirtual);
    d.Method<&BoneChainSolver::FindPoint>("FindPoint", kMethodPublic | kMethodVirtual).Params({"transform"});
    d.Method<&BoneChainSolver::FixTransforms>("FixTransforms", kMethodPublic | kMethodVirtual);
    d.Method<&BoneChainSolver::StoreDefaultLocalState>("StoreDefaultLocalState", kMethodPublic | kMethodVirtual);
    d.Method<&BoneChainSolver::OnInitialize>("OnInitialize", kMethodFamily | kMethodVirtual);
    d.Method<&BoneChainSolver::OnUpdate>("OnUpdate", kMethodFamily | kMethodVirtual);
    d.Property<&BoneChainSolver::get_MinimumBoneCount>("MinimumBoneCount", kMethodFamily | kMethodVirtual);
    d.Property<&BoneChainSolver::get_AllowsZeroLengthBones>("AllowsZeroLengthBones", kMethodFamily | kMethodVirtual);
    d.Property<&BoneChainSolver::get_AllowsSharedParent>("AllowsSharedParent", kMethodFamily | kMethodVirtual);
    d.Property<&BoneChainSolver::get_LocalEndDirection>("LocalEndDirection", kMethodFamily | kMethodVirtual);
    d.Method<&BoneChainSolver::SetBones>("SetBones").Params({"bones", "root"});
    d.Method<&BoneChainSolver::MeasureBones>("MeasureBones", kMethodFamily);
    d.Property<&BoneChainSolver::get_EndDirectionChange>("EndDirectionChange", kMethodFamily);
    d.Method<&BoneChainSolver::IsStraightChainCase>("IsStraightChainCase", kMethodFamily);
    d.Method<&BoneChainSolver::StraightChainOffset>("StraightChainOffset", kMethodFamily);
}
MANAGED_CLASS_DEFINE(BoneChainSolver)

BoneChainSolver::BoneChainSolver() : bones(managed::NewArray<managed::Ref<IkPoint>>(0)) {}

// The transforms are stored as given, null entries included; judging them is the business of
// CheckValid.
bool BoneChainSolver::SetBones(TransformArray* transforms, Transform* rootTransform)
{
    if (transforms == nullptr)
        managed::RaiseNullReferenceException();
    const int32_t count = transforms->GetLength();
    // With an unchanged count the array and its records are reused, so per-bone settings such as
    // the weight survive a change of transforms. A different count discards them all.
    if (!bones || bones->GetLength() != count)
        bones = managed::NewArray<managed::Ref<IkPoint>>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        // A fresh array starts with empty slots, and a reused one may have gaps; both are filled
        // here before the transform is written.
        if (!(*bones)[i])
            (*bones)[i] = managed::New<IkPoint>();
        (*bones)[i]->transform = (*transforms)[i];
    }
    Initialize(rootTransform);
    return isInitialized;
}

// Serves the fixed texts. The checks that build a text from a count or a name test the shown flag
// themselves, so the string is not composed when nobody will see it.
bool BoneChainSolver::FailCheck(bool log, const char* message)
{
    if (log)
        LogWarningText(message);
    return false;
}

// The order of the tests matters: the later ones dereference records and transforms without a
// check of their own, so the missing-bone test has to come before them.
bool BoneChainSolver::CheckValid(bool log)
{
    // A null array counts as an empty one and gets the same warning.
    const int32_t count = bones ? bones->GetLength() : 0;
    if (count == 0)
        return FailCheck(log, KitTexts::kChainNoBones);
    if (count < get_MinimumBoneCount())
    {
        if (log && !IkLog::get_warningShown())
        {
            const std::string text =
                std::string(KitTexts::kChainTooFewBefore) + std::to_string(get_MinimumBoneCount()) + KitTexts::kChainTooFewAfter;
            LogWarning(managed::String::Create(text).Get());
        }
        return false;
    }
    for (const managed::Ref<IkPoint>& bone : *bones)
        if (!bone || !IsPresent(bone->transform.Get()))
            return FailCheck(log, KitTexts::kChainMissingBone);
    if (!get_AllowsSharedParent() && !BonesFormParentChain(bones.Get()))
        return FailCheck(log, KitTexts::kChainNotParentChain);
    // Runs for solvers that allow shared parents too, where the parent test above was skipped.
    managed::Ref<Transform> duplicate = FindDuplicateBone(bones.Get());
    if (IsPresent(duplicate.Get()))
    {
        if (log && !IkLog::get_warningShown())
        {
            const std::string text =
                managed::String::ToUTF8(duplicate->get_name().Get()).c_str() + std::string(KitTexts::kChainDuplicateAfter);
            LogWarning(managed::String::Create(text).Get());
        }
        return false;
    }
    if (get_AllowsZeroLengthBones())
        return true;
    // Compares neighbours only, so a chain of one bone has no pair to test. If bones 1 and 2
    // coincide, the warning carries index 1, the first of the pair.
    for (int32_t j = 0; j + 1 < count; ++j)
    {
        // Only a distance of exactly zero is refused; a very short bone passes.
        if (Vector3::Distance((*bones)[j]->transform->get_position(), (*bones)[j + 1]->transform->get_position()) != 0.0f)
            continue;
        if (log && !IkLog::get_warningShown())
        {
            const std::string text = std::string(KitTexts::kChainSamePlaceBefore) + std::to_string(j) + KitTexts::kChainSamePlaceAfter;
            LogWarning(managed::String::Create(text).Get());
        }
        return false;
    }
    return true;
}

managed::Ref<PointBaseArray> BoneChainSolver::CollectPoints()
{
    // The records themselves, in an array typed for the base's slot.
    const int32_t count = bones ? bones->GetLength() : 0;
    managed::Ref<PointBaseArray> points = managed::NewArray<managed::Ref<IkPointBase>>(count);
    // The array is new but the records are shared, so a change made through the result reaches the
    // solver's own bones.
    for (int32_t i = 0; i < count; ++i)
        (*points)[i] = (*bones)[i];
    return points;
}

// Gives the first record whose transform equals the bone, or null when there is none. Empty slots
// are skipped, so it can be called on a chain that has not passed CheckValid.
managed::Ref<IkPointBase> BoneChainSolver::FindPoint(Transform* bone)
{
    if (!bones)
        return nullptr;
    for (const managed::Ref<IkPoint>& candidate : *bones)
        if (candidate && VeltoEngine::Object::op_Equality(candidate->transform.Get(), bone))
            return candidate;
    return nullptr;
}

// Unlike FindPoint, this and FixTransforms take the array and each record for granted, so they
// need a chain that CheckValid would accept.
void BoneChainSolver::StoreDefaultLocalState()
{
    for (const managed::Ref<IkPoint>& bone : *bones)
        bone->StoreDefaultLocalState();
}

void BoneChainSolver::FixTransforms()
{
    for (const managed::Ref<IkPoint>& bone : *bones)
        bone->FixTransform();
}

// Needs at least one bone, since the last record is read after the loop. For bones at x = 0, 1 and
// 3 it stores lengths 1 and 2 and a chainLength of 3; the last bone's own length is not written.
void BoneChainSolver::MeasureBones()
{
    // Starts from zero so that measuring again does not add to the earlier sum.
    chainLength = 0.0f;
    const int32_t count = bones->GetLength();
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        IkPoint& bone = *(*bones)[i];
        const Vector3 position = bone.transform->get_position();
        const Vector3 toNext = (*bones)[i + 1]->transform->get_position() - position;
        bone.length = Vector3::Magnitude(toNext);
        chainLength += bone.length;
        // The vector to the next bone, seen from this bone's rotation and not normalized.
        // Multiplying the rotation by it gives the world vector back, so the axis stays usable
        // after the bone has turned.
        bone.axis = Quaternion::Inverse(bone.transform->get_rotation()) * toNext;
        managed::Ref<RotationLimitBase> limit = bone.GetRotationLimit();
        if (IsPresent(limit.Get()))
            limit->Disable();
    }
    IkPoint& last = *(*bones)[count - 1];
    const Vector3 firstToLast = last.transform->get_position() - (*bones)[0]->transform->get_position();
    // The last bone has no next one to point at, so its axis is the line from the first bone to
    // itself, in its own space.
    last.axis = Quaternion::Inverse(last.transform->get_rotation()) * firstToLast;
}

// Measured in the first bone's space, so moving or turning the chain as a whole does not count as
// a change; only bending does.
Vector3 BoneChainSolver::get_LocalEndDirection()
{
    Transform* first = (*bones)[0]->transform.Get();
    const Vector3 firstToLast = (*bones)[bones->GetLength() - 1]->transform->get_position() - first->get_position();
    return first->InverseTransformDirection(firstToLast);
}

float BoneChainSolver::get_EndDirectionChange()
{
    return Vector3::SqrMagnitude(get_LocalEndDirection() - lastEndDirection);
}

// For two bones of length 1 the end must be at least 2 - 0.1 * 1 = 1.9 from the first bone, and
// the target no farther away than the end.
bool BoneChainSolver::IsStraightChainCase()
{
    // A chain of one bone has no second-to-last bone to bend it by.
    if (!isInitialized || bones->GetLength() < 2)
        return false;
    const int32_t count = bones->GetLength();
    const Vector3 first = (*bones)[0]->transform->get_position();
    const Vector3 toEnd = (*bones)[count - 1]->transform->get_position() - first;
    const Vector3 toTarget = targetPosition - first;
    const float endDistance = Vector3::Magnitude(toEnd);
    const float targetDistance = Vector3::Magnitude(toTarget);
    if (endDistance < targetDistance)
        return false;
    // Both distances are divisors below, and a direction of zero length has no angle to compare.
    if (targetDistance == 0.0f || endDistance == 0.0f)
        return false;
    if (endDistance < chainLength - 0.1f * (*bones)[count - 2]->length)
        return false;
    // A cosine of 0.999 allows about 2.6 degrees between the end and the target as seen from the
    // first bone.
    return Vector3::Dot(toEnd / endDistance, toTarget / targetDistance) >= 0.999f;
}

Vector3 BoneChainSolver::StraightChainOffset()
{
    // Past this test there are at least two bones and the target is away from the first one, so
    // both the index and the normalizing below are sound.
    if (!IsStraightChainCase())
        return Vector3::get_zero();
    IkPoint& bend = *(*bones)[bones->GetLength() - 2];
    const Vector3 direction = Vector3::Normalize(targetPosition - (*bones)[0]->transform->get_position());
    // Rotating the components gives a second vector to cross with. For direction (0, 0, 1) the
    // side is (0, 1, 0) and the cross product (-1, 0, 0), so a bone of length 0.4 yields the
    // offset (-0.2, 0, 0).
    Vector3 side(direction.y, direction.z, direction.x);
    if (applyRotationLimits)
    {
        managed::Ref<HingeRotationLimit> hinge = managed::As<HingeRotationLimit>(bend.GetRotationLimit().Get());
        // A hinge turns about its main axis alone, so the push is taken across that axis, brought
        // into world space; another direction might be undone by the limit.
        if (IsPresent(hinge.Get()))
            side = bend.transform->get_rotation() * hinge->mainAxis;
    }
    return Vector3::Cross(direction, side) * (bend.length * 0.5f);
}
void BoneChainSolver::IterateTowardTarget(Vector3 offset, const managed::Ref<SolverIterationHandler>& handler,
                                          ChainSolveStep solveOnce)
{
    for (int32_t i = 0; i < maxIterations; ++i)
    {
        // The change is a squared length, hence the squared tolerance: 0.01 stops once the change
        // is below 0.0001. A tolerance of zero switches the early stop off, and all maxIterations
        // passes run.
        if (i > 0 && offset == Vector3::get_zero() && tolerance > 0.0f && get_EndDirectionChange() < tolerance * tolerance)
            break;
        // Recorded before the step, so the test at the top of the next pass measures what this
        // pass changed.
        lastEndDirection = get_LocalEndDirection();
        // Held by value: a target may replace the field while it runs.
        if (managed::Ref<SolverIterationHandler> current = handler)
            current->Invoke(i);
        // The offset bends the chain in the first pass only; later passes aim at the true target.
        solveOnce(*this, i == 0 ? targetPosition + offset : targetPosition);
    }
}
} // namespace Posing
