#include "Modules/Physics2D/Solver/r2WeldJoint.h"

#include <cmath>

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Settings.h"

namespace
{
constexpr float kWeldTwoPi = 6.2831855f;
} // namespace

r2WeldJoint::r2WeldJoint(const r2WeldJointDef* def)
    : r2Joint(def), m_FrequencyHz(def->frequencyHz), m_DampingRatio(def->dampingRatio), m_LocalAnchorA(def->localAnchorA), m_LocalAnchorB(def->localAnchorB),
      m_ReferenceAngle(def->referenceAngle), m_Impulse(0.0f, 0.0f, 0.0f)
{
}

r2Vec2 r2WeldJoint::GetAnchorA() const
{
    return r2Mul(m_BodyA->GetTransform(), m_LocalAnchorA);
}

r2Vec2 r2WeldJoint::GetAnchorB() const
{
    return r2Mul(m_BodyB->GetTransform(), m_LocalAnchorB);
}

r2Vec2 r2WeldJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * r2Vec2(m_Impulse.x, m_Impulse.y);
}

float r2WeldJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_Impulse.z;
}

void r2WeldJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_LocalCenterA = m_BodyA->GetLocalCenter();
    m_LocalCenterB = m_BodyB->GetLocalCenter();
    m_InvMassA = m_BodyA->GetInverseMass();
    m_InvMassB = m_BodyB->GetInverseMass();
    m_InvIA = m_BodyA->GetInverseInertia();
    m_InvIB = m_BodyB->GetInverseInertia();

    const float aA = data.positions[m_IndexA].a;
    r2Vec2 vA = data.velocities[m_IndexA].v;
    float wA = data.velocities[m_IndexA].w;
    const float aB = data.positions[m_IndexB].a;
    r2Vec2 vB = data.velocities[m_IndexB].v;
    float wB = data.velocities[m_IndexB].w;

    const r2Rot qA(aA), qB(aB);
    m_rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    m_rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);

    const float mA = m_InvMassA, mB = m_InvMassB;
    const float iA = m_InvIA, iB = m_InvIB;

    r2Mat33 K;
    K.ex.x = mA + mB + m_rA.y * m_rA.y * iA + m_rB.y * m_rB.y * iB;
    K.ey.x = -m_rA.y * m_rA.x * iA - m_rB.y * m_rB.x * iB;
    K.ez.x = -m_rA.y * iA - m_rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + m_rA.x * m_rA.x * iA + m_rB.x * m_rB.x * iB;
    K.ez.y = m_rA.x * iA + m_rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;

    if (m_FrequencyHz > 0.0f)
    {
        K.GetInverse22(&m_Mass);

        const float invM = iA + iB;
        const float m = invM > 0.0f ? 1.0f / invM : 0.0f;
        const float C = aB - aA - m_ReferenceAngle;
        const float omega = kWeldTwoPi * m_FrequencyHz;
        const float d = 2.0f * m * m_DampingRatio * omega;
        const float k = m * omega * omega;
        const float h = data.step.dt;
        m_Gamma = h * (d + h * k);
        m_Gamma = m_Gamma != 0.0f ? 1.0f / m_Gamma : 0.0f;
        m_Bias = C * h * k * m_Gamma;

        const float sum = invM + m_Gamma;
        m_Mass.ez.z = sum != 0.0f ? 1.0f / sum : 0.0f;
    }
    else if (K.ez.z == 0.0f)
    {
        K.GetInverse22(&m_Mass);
        m_Gamma = 0.0f;
        m_Bias = 0.0f;
    }
    else
    {
        K.GetSymInverse33(&m_Mass);
        m_Gamma = 0.0f;
        m_Bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_Impulse.x *= data.step.dtRatio;
        m_Impulse.y *= data.step.dtRatio;
        m_Impulse.z *= data.step.dtRatio;

        const r2Vec2 P(m_Impulse.x, m_Impulse.y);
        vA -= mA * P;
        wA -= iA * (r2Cross(m_rA, P) + m_Impulse.z);
        vB += mB * P;
        wB += iB * (r2Cross(m_rB, P) + m_Impulse.z);
    }
    else
    {
        m_Impulse = r2Vec3(0.0f, 0.0f, 0.0f);
    }

    data.velocities[m_IndexA].v = vA;
    data.velocities[m_IndexA].w = wA;
    data.velocities[m_IndexB].v = vB;
    data.velocities[m_IndexB].w = wB;
}

void r2WeldJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Vec2 vA = data.velocities[m_IndexA].v;
    float wA = data.velocities[m_IndexA].w;
    r2Vec2 vB = data.velocities[m_IndexB].v;
    float wB = data.velocities[m_IndexB].w;

    const float mA = m_InvMassA, mB = m_InvMassB;
    const float iA = m_InvIA, iB = m_InvIB;

    if (m_FrequencyHz > 0.0f)
    {
        const float Cdot2 = wB - wA;
        const float impulse2 = -m_Mass.ez.z * (Cdot2 + m_Bias + m_Gamma * m_Impulse.z);
        m_Impulse.z += impulse2;
        wA -= iA * impulse2;
        wB += iB * impulse2;

        const r2Vec2 Cdot1 = vB + r2Cross(wB, m_rB) - vA - r2Cross(wA, m_rA);
        const r2Vec2 impulse1(-(m_Mass.ex.x * Cdot1.x + m_Mass.ey.x * Cdot1.y), -(m_Mass.ex.y * Cdot1.x + m_Mass.ey.y * Cdot1.y));
        m_Impulse.x += impulse1.x;
        m_Impulse.y += impulse1.y;

        vA -= mA * impulse1;
        wA -= iA * r2Cross(m_rA, impulse1);
        vB += mB * impulse1;
        wB += iB * r2Cross(m_rB, impulse1);
    }
    else
    {
        const r2Vec2 Cdot1 = vB + r2Cross(wB, m_rB) - vA - r2Cross(wA, m_rA);
        const float Cdot2 = wB - wA;
        const r2Vec3 impulse(-(m_Mass.ex.x * Cdot1.x + m_Mass.ey.x * Cdot1.y + m_Mass.ez.x * Cdot2),
                             -(m_Mass.ex.y * Cdot1.x + m_Mass.ey.y * Cdot1.y + m_Mass.ez.y * Cdot2),
                             -(m_Mass.ex.z * Cdot1.x + m_Mass.ey.z * Cdot1.y + m_Mass.ez.z * Cdot2));
        m_Impulse.x += impulse.x;
        m_Impulse.y += impulse.y;
        m_Impulse.z += impulse.z;

        const r2Vec2 P(impulse.x, impulse.y);
        vA -= mA * P;
        wA -= iA * (r2Cross(m_rA, P) + impulse.z);
        vB += mB * P;
        wB += iB * (r2Cross(m_rB, P) + impulse.z);
    }

    data.velocities[m_IndexA].v = vA;
    data.velocities[m_IndexA].w = wA;
    data.velocities[m_IndexB].v = vB;
    data.velocities[m_IndexB].w = wB;
}

bool r2WeldJoint::SolvePositionConstraints(const r2SolverData& data)
{
    r2Vec2 cA = data.positions[m_IndexA].c;
    float aA = data.positions[m_IndexA].a;
    r2Vec2 cB = data.positions[m_IndexB].c;
    float aB = data.positions[m_IndexB].a;

    const r2Rot qA(aA), qB(aB);
    const float mA = m_InvMassA, mB = m_InvMassB;
    const float iA = m_InvIA, iB = m_InvIB;

    const r2Vec2 rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    const r2Vec2 rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);

    float positionError = 0.0f;
    float angularError = 0.0f;

    r2Mat33 K;
    K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.ez.y = rA.x * iA + rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;

    const r2Vec2 C1 = cB + rB - cA - rA;
    if (m_FrequencyHz > 0.0f)
    {
        positionError = C1.Length();
        const r2Vec2 P = -K.Solve22(C1);
        cA -= mA * P;
        aA -= iA * r2Cross(rA, P);
        cB += mB * P;
        aB += iB * r2Cross(rB, P);
    }
    else
    {
        const float C2 = aB - aA - m_ReferenceAngle;
        positionError = C1.Length();
        angularError = std::fabs(C2);

        r2Vec3 impulse;
        if (K.ez.z > 0.0f)
        {
            const r2Vec3 solved = K.Solve33(r2Vec3(C1.x, C1.y, C2));
            impulse = r2Vec3(-solved.x, -solved.y, -solved.z);
        }
        else
        {
            const r2Vec2 solved = K.Solve22(C1);
            impulse = r2Vec3(-solved.x, -solved.y, 0.0f);
        }

        const r2Vec2 P(impulse.x, impulse.y);
        cA -= mA * P;
        aA -= iA * (r2Cross(rA, P) + impulse.z);
        cB += mB * P;
        aB += iB * (r2Cross(rB, P) + impulse.z);
    }

    data.positions[m_IndexA].c = cA;
    data.positions[m_IndexA].a = aA;
    data.positions[m_IndexB].c = cB;
    data.positions[m_IndexB].a = aB;

    return positionError <= r2::linearSlop && angularError <= r2::angularSlop;
}
