/*
 * Keeps a kit joint in step with a joint component's stored settings. Create builds the kit joint
 * or reuses an intact one, then Configure pushes the settings, matches the two actors and writes
 * the local frames. Setters store their value first and pass it on when an intact kit joint
 * exists, so changes made without one wait in the fields for the next Create. ReleaseKitJoint is
 * the shared way down for destruction, deactivation and broken joints, and it marks the frames for
 * rewriting. A static service object offers the same operations to callers that hold instance IDs.
 */
#include "Runtime/Dynamics/Joint.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/PhysicsJointServices.h"
#include "Runtime/Dynamics/PhysicsKitCallbacks.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RendererQueries.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Positive infinity becomes FLT_MAX, so an unbreakable joint reaches the kit as a finite limit;
// other values pass unchanged.
float ToKitLimit(float limit)
{
    return limit == INFINITY ? FLT_MAX : limit;
}

physkit::Pose WithRotation(physkit::Pose pose, const Quaternionf& rotation)
{
    pose.q = rotation;
    return pose;
}

// The type check guards the static cast: an ID that belongs to another kind of object gives null,
// just like one that resolves to nothing.
Joint* ResolveJoint(InstanceID id)
{
    Object* object = PPtr<Object>::Resolve(id);
    return object != nullptr && object->IsDerivedFrom(TypeOf<Joint>()) ? static_cast<Joint*>(object) : nullptr;
}

// The joints' side of the contact reports and of the managed joint's calls.
class JointServices final : public PhysicsJointServices
{
public:
    InstanceID JointOfKitJoint(void* kitJointUserData) override
    {
        return kitJointUserData != nullptr ? static_cast<Joint*>(kitJointUserData)->GetInstanceID() : kInstanceIDNone;
    }
    bool Resolves(InstanceID joint) override { return ResolveJoint(joint) != nullptr; }
    GameObject* GetGameObject(InstanceID id) override
    {
        Joint* joint = ResolveJoint(id);
        return joint != nullptr ? joint->GetGameObjectPtr() : nullptr;
    }
    float GetLastConstraintForceMagnitude(InstanceID id) override
    {
        Joint* joint = ResolveJoint(id);
        if (joint == nullptr)
            return 0.0f;
        Vector3f force, torque;
        joint->GetConstraintForce(force, torque);
        return Magnitude(force);
    }
    void DestroyImmediate(InstanceID id) override
    {
        if (Joint* joint = ResolveJoint(id))
            DestroyObjectImmediate(joint);
    }
    void SetConnectedBody(InstanceID id, InstanceID body) override
    {
        if (Joint* joint = ResolveJoint(id))
            joint->SetConnectedBody(body);
    }
};

JointServices s_JointServices;
} // namespace

Joint::Joint(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

Joint::~Joint() = default;

void Joint::InitializeClass()
{
    Seam<PhysicsJointServices>::Install(&s_JointServices);
}

void Joint::CleanupClass()
{
    Seam<PhysicsJointServices>::Install(nullptr);
}

void Joint::PrepareForDestruction()
{
    // ReleaseKitJoint finds the bodies to wake through this component's game object and
    // references, so it runs ahead of the base class's destruction work.
    ReleaseKitJoint();
    Super::PrepareForDestruction();
}

void Joint::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (IsOnActiveGameObject())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Rigidbody* own = GetOwnBody();
    // A reference to the joint's own body is dropped here, because loaded data does not pass
    // through the same check in SetConnectedBody.
    if (own != nullptr && GetConnectedBody() == own)
        m_ConnectedBody = PPtr<Rigidbody>();
    for (float* scale : {&m_MassScale, &m_ConnectedMassScale})
    {
        // The negated comparisons also catch NaN, which fails both. A scale of -2 or NaN becomes
        // 0, and infinity becomes FLT_MAX.
        if (!(*scale > 0.0f))
            *scale = 0.0f;
        if (!(*scale < FLT_MAX))
            *scale = FLT_MAX;
    }
}

void Joint::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = true;
    m_Anchor = Vector3f::zero;
    AABB bounds;
    // With renderer bounds the anchor sits at their top on the y axis: a centre of 0.5 and an
    // extent of 1 give (0, 1.5, 0). Without them it stays at zero.
    if (GetGameObjectPtr() != nullptr && GetRendererLocalBounds(GetGameObject(), bounds))
        m_Anchor = Vector3f(0.0f, bounds.GetCenter().y + bounds.GetExtent().y, 0.0f);
    m_ConnectedAnchor = Vector3f::zero;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
    m_MassScale = 1.0f;
    m_ConnectedMassScale = 1.0f;
}

void Joint::Deactivate(DeactivateOperation operation)
{
    ReleaseKitJoint();
    Super::Deactivate(operation);
}

Rigidbody* Joint::GetOwnBody() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Rigidbody>() : nullptr;
}

Rigidbody* Joint::GetConnectedBody() const
{
    return m_ConnectedBody.Get();
}

bool Joint::IsOnActiveGameObject() const
{
    return GetGameObjectPtr() != nullptr && IsActive();
}

void Joint::ReleaseKitJoint()
{
    if (m_KitJoint == nullptr)
        return;
    SyncPendingPhysicsJobs();
    m_KitJoint->Release();
    m_KitJoint = nullptr;
    // The next kit joint starts with placeholder frames, so Configure must write them even if its
    // actors already match.
    m_FramesPending = true;
    // Both bodies are woken because a sleeping one would otherwise stay where the lost constraint
    // had held it.
    if (Rigidbody* connected = GetConnectedBody())
        connected->WakeUp();
    if (Rigidbody* own = GetOwnBody())
        own->WakeUp();
}

// A broken constraint leaves m_KitJoint set until it is released, so a null test alone does not
// show that the joint still works.
bool Joint::HasIntactKitJoint() const
{
    return m_KitJoint != nullptr && (m_KitJoint->GetConstraintFlags() & physkit::kConstraintBroken) == 0;
}

// The index names the kit actor slot of the joint's own body, and the connected body takes the
// other: with 0, own is slot 0 and connected is slot 1. It does nothing without an intact kit
// joint, so creation must come first.
void Joint::Configure(int ownBodyIndex)
{
    SyncPendingPhysicsJobs();
    if (!HasIntactKitJoint())
        return;
    m_KitJoint->SetBreakForce(ToKitLimit(m_BreakForce), ToKitLimit(m_BreakTorque));
    // The services cast this pointer straight back to Joint*, so it must be stored as exactly that
    // type.
    m_KitJoint->userData = this;
    // These setters receive their own fields, so the stored values stay the same and the calls
    // serve to write the kit side.
    SetEnablePreprocessing(m_EnablePreprocessing);
    SetMassScale(m_MassScale);
    SetConnectedMassScale(m_ConnectedMassScale);
    m_KitJoint->SetConstraintFlag(physkit::kConstraintCollisionEnabled, m_EnableCollision);
    m_KitJoint->SetConstraintFlag(physkit::kConstraintReportForces, true);
    m_KitJoint->SetConstraintFlag(physkit::kConstraintVisualization, true);

    physkit::Actor* actors[2] = {nullptr, nullptr};
    m_KitJoint->GetActors(actors[0], actors[1]);
    bool changed = false;
    const int own = ownBodyIndex == 0 ? 0 : 1;
    if (Rigidbody* body = GetOwnBody())
    {
        // The actor is compared after Create and TransformChanged, so that the test sees the one
        // the body holds once it is up to date.
        body->Create(true);
        body->TransformChanged(true);
        if (actors[own] != body->GetActor())
        {
            actors[own] = body->GetActor();
            changed = true;
        }
    }
    Rigidbody* connected = GetConnectedBody();
    if (connected != nullptr && connected->GetGameObjectPtr() != nullptr && connected->GetGameObject().IsActive())
    {
        connected->Create(true);
        connected->TransformChanged(true);
        if (actors[1 - own] != connected->GetActor())
        {
            actors[1 - own] = connected->GetActor();
            changed = true;
        }
    }
    else if (actors[1 - own] != nullptr)
    {
        // A missing body, or one on an inactive game object, empties its slot, which ties that
        // side to the world.
        actors[1 - own] = nullptr;
        changed = true;
    }
    if (changed)
    {
        // Local frames are relative to the actors, so they must be written again after a swap.
        m_KitJoint->SetActors(actors[0], actors[1]);
        ApplyLocalFrames(kFrameAll);
    }
    if (m_FramesPending)
    {
        ApplyLocalFrames(kFrameAll);
        m_FramesPending = false;
    }
}

// Gives the joint's anchor, axis and a perpendicular normal in world space. An axis whose squared
// length is under 1e-5 is replaced by x in a local copy, leaving m_Axis alone. The normal starts
// as axis cross anchor: (1, 0, 0) and (0, 1, 0) give (0, 0, 1). An anchor that is zero or parallel
// to the axis gives a zero product, leaving the choice of normal to OrthoNormalize.
void Joint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    SyncPendingPhysicsJobs();
    Transform& transform = *GetTransformPtr();
    Vector3f a = m_Axis;
    if (Dot(a, a) < 1e-5f)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    anchor = transform.TransformPoint(m_Anchor);
    Vector3f n = Cross(a, m_Anchor);
    OrthoNormalize(&a, &n);
    axis = transform.TransformDirection(a);
    normal = transform.TransformDirection(n);
}

// Returns the connected anchor in world space and, when auto-configuring, also overwrites
// m_ConnectedAnchor. That field is local to the connected body, or a world position without one.
// For an anchor at world (0, 3, 0) and an unrotated, unscaled body at (0, 1, 0), it stores (0, 2,
// 0) and returns (0, 3, 0).
Vector3f Joint::CalculateConnectedAnchorWorld(bool autoConfigure)
{
    SyncPendingPhysicsJobs();
    Rigidbody* connected = GetConnectedBody();
    Transform* other = connected != nullptr ? connected->GetGameObject().QueryComponent<Transform>() : nullptr;
    if (autoConfigure)
    {
        const Vector3f world = GetTransformPtr()->TransformPoint(m_Anchor);
        m_ConnectedAnchor = other != nullptr ? other->InverseTransformPoint(world) : world;
    }
    return other != nullptr ? other->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

// Turns two perpendicular unit vectors into the rotation that has them as its x and y axes. The
// branches pick a quaternion component that is not close to zero, keeping the square root and
// division well behaved. A half turn about x has diagonal 1, -1, -1: the last branch would get t =
// 0, while the first gets t = 4 and yields (1, 0, 0, 0).
Quaternionf Joint::FrameQuaternion(const Vector3f& x, const Vector3f& y)
{
    const Vector3f z = Cross(x, y);
    // m[row][column]; the columns are x, y and z.
    const float m[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    float t, q[4];
    if (m[2][2] < 0.0f)
    {
        if (m[0][0] > m[1][1])
        {
            t = 1.0f + m[0][0] - m[1][1] - m[2][2];
            q[0] = t, q[1] = m[0][1] + m[1][0], q[2] = m[2][0] + m[0][2], q[3] = m[2][1] - m[1][2];
        }
        else
        {
            t = 1.0f - m[0][0] + m[1][1] - m[2][2];
            q[0] = m[0][1] + m[1][0], q[1] = t, q[2] = m[1][2] + m[2][1], q[3] = m[0][2] - m[2][0];
        }
    }
    else if (m[0][0] < -m[1][1])
    {
        t = 1.0f - m[0][0] - m[1][1] + m[2][2];
        q[0] = m[2][0] + m[0][2], q[1] = m[1][2] + m[2][1], q[2] = t, q[3] = m[1][0] - m[0][1];
    }
    else
    {
        t = 1.0f + m[0][0] + m[1][1] + m[2][2];
        q[0] = m[2][1] - m[1][2], q[1] = m[0][2] - m[2][0], q[2] = m[1][0] - m[0][1], q[3] = t;
    }
    const float s = 0.5f / std::sqrt(t);
    return Normalize(Quaternionf(q[0] * s, q[1] * s, q[2] * s, q[3] * s));
}

// Writes the frames of both sides from one world-space anchor, axis and normal. Since both
// rotations describe the same world directions, rewriting them makes the bodies' present relative
// orientation the one the joint holds.
void Joint::ApplyLocalFrames(uint32_t flags)
{
    SyncPendingPhysicsJobs();
    if (m_KitJoint == nullptr)
        return;
    Vector3f anchor, axis, normal;
    CalculateGlobalHingeSpace(anchor, axis, normal);
    const Vector3f connectedWorld = CalculateConnectedAnchorWorld(m_AutoConfigureConnectedAnchor);
    Transform& own = *GetTransformPtr();
    Rigidbody* connected = GetConnectedBody();
    Transform* other = connected != nullptr ? connected->GetGameObject().QueryComponent<Transform>() : nullptr;

    // Starting from the current pose lets an update of positions alone keep the rotation, and the
    // reverse.
    physkit::Pose frame0 = m_KitJoint->GetLocalPose(0);
    if (flags & kFramePositions)
        frame0.p = own.InverseTransformDirection(anchor - own.GetPosition());
    if (flags & kFrameRotations)
        frame0 = WithRotation(frame0, FrameQuaternion(own.InverseTransformDirection(axis), own.InverseTransformDirection(normal)));
    m_KitJoint->SetLocalPose(0, frame0);

    physkit::Pose frame1 = m_KitJoint->GetLocalPose(1);
    if (other != nullptr)
    {
        if (flags & kFramePositions)
            frame1.p = other->InverseTransformDirection(connectedWorld - other->GetPosition());
        if (flags & kFrameRotations)
            frame1 = WithRotation(frame1, FrameQuaternion(other->InverseTransformDirection(axis), other->InverseTransformDirection(normal)));
    }
    else
    {
        // Without a connected transform the second frame is expressed directly in world space.
        if (flags & kFramePositions)
            frame1.p = connectedWorld;
        if (flags & kFrameRotations)
            frame1 = WithRotation(frame1, FrameQuaternion(axis, normal));
    }
    m_KitJoint->SetLocalPose(1, frame1);
}

// A body in another physics scene is refused with a warning and nothing changes. Connecting to the
// own body logs an error and keeps the previous reference, but still goes on to Create. An ID that
// resolves to nothing, such as kInstanceIDNone, passes the checks and replaces the old reference.
void Joint::SetConnectedBody(InstanceID id)
{
    SyncPendingPhysicsJobs();
    if (id != m_ConnectedBody.GetInstanceID())
    {
        Object* object = PPtr<Object>::Resolve(id);
        Rigidbody* body = object != nullptr && object->IsDerivedFrom(TypeOf<Rigidbody>()) ? static_cast<Rigidbody*>(object) : nullptr;
        if (body != nullptr && GetGameObjectPtr() != nullptr && body->GetGameObjectPtr() != nullptr &&
            GetPhysicsSceneDataForGameObject(GetGameObject()) != GetPhysicsSceneDataForGameObject(body->GetGameObject()))
        {
            const core::string message = Format("Cannot set the connected rigidbody for the '%s' type because it connects to a rigidbody in a "
                                                "different physics scene.\n",
                                                GetType()->GetName());
            EmitLog(message.c_str(), kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
            return;
        }
        if (body != nullptr && body == GetOwnBody())
            ErrorString("A joint can't connect the body to itself.");
        else
            m_ConnectedBody = PPtr<Rigidbody>::FromInstanceID(id);
    }
    // Create also runs when the ID is unchanged; it swaps the actors of an intact kit joint and
    // replaces a broken one, so this call can restore a joint that broke.
    if (IsOnActiveGameObject())
        Create();
}

void Joint::SetAxis(const Vector3f& axis)
{
    SyncPendingPhysicsJobs();
    m_Axis = axis;
    UpdateFrames(kFrameRotations);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    SyncPendingPhysicsJobs();
    m_Anchor = anchor;
    UpdateFrames(kFramePositions);
}

// While auto-configure is on, a frame update recomputes the connected anchor and replaces the
// value stored here.
void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    SyncPendingPhysicsJobs();
    m_ConnectedAnchor = anchor;
    UpdateFrames(kFramePositions);
}

// Turning this on recomputes the connected anchor at the next frame update; turning it off keeps
// the last computed value.
void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    SyncPendingPhysicsJobs();
    m_AutoConfigureConnectedAnchor = value;
    UpdateFrames(kFrameAll);
}

void Joint::SetEnableCollision(bool value)
{
    SyncPendingPhysicsJobs();
    m_EnableCollision = value;
    if (HasIntactKitJoint())
        m_KitJoint->SetConstraintFlag(physkit::kConstraintCollisionEnabled, value);
}

void Joint::SetEnablePreprocessing(bool value)
{
    SyncPendingPhysicsJobs();
    m_EnablePreprocessing = value;
    if (!HasIntactKitJoint())
        return;
    // The kit's flag disables preprocessing, hence the inversion. The small response threshold
    // applies just while preprocessing is off.
    m_KitJoint->SetConstraintFlag(physkit::kConstraintDisablePreprocessing, !value);
    m_KitJoint->SetMinResponseThreshold(value ? 0.0f : 1e-8f);
}

void Joint::SetMassScale(float value)
{
    SyncPendingPhysicsJobs();
    m_MassScale = value;
    if (!HasIntactKitJoint())
        return;
    // The scale multiplies the inverse mass, so larger values make the body act lighter in this
    // joint: a mass of 2 with scale 2 acts like 1, and scale 0 acts as immovable.
    m_KitJoint->SetInvMassScale0(value);
    m_KitJoint->SetInvInertiaScale0(value);
}

void Joint::SetConnectedMassScale(float value)
{
    SyncPendingPhysicsJobs();
    m_ConnectedMassScale = value;
    if (!HasIntactKitJoint())
        return;
    m_KitJoint->SetInvMassScale1(value);
    m_KitJoint->SetInvInertiaScale1(value);
}

void Joint::SetBreakForce(float force)
{
    SyncPendingPhysicsJobs();
    m_BreakForce = force;
    // The kit takes both limits in one call, so changing one must send the other again.
    if (HasIntactKitJoint())
        m_KitJoint->SetBreakForce(ToKitLimit(m_BreakForce), ToKitLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    SyncPendingPhysicsJobs();
    m_BreakTorque = torque;
    if (HasIntactKitJoint())
        m_KitJoint->SetBreakForce(ToKitLimit(m_BreakForce), ToKitLimit(m_BreakTorque));
}

void Joint::GetConstraintForce(Vector3f& force, Vector3f& torque) const
{
    // Zeroing first gives callers defined results when there is no kit joint.
    force = Vector3f::zero;
    torque = Vector3f::zero;
    if (m_KitJoint != nullptr)
        m_KitJoint->GetConstraintForce(force, torque);
}

FixedJoint::FixedJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode) {}

FixedJoint::~FixedJoint() = default;

void FixedJoint::Reset()
{
    Joint::Reset();
    // Undoes the base class's placement at the top of the renderer bounds, putting the anchor at
    // the object's origin.
    m_Anchor = Vector3f::zero;
}

void FixedJoint::Create()
{
    SyncPendingPhysicsJobs();
    if (m_KitJoint != nullptr)
    {
        // Releasing a broken joint clears m_KitJoint, so the next test fails and control falls
        // through to building a new one.
        if (!HasIntactKitJoint())
            ReleaseKitJoint();
        if (m_KitJoint != nullptr)
        {
            Configure(0);
            return;
        }
    }
    Rigidbody* own = GetOwnBody();
    physkit::Physics* physics = GetKitPhysics();
    if (own == nullptr || physics == nullptr)
        return;
    physkit::Actor* actor0 = own->GetActor();
    Rigidbody* connected = GetConnectedBody();
    physkit::Actor* actor1 = connected != nullptr ? connected->GetActor() : nullptr;
    // The kit needs a dynamic actor on one side; without one there is no
    // joint yet (the next Create tries again).
    if (actor0 == nullptr && actor1 == nullptr)
        return;
    // The identity poses are placeholders that Configure replaces with the real frames. The own
    // body's actor goes in first, which is why Configure gets index 0.
    m_KitJoint = physkit::CreateFixedJoint(*physics, actor0, physkit::Pose(), actor1, physkit::Pose());
    Configure(0);
}

// On an inactive object or without an intact kit joint, the changed fields simply wait, and a
// newly built joint picks them up through the pending-frames flag.
void FixedJoint::UpdateFrames(uint32_t flags)
{
    if (IsOnActiveGameObject() && HasIntactKitJoint())
        ApplyLocalFrames(flags);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(FixedJoint)
