#pragma once

#include "Modules/Physics2D/Solver/r2RevoluteJoint.h"

// Holds the distance between two anchors, rigidly or as a spring.
class r2DistanceJoint : public r2Joint
{
public:
    explicit r2DistanceJoint(const r2DistanceJointDef* def);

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
    float m_Gamma = 0.0f;
    float m_Impulse = 0.0f;
    float m_Length;

    // Filled by InitVelocityConstraints.
    r2Vec2 m_u;
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    r2Vec2 m_LocalCenterA;
    r2Vec2 m_LocalCenterB;
    float m_InvMassA = 0.0f;
    float m_InvMassB = 0.0f;
    float m_InvIA = 0.0f;
    float m_InvIB = 0.0f;
    float m_Mass = 0.0f;
};

// Keeps two anchors no further apart than a maximum length; it never pushes.
class r2RopeJoint : public r2Joint
{
public:
    explicit r2RopeJoint(const r2RopeJointDef* def);

    r2Vec2 GetAnchorA() const override;
    r2Vec2 GetAnchorB() const override;
    r2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    r2Vec2 m_LocalAnchorA;
    r2Vec2 m_LocalAnchorB;
    float m_MaxLength;
    float m_Length = 0.0f;
    float m_Impulse = 0.0f;

    // Filled by InitVelocityConstraints.
    r2Vec2 m_u;
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    r2Vec2 m_LocalCenterA;
    r2Vec2 m_LocalCenterB;
    float m_InvMassA = 0.0f;
    float m_InvMassB = 0.0f;
    float m_InvIA = 0.0f;
    float m_InvIB = 0.0f;
    float m_Mass = 0.0f;
    r2LimitState m_State = e_inactiveLimit;
};

// Two ropes over fixed ground anchors: length A + ratio · length B stays
// constant.
class r2PulleyJoint : public r2Joint
{
public:
    explicit r2PulleyJoint(const r2PulleyJointDef* def);

    r2Vec2 GetAnchorA() const override;
    r2Vec2 GetAnchorB() const override;
    r2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    // The ground anchors move with the origin.
    void ShiftOrigin(const r2Vec2& newOrigin) override;
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    r2Vec2 m_GroundAnchorA;
    r2Vec2 m_GroundAnchorB;
    float m_LengthA;
    float m_LengthB;
    r2Vec2 m_LocalAnchorA;
    r2Vec2 m_LocalAnchorB;
    float m_Constant;
    float m_Ratio;
    float m_Impulse = 0.0f;

    // Filled by InitVelocityConstraints.
    r2Vec2 m_uA;
    r2Vec2 m_uB;
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    r2Vec2 m_LocalCenterA;
    r2Vec2 m_LocalCenterB;
    float m_InvMassA = 0.0f;
    float m_InvMassB = 0.0f;
    float m_InvIA = 0.0f;
    float m_InvIB = 0.0f;
    float m_Mass = 0.0f;
};
