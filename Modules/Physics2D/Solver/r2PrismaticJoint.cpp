/*
 * Keeps body B on a line fixed in body A, with no relative rotation, and adds an optional limit
 * and motor along that line. InitVelocityConstraints must run first in a step: it caches masses,
 * axes, lever arms and the coupled matrix, picks the limit state and applies the previous
 * impulses. SolveVelocityConstraints reads that cache and updates the accumulated impulses, while
 * SolvePositionConstraints reuses only the cached masses and centers and rebuilds the geometry
 * from the current positions. Impulse x acts across the axis, y is angular and z belongs to the
 * limit; the motor keeps its own total.
 */
#include "Modules/Physics2D/Solver/r2PrismaticJoint.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Settings.h"

namespace
{
// Limits closer than this are one equal limit (twice the linear slop).
constexpr float kEqualTranslationLimits = 2.0f * r2::linearSlop;
} // namespace

r2PrismaticJoint::r2PrismaticJoint(const r2PrismaticJointDef* def)
    : r2Joint(def), m_LocalAnchorA(def->localAnchorA), m_LocalAnchorB(def->localAnchorB), m_LocalXAxisA(def->localAxisA), m_ReferenceAngle(def->referenceAngle),
      m_Impulse(0.0f, 0.0f, 0.0f), m_LowerTranslation(def->lowerTranslation), m_UpperTranslation(def->upperTranslation), m_MaxMotorForce(def->maxMotorForce),
      m_MotorSpeed(def->motorSpeed), m_EnableLimit(def->enableLimit), m_EnableMotor(def->enableMotor)
{
    // The axis must have unit length, or translations and motor speed along it would be scaled.
    // The second axis is the first turned 90 degrees counter-clockwise, so (1,0) gives (0,1).
    m_LocalXAxisA.Normalize();
    m_LocalYAxisA = r2Cross(1.0f, m_LocalXAxisA);
}

r2Vec2 r2PrismaticJoint::GetAnchorA() const
{
    return r2Mul(m_BodyA->GetTransform(), m_LocalAnchorA);
}

r2Vec2 r2PrismaticJoint::GetAnchorB() const
{
    return r2Mul(m_BodyB->GetTransform(), m_LocalAnchorB);
}

r2Vec2 r2PrismaticJoint::GetReactionForce(float inv_dt) const
{
    // Limit and motor both push along the axis, so their impulses add up. The axes are those of
    // the last InitVelocityConstraints, and inv_dt turns impulse into force.
    return inv_dt * (m_Impulse.x * m_Perp + (m_MotorImpulse + m_Impulse.z) * m_Axis);
}

float r2PrismaticJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_Impulse.y;
}

void r2PrismaticJoint::InitVelocityConstraints(const r2SolverData& data)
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

    const r2Rot qA(aA), qB(aB);
    const r2Vec2 rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    const r2Vec2 rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);
    const r2Vec2 d = (cB - cA) + rB - rA;

    const float mA = m_InvMassA, mB = m_InvMassB;
    const float iA = m_InvIA, iB = m_InvIB;

    m_Axis = r2Mul(qA, m_LocalXAxisA);
    // Body A's arm reaches to body B's anchor (d + rA), not to its own. Both bodies then take
    // opposite impulses at the same point, which keeps the pair's total angular momentum unchanged
    // however far the slider has moved.
    m_a1 = r2Cross(d + rA, m_Axis);
    m_a2 = r2Cross(rB, m_Axis);
    // Inverse mass felt along the axis, inverted when it is positive. A fixed A with an inverse
    // mass of 0.5 and no rotation for B gives 2; two immovable bodies leave it at 0, so the motor
    // does nothing.
    m_MotorMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    if (m_MotorMass > 0.0f)
        m_MotorMass = 1.0f / m_MotorMass;

    m_Perp = r2Mul(qA, m_LocalYAxisA);
    m_s1 = r2Cross(d + rA, m_Perp);
    m_s2 = r2Cross(rB, m_Perp);

    // The matrix is symmetric and couples three rows: sliding across the axis, relative rotation
    // and motion along the axis. Its upper-left 2 by 2 block serves alone when no limit is active.
    const float k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
    const float k12 = iA * m_s1 + iB * m_s2;
    const float k13 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
    float k22 = iA + iB;
    if (k22 == 0.0f)
        k22 = 1.0f; // bodies that cannot rotate: keep the angular row solvable
    const float k23 = iA * m_a1 + iB * m_a2;
    const float k33 = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    m_K.ex = r2Vec3(k11, k12, k13);
    m_K.ey = r2Vec3(k12, k22, k23);
    m_K.ez = r2Vec3(k13, k23, k33);

    if (m_EnableLimit)
    {
        const float translation = r2Dot(m_Axis, d);
        if (std::fabs(m_UpperTranslation - m_LowerTranslation) < kEqualTranslationLimits)
        {
            m_LimitState = e_equalLimits;
        }
        else if (translation <= m_LowerTranslation)
        {
            // An impulse kept from another limit state may have the wrong sign for this one, so it
            // is dropped on entry. While the state stays the same it is kept for warm starting.
            if (m_LimitState != e_atLowerLimit)
            {
                m_LimitState = e_atLowerLimit;
                m_Impulse.z = 0.0f;
            }
        }
        else if (translation >= m_UpperTranslation)
        {
            if (m_LimitState != e_atUpperLimit)
            {
                m_LimitState = e_atUpperLimit;
                m_Impulse.z = 0.0f;
            }
        }
        else
        {
            // Between the limits nothing holds the slider along the axis, so no limit impulse may
            // carry over.
            m_LimitState = e_inactiveLimit;
            m_Impulse.z = 0.0f;
        }
    }
    else
    {
        m_LimitState = e_inactiveLimit;
        m_Impulse.z = 0.0f;
    }

    if (!m_EnableMotor)
        m_MotorImpulse = 0.0f;

    if (data.step.warmStarting)
    {
        // The stored impulses belong to the previous step's length; the ratio rescales them to
        // this one, so they stand for the same force.
        m_Impulse.x *= data.step.dtRatio;
        m_Impulse.y *= data.step.dtRatio;
        m_Impulse.z *= data.step.dtRatio;
        m_MotorImpulse *= data.step.dtRatio;

        const r2Vec2 P = m_Impulse.x * m_Perp + (m_MotorImpulse + m_Impulse.z) * m_Axis;
        // The y impulse is purely angular and enters without a lever arm. Body A receives the
        // opposite of what body B gets.
        const float LA = m_Impulse.x * m_s1 + m_Impulse.y + (m_MotorImpulse + m_Impulse.z) * m_a1;
        const float LB = m_Impulse.x * m_s2 + m_Impulse.y + (m_MotorImpulse + m_Impulse.z) * m_a2;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        m_Impulse = r2Vec3(0.0f, 0.0f, 0.0f);
        m_MotorImpulse = 0.0f;
    }

    data.velocities[m_IndexA].v = vA;
    data.velocities[m_IndexA].w = wA;
    data.velocities[m_IndexB].v = vB;
    data.velocities[m_IndexB].w = wB;
}

void r2PrismaticJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Vec2 vA = data.velocities[m_IndexA].v;
    float wA = data.velocities[m_IndexA].w;
    r2Vec2 vB = data.velocities[m_IndexB].v;
    float wB = data.velocities[m_IndexB].w;

    const float mA = m_InvMassA, mB = m_InvMassB;
    const float iA = m_InvIA, iB = m_InvIB;

    // The motor goes first, so the constraints solved after it have the last word on the
    // velocities. With equal limits the axis is locked and the motor is skipped.
    if (m_EnableMotor && m_LimitState != e_equalLimits)
    {
        const float Cdot = r2Dot(m_Axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        float impulse = m_MotorMass * (m_MotorSpeed - Cdot);
        const float oldImpulse = m_MotorImpulse;
        const float maxImpulse = data.step.dt * m_MaxMotorForce;
        // The total is clamped, not the single correction, so later iterations can take back
        // earlier impulse. With a maximum of 10, a total of 8 and a request of 5, the total
        // becomes 10 and only 2 is applied.
        m_MotorImpulse = std::clamp(m_MotorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_MotorImpulse - oldImpulse;

        const r2Vec2 P = impulse * m_Axis;
        const float LA = impulse * m_a1;
        const float LB = impulse * m_a2;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }

    const r2Vec2 Cdot1(r2Dot(m_Perp, vB - vA) + m_s2 * wB - m_s1 * wA, wB - wA);

    if (m_EnableLimit && m_LimitState != e_inactiveLimit)
    {
        const float Cdot2 = r2Dot(m_Axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        const r2Vec3 f1 = m_Impulse;
        // All three rows are first solved together as if the limit were a rigid equality; the
        // limit's one-sided rule is enforced afterwards.
        const r2Vec3 df0 = m_K.Solve33(r2Vec3(-Cdot1.x, -Cdot1.y, -Cdot2));
        m_Impulse = r2Vec3(m_Impulse.x + df0.x, m_Impulse.y + df0.y, m_Impulse.z + df0.z);

        // A lower limit may only push toward larger translation and an upper limit only toward
        // smaller. Equal limits skip both clamps because they hold in either direction.
        if (m_LimitState == e_atLowerLimit)
            m_Impulse.z = std::max(m_Impulse.z, 0.0f);
        else if (m_LimitState == e_atUpperLimit)
            m_Impulse.z = std::min(m_Impulse.z, 0.0f);

        // Clamping changes the axial part, so x and y are solved again with the axial change that
        // was really kept moved to the right-hand side. Without this the slide and angle rows
        // would no longer be met.
        const r2Vec2 b = -Cdot1 - (m_Impulse.z - f1.z) * r2Vec2(m_K.ez.x, m_K.ez.y);
        const r2Vec2 f2r = m_K.Solve22(b) + r2Vec2(f1.x, f1.y);
        m_Impulse.x = f2r.x;
        m_Impulse.y = f2r.y;

        // The bodies already carry the old totals, so only the difference is applied.
        const r2Vec3 df(m_Impulse.x - f1.x, m_Impulse.y - f1.y, m_Impulse.z - f1.z);
        const r2Vec2 P = df.x * m_Perp + df.z * m_Axis;
        const float LA = df.x * m_s1 + df.y + df.z * m_a1;
        const float LB = df.x * m_s2 + df.y + df.z * m_a2;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        // Without an active limit the axial row drops out, and x and y are solved alone with no
        // clamping.
        const r2Vec2 df = m_K.Solve22(-Cdot1);
        m_Impulse.x += df.x;
        m_Impulse.y += df.y;

        const r2Vec2 P = df.x * m_Perp;
        const float LA = df.x * m_s1 + df.y;
        const float LB = df.x * m_s2 + df.y;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }

    data.velocities[m_IndexA].v = vA;
    data.velocities[m_IndexA].w = wA;
    data.velocities[m_IndexB].v = vB;
    data.velocities[m_IndexB].w = wB;
}

bool r2PrismaticJoint::SolvePositionConstraints(const r2SolverData& data)
{
    r2Vec2 cA = data.positions[m_IndexA].c;
    float aA = data.positions[m_IndexA].a;
    r2Vec2 cB = data.positions[m_IndexB].c;
    float aB = data.positions[m_IndexB].a;

    const r2Rot qA(aA), qB(aB);
    const float mA = m_InvMassA, mB = m_InvMassB;
    const float iA = m_InvIA, iB = m_InvIB;
    const r2SolverSettings& settings = r2GetSolverSettings();

    // Arms and axes are rebuilt here because the positions have moved since the velocity setup and
    // move again with each pass.
    const r2Vec2 rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    const r2Vec2 rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);
    const r2Vec2 d = cB + rB - cA - rA;

    const r2Vec2 axis = r2Mul(qA, m_LocalXAxisA);
    const float a1 = r2Cross(d + rA, axis);
    const float a2 = r2Cross(rB, axis);
    const r2Vec2 perp = r2Mul(qA, m_LocalYAxisA);
    const float s1 = r2Cross(d + rA, perp);
    const float s2 = r2Cross(rB, perp);

    // The angular error is the rotation of B relative to A away from the reference angle; it is
    // corrected together with the drift across the axis.
    const r2Vec2 C1(r2Dot(perp, d), aB - aA - m_ReferenceAngle);
    float linearError = std::fabs(C1.x);
    const float angularError = std::fabs(C1.y);

    bool active = false;
    float C2 = 0.0f;
    if (m_EnableLimit)
    {
        // The limit is tested afresh on the current translation, without using or changing
        // m_LimitState.
        const float translation = r2Dot(axis, d);
        if (std::fabs(m_UpperTranslation - m_LowerTranslation) < kEqualTranslationLimits)
        {
            // Equal limits hold the slider at the lower limit, as the
            // velocity step does, not at translation 0.
            C2 = std::clamp(translation - m_LowerTranslation, -settings.maxLinearCorrection, settings.maxLinearCorrection);
            linearError = std::max(linearError, std::fabs(translation - m_LowerTranslation));
            active = true;
        }
        else if (translation <= m_LowerTranslation)
        {
            // The correction stops one slop short of the limit, so the contact stays active and
            // does not flicker. At three slops below the limit, C2 is minus two slops and the
            // slider is moved up by two; within one slop, C2 is 0. The reported error is the full
            // depth.
            C2 = std::clamp(translation - m_LowerTranslation + r2::linearSlop, -settings.maxLinearCorrection, 0.0f);
            linearError = std::max(linearError, m_LowerTranslation - translation);
            active = true;
        }
        else if (translation >= m_UpperTranslation)
        {
            C2 = std::clamp(translation - m_UpperTranslation - r2::linearSlop, 0.0f, settings.maxLinearCorrection);
            linearError = std::max(linearError, translation - m_UpperTranslation);
            active = true;
        }
    }

    const float k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
    const float k12 = iA * s1 + iB * s2;
    float k22 = iA + iB;
    if (k22 == 0.0f)
        k22 = 1.0f;

    r2Vec3 impulse;
    if (active)
    {
        const float k13 = iA * s1 * a1 + iB * s2 * a2;
        const float k23 = iA * a1 + iB * a2;
        const float k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;
        r2Mat33 K;
        K.ex = r2Vec3(k11, k12, k13);
        K.ey = r2Vec3(k12, k22, k23);
        K.ez = r2Vec3(k13, k23, k33);
        impulse = K.Solve33(r2Vec3(-C1.x, -C1.y, -C2));
    }
    else
    {
        r2Mat22 K;
        K.ex = r2Vec2(k11, k12);
        K.ey = r2Vec2(k12, k22);
        // With no limit to correct, the axial part stays 0 and the slider keeps its translation.
        const r2Vec2 impulse1 = K.Solve(-C1);
        impulse = r2Vec3(impulse1.x, impulse1.y, 0.0f);
    }

    const r2Vec2 P = impulse.x * perp + impulse.z * axis;
    const float LA = impulse.x * s1 + impulse.y + impulse.z * a1;
    const float LB = impulse.x * s2 + impulse.y + impulse.z * a2;
    // The impulse acts directly on positions, shared out by inverse mass and inertia, so a body
    // with both at 0 stays put.
    cA -= mA * P;
    aA -= iA * LA;
    cB += mB * P;
    aB += iB * LB;

    data.positions[m_IndexA].c = cA;
    data.positions[m_IndexA].a = aA;
    data.positions[m_IndexB].c = cB;
    data.positions[m_IndexB].a = aB;

    // The errors were measured before this pass's correction, and the limit error without its
    // clamp. True therefore means the joint was already within tolerance on entry.
    return linearError <= r2::linearSlop && angularError <= r2::angularSlop;
}
