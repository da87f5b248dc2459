/*
 * Keeps a body on its frozen axes, moves its actor to requested poses and turns animator root
 * motion into placement or velocity. The public movers return early without an actor or on bad
 * input, wait for the physics jobs, and then write the actor's global pose, a kinematic target, or
 * both. SetPosition and SetRotation share PlacePose; the kinematic branches of the movers meet in
 * MoveKinematicTarget, which merges a lone position or rotation into the target already set. Root
 * motion arrives as a message and ends in these same movers, so their checks cover it too.
 */
#include <cmath>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RootMotionData.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

// The body's constraints, poses and moves, and the animator's root motion.

namespace
{
// Compared with squared lengths: positions up to 1e-5 apart count as equal.
constexpr float kRigidbodyPoseEpsilon = 1e-10f;

bool IsFiniteRotation(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The cast is unchecked and relies on InitializeClass registering this callback for the Rigidbody
// type. A message without root-motion data is ignored.
void OnRigidbodyAnimatorMove(void*, Object& receiver, int32_t, MessageData& data)
{
    if (RootMotionData* motion = data.GetPointer<RootMotionData>())
        static_cast<Rigidbody&>(receiver).ApplyRootMotion(*motion);
}
} // namespace

void Rigidbody::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<Rigidbody>(), kOnAnimatorMoveBuiltin, &OnRigidbodyAnimatorMove,
                                                TypeOf<RootMotionData>());
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    SyncPendingPhysicsJobs();
    // Only a cleared bit wakes the body: going from 112 to 48 leaves 112 & ~48 = 64, while going
    // from 48 to 112 leaves 0.
    if ((m_Constraints & ~constraints) != 0)
        WakeUp();
    // Stored before the mass update, which takes no argument and so can only find the new bits in
    // the member.
    m_Constraints = constraints;
    UpdateMassAndInertia();
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // The position bits survive: 2 becomes 114 when frozen and 2 again when released.
    SetConstraints(freeze ? m_Constraints | kRigidbodyFreezeRotation : m_Constraints & ~kRigidbodyFreezeRotation);
}

void Rigidbody::ApplyConstraints()
{
    Transform* transform = GetTransformPtr();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    SyncPendingPhysicsJobs();
    const physkit::Pose centerOfMass = m_Actor->GetCMassLocalPose();
    const physkit::Pose global = m_Actor->GetGlobalPose();
    physkit::Pose held;
    transform->GetPositionAndRotation(held.p, held.q);
    // The world centre of mass that the transform's pose would give. Frozen axes are held at the
    // centre of mass and not at the actor's origin, so an off-centre body may still turn about it.
    const Vector3f heldCenter = held.p + RotateVectorByQuat(held.q, centerOfMass.p);
    Vector3f center = global.p + RotateVectorByQuat(global.q, centerOfMass.p);
    Vector3f velocity = m_Actor->GetLinearVelocity();
    // Shifting the X bit gives 2, 4, 8 here and 16, 32, 64 below, so the freeze bits must stay
    // adjacent and in x, y, z order. With only bit 4 set, a centre at (3, 0.8, 5) held at y 1
    // becomes (3, 1, 5).
    for (int axis = 0; axis < 3; ++axis)
        if ((m_Constraints & (kRigidbodyFreezePositionX << axis)) != 0)
        {
            center[axis] = heldCenter[axis];
            velocity[axis] = 0.0f;
        }
    if (!m_IsKinematic)
        m_Actor->SetLinearVelocity(velocity, false);

    if ((m_Constraints & kRigidbodyFreezeRotation) != 0)
    {
        // A zero inertia component makes the body infinitely stiff about that
        // axis of its inertia frame.
        const Quaternionf frame = global.q * centerOfMass.q;
        // The inertia components belong to the axes of this frame, so the angular velocity is
        // turned into it, edited by component and turned back.
        Vector3f angular = RotateVectorByQuat(Inverse(frame), m_Actor->GetAngularVelocity());
        Vector3f inertia = m_Actor->GetMassSpaceInertiaTensor();
        bool changed = false;
        // A component that is already 0 is passed over, so a repeated call with the same inertia
        // writes neither tensor nor angular velocity.
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & (kRigidbodyFreezeRotationX << axis)) != 0 && inertia[axis] > 0.0f)
            {
                inertia[axis] = 0.0f;
                angular[axis] = 0.0f;
                changed = true;
            }
        if (changed)
        {
            m_Actor->SetMassSpaceInertiaTensor(inertia);
            if (!m_IsKinematic)
                m_Actor->SetAngularVelocity(RotateVectorByQuat(frame, angular), true);
        }
    }
    // The kit wants the actor's origin, so the rotated offset comes off again: a centre at y 3
    // with an offset of 1 along y puts the origin at y 2.
    m_Actor->SetGlobalPose(physkit::Pose(global.q, center - RotateVectorByQuat(global.q, centerOfMass.p)), false);
}

Vector3f Rigidbody::GetPosition()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AutoSyncTransforms();
    return GetPose().p;
}

Quaternionf Rigidbody::GetRotation()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AutoSyncTransforms();
    return GetPose().q;
}

physkit::Pose Rigidbody::GetPose() const
{
    return m_Actor != nullptr ? m_Actor->GetGlobalPose() : physkit::Pose();
}

bool Rigidbody::PosesAreEqual(const physkit::Pose& a, const physkit::Pose& b)
{
    if (SqrMagnitude(a.p - b.p) > kRigidbodyPoseEpsilon)
        return false;
    // q and -q are the same rotation, so either sign passes: (0, 0, 0, 1) against (0, 0, 0, -1)
    // has a squared difference of 4 but a squared sum of 0.
    return SqrMagnitude(a.q - b.q) <= kRigidbodyPoseEpsilon || SqrMagnitude(a.q + b.q) <= kRigidbodyPoseEpsilon;
}

// A length of 0.995 passes and 1.02 is refused. Callers test this before they wait for jobs or
// touch the actor.
bool Rigidbody::CheckRotation(const Quaternionf& rotation) const
{
    if (IsFiniteRotation(rotation) && std::fabs(Magnitude(rotation) - 1.0f) < 0.01f)
        return true;
    ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
    return false;
}

// Prefers the target over the present pose, so that changes made one after another before a step
// add up. Needs an actor.
physkit::Pose Rigidbody::GetKinematicTargetOrPose() const
{
    physkit::Pose target;
    if (!m_Actor->GetKinematicTarget(target))
        target = m_Actor->GetGlobalPose();
    return target;
}

// A null part keeps its value: after a new position, a call with only a rotation reads back that
// target and retains the position.
void Rigidbody::MoveKinematicTarget(const Vector3f* position, const Quaternionf* rotation)
{
    if (!m_InScene)
        return;
    physkit::Pose target = GetKinematicTargetOrPose();
    target.p = position != nullptr ? *position : target.p;
    target.q = rotation != nullptr ? *rotation : target.q;
    m_Actor->SetKinematicTarget(target);
}

// Callers must have an actor, have waited for the jobs and have checked the values; a null part is
// kept. The teleport starts from the actor's present pose and not from the target, so the part not
// given may differ between the two.
void Rigidbody::PlacePose(const Vector3f* position, const Quaternionf* rotation, bool teleport, bool pending)
{
    if (m_IsKinematic)
    {
        MoveKinematicTarget(position, rotation);
        m_KinematicTargetPending = pending;
    }
    else if (m_Interpolation != nullptr)
        m_Interpolation->skip = true;
    if (teleport)
    {
        physkit::Pose pose = m_Actor->GetGlobalPose();
        pose.p = position != nullptr ? *position : pose.p;
        pose.q = rotation != nullptr ? *rotation : pose.q;
        m_Actor->SetGlobalPose(pose, true);
    }
}

void Rigidbody::SetPosition(const Vector3f& position, bool teleport, bool pending)
{
    if (m_Actor == nullptr)
        return;
    SyncPendingPhysicsJobs();
    if (!IsFinite(position))
    {
        // The kit refuses it with its report; the body keeps its flags.
        m_Actor->SetGlobalPose(physkit::Pose(m_Actor->GetGlobalPose().q, position), false);
        return;
    }
    PlacePose(&position, nullptr, teleport, pending);
}

void Rigidbody::SetRotation(const Quaternionf& rotation, bool teleport, bool pending)
{
    if (m_Actor == nullptr || !CheckRotation(rotation))
        return;
    SyncPendingPhysicsJobs();
    // The kit takes rotations only within 1e-3 of unit length.
    const Quaternionf unit = Normalize(rotation);
    PlacePose(nullptr, &unit, teleport, pending);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    SyncPendingPhysicsJobs();
    if (!IsFinite(position))
    {
        m_Actor->SetGlobalPose(physkit::Pose(m_Actor->GetGlobalPose().q, position), false);
        return;
    }
    if (m_IsKinematic)
    {
        MoveKinematicTarget(&position, nullptr);
        m_KinematicTargetPending = false;
        return;
    }
    // Unlike SetPosition, this leaves the interpolation's skip flag alone.
    m_Actor->SetGlobalPose(physkit::Pose(m_Actor->GetGlobalPose().q, position), true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr || !CheckRotation(rotation))
        return;
    SyncPendingPhysicsJobs();
    // A length of 1.005 passes CheckRotation but would miss the kit's tighter limit, so the
    // rotation is normalized first.
    const Quaternionf unit = Normalize(rotation);
    if (m_IsKinematic)
    {
        MoveKinematicTarget(nullptr, &unit);
        m_KinematicTargetPending = false;
        return;
    }
    m_Actor->SetGlobalPose(physkit::Pose(unit, m_Actor->GetGlobalPose().p), true);
}

void Rigidbody::TransformChanged(bool setPose)
{
    Transform* transform = GetTransformPtr();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    SyncPendingPhysicsJobs();
    physkit::Pose pose;
    transform->GetPositionAndRotation(pose.p, pose.q);
    if (m_IsKinematic)
    {
        if (m_InScene && !PosesAreEqual(pose, GetKinematicTargetOrPose()))
            m_Actor->SetKinematicTarget(pose);
        // Set even when the target already matched or the body is out of a scene; MovePosition and
        // MoveRotation clear it.
        m_KinematicTargetPending = true;
    }
    else if (m_Interpolation != nullptr)
        m_Interpolation->skip = true;
    // Setting the pose wakes the actor, so an equal pose is not written.
    if (setPose && !PosesAreEqual(pose, m_Actor->GetGlobalPose()))
        m_Actor->SetGlobalPose(pose, true);
}

void Rigidbody::ApplyRootMotion(RootMotionData& motion)
{
    if (m_Actor == nullptr || motion.handled)
        return;
    PhysicsManager* manager = GetPhysicsManager();
    if (m_IsKinematic)
    {
        if (manager != nullptr)
            manager->AutoSyncTransforms();
        // The motion's rotation turns the body from where it stands.
        const physkit::Pose pose = m_Actor->GetGlobalPose();
        // The pose was copied beforehand, so both calls build on the same starting point. The
        // second call keeps the position that the first one placed.
        SetPosition(pose.p + motion.deltaPosition, true, false);
        SetRotation(pose.q * motion.deltaRotation, true, false);
        motion.handled = true;
        return;
    }
    const TimeManager* time = GetTimeManager();
    // Turns the frame's delta into a velocity: 0.1 units at 50 frames per second become 5 units
    // per second. Without a time manager the delta itself serves as the velocity.
    const float inverseDeltaTime = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    const Quaternionf rotation = m_Actor->GetGlobalPose().q;
    const Quaternionf toLocal = Inverse(rotation);
    const Vector3f moved = RotateVectorByQuat(toLocal, motion.deltaPosition * inverseDeltaTime);
    const Vector3f current = RotateVectorByQuat(toLocal, m_Actor->GetLinearVelocity());
    const float weight = motion.gravityWeight;
    // The blend runs along the body's own y axis, not the world's. With weight 0.25, a current -4
    // and an animated 2 give -1 + 1.5 = 0.5; weight 1 keeps the current value.
    const Vector3f local(moved.x, weight * current.y + (1.0f - weight) * moved.y, moved.z);
    if ((m_Actor->GetActorFlags() & physkit::kActorDisableGravity) == 0 && manager != nullptr)
        AddForce(manager->GetGravity() * -(1.0f - weight), 0);
    SetVelocity(RotateVectorByQuat(rotation, local));
    MoveRotation(rotation * motion.deltaRotation);
    motion.handled = true;
}
