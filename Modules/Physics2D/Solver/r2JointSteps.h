#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Joint.h"

// The steps the point joints (friction, motor, revolute, weld) share. Each is
// the same operations in the same order as the joints spell them out, so the
// solver's results stay the same to the bit; keep it so when changing one.

// The inverse masses and rotational inertias of a joint's bodies A and B.
struct r2JointMasses
{
    float mA, mB, iA, iB;
};

// Caches both bodies' local centres, inverse masses and inverse inertias in
// the joint at the start of a step, and returns the masses.
template <class Joint>
r2JointMasses r2CacheBodyMasses(Joint& joint)
{
    joint.m_LocalCenterA = joint.m_BodyA->GetLocalCenter();
    joint.m_LocalCenterB = joint.m_BodyB->GetLocalCenter();
    joint.m_InvMassA = joint.m_BodyA->GetInverseMass();
    joint.m_InvMassB = joint.m_BodyB->GetInverseMass();
    joint.m_InvIA = joint.m_BodyA->GetInverseInertia();
    joint.m_InvIB = joint.m_BodyB->GetInverseInertia();
    return {joint.m_InvMassA, joint.m_InvMassB, joint.m_InvIA, joint.m_InvIB};
}

// The masses cached by the step's r2CacheBodyMasses.
template <class Joint>
r2JointMasses r2CachedMasses(const Joint& joint)
{
    return {joint.m_InvMassA, joint.m_InvMassB, joint.m_InvIA, joint.m_InvIB};
}

// Bodies A and B's velocities in the pass: (vA, wA, vB, wB).
inline std::tuple<r2Vec2, float, r2Vec2, float> r2LoadVelocities(const r2SolverData& data, int32_t indexA, int32_t indexB)
{
    return {data.velocities[indexA].v, data.velocities[indexA].w, data.velocities[indexB].v, data.velocities[indexB].w};
}

inline void r2StoreVelocities(const r2SolverData& data, int32_t indexA, int32_t indexB, const r2Vec2& vA, float wA, const r2Vec2& vB, float wB)
{
    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

inline void r2StorePositions(const r2SolverData& data, int32_t indexA, int32_t indexB, const r2Vec2& cA, float aA, const r2Vec2& cB, float aB)
{
    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;
}

// The point-to-point effective mass of the lever arms rA and rB.
inline r2Mat22 r2PointMass(const r2JointMasses& m, const r2Vec2& rA, const r2Vec2& rB)
{
    r2Mat22 K;
    K.ex.x = m.mA + m.mB + m.iA * rA.y * rA.y + m.iB * rB.y * rB.y;
    K.ex.y = -m.iA * rA.x * rA.y - m.iB * rB.x * rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = m.mA + m.mB + m.iA * rA.x * rA.x + m.iB * rB.x * rB.x;
    return K;
}

// The effective mass of the point (rows x, y) and the relative angle (row z).
inline r2Mat33 r2PointAndAngleMass(const r2JointMasses& m, const r2Vec2& rA, const r2Vec2& rB)
{
    r2Mat33 K;
    K.ex.x = m.mA + m.mB + rA.y * rA.y * m.iA + rB.y * rB.y * m.iB;
    K.ey.x = -rA.y * rA.x * m.iA - rB.y * rB.x * m.iB;
    K.ez.x = -rA.y * m.iA - rB.y * m.iB;
    K.ex.y = K.ey.x;
    K.ey.y = m.mA + m.mB + rA.x * rA.x * m.iA + rB.x * rB.x * m.iB;
    K.ez.y = rA.x * m.iA + rB.x * m.iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = m.iA + m.iB;
    return K;
}

// The relative angle's effective mass, 1 / (iA + iB); the sum itself when it
// is not positive.
inline float r2AngularMass(const r2JointMasses& m)
{
    float mass = m.iA + m.iB;
    if (mass > 0.0f)
        mass = 1.0f / mass;
    return mass;
}

// The velocity of B's anchor relative to A's.
inline r2Vec2 r2RelativeVelocity(const r2Vec2& vA, float wA, const r2Vec2& rA, const r2Vec2& vB, float wB, const r2Vec2& rB)
{
    return vB + r2Cross(wB, rB) - vA - r2Cross(wA, rA);
}

// Applies the linear impulse P at the anchors, -P on A and +P on B, to
// velocities (v, w) or, in the position pass, positions (c, a).
inline void r2ApplyPointImpulse(const r2JointMasses& m, const r2Vec2& rA, const r2Vec2& rB, const r2Vec2& P, r2Vec2& vA, float& wA, r2Vec2& vB, float& wB)
{
    vA -= m.mA * P;
    wA -= m.iA * r2Cross(rA, P);
    vB += m.mB * P;
    wB += m.iB * r2Cross(rB, P);
}

// The same with an angular impulse L added to each body's moment.
inline void r2ApplyPointImpulse(const r2JointMasses& m, const r2Vec2& rA, const r2Vec2& rB, const r2Vec2& P, float L, r2Vec2& vA, float& wA, r2Vec2& vB,
                                float& wB)
{
    vA -= m.mA * P;
    wA -= m.iA * (r2Cross(rA, P) + L);
    vB += m.mB * P;
    wB += m.iB * (r2Cross(rB, P) + L);
}

// Adds impulse to the accumulated angular impulse, clamped to plus or minus
// maxImpulse, and returns the part that was added.
inline float r2AddClampedImpulse(float& accumulated, float impulse, float maxImpulse)
{
    const float oldImpulse = accumulated;
    accumulated = std::clamp(accumulated + impulse, -maxImpulse, maxImpulse);
    return accumulated - oldImpulse;
}

// Adds impulse to the accumulated linear impulse, its length capped at
// maxImpulse, and returns the part that was added.
inline r2Vec2 r2AddCappedImpulse(r2Vec2& accumulated, const r2Vec2& impulse, float maxImpulse)
{
    const r2Vec2 oldImpulse = accumulated;
    accumulated += impulse;
    if (accumulated.LengthSquared() > maxImpulse * maxImpulse)
    {
        accumulated.Normalize();
        accumulated *= maxImpulse;
    }
    return accumulated - oldImpulse;
}

// Warm start for a joint with a linear and an angular accumulated impulse
// (m_LinearImpulse, m_AngularImpulse): both scaled by the step's dt ratio and
// applied again, or both cleared without warm starting.
template <class Joint>
void r2WarmStartLinearAndAngular(Joint& joint, const r2TimeStep& step, const r2JointMasses& m, r2Vec2& vA, float& wA, r2Vec2& vB, float& wB)
{
    if (step.warmStarting)
    {
        joint.m_LinearImpulse *= step.dtRatio;
        joint.m_AngularImpulse *= step.dtRatio;

        r2ApplyPointImpulse(m, joint.m_rA, joint.m_rB, joint.m_LinearImpulse, joint.m_AngularImpulse, vA, wA, vB, wB);
    }
    else
    {
        joint.m_LinearImpulse = r2Vec2(0.0f, 0.0f);
        joint.m_AngularImpulse = 0.0f;
    }
}
