#pragma once

#include "Modules/Physics2D/Solver/r2Joint.h"

// Drives body B toward an offset pose in body A's frame with bounded force and
// torque.
class r2MotorJoint : public r2Joint
{
public:
    explicit r2MotorJoint(const r2MotorJointDef* def);

    // The two body positions.
    r2Vec2 GetAnchorA() const override;
    r2Vec2 GetAnchorB() const override;
    r2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    r2Vec2 m_LinearOffset;
    float m_AngularOffset;
    r2Vec2 m_LinearImpulse;
    float m_AngularImpulse = 0.0f;
    float m_MaxForce;
    float m_MaxTorque;
    float m_CorrectionFactor;

    // Filled by InitVelocityConstraints.
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    r2Vec2 m_LocalCenterA;
    r2Vec2 m_LocalCenterB;
    r2Vec2 m_LinearError;
    float m_AngularError = 0.0f;
    float m_InvMassA = 0.0f;
    float m_InvMassB = 0.0f;
    float m_InvIA = 0.0f;
    float m_InvIB = 0.0f;
    r2Mat22 m_LinearMass;
    float m_AngularMass = 0.0f;
};
