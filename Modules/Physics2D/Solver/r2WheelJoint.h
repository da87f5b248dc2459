#pragma once

#include "Modules/Physics2D/Solver/r2Joint.h"

// A point of body B kept on a line of body A, with an optional spring along
// the line and an optional motor on the relative rotation.
class r2WheelJoint : public r2Joint
{
public:
    explicit r2WheelJoint(const r2WheelJointDef* def);

    r2Vec2 GetAnchorA() const override;
    r2Vec2 GetAnchorB() const override;
    r2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    float m_FrequencyHz;
    float m_DampingRatio;
    r2Vec2 m_LocalAnchorA;
    r2Vec2 m_LocalAnchorB;
    r2Vec2 m_LocalXAxisA;
    r2Vec2 m_LocalYAxisA;
    float m_Impulse = 0.0f;
    float m_MotorImpulse = 0.0f;
    float m_SpringImpulse = 0.0f;
    float m_MaxMotorTorque;
    float m_MotorSpeed;
    bool m_EnableMotor;

    // Filled by InitVelocityConstraints.
    r2Vec2 m_LocalCenterA;
    r2Vec2 m_LocalCenterB;
    float m_InvMassA = 0.0f;
    float m_InvMassB = 0.0f;
    float m_InvIA = 0.0f;
    float m_InvIB = 0.0f;
    r2Vec2 m_ax;
    r2Vec2 m_ay;
    float m_sAx = 0.0f;
    float m_sBx = 0.0f;
    float m_sAy = 0.0f;
    float m_sBy = 0.0f;
    float m_Mass = 0.0f;
    float m_MotorMass = 0.0f;
    float m_SpringMass = 0.0f;
    float m_Bias = 0.0f;
    float m_Gamma = 0.0f;
};
