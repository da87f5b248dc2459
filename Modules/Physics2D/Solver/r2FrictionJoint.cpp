#include "Modules/Physics2D/Solver/r2FrictionJoint.h"

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2JointSteps.h"

r2FrictionJoint::r2FrictionJoint(const r2FrictionJointDef* def)
    : r2Joint(def), m_LocalAnchorA(def->localAnchorA), m_LocalAnchorB(def->localAnchorB), m_LinearImpulse(0.0f, 0.0f), m_MaxForce(def->maxForce),
      m_MaxTorque(def->maxTorque)
{
}

r2Vec2 r2FrictionJoint::GetAnchorA() const
{
    return r2Mul(m_BodyA->GetTransform(), m_LocalAnchorA);
}

r2Vec2 r2FrictionJoint::GetAnchorB() const
{
    return r2Mul(m_BodyB->GetTransform(), m_LocalAnchorB);
}

r2Vec2 r2FrictionJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * m_LinearImpulse;
}

float r2FrictionJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_AngularImpulse;
}

void r2FrictionJoint::InitVelocityConstraints(const r2SolverData& data)
{
    const r2JointMasses m = r2CacheBodyMasses(*this);

    const float aA = data.positions[m_IndexA].a;
    const float aB = data.positions[m_IndexB].a;
    auto [vA, wA, vB, wB] = r2LoadVelocities(data, m_IndexA, m_IndexB);

    const r2Rot qA(aA), qB(aB);
    m_rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    m_rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);

    m_LinearMass = r2PointMass(m, m_rA, m_rB).GetInverse();
    m_AngularMass = r2AngularMass(m);

    r2WarmStartLinearAndAngular(*this, data.step, m, vA, wA, vB, wB);

    r2StoreVelocities(data, m_IndexA, m_IndexB, vA, wA, vB, wB);
}

void r2FrictionJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    auto [vA, wA, vB, wB] = r2LoadVelocities(data, m_IndexA, m_IndexB);

    const r2JointMasses m = r2CachedMasses(*this);
    const float h = data.step.dt;

    {
        const float Cdot = wB - wA;
        const float impulse = r2AddClampedImpulse(m_AngularImpulse, -m_AngularMass * Cdot, h * m_MaxTorque);
        wA -= m.iA * impulse;
        wB += m.iB * impulse;
    }

    {
        const r2Vec2 Cdot = r2RelativeVelocity(vA, wA, m_rA, vB, wB, m_rB);
        const r2Vec2 impulse = r2AddCappedImpulse(m_LinearImpulse, -r2Mul(m_LinearMass, Cdot), h * m_MaxForce);
        r2ApplyPointImpulse(m, m_rA, m_rB, impulse, vA, wA, vB, wB);
    }

    r2StoreVelocities(data, m_IndexA, m_IndexB, vA, wA, vB, wB);
}

bool r2FrictionJoint::SolvePositionConstraints(const r2SolverData& data)
{
    (void)data;
    return true;
}
