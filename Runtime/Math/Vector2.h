#pragma once

#include <cmath>
#include <cstddef>

// Two-component float vector: UV coordinates, screen positions, 2D physics.
struct Vector2f
{
    float x, y;

    Vector2f() = default;
    constexpr Vector2f(float x_, float y_) : x(x_), y(y_) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2f& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f xAxis;
    static const Vector2f yAxis;

    // Stored as "Vector2f" with the fields "x", "y".
    static constexpr bool kTransferAsFlowMapping = true;
    static constexpr size_t kSerializedMinimumSize = 8;
    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

constexpr Vector2f Vector2f::zero(0.0f, 0.0f);
constexpr Vector2f Vector2f::one(1.0f, 1.0f);
constexpr Vector2f Vector2f::xAxis(1.0f, 0.0f);
constexpr Vector2f Vector2f::yAxis(0.0f, 1.0f);

inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Vector2f operator*(const Vector2f& v, float s)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator/(const Vector2f& v, float s)
{
    return Vector2f(v.x / s, v.y / s);
}

inline Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x * b.x, a.y * b.y);
}
inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
inline Vector2f Normalize(const Vector2f& v)
{
    return v / Magnitude(v);
}
inline Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t)
{
    return Vector2f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}
inline Vector2f Min(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(std::fmin(a.x, b.x), std::fmin(a.y, b.y));
}
inline Vector2f Max(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(std::fmax(a.x, b.x), std::fmax(a.y, b.y));
}
