#include "Modules/Physics2D/Solver/r2MotorJoint.h"

#include <algorithm>

#include "Modules/Physics2D/Solver/r2Body.h"

r2MotorJoint::r2MotorJoint(const r2MotorJointDef* def)
    : r2Joint(def), m_LinearOffset(def->linearOffset), m_AngularOffset(def->angularOffset), m_LinearImpulse(0.0f, 0.0f), m_MaxForce(def->maxForce),
      m_MaxTorque(def->maxTorque), m_CorrectionFactor(def->correctionFactor)
{
}

r2Vec2 r2MotorJoint::GetAnchorA() const
{
    return m_BodyA->GetPosition();
}

r2Vec2 r2MotorJoint::GetAnchorB() const
{
    return m_BodyB->GetPosition();
}

r2Vec2 r2MotorJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * m_LinearImpulse;
}

float r2MotorJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_AngularImpulse;
}

void r2MotorJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_LocalCenterA = m_BodyA->GetLocalCenter();
    m_LocalCenterB = m_BodyB->GetLocalCenter();
    m_InvMassA = m_BodyA->GetInverseMass();
    m_InvMassB = m_BodyB->GetInverseMass();
    m_InvIA = m_BodyA->GetInverseInertia();
    m_InvIB = m_BodyB->GetInverseInertia();

    const r2Vec2 cA = data.positions[m_IndexA].c;
    const float aA = data.positions[m_IndexA].a;
    r2Vec2 vA = data.velocities[m_IndexA].v;
    float wA = data.velocities[m_IndexA].w;
    const r2Vec2 cB = data.positions[m_IndexB].c;
    const float aB = data.positions[m_IndexB].a;
    r2Vec2 vB = data.velocities[m_IndexB].v;
    float wB = data.velocities[m_IndexB].w;

    // The lever arms reach the body origins.
    const r2Rot qA(aA), qB(aB);
    m_rA = r2Mul(qA, -m_LocalCenterA);
    m_rB = r2Mul(qB, -m_LocalCenterB);

    const float mA = m_InvMassA, mB = m_InvMassB;
    const float iA = m_InvIA, iB = m_InvIB;

    r2Mat22 K;
    K.ex.x = mA + mB + iA * m_rA.y * m_rA.y + iB * m_rB.y * m_rB.y;
    K.ex.y = -iA * m_rA.x * m_rA.y - iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * m_rA.x * m_rA.x + iB * m_rB.x * m_rB.x;
    m_LinearMass = K.GetInverse();

    m_AngularMass = iA + iB;
    if (m_AngularMass > 0.0f)
        m_AngularMass = 1.0f / m_AngularMass;

    m_LinearError = cB + m_rB - cA - m_rA - r2Mul(qA, m_LinearOffset);
    m_AngularError = aB - aA - m_AngularOffset;

    if (data.step.warmStarting)
    {
        m_LinearImpulse *= data.step.dtRatio;
        m_AngularImpulse *= data.step.dtRatio;

        const r2Vec2 P = m_LinearImpulse;
        vA -= mA * P;
        wA -= iA * (r2Cross(m_rA, P) + m_AngularImpulse);
        vB += mB * P;
        wB += iB * (r2Cross(m_rB, P) + m_AngularImpulse);
    }
    else
    {
        m_LinearImpulse = r2Vec2(0.0f, 0.0f);
        m_AngularImpulse = 0.0f;
    }

    data.velocities[m_IndexA].v = vA;
    data.velocities[m_IndexA].w = wA;
    data.velocities[m_IndexB].v = vB;
    data.velocities[m_IndexB].w = wB;
}

void r2MotorJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Vec2 vA = data.velocities[m_IndexA].v;
    float wA = data.velocities[m_IndexA].w;
    r2Vec2 vB = data.velocities[m_IndexB].v;
    float wB = data.velocities[m_IndexB].w;

    const float mA = m_InvMassA, mB = m_InvMassB;
    const float iA = m_InvIA, iB = m_InvIB;
    const float h = data.step.dt;
    const float inv_h = data.step.inv_dt;

    {
        const float Cdot = wB - wA + inv_h * m_CorrectionFactor * m_AngularError;
        float impulse = -m_AngularMass * Cdot;
        const float oldImpulse = m_AngularImpulse;
        const float maxImpulse = h * m_MaxTorque;
        m_AngularImpulse = std::clamp(m_AngularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_AngularImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    {
        const r2Vec2 Cdot = vB + r2Cross(wB, m_rB) - vA - r2Cross(wA, m_rA) + inv_h * m_CorrectionFactor * m_LinearError;
        r2Vec2 impulse = -r2Mul(m_LinearMass, Cdot);
        const r2Vec2 oldImpulse = m_LinearImpulse;
        m_LinearImpulse += impulse;

        const float maxImpulse = h * m_MaxForce;
        if (m_LinearImpulse.LengthSquared() > maxImpulse * maxImpulse)
        {
            m_LinearImpulse.Normalize();
            m_LinearImpulse *= maxImpulse;
        }
        impulse = m_LinearImpulse - oldImpulse;

        vA -= mA * impulse;
        wA -= iA * r2Cross(m_rA, impulse);
        vB += mB * impulse;
        wB += iB * r2Cross(m_rB, impulse);
    }

    data.velocities[m_IndexA].v = vA;
    data.velocities[m_IndexA].w = wA;
    data.velocities[m_IndexB].v = vB;
    data.velocities[m_IndexB].w = wB;
}

bool r2MotorJoint::SolvePositionConstraints(const r2SolverData& data)
{
    (void)data;
    return true;
}
