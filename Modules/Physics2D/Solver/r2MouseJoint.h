#pragma once

#include "Modules/Physics2D/Solver/r2Joint.h"

// A soft spring pulling a point of body B toward a world target; body A only
// completes the pair and is never moved.
class r2MouseJoint : public r2Joint
{
public:
    explicit r2MouseJoint(const r2MouseJointDef* def);

    // The target.
    r2Vec2 GetAnchorA() const override;
    r2Vec2 GetAnchorB() const override;
    r2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    // The target moves with the origin.
    void ShiftOrigin(const r2Vec2& newOrigin) override;
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    r2Vec2 m_LocalAnchorB;
    r2Vec2 m_Target;
    float m_FrequencyHz;
    float m_DampingRatio;
    float m_Beta = 0.0f;
    r2Vec2 m_Impulse;
    float m_MaxForce;
    float m_Gamma = 0.0f;

    // Filled by InitVelocityConstraints.
    r2Vec2 m_rB;
    r2Vec2 m_LocalCenterB;
    float m_InvMassB = 0.0f;
    float m_InvIB = 0.0f;
    r2Mat22 m_Mass;
    r2Vec2 m_C;
};
