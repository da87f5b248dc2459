/*
 * Holds two bodies together at a point and at a fixed relative angle, either rigidly or with an
 * angular spring. InitVelocityConstraints must run first in a step: it fills the lever arms,
 * m_Mass, m_Gamma and m_Bias, which SolveVelocityConstraints then uses while it adds to m_Impulse.
 * SolvePositionConstraints works on the positions instead and builds its own matrix from the
 * current angles. m_Impulse outlives the step and seeds the next one when warm starting is on.
 */
#include "Modules/Physics2D/Solver/r2WeldJoint.h"

#include <cmath>

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2JointSteps.h"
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

// An impulse is force times time, so the accumulated sum is divided by the step again: an impulse
// of 0.5 at an inv_dt of 60 is a force of 30.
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
    // This has to come before the lever arms, which read the cached local centers.
    const r2JointMasses m = r2CacheBodyMasses(*this);

    const float aA = data.positions[m_IndexA].a;
    const float aB = data.positions[m_IndexB].a;
    auto [vA, wA, vB, wB] = r2LoadVelocities(data, m_IndexA, m_IndexB);

    const r2Rot qA(aA), qB(aB);
    m_rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    m_rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);

    const float iA = m.iA, iB = m.iB;

    const r2Mat33 K = r2PointAndAngleMass(m, m_rA, m_rB);

    if (m_FrequencyHz > 0.0f)
    {
        K.GetInverse22(&m_Mass);

        const float invM = iA + iB;
        const float m = invM > 0.0f ? 1.0f / invM : 0.0f;
        // The spring is turned into a softness, m_Gamma, and a velocity bias. With invM 1, 1 Hz,
        // no damping and h = 1/60, k is about 39.5, m_Gamma about 91.2 and m_Bias 60 * C, and ez.z
        // ends up as 1 / 92.2.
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
        // With no angular inverse mass the 3x3 matrix has no inverse, so just the point part is
        // inverted.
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
        // The stored impulses belong to the length of the last step and are rescaled to this one:
        // with a ratio of 2, an impulse of 0.3 starts as 0.6.
        m_Impulse.x *= data.step.dtRatio;
        m_Impulse.y *= data.step.dtRatio;
        m_Impulse.z *= data.step.dtRatio;

        r2ApplyPointImpulse(m, m_rA, m_rB, r2Vec2(m_Impulse.x, m_Impulse.y), m_Impulse.z, vA, wA, vB, wB);
    }
    else
    {
        m_Impulse = r2Vec3(0.0f, 0.0f, 0.0f);
    }

    r2StoreVelocities(data, m_IndexA, m_IndexB, vA, wA, vB, wB);
}

void r2WeldJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    auto [vA, wA, vB, wB] = r2LoadVelocities(data, m_IndexA, m_IndexB);

    const r2JointMasses m = r2CachedMasses(*this);
    const float iA = m.iA, iB = m.iB;

    if (m_FrequencyHz > 0.0f)
    {
        // The angle is solved first, so that the point constraint below already sees the new wA
        // and wB. The m_Gamma term makes the spring yield as its accumulated impulse grows.
        const float Cdot2 = wB - wA;
        const float impulse2 = -m_Mass.ez.z * (Cdot2 + m_Bias + m_Gamma * m_Impulse.z);
        m_Impulse.z += impulse2;
        wA -= iA * impulse2;
        wB += iB * impulse2;

        const r2Vec2 Cdot1 = r2RelativeVelocity(vA, wA, m_rA, vB, wB, m_rB);
        const r2Vec2 impulse1(-(m_Mass.ex.x * Cdot1.x + m_Mass.ey.x * Cdot1.y), -(m_Mass.ex.y * Cdot1.x + m_Mass.ey.y * Cdot1.y));
        m_Impulse.x += impulse1.x;
        m_Impulse.y += impulse1.y;

        r2ApplyPointImpulse(m, m_rA, m_rB, impulse1, vA, wA, vB, wB);
    }
    else
    {
        // The rigid case solves point and angle together, because an impulse at the anchor also
        // turns the bodies and would disturb an angle solved on its own.
        const r2Vec2 Cdot1 = r2RelativeVelocity(vA, wA, m_rA, vB, wB, m_rB);
        const float Cdot2 = wB - wA;
        const r2Vec3 impulse(-(m_Mass.ex.x * Cdot1.x + m_Mass.ey.x * Cdot1.y + m_Mass.ez.x * Cdot2),
                             -(m_Mass.ex.y * Cdot1.x + m_Mass.ey.y * Cdot1.y + m_Mass.ez.y * Cdot2),
                             -(m_Mass.ex.z * Cdot1.x + m_Mass.ey.z * Cdot1.y + m_Mass.ez.z * Cdot2));
        m_Impulse.x += impulse.x;
        m_Impulse.y += impulse.y;
        m_Impulse.z += impulse.z;

        r2ApplyPointImpulse(m, m_rA, m_rB, r2Vec2(impulse.x, impulse.y), impulse.z, vA, wA, vB, wB);
    }

    r2StoreVelocities(data, m_IndexA, m_IndexB, vA, wA, vB, wB);
}

bool r2WeldJoint::SolvePositionConstraints(const r2SolverData& data)
{
    r2Vec2 cA = data.positions[m_IndexA].c;
    float aA = data.positions[m_IndexA].a;
    r2Vec2 cB = data.positions[m_IndexB].c;
    float aB = data.positions[m_IndexB].a;

    const r2Rot qA(aA), qB(aB);
    const r2JointMasses m = r2CachedMasses(*this);

    const r2Vec2 rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    const r2Vec2 rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);

    float positionError = 0.0f;
    float angularError = 0.0f;

    const r2Mat33 K = r2PointAndAngleMass(m, rA, rB);

    const r2Vec2 C1 = cB + rB - cA - rA;
    // The spring is in charge of the angle, so only the point is corrected here; angularError
    // stays 0 and does not affect the result.
    if (m_FrequencyHz > 0.0f)
    {
        positionError = C1.Length();
        r2ApplyPointImpulse(m, rA, rB, -K.Solve22(C1), cA, aA, cB, aB);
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

        r2ApplyPointImpulse(m, rA, rB, r2Vec2(impulse.x, impulse.y), impulse.z, cA, aA, cB, aB);
    }

    r2StorePositions(data, m_IndexA, m_IndexB, cA, aA, cB, aB);

    // Both errors were measured before the correction, so true means that the joint was already
    // within the slops when this pass began.
    return positionError <= r2::linearSlop && angularError <= r2::angularSlop;
}
