#pragma once

#include "Modules/Physics2D/Solver/r2Joint.h"

// Top-down friction: the relative motion at the anchors is resisted by at most
// the maximum force and the maximum torque.
class r2FrictionJoint : public r2Joint
{
public:
    explicit r2FrictionJoint(const r2FrictionJointDef* def);

    r2Vec2 GetAnchorA() const override;
    r2Vec2 GetAnchorB() const override;
    r2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    r2Vec2 m_LocalAnchorA;
    r2Vec2 m_LocalAnchorB;
    r2Vec2 m_LinearImpulse;
    float m_AngularImpulse = 0.0f;
    float m_MaxForce;
    float m_MaxTorque;

    // Filled by InitVelocityConstraints.
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    r2Vec2 m_LocalCenterA;
    r2Vec2 m_LocalCenterB;
    float m_InvMassA = 0.0f;
    float m_InvMassB = 0.0f;
    float m_InvIA = 0.0f;
    float m_InvIB = 0.0f;
    r2Mat22 m_LinearMass;
    float m_AngularMass = 0.0f;
};
