#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2Math.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider2D;
class Component;
class GameObject;
class r2Body;
class r2Contact;
class r2Fixture;
class r2Joint;

// The effector, 2D joint and step-listener components are not classes of this
// system; the integration reaches the ones a build adds through the
// interfaces below, which a collider, a scene or a test holds. Nothing of
// the player installs one, so every collider's effector stays null and every
// scene's joint and step-listener lists stay empty at run time.

// One contact an effector keeps while it lasts.
struct EffectorContactRecord
{
    r2Body* colliderBody = nullptr;
    Collider2D* collider = nullptr;
    r2Fixture* colliderFixture = nullptr;
    int32_t colliderChildIndex = 0;
    r2Body* otherBody = nullptr;
    Collider2D* otherCollider = nullptr;
    r2Fixture* otherFixture = nullptr;
    int32_t otherChildIndex = 0;
    r2Contact* contact = nullptr;
    bool colliderIsFixtureA = false;
};

// What an effector component on a collider's game object offers the contact
// filter and the contact events.
class IEffector2D
{
public:
    virtual ~IEffector2D() = default;
    virtual bool GetEnabled() const = 0;
    // Whether a new contact is recorded (index 0: the collider is fixture A).
    virtual bool ShouldRecordContact(int index, Collider2D& collider, Collider2D& other, r2Contact& contact) = 0;
    virtual void OnContactRecorded(const EffectorContactRecord& record) = 0;
    // True when the effector excludes the other collider.
    virtual bool IsExcluded(const Collider2D& other) const = 0;
    virtual bool GetUseColliderMask() const = 0;
    virtual int32_t GetColliderMask() const = 0;
    dynamic_array<EffectorContactRecord>& GetContactRecords() { return m_ContactRecords; }

private:
    dynamic_array<EffectorContactRecord> m_ContactRecords{kMemPhysics2D};
};

// What a 2D joint component offers the joint-break check and the joint
// helpers. The solver joint it makes carries it as its user data.
class IJoint2D
{
public:
    virtual ~IJoint2D() = default;
    // The solver joint, null when none.
    virtual r2Joint* GetSolverJoint() const = 0;
    // The component itself (sent with "OnJointBreak2D" and destroyed when the
    // joint breaks); null for a joint that is no component.
    virtual Component* GetComponent() const = 0;
    virtual GameObject* GetGameObject() const = 0;
    virtual bool GetEnabled() const = 0;
    virtual float GetBreakForce() const = 0;
    virtual float GetBreakTorque() const = 0;
    virtual void DestroySolverJoint(bool worldNotPlaying) = 0;
    virtual void CreateSolverJoint() = 0;
};

// A component with a step operation, called after each world step while it
// is attached.
class IStepListener2D
{
public:
    virtual ~IStepListener2D() = default;
    virtual bool IsAttached() const = 0;
    virtual void Step(float timeStep) = 0;
};

// The contact filter's effector test: both colliders enabled and each
// collider's effector accepting the other.
bool EffectorsAllowCollision(const Collider2D& a, const Collider2D& b);
// Whether an effector decides for the pair (a collider used by an effector
// with one cached that uses its collider mask).
bool EffectorDecidesCollision(const Collider2D& a, const Collider2D& b);
// The contact's colliders hand a new contact to their effectors, and forget
// an ending one.
void NotifyEffectorsOfBeginContact(r2Contact& contact);
void NotifyEffectorsOfEndContact(r2Contact& contact);

// The joint's reaction on body B for the time step; zero for a step below
// 0.0001 or without a solver joint.
r2Vec2 GetJointReactionForce2D(const IJoint2D& joint, float timeStep);
float GetJointReactionTorque2D(const IJoint2D& joint, float timeStep);
// Destroys the joint's solver joint and, with an active game object and the
// joint enabled, creates it again.
void RecreateJoint2D(IJoint2D& joint, bool worldNotPlaying);
