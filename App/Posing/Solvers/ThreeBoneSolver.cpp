/*
 * Solves a three-bone limb analytically: the law of cosines gives the direction of the first bone,
 * then the second bone is aimed at the target and the third is turned toward a rotation goal.
 * Set-up records how each of the first two bones is turned relative to a frame looking at its
 * child, and each solve uses those records to turn a wanted direction back into a bone rotation.
 * The bend normal is shared state: set-up, the bend goal and the current pose all write it, and it
 * decides the side to which the middle joint bends. Within an update the position is solved before
 * the end rotation, because turning the upper bones carries the end bone along.
 */
#include "App/Posing/Solvers/ThreeBoneSolver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Object.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void ThreeBoneSolverBone::Describe(managed::ClassBuilder<ThreeBoneSolverBone>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "ThreeBoneSolverBone", kAppAssembly).Serializable();
    // These three fields are not serialized: Initiate and the position solve compute them again
    // from the live pose.
    d.Field("squaredLength", &ThreeBoneSolverBone::squaredLength, kFieldPublic | kFieldNotSerialized);
    d.Field("targetToLocal", &ThreeBoneSolverBone::targetToLocal, kFieldPublic | kFieldNotSerialized);
    d.Field("defaultLocalBendNormal", &ThreeBoneSolverBone::defaultLocalBendNormal, kFieldPublic | kFieldNotSerialized);
    d.Method<&ThreeBoneSolverBone::Initiate>("Initiate").Params({"childPosition", "bendNormal"});
    d.Method<&ThreeBoneSolverBone::GetRotation>("GetRotation").Params({"direction", "bendNormal"});
    d.Method<&ThreeBoneSolverBone::GetBendNormalFromCurrentRotation>("GetBendNormalFromCurrentRotation");
}
MANAGED_CLASS_DEFINE(ThreeBoneSolverBone)

void ThreeBoneSolverBone::Initiate(Vector3 childPosition, Vector3 bendNormal)
{
    const Quaternion rotation = transform->get_rotation();
    const Quaternion look = Quaternion::LookRotation(childPosition - transform->get_position(), bendNormal);
    // Chosen so that look * targetToLocal equals the bone's rotation now; the bone's own axes
    // therefore need not point at its child.
    targetToLocal = Quaternion::Inverse(look) * rotation;
    // Kept in bone space so that it turns with the bone; multiplying by a later world rotation
    // tells where the normal has been carried.
    defaultLocalBendNormal = Quaternion::Inverse(rotation) * bendNormal;
}

Quaternion ThreeBoneSolverBone::GetRotation(Vector3 direction, Vector3 bendNormal)
{
    // Given the direction and normal that Initiate saw, the look frame cancels its own inverse and
    // the result is the rotation the bone had then.
    return Quaternion::LookRotation(direction, bendNormal) * targetToLocal;
}

Vector3 ThreeBoneSolverBone::GetBendNormalFromCurrentRotation()
{
    return transform->get_rotation() * defaultLocalBendNormal;
}

void ThreeBoneSolver::Describe(managed::ClassBuilder<ThreeBoneSolver>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "ThreeBoneSolver", kAppAssembly).Serializable();
    d.Field("targetTransform", &ThreeBoneSolver::targetTransform, kFieldPublic);
    d.Field("rotationTargetWeight", &ThreeBoneSolver::rotationTargetWeight, kFieldPublic);
    d.Field("rotationTarget", &ThreeBoneSolver::rotationTarget, kFieldPublic);
    d.Field("bendNormal", &ThreeBoneSolver::bendNormal, kFieldPublic);
    d.Field("bone1", &ThreeBoneSolver::bone1, kFieldPublic);
    d.Field("bone2", &ThreeBoneSolver::bone2, kFieldPublic);
    d.Field("bone3", &ThreeBoneSolver::bone3, kFieldPublic);
    // Described as protected here although the C++ member is public; GetBendDirection below is
    // likewise described as private.
    d.Field("weightedTargetPosition", &ThreeBoneSolver::weightedTargetPosition, kFieldFamily | kFieldNotSerialized);
    d.Field("directHierarchy", &ThreeBoneSolver::directHierarchy, kFieldFamily | kFieldNotSerialized);
    d.Method<&ThreeBoneSolver::CheckValid>("CheckValid", kMethodPublic | kMethodVirtual).Params({"log"});
    d.Method<&ThreeBoneSolver::CollectPoints>("CollectPoints", kMethodPublic | kMethodVirtual);
    d.Method<&ThreeBoneSolver::FindPoint>("FindPoint", kMethodPublic | kMethodVirtual).Params({"transform"});
    d.Method<&ThreeBoneSolver::FixTransforms>("FixTransforms", kMethodPublic | kMethodVirtual);
    d.Method<&ThreeBoneSolver::StoreDefaultLocalState>("StoreDefaultLocalState", kMethodPublic | kMethodVirtual);
    d.Method<&ThreeBoneSolver::OnInitialize>("OnInitialize", kMethodFamily | kMethodVirtual);
    d.Method<&ThreeBoneSolver::OnUpdate>("OnUpdate", kMethodFamily | kMethodVirtual);
    d.Method<&ThreeBoneSolver::OnInitiateVirtual>("OnInitiateVirtual", kMethodFamily | kMethodVirtual);
    d.Method<&ThreeBoneSolver::OnUpdateVirtual>("OnUpdateVirtual", kMethodFamily | kMethodVirtual);
    d.Method<&ThreeBoneSolver::OnPostSolveVirtual>("OnPostSolveVirtual", kMethodFamily | kMethodVirtual);
    d.Method<&ThreeBoneSolver::SetBones>("SetBones").Params({"bone1", "bone2", "bone3", "root"});
    d.Method<&ThreeBoneSolver::SetBendGoalPosition>("SetBendGoalPosition").Params({"goalPosition", "weight"});
    d.Method<&ThreeBoneSolver::SetBendPlaneToCurrent>("SetBendPlaneToCurrent");
    d.Property<&ThreeBoneSolver::get_RotationTarget, &ThreeBoneSolver::set_RotationTarget>("RotationTarget");
    d.Property<&ThreeBoneSolver::get_RotationTargetWeight, &ThreeBoneSolver::set_RotationTargetWeight>("RotationTargetWeight");
    d.Method<&ThreeBoneSolver::GetBendDirection>("GetBendDirection", kMethodPrivate).Params({"targetPosition", "bendNormal"});
}
MANAGED_CLASS_DEFINE(ThreeBoneSolver)

ThreeBoneSolver::ThreeBoneSolver()
    : bone1(managed::New<ThreeBoneSolverBone>()), bone2(managed::New<ThreeBoneSolverBone>()), bone3(managed::New<ThreeBoneSolverBone>())
{
    // Both fields are inherited, so they are assigned here rather than in the initializer list.
    // The bone records exist from construction on, and the methods below use them without a null
    // check.
    targetWeight = 1.0f;
    neverInitialized = true;
}

managed::Ref<PointBaseArray> ThreeBoneSolver::CollectPoints()
{
    // The array is new on each call but holds the solver's own bone records, so changes made
    // through a point reach the solver.
    managed::Ref<PointBaseArray> points = managed::NewArray<managed::Ref<IkPointBase>>(3);
    (*points)[0] = bone1;
    (*points)[1] = bone2;
    (*points)[2] = bone3;
    return points;
}

managed::Ref<IkPointBase> ThreeBoneSolver::FindPoint(Transform* bone)
{
    // Searched from the first bone to the last, so the earliest match wins.
    for (ThreeBoneSolverBone* candidate : {bone1.Get(), bone2.Get(), bone3.Get()})
        if (VeltoEngine::Object::op_Equality(candidate->transform.Get(), bone))
            return candidate;
    return nullptr;
}

void ThreeBoneSolver::StoreDefaultLocalState()
{
    bone1->StoreDefaultLocalState();
    bone2->StoreDefaultLocalState();
    bone3->StoreDefaultLocalState();
}

void ThreeBoneSolver::FixTransforms()
{
    bone1->FixTransform();
    bone2->FixTransform();
    bone3->FixTransform();
}

bool ThreeBoneSolver::SetBones(Transform* first, Transform* second, Transform* third, Transform* rootTransform)
{
    // Only the transforms are swapped; the bone records stay the same objects, so references to
    // them held elsewhere remain valid.
    bone1->transform = first;
    bone2->transform = second;
    bone3->transform = third;
    Initialize(rootTransform);
    return isInitialized;
}

bool ThreeBoneSolver::Fail(bool log, const char* message)
{
    if (log)
        LogWarningText(message);
    return false;
}

bool ThreeBoneSolver::CheckValid(bool log)
{
    // Must come first, because the checks below read positions through these transforms.
    if (!IsPresent(bone1->transform.Get()) || !IsPresent(bone2->transform.Get()) || !IsPresent(bone3->transform.Get()))
        return Fail(log, KitTexts::kThreeBoneMissingBone);
    const Vector3 first = bone1->transform->get_position();
    const Vector3 second = bone2->transform->get_position();
    // Neighbouring bones need distinct positions, since the offset between them is the look
    // direction in Initiate. The first and third bones may share a position.
    if (first == second)
        return Fail(log, KitTexts::kThreeBoneFirstPairCoincide);
    if (second == bone3->transform->get_position())
        return Fail(log, KitTexts::kThreeBoneSecondPairCoincide);
    managed::Ref<PointArray> bones = managed::NewArray<managed::Ref<IkPoint>>(3);
    (*bones)[0] = bone1;
    (*bones)[1] = bone2;
    (*bones)[2] = bone3;
    // A transform shared by neighbours has already failed as a coinciding pair, so what is left to
    // find here is the first and third bones sharing one.
    managed::Ref<Transform> duplicate = FindDuplicateBone(bones.Get());
    if (IsPresent(duplicate.Get()))
    {
        // The message needs the bone's name, so it is built only when it is going to be logged;
        // the result is false either way.
        if (log && !IkLog::get_warningShown())
        {
            const std::string text = std::string(KitTexts::kThreeBoneDuplicateBefore) +
                                     managed::String::ToUTF8(duplicate->get_name().Get()).c_str() + KitTexts::kThreeBoneDuplicateAfter;
            LogWarning(managed::String::Create(text).Get());
        }
        return false;
    }
    return true;
}

void ThreeBoneSolver::OnInitialize()
{
    // A zero normal gives LookRotation no up direction, so the x axis stands in for it.
    if (bendNormal == Vector3::get_zero())
        bendNormal = Vector3(1.0f, 0.0f, 0.0f);
    // Runs before the bones are initiated, so a bend normal set by a derived solver is the one
    // they record.
    OnInitiateVirtual();
    // The goals start at the end bone's present pose, replacing values set earlier, so a solve
    // without new goals has nowhere else to pull the limb.
    targetPosition = bone3->transform->get_position();
    rotationTarget = bone3->transform->get_rotation();
    bone1->Initiate(bone2->transform->get_position(), bendNormal);
    bone2->Initiate(bone3->transform->get_position(), bendNormal);
    SetBendPlaneToCurrent();
    // Tested at set-up and not again; it decides whether each solve must renew the bones' records.
    directHierarchy = VeltoEngine::Object::op_Equality(bone3->transform->get_parent().Get(), bone2->transform.Get()) &&
                      VeltoEngine::Object::op_Equality(bone2->transform->get_parent().Get(), bone1->transform.Get());
}

void ThreeBoneSolver::SetBendPlaneToCurrent()
{
    if (!isInitialized)
        return;
    const Vector3 first = bone1->transform->get_position();
    const Vector3 second = bone2->transform->get_position();
    // For joints at (0,0,0), (0,1,1) and (0,0,2) this is (0,1,1) x (0,-1,1) = (2,0,0). The length
    // is not normalized.
    const Vector3 normal = Vector3::Cross(second - first, bone3->transform->get_position() - second);
    // A straight limb spans no plane and gives zero; keeping the previous normal preserves its
    // bending side.
    if (normal != Vector3::get_zero())
        bendNormal = normal;
}

void ThreeBoneSolver::SetBendGoalPosition(Vector3 goal, float weight)
{
    weight = ClampWeight(weight);
    if (weight <= 0.0f || !isInitialized)
        return;
    const Vector3 first = bone1->transform->get_position();
    // The order of the operands makes the joint bend toward the goal: a goal along y and a target
    // along z give a normal along x. A goal in line with the first bone and the target gives zero
    // and changes nothing.
    const Vector3 normal = Vector3::Cross(goal - first, targetPosition - first);
    if (normal == Vector3::get_zero())
        return;
    // Neither normal is unit length, so at partial weights the longer one pulls the blend harder.
    bendNormal = weight >= 1.0f ? normal : Vector3::Lerp(bendNormal, normal, weight);
}

void ThreeBoneSolver::OnUpdate()
{
    targetWeight = ClampWeight(targetWeight);
    rotationTargetWeight = ClampWeight(rotationTargetWeight);
    // While a target transform is present, it overwrites any position and rotation goals set by
    // hand, on every update.
    if (IsPresent(targetTransform.Get()))
    {
        targetPosition = targetTransform->get_position();
        rotationTarget = targetTransform->get_rotation();
    }
    // Returning here leaves the bones untouched and skips both the update and the post-solve hook.
    if (!GoalsAreFinite({targetPosition, bendNormal}, {rotationTarget}))
        return;
    OnUpdateVirtual();
    if (targetWeight > 0.0f)
        SolvePosition();
    // Blends from the rotation the end bone has after the position solve, so at weight 1 it
    // matches the goal however the upper bones moved it.
    if (rotationTargetWeight > 0.0f)
        bone3->transform->set_rotation(Quaternion::Slerp(bone3->transform->get_rotation(), rotationTarget, rotationTargetWeight));
    OnPostSolveVirtual();
}

void ThreeBoneSolver::SolvePosition()
{
    // With other transforms between the bones, the offsets recorded at set-up can go stale as
    // those transforms move, so they are taken again from the current pose.
    if (!directHierarchy)
    {
        bone1->Initiate(bone2->transform->get_position(), bendNormal);
        bone2->Initiate(bone3->transform->get_position(), bendNormal);
    }
    const Vector3 first = bone1->transform->get_position();
    const Vector3 second = bone2->transform->get_position();
    const Vector3 third = bone3->transform->get_position();
    // Measured on each solve, so changes in bone length are followed. GetBendDirection reads both
    // values, so they must be set before it is called.
    bone1->squaredLength = Vector3::SqrMagnitude(first - second);
    bone2->squaredLength = Vector3::SqrMagnitude(second - third);
    if (bendNormal == Vector3::get_zero())
        LogWarningText(KitTexts::kThreeBoneZeroBendNormal);

    weightedTargetPosition = Vector3::Lerp(third, targetPosition, targetWeight);
    // At partial weights the bend plane also starts from where the pose has carried the recorded
    // normal, not just from the wanted one.
    const Vector3 normal = Vector3::Lerp(bone1->GetBendNormalFromCurrentRotation(), bendNormal, targetWeight);
    const Vector3 upper = second - first;
    Vector3 direction = Vector3::Lerp(upper, GetBendDirection(weightedTargetPosition, normal), targetWeight);
    // Happens, for example, at full weight with the target on the first bone; the upper bone then
    // keeps its present direction.
    if (direction == Vector3::get_zero())
        direction = upper;
    bone1->transform->set_rotation(bone1->GetRotation(direction, normal));
    // The second bone's position is read again because turning the first bone has moved it; the
    // earlier value would aim from the old joint.
    const Vector3 toTarget = weightedTargetPosition - bone2->transform->get_position();
    bone2->transform->set_rotation(bone2->GetRotation(toTarget, bone2->GetBendNormalFromCurrentRotation()));
}

Vector3 ThreeBoneSolver::GetBendDirection(Vector3 target, Vector3 normal)
{
    const Vector3 toTarget = target - bone1->transform->get_position();
    if (toTarget == Vector3::get_zero())
        return Vector3::get_zero();
    const float squared = Vector3::SqrMagnitude(toTarget);
    const float distance = std::sqrt(squared);
    // Distance from the first joint, along the line to the target, to the foot of the middle
    // joint. Bone lengths 3 and 4 with the target at 5 give (25 + 9 - 16) / 2 / 5 = 1.8.
    const float along = (squared + bone1->squaredLength - bone2->squaredLength) / 2.0f / distance;
    // In the same example the sideways part is sqrt(9 - 3.24) = 2.4. Out of reach, such as lengths
    // 1 and 1 with the target at 3, along is 1.5 and the root would be negative; the floor at zero
    // points the bone straight at the target.
    const float across = std::sqrt(std::max(0.0f, bone1->squaredLength - along * along));
    // Forward runs to the target and up lies in the bend plane, square to the normal, so the y
    // offset below moves the joint to the side that SetBendPlaneToCurrent measured.
    const Quaternion frame = Quaternion::LookRotation(toTarget, Vector3::Cross(toTarget, normal));
    return frame * Vector3(0.0f, across, along);
}
} // namespace Posing
