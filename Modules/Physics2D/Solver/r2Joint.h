#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2Math.h"
#include "Runtime/Utilities/Seam.h"

class r2BlockAllocator;
class r2Body;
class r2Joint;

// One end of a joint in a body's joint list; edge A names body B as the other
// body, edge B the reverse.
struct r2JointEdge
{
    r2Body* other = nullptr;
    r2Joint* joint = nullptr;
    r2JointEdge* prev = nullptr;
    r2JointEdge* next = nullptr;
};

enum r2JointType : int32_t
{
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_reservedJoint = 6,
    e_wheelJoint = 7,
    e_weldJoint = 8,
    e_frictionJoint = 9,
    e_ropeJoint = 10,
    e_motorJoint = 11,
    e_jointTypeCount = 12
};

// What every joint definition starts with; each kind's record extends it.
struct r2JointDef
{
    r2JointType type = e_unknownJoint;
    void* userData = nullptr;
    r2Body* bodyA = nullptr;
    r2Body* bodyB = nullptr;
    bool collideConnected = false;
};

// The definition of each kind, in the field order the kinds exchange.
struct r2RevoluteJointDef : r2JointDef
{
    r2RevoluteJointDef() { type = e_revoluteJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;
};

struct r2PrismaticJointDef : r2JointDef
{
    r2PrismaticJointDef() { type = e_prismaticJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    r2Vec2 localAxisA;
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

struct r2DistanceJointDef : r2JointDef
{
    r2DistanceJointDef() { type = e_distanceJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float length = 0.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

struct r2PulleyJointDef : r2JointDef
{
    r2PulleyJointDef() { type = e_pulleyJoint; }
    r2Vec2 groundAnchorA;
    r2Vec2 groundAnchorB;
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    float ratio = 0.0f;
};

struct r2MouseJointDef : r2JointDef
{
    r2MouseJointDef() { type = e_mouseJoint; }
    r2Vec2 target;
    r2Vec2 localAnchorB;
    float maxForce = 0.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

struct r2WheelJointDef : r2JointDef
{
    r2WheelJointDef() { type = e_wheelJoint; }

    // Bodies, both local anchors from the world anchor and body A's local axis
    // from the world axis; the other fields stay as they are.
    void Initialize(r2Body* bodyA, r2Body* bodyB, const r2Vec2& anchor, const r2Vec2& axis);

    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    r2Vec2 localAxisA;
    bool enableMotor = false;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

struct r2WeldJointDef : r2JointDef
{
    r2WeldJointDef() { type = e_weldJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float referenceAngle = 0.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

struct r2FrictionJointDef : r2JointDef
{
    r2FrictionJointDef() { type = e_frictionJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
};

struct r2RopeJointDef : r2JointDef
{
    r2RopeJointDef() { type = e_ropeJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float maxLength = 0.0f;
};

struct r2MotorJointDef : r2JointDef
{
    r2MotorJointDef() { type = e_motorJoint; }
    r2Vec2 linearOffset;
    float angularOffset = 0.0f;
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
    float correctionFactor = 0.0f;
};

struct r2TimeStep
{
    float dt = 0.0f;
    // 0 when dt is 0.
    float inv_dt = 0.0f;
    // The previous step's inverse dt times this dt; scales warm-start impulses.
    float dtRatio = 0.0f;
    int32_t velocityIterations = 0;
    int32_t positionIterations = 0;
    bool warmStarting = true;
};

struct r2Position
{
    r2Vec2 c;
    float a = 0.0f;
};

struct r2Velocity
{
    r2Vec2 v;
    float w = 0.0f;
};

// What one solver pass hands every constraint of an island.
struct r2SolverData
{
    r2TimeStep step;
    r2Position* positions = nullptr;
    r2Velocity* velocities = nullptr;
};

// The base of every joint kind: its links into the world and the bodies, and
// the solver operations the island calls.
class r2Joint
{
public:
    // Null for types 0, 6 and beyond 11, and for a kind nobody provides; the
    // block comes from the allocator.
    static r2Joint* Create(const r2JointDef* def, r2BlockAllocator* allocator);
    // Returns the block under its kind's size; nothing for an unknown type.
    static void Destroy(r2Joint* joint, r2BlockAllocator* allocator);

    virtual r2Vec2 GetAnchorA() const = 0;
    virtual r2Vec2 GetAnchorB() const = 0;
    // The force and torque the joint applied on body B in the last step.
    virtual r2Vec2 GetReactionForce(float inv_dt) const = 0;
    virtual float GetReactionTorque(float inv_dt) const = 0;
    // Moves world-space data when the world's origin moves; most kinds have none.
    virtual void ShiftOrigin(const r2Vec2& newOrigin) { (void)newOrigin; }
    virtual ~r2Joint() {}
    virtual void InitVelocityConstraints(const r2SolverData& data) = 0;
    virtual void SolveVelocityConstraints(const r2SolverData& data) = 0;
    // True when the remaining error is within tolerance.
    virtual bool SolvePositionConstraints(const r2SolverData& data) = 0;

    r2JointType GetType() const { return m_Type; }
    r2Body* GetBodyA() const { return m_BodyA; }
    r2Body* GetBodyB() const { return m_BodyB; }
    r2Joint* GetNext() const { return m_Next; }
    bool GetCollideConnected() const { return m_CollideConnected; }
    void* GetUserData() const { return m_UserData; }

    r2JointType m_Type;
    r2Joint* m_Prev = nullptr;
    r2Joint* m_Next = nullptr;
    r2JointEdge m_EdgeA;
    r2JointEdge m_EdgeB;
    r2Body* m_BodyA;
    r2Body* m_BodyB;
    int32_t m_IndexA = -1;
    int32_t m_IndexB = -1;
    bool m_IslandFlag = false;
    bool m_CollideConnected;
    void* m_UserData;

protected:
    explicit r2Joint(const r2JointDef* def)
        : m_Type(def->type), m_BodyA(def->bodyA), m_BodyB(def->bodyB), m_CollideConnected(def->collideConnected), m_UserData(def->userData)
    {
    }
};

typedef r2Joint* r2JointCreateFcn(const r2JointDef* def, r2BlockAllocator* allocator);
typedef void r2JointDestroyFcn(r2Joint* joint, r2BlockAllocator* allocator);

// The joint kinds by type: each kind fills its create and destroy entries; an
// empty entry makes r2Joint::Create refuse that type.
struct r2JointKinds
{
    r2JointCreateFcn* create[e_jointTypeCount] = {};
    r2JointDestroyFcn* destroy[e_jointTypeCount] = {};
};
VELTO_SEAM_DEFAULT(r2JointKinds, GetJointKinds, "(tests)")
