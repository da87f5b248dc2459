/*
 * Drives body B toward a target offset and angle relative to body A, with bounded force and
 * torque. InitVelocityConstraints runs first in a step: it caches the masses, lever arms and
 * errors that SolveVelocityConstraints reads on each iteration. The accumulated impulses carry
 * over between steps for warm starting and also give the reaction force and torque.
 */
#include "Modules/Physics2D/Solver/r2MotorJoint.h"

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2JointSteps.h"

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
    const r2JointMasses m = r2CacheBodyMasses(*this);

    const r2Vec2 cA = data.positions[m_IndexA].c;
    const float aA = data.positions[m_IndexA].a;
    const r2Vec2 cB = data.positions[m_IndexB].c;
    const float aB = data.positions[m_IndexB].a;
    auto [vA, wA, vB, wB] = r2LoadVelocities(data, m_IndexA, m_IndexB);

    // The lever arms reach the body origins.
    const r2Rot qA(aA), qB(aB);
    m_rA = r2Mul(qA, -m_LocalCenterA);
    m_rB = r2Mul(qB, -m_LocalCenterB);

    m_LinearMass = r2PointMass(m, m_rA, m_rB).GetInverse();
    m_AngularMass = r2AngularMass(m);

    // Centre plus lever arm is a body's origin, so this is zero when B's origin sits at
    // m_LinearOffset in A's frame.
    m_LinearError = cB + m_rB - cA - m_rA - r2Mul(qA, m_LinearOffset);
    m_AngularError = aB - aA - m_AngularOffset;

    r2WarmStartLinearAndAngular(*this, data.step, m, vA, wA, vB, wB);

    r2StoreVelocities(data, m_IndexA, m_IndexB, vA, wA, vB, wB);
}

void r2MotorJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    auto [vA, wA, vB, wB] = r2LoadVelocities(data, m_IndexA, m_IndexB);

    const r2JointMasses m = r2CachedMasses(*this);
    const float h = data.step.dt;
    const float inv_h = data.step.inv_dt;

    {
        // The error is fed in as extra velocity: with inv_h 60, factor 0.3 and error 0.1 it adds
        // 1.8, which removes 0.03 of the error over one step.
        const float Cdot = wB - wA + inv_h * m_CorrectionFactor * m_AngularError;
        // The limit bounds the step's total, not each iteration: with 4 accumulated, a limit of 5
        // and a new impulse of 3, only 1 is applied.
        const float impulse = r2AddClampedImpulse(m_AngularImpulse, -m_AngularMass * Cdot, h * m_MaxTorque);
        wA -= m.iA * impulse;
        wB += m.iB * impulse;
    }

    {
        // This uses the angular velocities just updated above, so the order of the two blocks
        // affects the result.
        const r2Vec2 Cdot = r2RelativeVelocity(vA, wA, m_rA, vB, wB, m_rB) + inv_h * m_CorrectionFactor * m_LinearError;
        const r2Vec2 impulse = r2AddCappedImpulse(m_LinearImpulse, -r2Mul(m_LinearMass, Cdot), h * m_MaxForce);
        r2ApplyPointImpulse(m, m_rA, m_rB, impulse, vA, wA, vB, wB);
    }

    r2StoreVelocities(data, m_IndexA, m_IndexB, vA, wA, vB, wB);
}

bool r2MotorJoint::SolvePositionConstraints(const r2SolverData& data)
{
    (void)data;
    // Position error is already corrected through the velocities, so nothing is left to do here.
    return true;
}
