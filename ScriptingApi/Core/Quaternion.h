#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Vector.h"

// Rotations and 4x4 matrices of the managed API, laid out as the engine's
// Quaternionf (x, y, z, w) and column-major Matrix4x4f. Angles are degrees
// here; the engine's Euler calls take and give radians.
namespace VeltoEngine
{
struct Quaternion
{
    MANAGED_STRUCT(Quaternion)

    float x, y, z, w;

    Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static Quaternion get_identity();

    // Rotates by rhs first, then by lhs. Defined here so that callers inline
    // it: out of line, the two-register passing of each argument cost more
    // than the sixteen products.
    [[gnu::always_inline]] static Quaternion op_Multiply(Quaternion lhs, Quaternion rhs)
    {
        return Quaternion(lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y, lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                          lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x, lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
    }
    // Not normalised first: a quaternion of another length also scales.
    [[gnu::always_inline]] static Vector3 op_MultiplyVector3(Quaternion rotation, Vector3 point)
    {
        const float x2 = rotation.x + rotation.x;
        const float y2 = rotation.y + rotation.y;
        const float z2 = rotation.z + rotation.z;
        const float xx = rotation.x * x2;
        const float yy = rotation.y * y2;
        const float zz = rotation.z * z2;
        const float xy = rotation.x * y2;
        const float xz = rotation.x * z2;
        const float yz = rotation.y * z2;
        const float wx = rotation.w * x2;
        const float wy = rotation.w * y2;
        const float wz = rotation.w * z2;
        return Vector3((1.0f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z,
                       (xy + wz) * point.x + (1.0f - (xx + zz)) * point.y + (yz - wx) * point.z,
                       (xz - wy) * point.x + (yz + wx) * point.y + (1.0f - (xx + yy)) * point.z);
    }
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static bool IsEqualUsingDot(float dot) { return dot > 0.99999899f; }
    // By the dot product: q and -q differ, lengths are not looked at.
    static bool op_Equality(Quaternion lhs, Quaternion rhs) { return IsEqualUsingDot(Dot(lhs, rhs)); }
    static bool op_Inequality(Quaternion lhs, Quaternion rhs) { return !op_Equality(lhs, rhs); }
    // The operators are the op_ members, so they give the same bits.
    friend Quaternion operator*(Quaternion lhs, Quaternion rhs) { return op_Multiply(lhs, rhs); }
    friend Vector3 operator*(Quaternion rotation, Vector3 point) { return op_MultiplyVector3(rotation, point); }
    friend bool operator==(Quaternion lhs, Quaternion rhs) { return op_Equality(lhs, rhs); }
    friend bool operator!=(Quaternion lhs, Quaternion rhs) { return op_Inequality(lhs, rhs); }
    // Degrees; 0 for q and -q.
    static float Angle(Quaternion a, Quaternion b);
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 euler);
    // Each angle in [0, 360) up to the wrap bounds.
    Vector3 get_eulerAngles() const;
    void set_eulerAngles(Vector3 value);
    static Vector3 Internal_MakePositive(Vector3 euler);
    void ToAngleAxis(float& angle, Vector3& axis) const;
    static Quaternion AngleAxis(float angle, Vector3 axis);
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    static Quaternion LookRotationUp(Vector3 forward);
    static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection);
    // The conjugate.
    static Quaternion Inverse(Quaternion rotation);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    // Exactly to once maxDegreesDelta covers the angle.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static void Internal_ToAxisAngleRad(Quaternion q, Vector3& axis, float& angle);

    int32_t GetHashCode() const;
    bool Equals(managed::Object* other) const;
    bool Equals(Quaternion other) const;
    managed::Ref<managed::String> ToString() const;
    managed::Ref<managed::String> ToString(managed::String* format) const;
};
static_assert(sizeof(Quaternion) == 16);

class QuaternionStatics final : public managed::Object
{
    MANAGED_CLASS(QuaternionStatics, managed::Object)

public:
    void Initialize();

    Quaternion identityQuaternion{};
};

struct Matrix4x4
{
    MANAGED_STRUCT(Matrix4x4)

    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    Matrix4x4() = default;
    Matrix4x4(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3);

    static Matrix4x4 get_zero();
    static Matrix4x4 get_identity();

    // System.IndexOutOfRangeException outside 0..3.
    Vector4 GetColumn(int32_t index) const;
    static Matrix4x4 op_Multiply(Matrix4x4 lhs, Matrix4x4 rhs);
    friend Matrix4x4 operator*(Matrix4x4 lhs, Matrix4x4 rhs) { return op_Multiply(lhs, rhs); }
    // Divides by the projective row.
    Vector3 MultiplyPoint(Vector3 point) const;
    Vector3 MultiplyPoint3x4(Vector3 point) const;
    Vector3 MultiplyVector(Vector3 vector) const;
    // The zero matrix for a singular one.
    static Matrix4x4 Inverse(Matrix4x4 m);
    Matrix4x4 get_inverse() const { return Inverse(*this); }
    static Matrix4x4 Transpose(Matrix4x4 m);
    Matrix4x4 get_transpose() const { return Transpose(*this); }

    int32_t GetHashCode() const;
    bool Equals(managed::Object* other) const;
    bool Equals(Matrix4x4 other) const;
    managed::Ref<managed::String> ToString() const;
};
static_assert(sizeof(Matrix4x4) == 64);

class Matrix4x4Statics final : public managed::Object
{
    MANAGED_CLASS(Matrix4x4Statics, managed::Object)

public:
    void Initialize();

    Matrix4x4 zeroMatrix{};
    Matrix4x4 identityMatrix{};
};
} // namespace VeltoEngine
