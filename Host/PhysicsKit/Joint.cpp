/*
 * Keeps joints as plain settings and builds Bullet constraints from them just for the length of a
 * simulation step. AddJointConstraints has to run before the world steps and
 * RemoveJointConstraints after it; the list m_StepConstraints on the scene links the two. The
 * second call copies the measured forces back into the joints, marks those that exceeded their
 * limits as broken, and deletes the constraints. The joints themselves sit in the physics object's
 * list from CreateFixedJoint until Release.
 */
#include <algorithm>
#include <cfloat>

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include "Host/PhysicsKit/KitInternal.h"
#include "Host/PhysicsKit/SceneInternal.h"

namespace physkit
{
// Owns no Bullet object, so changed actors, frames or flags take effect when AddJointConstraints
// next runs. The frames are normalised whenever they are stored.
class JointImpl final : public Joint
{
public:
    JointImpl(PhysicsImpl& physics, Actor* actor0, const Pose& frame0, Actor* actor1, const Pose& frame1) : m_Physics(physics)
    {
        m_Actors[0] = actor0;
        m_Actors[1] = actor1;
        m_Frames[0] = NormalizedPose(frame0);
        m_Frames[1] = NormalizedPose(frame1);
    }

    void SetActors(Actor* actor0, Actor* actor1) override
    {
        m_Actors[0] = actor0;
        m_Actors[1] = actor1;
    }
    void GetActors(Actor*& actor0, Actor*& actor1) const override
    {
        actor0 = m_Actors[0];
        actor1 = m_Actors[1];
    }
    void SetLocalPose(uint32_t index, const Pose& pose) override
    {
        if (index > 1 || !IsValidPose(pose))
        {
            KIT_REPORT(kErrorInvalidParameter, "Joint::SetLocalPose: the actor index is not 0 or 1, or the pose is not valid");
            return;
        }
        m_Frames[index] = NormalizedPose(pose);
    }
    Pose GetLocalPose(uint32_t index) const override { return m_Frames[index > 1 ? 1 : index]; }
    void SetBreakForce(float force, float torque) override
    {
        // The negated comparisons also refuse NaN, which a plain "less than zero" test would let
        // through.
        if (!(force >= 0.0f) || !(torque >= 0.0f))
        {
            KIT_REPORT(kErrorInvalidParameter, "Joint::SetBreakForce: the limits must not be negative");
            return;
        }
        m_BreakForce = force;
        m_BreakTorque = torque;
    }
    void GetBreakForce(float& force, float& torque) const override
    {
        force = m_BreakForce;
        torque = m_BreakTorque;
    }
    void SetConstraintFlag(uint32_t flag, bool value) override { m_Flags = value ? (m_Flags | flag) : (m_Flags & ~flag); }
    uint32_t GetConstraintFlags() const override { return m_Flags; }
    void SetInvMassScale0(float scale) override { m_Scales[0] = scale; }
    float GetInvMassScale0() const override { return m_Scales[0]; }
    void SetInvInertiaScale0(float scale) override { m_Scales[1] = scale; }
    float GetInvInertiaScale0() const override { return m_Scales[1]; }
    void SetInvMassScale1(float scale) override { m_Scales[2] = scale; }
    float GetInvMassScale1() const override { return m_Scales[2]; }
    void SetInvInertiaScale1(float scale) override { m_Scales[3] = scale; }
    float GetInvInertiaScale1() const override { return m_Scales[3]; }
    void SetMinResponseThreshold(float threshold) override { m_MinResponseThreshold = threshold; }
    float GetMinResponseThreshold() const override { return m_MinResponseThreshold; }
    void GetConstraintForce(Vector3f& force, Vector3f& torque) const override
    {
        force = m_Force;
        torque = m_Torque;
    }
    // The joint leaves the list before it is deleted, so later steps do not meet it. Do not call
    // this between AddJointConstraints and RemoveJointConstraints, because the step's records
    // still point to the joint.
    void Release() override
    {
        auto& joints = m_Physics.m_Joints;
        joints.erase(std::remove(joints.begin(), joints.end(), static_cast<Joint*>(this)), joints.end());
        KitDelete(this);
    }

    PhysicsImpl& m_Physics;
    Actor* m_Actors[2] = {nullptr, nullptr};
    Pose m_Frames[2];
    // No finite force is greater than FLT_MAX, so by default ordinary loads do not break the
    // joint.
    float m_BreakForce = FLT_MAX;
    float m_BreakTorque = FLT_MAX;
    uint32_t m_Flags = 0;
    // Inverse mass and inverse inertia scale for actor 0, then the same two for actor 1.
    float m_Scales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_MinResponseThreshold = 0.0f;
    // The force on actor 0's side in the last step that included this joint; a step that skips the
    // joint leaves the old values.
    Vector3f m_Force = Vector3f::zero;
    Vector3f m_Torque = Vector3f::zero;
};

namespace
{
// The Bullet body of a side that is a dynamic actor stepping in the scene.
btRigidBody* BodyIn(const SceneImpl& scene, Actor* actor)
{
    if (actor == nullptr)
        return nullptr;
    ActorCore& core = CoreOf(*actor);
    // A null result makes the caller treat the side as fixed in the world for this step, which
    // covers static actors and those in another scene.
    return core.m_Dynamic && core.m_InWorld && core.m_Scene == &scene ? core.m_Body : nullptr;
}

// A side's frame in its Bullet body's space, or in the world for a world side.
btTransform SideFrame(Actor* actor, btRigidBody* body, const Pose& frame)
{
    if (actor == nullptr)
        return ToBt(frame);
    const ActorCore& core = CoreOf(*actor);
    // Bullet's body frame sits at the centre of mass, not at the actor's origin. Without rotation,
    // a centre of mass at (0, 1, 0) and a joint frame at (0, 3, 0) give (0, 2, 0).
    if (body != nullptr)
        return ToBt(InversePose(core.m_CMassPose) * frame);
    // Uses the actor's present pose, so the anchor follows an actor that was moved between steps.
    return ToBt(core.GlobalPose() * frame);
}
} // namespace

Joint* CreateFixedJoint(Physics& physics, Actor* actor0, const Pose& localFrame0, Actor* actor1, const Pose& localFrame1)
{
    // A null actor stands for the world. Two null actors fail this test, before the check for
    // equal actors.
    const bool dynamic0 = actor0 != nullptr && actor0->IsRigidDynamic() != nullptr;
    const bool dynamic1 = actor1 != nullptr && actor1->IsRigidDynamic() != nullptr;
    if (!dynamic0 && !dynamic1)
    {
        KIT_REPORT(kErrorInvalidParameter, "CreateFixedJoint: at least one actor must be dynamic");
        return nullptr;
    }
    if (actor0 == actor1)
    {
        KIT_REPORT(kErrorInvalidParameter, "CreateFixedJoint: the two actors must differ");
        return nullptr;
    }
    if (!IsValidPose(localFrame0) || !IsValidPose(localFrame1))
    {
        KIT_REPORT(kErrorInvalidParameter, "CreateFixedJoint: a local frame is not valid");
        return nullptr;
    }
    PhysicsImpl& impl = static_cast<PhysicsImpl&>(physics);
    JointImpl* joint = KitNew<JointImpl>(impl, actor0, localFrame0, actor1, localFrame1);
    impl.m_Joints.push_back(joint);
    return joint;
}

void AddJointConstraints(SceneImpl& scene)
{
    for (Joint* base : scene.m_Physics.m_Joints)
    {
        JointImpl* joint = static_cast<JointImpl*>(base);
        if ((joint->m_Flags & kConstraintBroken) != 0)
            continue;
        btRigidBody* bodies[2] = {BodyIn(scene, joint->m_Actors[0]), BodyIn(scene, joint->m_Actors[1])};
        if (bodies[0] == nullptr && bodies[1] == nullptr)
            continue;
        const btTransform frames[2] = {SideFrame(joint->m_Actors[0], bodies[0], joint->m_Frames[0]),
                                       SideFrame(joint->m_Actors[1], bodies[1], joint->m_Frames[1])};
        StepConstraint step;
        step.joint = joint;
        step.actor0IsBodyA = bodies[0] != nullptr;
        // Body A must be a real body. If side 0 has none, the sides trade places, and
        // actor0IsBodyA records this so that the forces are later read from the right side.
        const int a = step.actor0IsBodyA ? 0 : 1;
        const int b = 1 - a;
        // Made on first need and kept on the scene for later joints. It has no mass and an
        // identity transform, so a world side's frame can be used unchanged.
        if (bodies[b] == nullptr && scene.m_JointWorldBody == nullptr)
            scene.m_JointWorldBody = new btRigidBody(0.0f, nullptr, nullptr);
        btRigidBody& bodyB = bodies[b] != nullptr ? *bodies[b] : *scene.m_JointWorldBody;
        step.constraint = new btFixedConstraint(*bodies[a], bodyB, frames[a], frames[b]);
        // The constraint just points to this record and does not free it, so
        // RemoveJointConstraints deletes it separately.
        step.feedback = KitNew<btJointFeedback>();
        step.constraint->setJointFeedback(step.feedback);
        step.constraint->enableFeedback(true);
        // The second argument turns off collisions between the two joined bodies, unless the joint
        // asks to keep them.
        scene.m_World->addConstraint(step.constraint, (joint->m_Flags & kConstraintCollisionEnabled) == 0);
        scene.m_StepConstraints.push_back(step);
    }
}

void RemoveJointConstraints(SceneImpl& scene)
{
    for (StepConstraint& step : scene.m_StepConstraints)
    {
        JointImpl& joint = *step.joint;
        const btJointFeedback& feedback = *step.feedback;
        joint.m_Force = FromBt(step.actor0IsBodyA ? feedback.m_appliedForceBodyA : feedback.m_appliedForceBodyB);
        joint.m_Torque = FromBt(step.actor0IsBodyA ? feedback.m_appliedTorqueBodyA : feedback.m_appliedTorqueBodyB);
        const float force = Magnitude(joint.m_Force);
        const float torque = Magnitude(joint.m_Torque);
        // A load exactly at the limit holds. A force of (3, 4, 0) has magnitude 5 and breaks a
        // joint limited to 4.9.
        if (force > joint.m_BreakForce || torque > joint.m_BreakTorque)
        {
            // The flag makes AddJointConstraints skip the joint from the next step on; the joint
            // stays in the list until it is released.
            joint.m_Flags |= kConstraintBroken;
            ConstraintInfo info;
            info.constraint = &joint;
            info.externalReference = joint.userData;
            info.type = kConstraintTypeJoint;
            scene.m_BrokenJoints.push_back(info);
        }
        // The world must let go of the constraint before it is deleted, or it would keep a
        // dangling pointer.
        scene.m_World->removeConstraint(step.constraint);
        delete step.constraint;
        KitDelete(step.feedback);
    }
    scene.m_StepConstraints.clear();
}

void ForgetActorInJoints(PhysicsImpl& physics, Actor& actor)
{
    for (Joint* base : physics.m_Joints)
    {
        JointImpl* joint = static_cast<JointImpl*>(base);
        // Taken by reference so that the assignment changes the joint's own slot. The joint stays
        // in the list, and later steps no longer follow the pointer to this actor.
        for (Actor*& side : joint->m_Actors)
            if (side == &actor)
                side = nullptr;
    }
}

void ReleaseAllJoints(PhysicsImpl& physics)
{
    // Release removes the joint from this same list, so the loop takes the last entry each time
    // instead of holding an iterator that the removal would invalidate.
    while (!physics.m_Joints.empty())
        physics.m_Joints.back()->Release();
}
} // namespace physkit
