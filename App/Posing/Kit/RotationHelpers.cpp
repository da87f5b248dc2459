/*
 * Computes rotations between directions or orientations, and projects, limits and intersects
 * vectors for the posing code. The functions are static and keep no state, so they can be called
 * in any order. Each Describe registers its class's functions with the managed runtime by name,
 * with parameter names in the order of the C++ signature.
 */
#include "App/Posing/Kit/RotationHelpers.h"

#include <cmath>

#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Mathf.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void QuaternionUtility::Describe(managed::ClassBuilder<QuaternionUtility>& d)
{
    using namespace managed;
    const uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Sealed together with abstract is how .NET metadata marks a static class, which can be
    // neither instantiated nor derived from.
    d.Name(kPosingNamespace, "QuaternionUtility", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&QuaternionUtility::FromToAroundAxis>("FromToAroundAxis", kStatic).Params({"from", "to", "axis"});
    d.Method<&QuaternionUtility::FromToDelta>("FromToDelta", kStatic).Params({"a", "b"});
    d.Method<&QuaternionUtility::WorldDelta>("WorldDelta", kStatic).Params({"a", "b"});
}
MANAGED_CLASS_DEFINE(QuaternionUtility)

Quaternion QuaternionUtility::FromToAroundAxis(Vector3 from, Vector3 to, Vector3 axis)
{
    const Quaternion fromTo = Quaternion::FromToRotation(from, to);
    float angle = 0.0f;
    Vector3 fromToAxis(0.0f, 0.0f, 0.0f);
    fromTo.ToAngleAxis(angle, fromToAxis);
    // The whole from-to angle is kept, not just its share about the axis. X to Y is 90 degrees
    // about (0,0,1); for axis (0,0,-1) the dot is -1, so the result is -90 about (0,0,-1), the
    // same turn.
    if (Vector3::Dot(fromToAxis, axis) < 0.0f)
        angle = -angle;
    return Quaternion::AngleAxis(angle, axis);
}

Quaternion QuaternionUtility::FromToDelta(Quaternion a, Quaternion b)
{
    // Expands to Inverse(b) * a, so the delta leads from b to a and multiplies on the right.
    return Quaternion::Inverse(Quaternion::Inverse(a) * b);
}

Quaternion QuaternionUtility::WorldDelta(Quaternion a, Quaternion b)
{
    if (a == b)
        return Quaternion::get_identity();
    return b * Quaternion::Inverse(a);
}

void VectorUtility::Describe(managed::ClassBuilder<VectorUtility>& d)
{
    using namespace managed;
    const uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kPosingNamespace, "VectorUtility", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&VectorUtility::NearestAxis>("NearestAxis", kStatic).Params({"direction"});
    d.Method<&VectorUtility::AlongNormal>("AlongNormal", kStatic).Params({"v", "normal", "weight"});
    d.Method<&VectorUtility::AcrossNormal>("AcrossNormal", kStatic).Params({"v", "normal", "weight"});
    d.Method<&VectorUtility::SlerpDirectionLimited>("SlerpDirectionLimited", kStatic).Params({"passes", "moved", "from", "to", "weight"});
    d.Method<&VectorUtility::LinePlaneIntersection>("LinePlaneIntersection", kStatic)
        .Params({"linePoint", "lineDirection", "planeNormal", "planePoint"});
}
MANAGED_CLASS_DEFINE(VectorUtility)

Vector3 VectorUtility::NearestAxis(Vector3 direction)
{
    const float dots[3] = {Vector3::Dot(direction, Vector3(1.0f, 0.0f, 0.0f)), Vector3::Dot(direction, Vector3(0.0f, 1.0f, 0.0f)),
                           Vector3::Dot(direction, Vector3(0.0f, 0.0f, 1.0f))};
    int best = 0;
    // Compares magnitudes and takes the sign afterwards: (0.2, -0.9, 0.4) gives (0, -1, 0). A zero
    // direction keeps index 0 and gives +X.
    for (int axis = 1; axis < 3; ++axis)
        if (std::fabs(dots[axis]) > std::fabs(dots[best]))
            best = axis;
    Vector3 result(0.0f, 0.0f, 0.0f);
    result.set_Item(best, dots[best] < 0.0f ? -1.0f : 1.0f);
    return result;
}

Vector3 VectorUtility::AlongNormal(Vector3 v, Vector3 normal, float weight)
{
    if (weight == 0.0f)
        return Vector3(0.0f, 0.0f, 0.0f);
    return Vector3::Project(v, normal) * weight;
}

Vector3 VectorUtility::AcrossNormal(Vector3 v, Vector3 normal, float weight)
{
    if (weight == 0.0f)
        return Vector3(0.0f, 0.0f, 0.0f);
    // OrthoNormalize writes to its arguments, so it works on copies and v keeps its length for the
    // projection. For v (3,4,0) and normal (0,1,0), across becomes (1,0,0) and the result is
    // (3,0,0) * weight.
    Vector3 n = normal;
    Vector3 across = v;
    Vector3::OrthoNormalize(n, across);
    return Vector3::Project(v, across) * weight;
}

Vector3 VectorUtility::SlerpDirectionLimited(int32_t passes, bool& moved, Vector3 from, Vector3 to, float weight)
{
    moved = false;
    if (weight <= 0.0f)
        return from;
    if (weight >= 1.0f)
    {
        moved = true;
        return to;
    }
    // The wider the angle, the sooner the move starts: 90 degrees gives 0.5, 180 gives 0. Equal
    // directions give 1, which exceeds any weight left here, so the division by 1 - threshold
    // below never meets zero.
    const float threshold = 1.0f - Vector3::Angle(to, from) / 180.0f;
    if (threshold > weight)
        return from;
    moved = true;
    const float away = VeltoEngine::Mathf::Clamp01(1.0f - (weight - threshold) / (1.0f - threshold));
    float eased = VeltoEngine::Mathf::Clamp01(threshold / weight);
    for (int32_t pass = 0; pass < passes; ++pass)
        eased = std::sin(eased * 3.1415927f * 0.5f);
    // The factor is the share of from that remains. At 90 degrees, weight 0.75 and no passes, away
    // is 0.5 and eased 0.667, so a third of the angle to from is left. At weight equal to
    // threshold both are 1, so the move starts without a jump.
    return Vector3::Slerp(to, from, away * eased);
}

Vector3 VectorUtility::LinePlaneIntersection(Vector3 linePoint, Vector3 lineDirection, Vector3 planeNormal, Vector3 planePoint)
{
    const float along = Vector3::Dot(lineDirection, planeNormal);
    // Guards the division below. The comparison is exact, so a nearly parallel line still gets a
    // point, possibly very far off.
    if (along == 0.0f)
        return Vector3(0.0f, 0.0f, 0.0f);
    const float t = Vector3::Dot(planePoint - linePoint, planeNormal) / along;
    return linePoint + Vector3::Normalize(lineDirection) * t;
}
} // namespace Posing
