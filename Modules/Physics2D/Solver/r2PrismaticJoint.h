#pragma once

#include "Modules/Physics2D/Solver/r2RevoluteJoint.h"

// A slider: body B moves along an axis fixed in body A without relative
// rotation, with an optional translation limit and an optional motor.
class r2PrismaticJoint : public r2Joint
{
public:
    explicit r2PrismaticJoint(const r2PrismaticJointDef* def);

    r2Vec2 GetAnchorA() const override;
    r2Vec2 GetAnchorB() const override;
    r2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    r2Vec2 m_LocalAnchorA;
    r2Vec2 m_LocalAnchorB;
    r2Vec2 m_LocalXAxisA;
    r2Vec2 m_LocalYAxisA;
    float m_ReferenceAngle;
    r2Vec3 m_Impulse;
    float m_MotorImpulse = 0.0f;
    float m_LowerTranslation;
    float m_UpperTranslation;
    float m_MaxMotorForce;
    float m_MotorSpeed;
    bool m_EnableLimit;
    bool m_EnableMotor;
    r2LimitState m_LimitState = e_inactiveLimit;

    // Filled by InitVelocityConstraints.
    r2Vec2 m_LocalCenterA;
    r2Vec2 m_LocalCenterB;
    float m_InvMassA = 0.0f;
    float m_InvMassB = 0.0f;
    float m_InvIA = 0.0f;
    float m_InvIB = 0.0f;
    r2Vec2 m_Axis;
    r2Vec2 m_Perp;
    float m_s1 = 0.0f;
    float m_s2 = 0.0f;
    float m_a1 = 0.0f;
    float m_a2 = 0.0f;
    r2Mat33 m_K;
    float m_MotorMass = 0.0f;
};
