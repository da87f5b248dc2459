/*
 * Applies a configured offset and a weighted pull to one bone, in world space. Capture binds the
 * record to a transform and takes its current pose as the target; Apply later reads the bone,
 * works out the new position and rotation, and writes back only what has to change. Each Apply
 * starts from the bone's pose at that moment, so offsets add up over repeated calls unless
 * something resets the pose in between.
 */
#include "App/Posing/Components/PoseOffsetBone.h"

#include <cmath>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// False as soon as one component is NaN or infinite.
bool PoseOffsetIsFinite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Compares with ==, so 0 and -0 count as equal and a NaN component never equals anything. Apply
// has already rejected non-finite offsets and pulling targets by the time it calls this.
bool PoseOffsetSameBits(Vector3 a, Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

void PoseOffsetBone::Describe(managed::ClassBuilder<PoseOffsetBone>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PoseOffsetBone", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("bone", &PoseOffsetBone::bone, kFieldPublic);
    d.Field("positionOffset", &PoseOffsetBone::positionOffset, kFieldPublic);
    d.Field("targetPosition", &PoseOffsetBone::targetPosition, kFieldPublic);
    d.Field("positionWeight", &PoseOffsetBone::positionWeight, kFieldPublic);
    d.Field("rotationOffset", &PoseOffsetBone::rotationOffset, kFieldPublic);
    d.Field("targetRotation", &PoseOffsetBone::targetRotation, kFieldPublic);
    d.Field("rotationWeight", &PoseOffsetBone::rotationWeight, kFieldPublic);
    d.Method<&PoseOffsetBone::IsValid>("IsValid");
    d.Method<&PoseOffsetBone::Capture>("Capture").Params({"transform"});
    d.Method<&PoseOffsetBone::Apply>("Apply");
}
MANAGED_CLASS_DEFINE(PoseOffsetBone)

bool PoseOffsetBone::IsValid()
{
    return IsPresent(bone.Get());
}

void PoseOffsetBone::Capture(Transform* transform)
{
    // Raised before any field is written, so a failed capture leaves the record as it was.
    if (transform == nullptr)
        managed::RaiseNullReferenceException();
    bone = transform;
    targetPosition = transform->get_position();
    targetRotation = transform->get_eulerAngles();
}

void PoseOffsetBone::Apply()
{
    if (!IsValid())
        return;
    // Clamped before the finite test below, because that test uses the clamped weights to decide
    // whether a target matters.
    const float pull = IkSolverBase::ClampWeight(positionWeight);
    const float turn = IkSolverBase::ClampWeight(rotationWeight);
    // A target that does not pull is not read, so only the values that
    // reach the bone are tested.
    const bool finite = PoseOffsetIsFinite(positionOffset) && PoseOffsetIsFinite(rotationOffset) &&
                        (pull <= 0.0f || PoseOffsetIsFinite(targetPosition)) && (turn <= 0.0f || PoseOffsetIsFinite(targetRotation));
    if (!finite)
    {
        // Asked first so that the message string is not built once a warning has been shown.
        if (!IkLog::get_warningShown())
            IkLog::Warn(managed::String::Create(KitTexts::kPoseOffsetNotFinite).Get(), bone.Get(), true);
        return;
    }

    // Worked out in world space and written once each, and only when it
    // changed: a record that moves nothing leaves the local pose untouched
    // by the world-to-local round trip.
    Transform& transform = *bone;
    const Vector3 position = transform.get_position();
    // The offset comes before the pull, so the pull also shrinks the offset. With x at 1, an
    // offset of 0.5, a target of 3 and a weight of 0.5, x goes to 1.5 and then to 2.25. At weight
    // 1 the bone lands on the target whatever the offset is.
    Vector3 moved = position + positionOffset;
    if (pull > 0.0f)
        moved = Vector3::Lerp(moved, targetPosition, pull);
    if (!PoseOffsetSameBits(moved, position))
        transform.set_position(moved);

    // With no offset turn and no pull toward the target rotation, the rotation is neither read nor
    // written.
    const bool offsetTurns = !PoseOffsetSameBits(rotationOffset, Vector3::get_zero());
    if (!offsetTurns && turn <= 0.0f)
        return;
    Quaternion rotation = transform.get_rotation();
    // Multiplying on the left turns the bone about the world axes; on the right it would turn
    // about the bone's own axes.
    if (offsetTurns)
        rotation = Quaternion::Euler(rotationOffset) * rotation;
    if (turn > 0.0f)
        rotation = Quaternion::Slerp(rotation, Quaternion::Euler(targetRotation), turn);
    transform.set_rotation(rotation);
}
} // namespace Posing
