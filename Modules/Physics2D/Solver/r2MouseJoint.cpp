/*
 * Pulls a point of body B toward a target with a damped spring whose force is capped.
 * InitVelocityConstraints turns frequency and damping into a softness and a velocity bias, inverts
 * the softened mass matrix and applies last step's impulse. SolveVelocityConstraints then relies
 * on those cached values and gathers its clamped impulses in m_Impulse, which also carries over to
 * the next step.
 */
#include "Modules/Physics2D/Solver/r2MouseJoint.h"

#include <algorithm>

#include "Modules/Physics2D/Solver/r2Body.h"

namespace
{
constexpr float kMouseTwoPi = 6.2831855f;
constexpr float kMouseEpsilon = 1.1920929e-7f;
// A frequency of 0 would leave no spring at all; the slowest spring stands in.
constexpr float kMinFrequencyHz = 0.0001f;
// The share of body B's spin kept each step, so a dragged body does not spin up.
constexpr float kAngularDamping = 0.98f;
} // namespace

r2MouseJoint::r2MouseJoint(const r2MouseJointDef* def)
    : r2Joint(def), m_LocalAnchorB(def->localAnchorB), m_Target(def->target), m_FrequencyHz(def->frequencyHz), m_DampingRatio(def->dampingRatio),
      m_Impulse(0.0f, 0.0f), m_MaxForce(def->maxForce)
{
}

r2Vec2 r2MouseJoint::GetAnchorA() const
{
    return m_Target;
}

r2Vec2 r2MouseJoint::GetAnchorB() const
{
    return r2Mul(m_BodyB->GetTransform(), m_LocalAnchorB);
}

r2Vec2 r2MouseJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * m_Impulse;
}

float r2MouseJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * 0.0f;
}

void r2MouseJoint::ShiftOrigin(const r2Vec2& newOrigin)
{
    m_Target -= newOrigin;
}

void r2MouseJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_LocalCenterB = m_BodyB->GetLocalCenter();
    m_InvMassB = m_BodyB->GetInverseMass();
    m_InvIB = m_BodyB->GetInverseInertia();

    const r2Vec2 cB = data.positions[m_IndexB].c;
    const float aB = data.positions[m_IndexB].a;
    r2Vec2 vB = data.velocities[m_IndexB].v;
    float wB = data.velocities[m_IndexB].w;

    const r2Rot qB(aB);
    const float mass = m_BodyB->GetMass();
    const float omega = kMouseTwoPi * std::max(m_FrequencyHz, kMinFrequencyHz);
    const float d = 2.0f * mass * m_DampingRatio * omega;
    float k = mass * omega * omega;
    const float h = data.step.dt;
    // With a mass of 0 both terms vanish; the tiny stiffness keeps the softness from being left at
    // zero during a real step.
    if (d + h * k <= kMouseEpsilon)
        k = kMouseEpsilon;

    // For mass 1, 1 Hz, damping ratio 1 and h = 1/60: d is about 12.57 and h * k about 0.658, so
    // gamma is about 4.54 and beta about 2.99. A step of zero length leaves both at 0.
    m_Gamma = h * (d + h * k);
    if (m_Gamma != 0.0f)
        m_Gamma = 1.0f / m_Gamma;
    m_Beta = h * k * m_Gamma;

    m_rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);

    r2Mat22 K;
    K.ex.x = m_InvMassB + m_InvIB * m_rB.y * m_rB.y + m_Gamma;
    K.ex.y = -m_InvIB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = m_InvMassB + m_InvIB * m_rB.x * m_rB.x + m_Gamma;
    m_Mass = K.GetInverse();

    // The position error becomes a velocity bias once per step, so the iterations all work against
    // the same stretch.
    m_C = m_Beta * (cB + m_rB - m_Target);

    wB *= kAngularDamping;

    if (data.step.warmStarting)
    {
        m_Impulse *= data.step.dtRatio;
        vB += m_InvMassB * m_Impulse;
        wB += m_InvIB * r2Cross(m_rB, m_Impulse);
    }
    else
    {
        m_Impulse = r2Vec2(0.0f, 0.0f);
    }

    data.velocities[m_IndexB].v = vB;
    data.velocities[m_IndexB].w = wB;
}

void r2MouseJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Vec2 vB = data.velocities[m_IndexB].v;
    float wB = data.velocities[m_IndexB].w;

    const r2Vec2 Cdot = vB + r2Cross(wB, m_rB);
    r2Vec2 impulse = r2Mul(m_Mass, -(Cdot + m_C + m_Gamma * m_Impulse));

    const r2Vec2 oldImpulse = m_Impulse;
    m_Impulse += impulse;
    // The cap applies to the accumulated impulse, not to one iteration: 600 of force over 1/60 s
    // allows 10 in total. Only the change that survives the cap reaches the body.
    const float maxImpulse = data.step.dt * m_MaxForce;
    if (m_Impulse.LengthSquared() > maxImpulse * maxImpulse)
        m_Impulse *= maxImpulse / m_Impulse.Length();
    impulse = m_Impulse - oldImpulse;

    vB += m_InvMassB * impulse;
    wB += m_InvIB * r2Cross(m_rB, impulse);

    data.velocities[m_IndexB].v = vB;
    data.velocities[m_IndexB].w = wB;
}

bool r2MouseJoint::SolvePositionConstraints(const r2SolverData& data)
{
    (void)data;
    // The spring's stretch is handled by the velocity bias, so there is nothing to correct here.
    return true;
}
