#pragma once

#include <cmath>
#include <cstddef>

#include "Runtime/Math/Vector3.h"

class Matrix3x3f;

// Rotation quaternion (x, y, z, w), w the scalar part. a * b turns by b first, then by a.
struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    void Set(float x_, float y_, float z_, float w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }

    Quaternionf& operator*=(const Quaternionf& q);
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    // Stored as "Quaternionf" with the fields "x", "y", "z", "w".
    static constexpr bool kTransferAsFlowMapping = true;
    static constexpr size_t kSerializedMinimumSize = 16;
    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "Quaternionf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline Quaternionf& Quaternionf::operator*=(const Quaternionf& q)
{
    return *this = *this * q;
}
inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator*(const Quaternionf& q, float s)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator*(float s, const Quaternionf& q)
{
    return q * s;
}

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float SqrMagnitude(const Quaternionf& q)
{
    return Dot(q, q);
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q * (1.0f / Magnitude(q));
}
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
// The inverse of a unit quaternion.
inline Quaternionf Inverse(const Quaternionf& q)
{
    return Conjugate(q);
}

// v turned by the unit quaternion q (q v q*).
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
}

// Rotation orders of Euler angles, named by the sequence in which the axes turn
// (about the fixed axes). The value is what curves and clips store.
enum RotationOrder
{
    kOrderXYZ = 0, // qz * qy * qx
    kOrderXZY = 1, // qy * qz * qx
    kOrderYZX = 2, // qx * qz * qy
    kOrderYXZ = 3, // qz * qx * qy
    kOrderZXY = 4, // qy * qx * qz
    kOrderZYX = 5, // qx * qy * qz
    kRotationOrderCount = 6,
    kOrderDefault = kOrderZXY
};

// The rotation of the Euler angles (radians) in the given order; the identity for an order outside 0..5.
Quaternionf EulerToQuaternion(const Vector3f& radians, int order);
// The Euler angles (radians) of a unit quaternion for the given order: the middle one in
// [-pi/2, pi/2], the others in [-pi, pi]. When the middle axis reaches +-90 degrees the angle
// turned first is 0 and the outer angle takes the whole turn. An order outside 0..5 gives zero
// angles.
Vector3f QuaternionToEuler(const Quaternionf& q, int order);
inline Vector3f QuaternionToEulerRad(const Quaternionf& q, int order)
{
    return QuaternionToEuler(q, order);
}

// Spherical interpolation along the shorter arc (linear and normalised when a and b are close).
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
// Component blend along the shorter arc, normalised.
Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t);

// The rotation whose z axis is forward and whose y axis is as close to up as possible; false
// (and the identity) when forward is near zero or parallel to up.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out);
// The rotation turning from into to; the identity when either is shorter than 1e-5.
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);

// The unit quaternion of a rotation matrix.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
// The same rotation's nine entries, column-major (element (row, col) at
// row + col * 3), inline for loops that use them at once.
inline void QuaternionRotationColumns(const Quaternionf& q, float out[9])
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    out[0] = 1.0f - (yy + zz);
    out[1] = xy + wz;
    out[2] = xz - wy;
    out[3] = xy - wz;
    out[4] = 1.0f - (xx + zz);
    out[5] = yz + wx;
    out[6] = xz + wy;
    out[7] = yz - wx;
    out[8] = 1.0f - (xx + yy);
}
