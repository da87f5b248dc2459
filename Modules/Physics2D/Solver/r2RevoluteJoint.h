#pragma once

#include "Modules/Physics2D/Solver/r2Joint.h"

enum r2LimitState : int32_t
{
    e_inactiveLimit = 0,
    e_atLowerLimit = 1,
    e_atUpperLimit = 2,
    e_equalLimits = 3
};

// A hinge: a point of body B pinned to a point of body A, with an optional
// angle limit and an optional motor on the relative angular velocity.
class r2RevoluteJoint : public r2Joint
{
public:
    explicit r2RevoluteJoint(const r2RevoluteJointDef* def);

    r2Vec2 GetAnchorA() const override;
    r2Vec2 GetAnchorB() const override;
    r2Vec2 GetReactionForce(float inv_dt) const override;
    // The limit impulse only; the motor's share is not reported.
    float GetReactionTorque(float inv_dt) const override;
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    r2Vec2 m_LocalAnchorA;
    r2Vec2 m_LocalAnchorB;
    r2Vec3 m_Impulse;
    float m_MotorImpulse = 0.0f;
    bool m_EnableMotor;
    float m_MaxMotorTorque;
    float m_MotorSpeed;
    bool m_EnableLimit;
    float m_ReferenceAngle;
    float m_LowerAngle;
    float m_UpperAngle;

    // Filled by InitVelocityConstraints.
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    r2Vec2 m_LocalCenterA;
    r2Vec2 m_LocalCenterB;
    float m_InvMassA = 0.0f;
    float m_InvMassB = 0.0f;
    float m_InvIA = 0.0f;
    float m_InvIB = 0.0f;
    r2Mat33 m_Mass;
    float m_MotorMass = 0.0f;
    r2LimitState m_LimitState = e_inactiveLimit;
};
