/*
 * Solves three two-body joints with impulses along the line of their anchors: a rod or spring of
 * given length, a rope with a maximum length, and a pulley over two ground anchors.
 * InitVelocityConstraints computes the lever arms, directions and effective mass, and applies the
 * impulse kept from the last step. SolveVelocityConstraints reuses those values, so it must run
 * after it, and adds to the same impulse on every call. SolvePositionConstraints rebuilds the
 * geometry from the current positions, moves the bodies directly and reports whether the error was
 * within the slop. All of them work on a local copy of the two bodies' state, which counts only
 * once written back.
 */
#include "Modules/Physics2D/Solver/r2DistanceJoints.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Settings.h"

namespace
{
constexpr float kDistanceTwoPi = 6.2831855f;
// A pulley rope shorter than this has no direction and takes no impulse.
constexpr float kMinPulleyLength = 10.0f * r2::linearSlop;

// The shared prologue: body data into the joint, positions and velocities out.
struct Ends
{
    // c is the position the lever arms are measured from, the body's centre of mass; a is the
    // angle, v and w the linear and angular velocity.
    r2Vec2 cA, cB, vA, vB;
    float aA, aB, wA, wB;
};

// Takes a snapshot by value. Each solve reads afresh, because other constraints may have changed
// the same bodies since the last call.
Ends ReadEnds(const r2SolverData& data, int32_t indexA, int32_t indexB)
{
    Ends e;
    e.cA = data.positions[indexA].c;
    e.aA = data.positions[indexA].a;
    e.vA = data.velocities[indexA].v;
    e.wA = data.velocities[indexA].w;
    e.cB = data.positions[indexB].c;
    e.aB = data.positions[indexB].a;
    e.vB = data.velocities[indexB].v;
    e.wB = data.velocities[indexB].w;
    return e;
}

void WriteVelocities(const r2SolverData& data, int32_t indexA, int32_t indexB, const Ends& e)
{
    data.velocities[indexA].v = e.vA;
    data.velocities[indexA].w = e.wA;
    data.velocities[indexB].v = e.vB;
    data.velocities[indexB].w = e.wB;
}

void WritePositions(const r2SolverData& data, int32_t indexA, int32_t indexB, const Ends& e)
{
    data.positions[indexA].c = e.cA;
    data.positions[indexA].a = e.aA;
    data.positions[indexB].c = e.cB;
    data.positions[indexB].a = e.aB;
}

// Applies P at B's anchor and -P at A's.
void ApplyVelocityImpulse(Ends& e, const r2Vec2& P, const r2Vec2& rA, const r2Vec2& rB, float mA, float iA, float mB, float iB)
{
    // With P along a direction from A to B, a positive impulse pushes the anchors apart and a
    // negative one pulls them together. The opposite signs keep the pair's total linear momentum
    // unchanged.
    e.vA -= mA * P;
    e.wA -= iA * r2Cross(rA, P);
    e.vB += mB * P;
    e.wB += iB * r2Cross(rB, P);
}

// The same arithmetic applied to positions and angles, so P here is a mass times a displacement.
// Rotations and arms computed before the call are stale after it.
void ApplyPositionImpulse(Ends& e, const r2Vec2& P, const r2Vec2& rA, const r2Vec2& rB, float mA, float iA, float mB, float iB)
{
    e.cA -= mA * P;
    e.aA -= iA * r2Cross(rA, P);
    e.cB += mB * P;
    e.aB += iB * r2Cross(rB, P);
}
} // namespace

// ---- Distance ----

r2DistanceJoint::r2DistanceJoint(const r2DistanceJointDef* def)
    : r2Joint(def), m_FrequencyHz(def->frequencyHz), m_DampingRatio(def->dampingRatio), m_LocalAnchorA(def->localAnchorA), m_LocalAnchorB(def->localAnchorB),
      m_Length(def->length)
{
}

r2Vec2 r2DistanceJoint::GetAnchorA() const
{
    // Uses the body's own transform and not the solver's position array, so it gives the anchor as
    // of the body's last transform update.
    return r2Mul(m_BodyA->GetTransform(), m_LocalAnchorA);
}

r2Vec2 r2DistanceJoint::GetAnchorB() const
{
    return r2Mul(m_BodyB->GetTransform(), m_LocalAnchorB);
}

r2Vec2 r2DistanceJoint::GetReactionForce(float inv_dt) const
{
    // Impulse divided by the time step is force, here the one acting on body B.
    return (inv_dt * m_Impulse) * m_u;
}

float r2DistanceJoint::GetReactionTorque(float inv_dt) const
{
    // Each impulse acts at an anchor point, so the joint passes on no separate torque.
    return inv_dt * 0.0f;
}

void r2DistanceJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_LocalCenterA = m_BodyA->GetLocalCenter();
    m_LocalCenterB = m_BodyB->GetLocalCenter();
    m_InvMassA = m_BodyA->GetInverseMass();
    m_InvMassB = m_BodyB->GetInverseMass();
    m_InvIA = m_BodyA->GetInverseInertia();
    m_InvIB = m_BodyB->GetInverseInertia();

    Ends e = ReadEnds(data, m_IndexA, m_IndexB);
    const r2Rot qA(e.aA), qB(e.aB);
    m_rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    m_rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);
    m_u = e.cB + m_rB - e.cA - m_rA;

    const float length = m_u.Length();
    // Nearly coincident anchors give no usable direction. With a zero m_u any impulse computed in
    // the velocity pass moves nothing, and the division by a tiny length is avoided.
    if (length > r2::linearSlop)
        m_u *= 1.0f / length;
    else
        m_u = r2Vec2(0.0f, 0.0f);

    const float crAu = r2Cross(m_rA, m_u);
    const float crBu = r2Cross(m_rB, m_u);
    // The inverse effective mass along m_u: how much the anchors' relative speed changes per unit
    // of impulse. With inverse mass 1, inverse inertia 2 and a lever cross product of 0.5 on A,
    // and an immovable B, it is 1 + 2 * 0.25 = 1.5, so m_Mass is about 0.667. Two immovable bodies
    // give 0, and so no impulse.
    float invMass = m_InvMassA + m_InvIA * crAu * crAu + m_InvMassB + m_InvIB * crBu * crBu;
    m_Mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (m_FrequencyHz > 0.0f)
    {
        const float C = length - m_Length;
        const float omega = kDistanceTwoPi * m_FrequencyHz;
        // Damping and stiffness are scaled by the rigid effective mass, so the frequency and
        // damping ratio hold whatever the bodies weigh. They must be computed before m_Mass is
        // replaced below.
        const float d = 2.0f * m_Mass * m_DampingRatio * omega;
        const float k = m_Mass * omega * omega;
        const float h = data.step.dt;
        // An implicit spring step, stable even for stiff springs. With m_Mass 1, omega 10, damping
        // ratio 0.5 and h 0.01, d is 10 and k is 100; the sum is 0.11, so m_Gamma becomes about
        // 9.09, m_Bias 9.09 * C and the softened m_Mass about 0.099.
        m_Gamma = h * (d + h * k);
        m_Gamma = m_Gamma != 0.0f ? 1.0f / m_Gamma : 0.0f;
        m_Bias = C * h * k * m_Gamma;
        invMass += m_Gamma;
        m_Mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    else
    {
        // Without softness the velocity pass only stops relative motion along m_u; length error is
        // left to SolvePositionConstraints.
        m_Gamma = 0.0f;
        m_Bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so last step's value is rescaled when the step length
        // changes. Starting from it lets the iterations converge faster.
        m_Impulse *= data.step.dtRatio;
        ApplyVelocityImpulse(e, m_Impulse * m_u, m_rA, m_rB, m_InvMassA, m_InvIA, m_InvMassB, m_InvIB);
    }
    else
    {
        m_Impulse = 0.0f;
    }
    WriteVelocities(data, m_IndexA, m_IndexB, e);
}

void r2DistanceJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    Ends e = ReadEnds(data, m_IndexA, m_IndexB);
    const r2Vec2 vpA = e.vA + r2Cross(e.wA, m_rA);
    const r2Vec2 vpB = e.vB + r2Cross(e.wB, m_rB);
    const float Cdot = r2Dot(m_u, vpB - vpA);
    // m_Gamma * m_Impulse makes the spring yield in proportion to the impulse already applied. In
    // the rigid case with m_Mass 0.5 and anchors separating at 2, the impulse is -1, which cancels
    // that speed. There is no clamp, so the joint both pushes and pulls.
    const float impulse = -m_Mass * (Cdot + m_Bias + m_Gamma * m_Impulse);
    m_Impulse += impulse;
    ApplyVelocityImpulse(e, impulse * m_u, m_rA, m_rB, m_InvMassA, m_InvIA, m_InvMassB, m_InvIB);
    WriteVelocities(data, m_IndexA, m_IndexB, e);
}

bool r2DistanceJoint::SolvePositionConstraints(const r2SolverData& data)
{
    // A spring is not corrected in position.
    if (m_FrequencyHz > 0.0f)
        return true;

    Ends e = ReadEnds(data, m_IndexA, m_IndexB);
    const r2Rot qA(e.aA), qB(e.aB);
    const r2Vec2 rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    const r2Vec2 rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);
    r2Vec2 u = e.cB + rB - e.cA - rA;
    const float length = u.Normalize();
    const float maxCorrection = r2GetSolverSettings().maxLinearCorrection;
    // The clamp bounds one call's correction in both directions: with a limit of 0.2, an error of
    // 0.5 is corrected as 0.2 and the rest is left to later calls. The result below therefore
    // judges the error found before this correction.
    const float C = std::clamp(length - m_Length, -maxCorrection, maxCorrection);
    const float impulse = -m_Mass * C;
    ApplyPositionImpulse(e, impulse * u, rA, rB, m_InvMassA, m_InvIA, m_InvMassB, m_InvIB);
    WritePositions(data, m_IndexA, m_IndexB, e);
    return std::fabs(C) < r2::linearSlop;
}

// ---- Rope ----

r2RopeJoint::r2RopeJoint(const r2RopeJointDef* def)
    : r2Joint(def), m_LocalAnchorA(def->localAnchorA), m_LocalAnchorB(def->localAnchorB), m_MaxLength(def->maxLength)
{
}

r2Vec2 r2RopeJoint::GetAnchorA() const
{
    return r2Mul(m_BodyA->GetTransform(), m_LocalAnchorA);
}

r2Vec2 r2RopeJoint::GetAnchorB() const
{
    return r2Mul(m_BodyB->GetTransform(), m_LocalAnchorB);
}

r2Vec2 r2RopeJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_Impulse) * m_u;
}

float r2RopeJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * 0.0f;
}

void r2RopeJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_LocalCenterA = m_BodyA->GetLocalCenter();
    m_LocalCenterB = m_BodyB->GetLocalCenter();
    m_InvMassA = m_BodyA->GetInverseMass();
    m_InvMassB = m_BodyB->GetInverseMass();
    m_InvIA = m_BodyA->GetInverseInertia();
    m_InvIB = m_BodyB->GetInverseInertia();

    Ends e = ReadEnds(data, m_IndexA, m_IndexB);
    const r2Rot qA(e.aA), qB(e.aB);
    m_rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    m_rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);
    m_u = e.cB + m_rB - e.cA - m_rA;

    m_Length = m_u.Length();
    m_State = m_Length - m_MaxLength > 0.0f ? e_atUpperLimit : e_inactiveLimit;

    if (m_Length <= r2::linearSlop)
    {
        // Coincident anchors: no direction, nothing to do.
        m_u = r2Vec2(0.0f, 0.0f);
        // Nothing was changed in e, so no write back is needed. The zero mass also disables the
        // later velocity and position passes, and clearing the impulse keeps an old one from being
        // warm started next step.
        m_Mass = 0.0f;
        m_Impulse = 0.0f;
        return;
    }

    m_u *= 1.0f / m_Length;
    const float crA = r2Cross(m_rA, m_u);
    const float crB = r2Cross(m_rB, m_u);
    const float invMass = m_InvMassA + m_InvIA * crA * crA + m_InvMassB + m_InvIB * crB * crB;
    m_Mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (data.step.warmStarting)
    {
        m_Impulse *= data.step.dtRatio;
        ApplyVelocityImpulse(e, m_Impulse * m_u, m_rA, m_rB, m_InvMassA, m_InvIA, m_InvMassB, m_InvIB);
    }
    else
    {
        m_Impulse = 0.0f;
    }
    WriteVelocities(data, m_IndexA, m_IndexB, e);
}

void r2RopeJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    Ends e = ReadEnds(data, m_IndexA, m_IndexB);
    const r2Vec2 vpA = e.vA + r2Cross(e.wA, m_rA);
    const r2Vec2 vpB = e.vB + r2Cross(e.wB, m_rB);
    // At 60 steps a second, a rope 4.9 long with a maximum of 5 has C = -0.1, which lowers Cdot by
    // 6: the anchors may separate at up to 6 before the rope resists.
    const float C = m_Length - m_MaxLength;
    float Cdot = r2Dot(m_u, vpB - vpA);
    // Slack: the anchors may close the gap within this step before it pulls.
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C;

    float impulse = -m_Mass * Cdot;
    const float oldImpulse = m_Impulse;
    // A rope can only pull, so the running total is kept at or below 0 rather than each single
    // impulse. From a total of -3, a computed +5 gives 0 and only +3 is applied, so a later
    // iteration can take back pull that proved too strong.
    m_Impulse = std::min(0.0f, m_Impulse + impulse);
    impulse = m_Impulse - oldImpulse;
    ApplyVelocityImpulse(e, impulse * m_u, m_rA, m_rB, m_InvMassA, m_InvIA, m_InvMassB, m_InvIB);
    WriteVelocities(data, m_IndexA, m_IndexB, e);
}

bool r2RopeJoint::SolvePositionConstraints(const r2SolverData& data)
{
    Ends e = ReadEnds(data, m_IndexA, m_IndexB);
    const r2Rot qA(e.aA), qB(e.aB);
    const r2Vec2 rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    const r2Vec2 rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);
    r2Vec2 u = e.cB + rB - e.cA - rA;
    const float length = u.Normalize();
    // The lower bound of 0 leaves a slack rope alone; only excess length is corrected.
    const float C = std::clamp(length - m_MaxLength, 0.0f, r2GetSolverSettings().maxLinearCorrection);
    const float impulse = -m_Mass * C;
    ApplyPositionImpulse(e, impulse * u, rA, rB, m_InvMassA, m_InvIA, m_InvMassB, m_InvIB);
    WritePositions(data, m_IndexA, m_IndexB, e);
    // Tests the unclamped excess measured before the correction, so a slack rope always passes.
    return length - m_MaxLength < r2::linearSlop;
}

// ---- Pulley ----

r2PulleyJoint::r2PulleyJoint(const r2PulleyJointDef* def)
    : r2Joint(def), m_GroundAnchorA(def->groundAnchorA), m_GroundAnchorB(def->groundAnchorB), m_LengthA(def->lengthA), m_LengthB(def->lengthB),
      m_LocalAnchorA(def->localAnchorA), m_LocalAnchorB(def->localAnchorB), m_Constant(def->lengthA + def->ratio * def->lengthB), m_Ratio(def->ratio)
{
}

r2Vec2 r2PulleyJoint::GetAnchorA() const
{
    return r2Mul(m_BodyA->GetTransform(), m_LocalAnchorA);
}

r2Vec2 r2PulleyJoint::GetAnchorB() const
{
    return r2Mul(m_BodyB->GetTransform(), m_LocalAnchorB);
}

r2Vec2 r2PulleyJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_Impulse) * m_uB;
}

float r2PulleyJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * 0.0f;
}

void r2PulleyJoint::ShiftOrigin(const r2Vec2& newOrigin)
{
    // Ground anchors are world points and must move with the origin. The other anchors are local
    // to their bodies and the lengths are differences, so neither changes.
    m_GroundAnchorA -= newOrigin;
    m_GroundAnchorB -= newOrigin;
}

namespace
{
// A rope's unit direction from its ground anchor, or 0 when it is too short.
r2Vec2 RopeDirection(r2Vec2 u, float* length)
{
    *length = u.Length();
    // The length is still reported for a rope that is too short, so it keeps counting in the
    // pulley's length sum.
    if (*length > kMinPulleyLength)
        return (1.0f / *length) * u;
    return r2Vec2(0.0f, 0.0f);
}

// The inverse of the pulley's effective mass (itself when not positive). A
// side whose rope has no direction feels no impulse, so its body adds no
// mass: counted, it would leave the other side's correction short.
float PulleyMass(r2Vec2 uA, float ruA, float invMassA, float invIA, r2Vec2 uB, float ruB, float invMassB, float invIB, float ratio)
{
    float mass = 0.0f;
    if (uA.x != 0.0f || uA.y != 0.0f)
        mass += invMassA + invIA * ruA * ruA;
    // The ratio enters twice, once in the impulse on B and once in how B's speed counts. With
    // ratio 2, inverse masses of 1 and no lever arms, the sum is 1 + 4 = 5 and the result 0.2.
    if (uB.x != 0.0f || uB.y != 0.0f)
        mass += ratio * ratio * (invMassB + invIB * ruB * ruB);
    return mass > 0.0f ? 1.0f / mass : mass;
}
} // namespace

void r2PulleyJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_LocalCenterA = m_BodyA->GetLocalCenter();
    m_LocalCenterB = m_BodyB->GetLocalCenter();
    m_InvMassA = m_BodyA->GetInverseMass();
    m_InvMassB = m_BodyB->GetInverseMass();
    m_InvIA = m_BodyA->GetInverseInertia();
    m_InvIB = m_BodyB->GetInverseInertia();

    Ends e = ReadEnds(data, m_IndexA, m_IndexB);
    const r2Rot qA(e.aA), qB(e.aB);
    m_rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    m_rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);

    float lengthA = 0.0f, lengthB = 0.0f;
    m_uA = RopeDirection(e.cA + m_rA - m_GroundAnchorA, &lengthA);
    m_uB = RopeDirection(e.cB + m_rB - m_GroundAnchorB, &lengthB);

    const float ruA = r2Cross(m_rA, m_uA);
    const float ruB = r2Cross(m_rB, m_uB);
    m_Mass = PulleyMass(m_uA, ruA, m_InvMassA, m_InvIA, m_uB, ruB, m_InvMassB, m_InvIB, m_Ratio);

    if (data.step.warmStarting)
    {
        m_Impulse *= data.step.dtRatio;
        // A positive impulse pulls each body towards its ground anchor, B with the ratio times A's
        // share. A zero direction removes that side's impulse.
        const r2Vec2 PA = -m_Impulse * m_uA;
        const r2Vec2 PB = (-m_Ratio * m_Impulse) * m_uB;
        e.vA += m_InvMassA * PA;
        e.wA += m_InvIA * r2Cross(m_rA, PA);
        e.vB += m_InvMassB * PB;
        e.wB += m_InvIB * r2Cross(m_rB, PB);
    }
    else
    {
        m_Impulse = 0.0f;
    }
    WriteVelocities(data, m_IndexA, m_IndexB, e);
}

void r2PulleyJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    Ends e = ReadEnds(data, m_IndexA, m_IndexB);
    const r2Vec2 vpA = e.vA + r2Cross(e.wA, m_rA);
    const r2Vec2 vpB = e.vB + r2Cross(e.wB, m_rB);
    // The rate of change of m_Constant - lengthA - m_Ratio * lengthB. With ratio 2 and mass 0.2, A
    // moving away at 3 and B approaching at 1 give -3 + 2 = -1 and an impulse of 0.2. With unit
    // masses and no lever arms the speeds become 2.8 and 1.4, and the rate is 0.
    const float Cdot = -r2Dot(m_uA, vpA) - m_Ratio * r2Dot(m_uB, vpB);
    const float impulse = -m_Mass * Cdot;
    m_Impulse += impulse;

    const r2Vec2 PA = -impulse * m_uA;
    const r2Vec2 PB = (-m_Ratio * impulse) * m_uB;
    e.vA += m_InvMassA * PA;
    e.wA += m_InvIA * r2Cross(m_rA, PA);
    e.vB += m_InvMassB * PB;
    e.wB += m_InvIB * r2Cross(m_rB, PB);
    WriteVelocities(data, m_IndexA, m_IndexB, e);
}

bool r2PulleyJoint::SolvePositionConstraints(const r2SolverData& data)
{
    Ends e = ReadEnds(data, m_IndexA, m_IndexB);
    const r2Rot qA(e.aA), qB(e.aB);
    const r2Vec2 rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    const r2Vec2 rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);

    float lengthA = 0.0f, lengthB = 0.0f;
    const r2Vec2 uA = RopeDirection(e.cA + rA - m_GroundAnchorA, &lengthA);
    const r2Vec2 uB = RopeDirection(e.cB + rB - m_GroundAnchorB, &lengthB);

    const float ruA = r2Cross(rA, uA);
    const float ruB = r2Cross(rB, uB);
    // Recomputed from the current geometry, while the other two joints reuse m_Mass from the
    // velocity setup.
    const float mass = PulleyMass(uA, ruA, m_InvMassA, m_InvIA, uB, ruB, m_InvMassB, m_InvIB, m_Ratio);

    // For a constant of 10, ratio 2 and lengths 5 and 3, C is -1. With mass 0.2 A moves 0.2 and B
    // 0.4 towards their ground anchors, and 4.8 + 2 * 2.6 is 10 again. The correction is not
    // clamped, and the result reports the error from before it.
    const float C = m_Constant - lengthA - m_Ratio * lengthB;
    const float linearError = std::fabs(C);
    const float impulse = -mass * C;

    const r2Vec2 PA = -impulse * uA;
    const r2Vec2 PB = (-m_Ratio * impulse) * uB;
    e.cA += m_InvMassA * PA;
    e.aA += m_InvIA * r2Cross(rA, PA);
    e.cB += m_InvMassB * PB;
    e.aB += m_InvIB * r2Cross(rB, PB);
    WritePositions(data, m_IndexA, m_IndexB, e);
    return linearError < r2::linearSlop;
}
