/*
 * Converts rotations between Euler angles, quaternions and 3x3 matrices, and blends two
 * quaternions. QuaternionToEuler goes through a matrix and reads the angles with a per-order axis
 * table, undoing the products EulerToQuaternion builds. Look and from-to rotations start as
 * matrices and end in MatrixToQuaternion, which normalises its result.
 */
#include "Runtime/Math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix3x3.h"

Quaternionf EulerToQuaternion(const Vector3f& radians, int order)
{
    // A quaternion holds the sine and cosine of half the angle: a turn of pi/2 about x gives qx =
    // (0.7071, 0, 0, 0.7071).
    const float hx = radians.x * 0.5f;
    const float hy = radians.y * 0.5f;
    const float hz = radians.z * 0.5f;
    const Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    const Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    const Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    switch (order)
    {
    case kOrderXYZ:
        return qz * qy * qx;
    case kOrderXZY:
        return qy * qz * qx;
    case kOrderYZX:
        return qx * qz * qy;
    case kOrderYXZ:
        return qz * qx * qy;
    case kOrderZXY:
        return qy * qx * qz;
    case kOrderZYX:
        return qx * qy * qz;
    default:
        return Quaternionf::identity();
    }
}

namespace
{
// R = R_outer * R_middle * R_inner by axis index; parity +1 when (outer, middle, inner) is a
// cyclic permutation of (x, y, z).
struct EulerAxes
{
    int outer, middle, inner;
    float parity;
};
// Indexed by the RotationOrder value, so the rows must stay in the enum's order.
const EulerAxes kEulerAxes[kRotationOrderCount] = {
    {2, 1, 0, -1.0f}, // kOrderXYZ: Rz Ry Rx
    {1, 2, 0, 1.0f},  // kOrderXZY: Ry Rz Rx
    {0, 2, 1, -1.0f}, // kOrderYZX: Rx Rz Ry
    {2, 0, 1, 1.0f},  // kOrderYXZ: Rz Rx Ry
    {1, 0, 2, -1.0f}, // kOrderZXY: Ry Rx Rz
    {0, 1, 2, 1.0f},  // kOrderZYX: Rx Ry Rz
};
} // namespace

Vector3f QuaternionToEuler(const Quaternionf& q, int order)
{
    if (order < 0 || order >= kRotationOrderCount)
        return Vector3f::zero;
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    const EulerAxes& axes = kEulerAxes[order];
    const int i = axes.outer, j = axes.middle, k = axes.inner;
    const float e = axes.parity;

    Vector3f angles;
    // Rounding can push the entry slightly past 1, where asin would give NaN.
    const float sinMiddle = std::clamp(e * m(i, k), -1.0f, 1.0f);
    // m(i, k) is twice a quaternion expression (for the default order, y*z - x*w); the
    // middle axis is at the pole when that expression reaches 0.499999.
    if (0.5f * std::fabs(m(i, k)) >= 0.499999f)
    {
        // Near the pole the entries the other branch passes to atan2 are close to 0 and give
        // unstable angles. With the inner angle fixed at 0, column j still holds the outer angle's
        // sine and cosine.
        angles[j] = sinMiddle > 0.0f ? kHalfPI : -kHalfPI;
        angles[k] = 0.0f;
        angles[i] = std::atan2(e * m(k, j), m(j, j));
    }
    else
    {
        angles[j] = std::asin(sinMiddle);
        // Both arguments carry the cosine of the middle angle, which is positive here and cancels.
        angles[k] = std::atan2(-e * m(i, j), m(i, i));
        angles[i] = std::atan2(-e * m(j, k), m(k, k));
    }
    return angles;
}

Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    // b and -b are the same rotation; the one with a non-negative dot product lies on the shorter
    // arc.
    const Quaternionf target = Dot(a, b) < 0.0f ? -b : b;
    return Normalize(a + (target - a) * t);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float dot = Dot(a, b);
    Quaternionf target = b;
    if (dot < 0.0f)
    {
        dot = -dot;
        target = -b;
    }
    // acos(0.95) is about 18 degrees. Below that angle Lerp takes over, which keeps the division
    // by sin(angle) away from 0.
    if (dot < 0.95f)
    {
        const float angle = std::acos(dot);
        const float invSin = 1.0f / std::sin(angle);
        return a * (std::sin((1.0f - t) * angle) * invSin) + target * (std::sin(t * angle) * invSin);
    }
    return Lerp(a, target, t);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out)
{
    *out = Quaternionf::identity();
    Matrix3x3f m;
    if (!MatrixFromLookRotation(forward, up, &m))
        return false;
    *out = MatrixToQuaternion(m);
    return true;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (fromLength < 1e-5f || toLength < 1e-5f)
        return Quaternionf::identity();
    return MatrixToQuaternion(FromToRotationMatrix(from / fromLength, to / toLength));
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0f)
    {
        // For a rotation matrix trace + 1 is 4w^2, so s is 2w here and 1 / (4w) after the
        // reassignment. The identity has trace 3: s = 2, w = 1.
        float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        s = 0.5f / s;
        q.x = (m(2, 1) - m(1, 2)) * s;
        q.y = (m(0, 2) - m(2, 0)) * s;
        q.z = (m(1, 0) - m(0, 1)) * s;
    }
    else
    {
        int i = 0;
        if (m(1, 1) > m(0, 0))
            i = 1;
        if (m(2, 2) > m(i, i))
            i = 2;
        // i marks the largest of x, y and z, which keeps s at 1 or more for a rotation matrix. A
        // half turn about y has the diagonal (-1, 1, -1): i = 1, j = 2, k = 0, s = 2, so q.y = 1
        // and w = 0.
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        float s = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
        q[i] = 0.5f * s;
        s = 0.5f / s;
        q.w = (m(k, j) - m(j, k)) * s;
        q[j] = (m(j, i) + m(i, j)) * s;
        q[k] = (m(k, i) + m(i, k)) * s;
    }
    return Normalize(q);
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    // The entries are not divided by q's length, so q must be a unit quaternion.
    QuaternionRotationColumns(q, out.m_Data);
}
