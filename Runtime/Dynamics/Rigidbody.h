#pragma once

#include <cstdint>

#include "Host/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class MeshCollider;
class PhysicsSceneData;
struct RigidbodyInterpolationInfo;
struct RootMotionData;

// Freeze bits of "m_Constraints".
enum : int32_t
{
    kRigidbodyFreezePositionX = 2,
    kRigidbodyFreezePositionY = 4,
    kRigidbodyFreezePositionZ = 8,
    kRigidbodyFreezeRotationX = 16,
    kRigidbodyFreezeRotationY = 32,
    kRigidbodyFreezeRotationZ = 64,
    kRigidbodyFreezeRotation = 112,
};

// The component that makes its game object a simulated body: it owns one
// dynamic actor of the kit, whose user data is this body, keeps the body's
// settings and moves the actor in and out of the physics scene of its game
// object's scene. Colliders on the game object or below it attach their
// shapes to the actor themselves (Collider::FindAttachedBody), at their pose
// relative to the body. Constraints, poses, moves, the rotation check and the
// root-motion handler are in RigidbodyPoses.cpp; the root-motion record is
// Runtime/BaseClasses/RootMotionData.h's.
//
// Threads: main thread; every change waits for the physics jobs in flight.
class Rigidbody : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(Rigidbody, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr float kMinMass = 1e-7f;
    static constexpr float kMaxMass = 1e9f;

    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody() override;

    // Registers the "OnAnimatorMoveBuiltin" handler (ApplyRootMotion).
    static void InitializeClass();

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    void SupportedMessagesDidChange(uint32_t mask) override { SupportedMessagesChanged(mask); }

    // Word 0 of every shape of the actor: its layer and the contact-report
    // bits for the messages in `mask`.
    void SupportedMessagesChanged(uint32_t mask);

    // Makes sure a dynamic actor exists, in the scene of the game object's
    // scene or out of every scene; an actor that moves carries its state over.
    void Create(bool addToScene);
    // Drops the shapes of the actor's colliders and releases the actor; with
    // `recreateColliders` they build their shapes again without this body.
    void ReleaseActor(bool recreateColliders);

    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool useGravity);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    int32_t GetConstraints() const { return m_Constraints; }
    // An unchanged value does nothing; clearing a bit wakes the body. The
    // constraints take effect through the mass update.
    void SetConstraints(int32_t constraints);
    // Sets or clears all three rotation freeze bits.
    void SetFreezeRotation(bool freeze);
    // Holds the frozen position axes of the centre of mass where the transform
    // has them and makes frozen rotation axes stiff (inertia component 0),
    // zeroing the frozen velocity components; the pose is set without waking.
    void ApplyConstraints();
    uint8_t GetInterpolation() const { return m_Interpolate; }
    // Turns automatic inertia off; a component not above the float epsilon
    // is refused with an error.
    void SetInertiaTensor(const Vector3f& inertia);
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetCenterOfMass(const Vector3f& center);
    // Clamped to 1..255; the other count stays.
    void SetSolverIterations(int count);
    void SetSolverVelocityIterations(int count);
    // Mass and inertia again from the shapes, as far as they are automatic.
    void UpdateMassAndInertia();

    Vector3f GetVelocity() const;
    // Components on frozen position axes become 0 first; wakes the body.
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    // Components on frozen rotation axes become 0 first; wakes the body.
    void SetAngularVelocity(const Vector3f& velocity);
    // Mode 0 force, 1 impulse, 2 velocity change, 5 acceleration; any other
    // mode acts as force. Nothing out of a scene, for a zero vector or for a
    // kinematic body.
    void AddForce(const Vector3f& force, int32_t mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode);
    Vector3f GetWorldCenterOfMass() const;

    // The actor's pose after pending transform changes were pushed.
    Vector3f GetPosition();
    Quaternionf GetRotation();
    // The actor's global pose; the identity without an actor.
    physkit::Pose GetPose() const;
    // A kinematic body in a scene gets the position as its kinematic target
    // (the target's or the actor's rotation kept) and `pending` as its
    // target-pending flag; a dynamic one has its interpolation skip the next
    // frame. With `teleport` the actor is put there at once, waking it. A
    // non-finite position is refused by the kit and changes nothing.
    void SetPosition(const Vector3f& position, bool teleport = true, bool pending = false);
    // As SetPosition with the rotation; one that is not finite or not within
    // 0.01 of unit length is refused with an error.
    void SetRotation(const Quaternionf& rotation, bool teleport = true, bool pending = false);
    // Kinematic: the target for the next step; dynamic: the pose at once.
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    // The transform was moved from outside physics: a kinematic body takes
    // the transform's pose as its target, a dynamic one skips interpolation;
    // with `setPose` the actor is put at the transform's pose when it differs.
    void TransformChanged(bool setPose);
    bool IsKinematicTargetPending() const { return m_KinematicTargetPending; }
    // Positions within a squared distance of 1e-10 and rotations q and r with
    // |q - r|² or |q + r|² at most 1e-10.
    static bool PosesAreEqual(const physkit::Pose& a, const physkit::Pose& b);
    // The animator's root motion: a kinematic body is placed by the delta, a
    // dynamic one gets the velocity that covers it in this frame (its own
    // vertical velocity kept by the gravity weight). Nothing without an actor
    // or when another component already took the motion; marks it taken.
    void ApplyRootMotion(RootMotionData& motion);
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    bool IsSleeping() const;
    void WakeUp();

    // The non-convex mesh colliders that belong to this body link themselves
    // here (with a shape or waiting for a kinematic body); a kinematic change
    // rebuilds them.
    void AddMeshCollider(ListNode<MeshCollider>& link) { m_MeshColliders.push_back(link); }
    const List<ListNode<MeshCollider>>& GetMeshColliders() const { return m_MeshColliders; }

    physkit::RigidDynamic* GetActor() const { return m_Actor; }
    PhysicsSceneData* GetPhysicsScene() const { return m_Scene; }
    bool IsInScene() const { return m_InScene; }
    Rigidbody* GetParentBody() const { return m_ParentBody; }
    RigidbodyInterpolationInfo* GetInterpolationInfo() const { return m_Interpolation; }

    // The nearest body up the transform's parent chain other than `excluded`.
    Rigidbody* FindParentBody(Rigidbody* excluded) const;
    // The parent body found again, `excluded` passed over (after the
    // hierarchy changed).
    void UpdateParentBody(Rigidbody* excluded = nullptr) { m_ParentBody = FindParentBody(excluded); }

private:
    void ApplyCollisionDetectionFlags(physkit::RigidDynamic& actor, int32_t mode);
    void UpdateInterpolationRecord();
    void SetPoseFromTransform();
    void AddToDepthBucket();
    void ApplySettingsThroughSetters();
    void UpdateChildBodiesParents(Rigidbody* excluded);
    bool CheckRotation(const Quaternionf& rotation) const;
    physkit::Pose GetKinematicTargetOrPose() const;
    // The kinematic target with the given parts replaced; only in a scene.
    void MoveKinematicTarget(const Vector3f* position, const Quaternionf* rotation);
    void PlacePose(const Vector3f* position, const Quaternionf* rotation, bool teleport, bool pending);
    void RecreateMeshColliders(const dynamic_array<MeshCollider*>& colliders);

    ListNode<Rigidbody> m_SceneNode{this};
    List<ListNode<MeshCollider>> m_MeshColliders;
    physkit::RigidDynamic* m_Actor = nullptr;
    PhysicsSceneData* m_Scene = nullptr;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_InScene = false;
    bool m_AutomaticInertia = true;
    bool m_AutomaticCenterOfMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    bool m_KinematicTargetPending = false;
    Rigidbody* m_ParentBody = nullptr;
    uint8_t m_Interpolate = 0;
    RigidbodyInterpolationInfo* m_Interpolation = nullptr;
};

// Turns the three body change systems and the body hierarchy system on or off
// for the body's transform; a bit changes only when it differs, and only for
// a transform in a hierarchy.
void SetRigidbodyTransformInterest(Rigidbody& body, bool on);

template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_Mass);
    TRANSFER(m_Drag);
    TRANSFER(m_AngularDrag);
    TRANSFER(m_UseGravity);
    TRANSFER(m_IsKinematic);
    TRANSFER(m_Interpolate);
    transfer.Align();
    if (transfer.IsStoredVersion(1))
    {
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        m_Constraints = freezeRotation ? kRigidbodyFreezeRotation : 0;
    }
    else
    {
        transfer.Transfer(m_Constraints, "m_Constraints", 0xc00001u);
    }
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", 0x800000u);
}
