/*
 * Adapts calls from the managed math types to the native vector, matrix and quaternion routines,
 * reading operands by address and writing answers through pointers. The spherical and linear
 * blends share one clamp for t, and the conversions to Euler angles and axis-angle first pass
 * through one normalising helper, because their formulas expect a unit quaternion. No state is
 * kept between calls.
 */
#include "Runtime/Math/Scripting/Math.bindings.h"

#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"

namespace
{
float ClampMathBindingT(float t)
{
    // A NaN fails both tests and comes back unchanged; -0.5 gives 0, 1.5 gives 1 and 0.25 stays.
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return t;
}

// The rotation divided by its length; the identity when it is too short to
// stand for one.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Without this branch a zero quaternion would be divided by zero and give NaN in each
    // component.
    if (length < 1e-5f)
        return Quaternionf::identity();
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}
} // namespace

bool Bounds_Contains_Injected(const AABB* bounds, const Vector3f* point)
{
    return bounds->IsInside(*point);
}

void Matrix4x4_Inverse_Injected(const Matrix4x4f* matrix, Matrix4x4f* result)
{
    // The inversion runs on a copy, so the input stays untouched even though InvertFull writes
    // over its own operand, and result may be the same address as matrix.
    Matrix4x4f copy = *matrix;
    Matrix4x4f::InvertFull(copy, copy);
    *result = copy;
}

void Matrix4x4_Transpose_Injected(const Matrix4x4f* matrix, Matrix4x4f* result)
{
    Matrix4x4f copy = *matrix;
    copy.Transpose();
    *result = copy;
}

void Vector3_Slerp_Injected(const Vector3f* a, const Vector3f* b, float t, Vector3f* result)
{
    *result = VectorSlerp(*a, *b, ClampMathBindingT(t));
}

void Vector3_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    OrthoNormalizeVectorPair(normal, tangent);
}

void Vector3_RotateTowards_Injected(const Vector3f* current, const Vector3f* target, float maxRadiansDelta, float maxMagnitudeDelta,
                                    Vector3f* result)
{
    *result = VectorRotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

void Quaternion_FromToRotation_Injected(const Vector3f* from, const Vector3f* to, Quaternionf* result)
{
    *result = FromToQuaternionSafe(*from, *to);
}

void Quaternion_Inverse_Injected(const Quaternionf* rotation, Quaternionf* result)
{
    // Sign flips rather than a subtraction from zero, so that zeros turn into
    // negative zeros like every other value.
    *result = Quaternionf(-rotation->x, -rotation->y, -rotation->z, rotation->w);
}

void Quaternion_Slerp_Injected(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = Slerp(*a, *b, ClampMathBindingT(t));
}

void Quaternion_SlerpUnclamped_Injected(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = Slerp(*a, *b, t);
}

void Quaternion_Lerp_Injected(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    const float u = ClampMathBindingT(t);
    Quaternionf to = *b;
    // A quaternion and its negative are the same rotation, so a negative dot means the other sign
    // of b is nearer. For a = (0, 0, 0, 1) and b = (0, 0, 0, -1) the dot is -1, b is flipped onto
    // a, and the result is a for any number t.
    if (Dot(*a, to) < 0.0f)
        to = -to;
    Quaternionf r(a->x + (to.x - a->x) * u, a->y + (to.y - a->y) * u, a->z + (to.z - a->z) * u, a->w + (to.w - a->w) * u);
    // The straight blend cuts inside the unit sphere: halfway from (0, 0, 0, 1) to (1, 0, 0, 0) is
    // (0.5, 0, 0, 0.5) with length 0.707, rescaled to (0.707, 0, 0, 0.707).
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    *result = Quaternionf(r.x / length, r.y / length, r.z / length, r.w / length);
}

void Quaternion_Internal_FromEulerRad_Injected(const Vector3f* euler, Quaternionf* result)
{
    *result = EulerToQuaternion(*euler, kOrderZXY);
}

void Quaternion_Internal_ToEulerRad_Injected(const Quaternionf* rotation, Vector3f* result)
{
    *result = QuaternionToEulerRad(NormalizedOrIdentity(*rotation), kOrderZXY);
}

void Quaternion_Internal_ToAxisAngleRad_Injected(const Quaternionf* rotation, Vector3f* axis, float* angle)
{
    const Quaternionf q = NormalizedOrIdentity(*rotation);
    *angle = 2.0f * std::acos(q.w);
    // Near a zero angle w is close to 1 and the divisor below close to 0, so no axis can be
    // recovered; the x axis stands in.
    if (std::fabs(*angle) <= 1e-6f)
    {
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
        return;
    }
    // For a unit quaternion w is the cosine of half the angle, so this root is its sine. (0.6, 0,
    // 0, 0.8) has the root 0.6 and gives the axis (1, 0, 0).
    const float scale = 1.0f / std::sqrt(1.0f - q.w * q.w);
    *axis = Vector3f(q.x * scale, q.y * scale, q.z * scale);
}

void Quaternion_AngleAxis_Injected(float angleDegrees, const Vector3f* axis, Quaternionf* result)
{
    const float length = Magnitude(*axis);
    if (length <= 1e-6f)
    {
        *result = Quaternionf::identity();
        return;
    }
    // Degrees become radians and are halved: 90 gives about 0.785.
    const float half = angleDegrees / 360.0f * 2.0f * 3.1415927f * 0.5f;
    // Dividing by the length below lets callers pass an axis that is not a unit vector: (0, 2, 0)
    // turns like (0, 1, 0).
    const float s = std::sin(half);
    *result = Quaternionf(axis->x * s / length, axis->y * s / length, axis->z * s / length, std::cos(half));
}

void Quaternion_LookRotation_Injected(const Vector3f* forward, const Vector3f* upwards, Quaternionf* result)
{
    Quaternionf rotation = Quaternionf::identity();
    if (!LookRotationToQuaternion(*forward, *upwards, &rotation))
    {
        // Starts again from the identity, so nothing written by the failed attempt remains.
        rotation = Quaternionf::identity();
        const float length = Magnitude(*forward);
        // A forward vector that still has a direction drops upwards and just turns +z onto it.
        if (length > 1e-5f)
            rotation = MatrixToQuaternion(FromToRotationMatrix(Vector3f(0.0f, 0.0f, 1.0f), *forward / length));
        else
            LogString("Look rotation viewing vector is zero");
    }
    *result = rotation;
}
