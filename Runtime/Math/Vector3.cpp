#include "Runtime/Math/Vector3.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix3x3.h"

Vector3f OrthogonalVector(const Vector3f& n)
{
    if (std::fabs(n.z) > 0.70710677f)
        return Normalize(Vector3f(0.0f, -n.z, n.y));
    return Normalize(Vector3f(-n.y, n.x, 0.0f));
}

Vector3f NormalizeRobust(const Vector3f& v, float& invLength)
{
    const float largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (!(largest > 0.0f) || !std::isfinite(largest))
    {
        invLength = 0.0f;
        return Vector3f::zero;
    }
    const Vector3f scaled = v / largest;
    const float scaledLength = Magnitude(scaled);
    invLength = 1.0f / (scaledLength * largest);
    return scaled / scaledLength;
}

static Vector3f Rotate(const Vector3f& v, const Vector3f& axis, float angle)
{
    return AxisAngleToMatrix(axis, angle).MultiplyVector3(v);
}

Vector3f VectorSlerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float lengthA = Magnitude(a);
    const float lengthB = Magnitude(b);
    if (lengthA < 1e-5f || lengthB < 1e-5f)
        return a * (1.0f - t) + b * t;
    const float cosine = Dot(a, b) / (lengthA * lengthB);
    if (cosine > 0.99999f)
        return a * (1.0f - t) + b * t;

    const Vector3f direction = a / lengthA;
    const float length = lengthA * (1.0f - t) + lengthB * t;
    if (cosine < -0.99999f)
        return Rotate(direction, OrthogonalVector(direction), t * kPI) * length;
    const Vector3f axis = Normalize(Cross(a, b));
    return Rotate(direction, axis, std::acos(cosine) * t) * length;
}

static float MoveTowards(float current, float target, float maxDelta)
{
    if (std::fabs(target - current) <= maxDelta)
        return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vector3f VectorRotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    const float currentLength = Magnitude(current);
    const float targetLength = Magnitude(target);
    if (currentLength <= 1e-5f || targetLength <= 1e-5f)
        return VectorMoveTowards(current, target, maxMagnitudeDelta);
    const Vector3f currentDirection = current / currentLength;
    const Vector3f targetDirection = target / targetLength;
    const float cosine = Dot(currentDirection, targetDirection);
    if (cosine > 0.99999f)
        return VectorMoveTowards(current, target, maxMagnitudeDelta);

    const float length = MoveTowards(currentLength, targetLength, maxMagnitudeDelta);
    if (cosine < -0.99999f)
        return Rotate(currentDirection, OrthogonalVector(currentDirection), maxRadiansDelta) * length;
    const float angle = std::min(maxRadiansDelta, std::acos(cosine));
    const Vector3f axis = Normalize(Cross(currentDirection, targetDirection));
    return Rotate(currentDirection, axis, angle) * length;
}

Vector3f VectorMoveTowards(const Vector3f& current, const Vector3f& target, float maxDelta)
{
    const Vector3f delta = target - current;
    const float distance = Magnitude(delta);
    if (distance <= maxDelta)
        return target;
    if (distance <= 1e-5f)
        return current;
    return current + delta * (maxDelta / distance);
}

static void OrthoNormalizePair(Vector3f* a, Vector3f* b, bool zeroAtThreshold)
{
    const float lengthA = Magnitude(*a);
    const bool usable = zeroAtThreshold ? lengthA > 1e-5f : lengthA >= 1e-5f;
    *a = usable ? *a / lengthA : Vector3f::xAxis;

    *b -= *a * Dot(*a, *b);
    const float lengthB = Magnitude(*b);
    if (lengthB < 1e-5f)
        *b = OrthogonalVector(*a);
    else
        *b /= lengthB;
}

void OrthoNormalizeVectorPair(Vector3f* normal, Vector3f* tangent)
{
    OrthoNormalizePair(normal, tangent, false);
}

void OrthoNormalize(Vector3f* a, Vector3f* b)
{
    OrthoNormalizePair(a, b, true);
}
