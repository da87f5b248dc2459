#pragma once

#include "Modules/Physics2D/Solver/r2Joint.h"

// Locks a point and the relative angle of two bodies; with a frequency above 0
// the angle is held by a spring instead.
class r2WeldJoint : public r2Joint
{
public:
    explicit r2WeldJoint(const r2WeldJointDef* def);

    r2Vec2 GetAnchorA() const override;
    r2Vec2 GetAnchorB() const override;
    r2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    float m_FrequencyHz;
    float m_DampingRatio;
    float m_Bias = 0.0f;
    r2Vec2 m_LocalAnchorA;
    r2Vec2 m_LocalAnchorB;
    float m_ReferenceAngle;
    float m_Gamma = 0.0f;
    r2Vec3 m_Impulse;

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
};
