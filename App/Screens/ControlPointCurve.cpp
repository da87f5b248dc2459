/*
 * Evaluates Bezier curves of degree two to five and their derivatives as weighted sums of control
 * points. The static evaluators hold no state; the world-space methods choose the quintic or the
 * quartic one by the length of the points array, evaluate in local space and then carry the result
 * through the transform. The array has to be filled first, by Reset or from outside, since a
 * missing one raises the null-reference failure.
 */
#include "App/Screens/ControlPointCurve.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/ScreensKit.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Transform.h"

namespace Screens
{
using VeltoEngine::Mathf;
using VeltoEngine::Vector3;

namespace
{
Vector3 CurveTerm(float weight, Vector3 point)
{
    return weight * point;
}

Vector3 CurveSum(Vector3 a, Vector3 b)
{
    return a + b;
}

Vector3 CurveEdge(Vector3 from, Vector3 to)
{
    // Derivatives are built from these differences between neighbouring points, so shifting all
    // points by the same amount leaves them unchanged.
    return to - from;
}

// The curve's points as the instance operations read them: six make it
// quintic, anything else quartic over the first five.
managed::Array<Vector3>& CurvePoints(const managed::Ref<managed::Array<Vector3>>& points)
{
    if (points.Get() == nullptr)
        managed::RaiseNullReferenceException();
    return *points.Get();
}
} // namespace

void ControlPointCurve::Describe(managed::ClassBuilder<ControlPointCurve>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ControlPointCurve", kAppAssembly).Flags(kTypeSealed);
    d.Field("points", &ControlPointCurve::points, kFieldPublic);
    d.Method<&ControlPointCurve::QuadraticPoint>("QuadraticPoint").Params({"p0", "p1", "p2", "t"});
    d.Method<&ControlPointCurve::QuadraticDerivative>("QuadraticDerivative").Params({"p0", "p1", "p2", "t"});
    d.Method<&ControlPointCurve::CubicPoint>("CubicPoint").Params({"p0", "p1", "p2", "p3", "t"});
    d.Method<&ControlPointCurve::CubicDerivative>("CubicDerivative").Params({"p0", "p1", "p2", "p3", "t"});
    d.Method<&ControlPointCurve::QuarticPoint>("QuarticPoint").Params({"p0", "p1", "p2", "p3", "p4", "t"});
    d.Method<&ControlPointCurve::QuarticDerivative>("QuarticDerivative").Params({"p0", "p1", "p2", "p3", "p4", "t"});
    d.Method<&ControlPointCurve::QuinticPoint>("QuinticPoint").Params({"p0", "p1", "p2", "p3", "p4", "p5", "t"});
    d.Method<&ControlPointCurve::QuinticDerivative>("QuinticDerivative").Params({"p0", "p1", "p2", "p3", "p4", "p5", "t"});
    d.Method<&ControlPointCurve::GetWorldPoint>("GetWorldPoint").Params({"t"});
    d.Method<&ControlPointCurve::GetWorldVelocity>("GetWorldVelocity").Params({"t"});
    d.Method<&ControlPointCurve::GetWorldDirection>("GetWorldDirection").Params({"t"});
    d.Method<&ControlPointCurve::Reset>("Reset");
}
MANAGED_CLASS_DEFINE(ControlPointCurve)

Vector3 ControlPointCurve::QuadraticPoint(Vector3 p0, Vector3 p1, Vector3 p2, float t)
{
    // Clamping before u is taken keeps both factors within [0, 1], so the weights are never
    // negative and add up to one. At t = 0.5 they are 0.25, 0.5 and 0.25; at 0 and 1 the curve
    // meets its end points.
    t = Mathf::Clamp01(t);
    const float u = 1.0f - t;
    Vector3 sum = CurveTerm(u * u, p0);
    sum = CurveSum(sum, CurveTerm(2.0f * u * t, p1));
    return CurveSum(sum, CurveTerm(t * t, p2));
}

Vector3 ControlPointCurve::QuadraticDerivative(Vector3 p0, Vector3 p1, Vector3 p2, float t)
{
    // Without a clamp, t = 1.5 gives u = -0.5 and edge weights of -1 and 3.
    const float u = 1.0f - t;
    return CurveSum(CurveTerm(2.0f * u, CurveEdge(p0, p1)), CurveTerm(2.0f * t, CurveEdge(p1, p2)));
}

Vector3 ControlPointCurve::CubicPoint(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t)
{
    t = Mathf::Clamp01(t);
    const float u = 1.0f - t;
    // Halfway along, the four weights are 0.125, 0.375, 0.375 and 0.125.
    Vector3 sum = CurveTerm(u * u * u, p0);
    sum = CurveSum(sum, CurveTerm(3.0f * u * u * t, p1));
    sum = CurveSum(sum, CurveTerm(3.0f * u * t * t, p2));
    return CurveSum(sum, CurveTerm(t * t * t, p3));
}

Vector3 ControlPointCurve::CubicDerivative(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t)
{
    t = Mathf::Clamp01(t);
    const float u = 1.0f - t;
    // The factors 3, 6, 3 are the degree times the quadratic weights 1, 2, 1. They add up to 3 at
    // any t, so evenly spaced points on a line give a constant derivative of three edges.
    Vector3 sum = CurveTerm(3.0f * u * u, CurveEdge(p0, p1));
    sum = CurveSum(sum, CurveTerm(6.0f * u * t, CurveEdge(p1, p2)));
    return CurveSum(sum, CurveTerm(3.0f * t * t, CurveEdge(p2, p3)));
}

Vector3 ControlPointCurve::QuarticPoint(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p4, float t)
{
    t = Mathf::Clamp01(t);
    const float u = 1.0f - t;
    Vector3 sum = CurveTerm(u * u * u * u, p0);
    // The factors multiply from left to right. Pulling out shared powers such as u * u could round
    // differently and change the last bits of the result.
    sum = CurveSum(sum, CurveTerm(4.0f * u * u * u * t, p1));
    sum = CurveSum(sum, CurveTerm(6.0f * u * u * t * t, p2));
    sum = CurveSum(sum, CurveTerm(4.0f * u * t * t * t, p3));
    return CurveSum(sum, CurveTerm(t * t * t * t, p4));
}

Vector3 ControlPointCurve::QuarticDerivative(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p4, float t)
{
    t = Mathf::Clamp01(t);
    const float u = 1.0f - t;
    // Four times the cubic weights 1, 3, 3, 1; at t = 0.5 the edges weigh 0.5, 1.5, 1.5 and 0.5.
    Vector3 sum = CurveTerm(4.0f * u * u * u, CurveEdge(p0, p1));
    sum = CurveSum(sum, CurveTerm(12.0f * u * u * t, CurveEdge(p1, p2)));
    sum = CurveSum(sum, CurveTerm(12.0f * u * t * t, CurveEdge(p2, p3)));
    return CurveSum(sum, CurveTerm(4.0f * t * t * t, CurveEdge(p3, p4)));
}

Vector3 ControlPointCurve::QuinticPoint(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p4, Vector3 p5, float t)
{
    t = Mathf::Clamp01(t);
    const float u = 1.0f - t;
    // The factors 1, 5, 10, 10, 5, 1 belong to degree five; at t = 0.5 each is divided by 32.
    Vector3 sum = CurveTerm(u * u * u * u * u, p0);
    sum = CurveSum(sum, CurveTerm(5.0f * u * u * u * u * t, p1));
    sum = CurveSum(sum, CurveTerm(10.0f * u * u * u * t * t, p2));
    sum = CurveSum(sum, CurveTerm(10.0f * u * u * t * t * t, p3));
    sum = CurveSum(sum, CurveTerm(5.0f * u * t * t * t * t, p4));
    return CurveSum(sum, CurveTerm(t * t * t * t * t, p5));
}

Vector3 ControlPointCurve::QuinticDerivative(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p4, Vector3 p5, float t)
{
    t = Mathf::Clamp01(t);
    const float u = 1.0f - t;
    // Five times the quartic weights 1, 4, 6, 4, 1. The points that Reset makes have edges of (1,
    // 0, 0), so the sum is (5, 0, 0) at every t.
    Vector3 sum = CurveTerm(5.0f * u * u * u * u, CurveEdge(p0, p1));
    sum = CurveSum(sum, CurveTerm(20.0f * u * u * u * t, CurveEdge(p1, p2)));
    sum = CurveSum(sum, CurveTerm(30.0f * u * u * t * t, CurveEdge(p2, p3)));
    sum = CurveSum(sum, CurveTerm(20.0f * u * t * t * t, CurveEdge(p3, p4)));
    return CurveSum(sum, CurveTerm(5.0f * t * t * t * t, CurveEdge(p4, p5)));
}

Vector3 ControlPointCurve::GetWorldPoint(float t)
{
    managed::Array<Vector3>& p = CurvePoints(points);
    // A Bezier curve keeps its shape under the transform, so transforming the one result gives the
    // same point, apart from rounding, as transforming every control point first.
    const Vector3 local = p.GetLength() == 6 ? QuinticPoint(p[0], p[1], p[2], p[3], p[4], p[5], t) : QuarticPoint(p[0], p[1], p[2], p[3], p[4], t);
    return Posing::TransformOf(this)->TransformPoint(local);
}

Vector3 ControlPointCurve::GetWorldVelocity(float t)
{
    managed::Array<Vector3>& p = CurvePoints(points);
    const Vector3 local =
        p.GetLength() == 6 ? QuinticDerivative(p[0], p[1], p[2], p[3], p[4], p[5], t) : QuarticDerivative(p[0], p[1], p[2], p[3], p[4], t);
    managed::Ref<VeltoEngine::Transform> transform = Posing::TransformOf(this);
    // For an object at (10, 0, 0) with scale 2 and no rotation, a local derivative of (5, 0, 0)
    // becomes (20, 0, 0) as a point and (10, 0, 0) once the position is taken off.
    return transform->TransformPoint(local) - transform->get_position();
}

Vector3 ControlPointCurve::GetWorldDirection(float t)
{
    return GetWorldVelocity(t).get_normalized();
}

void ControlPointCurve::Reset()
{
    // A new array replaces the old one, so a reference taken to the former array no longer reaches
    // the curve. The length of six selects the quintic form.
    points = managed::Array<Vector3>::Create(6);
    for (int32_t i = 0; i < 6; ++i)
        (*points)[i] = Vector3(static_cast<float>(i + 1), 0.0f, 0.0f);
}
} // namespace Screens
