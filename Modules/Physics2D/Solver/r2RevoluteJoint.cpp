/*
 * Pins an anchor of body A to an anchor of body B and can also drive or limit their relative
 * angle. InitVelocityConstraints caches arms and masses, chooses the limit state and applies the
 * stored impulses; SolveVelocityConstraints runs the motor and then the pin, solved together with
 * the limit when that is active. SolvePositionConstraints afterwards removes drift using the limit
 * state chosen at setup, so the setup has to come first. Impulse x and y hold the pin, z holds the
 * limit, and the motor has a separate total.
 */
#include "Modules/Physics2D/Solver/r2RevoluteJoint.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2JointSteps.h"
#include "Modules/Physics2D/Solver/r2Settings.h"

namespace
{
// Limits closer than this are one equal limit (twice the angular slop).
constexpr float kEqualAngleLimits = 2.0f * r2::angularSlop;
} // namespace

r2RevoluteJoint::r2RevoluteJoint(const r2RevoluteJointDef* def)
    : r2Joint(def), m_LocalAnchorA(def->localAnchorA), m_LocalAnchorB(def->localAnchorB), m_Impulse(0.0f, 0.0f, 0.0f), m_EnableMotor(def->enableMotor),
      m_MaxMotorTorque(def->maxMotorTorque), m_MotorSpeed(def->motorSpeed), m_EnableLimit(def->enableLimit), m_ReferenceAngle(def->referenceAngle),
      m_LowerAngle(def->lowerAngle), m_UpperAngle(def->upperAngle)
{
}

r2Vec2 r2RevoluteJoint::GetAnchorA() const
{
    return r2Mul(m_BodyA->GetTransform(), m_LocalAnchorA);
}

r2Vec2 r2RevoluteJoint::GetAnchorB() const
{
    return r2Mul(m_BodyB->GetTransform(), m_LocalAnchorB);
}

r2Vec2 r2RevoluteJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * r2Vec2(m_Impulse.x, m_Impulse.y);
}

float r2RevoluteJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_Impulse.z;
}

void r2RevoluteJoint::InitVelocityConstraints(const r2SolverData& data)
{
    const r2JointMasses m = r2CacheBodyMasses(*this);

    const float aA = data.positions[m_IndexA].a;
    const float aB = data.positions[m_IndexB].a;
    auto [vA, wA, vB, wB] = r2LoadVelocities(data, m_IndexA, m_IndexB);

    const r2Rot qA(aA), qB(aB);
    m_rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
    m_rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);

    const float mA = m.mA, mB = m.mB;
    const float iA = m.iA, iB = m.iB;
    // True when neither body can rotate. Motor and limit are then skipped, since no impulse could
    // change the angle.
    const bool fixedRotation = (iA + iB == 0.0f);

    m_Mass = r2PointAndAngleMass(m, m_rA, m_rB);
    m_MotorMass = r2AngularMass(m);

    if (!m_EnableMotor || fixedRotation)
        m_MotorImpulse = 0.0f;

    if (m_EnableLimit && !fixedRotation)
    {
        const float jointAngle = aB - aA - m_ReferenceAngle;
        if (std::fabs(m_UpperAngle - m_LowerAngle) < kEqualAngleLimits)
        {
            m_LimitState = e_equalLimits;
        }
        else if (jointAngle <= m_LowerAngle)
        {
            // An impulse built up in another state could have the wrong sign for this limit, so it
            // survives only while the state is unchanged.
            if (m_LimitState != e_atLowerLimit)
                m_Impulse.z = 0.0f;
            m_LimitState = e_atLowerLimit;
        }
        else if (jointAngle >= m_UpperAngle)
        {
            if (m_LimitState != e_atUpperLimit)
                m_Impulse.z = 0.0f;
            m_LimitState = e_atUpperLimit;
        }
        else
        {
            // Strictly between the limits the angle is free, so the limit impulse must not be warm
            // started.
            m_LimitState = e_inactiveLimit;
            m_Impulse.z = 0.0f;
        }
    }
    else
    {
        m_LimitState = e_inactiveLimit;
    }

    if (data.step.warmStarting)
    {
        m_Impulse.x *= data.step.dtRatio;
        m_Impulse.y *= data.step.dtRatio;
        m_Impulse.z *= data.step.dtRatio;
        m_MotorImpulse *= data.step.dtRatio;

        // Spelt out: the motor's and the limit's impulses are added to the
        // moment one after the other, not as one sum.
        const r2Vec2 P(m_Impulse.x, m_Impulse.y);
        vA -= mA * P;
        wA -= iA * (r2Cross(m_rA, P) + m_MotorImpulse + m_Impulse.z);
        vB += mB * P;
        wB += iB * (r2Cross(m_rB, P) + m_MotorImpulse + m_Impulse.z);
    }
    else
    {
        m_Impulse = r2Vec3(0.0f, 0.0f, 0.0f);
        m_MotorImpulse = 0.0f;
    }

    r2StoreVelocities(data, m_IndexA, m_IndexB, vA, wA, vB, wB);
}

void r2RevoluteJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    auto [vA, wA, vB, wB] = r2LoadVelocities(data, m_IndexA, m_IndexB);

    const r2JointMasses m = r2CachedMasses(*this);
    const float iA = m.iA, iB = m.iB;
    const bool fixedRotation = (iA + iB == 0.0f);

    // The motor runs before the pin so that the pin is satisfied last. Equal limits lock the
    // angle, which leaves the motor nothing to turn.
    if (m_EnableMotor && m_LimitState != e_equalLimits && !fixedRotation)
    {
        const float Cdot = wB - wA - m_MotorSpeed;
        // The motor's budget for the whole step is time times torque: 600 over 1/60 s allows 10.
        // Only the returned part is applied to the spins.
        const float impulse = r2AddClampedImpulse(m_MotorImpulse, -m_MotorMass * Cdot, data.step.dt * m_MaxMotorTorque);
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    if (m_EnableLimit && m_LimitState != e_inactiveLimit && !fixedRotation)
    {
        const r2Vec2 Cdot1 = r2RelativeVelocity(vA, wA, m_rA, vB, wB, m_rB);
        const float Cdot2 = wB - wA;
        // The pin and the angle are coupled through the arms, so the three rows are solved at
        // once, here still as a rigid hold on the angle.
        r2Vec3 impulse = m_Mass.Solve33(r2Vec3(Cdot1.x, Cdot1.y, Cdot2));
        impulse = r2Vec3(-impulse.x, -impulse.y, -impulse.z);

        bool full = true;
        if (m_LimitState == e_atLowerLimit || m_LimitState == e_atUpperLimit)
        {
            const float newImpulse = m_Impulse.z + impulse.z;
            // A lower limit may only accumulate a positive impulse and an upper limit only a
            // negative one. The test uses the total, so a single iteration may still give some
            // back.
            const bool pushesOut = m_LimitState == e_atLowerLimit ? newImpulse < 0.0f : newImpulse > 0.0f;
            if (pushesOut)
            {
                // The limit lets go: its total goes to 0 by taking back what is stored. With 2
                // stored and -5 requested the sum would be -3, so z applies -2. The right-hand
                // side accounts for that removal, and the pin is solved again by itself.
                const r2Vec2 rhs = -Cdot1 + m_Impulse.z * r2Vec2(m_Mass.ez.x, m_Mass.ez.y);
                const r2Vec2 reduced = m_Mass.Solve22(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                impulse.z = -m_Impulse.z;
                m_Impulse.x += reduced.x;
                m_Impulse.y += reduced.y;
                m_Impulse.z = 0.0f;
                full = false;
            }
        }
        if (full)
        {
            m_Impulse.x += impulse.x;
            m_Impulse.y += impulse.y;
            m_Impulse.z += impulse.z;
        }

        r2ApplyPointImpulse(m, m_rA, m_rB, r2Vec2(impulse.x, impulse.y), impulse.z, vA, wA, vB, wB);
    }
    else
    {
        const r2Vec2 Cdot = r2RelativeVelocity(vA, wA, m_rA, vB, wB, m_rB);
        // With no active limit only the two pin rows are solved, leaving the relative spin free.
        const r2Vec2 impulse = m_Mass.Solve22(-Cdot);
        m_Impulse.x += impulse.x;
        m_Impulse.y += impulse.y;

        r2ApplyPointImpulse(m, m_rA, m_rB, impulse, vA, wA, vB, wB);
    }

    r2StoreVelocities(data, m_IndexA, m_IndexB, vA, wA, vB, wB);
}

bool r2RevoluteJoint::SolvePositionConstraints(const r2SolverData& data)
{
    r2Vec2 cA = data.positions[m_IndexA].c;
    float aA = data.positions[m_IndexA].a;
    r2Vec2 cB = data.positions[m_IndexB].c;
    float aB = data.positions[m_IndexB].a;

    const r2JointMasses m = r2CachedMasses(*this);
    const float iA = m.iA, iB = m.iB;
    const bool fixedRotation = (iA + iB == 0.0f);
    const r2SolverSettings& settings = r2GetSolverSettings();

    float angularError = 0.0f;
    // The state chosen at velocity setup decides which limit is corrected, even if the angle has
    // since moved.
    if (m_EnableLimit && m_LimitState != e_inactiveLimit && !fixedRotation)
    {
        const float angle = aB - aA - m_ReferenceAngle;
        float C = 0.0f;
        if (m_LimitState == e_equalLimits)
        {
            C = std::clamp(angle - m_LowerAngle, -settings.maxAngularCorrection, settings.maxAngularCorrection);
            angularError = std::fabs(C);
        }
        else if (m_LimitState == e_atLowerLimit)
        {
            angularError = m_LowerAngle - angle;
            // One slop of violation is left in place so the limit stays engaged. At three slops
            // below the lower angle, C is minus two slops; within one slop, or on the allowed
            // side, it is 0.
            C = std::clamp(angle - m_LowerAngle + r2::angularSlop, -settings.maxAngularCorrection, 0.0f);
        }
        else
        {
            angularError = angle - m_UpperAngle;
            C = std::clamp(angle - m_UpperAngle - r2::angularSlop, 0.0f, settings.maxAngularCorrection);
        }
        const float limitImpulse = -m_MotorMass * C;
        aA -= iA * limitImpulse;
        aB += iB * limitImpulse;
    }

    float positionError = 0.0f;
    {
        // The rotations are built after the angle correction above, because turning the bodies
        // moves their anchors. The pin is therefore corrected last, against the new angles.
        const r2Rot qA(aA), qB(aB);
        const r2Vec2 rA = r2Mul(qA, m_LocalAnchorA - m_LocalCenterA);
        const r2Vec2 rB = r2Mul(qB, m_LocalAnchorB - m_LocalCenterB);

        const r2Vec2 C = cB + rB - cA - rA;
        positionError = C.Length();

        const r2Vec2 impulse = -r2PointMass(m, rA, rB).Solve(C);
        // The helper used for velocities here receives centers and angles, so the impulse acts as
        // a displacement shared out by inverse mass and inertia.
        r2ApplyPointImpulse(m, rA, rB, impulse, cA, aA, cB, aB);
    }

    r2StorePositions(data, m_IndexA, m_IndexB, cA, aA, cB, aB);

    // Both errors date from before their own corrections. At a single limit the angular error is
    // negative when the angle is on the allowed side, which passes the test.
    return positionError <= r2::linearSlop && angularError <= r2::angularSlop;
}
