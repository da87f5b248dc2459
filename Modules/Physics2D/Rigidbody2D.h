#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider2D;
class GameObject;
class PhysicsScene2D;
class r2Joint;

// The rigid body of a game object in its 2D physics scene. No rigid-body
// component class is registered in this system: the integration keeps the
// references its colliders, contacts and scenes give, and this record is
// what they refer to. A build (or a test) attaches one to a game object with
// AttachRigidbody2D; the player attaches none, so every collider sits on its
// scene's ground body.
//
// Threads: main thread.
class Rigidbody2D
{
public:
    // Constraint bits: freeze x, freeze y, freeze rotation.
    enum Constraints : uint32_t
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4,
    };

    Rigidbody2D(GameObject& gameObject, PhysicsScene2D& scene, r2BodyType type);
    ~Rigidbody2D();
    Rigidbody2D(const Rigidbody2D&) = delete;
    Rigidbody2D& operator=(const Rigidbody2D&) = delete;

    GameObject& GetGameObject() const { return *m_GameObject; }
    PhysicsScene2D& GetScene() const { return *m_Scene; }
    r2Body* GetBody() const { return m_Body; }
    r2BodyType GetBodyType() const { return m_Body != nullptr ? m_Body->GetType() : m_Type; }
    // Stands in for the component's instance id in contact reports.
    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    bool GetUseFullKinematicContacts() const { return m_UseFullKinematicContacts; }
    void SetUseFullKinematicContacts(bool value) { m_UseFullKinematicContacts = value; }
    bool GetUseAutoMass() const { return m_MassSettings.useAutoMass; }
    void SetUseAutoMass(bool value) { m_MassSettings.useAutoMass = value; }
    uint32_t GetConstraints() const { return m_Constraints; }
    // Stores the bits and re-applies them.
    void SetConstraints(uint32_t constraints);

    // r2Body::SetAwake(not sleep); nothing without a body.
    void SetSleepState(bool sleep);
    // Has a body whose awake flag is clear (a record without a body is not
    // asleep).
    bool IsSleeping() const { return m_Body != nullptr && !m_Body->IsAwake(); }
    // The colliders owning the body's fixtures, by address, without
    // duplicates.
    void GetAttachedColliders(dynamic_array<Collider2D*>& out) const;
    // Fixed rotation from bit 2, the two axis-freezing joints destroyed and,
    // unless removing only or static, made again for bits 0 and 1.
    void UpdateConstraints(bool removeOnly);
    // Moves the record to the depth bucket of its transform's depth.
    void UpdateDepthBucket();

    // The nearest rigid body on an ancestor game object; none for a static
    // rigid body. Kept as the parent rigid body, which the write-back reads;
    // attaching, detaching and parent changes look it up again.
    Rigidbody2D* FindParentRigidbody();
    Rigidbody2D* GetParentRigidbody() const { return m_ParentRigidbody; }
    // Puts a body whose pose became infinite or NaN back at the origin with
    // angle 0 and no velocity, and rebuilds its joints there.
    void ResetInvalidPose();
    // Every joint of the body made for a joint component (its user data is
    // the IJoint2D) destroyed and, with the component active and enabled,
    // made again (RecreateJoint2D).
    void RecreateJoints();
    // Only simulated rigid bodies have their poses written back.
    bool GetSimulated() const { return m_Simulated; }
    void SetSimulated(bool simulated) { m_Simulated = simulated; }
    // Velocities set on the rigid body that have not reached its solver body
    // yet (angular in radians per second); the getters report them while
    // pending. The drags are copied into the body's damping as they apply.
    void SetPendingLinearVelocity(const Vector2f& velocity)
    {
        m_PendingLinear = velocity;
        m_HasPendingLinear = true;
    }
    void SetPendingAngularVelocity(float velocity)
    {
        m_PendingAngular = velocity;
        m_HasPendingAngular = true;
    }
    void SetDrag(float linear, float angular)
    {
        m_LinearDrag = linear;
        m_AngularDrag = angular;
    }
    // (0, 0) without a body or for a static one.
    Vector2f GetVelocity() const;
    // Degrees per second; 0 without a body or for a static one.
    float GetAngularVelocity() const;
    // After a teleport: the enabled colliders owning fixtures (not used by an
    // effector) refresh their filters and materials, a static body's wake
    // what touches them, and the body wakes.
    void RefreshAttachedColliders();
    void ApplyPendingLinearVelocity();
    void ApplyPendingAngularVelocity();

    // 0 none, 1 interpolate, 2 extrapolate.
    enum Interpolation : int32_t
    {
        kInterpolateNone = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };
    Interpolation GetInterpolation() const { return m_Interpolation; }
    void SetInterpolation(Interpolation mode) { m_Interpolation = mode; }
    // The pose of the step before the last, the last step's, and whether the
    // first may be interpolated from (teleports and parent changes clear it).
    const Vector3f& GetPreviousPosition() const { return m_PreviousPosition; }
    const Quaternionf& GetPreviousRotation() const { return m_PreviousRotation; }
    const Vector3f& GetCurrentPosition() const { return m_CurrentPosition; }
    const Quaternionf& GetCurrentRotation() const { return m_CurrentRotation; }
    void SetCurrentPose(const Vector3f& position, const Quaternionf& rotation)
    {
        m_CurrentPosition = position;
        m_CurrentRotation = rotation;
    }
    bool GetPreviousPoseValid() const { return m_PreviousPoseValid; }
    void SetPreviousPoseValid(bool valid) { m_PreviousPoseValid = valid; }
    // Previous pose := current pose for an interpolating or extrapolating
    // body; a body without interpolation loses its previous pose.
    void StorePreviousPose();
    // The output pose `t` of the way from the previous to the current pose,
    // or, extrapolating, `elapsed` seconds past the current one: moved by the
    // velocity and turned about z by the angular velocity (the pending ones
    // while set). Job-safe: no transform sync.
    void InterpolatePose(float t, double elapsed);
    // The pose last given to the transform by the write-back.
    const Vector3f& GetOutputPosition() const { return m_OutputPosition; }
    const Quaternionf& GetOutputRotation() const { return m_OutputRotation; }
    void SetOutputPose(const Vector3f& position, const Quaternionf& rotation)
    {
        m_OutputPosition = position;
        m_OutputRotation = rotation;
    }

    r2Joint* GetFreezeJoint(int axis) const { return m_FreezeJoints[axis]; }
    int32_t GetInterpolationIndex() const { return m_InterpolationIndex; }
    void SetInterpolationIndex(int32_t index) { m_InterpolationIndex = index; }

private:
    static void ReapplyConstraints(void* owner);

    GameObject* m_GameObject;
    PhysicsScene2D* m_Scene;
    r2BodyType m_Type;
    r2Body* m_Body = nullptr;
    InstanceID m_InstanceID = kInstanceIDNone;
    bool m_UseFullKinematicContacts = false;
    bool m_ApplyingConstraints = false;
    uint32_t m_Constraints = 0;
    r2Joint* m_FreezeJoints[2] = {nullptr, nullptr};
    Rigidbody2D* m_ParentRigidbody = nullptr;
    int32_t m_InterpolationIndex = -1;
    bool m_Simulated = true;
    Vector2f m_PendingLinear = Vector2f(0.0f, 0.0f);
    float m_PendingAngular = 0.0f;
    bool m_HasPendingLinear = false;
    bool m_HasPendingAngular = false;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.0f;
    Interpolation m_Interpolation = kInterpolateNone;
    bool m_PreviousPoseValid = false;
    Vector3f m_PreviousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_PreviousRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_CurrentPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_CurrentRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_OutputPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_OutputRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    r2BodyMassSettings m_MassSettings;
};

// Creates a body of the type at the game object's transform pose in the 2D
// physics scene of the game object, re-attaches the colliders of the game
// object and its children to it and files it by depth; null without a 2D
// physics manager or when the game object already has one.
Rigidbody2D* AttachRigidbody2D(GameObject& gameObject, r2BodyType type);
// Takes the record away again: its colliders move back to the body below.
void DetachRigidbody2D(Rigidbody2D* rigidbody);
// The record attached to the game object, or null.
Rigidbody2D* FindRigidbody2D(const GameObject& gameObject);
