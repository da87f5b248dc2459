#pragma once

#include "Host/PhysicsKit/KitTypes.h"

// Joints between two actors (or an actor and the world). A joint belongs to
// the physics object; it acts in the scene of its dynamic actors while at
// least one of them is in a scene. An absent actor, or a static one, stands
// for the world.
namespace physkit
{
class Actor;
class Physics;

enum ConstraintFlag : uint32_t
{
    // Set by the kit when the force or torque passed its limit; a broken joint
    // no longer acts.
    kConstraintBroken = 1,
    kConstraintCollisionEnabled = 8,
    kConstraintReportForces = 16,
    kConstraintVisualization = 32,
    kConstraintDisablePreprocessing = 256,
};

// ConstraintInfo::type of a joint's break report.
constexpr uint32_t kConstraintTypeJoint = 1;

class Joint
{
public:
    virtual void SetActors(Actor* actor0, Actor* actor1) = 0;
    virtual void GetActors(Actor*& actor0, Actor*& actor1) const = 0;
    // The joint's frame relative to actor 0 or 1 (to the world without one).
    virtual void SetLocalPose(uint32_t actorIndex, const Pose& pose) = 0;
    virtual Pose GetLocalPose(uint32_t actorIndex) const = 0;
    // FLT_MAX never breaks.
    virtual void SetBreakForce(float force, float torque) = 0;
    virtual void GetBreakForce(float& force, float& torque) const = 0;
    virtual void SetConstraintFlag(uint32_t flag, bool value) = 0;
    virtual uint32_t GetConstraintFlags() const = 0;
    // Recorded: the solver weighs both sides by their own masses.
    virtual void SetInvMassScale0(float scale) = 0;
    virtual float GetInvMassScale0() const = 0;
    virtual void SetInvInertiaScale0(float scale) = 0;
    virtual float GetInvInertiaScale0() const = 0;
    virtual void SetInvMassScale1(float scale) = 0;
    virtual float GetInvMassScale1() const = 0;
    virtual void SetInvInertiaScale1(float scale) = 0;
    virtual float GetInvInertiaScale1() const = 0;
    // Recorded, like the preprocessing flag.
    virtual void SetMinResponseThreshold(float threshold) = 0;
    virtual float GetMinResponseThreshold() const = 0;
    // The world-space force and torque the joint applied to actor 0's side
    // (actor 1's when actor 0 is the world) in the last step it acted.
    virtual void GetConstraintForce(Vector3f& force, Vector3f& torque) const = 0;
    virtual void Release() = 0;

    void* userData = nullptr;

protected:
    virtual ~Joint() = default;
};

// Locks the relative position and rotation of the two frames. Refused
// (nullptr after a report) when neither actor is dynamic, when both are the
// same or when a frame is not finite.
Joint* CreateFixedJoint(Physics& physics, Actor* actor0, const Pose& localFrame0, Actor* actor1, const Pose& localFrame1);
} // namespace physkit
