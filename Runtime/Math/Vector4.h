#pragma once

#include <cmath>
#include <cstddef>

#include "Runtime/Math/Vector3.h"

// Four-component float vector: homogeneous points, packed shader constants, tangents.
struct Vector4f
{
    float x, y, z, w;

    Vector4f() = default;
    constexpr Vector4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4f(const Vector3f& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    explicit Vector4f(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}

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
    Vector3f xyz() const { return Vector3f(x, y, z); }

    Vector4f& operator+=(const Vector4f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    Vector4f& operator-=(const Vector4f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    Vector4f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    Vector4f operator-() const { return Vector4f(-x, -y, -z, -w); }

    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4f& v) const { return !(*this == v); }

    static const Vector4f zero;
    static const Vector4f one;

    // Stored as "Vector4f" with the fields "x", "y", "z", "w".
    static constexpr bool kTransferAsFlowMapping = true;
    static constexpr size_t kSerializedMinimumSize = 16;
    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "Vector4f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

constexpr Vector4f Vector4f::zero(0.0f, 0.0f, 0.0f, 0.0f);
constexpr Vector4f Vector4f::one(1.0f, 1.0f, 1.0f, 1.0f);

inline Vector4f operator+(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Vector4f operator-(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Vector4f operator*(const Vector4f& v, float s)
{
    return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline Vector4f operator*(float s, const Vector4f& v)
{
    return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline Vector4f operator/(const Vector4f& v, float s)
{
    return Vector4f(v.x / s, v.y / s, v.z / s, v.w / s);
}

inline float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float SqrMagnitude(const Vector4f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector4f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
inline Vector4f Lerp(const Vector4f& a, const Vector4f& b, float t)
{
    return Vector4f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}
