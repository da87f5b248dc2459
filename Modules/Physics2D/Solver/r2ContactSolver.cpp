/*
 * Solves the contacts of a step with sequential impulses: it corrects velocities first and
 * overlaps in the positions separately. FillConstraints copies what it needs from bodies and
 * manifolds into two parallel arrays, where slot i of both describes the same contact.
 * InitializeVelocityConstraints must follow, then WarmStart, then repeated velocity passes, and
 * StoreImpulses puts the results back into the manifolds. The passes work on the shared position
 * and velocity arrays, indexed by the bodies' island indices, and do not touch the bodies. The
 * overloads with a range and fixedEntries do the same work on part of the constraints.
 */
#include "Modules/Physics2D/Solver/r2ContactSolver.h"

#include <algorithm>
#include <new>

#include "Modules/Physics2D/Solver/r2Contact.h"
#include "Modules/Physics2D/Solver/r2StackAllocator.h"

namespace
{
// The largest condition number the two-point block solver accepts.
constexpr float kMaxConditionNumber = 1000.0f;

// Positions hold the centre of mass, while shapes are placed from the body origin, so the rotated
// local centre is taken off. With angle 0, c = (5, 0) and localCenter = (1, 0), the origin is (4,
// 0).
r2Transform TransformOf(const r2Position& position, const r2Vec2& localCenter)
{
    r2Transform xf;
    xf.q.Set(position.a);
    xf.p = position.c - r2Mul(xf.q, localCenter);
    return xf;
}
} // namespace

r2ContactSolver::r2ContactSolver(const r2ContactSolverDef* def)
    : m_Step(def->step), m_Positions(def->positions), m_Velocities(def->velocities), m_Allocator(def->allocator), m_Contacts(def->contacts),
      m_Count(def->count)
{
    // A negative count allocates and fills nothing; the later loops up to m_Count then do not run
    // either.
    const int32_t count = std::max(m_Count, 0);
    m_PositionConstraints = static_cast<r2ContactPositionConstraint*>(m_Allocator->Allocate(count * int32_t(sizeof(r2ContactPositionConstraint))));
    m_VelocityConstraints = static_cast<r2ContactVelocityConstraint*>(m_Allocator->Allocate(count * int32_t(sizeof(r2ContactVelocityConstraint))));
    FillConstraints(0, count);
}

// Works in arrays owned by the caller. Nothing is filled here, so FillConstraints has to cover a
// range before any other method uses it. The null allocator tells the destructor to free nothing.
r2ContactSolver::r2ContactSolver(const r2ContactSolverDef* def, r2ContactPositionConstraint* positionConstraints,
                                 r2ContactVelocityConstraint* velocityConstraints)
    : m_Step(def->step), m_Positions(def->positions), m_Velocities(def->velocities), m_Allocator(nullptr),
      m_PositionConstraints(positionConstraints), m_VelocityConstraints(velocityConstraints), m_Contacts(def->contacts), m_Count(def->count)
{
}

void r2ContactSolver::FillConstraints(int32_t begin, int32_t end)
{
    FillConstraints(begin, end, nullptr);
}

// Slot i takes contact order[i], or contact i without an order. With order {2, 0, 1}, slot 0
// describes contact 2. The contacts' island indices must be set beforehand, as they are copied
// here and later index the position and velocity arrays.
void r2ContactSolver::FillConstraints(int32_t begin, int32_t end, const int32_t* order)
{
    for (int32_t i = begin; i < end; ++i)
    {
        const int32_t contactIndex = order != nullptr ? order[i] : i;
        r2Contact* contact = m_Contacts[contactIndex];
        const r2Body* bodyA = contact->GetFixtureA()->GetBody();
        const r2Body* bodyB = contact->GetFixtureB()->GetBody();
        const r2Manifold* manifold = contact->GetManifold();
        const int32_t pointCount = manifold->pointCount;

        // The arrays may be raw memory, so the constraint is constructed in place before its
        // fields are written.
        r2ContactVelocityConstraint* vc = new (m_VelocityConstraints + i) r2ContactVelocityConstraint;
        vc->friction = contact->m_Friction;
        vc->restitution = contact->m_Restitution;
        vc->tangentSpeed = contact->m_TangentSpeed;
        vc->indexA = contact->m_IslandIndexA;
        vc->indexB = contact->m_IslandIndexB;
        vc->invMassA = bodyA->m_InvMass;
        vc->invMassB = bodyB->m_InvMass;
        vc->invIA = bodyA->m_InvI;
        vc->invIB = bodyB->m_InvI;
        vc->contactIndex = contactIndex;
        vc->pointCount = pointCount;
        // Stays zero unless InitializeVelocityConstraints accepts the contact for the two-point
        // solver.
        vc->K = r2Mat22(r2Vec2(0.0f, 0.0f), r2Vec2(0.0f, 0.0f));
        vc->normalMass = vc->K;

        r2ContactPositionConstraint* pc = new (m_PositionConstraints + i) r2ContactPositionConstraint;
        pc->indexA = vc->indexA;
        pc->indexB = vc->indexB;
        pc->invMassA = vc->invMassA;
        pc->invMassB = vc->invMassB;
        pc->localCenterA = bodyA->m_Sweep.localCenter;
        pc->localCenterB = bodyB->m_Sweep.localCenter;
        pc->invIA = vc->invIA;
        pc->invIB = vc->invIB;
        pc->localNormal = manifold->localNormal;
        pc->localPoint = manifold->localPoint;
        pc->pointCount = pointCount;
        pc->radiusA = contact->m_RadiusA;
        pc->radiusB = contact->m_RadiusB;
        pc->type = manifold->type;

        for (int32_t j = 0; j < pointCount; ++j)
        {
            const r2ManifoldPoint* cp = manifold->points + j;
            r2VelocityConstraintPoint* vcp = vc->points + j;
            // Starting from the last impulses brings the iterations closer to the answer. They are
            // scaled by dtRatio: a stored impulse of 4 with a ratio of 0.5 starts at 2.
            if (m_Step.warmStarting)
            {
                vcp->normalImpulse = m_Step.dtRatio * cp->normalImpulse;
                vcp->tangentImpulse = m_Step.dtRatio * cp->tangentImpulse;
            }
            else
            {
                vcp->normalImpulse = 0.0f;
                vcp->tangentImpulse = 0.0f;
            }
            vcp->rA.SetZero();
            vcp->rB.SetZero();
            vcp->normalMass = 0.0f;
            vcp->tangentMass = 0.0f;
            vcp->velocityBias = 0.0f;
            pc->localPoints[j] = cp->localPoint;
        }
    }
}

r2ContactSolver::~r2ContactSolver()
{
    if (m_Allocator == nullptr)
        return;
    // Freed in the reverse order of the constructor's two allocations.
    m_Allocator->Free(m_VelocityConstraints);
    m_Allocator->Free(m_PositionConstraints);
}

// Computes the normal, lever arms, effective masses and restitution targets from the current
// positions and velocities. It must run before WarmStart, because restitution depends on the
// approach speed before any contact impulse is applied.
void r2ContactSolver::InitializeVelocityConstraints(int32_t begin, int32_t end)
{
    const float velocityThreshold = r2GetSolverSettings().velocityThreshold;
    for (int32_t i = begin; i < end; ++i)
    {
        r2ContactVelocityConstraint* vc = m_VelocityConstraints + i;
        const r2ContactPositionConstraint* pc = m_PositionConstraints + i;
        const r2Manifold* manifold = m_Contacts[vc->contactIndex]->GetManifold();

        const int32_t indexA = vc->indexA;
        const int32_t indexB = vc->indexB;
        const float mA = vc->invMassA;
        const float mB = vc->invMassB;
        const float iA = vc->invIA;
        const float iB = vc->invIB;

        const r2Vec2 cA = m_Positions[indexA].c;
        const r2Vec2 vA = m_Velocities[indexA].v;
        const float wA = m_Velocities[indexA].w;
        const r2Vec2 cB = m_Positions[indexB].c;
        const r2Vec2 vB = m_Velocities[indexB].v;
        const float wB = m_Velocities[indexB].w;

        const r2Transform xfA = TransformOf(m_Positions[indexA], pc->localCenterA);
        const r2Transform xfB = TransformOf(m_Positions[indexB], pc->localCenterB);

        r2WorldManifold worldManifold;
        worldManifold.Initialize(manifold, xfA, pc->radiusA, xfB, pc->radiusB);
        vc->normal = worldManifold.normal;
        const r2Vec2 tangent(vc->normal.y, -vc->normal.x);

        const int32_t pointCount = vc->pointCount;
        for (int32_t j = 0; j < pointCount; ++j)
        {
            r2VelocityConstraintPoint* vcp = vc->points + j;
            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;

            const float rnA = r2Cross(vcp->rA, vc->normal);
            const float rnB = r2Cross(vcp->rB, vc->normal);
            const float kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            // The inverse of the velocity change that a unit impulse causes along the normal. It
            // is 0 when neither body can respond, which avoids a division by zero and makes the
            // impulse 0.
            vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

            const float rtA = r2Cross(vcp->rA, tangent);
            const float rtB = r2Cross(vcp->rB, tangent);
            const float kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

            vcp->velocityBias = 0.0f;
            const float vRel = r2Dot(vc->normal, vB + r2Cross(wB, vcp->rB) - vA - r2Cross(wA, vcp->rA));
            // The normal points from A to B, so a negative vRel means approach. Only an approach
            // faster than the threshold bounces, which keeps resting contacts from jittering. With
            // restitution 0.5, threshold 1 and vRel = -4 the bias is 2, and the solver then aims
            // at a separating speed of 2.
            if (vRel < -velocityThreshold)
                vcp->velocityBias = -vc->restitution * vRel;
        }

        if (pointCount == 2)
        {
            const r2VelocityConstraintPoint* vcp1 = vc->points + 0;
            const r2VelocityConstraintPoint* vcp2 = vc->points + 1;
            const float rn1A = r2Cross(vcp1->rA, vc->normal);
            const float rn1B = r2Cross(vcp1->rB, vc->normal);
            const float rn2A = r2Cross(vcp2->rA, vc->normal);
            const float rn2B = r2Cross(vcp2->rB, vc->normal);
            const float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            const float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            const float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;
            // Tests that K can be inverted without large rounding errors. With k11 = k22 = 2 and
            // k12 = 0 the determinant is 4 and 4 < 4000 passes. With k12 = 2 the determinant is 0
            // and the test fails. That also happens when neither body can rotate, since the three
            // terms are then equal.
            if (k11 * k11 < kMaxConditionNumber * (k11 * k22 - k12 * k12))
            {
                vc->K.ex.Set(k11, k12);
                vc->K.ey.Set(k12, k22);
                vc->normalMass = vc->K.GetInverse();
            }
            else
            {
                // Nearly redundant points: keep the first only.
                vc->pointCount = 1;
            }
        }
    }
}

void r2ContactSolver::WarmStart()
{
    WarmStartRange<false>(0, m_Count, nullptr);
}

void r2ContactSolver::WarmStart(int32_t begin, int32_t end, const uint8_t* fixedEntries)
{
    WarmStartRange<true>(begin, end, fixedEntries);
}

namespace
{
// Writes one body's entry unless the coloured form marked it fixed.
template <bool Fixed> inline bool Writes(const uint8_t* fixedEntries, int32_t index)
{
    // A non-zero mark makes the entry read-only for the pass, so several ranges can read it
    // without any of them writing it. The plain form never reads fixedEntries, which is why it may
    // pass null.
    if constexpr (Fixed)
        return fixedEntries[index] == 0;
    else
        return true;
}
} // namespace

// Applies the starting impulses to the velocities, so that the accumulated values and the
// velocities agree before the first solver pass. Without this step the passes would correct
// impulses that the bodies never received.
template <bool Fixed> void r2ContactSolver::WarmStartRange(int32_t begin, int32_t end, const uint8_t* fixedEntries)
{
    for (int32_t i = begin; i < end; ++i)
    {
        const r2ContactVelocityConstraint* vc = m_VelocityConstraints + i;
        const int32_t indexA = vc->indexA;
        const int32_t indexB = vc->indexB;
        const float mA = vc->invMassA;
        const float iA = vc->invIA;
        const float mB = vc->invMassB;
        const float iB = vc->invIB;
        r2Vec2 vA = m_Velocities[indexA].v;
        float wA = m_Velocities[indexA].w;
        r2Vec2 vB = m_Velocities[indexB].v;
        float wB = m_Velocities[indexB].w;
        const r2Vec2 normal = vc->normal;
        const r2Vec2 tangent(normal.y, -normal.x);

        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            const r2VelocityConstraintPoint* vcp = vc->points + j;
            const r2Vec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
            wA -= iA * r2Cross(vcp->rA, P);
            vA -= mA * P;
            wB += iB * r2Cross(vcp->rB, P);
            vB += mB * P;
        }

        if (Writes<Fixed>(fixedEntries, indexA))
        {
            m_Velocities[indexA].v = vA;
            m_Velocities[indexA].w = wA;
        }
        if (Writes<Fixed>(fixedEntries, indexB))
        {
            m_Velocities[indexB].v = vB;
            m_Velocities[indexB].w = wB;
        }
    }
}

void r2ContactSolver::SolveVelocityConstraints()
{
    SolveVelocityRange<false>(0, m_Count, nullptr);
}

void r2ContactSolver::SolveVelocityConstraints(int32_t begin, int32_t end, const uint8_t* fixedEntries)
{
    SolveVelocityRange<true>(begin, end, fixedEntries);
}

// One pass over the range. Velocities are worked on in local copies and written back at the end of
// a contact, so the next contact already sees the result. The impulses in the constraints are
// running totals, and only the change in a total is applied to the bodies.
template <bool Fixed> void r2ContactSolver::SolveVelocityRange(int32_t begin, int32_t end, const uint8_t* fixedEntries)
{
    for (int32_t i = begin; i < end; ++i)
    {
        r2ContactVelocityConstraint* vc = m_VelocityConstraints + i;
        const int32_t indexA = vc->indexA;
        const int32_t indexB = vc->indexB;
        const float mA = vc->invMassA;
        const float iA = vc->invIA;
        const float mB = vc->invMassB;
        const float iB = vc->invIB;
        const int32_t pointCount = vc->pointCount;

        r2Vec2 vA = m_Velocities[indexA].v;
        float wA = m_Velocities[indexA].w;
        r2Vec2 vB = m_Velocities[indexB].v;
        float wB = m_Velocities[indexB].w;

        const r2Vec2 normal = vc->normal;
        const r2Vec2 tangent(normal.y, -normal.x);
        const float friction = vc->friction;

        // Friction first, so that non-penetration has the last word.
        for (int32_t j = 0; j < pointCount; ++j)
        {
            r2VelocityConstraintPoint* vcp = vc->points + j;
            const r2Vec2 dv = vB + r2Cross(wB, vcp->rB) - vA - r2Cross(wA, vcp->rA);
            // Friction drives the sliding speed towards tangentSpeed rather than zero, as on a
            // conveyor belt.
            const float vt = r2Dot(dv, tangent) - vc->tangentSpeed;
            float lambda = vcp->tangentMass * (-vt);
            const float maxFriction = friction * vcp->normalImpulse;
            // The total is clamped, not the step. With friction 0.5 and a normal impulse of 10 the
            // limits are -5 and 5; a total of 4 and a step of 3 give 5, so only 1 is applied. The
            // limit uses the normal impulse known so far, so a contact starting from zero gets no
            // friction in its first pass.
            const float newImpulse = std::min(std::max(vcp->tangentImpulse + lambda, -maxFriction), maxFriction);
            lambda = newImpulse - vcp->tangentImpulse;
            vcp->tangentImpulse = newImpulse;

            const r2Vec2 P = lambda * tangent;
            vA -= mA * P;
            wA -= iA * r2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * r2Cross(vcp->rB, P);
        }

        if (pointCount == 1)
        {
            r2VelocityConstraintPoint* vcp = vc->points + 0;
            const r2Vec2 dv = vB + r2Cross(wB, vcp->rB) - vA - r2Cross(wA, vcp->rA);
            const float vn = r2Dot(dv, normal);
            float lambda = -vcp->normalMass * (vn - vcp->velocityBias);
            // The total may not pull, but a single step may be negative and take back an earlier
            // push: a total of 3 and a step of -5 end at 0, with -3 applied.
            const float newImpulse = std::max(vcp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - vcp->normalImpulse;
            vcp->normalImpulse = newImpulse;

            const r2Vec2 P = lambda * normal;
            vA -= mA * P;
            wA -= iA * r2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * r2Cross(vcp->rB, P);
        }
        else if (pointCount == 2)
        {
            r2VelocityConstraintPoint* cp1 = vc->points + 0;
            r2VelocityConstraintPoint* cp2 = vc->points + 1;
            const r2Vec2 a(cp1->normalImpulse, cp2->normalImpulse);

            const r2Vec2 dv1 = vB + r2Cross(wB, cp1->rB) - vA - r2Cross(wA, cp1->rA);
            const r2Vec2 dv2 = vB + r2Cross(wB, cp2->rB) - vA - r2Cross(wA, cp2->rA);
            const float vn1 = r2Dot(dv1, normal);
            const float vn2 = r2Dot(dv2, normal);
            r2Vec2 b(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
            // Removes the effect of the impulses already applied, so that x below stands for new
            // totals, not increments. The normal speeds less bias are then K * x + b. A solution
            // needs both parts of x and both speeds to be non-negative, and a point that pushes
            // must have speed zero. The four cases are tried in turn.
            b -= r2Mul(vc->K, a);

            const float k12 = vc->K.ex.y;
            r2Vec2 x;
            bool accepted = false;
            // Both points push.
            x = -r2Mul(vc->normalMass, b);
            if (x.x >= 0.0f && x.y >= 0.0f)
                accepted = true;
            // For K with 2 on the diagonal and 1 off it, and b = (-2, 1), the first case gives x =
            // (5/3, -4/3) and is refused. The first point alone gives x = (1, 0) and leaves the
            // second a speed of 1 * 1 + 1 = 2, so that case is accepted.
            if (!accepted)
            {
                // Only the first pushes.
                x.Set(-cp1->normalMass * b.x, 0.0f);
                if (x.x >= 0.0f && k12 * x.x + b.y >= 0.0f)
                    accepted = true;
            }
            if (!accepted)
            {
                // Only the second pushes.
                x.Set(0.0f, -cp2->normalMass * b.y);
                if (x.y >= 0.0f && k12 * x.y + b.x >= 0.0f)
                    accepted = true;
            }
            if (!accepted)
            {
                // Neither pushes.
                x.Set(0.0f, 0.0f);
                if (b.x >= 0.0f && b.y >= 0.0f)
                    accepted = true;
            }
            if (accepted)
            {
                // Bodies get the difference from the old totals. If no case was accepted, both
                // velocities and totals keep their values for this pass.
                const r2Vec2 d = x - a;
                const r2Vec2 P1 = d.x * normal;
                const r2Vec2 P2 = d.y * normal;
                vA -= mA * (P1 + P2);
                wA -= iA * (r2Cross(cp1->rA, P1) + r2Cross(cp2->rA, P2));
                vB += mB * (P1 + P2);
                wB += iB * (r2Cross(cp1->rB, P1) + r2Cross(cp2->rB, P2));
                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            }
        }

        if (Writes<Fixed>(fixedEntries, indexA))
        {
            m_Velocities[indexA].v = vA;
            m_Velocities[indexA].w = wA;
        }
        if (Writes<Fixed>(fixedEntries, indexB))
        {
            m_Velocities[indexB].v = vB;
            m_Velocities[indexB].w = wB;
        }
    }
}

// Uses contactIndex because the slots may be ordered differently from the contacts.
// FillConstraints reads these manifold fields when warm starting.
void r2ContactSolver::StoreImpulses(int32_t begin, int32_t end)
{
    for (int32_t i = begin; i < end; ++i)
    {
        const r2ContactVelocityConstraint* vc = m_VelocityConstraints + i;
        r2Manifold* manifold = m_Contacts[vc->contactIndex]->GetManifold();
        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }
    }
}

// Recomputes normal, contact point and separation for trial transforms, so that position
// correction does not rely on geometry from before the bodies were moved. In all three cases the
// normal ends up pointing from A to B, and the separation is negative on overlap.
void r2PositionSolverManifold::Initialize(const r2ContactPositionConstraint* pc, const r2Transform& xfA, const r2Transform& xfB, int32_t index)
{
    switch (pc->type)
    {
    case r2Manifold::e_circles: {
        const r2Vec2 pointA = r2Mul(xfA, pc->localPoint);
        const r2Vec2 pointB = r2Mul(xfB, pc->localPoints[0]);
        normal = pointB - pointA;
        normal.Normalize();
        point = 0.5f * (pointA + pointB);
        // With points (0, 0) and (3, 0) and both radii 2, the separation is 3 - 2 - 2 = -1.
        separation = r2Dot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
        break;
    }
    case r2Manifold::e_faceA: {
        normal = r2Mul(xfA.q, pc->localNormal);
        const r2Vec2 planePoint = r2Mul(xfA, pc->localPoint);
        const r2Vec2 clipPoint = r2Mul(xfB, pc->localPoints[index]);
        separation = r2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
        point = clipPoint;
        break;
    }
    case r2Manifold::e_faceB: {
        normal = r2Mul(xfB.q, pc->localNormal);
        const r2Vec2 planePoint = r2Mul(xfB, pc->localPoint);
        const r2Vec2 clipPoint = r2Mul(xfA, pc->localPoints[index]);
        separation = r2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
        point = clipPoint;
        // Turned only after the separation is measured, which needs the face normal of B; turning
        // it earlier would reverse the sign of the distance.
        normal = -normal;
        break;
    }
    }
}

// One pass that moves positions directly and leaves velocities alone. Returns true when the worst
// separation met is within tolerance. It is measured before each point's own correction, and an
// empty range returns true.
template <bool Fixed>
bool r2ContactSolver::SolvePositions(int32_t begin, int32_t end, const uint8_t* fixedEntries, bool toi, int32_t toiIndexA, int32_t toiIndexB)
{
    const r2SolverSettings& settings = r2GetSolverSettings();
    const float baumgarte = toi ? settings.toiBaumgarte : settings.baumgarte;
    const float maxCorrection = settings.maxLinearCorrection;
    float minSeparation = 0.0f;

    for (int32_t i = begin; i < end; ++i)
    {
        const r2ContactPositionConstraint* pc = m_PositionConstraints + i;
        const int32_t indexA = pc->indexA;
        const int32_t indexB = pc->indexB;
        float mA = pc->invMassA;
        float iA = pc->invIA;
        float mB = pc->invMassB;
        float iB = pc->invIB;
        if (toi)
        {
            // Bodies other than the two named ones count as immovable here, so they push back but
            // keep their positions.
            if (indexA != toiIndexA && indexA != toiIndexB)
            {
                mA = 0.0f;
                iA = 0.0f;
            }
            if (indexB != toiIndexA && indexB != toiIndexB)
            {
                mB = 0.0f;
                iB = 0.0f;
            }
        }

        r2Vec2 cA = m_Positions[indexA].c;
        float aA = m_Positions[indexA].a;
        r2Vec2 cB = m_Positions[indexB].c;
        float aB = m_Positions[indexB].a;

        for (int32_t j = 0; j < pc->pointCount; ++j)
        {
            // Rebuilt for every point, because correcting the first point has already moved the
            // bodies.
            r2Position positionA;
            positionA.c = cA;
            positionA.a = aA;
            r2Position positionB;
            positionB.c = cB;
            positionB.a = aB;
            const r2Transform xfA = TransformOf(positionA, pc->localCenterA);
            const r2Transform xfB = TransformOf(positionB, pc->localCenterB);

            r2PositionSolverManifold psm;
            psm.Initialize(pc, xfA, xfB, j);
            const r2Vec2 normal = psm.normal;
            const r2Vec2 rA = psm.point - cA;
            const r2Vec2 rB = psm.point - cB;

            minSeparation = std::min(minSeparation, psm.separation);
            // Corrects a fraction of the overlap beyond linearSlop, at most maxCorrection, and
            // never pulls bodies together. With a slop of 0.005 and a factor of 0.2, a separation
            // of -0.055 gives -0.01, while -0.004 gives 0. The small overlap left keeps the
            // contact from flickering on and off.
            const float C = std::min(std::max(baumgarte * (psm.separation + r2::linearSlop), -maxCorrection), 0.0f);

            const float rnA = r2Cross(rA, normal);
            const float rnB = r2Cross(rB, normal);
            const float K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            const float impulse = K > 0.0f ? -C / K : 0.0f;
            const r2Vec2 P = impulse * normal;

            cA -= mA * P;
            aA -= iA * r2Cross(rA, P);
            cB += mB * P;
            aB += iB * r2Cross(rB, P);
        }

        if (Writes<Fixed>(fixedEntries, indexA))
        {
            m_Positions[indexA].c = cA;
            m_Positions[indexA].a = aA;
        }
        if (Writes<Fixed>(fixedEntries, indexB))
        {
            m_Positions[indexB].c = cB;
            m_Positions[indexB].a = aB;
        }
    }

    // Looser than the -linearSlop that the corrections aim at, since they approach that value only
    // by fractions. The toi form asks for half the remaining overlap.
    return minSeparation >= (toi ? -1.5f : -3.0f) * r2::linearSlop;
}

bool r2ContactSolver::SolvePositionConstraints()
{
    // The indices of -1 are not read while toi is false.
    return SolvePositions<false>(0, m_Count, nullptr, false, -1, -1);
}

bool r2ContactSolver::SolvePositionConstraints(int32_t begin, int32_t end, const uint8_t* fixedEntries)
{
    return SolvePositions<true>(begin, end, fixedEntries, false, -1, -1);
}

bool r2ContactSolver::SolveTOIPositionConstraints(int32_t toiIndexA, int32_t toiIndexB)
{
    return SolvePositions<false>(0, m_Count, nullptr, true, toiIndexA, toiIndexB);
}
