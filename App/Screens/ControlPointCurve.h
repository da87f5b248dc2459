#pragma once

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

namespace Screens
{
// One Bezier curve through control points kept in the local space of its
// game object: six points make it quintic, five (or seven and more, of which
// the first five count) quartic. Points, velocities and directions come back
// in world space. The static evaluators take t clamped to [0, 1], except the
// quadratic derivative, which extrapolates; every scalar-point product is
// formed first and the terms are summed from the first to the last, so the
// results are reproducible bit for bit.
class ControlPointCurve final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ControlPointCurve, VeltoEngine::MonoBehaviour)

public:
    using Vector3 = VeltoEngine::Vector3;

    ControlPointCurve() = default;

    static Vector3 QuadraticPoint(Vector3 p0, Vector3 p1, Vector3 p2, float t);
    static Vector3 QuadraticDerivative(Vector3 p0, Vector3 p1, Vector3 p2, float t);
    static Vector3 CubicPoint(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t);
    static Vector3 CubicDerivative(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t);
    static Vector3 QuarticPoint(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p4, float t);
    static Vector3 QuarticDerivative(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p4, float t);
    static Vector3 QuinticPoint(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p4, Vector3 p5, float t);
    static Vector3 QuinticDerivative(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p4, Vector3 p5, float t);

    // Missing points raise the null-reference failure, fewer than five the
    // index-out-of-range failure.
    Vector3 GetWorldPoint(float t);
    // The local derivative carried to world space as a point, less the
    // transform's position: rotation and scale apply, translation does not.
    Vector3 GetWorldVelocity(float t);
    // Zero where the velocity is (nearly) zero.
    Vector3 GetWorldDirection(float t);
    // Six points (1, 0, 0) to (6, 0, 0): a straight line of unit speed 5.
    void Reset();

    managed::Ref<managed::Array<Vector3>> points;
};
} // namespace Screens
