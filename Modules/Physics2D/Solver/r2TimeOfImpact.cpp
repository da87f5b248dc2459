/*
 * Searches [0, tMax] for the time at which two moving proxies come within a small target gap.
 * r2TimeOfImpact asks r2Distance for the gap and the closest features at t1, and the simplex cache
 * carries those features into r2SeparationFunction. There Initialize fixes the axis,
 * FindMinSeparation picks the deepest points at the late time t2, and Evaluate follows that same
 * pair while the root finder pulls t2 back. Initialize has to run before the other two, since they
 * read the type and axis it stores.
 */
#include <cmath>

#include "Modules/Physics2D/Solver/r2Collision.h"

// Conservative advancement: the separation along an axis taken from the
// closest features is pushed back to the target with a root finder, until
// the proxies touch, are found apart for the whole interval, or the
// iteration caps are reached.
namespace
{
struct r2SeparationFunction
{
    // Also tells in which space m_Axis lives: world space for e_points, the local frame of the
    // body that owns the face for the other two, so that the normal turns with that body.
    enum Type
    {
        e_points = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    // Expects a cache filled by r2Distance with at least one vertex pair, and returns the
    // separation at t1. The face cases flip the axis when needed, so that it starts out pointing
    // from the face towards the other proxy.
    float Initialize(const r2SimplexCache* cache, const r2DistanceProxy* proxyA, const r2Sweep& sweepA, const r2DistanceProxy* proxyB,
                     const r2Sweep& sweepB, float t1)
    {
        m_ProxyA = proxyA;
        m_ProxyB = proxyB;
        m_SweepA = sweepA;
        m_SweepB = sweepB;

        r2Transform xfA, xfB;
        m_SweepA.GetTransform(&xfA, t1);
        m_SweepB.GetTransform(&xfB, t1);

        if (cache->count == 1)
        {
            m_Type = e_points;
            const r2Vec2 pointA = r2Mul(xfA, m_ProxyA->GetVertex(cache->indexA[0]));
            const r2Vec2 pointB = r2Mul(xfB, m_ProxyB->GetVertex(cache->indexB[0]));
            m_Axis = pointB - pointA;
            return m_Axis.Normalize();
        }

        if (cache->indexA[0] == cache->indexA[1])
        {
            // Two points on B and one on A.
            m_Type = e_faceB;
            const r2Vec2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
            const r2Vec2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);
            // The cross product yields one of the two perpendiculars of the edge, and which one
            // depends on the vertex order. The sign test on s below settles the side.
            m_Axis = r2Cross(localPointB2 - localPointB1, 1.0f);
            m_Axis.Normalize();
            const r2Vec2 normal = r2Mul(xfB.q, m_Axis);
            m_LocalPoint = 0.5f * (localPointB1 + localPointB2);
            const r2Vec2 pointB = r2Mul(xfB, m_LocalPoint);
            const r2Vec2 pointA = r2Mul(xfA, proxyA->GetVertex(cache->indexA[0]));
            float s = r2Dot(pointA - pointB, normal);
            if (s < 0.0f)
            {
                m_Axis = -m_Axis;
                s = -s;
            }
            return s;
        }

        // Two points on A and one or two on B.
        m_Type = e_faceA;
        const r2Vec2 localPointA1 = m_ProxyA->GetVertex(cache->indexA[0]);
        const r2Vec2 localPointA2 = m_ProxyA->GetVertex(cache->indexA[1]);
        m_Axis = r2Cross(localPointA2 - localPointA1, 1.0f);
        m_Axis.Normalize();
        const r2Vec2 normal = r2Mul(xfA.q, m_Axis);
        m_LocalPoint = 0.5f * (localPointA1 + localPointA2);
        const r2Vec2 pointA = r2Mul(xfA, m_LocalPoint);
        const r2Vec2 pointB = r2Mul(xfB, m_ProxyB->GetVertex(cache->indexB[0]));
        float s = r2Dot(pointB - pointA, normal);
        if (s < 0.0f)
        {
            m_Axis = -m_Axis;
            s = -s;
        }
        return s;
    }

    // The deepest points along the axis at time t and their separation.
    float FindMinSeparation(int32_t* indexA, int32_t* indexB, float t) const
    {
        r2Transform xfA, xfB;
        m_SweepA.GetTransform(&xfA, t);
        m_SweepB.GetTransform(&xfB, t);

        switch (m_Type)
        {
        // Support queries work in each proxy's own frame, so the world axis is rotated back first.
        // B is asked along -m_Axis because its deepest point is the one that reaches back towards
        // A.
        case e_points:
        {
            *indexA = m_ProxyA->GetSupport(r2MulT(xfA.q, m_Axis));
            *indexB = m_ProxyB->GetSupport(r2MulT(xfB.q, -m_Axis));
            const r2Vec2 pointA = r2Mul(xfA, m_ProxyA->GetVertex(*indexA));
            const r2Vec2 pointB = r2Mul(xfB, m_ProxyB->GetVertex(*indexB));
            return r2Dot(pointB - pointA, m_Axis);
        }
        // The face is represented by m_LocalPoint, so A has no vertex to report and gets -1.
        // Evaluate does not read that index for this type.
        case e_faceA:
        {
            const r2Vec2 normal = r2Mul(xfA.q, m_Axis);
            const r2Vec2 pointA = r2Mul(xfA, m_LocalPoint);
            *indexA = -1;
            *indexB = m_ProxyB->GetSupport(r2MulT(xfB.q, -normal));
            const r2Vec2 pointB = r2Mul(xfB, m_ProxyB->GetVertex(*indexB));
            return r2Dot(pointB - pointA, normal);
        }
        case e_faceB:
        {
            const r2Vec2 normal = r2Mul(xfB.q, m_Axis);
            const r2Vec2 pointB = r2Mul(xfB, m_LocalPoint);
            *indexB = -1;
            *indexA = m_ProxyA->GetSupport(r2MulT(xfA.q, -normal));
            const r2Vec2 pointA = r2Mul(xfA, m_ProxyA->GetVertex(*indexA));
            return r2Dot(pointA - pointB, normal);
        }
        }
        *indexA = -1;
        *indexB = -1;
        return 0.0f;
    }

    // The separation of the given points along the axis at time t.
    float Evaluate(int32_t indexA, int32_t indexB, float t) const
    {
        // There is no support search here: with the pair held fixed, the result follows one pair
        // of features, and the root finder meets no jumps from vertex to vertex.
        r2Transform xfA, xfB;
        m_SweepA.GetTransform(&xfA, t);
        m_SweepB.GetTransform(&xfB, t);

        switch (m_Type)
        {
        case e_points:
        {
            const r2Vec2 pointA = r2Mul(xfA, m_ProxyA->GetVertex(indexA));
            const r2Vec2 pointB = r2Mul(xfB, m_ProxyB->GetVertex(indexB));
            return r2Dot(pointB - pointA, m_Axis);
        }
        case e_faceA:
        {
            const r2Vec2 normal = r2Mul(xfA.q, m_Axis);
            const r2Vec2 pointA = r2Mul(xfA, m_LocalPoint);
            const r2Vec2 pointB = r2Mul(xfB, m_ProxyB->GetVertex(indexB));
            return r2Dot(pointB - pointA, normal);
        }
        case e_faceB:
        {
            const r2Vec2 normal = r2Mul(xfB.q, m_Axis);
            const r2Vec2 pointB = r2Mul(xfB, m_LocalPoint);
            const r2Vec2 pointA = r2Mul(xfA, m_ProxyA->GetVertex(indexA));
            return r2Dot(pointA - pointB, normal);
        }
        }
        return 0.0f;
    }

    const r2DistanceProxy* m_ProxyA = nullptr;
    const r2DistanceProxy* m_ProxyB = nullptr;
    r2Sweep m_SweepA, m_SweepB;
    Type m_Type = e_points;
    r2Vec2 m_LocalPoint;
    r2Vec2 m_Axis;
};
} // namespace

// On return t is tMax when the proxies stay separated, 0 when they overlap, even if t1 has moved
// on by then, and t1 when they touch or the search fails.
void r2TimeOfImpact(r2TOIOutput* output, const r2TOIInput* input)
{
    output->state = e_toiUnset;
    output->t = input->tMax;

    const r2DistanceProxy* proxyA = &input->proxyA;
    const r2DistanceProxy* proxyB = &input->proxyB;
    r2Sweep sweepA = input->sweepA;
    r2Sweep sweepB = input->sweepB;
    sweepA.Normalize();
    sweepB.Normalize();

    const float tMax = input->tMax;
    const float totalRadius = proxyA->m_Radius + proxyB->m_Radius;
    // The target lies a little inside the summed radii but never below one slop. With a slop of
    // 0.005, radii of 0.1 each give 0.2 - 0.015 = 0.185, while radii of 0.005 each would give
    // -0.005 and are lifted to 0.005.
    const float target = std::fmax(r2::linearSlop, totalRadius - 3.0f * r2::linearSlop);
    const float tolerance = 0.25f * r2::linearSlop;

    constexpr int32_t kMaxIterations = 20;
    constexpr int32_t kMaxPushBackIterations = 8;
    constexpr int32_t kMaxRootIterations = 50;

    float t1 = 0.0f;
    int32_t iteration = 0;
    r2SimplexCache cache;
    cache.count = 0;
    r2DistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    // The radii are left out of the measured distance because they already enter through target.
    distanceInput.useRadii = false;

    for (;;)
    {
        r2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);

        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        r2DistanceOutput distanceOutput;
        r2Distance(&distanceOutput, &cache, &distanceInput);

        if (distanceOutput.distance <= 0.0f)
        {
            output->state = e_toiOverlapped;
            output->t = 0.0f;
            break;
        }
        if (distanceOutput.distance < target + tolerance)
        {
            output->state = e_toiTouching;
            output->t = t1;
            break;
        }

        r2SeparationFunction fcn;
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);

        bool done = false;
        float t2 = tMax;
        int32_t pushBackIteration = 0;
        for (;;)
        {
            int32_t indexA, indexB;
            float s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);

            if (s2 > target + tolerance)
            {
                // Apart for the whole interval.
                output->state = e_toiSeparated;
                output->t = tMax;
                done = true;
                break;
            }
            // The gap at t2 matches the target, but only along this axis. The outer loop measures
            // the real distance there before it reports a touch.
            if (s2 > target - tolerance)
            {
                // Advance the sweeps' start to t2.
                t1 = t2;
                break;
            }

            float s1 = fcn.Evaluate(indexA, indexB, t1);
            // r2Distance has just found a gap of at least target + tolerance at t1. A value below
            // the target band means that this axis does not describe that gap, so the search gives
            // up.
            if (s1 < target - tolerance)
            {
                output->state = e_toiFailed;
                output->t = t1;
                done = true;
                break;
            }
            if (s1 <= target + tolerance)
            {
                output->state = e_toiTouching;
                output->t = t1;
                done = true;
                break;
            }

            // The root of s(t) = target in [t1, t2]: bisection and secant steps in turn.
            int32_t rootIteration = 0;
            // On entry s1 lies above the target band and s2 below it. Each step keeps that
            // bracket, so s2 - s1 cannot become zero in the secant formula.
            float a1 = t1, a2 = t2;
            for (;;)
            {
                float t;
                // Bisection shrinks the bracket whatever the curve looks like, and the secant step
                // closes in fast where it is nearly straight. With target 0.2 and s going from 1
                // at time 0 to -1 at time 1, the first t is 0.5; if s is 0.4 there, the next t is
                // 0.5 + (-0.2 * 0.5) / -1.4 = 0.571.
                if (rootIteration & 1)
                    t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
                else
                    t = 0.5f * (a1 + a2);
                ++rootIteration;

                const float s = fcn.Evaluate(indexA, indexB, t);
                if (std::fabs(s - target) < tolerance)
                {
                    // Another pair may be deeper at the new t2, so control goes back to
                    // FindMinSeparation instead of accepting this time.
                    t2 = t;
                    break;
                }
                if (s > target)
                {
                    a1 = t;
                    s1 = s;
                }
                else
                {
                    a2 = t;
                    s2 = s;
                }
                if (rootIteration == kMaxRootIterations)
                    break;
            }

            // Running out of push-backs leaves t1 unchanged and done false, so the outer loop
            // counts the pass and starts over with another distance query.
            ++pushBackIteration;
            if (pushBackIteration == kMaxPushBackIterations)
                break;
        }

        ++iteration;
        if (done)
            break;
        if (iteration == kMaxIterations)
        {
            output->state = e_toiFailed;
            output->t = t1;
            break;
        }
    }
}
