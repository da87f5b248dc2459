/*
 * Keeps an anchor of body B on a line fixed to body A, while a spring may act along that line and
 * a motor may drive the relative spin. InitVelocityConstraints prepares axes, lever arms and
 * effective masses for the step, and SolveVelocityConstraints reuses them as it corrects
 * velocities and adds up one impulse each for line, spring and motor. SolvePositionConstraints
 * then removes the drift across the line, and it too needs the masses cached by
 * InitVelocityConstraints.
 */
#include "Modules/Physics2D/Solver/r2WheelJoint.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Settings.h"

namespace
{
constexpr float kWheelTwoPi = 6.2831855f;
} // namespace

// The axis is taken as given and must have unit length: the Y axis is derived from it, and dot
// products with both are used as distances.
r2WheelJoint::r2WheelJoint(const r2WheelJointDef* def)
    : r2Joint(def), m_FrequencyHz(def->frequencyHz), m_DampingRatio(def->dampingRatio), m_LocalAnchorA(def->localAnchorA), m_LocalAnchorB(def->localAnchorB),
      m_LocalXAxisA(def->localAxisA), m_LocalYAxisA(r2Cross(1.0f, def->localAxisA)), m_MaxMotorTorque(def->maxMotorTorque), m_MotorSpeed(def->motorSpeed),
      m_EnableMotor(def->enableMotor)
{
}

r2Vec2 r2WheelJoint::GetAnchorA() const
{
    return r2Mul(m_BodyA->GetTransform(), m_LocalAnchorA);
}

r2Vec2 r2WheelJoint::GetAnchorB() const
{
    return r2Mul(m_BodyB->GetTransform(), m_LocalAnchorB);
}

r2Vec2 r2WheelJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * (m_Impulse * m_ay + m_SpringImpulse * m_ax);
}

float r2WheelJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_MotorImpulse;
}

void r2WheelJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_LocalCenterA = m_BodyA->GetLocalCenter();
    m_LocalCenterB = m_BodyB->GetLocalCenter();
    m_InvMassA = m_BodyA->GetInverseMass();
    m_InvMassB = m_BodyB->GetInverseMass();
    m_InvIA = m_BodyA->GetInverseInertia();
    m_InvIB = m_BodyB->GetInverseInertia();

    const float mA = m_InvMassA, mB = m_InvMassB;
    const float iA = m_InvIA, iB = m_InvIB;

    const r2Vec2 cA = data.positions[m_IndexA].c;
    const float aA = data.positions[m_IndexA].a;
    r2Vec2 vA = data.velocities[m_IndexA].v;
    float wA = data.velocities[m_IndexA].w;
    const r2Vec2 cB = data.positions[m_IndexB].c;
    const float aB = data.positions[m_IndexB].a;
    r2Vec2 vB = data.velocities[m_IndexB].v;
    float wB = data.velocities[m_IndexB].w;

    const r2Rot qA(aA), qB(aB);
    const r2Vec2 rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    const r2Vec2 rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);
    const r2Vec2 d = cB + rB - cA - rA;

    // The point constraint across the line.
    m_ay = r2Mul(qA, m_LocalYAxisA);
    // A's lever arm runs from its center to the anchor on B, which is d + rA, because the impulse
    // acts there and not at A's own anchor.
    m_sAy = r2Cross(d + rA, m_ay);
    m_sBy = r2Cross(rB, m_ay);
    // This is first the inverse mass felt along m_ay, then its reciprocal. With mA = mB = 1, iA =
    // 0.5, m_sAy = 2 and m_sBy = 0 it is 1 + 1 + 2 = 4, so m_Mass becomes 0.25. If neither body
    // can move it stays 0, and the constraint yields no impulse.
    m_Mass = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
    if (m_Mass > 0.0f)
        m_Mass = 1.0f / m_Mass;

    // The spring along the line.
    m_SpringMass = 0.0f;
    m_Bias = 0.0f;
    m_Gamma = 0.0f;
    if (m_FrequencyHz > 0.0f)
    {
        m_ax = r2Mul(qA, m_LocalXAxisA);
        m_sAx = r2Cross(d + rA, m_ax);
        m_sBx = r2Cross(rB, m_ax);
        const float invMass = mA + mB + iA * m_sAx * m_sAx + iB * m_sBx * m_sBx;
        if (invMass > 0.0f)
        {
            m_SpringMass = 1.0f / invMass;
            // The spring is at rest where the two anchors meet along the line, so C is its signed
            // stretch. With invMass 1, 1 Hz, a damping ratio of 0.7 and h = 1/60, damp is about
            // 8.8 and k about 39.5, which gives m_Gamma 6.35, m_Bias 4.18 * C and a final
            // m_SpringMass of 1 / 7.35 = 0.136.
            const float C = r2Dot(d, m_ax);
            const float omega = kWheelTwoPi * m_FrequencyHz;
            const float damp = 2.0f * m_SpringMass * m_DampingRatio * omega;
            const float k = m_SpringMass * omega * omega;
            const float h = data.step.dt;
            m_Gamma = h * (damp + h * k);
            if (m_Gamma > 0.0f)
                m_Gamma = 1.0f / m_Gamma;
            m_Bias = C * h * k * m_Gamma;
            m_SpringMass = invMass + m_Gamma;
            if (m_SpringMass > 0.0f)
                m_SpringMass = 1.0f / m_SpringMass;
        }
    }
    else
    {
        // The warm start below still reads the spring impulse when only the motor is on, and an
        // old value would push along an axis that is no longer updated.
        m_SpringImpulse = 0.0f;
    }

    if (m_EnableMotor)
    {
        m_MotorMass = iA + iB;
        if (m_MotorMass > 0.0f)
            m_MotorMass = 1.0f / m_MotorMass;
    }
    else
    {
        m_MotorMass = 0.0f;
        m_MotorImpulse = 0.0f;
    }

    if (data.step.warmStarting && (m_FrequencyHz > 0.0f || m_EnableMotor))
    {
        m_Impulse *= data.step.dtRatio;
        m_SpringImpulse *= data.step.dtRatio;
        m_MotorImpulse *= data.step.dtRatio;

        const r2Vec2 P = m_Impulse * m_ay + m_SpringImpulse * m_ax;
        const float LA = m_Impulse * m_sAy + m_SpringImpulse * m_sAx + m_MotorImpulse;
        const float LB = m_Impulse * m_sBy + m_SpringImpulse * m_sBx + m_MotorImpulse;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        // Neither spring nor motor: nothing is carried over from the last step.
        m_Impulse = 0.0f;
        m_SpringImpulse = 0.0f;
        m_MotorImpulse = 0.0f;
    }

    data.velocities[m_IndexA].v = vA;
    data.velocities[m_IndexA].w = wA;
    data.velocities[m_IndexB].v = vB;
    data.velocities[m_IndexB].w = wB;
}

void r2WheelJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    const float mA = m_InvMassA, mB = m_InvMassB;
    const float iA = m_InvIA, iB = m_InvIB;

    r2Vec2 vA = data.velocities[m_IndexA].v;
    float wA = data.velocities[m_IndexA].w;
    r2Vec2 vB = data.velocities[m_IndexB].v;
    float wB = data.velocities[m_IndexB].w;

    if (m_FrequencyHz > 0.0f)
    {
        const float Cdot = r2Dot(m_ax, vB - vA) + m_sBx * wB - m_sAx * wA;
        const float impulse = -m_SpringMass * (Cdot + m_Bias + m_Gamma * m_SpringImpulse);
        m_SpringImpulse += impulse;

        const r2Vec2 P = impulse * m_ax;
        vA -= mA * P;
        wA -= iA * impulse * m_sAx;
        vB += mB * P;
        wB += iB * impulse * m_sBx;
    }

    if (m_EnableMotor)
    {
        const float Cdot = wB - wA - m_MotorSpeed;
        float impulse = -m_MotorMass * Cdot;
        const float oldImpulse = m_MotorImpulse;
        // The limit applies to the accumulated impulse, not to the single correction, so a later
        // pass can take back what an earlier one gave. With a limit of 1, an old sum of 0.9 and a
        // correction of 0.3, the sum becomes 1 and only 0.1 is applied.
        const float maxImpulse = data.step.dt * m_MaxMotorTorque;
        m_MotorImpulse = std::clamp(m_MotorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_MotorImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    {
        // The line constraint is solved last, so that it sees the velocities left by spring and
        // motor and the pass ends with the anchor held on the line.
        const float Cdot = r2Dot(m_ay, vB - vA) + m_sBy * wB - m_sAy * wA;
        const float impulse = -m_Mass * Cdot;
        m_Impulse += impulse;

        const r2Vec2 P = impulse * m_ay;
        vA -= mA * P;
        wA -= iA * impulse * m_sAy;
        vB += mB * P;
        wB += iB * impulse * m_sBy;
    }

    data.velocities[m_IndexA].v = vA;
    data.velocities[m_IndexA].w = wA;
    data.velocities[m_IndexB].v = vB;
    data.velocities[m_IndexB].w = wB;
}

// Only the offset across the line is corrected here, since spring and motor act through the
// velocities alone.
bool r2WheelJoint::SolvePositionConstraints(const r2SolverData& data)
{
    r2Vec2 cA = data.positions[m_IndexA].c;
    float aA = data.positions[m_IndexA].a;
    r2Vec2 cB = data.positions[m_IndexB].c;
    float aB = data.positions[m_IndexB].a;

    const r2Rot qA(aA), qB(aB);
    const r2Vec2 rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    const r2Vec2 rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);
    const r2Vec2 d = (cB - cA) + rB - rA;

    const r2Vec2 ay = r2Mul(qA, m_LocalYAxisA);
    const float sAy = r2Cross(d + rA, ay);
    const float sBy = r2Cross(rB, ay);
    const float C = r2Dot(d, ay);

    // The mass comes from the lever arms of the velocity pass.
    const float k = m_InvMassA + m_InvMassB + m_InvIA * m_sAy * m_sAy + m_InvIB * m_sBy * m_sBy;
    // If neither body can move, k is 0 and the offset stays, but the return value still reports
    // it.
    const float impulse = k != 0.0f ? -C / k : 0.0f;

    const r2Vec2 P = impulse * ay;
    const float LA = impulse * sAy;
    const float LB = impulse * sBy;
    cA -= m_InvMassA * P;
    aA -= m_InvIA * LA;
    cB += m_InvMassB * P;
    aB += m_InvIB * LB;

    data.positions[m_IndexA].c = cA;
    data.positions[m_IndexA].a = aA;
    data.positions[m_IndexB].c = cB;
    data.positions[m_IndexB].a = aB;

    // C was measured before the correction, so true means that the anchor was already close enough
    // to the line when this pass began.
    return std::fabs(C) <= r2::linearSlop;
}
