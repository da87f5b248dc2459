#pragma once

#include <cstdint>

#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Tools/WeightedBehaviourBase.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

// A procedural hit reaction on a "Full Body Biped IK" figure: a hit on one
// of the figure's colliders starts every hit point bound to it; effector
// hit points push effectors along their curves, bone hit points twist bones
// about the body's centre of mass, each new hit fading in over the point's
// cross-fade. Main thread only.
namespace Posing
{
// One reaction to hits on one collider. Idle while timer >= length; a hit
// restarts it, and it lasts length seconds.
class HitPoint : public managed::Object
{
    MANAGED_CLASS(HitPoint, managed::Object)

public:
    // Starts the reaction; a point whose curves last no time logs an error
    // and stays as it was.
    void Hit(VeltoEngine::Vector3 hitForce, VeltoEngine::Vector3 hitPoint);
    // One step of the running reaction.
    void Apply(FullBodySolver* solver, float weight);

    float get_crossFader() const { return crossFader; }
    float get_timer() const { return timer; }
    VeltoEngine::Vector3 get_force() const { return force; }
    VeltoEngine::Vector3 get_point() const { return point; }

    managed::Ref<VeltoEngine::Collider> collider;
    float crossFadeTime = 0.1f;
    float crossFader = 0.0f;
    float timer = 0.0f;
    VeltoEngine::Vector3 force{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 point{0.0f, 0.0f, 0.0f};
    float length = 0.0f;
    float crossFadeSpeed = 0.0f;
    float lastTime = 0.0f;

protected:
    HitPoint() = default;

    virtual float GetLength() = 0;
    virtual void BeginCrossFade() = 0;
    virtual void OnApply(FullBodySolver* solver, float weight) = 0;
};

// A bone twisted by a bone hit point, by its weight.
class HitBoneLink final : public managed::Object
{
    MANAGED_CLASS(HitBoneLink, managed::Object)

public:
    HitBoneLink() = default;

    managed::Ref<VeltoEngine::Transform> bone;
    float weight = 0.0f;
    VeltoEngine::Quaternion lastValue{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Quaternion current{0.0f, 0.0f, 0.0f, 1.0f};
};

// Twists its bones about the axis of the hit's force around the rigid
// body's centre of mass, by the curve's degrees.
class BoneHitPoint final : public HitPoint
{
    MANAGED_CLASS(BoneHitPoint, HitPoint)

public:
    // Starts with empty lists.
    BoneHitPoint();

    managed::Ref<VeltoEngine::AnimationCurve> aroundCenterOfMass;
    managed::Ref<managed::Array<managed::Ref<HitBoneLink>>> boneLinks;
    managed::Ref<VeltoEngine::Rigidbody> rigidbody;

protected:
    float GetLength() override;
    void BeginCrossFade() override;
    void OnApply(FullBodySolver* solver, float weight) override;
};

// An effector pushed by an effector hit point, by its weight.
class HitEffectorLink final : public managed::Object
{
    MANAGED_CLASS(HitEffectorLink, managed::Object)

public:
    HitEffectorLink() = default;

    int32_t effectorKind = 0;
    float weight = 0.0f;
    VeltoEngine::Vector3 lastValue{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 current{0.0f, 0.0f, 0.0f};
};

// Pushes its effectors along the force and up, by the curves' factors.
class EffectorHitPoint final : public HitPoint
{
    MANAGED_CLASS(EffectorHitPoint, HitPoint)

public:
    // Starts with empty lists.
    EffectorHitPoint();

    managed::Ref<VeltoEngine::AnimationCurve> offsetInForceDirection;
    managed::Ref<VeltoEngine::AnimationCurve> offsetInUpDirection;
    managed::Ref<managed::Array<managed::Ref<HitEffectorLink>>> effectorLinks;

protected:
    float GetLength() override;
    void BeginCrossFade() override;
    void OnApply(FullBodySolver* solver, float weight) override;
};

class HitReaction final : public WeightedBehaviourBase
{
    MANAGED_CLASS(HitReaction, WeightedBehaviourBase)

public:
    // Starts with empty lists.
    HitReaction();

    // Starts every hit point bound to the collider; without the IK
    // component logs an error and starts nothing.
    void Hit(VeltoEngine::Collider* collider, VeltoEngine::Vector3 hitForce, VeltoEngine::Vector3 hitPoint);

    managed::Ref<managed::Array<managed::Ref<EffectorHitPoint>>> effectorHitPoints;
    managed::Ref<managed::Array<managed::Ref<BoneHitPoint>>> boneHitPoints;

protected:
    void ModifyOffset() override;
};
} // namespace Posing
