#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

// Rotation and direction helpers of the kit, on the engine's value types so
// that they agree with its thresholds exactly.
namespace Posing
{
class QuaternionUtility final : public managed::Object
{
    MANAGED_CLASS(QuaternionUtility, managed::Object)

public:
    // The from-to rotation's angle, about the given axis (negated when the
    // from-to axis points away from it).
    static VeltoEngine::Quaternion FromToAroundAxis(VeltoEngine::Vector3 from, VeltoEngine::Vector3 to, VeltoEngine::Vector3 axis);
    // The local rotation d with b * d = a.
    static VeltoEngine::Quaternion FromToDelta(VeltoEngine::Quaternion a, VeltoEngine::Quaternion b);
    // b * Inverse(a); the identity when the two are equal within the dot
    // tolerance.
    static VeltoEngine::Quaternion WorldDelta(VeltoEngine::Quaternion a, VeltoEngine::Quaternion b);
};

class VectorUtility final : public managed::Object
{
    MANAGED_CLASS(VectorUtility, managed::Object)

public:
    // The signed world axis closest to the direction; ties keep X, then Y.
    static VeltoEngine::Vector3 NearestAxis(VeltoEngine::Vector3 direction);
    static VeltoEngine::Vector3 AlongNormal(VeltoEngine::Vector3 v, VeltoEngine::Vector3 normal, float weight);
    static VeltoEngine::Vector3 AcrossNormal(VeltoEngine::Vector3 v, VeltoEngine::Vector3 normal, float weight);
    // Moves from toward to only once weight passes the angle's threshold,
    // eased by `passes` sine passes.
    static VeltoEngine::Vector3 SlerpDirectionLimited(int32_t passes, bool& moved, VeltoEngine::Vector3 from, VeltoEngine::Vector3 to,
                                                      float weight);
    // (0,0,0) for a line parallel to the plane.
    static VeltoEngine::Vector3 LinePlaneIntersection(VeltoEngine::Vector3 linePoint, VeltoEngine::Vector3 lineDirection,
                                                      VeltoEngine::Vector3 planeNormal, VeltoEngine::Vector3 planePoint);
};
} // namespace Posing
