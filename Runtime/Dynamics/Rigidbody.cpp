/*
 * Keeps one physkit dynamic actor in step with the component's stored settings. AwakeAfterLoad
 * drives the set-up: it builds the actor through Create, takes the pose from the Transform and
 * files the body by depth. Deactivate swaps the actor for one outside the scene, and
 * PrepareForDestruction releases it. Entering or leaving a scene means a new actor, so Create
 * carries state over from the old one. The stored fields outlive each actor, whereas velocities
 * and solver counts live in the actor alone. Property setters call SyncPendingPhysicsJobs before
 * they write to the kit actor.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsKitCallbacks.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr char kRigidbodyKinematicContinuousWarning[] = "Kinematic body only supports Speculative Continuous collision detection";

// The actor's shapes; a stack-sized buffer covers the common case.
void GetRigidbodyShapes(const physkit::RigidDynamic& actor, dynamic_array<physkit::Shape*>& shapes)
{
    // GetShapes fills the whole buffer, so the elements need no initial value. An actor without
    // shapes leaves the array empty.
    shapes.resize_uninitialized(actor.GetNbShapes());
    if (!shapes.empty())
        actor.GetShapes(shapes.data(), uint32_t(shapes.size()));
}

// Modes 1 and 2 ask for the kit's CCD flag, which a kinematic body is not given. Mode 3 asks for
// the speculative flag and 0 for neither, so both give false.
bool IsContinuousMode(int32_t mode)
{
    return mode == 1 || mode == 2;
}

// The value with 0 on each axis whose freeze bit the constraints set.
Vector3f WithFrozenAxesZeroed(const Vector3f& value, int32_t constraints, int32_t freezeX, int32_t freezeY, int32_t freezeZ)
{
    Vector3f result = value;
    if ((constraints & freezeX) != 0)
        result.x = 0.0f;
    if ((constraints & freezeY) != 0)
        result.y = 0.0f;
    if ((constraints & freezeZ) != 0)
        result.z = 0.0f;
    return result;
}
} // namespace

Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
}

Rigidbody::~Rigidbody()
{
    // PrepareForDestruction must have run before, since ReleaseActor there is what clears the
    // pointer.
    DebugAssert(m_Actor == nullptr);
}

// Sets at most one of the two CCD flags. Mode 2 gives a dynamic body kRigidBodyEnableCcd but a
// kinematic one the speculative flag; mode 0 leaves both off.
void Rigidbody::ApplyCollisionDetectionFlags(physkit::RigidDynamic& actor, int32_t mode)
{
    // Both flags are cleared first, otherwise going from mode 1 to mode 3 would leave the old one
    // set beside the new.
    actor.SetRigidBodyFlag(physkit::kRigidBodyEnableCcd, false);
    actor.SetRigidBodyFlag(physkit::kRigidBodyEnableSpeculativeCcd, false);
    if (IsContinuousMode(mode))
        actor.SetRigidBodyFlag(m_IsKinematic ? physkit::kRigidBodyEnableSpeculativeCcd : physkit::kRigidBodyEnableCcd, true);
    else if (mode == 3)
        actor.SetRigidBodyFlag(physkit::kRigidBodyEnableSpeculativeCcd, true);
}

// Makes sure the body has an actor that is in its scene or outside it, as asked. A change of
// membership does not move the existing actor: a new one is built, the old one's state is copied
// and the old one is released. Without the kit, or without a game object, nothing happens.
void Rigidbody::Create(bool addToScene)
{
    if (m_Actor != nullptr && m_InScene == addToScene)
        return;
    physkit::Physics* physics = GetKitPhysics();
    if (physics == nullptr || GetGameObjectPtr() == nullptr)
        return;
    SyncPendingPhysicsJobs();
    physkit::RigidDynamic* actor = physics->CreateRigidDynamic(physkit::Pose());
    if (actor == nullptr)
        return;
    // Without a manager the counts and the threshold stay as the kit created them.
    if (const PhysicsManager* manager = GetPhysicsManager())
    {
        actor->SetSolverIterationCounts(uint32_t(manager->GetDefaultSolverIterations()), uint32_t(manager->GetDefaultSolverVelocityIterations()));
        actor->SetSleepThreshold(manager->GetSleepThreshold());
    }
    actor->userData = this;
    ApplyCollisionDetectionFlags(*actor, m_CollisionDetection);

    if (physkit::RigidDynamic* old = m_Actor)
    {
        // All of this must be read before ReleaseActor, which frees the old actor.
        const physkit::Pose centerOfMass = old->GetCMassLocalPose();
        const Vector3f inertia = old->GetMassSpaceInertiaTensor();
        const Vector3f velocity = old->GetLinearVelocity();
        const Vector3f angularVelocity = old->GetAngularVelocity();
        uint32_t positionIterations = 0, velocityIterations = 0;
        old->GetSolverIterationCounts(positionIterations, velocityIterations);
        const float sleepThreshold = old->GetSleepThreshold();
        const float maxAngularVelocity = old->GetMaxAngularVelocity();
        const float maxDepenetrationVelocity = old->GetMaxDepenetrationVelocity();
        // This also clears m_Scene and m_InScene, so the membership is written again below. The
        // new actor has no shapes at this point.
        ReleaseActor(true);
        m_Actor = actor;
        m_InScene = addToScene;
        // Custom inertia and custom centre of mass are separate choices, so the frame's rotation
        // and its position are carried over independently. An automatic part is not copied and is
        // left to UpdateMassAndInertia.
        if (!m_AutomaticInertia)
        {
            physkit::Pose rotated = actor->GetCMassLocalPose();
            rotated.q = centerOfMass.q;
            actor->SetCMassLocalPose(rotated);
            actor->SetMassSpaceInertiaTensor(inertia);
        }
        if (!m_AutomaticCenterOfMass)
        {
            physkit::Pose moved = actor->GetCMassLocalPose();
            moved.p = centerOfMass.p;
            actor->SetCMassLocalPose(moved);
        }
        actor->SetLinearVelocity(velocity, false);
        actor->SetAngularVelocity(angularVelocity, false);
        actor->SetSolverIterationCounts(positionIterations, velocityIterations);
        actor->SetSleepThreshold(sleepThreshold);
        // SetMass in here recomputes the inertia when it is automatic, so it has to follow the
        // copying of the custom parts above.
        ApplySettingsThroughSetters();
        actor->SetMaxAngularVelocity(maxAngularVelocity);
        actor->SetMaxDepenetrationVelocity(maxDepenetrationVelocity);
    }
    else
    {
        m_Actor = actor;
        m_InScene = addToScene;
        // A first actor has no shapes to derive inertia from, so it starts with a unit tensor, and
        // the fields are written straight to it instead of through the setters.
        actor->SetMassSpaceInertiaTensor(Vector3f::one);
        actor->SetMass(m_Mass);
        actor->SetLinearDamping(m_Drag);
        actor->SetAngularDamping(m_AngularDrag);
        actor->SetActorFlag(physkit::kActorDisableGravity, !m_UseGravity);
        actor->SetRigidBodyFlag(physkit::kRigidBodyKinematic, m_IsKinematic);
        // The flags for this mode were set above, so a later SetCollisionDetectionMode with the
        // same mode can return early.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }

    if (addToScene)
    {
        m_Scene = GetPhysicsSceneDataForGameObject(GetGameObject());
        physkit::Scene* kitScene = m_Scene != nullptr ? m_Scene->GetKitScene() : nullptr;
        if (kitScene != nullptr)
        {
            kitScene->AddActor(*actor);
            // The report bits depend on the messages the game object handles, and trigger-stay
            // tracking needs m_Scene, hence the call only after the actor has joined.
            SupportedMessagesChanged(GetGameObject().GetSupportedMessages());
        }
        else
        {
            // A record without a kit scene holds no actor: the body is in none.
            m_Scene = nullptr;
            m_InScene = false;
        }
    }
    UpdateInterpolationRecord();
}

// Detaches the colliders, frees the actor and takes the body out of its scene lists. With
// recreateColliders the colliders build their shapes again without this body; otherwise they are
// left without. It may be called with no actor, and then only the bookkeeping is cleared.
void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        SyncPendingPhysicsJobs();
        dynamic_array<physkit::Shape*> shapes(kMemTempAlloc);
        // The shape list is copied first because DestroyShape below takes shapes away from the
        // actor being walked.
        GetRigidbodyShapes(*m_Actor, shapes);
        dynamic_array<Collider*> colliders(kMemTempAlloc);
        for (physkit::Shape* shape : shapes)
            if (Collider* collider = static_cast<Collider*>(shape->userData))
            {
                colliders.push_back(collider);
                collider->DestroyShape();
            }
        if (physkit::Scene* scene = m_Actor->GetScene())
            scene->RemoveActor(*m_Actor, true);
        m_Actor->Release();
        m_Actor = nullptr;
        // Only after m_Actor is null, so that a collider being rebuilt cannot attach to the
        // released actor.
        if (recreateColliders)
            for (Collider* collider : colliders)
                collider->RecreateExcluding(this);
    }
    // Must come before UpdateInterpolationRecord, which drops the record only when it sees the
    // body outside a scene or without interpolation.
    m_InScene = false;
    UpdateInterpolationRecord();
    // With no actor left, the applied values are set equal to the wanted ones, since the next
    // Create starts from the stored fields.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    m_SceneNode.RemoveFromList();
    m_Scene = nullptr;
}

// Holds the rule that a record exists exactly while interpolation is on and the body is in a
// scene. It can be called after any change to those, as an existing record is kept and a missing
// one is not an error.
void Rigidbody::UpdateInterpolationRecord()
{
    if (m_Interpolate != 0 && m_InScene && m_Scene != nullptr)
    {
        if (m_Interpolation == nullptr)
        {
            void* memory = AllocateMemory(sizeof(RigidbodyInterpolationInfo), alignof(RigidbodyInterpolationInfo), kMemPhysics,
                                          kAllocateOptionNone, __FILE__, __LINE__);
            m_Interpolation = new (memory) RigidbodyInterpolationInfo();
            m_Interpolation->body = this;
            m_Interpolation->skip = true;
            m_Scene->m_InterpolatedBodies.push_back(*m_Interpolation);
        }
        return;
    }
    if (m_Interpolation != nullptr)
    {
        // The record is unlinked from the scene's list before its memory goes. It was built with
        // placement new, so the destructor is called by hand and the memory returned under the
        // label it came from.
        m_Interpolation->RemoveFromList();
        m_Interpolation->~RigidbodyInterpolationInfo();
        FreeMemory(m_Interpolation, kMemPhysics);
        m_Interpolation = nullptr;
    }
}

// Passes each stored field back through its own setter, so the actor follows fields that were
// changed directly. SetIsKinematic goes first because it reads m_IsKinematic back from the actor,
// and the mass and collision-mode setters branch on that field.
void Rigidbody::ApplySettingsThroughSetters()
{
    SetIsKinematic(m_IsKinematic);
    SetMass(m_Mass);
    SetDrag(m_Drag);
    SetAngularDrag(m_AngularDrag);
    SetUseGravity(m_UseGravity);
    SetCollisionDetectionMode(m_CollisionDetection);
    SetDetectCollisions(m_DetectCollisions);
}

void Rigidbody::SetMass(float mass)
{
    // The limits below would not stop a NaN: it compares false with kMinMass, and std::min would
    // return it.
    if (std::isnan(mass))
    {
        core::string message = "A NaN mass was refused; the mass is left unchanged. ";
        message += GetHierarchyPathDescription(this);
        ErrorStringObject(message.c_str(), GetInstanceID());
        return;
    }
    SyncPendingPhysicsJobs();
    // Zero and negative masses become kMinMass and infinity becomes kMaxMass.
    m_Mass = mass < kMinMass ? kMinMass : std::min(mass, kMaxMass);
    if (m_Actor == nullptr)
        return;
    // With custom inertia only the mass changes and the tensor stays as it was set; automatic
    // inertia has to be derived again from the new mass.
    if (m_AutomaticInertia)
        UpdateMassAndInertia();
    else
        m_Actor->SetMass(m_Mass);
}

// The value is kept even without an actor, and Create hands it to the first one.
void Rigidbody::SetDrag(float drag)
{
    SyncPendingPhysicsJobs();
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    SyncPendingPhysicsJobs();
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetAngularDamping(drag);
}

// Derives the automatic parts of centre of mass and inertia from the solid shapes and puts custom
// parts back. The parts are controlled by two flags, so either can be custom while the other is
// computed.
void Rigidbody::UpdateMassAndInertia()
{
    if (m_Actor == nullptr)
        return;
    SyncPendingPhysicsJobs();
    // A kinematic body gets only its mass. SetIsKinematic calls this method again when the body
    // turns dynamic, and the rest is computed then.
    if (m_IsKinematic)
    {
        m_Actor->SetMass(m_Mass);
        return;
    }
    // Nothing is left to compute. SetMass writes the mass itself in this case.
    if (!m_AutomaticInertia && !m_AutomaticCenterOfMass)
        return;
    dynamic_array<physkit::Shape*> shapes(kMemTempAlloc);
    GetRigidbodyShapes(*m_Actor, shapes);
    // Triggers do not count as solid, so a body with only triggers is treated like one with no
    // shapes.
    const bool anySolid =
        std::any_of(shapes.begin(), shapes.end(), [](physkit::Shape* shape) { return (shape->GetFlags() & physkit::kShapeTrigger) == 0; });
    if (anySolid)
    {
        const physkit::Pose centerOfMass = m_Actor->GetCMassLocalPose();
        const Vector3f inertia = m_Actor->GetMassSpaceInertiaTensor();
        // A null centre lets the kit find it from the shapes. The call overwrites the inertia and
        // its rotation, which is why both were saved and are restored below when they are custom.
        physkit::RigidBodyExt::SetMassAndUpdateInertia(*m_Actor, m_Mass, m_AutomaticCenterOfMass ? nullptr : &centerOfMass.p, false);
        if (!m_AutomaticInertia)
        {
            physkit::Pose rotated = m_Actor->GetCMassLocalPose();
            rotated.q = centerOfMass.q;
            m_Actor->SetCMassLocalPose(rotated);
            m_Actor->SetMassSpaceInertiaTensor(inertia);
        }
    }
    else
    {
        // With no solid shape there is nothing to measure, so the automatic parts fall back to the
        // body's origin and a unit tensor.
        if (m_AutomaticCenterOfMass)
        {
            physkit::Pose centered = m_Actor->GetCMassLocalPose();
            centered.p = Vector3f::zero;
            m_Actor->SetCMassLocalPose(centered);
        }
        if (m_AutomaticInertia)
        {
            m_Actor->SetMass(m_Mass);
            m_Actor->SetMassSpaceInertiaTensor(Vector3f::one);
        }
    }
    // A fresh inertia tensor has no zero components for the frozen axes yet.
    if (m_Constraints != 0)
        ApplyConstraints();
}

// Replaces the computed inertia with a custom one. Each component must exceed epsilon, so (1, 0,
// 1) is refused with an error and the actor keeps its tensor.
void Rigidbody::SetInertiaTensor(const Vector3f& inertia)
{
    m_AutomaticInertia = false;
    const float epsilon = 1.1920929e-7f;
    // Written so that a NaN component is refused too.
    if (!(inertia.x > epsilon && inertia.y > epsilon && inertia.z > epsilon))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    SyncPendingPhysicsJobs();
    m_Actor->SetMassSpaceInertiaTensor(inertia);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutomaticInertia = false;
    if (m_Actor == nullptr)
        return;
    SyncPendingPhysicsJobs();
    physkit::Pose frame = m_Actor->GetCMassLocalPose();
    // Only the rotation of the mass frame changes; its position is the centre of mass and is kept.
    frame.q = rotation;
    m_Actor->SetCMassLocalPose(frame);
}

// Moves the centre of mass and then recomputes the inertia around it if that is automatic.
void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    if (m_Actor != nullptr)
    {
        SyncPendingPhysicsJobs();
        physkit::Pose frame = m_Actor->GetCMassLocalPose();
        frame.p = center;
        m_Actor->SetCMassLocalPose(frame);
    }
    // The flag must be cleared and the new centre already be in the actor before the update, which
    // reads the centre back from there. With the flag still set, the update would compute a centre
    // and overwrite this one.
    m_AutomaticCenterOfMass = false;
    UpdateMassAndInertia();
}

// The count lives only in the actor, so without one the request is dropped.
void Rigidbody::SetSolverIterations(int count)
{
    if (m_Actor == nullptr)
        return;
    SyncPendingPhysicsJobs();
    uint32_t position = 0, velocity = 0;
    // The kit takes both counts in one call, so the velocity count is read first and passed back
    // unchanged.
    m_Actor->GetSolverIterationCounts(position, velocity);
    // Clamped before the conversion to unsigned: -5 becomes 1 and 300 becomes 255.
    m_Actor->SetSolverIterationCounts(uint32_t(std::clamp(count, 1, 255)), velocity);
}

void Rigidbody::SetSolverVelocityIterations(int count)
{
    if (m_Actor == nullptr)
        return;
    SyncPendingPhysicsJobs();
    uint32_t position = 0, velocity = 0;
    // Here the position count is the one to be preserved.
    m_Actor->GetSolverIterationCounts(position, velocity);
    m_Actor->SetSolverIterationCounts(position, uint32_t(std::clamp(count, 1, 255)));
}

// Translates the messages the game object handles into the contact reports the kit should raise,
// and writes them into each shape's filter data. Create calls it when the body joins a scene.
void Rigidbody::SupportedMessagesChanged(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    // Stay takes precedence: a mask with both enter and stay gives kColliderReportStay, and a mask
    // with no collision message gives 0.
    uint32_t report = 0;
    if ((mask & MessageMaskOf(kOnCollisionStay)) != 0)
        report = kColliderReportStay;
    else if ((mask & (MessageMaskOf(kOnCollisionEnter) | MessageMaskOf(kOnCollisionExit))) != 0)
        report = kColliderReportEnterExit;
    dynamic_array<physkit::Shape*> shapes(kMemTempAlloc);
    GetRigidbodyShapes(*m_Actor, shapes);
    for (physkit::Shape* shape : shapes)
    {
        Collider* collider = static_cast<Collider*>(shape->userData);
        if ((mask & MessageMaskOf(kOnTriggerStay)) != 0 && m_InScene && m_Scene != nullptr && collider != nullptr)
            TrackTriggerStayForCollider(*m_Scene, *collider);
        physkit::FilterData data = shape->GetSimulationFilterData();
        // word0 also carries the layer, so only the bits outside kColliderLayerMask are replaced.
        data.word0 = (data.word0 & kColliderLayerMask) | report;
        shape->SetSimulationFilterData(data);
    }
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    SyncPendingPhysicsJobs();
    if (m_Actor != nullptr)
    {
        // Only a real change from off to on wakes the body, judged by the actor's flag. A sleeping
        // body would otherwise stay where it rests although gravity now applies.
        if (useGravity && (m_Actor->GetActorFlags() & physkit::kActorDisableGravity) != 0)
            WakeUp();
        m_Actor->SetActorFlag(physkit::kActorDisableGravity, !useGravity);
    }
    m_UseGravity = useGravity;
}

// Switches between kinematic and dynamic, including everything that depends on it: CCD flags, mesh
// colliders, interpolation record and mass.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    SyncPendingPhysicsJobs();
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    // Compared with the actor and not with the field, because ApplySettingsThroughSetters passes
    // the field's own value.
    const bool current = (m_Actor->GetRigidBodyFlags() & physkit::kRigidBodyKinematic) != 0;
    if (current == kinematic)
        return;
    if (kinematic && IsContinuousMode(m_CollisionDetection))
    {
        EmitLog(kRigidbodyKinematicContinuousWarning, kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
        m_Actor->SetRigidBodyFlag(physkit::kRigidBodyEnableCcd, false);
        m_Actor->SetRigidBodyFlag(physkit::kRigidBodyEnableSpeculativeCcd, true);
    }
    // Triangles stand only on a kinematic body: they leave before the body
    // turns dynamic and come back after it turns kinematic.
    dynamic_array<MeshCollider*> meshColliders(kMemTempAlloc);
    // The colliders are copied out first, so that recreating them does not disturb a walk over the
    // linked list.
    for (ListNode<MeshCollider>& link : m_MeshColliders)
        meshColliders.push_back(link.GetData());
    if (!kinematic && m_InScene)
        RecreateMeshColliders(meshColliders);
    m_Actor->SetRigidBodyFlag(physkit::kRigidBodyKinematic, kinematic);
    if (kinematic)
        RecreateMeshColliders(meshColliders);
    UpdateInterpolationRecord();
    // Has to follow the write to m_IsKinematic, since the update takes a shorter path for a
    // kinematic body.
    UpdateMassAndInertia();
    // The actor's flag is read back, so the field shows the state the kit really holds.
    m_IsKinematic = (m_Actor->GetRigidBodyFlags() & physkit::kRigidBodyKinematic) != 0;
    m_KinematicTargetPending = kinematic;
    // WakeUp ignores a kinematic actor, so it can work only once the flag has been cleared.
    if (!m_IsKinematic)
        WakeUp();
}

// Colliders that are detached, inactive or disabled are passed over, as they should have no shape.
void Rigidbody::RecreateMeshColliders(const dynamic_array<MeshCollider*>& colliders)
{
    for (MeshCollider* collider : colliders)
        if (collider->GetGameObjectPtr() != nullptr && collider->IsActive() && collider->GetEnabled())
            collider->Create(nullptr);
}

// Stores the mode and applies it to the actor and to its colliders. A kinematic body asked for
// mode 1 or 2 gets a warning and mode 3, and 3 is then also what is stored.
void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    if (IsContinuousMode(mode) && m_IsKinematic)
    {
        EmitLog(kRigidbodyKinematicContinuousWarning, kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
        mode = 3;
    }
    // Compared with the applied mode, since the stored field may have been changed directly and
    // then passed in by ApplySettingsThroughSetters; a comparison with that field would find no
    // change.
    if (mode == m_AppliedCollisionDetection)
        return;
    SyncPendingPhysicsJobs();
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    ApplyCollisionDetectionFlags(*m_Actor, mode);
    dynamic_array<physkit::Shape*> shapes(kMemTempAlloc);
    GetRigidbodyShapes(*m_Actor, shapes);
    for (physkit::Shape* shape : shapes)
        if (Collider* collider = static_cast<Collider*>(shape->userData))
            collider->SetCollisionDetectionBits(mode);
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    // As with the collision mode, the applied value tells whether there is work to do, not the
    // stored one.
    if (detect == m_AppliedDetectCollisions)
        return;
    SyncPendingPhysicsJobs();
    m_DetectCollisions = detect;
    m_AppliedDetectCollisions = detect;
    if (m_Actor == nullptr)
        return;
    dynamic_array<physkit::Shape*> shapes(kMemTempAlloc);
    GetRigidbodyShapes(*m_Actor, shapes);
    // The collider's bit has the opposite sense: detect false passes true.
    for (physkit::Shape* shape : shapes)
        if (Collider* collider = static_cast<Collider*>(shape->userData))
            collider->SetDetectCollisionsBit(!detect);
}

Vector3f Rigidbody::GetVelocity() const
{
    // Without an actor the body counts as being at rest.
    return m_Actor != nullptr ? m_Actor->GetLinearVelocity() : Vector3f::zero;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    SyncPendingPhysicsJobs();
    // A frozen axis must not receive speed from a script, so its component is dropped before the
    // kit sees it.
    const Vector3f value =
        WithFrozenAxesZeroed(velocity, m_Constraints, kRigidbodyFreezePositionX, kRigidbodyFreezePositionY, kRigidbodyFreezePositionZ);
    m_Actor->SetLinearVelocity(value, true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->GetAngularVelocity() : Vector3f::zero;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    SyncPendingPhysicsJobs();
    // The rotation freeze bits apply here, not the position ones.
    const Vector3f value =
        WithFrozenAxesZeroed(velocity, m_Constraints, kRigidbodyFreezeRotationX, kRigidbodyFreezeRotationY, kRigidbodyFreezeRotationZ);
    m_Actor->SetAngularVelocity(value, true);
}

namespace
{
// Velocity change and acceleration reach the kit as impulse and force scaled
// by the mass.
physkit::ForceMode ConvertRigidbodyForce(int32_t mode, float mass, Vector3f& force)
{
    // Rewrites the force in place where needed. For example, mode 2 with mass 2 and (0, 3, 0)
    // gives an impulse of (0, 6, 0), which again changes the velocity by 3. Unlisted modes count
    // as a plain force.
    switch (mode)
    {
    case 1:
        return physkit::kForceModeImpulse;
    case 2:
        force = force * mass;
        return physkit::kForceModeImpulse;
    case 5:
        force = force * mass;
        return physkit::kForceModeForce;
    default:
        return physkit::kForceModeForce;
    }
}
} // namespace

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    // A zero force returns here, so it has no effect on the actor at all, and neither has a force
    // on a kinematic body or one outside a scene.
    if (m_Actor == nullptr || !m_InScene || m_IsKinematic || force == Vector3f::zero)
        return;
    SyncPendingPhysicsJobs();
    Vector3f value = force;
    // The scaling uses m_Mass, which SetMass also gives to the actor, so the kit's division by
    // mass cancels it.
    const physkit::ForceMode kitMode = ConvertRigidbodyForce(mode, m_Mass, value);
    m_Actor->AddForce(value, kitMode, true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode)
{
    if (m_Actor == nullptr || !m_InScene || m_IsKinematic || force == Vector3f::zero)
        return;
    SyncPendingPhysicsJobs();
    Vector3f value = force;
    const physkit::ForceMode kitMode = ConvertRigidbodyForce(mode, m_Mass, value);
    // A force whose line misses the centre of mass also turns the body.
    physkit::RigidBodyExt::AddForceAtPos(*m_Actor, value, position, kitMode, true);
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    if (m_Actor == nullptr)
        return Vector3f::zero;
    const physkit::Pose pose = m_Actor->GetGlobalPose();
    // The local centre is rotated and then shifted. With the body at (1, 0, 0), turned 90 degrees
    // about Z, a local centre of (1, 0, 0) lands at (1, 1, 0).
    return pose.p + RotateVectorByQuat(pose.q, m_Actor->GetCMassLocalPose().p);
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    return m_Actor != nullptr ? physkit::RigidBodyExt::GetVelocityAtPos(*m_Actor, worldPoint) : Vector3f::zero;
}

bool Rigidbody::IsSleeping() const
{
    // A body without an actor counts as asleep.
    return m_Actor == nullptr || m_Actor->IsSleeping();
}

void Rigidbody::WakeUp()
{
    // Reads the kinematic flag from the actor, because SetIsKinematic changes the field before the
    // actor.
    if (m_Actor == nullptr || m_Actor->GetScene() == nullptr || (m_Actor->GetRigidBodyFlags() & physkit::kRigidBodyKinematic) != 0)
        return;
    if (m_Actor->IsSleeping())
        m_Actor->WakeUp();
}

// Finds the nearest body above this one, starting at the parent so that the body never finds
// itself. An excluded body is skipped and the search goes on above it: in A > B > C, C finds A
// when B is excluded.
Rigidbody* Rigidbody::FindParentBody(Rigidbody* excluded) const
{
    const Transform* transform = GetTransformPtr();
    for (Transform* ancestor = transform != nullptr ? transform->GetParent() : nullptr; ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        Rigidbody* body = ancestor->QueryComponent<Rigidbody>();
        if (body != nullptr && body != excluded)
            return body;
    }
    return nullptr;
}

// Teleports the actor to the Transform's pose; needs an actor, so Create comes first.
void Rigidbody::SetPoseFromTransform()
{
    Transform* transform = GetTransformPtr();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    physkit::Pose pose;
    transform->GetPositionAndRotation(pose.p, pose.q);
    m_Actor->SetGlobalPose(pose, true);
    // A kinematic actor in a scene gets the same pose as its target, so that an earlier target
    // does not disagree with the new pose.
    if (m_IsKinematic)
    {
        if (m_InScene)
            m_Actor->SetKinematicTarget(pose);
        m_KinematicTargetPending = true;
    }
}

void Rigidbody::AddToDepthBucket()
{
    // The node can be in one bucket at a time, so it is unlinked before it is filed again; a body
    // outside a scene stays unlinked.
    m_SceneNode.RemoveFromList();
    if (!m_InScene || m_Scene == nullptr)
        return;
    // Depths beyond the table share the last bucket.
    const int depth = std::min(GetTransformPtr()->GetDepth(), PhysicsSceneData::kDepthBucketCount - 1);
    m_Scene->m_DepthBuckets[depth].push_back(m_SceneNode);
}

// Walks the hierarchy below with an explicit stack and lets the nearest body on each branch look
// for its parent body again, leaving out the excluded one.
void Rigidbody::UpdateChildBodiesParents(Rigidbody* excluded)
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    // Below a child body its own children keep it as their parent body.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    pending.assign(transform->GetChildren().begin(), transform->GetChildren().end());
    while (!pending.empty())
    {
        Transform* child = pending.back();
        pending.pop_back();
        if (Rigidbody* body = child->QueryComponent<Rigidbody>())
        {
            if (body->IsActive())
                body->UpdateParentBody(excluded);
            // The descent ends at an inactive body too; only its own update is skipped.
            continue;
        }
        for (Transform* grandchild : child->GetChildren())
            pending.push_back(grandchild);
    }
}

void Rigidbody::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // A mode bit no loader of this engine sets yet: the caller keeps the
    // parent body as it is.
    constexpr uint32_t kKeepParentBody = 32;

    Super::AwakeAfterLoad(mode);
    if (GetGameObjectPtr() == nullptr)
        return;
    const bool active = IsActive();
    SetRigidbodyTransformInterest(*this, active);
    // An inactive body also gets an actor, only outside a scene. The steps below rely on the actor
    // and the membership set here.
    Create(active);
    // Create may have kept the existing actor, in which case changed fields reach it only through
    // the setters.
    if ((mode & kAwakeLoadedFromDisk) == 0)
        ApplySettingsThroughSetters();
    UpdateInterpolationRecord();
    if (active)
        SetPoseFromTransform();
    if (!m_IsKinematic)
        m_KinematicTargetPending = false;
    // Sent after Create, so the colliders below rebuild their shapes against the actor that now
    // exists.
    if ((mode & kAwakeActivationChanged) != 0)
    {
        MessageData none;
        SendMessageToHierarchy(*GetTransformPtr(), kForceRecreateCollider, none);
    }
    if ((mode & kKeepParentBody) == 0 && active && m_ParentBody == nullptr)
        UpdateParentBody();
    // A body added by code may come between existing child bodies and their former parent body, so
    // they search again.
    if ((mode & kAwakeCreatedFromCode) != 0)
        UpdateChildBodiesParents(nullptr);
    // Comes after Create, because the bucket belongs to the scene that Create found.
    AddToDepthBucket();
}

// Takes the body out of the simulation but keeps an actor with its state, unless the whole game
// object is going away.
void Rigidbody::Deactivate(DeactivateOperation operation)
{
    // Must run first: it finds the pairs through the actor's shapes and the scene, and
    // Create(false) drops both.
    if (m_Scene != nullptr)
        ForgetTriggerPairsOfRigidbody(*m_Scene, *this);
    SetRigidbodyTransformInterest(*this, false);
    m_ParentBody = nullptr;
    if (operation != kWillDestroyGameObjectDeactivate)
    {
        // The component is still on its game object and would be found again, so it is named as
        // excluded.
        UpdateChildBodiesParents(this);
        Create(false);
    }
    m_SceneNode.RemoveFromList();
    Super::Deactivate(operation);
}

void Rigidbody::PrepareForDestruction()
{
    // The colliders are not rebuilt, as this body is going away for good.
    ReleaseActor(false);
    m_MeshColliders.clear();
    Super::PrepareForDestruction();
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // A NaN from stored data would pass a plain max.
    if (!(m_Mass >= kMinMass))
        m_Mass = kMinMass;
}

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor the setters are used so that it changes along with the fields; without one the
    // fields are enough, because Create reads them.
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        m_Constraints = 0;
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_CollisionDetection = 0;
        m_AppliedCollisionDetection = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_DetectCollisions = true;
    }
    m_Interpolate = 0;
}

// Subscribes the body to changes of its Transform or ends the subscription. Systems with a
// negative index are skipped, and so are those already in the wanted state.
void SetRigidbodyTransformInterest(Rigidbody& body, bool on)
{
    Transform* transform = body.GetTransformPtr();
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (!access.IsValid())
        return;
    const PhysicsTransformSystems& systems = GetPhysicsTransformSystems();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    // The body is the listener of the translation system, which the sync
    // reads for all three.
    for (const int32_t system : {systems.bodyT, systems.bodyR, systems.bodyAnimation})
        if (system >= 0 && changes.IsSystemInterested(access, system) != on)
        {
            // Only subscribing to translation registers the body pointer; ending it goes through
            // the plain interest call like the others.
            if (on && system == systems.bodyT)
                changes.SetSystemListener(access, system, static_cast<void*>(&body));
            else
                changes.SetSystemInterested(access, system, on);
        }
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    if (systems.rigidbodyHierarchy >= 0 && hierarchy.IsSystemInterested(access, systems.rigidbodyHierarchy) != on)
        hierarchy.SetSystemInterested(access, systems.rigidbodyHierarchy, on);
}

// Drops the trigger pairs of every collider with a shape on the actor. It must be called while the
// shapes are still attached, since they are the only way it finds the colliders.
void ForgetTriggerPairsOfRigidbody(PhysicsSceneData& scene, Rigidbody& body)
{
    if (body.GetActor() == nullptr)
        return;
    dynamic_array<physkit::Shape*> shapes(kMemTempAlloc);
    GetRigidbodyShapes(*body.GetActor(), shapes);
    for (physkit::Shape* shape : shapes)
        if (Collider* collider = static_cast<Collider*>(shape->userData))
            ForgetTriggerPairsOfCollider(scene, *collider);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Rigidbody)
