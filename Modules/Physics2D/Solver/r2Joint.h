#pragma once

#include <cstdint>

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
    e_motorJoint = 11
};

// What every joint kind shares: its links into the world and the bodies, and
// whether the two bodies may still collide.
class r2Joint
{
public:
    virtual ~r2Joint() {}

    r2JointType GetType() const { return m_Type; }
    r2Body* GetBodyA() const { return m_BodyA; }
    r2Body* GetBodyB() const { return m_BodyB; }
    bool GetCollideConnected() const { return m_CollideConnected; }

    r2JointType m_Type = e_unknownJoint;
    r2Joint* m_Prev = nullptr;
    r2Joint* m_Next = nullptr;
    r2JointEdge m_EdgeA;
    r2JointEdge m_EdgeB;
    r2Body* m_BodyA = nullptr;
    r2Body* m_BodyB = nullptr;
    int32_t m_Index = -1;
    bool m_IslandFlag = false;
    bool m_CollideConnected = false;
    void* m_UserData = nullptr;
};
